#include "BoundaryConditions/ThinWallNoSlipBCAlgorithm.h"

#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DistributionArray3D.h"

ThinWallNoSlipBCAlgorithm::ThinWallNoSlipBCAlgorithm()
{
    type                        = TYPE;
    preCollision                = false;
    for (LBMReal &v : passValues)
        v = 0.0;
}

ThinWallNoSlipBCAlgorithm::~ThinWallNoSlipBCAlgorithm() = default;

SPtr<BCAlgorithm> ThinWallNoSlipBCAlgorithm::clone() { return std::make_shared<ThinWallNoSlipBCAlgorithm>(); }

void ThinWallNoSlipBCAlgorithm::addDistributions(SPtr<DistributionArray3D> distArray) { distributions = distArray; }

void ThinWallNoSlipBCAlgorithm::applyBC()
{
    decodeFlags(bcPtr->noSlipFlags);
    if (numFlaggedDirs == 0)
        return;

    DistributionArray3D &dist = *distributions;
    if (pass != 1) {
        for (int k = 0; k < numFlaggedDirs; ++k) {
            const int fdir   = flaggedDirs[k];
            const int invDir = D3Q27System::INVDIR[fdir];
            dist.setDistributionForDirection(passValues[fdir], x1 + D3Q27System::DX1[invDir],
                                             x2 + D3Q27System::DX2[invDir], x3 + D3Q27System::DX3[invDir], fdir);
        }
        return;
    }

    // every thin-wall node of the block reads before any of them writes
    LBMReal f[27];
    dist.getDistributionInv(f, x1, x2, x3);
    const float *const qs = bcPtr->q;
    for (int k = 0; k < numFlaggedDirs; ++k) {
        const int fdir   = flaggedDirs[k];
        const int invDir = D3Q27System::INVDIR[fdir];
        passValues[fdir] = bounceBack(invDir, (LBMReal)qs[invDir], f[invDir], f[fdir], 0.0);
    }
}
