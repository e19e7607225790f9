/*
 * Equips local blocks with kernels made from one prototype. visit writes the block's values into
 * the prototype and then clones it, so the prototype is left with the values of the last block and
 * concurrent visits must not share it. The action decides what passes from the old kernel to the
 * new one: nothing, the boundary condition processor, or that and the data set. In the last two
 * cases the block must already have a kernel.
 */
#include "Visitors/SetKernelBlockVisitor.h"

#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"

SetKernelBlockVisitor::SetKernelBlockVisitor(SPtr<LBMKernel> prototype, LBMReal viscosity, double availMem,
                                             double needMem, SetKernelBlockVisitor::Action kernelAction)
    : Block3DVisitor(0, Grid3D::MAXLEVEL), kernel(prototype), nue(viscosity), action(kernelAction), dataSetFlag(true)
{
    // Equal amounts pass; only a larger need throws.
    if (needMem > availMem) throw UbException(UB_EXARGS, "SetKernelBlockVisitor: Not enough memory!!!");
}

SetKernelBlockVisitor::~SetKernelBlockVisitor() = default;

void SetKernelBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    if (!kernel || block->getRank() != grid->getRank()) return;

    const double levelFactor = (double)(1 << block->getLevel());
    // Each level halves the time step. With nue 0.01 on level 2, deltaT is 0.25 and the collision
    // factor is 1 / (3 * 0.04 + 0.5) = 1 / 0.62, about 1.61.
    const LBMReal deltaT     = 1.0 / levelFactor;
    const LBMReal collFactor = 1.0 / (3.0 * nue / deltaT + 0.5);

    kernel->setCollisionFactor(collFactor);
    kernel->setIndex(block->getX1(), block->getX2(), block->getX3());
    kernel->setDeltaT(deltaT);
    kernel->setBlock(block);
    UbTupleInt3 blockNX = grid->getBlockNX();
    kernel->setNX({ { val<1>(blockNX), val<2>(blockNX), val<3>(blockNX) } });

    SPtr<LBMKernel> newKernel = kernel->clone();

    switch (action) {
        case SetKernelBlockVisitor::KeepDataSetAndBCProcessor: {
            // Everything taken from the old kernel is checked before the block's kernel is
            // replaced, so a throw leaves the block with its old one.
            SPtr<LBMKernel> oldKernel = block->getKernel();
            if (!oldKernel)
                throw UbException(UB_EXARGS, "It is not possible to change a DataSet in kernel! Old kernel is not "
                                             "exist in " +
                                                 block->toString());
            SPtr<DataSet3D> dataSet = oldKernel->getDataSet();
            if (!dataSet)
                throw UbException(UB_EXARGS, "It is not possible to change a DataSet in kernel! Old DataSet is not "
                                             "exist! " +
                                                 block->toString());
            newKernel->setDataSet(dataSet);

            SPtr<BCProcessor> bcProc = oldKernel->getBCProcessor();
            if (!bcProc)
                throw UbException(UB_EXARGS, "It is not possible to change a BCProcessor in kernel! Old BCProcessor "
                                             "is not exist! " +
                                                 block->toString());
            newKernel->setBCProcessor(bcProc);
            block->setKernel(newKernel);
        } break;

        // The old data set is not handed over here; the new kernel stays with what the clone
        // brought.
        case SetKernelBlockVisitor::KeepBCProcessor: {
            SPtr<LBMKernel> oldKernel = block->getKernel();
            if (!oldKernel)
                throw UbException(UB_EXARGS, "It is not possible to change a BCProcessor in kernel! Old kernel is "
                                             "not exist in " +
                                                 block->toString());
            SPtr<BCProcessor> bcProc = oldKernel->getBCProcessor();
            if (!bcProc)
                throw UbException(UB_EXARGS, "It is not possible to change a BCProcessor in kernel! Old BCProcessor "
                                             "is not exist! " +
                                                 block->toString());
            newKernel->setBCProcessor(bcProc);
            block->setKernel(newKernel);
        } break;

        // NewKernel takes nothing over and so also works on a block without a kernel.
        default: block->setKernel(newKernel); break;
    }
}

void SetKernelBlockVisitor::setNoDataSetFlag(bool flag) { dataSetFlag = flag; }
