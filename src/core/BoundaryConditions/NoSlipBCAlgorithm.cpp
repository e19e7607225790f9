/*
 * After collision, writes for each flagged no-slip direction the population coming back from the
 * wall at distance q.
 */
#include "BoundaryConditions/NoSlipBCAlgorithm.h"

#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DistributionArray3D.h"

NoSlipBCAlgorithm::NoSlipBCAlgorithm()
{
    type         = 3;
    preCollision = false;
}

NoSlipBCAlgorithm::~NoSlipBCAlgorithm() = default;

SPtr<BCAlgorithm> NoSlipBCAlgorithm::clone() { return std::make_shared<NoSlipBCAlgorithm>(); }

void NoSlipBCAlgorithm::applyBC()
{
    const float *const qs = bcPtr->q;
    applyToFlaggedLinks(bcPtr->noSlipFlags, [&](NodeSlots &n, int fdir, int invDir) {
        // Passed as a callable, so the slot along fdir is read only when the rule asks for it.
        const auto behind = [&] { return *n.link[fdir]; };
        *n.link[invDir]   = linkValue(plainBounceBack(invDir), n.f[invDir], n.f[fdir], behind, (LBMReal)qs[invDir]);
    });
}
