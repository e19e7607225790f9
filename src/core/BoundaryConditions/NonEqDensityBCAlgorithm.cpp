#include "BoundaryConditions/NonEqDensityBCAlgorithm.h"

#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DistributionArray3D.h"

NonEqDensityBCAlgorithm::NonEqDensityBCAlgorithm()
{
    type         = 2;
    preCollision = false;
}

NonEqDensityBCAlgorithm::~NonEqDensityBCAlgorithm() = default;

SPtr<BCAlgorithm> NonEqDensityBCAlgorithm::clone() { return std::make_shared<NonEqDensityBCAlgorithm>(); }

void NonEqDensityBCAlgorithm::applyBC()
{
    const long long flags = bcPtr->densityFlags;
    decodeFlags(flags);
    if (numFlaggedDirs == 0) return;

    // neighbour across the boundary, from the first flagged face direction
    int nx1 = x1, nx2 = x2, nx3 = x3;
    if (BoundaryConditions::isFlagSet(flags, D3Q27System::E))
        nx1 -= 1;
    else if (BoundaryConditions::isFlagSet(flags, D3Q27System::W))
        nx1 += 1;
    else if (BoundaryConditions::isFlagSet(flags, D3Q27System::N))
        nx2 -= 1;
    else if (BoundaryConditions::isFlagSet(flags, D3Q27System::S))
        nx2 += 1;
    else if (BoundaryConditions::isFlagSet(flags, D3Q27System::T))
        nx3 -= 1;
    else if (BoundaryConditions::isFlagSet(flags, D3Q27System::B))
        nx3 += 1;
    else
        return;

    LBMReal f[27];
    DistributionArray3D &dist = *distributions;
    dist.getDistributionInv(f, x1, x2, x3);
    LBMReal rho, vx1, vx2, vx3;
    calcMacrosFct(f, rho, vx1, vx2, vx3);
    const LBMReal rhoBC = (LBMReal)bcPtr->boundaryDensity;

    for (int k = 0; k < numFlaggedDirs; ++k) {
        const int fdir = flaggedDirs[k];
        const LBMReal v =
            calcFeqsForDirFct(fdir, rhoBC, vx1, vx2, vx3) + f[fdir] - calcFeqsForDirFct(fdir, rho, vx1, vx2, vx3);
        dist.setDistributionForDirection(v, nx1, nx2, nx3, fdir);
    }
}
