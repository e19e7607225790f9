/*
 * Before collision, computes the populations that a no-slip wall returns: applyBC() first rebuilds
 * the node's equilibrium, then writes one interpolated value into the link slot of each flagged
 * direction.
 */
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

void HighViscosityNoSlipBCAlgorithm::applyBC()
{
    // pre-collision values of the node
    LBMReal f[27];
    LBMReal feq[27];
    const float *const qs = bcPtr->q;
    applyToFlaggedLinks(
        bcPtr->noSlipFlags,
        [&](NodeSlots &n) {
            // Copied with the directions swapped; without the swap the velocity computed from f
            // would have the opposite sign.
            for (int d = D3Q27System::FSTARTDIR; d <= D3Q27System::FENDDIR; ++d) f[d] = n.f[D3Q27System::INVDIR[d]];
            f[D3Q27System::ZERO] = n.f[D3Q27System::ZERO];
            LBMReal drho, vx1, vx2, vx3;
            calcMacrosFct(f, drho, vx1, vx2, vx3);
            calcFeqFct(feq, drho, vx1, vx2, vx3);
        },
        [&](NodeSlots &n, int fdir, int invDir) {
            // With q = 0 the result is f[invDir]; with q = 1 it is half of f[fdir] + f[invDir] +
            // collFactor * (feq - f, summed over both directions).
            const LBMReal q = (LBMReal)qs[invDir];
            *n.link[invDir] =
                ((feq[invDir] - f[invDir] + feq[fdir] - f[fdir]) * collFactor * q + f[fdir] * q + f[invDir]) /
                (q + 1.0);
        });
}
