#include "BoundaryConditions/SlipBCAdapter.h"

#include <cmath>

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
    bool faceFlagged                 = false;
    for (int face = D3Q27System::E; face <= D3Q27System::B && !faceFlagged; ++face)
        if (bc->hasSlipBoundaryFlag(face)) {
            bc->setNormal(normals[face][0], normals[face][1], normals[face][2]);
            faceFlagged = true;
        }
    if (!faceFlagged) {
        // an edge or corner node: the flagged directions point away from the wall, their sum
        // weighted as the wall terms gives the normal along which the wall terms cancel
        double n[3] = { 0.0, 0.0, 0.0 };
        for (int d = D3Q27System::FSTARTDIR; d <= D3Q27System::FENDDIR; ++d)
            if (bc->hasSlipBoundaryFlag(d)) {
                n[0] += D3Q27System::WEIGTH[d] * D3Q27System::DX1[d];
                n[1] += D3Q27System::WEIGTH[d] * D3Q27System::DX2[d];
                n[2] += D3Q27System::WEIGTH[d] * D3Q27System::DX3[d];
            }
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0.0) bc->setNormal((float)(n[0] / length), (float)(n[1] / length), (float)(n[2] / length));
    }
    bc->setBcAlgorithmType(algorithmType);
}
