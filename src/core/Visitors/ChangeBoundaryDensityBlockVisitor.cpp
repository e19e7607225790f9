/*
 * Swaps one density value for another directly in the boundary records of a block's nodes. visit
 * filters by rank and activity, reaches the boundary array through the kernel and walks its nodes;
 * the attached algorithms are not replaced.
 */
#include "Visitors/ChangeBoundaryDensityBlockVisitor.h"

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"

ChangeBoundaryDensityBlockVisitor::ChangeBoundaryDensityBlockVisitor(float oldDensity, float newDensity)
    : Block3DVisitor(0, Grid3D::MAXLEVEL), oldBoundaryDensity(oldDensity), newBoundaryDensity(newDensity)
{}

ChangeBoundaryDensityBlockVisitor::~ChangeBoundaryDensityBlockVisitor() = default;

void ChangeBoundaryDensityBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    // an inactive block carries no kernel
    if (block->getRank() != grid->getRank() || block->isNotActive()) return;

    SPtr<LBMKernel> kernel = block->getKernel();
    // The kernel and its boundary processor must be set before this visitor runs. A missing
    // boundary array, in contrast, is tolerated and leaves the block unchanged.
    if (!kernel || !kernel->getBCProcessor())
        throw UbException(UB_EXARGS, "LBMKernel or BCProcessor is not exist in block: " + block->toString());
    SPtr<BCArray3D> bcArray = kernel->getBCProcessor()->getBCArray();
    if (!bcArray) return;

    const size_t nx1 = bcArray->getNX1(), nx2 = bcArray->getNX2(), nx3 = bcArray->getNX3();
    for (size_t x3 = 0; x3 < nx3; x3++)
        for (size_t x2 = 0; x2 < nx2; x2++)
            for (size_t x1 = 0; x1 < nx1; x1++) {
                if (bcArray->isSolid(x1, x2, x3) || bcArray->isUndefined(x1, x2, x3)) continue;
                SPtr<BoundaryConditions> bc = bcArray->getBC(x1, x2, x3);
                // The comparison is exact: a density that differs from the old value by rounding
                // alone stays as it is.
                if (bc && bc->hasDensityBoundary() && bc->getBoundaryDensity() == oldBoundaryDensity)
                    bc->setBoundaryDensity(newBoundaryDensity);
            }
}
