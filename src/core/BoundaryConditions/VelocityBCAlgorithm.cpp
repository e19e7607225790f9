/*
 * Computes the populations a moving wall sends back into the fluid. The first callback stores the
 * node's density factor in rhoFactor and the second reads it for that node's links, so the node
 * callback has to run before its link callbacks.
 */
#include "BoundaryConditions/VelocityBCAlgorithm.h"

#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DistributionArray3D.h"

VelocityBCAlgorithm::VelocityBCAlgorithm()
{
    type         = 0;
    preCollision = false;
}

VelocityBCAlgorithm::~VelocityBCAlgorithm() = default;

SPtr<BCAlgorithm> VelocityBCAlgorithm::clone() { return std::make_shared<VelocityBCAlgorithm>(); }

void VelocityBCAlgorithm::applyBC()
{
    const BoundaryConditions &bc = *bcPtr;
    LBMReal rhoFactor;
    applyToFlaggedLinks(
        bc.velocityFlags,
        [&](NodeSlots &n) {
            LBMReal rho, vx1, vx2, vx3;
            calcMacrosFct(n.f, rho, vx1, vx2, vx3);
            rhoFactor = densityFactor(rho, compressibleFactor);
        },
        [&](NodeSlots &n, int fdir, int invDir) {
            const LBMReal velocity = (LBMReal)bc.getBoundaryVelocity(invDir);
            const bool plain       = plainBounceBack(invDir);
            // Passed as a callable, so the value one link behind is read only if linkValue asks
            // for it.
            const auto behind      = [&] { return *n.link[fdir]; };
            *n.link[invDir] =
                linkValue(plain, n.f[invDir], n.f[fdir], behind, (LBMReal)bc.q[invDir], velocity, rhoFactor);
        });
}
