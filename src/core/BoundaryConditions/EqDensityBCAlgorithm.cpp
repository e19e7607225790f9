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

void EqDensityBCAlgorithm::addDistributions(SPtr<DistributionArray3D> distArray) { distributions = distArray; }

void EqDensityBCAlgorithm::applyBC()
{
    LBMReal f[27];
    DistributionArray3D &dist = *distributions;
    dist.getDistributionInv(f, x1, x2, x3);

    // a density node needs a flagged face (order E, W, N, S, T, B)
    const long long flags = bcPtr->densityFlags;
    int face              = E;
    while (face <= B && !BoundaryConditions::isFlagSet(flags, face))
        ++face;
    if (face > B)
        throw UbException(UB_EXARGS, "Danger...no orthogonal BC-Flag on density boundary...");

    LBMReal drho, vx1, vx2, vx3;
    calcMacrosFct(f, drho, vx1, vx2, vx3);
    const LBMReal rhoBC = (LBMReal)bcPtr->boundaryDensity;

    // each flagged direction enters from its own neighbour x - e_d, diagonals included
    decodeFlags(flags);
    for (int k = 0; k < numFlaggedDirs; ++k) {
        const int fdir = flaggedDirs[k];
        dist.setDistributionForDirection(calcFeqsForDirFct(fdir, rhoBC, vx1, vx2, vx3), x1 - DX1[fdir],
                                         x2 - DX2[fdir], x3 - DX3[fdir], fdir);
    }
}
