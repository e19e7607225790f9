/*
 * Writes a body force into the kernels of active local blocks, so the kernels must be in place
 * before it runs. The constructor chosen fixes the form of the force and records it in kind; visit
 * then reads only the three members of that form and passes them on axis by axis.
 */
#include "Visitors/SetForcingBlockVisitor.h"

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"

SetForcingBlockVisitor::SetForcingBlockVisitor(double fx1, double fx2, double fx3)
    : Block3DVisitor(0, Grid3D::MAXLEVEL), forcingX1(fx1), forcingX2(fx2), forcingX3(fx3), kind(Constant)
{}

SetForcingBlockVisitor::SetForcingBlockVisitor(mu::Parser fx1, mu::Parser fx2, mu::Parser fx3)
    : Block3DVisitor(0, Grid3D::MAXLEVEL), muForcingX1(fx1), muForcingX2(fx2), muForcingX3(fx3), kind(Expression)
{}

SetForcingBlockVisitor::SetForcingBlockVisitor(std::string fx1, std::string fx2, std::string fx3)
    : Block3DVisitor(0, Grid3D::MAXLEVEL), sForcingX1(std::move(fx1)), sForcingX2(std::move(fx2)),
      sForcingX3(std::move(fx3)), kind(Text)
{}

SetForcingBlockVisitor::~SetForcingBlockVisitor() = default;

void SetForcingBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    // an inactive block carries no kernel
    if (block->getRank() != grid->getRank() || block->isNotActive()) return;

    SPtr<LBMKernel> kernel = block->getKernel();
    // Thrown before any force is set, so a missing kernel on an active local block is never passed
    // over silently.
    if (!kernel) throw UbException(UB_EXARGS, "LBMKernel is not exist");

    switch (kind) {
        case Constant:
            kernel->setForcingX1(forcingX1);
            kernel->setForcingX2(forcingX2);
            kernel->setForcingX3(forcingX3);
            break;
        case Expression:
            kernel->setForcingX1(muForcingX1);
            kernel->setForcingX2(muForcingX2);
            kernel->setForcingX3(muForcingX3);
            break;
        // Only Text is left for this branch, as each constructor sets one of the three kinds.
        default:
            kernel->setForcingX1(sForcingX1);
            kernel->setForcingX2(sForcingX2);
            kernel->setForcingX3(sForcingX3);
            break;
    }
    kernel->setWithForcing(true);
}
