/*
 * Splits bounce-back at a thin wall into a computing pass, which fills passValues, and a writing
 * pass, which copies them to the links. Both passes need the same noSlipFlags, since only
 * directions computed in pass 1 hold current values.
 */
#include "BoundaryConditions/ThinWallNoSlipBCAlgorithm.h"

#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DistributionArray3D.h"

ThinWallNoSlipBCAlgorithm::ThinWallNoSlipBCAlgorithm()
{
    type         = TYPE;
    preCollision = false;
    for (LBMReal &v : passValues) v = 0.0;
}

ThinWallNoSlipBCAlgorithm::~ThinWallNoSlipBCAlgorithm() = default;

SPtr<BCAlgorithm> ThinWallNoSlipBCAlgorithm::clone() { return std::make_shared<ThinWallNoSlipBCAlgorithm>(); }

void ThinWallNoSlipBCAlgorithm::applyBC()
{
    // every thin-wall node of the block reads before any of them writes
    const float *const qs = bcPtr->q;
    if (pass == 1)
        applyToFlaggedLinks(bcPtr->noSlipFlags, [&](NodeSlots &n, int fdir, int invDir) {
            // Stored under fdir, the index pass 2 reads. The wall term is 0 for a wall at rest.
            passValues[fdir] = bounceBack(n, invDir, (LBMReal)qs[invDir], 0.0);
        });
    else
        applyToFlaggedLinks(bcPtr->noSlipFlags,
                            [&](NodeSlots &n, int fdir, int invDir) { *n.link[invDir] = passValues[fdir]; });
}
