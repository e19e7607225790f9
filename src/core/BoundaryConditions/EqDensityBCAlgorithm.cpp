#include "BoundaryConditions/EqDensityBCAlgorithm.h"

#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DistributionArray3D.h"
#include "basics/utilities/UbException.h"

using namespace D3Q27System;

EqDensityBCAlgorithm::EqDensityBCAlgorithm()
{
    type         = 1;
    preCollision = false;
}

EqDensityBCAlgorithm::~EqDensityBCAlgorithm() = default;

SPtr<BCAlgorithm> EqDensityBCAlgorithm::clone() { return std::make_shared<EqDensityBCAlgorithm>(); }

void EqDensityBCAlgorithm::applyBC()
{
    // a density node needs a flagged face (order E, W, N, S, T, B)
    const long long flags = bcPtr->densityFlags;
    int face              = E;
    while (face <= B && !BoundaryConditions::isFlagSet(flags, face)) ++face;
    if (face > B) throw UbException(UB_EXARGS, "Danger...no orthogonal BC-Flag on density boundary...");

    LBMReal vx1, vx2, vx3;
    const LBMReal rhoBC = (LBMReal)bcPtr->boundaryDensity;
    // each flagged direction enters from its own neighbour x - e_d, diagonals included
    applyToFlaggedLinks(
        flags,
        [&](NodeSlots &n) {
            LBMReal drho;
            calcMacrosFct(n.f, drho, vx1, vx2, vx3);
        },
        [&](NodeSlots &n, int fdir, int invDir) { *n.link[invDir] = calcFeqsForDirFct(fdir, rhoBC, vx1, vx2, vx3); });
}
