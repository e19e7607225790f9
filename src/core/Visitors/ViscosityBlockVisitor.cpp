/*
 * Changes the collision factor in place on the kernel a block already holds, so the kernels have
 * to be set before this visitor runs. An active block of this rank without one raises an
 * exception.
 */
#include "Visitors/ViscosityBlockVisitor.h"

#include <cmath>

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"

ViscosityBlockVisitor::ViscosityBlockVisitor(double viscosity) : Block3DVisitor(0, Grid3D::MAXLEVEL), nu(viscosity)
{
    // 1 / (3 nu 2^L + 0.5) is a relaxation rate in (0, 2) only for a positive finite nu
    if (!(nu > 0.0) || !std::isfinite(nu))
        throw UbException(UB_EXARGS, "ViscosityBlockVisitor: the viscosity " + UbSystem::toString(nu) +
                                         " is not a positive finite number");
}

ViscosityBlockVisitor::~ViscosityBlockVisitor() = default;

void ViscosityBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    // an inactive block carries no kernel
    if (block->getRank() != grid->getRank() || block->isNotActive()) return;

    SPtr<LBMKernel> kernel = block->getKernel();
    if (!kernel) throw UbException(UB_EXARGS, "LBMKernel is not exist in block: " + block->toString());

    // The time step halves with each level: on level 2 it is 0.25, so nu = 0.01 gives 1 / (0.12 +
    // 0.5), about 1.613.
    const double deltaT = 1.0 / (double)(1 << block->getLevel());
    kernel->setCollisionFactor(1.0 / (3.0 * nu / deltaT + 0.5));
}
