#include "Visitors/ViscosityBlockVisitor.h"

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"

ViscosityBlockVisitor::ViscosityBlockVisitor(double viscosity) : Block3DVisitor(0, Grid3D::MAXLEVEL), nu(viscosity) {}

ViscosityBlockVisitor::~ViscosityBlockVisitor() = default;

void ViscosityBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    // an inactive block carries no kernel
    if (block->getRank() != grid->getRank() || block->isNotActive()) return;

    SPtr<LBMKernel> kernel = block->getKernel();
    if (!kernel) throw UbException(UB_EXARGS, "LBMKernel is not exist in block: " + block->toString());

    const double deltaT = 1.0 / (double)(1 << block->getLevel());
    kernel->setCollisionFactor(1.0 / (3.0 * nu / deltaT + 0.5));
}
