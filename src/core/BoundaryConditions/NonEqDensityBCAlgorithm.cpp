/*
 * After collision, carries the flagged populations of a density boundary node across its face,
 * with their equilibrium moved to the boundary density and their non-equilibrium part kept.
 */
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

    const int face = boundaryFace(flags);
    if (face < 0) return;
    // The flagged directions, diagonals included, are all written to this one node. For face E and
    // x1 = 10 it lies at x1 = 9.
    const int nx1 = x1 - D3Q27System::DX1[face], nx2 = x2 - D3Q27System::DX2[face], nx3 = x3 - D3Q27System::DX3[face];

    LBMReal f[27];
    DistributionArray3D &dist = *distributions;
    dist.getDistributionInv(f, x1, x2, x3);
    LBMReal rho, vx1, vx2, vx3;
    calcMacrosFct(f, rho, vx1, vx2, vx3);
    const LBMReal rhoBC = (LBMReal)bcPtr->boundaryDensity;

    for (int k = 0; k < numFlaggedDirs; ++k) {
        const int fdir  = flaggedDirs[k];
        // Both equilibria use the node's own velocity and differ only in density, so with rho
        // equal to rhoBC the value f[fdir] goes over unchanged up to rounding.
        const LBMReal v = linkValue(f[fdir], calcFeqsForDirFct(fdir, rhoBC, vx1, vx2, vx3),
                                    calcFeqsForDirFct(fdir, rho, vx1, vx2, vx3));
        dist.setDistributionForDirection(v, nx1, nx2, nx3, fdir);
    }
}
