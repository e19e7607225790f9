#include "BoundaryConditions/NoSlipBCAlgorithm.h"

#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DistributionArray3D.h"

NoSlipBCAlgorithm::NoSlipBCAlgorithm()
{
    type                       = 3;
    preCollision               = false;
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
    distributions->getDistributionInv(f, x1, x2, x3);

    const float *const qs = bcPtr->q;
    for (int k = 0; k < numFlaggedDirs; ++k) {
        const int fdir   = flaggedDirs[k];
        const int invDir = D3Q27System::INVDIR[fdir];
        const LBMReal v  = bounceBack(invDir, (LBMReal)qs[invDir], f[invDir], f[fdir], 0.0);
        distributions->setDistributionForDirection(v, x1 + D3Q27System::DX1[invDir], x2 + D3Q27System::DX2[invDir],
                                                   x3 + D3Q27System::DX3[invDir], fdir);
    }
}
