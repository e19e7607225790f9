#include "BoundaryConditions/SlipBCAlgorithm.h"

#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DistributionArray3D.h"

namespace
{
// six times the lattice weight: faces, edges, corners
const double wallTermFactor[26] = { 4.0 / 9.0,  4.0 / 9.0,  4.0 / 9.0,  4.0 / 9.0,  4.0 / 9.0,  4.0 / 9.0,  1.0 / 9.0,
                                    1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,
                                    1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 36.0, 1.0 / 36.0, 1.0 / 36.0,
                                    1.0 / 36.0, 1.0 / 36.0, 1.0 / 36.0, 1.0 / 36.0, 1.0 / 36.0 };
} // namespace

SlipBCAlgorithm::SlipBCAlgorithm()
{
    type         = 4;
    preCollision = false;
}

SlipBCAlgorithm::~SlipBCAlgorithm() = default;

SPtr<BCAlgorithm> SlipBCAlgorithm::clone() { return std::make_shared<SlipBCAlgorithm>(); }

void SlipBCAlgorithm::applyBC()
{
    const BoundaryConditions &bc = *bcPtr;
    LBMReal vx1, vx2, vx3, rho;
    applyToFlaggedLinks(
        bc.slipFlags,
        [&](NodeSlots &n) {
            LBMReal drho;
            calcMacrosFct(n.f, drho, vx1, vx2, vx3);
            // tangential velocity
            const double n1 = bc.normalX1, n2 = bc.normalX2, n3 = bc.normalX3;
            const double a = vx1 * n1 + vx2 * n2 + vx3 * n3;
            vx1 -= a * n1;
            vx2 -= a * n2;
            vx3 -= a * n3;
            rho = 1.0 + drho * compressibleFactor;
        },
        [&](NodeSlots &n, int, int invDir) {
            const LBMReal q = (LBMReal)bc.q[invDir];
            const LBMReal velocity =
                wallTermFactor[invDir] *
                (D3Q27System::DX1[invDir] * vx1 + D3Q27System::DX2[invDir] * vx2 + D3Q27System::DX3[invDir] * vx3);
            *n.link[invDir] = bounceBack(n, invDir, q, velocity * rho);
        });
}
