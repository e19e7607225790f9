#include "BoundaryConditions/SlipBCAlgorithm.h"

#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DistributionArray3D.h"

namespace
{
// six times the lattice weight: faces, edges, corners
const double wallTermFactor[26] = { 4.0 / 9.0,  4.0 / 9.0,  4.0 / 9.0,  4.0 / 9.0,  4.0 / 9.0,  4.0 / 9.0,
                                    1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,
                                    1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,
                                    1.0 / 36.0, 1.0 / 36.0, 1.0 / 36.0, 1.0 / 36.0, 1.0 / 36.0, 1.0 / 36.0,
                                    1.0 / 36.0, 1.0 / 36.0 };
} // namespace

SlipBCAlgorithm::SlipBCAlgorithm()
{
    type                        = 4;
    preCollision                = false;
}

SlipBCAlgorithm::~SlipBCAlgorithm() = default;

SPtr<BCAlgorithm> SlipBCAlgorithm::clone() { return std::make_shared<SlipBCAlgorithm>(); }

void SlipBCAlgorithm::addDistributions(SPtr<DistributionArray3D> distArray) { distributions = distArray; }

void SlipBCAlgorithm::applyBC()
{
    const BoundaryConditions &bc = *bcPtr;
    decodeFlags(bc.slipFlags);
    if (numFlaggedDirs == 0)
        return;

    LBMReal f[27];
    DistributionArray3D &dist = *distributions;
    dist.getDistributionInv(f, x1, x2, x3);
    LBMReal drho, vx1, vx2, vx3;
    calcMacrosFct(f, drho, vx1, vx2, vx3);

    // tangential velocity
    const double n1 = bc.normalX1, n2 = bc.normalX2, n3 = bc.normalX3;
    const double a = vx1 * n1 + vx2 * n2 + vx3 * n3;
    vx1 -= a * n1;
    vx2 -= a * n2;
    vx3 -= a * n3;

    const LBMReal rho = 1.0 + drho * compressibleFactor;

    for (int k = 0; k < numFlaggedDirs; ++k) {
        const int fdir   = flaggedDirs[k];
        const int invDir = D3Q27System::INVDIR[fdir];
        const LBMReal q  = (LBMReal)bc.q[invDir];
        const LBMReal velocity =
            wallTermFactor[invDir] *
            (D3Q27System::DX1[invDir] * vx1 + D3Q27System::DX2[invDir] * vx2 + D3Q27System::DX3[invDir] * vx3);
        const LBMReal v  = bounceBack(invDir, q, f[invDir], f[fdir], velocity * rho);
        dist.setDistributionForDirection(v, x1 + D3Q27System::DX1[invDir], x2 + D3Q27System::DX2[invDir],
                                         x3 + D3Q27System::DX3[invDir], fdir);
    }
}
