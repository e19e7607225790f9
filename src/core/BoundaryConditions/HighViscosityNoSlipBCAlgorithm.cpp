#include "BoundaryConditions/HighViscosityNoSlipBCAlgorithm.h"

#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DistributionArray3D.h"

HighViscosityNoSlipBCAlgorithm::HighViscosityNoSlipBCAlgorithm()
{
    type         = 5;
    preCollision = true;
}

HighViscosityNoSlipBCAlgorithm::~HighViscosityNoSlipBCAlgorithm() = default;

SPtr<BCAlgorithm> HighViscosityNoSlipBCAlgorithm::clone() { return std::make_shared<HighViscosityNoSlipBCAlgorithm>(); }

void HighViscosityNoSlipBCAlgorithm::addDistributions(SPtr<DistributionArray3D> distArray)
{
    distributions = distArray;
}

void HighViscosityNoSlipBCAlgorithm::applyBC()
{
    decodeFlags(bcPtr->noSlipFlags);
    if (numFlaggedDirs == 0)
        return;

    // pre-collision values of the node
    LBMReal f[27];
    LBMReal feq[27];
    DistributionArray3D &dist = *distributions;
    dist.getDistribution(f, x1, x2, x3);
    LBMReal drho, vx1, vx2, vx3;
    calcMacrosFct(f, drho, vx1, vx2, vx3);
    calcFeqFct(feq, drho, vx1, vx2, vx3);

    const float *const qs = bcPtr->q;
    for (int k = 0; k < numFlaggedDirs; ++k) {
        const int fdir   = flaggedDirs[k];
        const int invDir = D3Q27System::INVDIR[fdir];
        const LBMReal q  = (LBMReal)qs[invDir];
        const LBMReal v =
            ((feq[invDir] - f[invDir] + feq[fdir] - f[fdir]) * collFactor * q + f[fdir] * q + f[invDir]) / (q + 1.0);
        dist.setDistributionInvForDirection(v, x1 + D3Q27System::DX1[invDir], x2 + D3Q27System::DX2[invDir],
                                            x3 + D3Q27System::DX3[invDir], invDir);
    }
}
