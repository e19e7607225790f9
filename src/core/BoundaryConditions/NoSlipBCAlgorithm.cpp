#include "BoundaryConditions/NoSlipBCAlgorithm.h"

#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DistributionArray3D.h"

NoSlipBCAlgorithm::NoSlipBCAlgorithm()
{
    type                       = 3;
    preCollision               = false;
    dividesByOneMinusCollFactor = true;
}

NoSlipBCAlgorithm::~NoSlipBCAlgorithm() = default;

SPtr<BCAlgorithm> NoSlipBCAlgorithm::clone() { return std::make_shared<NoSlipBCAlgorithm>(); }

void NoSlipBCAlgorithm::addDistributions(SPtr<DistributionArray3D> distArray) { distributions = distArray; }

void NoSlipBCAlgorithm::applyBC()
{
    decodeFlags(bcPtr->noSlipFlags);
    if (numFlaggedDirs == 0)
        return;

    LBMReal f[27];
    LBMReal feq[27];
    DistributionArray3D &dist = *distributions;
    dist.getDistributionInv(f, x1, x2, x3);
    LBMReal rho, vx1, vx2, vx3;
    calcMacrosFct(f, rho, vx1, vx2, vx3);
    calcFeqFct(feq, rho, vx1, vx2, vx3);

    const float *const qs = bcPtr->q;
    for (int k = 0; k < numFlaggedDirs; ++k) {
        const int fdir    = flaggedDirs[k];
        const int invDir  = D3Q27System::INVDIR[fdir];
        const LBMReal q   = (LBMReal)qs[invDir];
        const LBMReal fpre = feq[invDir] + (f[invDir] - feq[invDir]) / (1.0 - collFactor);
        const LBMReal v   = q / (1.0 + q) * (f[fdir] + f[invDir]) + (1.0 - q) / (1.0 + q) * fpre;
        dist.setDistributionForDirection(v, x1 + D3Q27System::DX1[invDir], x2 + D3Q27System::DX2[invDir],
                                         x3 + D3Q27System::DX3[invDir], fdir);
    }
}
