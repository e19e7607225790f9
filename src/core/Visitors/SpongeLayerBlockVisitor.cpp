/*
 * Swaps the kernel of blocks inside a cuboid for a clone with a ramped collision factor. visit
 * passes over blocks of another rank, inactive ones and those not wholly inside, then configures
 * the one prototype for the block and clones it. The clone takes over the old kernel's data set
 * and boundary-condition processor, so a kernel holding both has to be in the block beforehand.
 * insideBlocks then gives the block's place in the row along the direction, and rampedRate turns
 * that place into the rate.
 */
#include "Visitors/SpongeLayerBlockVisitor.h"

#include <cmath>

#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"
#include "numerics/geometry3d/GbCuboid3D.h"

SpongeLayerBlockVisitor::SpongeLayerBlockVisitor(SPtr<GbCuboid3D> box, SPtr<LBMKernel> prototype, double viscosity,
                                                 int direction)
    : Block3DVisitor(0, Grid3D::MAXLEVEL), boundingBox(box), kernel(prototype), nue(viscosity), dir(direction)
{
    // 1 / (3 nu 2^L + 0.5) is a relaxation rate in (0, 2) only for a positive finite nu
    if (!(nue > 0.0) || !std::isfinite(nue))
        throw UbException(UB_EXARGS, "SpongeLayerBlockVisitor: the viscosity " + UbSystem::toString(nue) +
                                         " is not a positive finite number");
}

SpongeLayerBlockVisitor::~SpongeLayerBlockVisitor() = default;

double SpongeLayerBlockVisitor::rampedRate(double omega0, int direction, int k, int n)
{
    // With omega0 = 1.8 and n = 4 the step is 0.2: E and T give 1.6, 1.4, 1.2, 1.0 for k = 1 to 4,
    // while W and B give the same rates in reverse. No block of the ramp keeps omega0 itself. n
    // has to be at least 1 because it divides.
    const double step = (omega0 - 1.0) / (double)n;
    switch (direction) {
        // the rate reaches 1 at the last block in E and T, at the first block in W and B
        case D3Q27System::E:
        case D3Q27System::T: return omega0 - step * (double)k;
        case D3Q27System::W:
        case D3Q27System::B: return omega0 - step * (double)(n - k + 1);
        default: return omega0;
    }
}

// The first and the last block index along the axis of the blocks of the level that lie wholly
// inside the cuboid (the blocks that visit changes), with the inside test's tolerance.
UbTupleInt2 SpongeLayerBlockVisitor::insideBlocks(const Grid3D &grid, int level, int axis) const
{
    const double tol   = 1.E-11;
    const double lo[3] = { boundingBox->getX1Minimum(), boundingBox->getX2Minimum(), boundingBox->getX3Minimum() };
    const double hi[3] = { boundingBox->getX1Maximum(), boundingBox->getX2Maximum(), boundingBox->getX3Maximum() };
    auto index         = [&](const double *p) {
        UbTupleInt3 i = grid.getBlockIndexes(p[0], p[1], p[2], level);
        return axis == 0 ? val<1>(i) : (axis == 1 ? val<2>(i) : val<3>(i));
    };
    // Lower edge of block i along the axis; the upper edge of block i is taken as lower(i + 1).
    auto lower = [&](int i) {
        UbTupleDouble3 org =
            grid.getBlockWorldCoordinates(axis == 0 ? i : 0, axis == 1 ? i : 0, axis == 2 ? i : 0, level);
        return axis == 0 ? val<1>(org) : (axis == 1 ? val<2>(org) : val<3>(org));
    };
    int first = index(lo);
    // The blocks holding the cuboid's corners may stick out of it and are then dropped. With
    // blocks of length 1 from 0 and a cuboid from 2.5 to 6.5, first goes from 2 to 3 and last from
    // 6 to 5. If no block fits, first ends up greater than last.
    if (lower(first) < lo[axis] - tol) first++;
    int last = index(hi);
    if (lower(last + 1) > hi[axis] + tol) last--;
    return UbTupleInt2(first, last);
}

void SpongeLayerBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    if (!boundingBox) throw UbException(UB_EXARGS, "The bounding box isn't set!");
    if (!kernel) throw UbException(UB_EXARGS, "The kernel isn't set!");
    // an inactive block carries no kernel
    if (block->getRank() != grid->getRank() || block->isNotActive()) return;

    UbTupleDouble3 org = grid->getBlockWorldCoordinates(block);
    UbTupleDouble3 len = grid->getBlockLengths(block);
    if (!boundingBox->isCellInsideGbObject3D(val<1>(org), val<2>(org), val<3>(org), val<1>(org) + val<1>(len),
                                             val<2>(org) + val<2>(len), val<3>(org) + val<3>(len)))
        return;

    const int level     = block->getLevel();
    const double deltaT = 1.0 / (double)(1 << level);
    // For nue = 0.01 on level 1, deltaT is 0.5 and the rate 1 / (0.06 + 0.5), about 1.786.
    kernel->setCollisionFactor(1.0 / (3.0 * nue / deltaT + 0.5));
    kernel->setIndex(block->getX1(), block->getX2(), block->getX3());
    kernel->setDeltaT(deltaT);
    kernel->setBlock(block);
    // The prototype is shared by all visits, so its settings are overwritten for this block before
    // it is cloned.
    SPtr<LBMKernel> newKernel = kernel->clone();

    SPtr<LBMKernel> oldKernel = block->getKernel();
    // A missing old kernel and a missing data set end in the same exception. Both checks run
    // before setKernel, so a failed visit leaves the block with its old kernel.
    SPtr<DataSet3D> dataSet   = oldKernel ? oldKernel->getDataSet() : SPtr<DataSet3D>();
    if (!dataSet)
        throw UbException(UB_EXARGS, "It is not possible to change a DataSet in kernel! Old DataSet is not exist!");
    SPtr<BCProcessor> bcProcessor = oldKernel->getBCProcessor();
    if (!bcProcessor)
        throw UbException(UB_EXARGS,
                          "It is not possible to change a BCProcessor in kernel! Old BCProcessor is not exist!");
    newKernel->setDataSet(dataSet);
    newKernel->setBCProcessor(bcProcessor);

    const double omega0 = newKernel->getCollisionFactor();
    double omega        = omega0;
    if (dir == D3Q27System::E || dir == D3Q27System::W) {
        const UbTupleInt2 range = insideBlocks(*grid, level, 0);
        // Place and count start at 1: block index 4 in the range 3 to 5 is k = 2 of n = 3.
        omega = rampedRate(omega0, dir, block->getX1() - val<1>(range) + 1, val<2>(range) - val<1>(range) + 1);
    } else if (dir == D3Q27System::T || dir == D3Q27System::B) {
        const UbTupleInt2 range = insideBlocks(*grid, level, 2);
        omega = rampedRate(omega0, dir, block->getX3() - val<1>(range) + 1, val<2>(range) - val<1>(range) + 1);
    }

    newKernel->setCollisionFactor(omega);
    block->setKernel(newKernel);
}
