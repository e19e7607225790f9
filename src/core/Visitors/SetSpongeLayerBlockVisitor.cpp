/*
 * Passes one sponge-layer expression to the kernels of active local blocks. The kernels must be in
 * place before, since an active local block without one makes visit throw; inactive blocks and
 * those of other processes are skipped.
 */
#include "Visitors/SetSpongeLayerBlockVisitor.h"

#include <stdexcept>

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"

SetSpongeLayerBlockVisitor::SetSpongeLayerBlockVisitor(mu::Parser parser)
    : Block3DVisitor(0, Grid3D::MAXLEVEL), spongeLayer(parser)
{}

SetSpongeLayerBlockVisitor::~SetSpongeLayerBlockVisitor() = default;

void SetSpongeLayerBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    // an inactive block carries no kernel
    if (block->getRank() != grid->getRank() || block->isNotActive()) return;

    SPtr<LBMKernel> kernel = block->getKernel();
    if (!kernel) throw std::runtime_error("SetSpongeLayerBlockVisitor: Kernel is not a LBMKernel");
    kernel->setWithSpongeLayer(true);
    kernel->setSpongeLayer(spongeLayer);
}
