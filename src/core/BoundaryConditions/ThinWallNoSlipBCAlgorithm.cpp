#include "BoundaryConditions/ThinWallNoSlipBCAlgorithm.h"

#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DistributionArray3D.h"

ThinWallNoSlipBCAlgorithm::ThinWallNoSlipBCAlgorithm()
{
    type                        = TYPE;
    preCollision                = false;
    dividesByOneMinusCollFactor = true;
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

    LBMReal f[27];
    LBMReal feq[27];
    dist.getDistributionInv(f, x1, x2, x3);
    LBMReal drho, vx1, vx2, vx3;
    calcMacrosFct(f, drho, vx1, vx2, vx3);
    calcFeqFct(feq, drho, vx1, vx2, vx3);

    const float *const qs = bcPtr->q;
    for (int k = 0; k < numFlaggedDirs; ++k) {
        const int fdir   = flaggedDirs[k];
        const int invDir = D3Q27System::INVDIR[fdir];
        const LBMReal q  = (LBMReal)qs[invDir];
        passValues[fdir] = (1.0 - q) / (1.0 + q) * 0.5 *
                           ((f[invDir] + f[fdir] - collFactor * (feq[fdir] + feq[invDir])) / (1.0 - collFactor) +
                            (f[invDir] - f[fdir]));
    }
}
