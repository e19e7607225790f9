/*
 * Changes wall distances in place, in the boundary conditions of the nodes a helper lists. Each
 * node is reached through its block's kernel, the kernel's BC processor and that processor's
 * array, and a block that lacks one of these is passed over. A further call starts from the
 * distances the previous one left.
 */
#include "Utilities/ChangeRandomQs.h"

#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "CoProcessors/IntegrateValuesHelper.h"
#include "Grid/Block3D.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbRandom.h"

namespace Utilities
{
void ChangeRandomQs(SPtr<IntegrateValuesHelper> integrateValues)
{
    const std::vector<IntegrateValuesHelper::CalcNodes> cnodes = integrateValues->getCNodes();
    for (const IntegrateValuesHelper::CalcNodes &cn : cnodes) {
        if (!cn.block) continue;
        SPtr<LBMKernel> kernel = cn.block->getKernel();
        if (!kernel || !kernel->getBCProcessor()) continue;
        SPtr<BCArray3D> bcArray = kernel->getBCProcessor()->getBCArray();
        if (!bcArray) continue;
        for (const UbTupleInt3 &node : cn.nodes) {
            const std::size_t x1 = val<1>(node), x2 = val<2>(node), x3 = val<3>(node);
            if (bcArray->getCode(x1, x2, x3) < 0) continue;
            SPtr<BoundaryConditions> bc = bcArray->getBC(x1, x2, x3);
            if (!bc) continue;
            for (int fdir = D3Q27System::FSTARTDIR; fdir <= D3Q27System::FENDDIR; ++fdir) {
                if (!bc->hasNoSlipBoundaryFlag(fdir)) continue;
                const int invDir = D3Q27System::INVDIR[fdir];
                // -10..-1 or 1..10: never a division by zero
                int r = UbRandom::rand(-10, 9);
                if (r >= 0) ++r;
                const float q = bc->getQ(invDir);
                // With q = 0.5, r = -2 gives 0.25 and r = 10 gives 0.55; with q = 0.8, r = 1 gives
                // 1.6, which the upper limit turns into 0.9999.
                float qNew    = q + q / static_cast<float>(r);
                if (qNew < 0.0f) qNew = 0.0001f;
                if (qNew > 1.0f) qNew = 0.9999f;
                bc->setQ(qNew, invDir);
            }
        }
    }
}
} // namespace Utilities
