#include "Visitors/SetConnectorsBlockVisitor.h"

#include "Connectors/D3Q27ETFullDirectConnector.h"
#include "Connectors/D3Q27ETFullVectorConnector.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/InterpolationProcessor.h"
#include "Parallel/Communicator.h"
#include "basics/transmitter/TbLocalTransmitter.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

SetConnectorsBlockVisitor::SetConnectorsBlockVisitor(SPtr<Communicator> communicator, bool full, int nofDirs,
                                                     LBMReal viscosity, SPtr<InterpolationProcessor> processor)
    : Block3DVisitor(0, 25), comm(communicator), fullConnector(full), dirs(nofDirs), nue(viscosity),
      iProcessor(processor)
{
}

SetConnectorsBlockVisitor::~SetConnectorsBlockVisitor() = default;

void SetConnectorsBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    if (!block) return;

    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::visit() - start");
    UBLOG(logDEBUG5, block->toString());

    gridRank = comm->getProcessID();
    grid->setRank(gridRank);

    setSameLevelConnectors(grid, block);

    if (grid->getCoarsestInitializedLevel() < grid->getFinestInitializedLevel())
        setInterpolationConnectors(grid, block);

    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::visit() - end");
}

void SetConnectorsBlockVisitor::setSameLevelConnectors(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::setSameLevelConnectors() - start");
    if (block->getRank() == gridRank && block->isActive()) {
        block->clearWeight();
        const int blockRank = block->getRank();
        const int x1        = block->getX1();
        const int x2        = block->getX2();
        const int x3        = block->getX3();
        const int level     = block->getLevel();

        for (int dir = 0; dir < dirs; ++dir) {
            SPtr<Block3D> neighBlock = grid->getNeighborBlock(dir, x1, x2, x3, level);
            if (!neighBlock) continue;
            if (blockRank != neighBlock->getRank()) {
                if (neighBlock->isActive()) {
                    setRemoteConnectors(block, neighBlock, dir, fullConnector);
                    if (dir <= D3Q27System::B) block->addWeight(neighBlock->getRank(), 1);
                }
            } else if (neighBlock->isActive()) {
                SPtr<Block3DConnector> connector(new D3Q27ETFullDirectConnector(block, neighBlock, dir));
                block->setConnector(connector);
            }
        }
        block->addWeightForAll(6 - block->getNumberOfLocalConnectorsForSurfaces());
    }
    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::setSameLevelConnectors() - end");
}

void SetConnectorsBlockVisitor::setRemoteConnectors(SPtr<Block3D> sblock, SPtr<Block3D> tblock, int dir,
                                                    bool /*fullConnector*/)
{
    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::setRemoteConnectors() - start");
    CreateTransmittersHelper helper;
    VectorTransmitterPtr sender, receiver;
    helper.createTransmitters(sblock, tblock, dir, CreateTransmittersHelper::SameLevel, sender, receiver, comm,
                              CreateTransmittersHelper::MpiPool);

    SPtr<Block3DConnector> connector(new D3Q27ETFullVectorConnector(sblock, sender, receiver, dir));
    sblock->setConnector(connector);
    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::setRemoteConnectors() - end");
}

void SetConnectorsBlockVisitor::setInterpolationConnectors(SPtr<Grid3D> /*grid*/, SPtr<Block3D> block)
{
    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::setInterpolationConnectors() - start");
    if (block->hasInterpolationFlagCF() && block->isActive())
        throw UbException(UB_EXARGS, "coarse/fine connectors are not available for " + block->toString());
    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::setInterpolationConnectors() - end");
}

void SetConnectorsBlockVisitor::createTransmitters(SPtr<Block3D> cBlock, SPtr<Block3D> fBlock, int dir,
                                                   CreateTransmittersHelper::IBlock ib,
                                                   VectorTransmitterPtr &senderCF, VectorTransmitterPtr &receiverCF,
                                                   VectorTransmitterPtr &senderFC, VectorTransmitterPtr &receiverFC)
{
    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::createTransmitters(...) - start");
    CreateTransmittersHelper helper;
    const int fBlockRank = fBlock->getRank();
    const int cBlockRank = cBlock->getRank();
    if (fBlockRank == cBlockRank && fBlockRank == gridRank) {
        senderCF = receiverFC = VectorTransmitterPtr(new TbLocalTransmitter<CbVector<LBMReal>>());
        senderFC = receiverCF = VectorTransmitterPtr(new TbLocalTransmitter<CbVector<LBMReal>>());
    } else if (cBlockRank == gridRank) {
        helper.createTransmitters(cBlock, fBlock, dir, ib, senderCF, receiverCF, comm,
                                  CreateTransmittersHelper::MpiPool);
    } else if (fBlockRank == gridRank) {
        helper.createTransmitters(fBlock, cBlock, dir, ib, senderFC, receiverFC, comm,
                                  CreateTransmittersHelper::MpiPool);
    }
    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::createTransmitters(...) - end");
}
