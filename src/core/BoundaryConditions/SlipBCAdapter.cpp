#include "BoundaryConditions/SlipBCAdapter.h"

#include "BoundaryConditions/BoundaryConditions.h"
#include "Interactors/D3Q27Interactor.h"
#include "LBM/D3Q27System.h"
#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/GbCuboid3D.h"

void SlipBCAdapter::adaptBCForDirection(const D3Q27Interactor & /*interactor*/, SPtr<BoundaryConditions> bc,
                                        const double & /*worldX1*/, const double & /*worldX2*/,
                                        const double & /*worldX3*/, const double &q, const int &fdirection,
                                        const double & /*time*/)
{
    bc->setSlipBoundaryFlag(D3Q27System::INVDIR[fdirection], secondaryBcOption);
    bc->setQ((float)q, fdirection);
}

void SlipBCAdapter::adaptBC(const D3Q27Interactor &interactor, SPtr<BoundaryConditions> bc, const double & /*worldX1*/,
                            const double & /*worldX2*/, const double & /*worldX3*/, const double & /*time*/)
{
    if (!std::dynamic_pointer_cast<GbCuboid3D>(interactor.getGbObject3D()))
        throw UbException(UB_EXARGS, "derzeit nur fuer Cubes valide");

    // normal of the first flagged face, in the order E, W, N, S, T, B
    static const float normals[6][3] = { { 1.f, 0.f, 0.f },  { -1.f, 0.f, 0.f }, { 0.f, 1.f, 0.f },
                                         { 0.f, -1.f, 0.f }, { 0.f, 0.f, 1.f },  { 0.f, 0.f, -1.f } };
    for (int face = D3Q27System::E; face <= D3Q27System::B; ++face)
        if (bc->hasSlipBoundaryFlag(face)) {
            bc->setNormal(normals[face][0], normals[face][1], normals[face][2]);
            break;
        }
    bc->setBcAlgorithmType(algorithmType);
}
