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

    // first flagged face in the order E, W, N, S, T, B; the target lies against it
    const long long flags = bcPtr->densityFlags;
    int face              = E;
    while (face <= B && !BoundaryConditions::isFlagSet(flags, face))
        ++face;
    if (face > B)
        throw UbException(UB_EXARGS, "Danger...no orthogonal BC-Flag on density boundary...");
    const int y1 = x1 - DX1[face], y2 = x2 - DX2[face], y3 = x3 - DX3[face];

    LBMReal drho, vx1, vx2, vx3;
    calcMacrosFct(f, drho, vx1, vx2, vx3);
    const LBMReal rhoBC = (LBMReal)bcPtr->boundaryDensity;

    decodeFlags(flags);
    for (int k = 0; k < numFlaggedDirs; ++k) {
        const int fdir = flaggedDirs[k];
        dist.setDistributionForDirection(calcFeqsForDirFct(fdir, rhoBC, vx1, vx2, vx3), y1, y2, y3, fdir);
    }
}
