#include "BoundaryConditions/VelocityBCAlgorithm.h"

#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DistributionArray3D.h"

VelocityBCAlgorithm::VelocityBCAlgorithm()
{
    type                        = 0;
    preCollision                = false;
}

VelocityBCAlgorithm::~VelocityBCAlgorithm() = default;

SPtr<BCAlgorithm> VelocityBCAlgorithm::clone() { return std::make_shared<VelocityBCAlgorithm>(); }

void VelocityBCAlgorithm::addDistributions(SPtr<DistributionArray3D> distArray) { distributions = distArray; }

void VelocityBCAlgorithm::applyBC()
{
    decodeFlags(bcPtr->velocityFlags);
    if (numFlaggedDirs == 0)
        return;

    LBMReal f[27];
    DistributionArray3D &dist = *distributions;
    dist.getDistributionInv(f, x1, x2, x3);
    LBMReal rho, vx1, vx2, vx3;
    calcMacrosFct(f, rho, vx1, vx2, vx3);
    const LBMReal rhoFactor = 1.0 + rho * compressibleFactor;

    const BoundaryConditions &bc = *bcPtr;
    for (int k = 0; k < numFlaggedDirs; ++k) {
        const int fdir         = flaggedDirs[k];
        const int invDir       = D3Q27System::INVDIR[fdir];
        const LBMReal velocity = (LBMReal)bc.getBoundaryVelocity(invDir);
        const LBMReal v = bounceBack(invDir, (LBMReal)bc.q[invDir], f[invDir], f[fdir], velocity * rhoFactor);
        dist.setDistributionForDirection(v, x1 + D3Q27System::DX1[invDir], x2 + D3Q27System::DX2[invDir],
                                         x3 + D3Q27System::DX3[invDir], fdir);
    }
}
