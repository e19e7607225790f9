/*
 * Links the blocks of a grid for the exchange of distributions. visit first connects a block with
 * its neighbours of the same level, directly within a process or through transmitters between
 * processes. On a grid with several levels it then links a flagged coarse block with the fine
 * blocks on its flagged sides, choosing the children by direction and giving both ends matching
 * transmitters and interpolation processors. A process sets connectors on its own blocks alone, so
 * the ranks must be assigned before this visitor runs.
 */
#include "Visitors/ConnectorBlockVisitor.h"

#include "Connectors/ConnectorFactory.h"
#include "Connectors/D3Q27ETVoidDirectConnector.h"
#include "Connectors/D3Q27ETVoidVectorConnector.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/D3Q27System.h"
#include "LBM/InterpolationProcessor.h"
#include "Parallel/Communicator.h"
#include "basics/transmitter/TbLocalTransmitter.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

namespace
{
// Sign of the direction along axis 0, 1 or 2: -1, 0 or 1.
int componentOf(int dir, int axis)
{
    return axis == 0 ? D3Q27System::DX1[dir] : (axis == 1 ? D3Q27System::DX2[dir] : D3Q27System::DX3[dir]);
}

// Number of axes the direction moves along: 1 for a face, 2 for an edge, 3 for a corner.
int axesOf(int dir)
{
    return (D3Q27System::DX1[dir] != 0) + (D3Q27System::DX2[dir] != 0) + (D3Q27System::DX3[dir] != 0);
}

//! An edge is left to its flagged faces, a corner to its flagged faces and edges: true when
//! a direction made of some of the axes of dir, with the same signs, is flagged.
bool coveredByFlaggedPart(const Block3D &block, int dir)
{
    const int n = axesOf(dir);
    for (int part = 0; part < 26; ++part) {
        // Requiring fewer axes keeps a direction from covering itself or another of its own rank.
        if (axesOf(part) >= n || !block.hasInterpolationFlagCF(part)) continue;
        bool inside = true;
        for (int a = 0; a < 3; ++a) {
            const int c = componentOf(part, a);
            // A zero component of part fits anything, a nonzero one must equal that of dir. For
            // the edge (1, 1, 0) the face (1, 0, 0) is a part, while (-1, 0, 0) and (0, 0, 1) are
            // not.
            inside &= c == 0 || c == componentOf(dir, a);
        }
        if (inside) return true;
    }
    return false;
}

// Collision factor for a viscosity given on level 0; the factor 2^level scales it to the finer
// time step. With nu = 0.1, level 0 gives 1 / 0.8 = 1.25 and level 1 gives 1 / 1.1 = 0.909.
double omegaOfLevel(double nu, int level) { return 1.0 / (3.0 * nu * (double)(1 << level) + 0.5); }

//! Faces, edges, then the corners in the order 18, 21, 20, 19, 22, 25, 24, 23.
const int interfaceOrder[26] = { 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                 13, 14, 15, 16, 17, 18, 21, 20, 19, 22, 25, 24, 23 };
} // namespace

ConnectorBlockVisitor::ConnectorBlockVisitor(SPtr<Communicator> communicator, double viscosity,
                                             SPtr<InterpolationProcessor> processor, SPtr<ConnectorFactory> cFactory)
    : Block3DVisitor(0, 25), comm(communicator), nu(viscosity), iProcessor(processor), factory(cFactory)
{}

ConnectorBlockVisitor::~ConnectorBlockVisitor() = default;

void ConnectorBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    if (!block) return;

    UBLOG(logDEBUG5, "ConnectorBlockVisitor::visit() - start");
    UBLOG(logDEBUG5, block->toString());

    // Set before the methods below, which compare block ranks with gridRank to decide what belongs
    // to this process.
    gridRank = comm->getProcessID();
    grid->setRank(gridRank);

    setSameLevelConnectors(grid, block);

    // With a single initialised level there is no interface, and no interpolation processor is
    // needed.
    if (grid->getFinestInitializedLevel() > grid->getCoarsestInitializedLevel())
        setInterpolationConnectors(grid, block);

    UBLOG(logDEBUG5, "ConnectorBlockVisitor::visit() - end");
}

void ConnectorBlockVisitor::setSameLevelConnectors(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    UBLOG(logDEBUG5, "ConnectorBlockVisitor::setSameLevelConnectors() - start");
    if (block->getRank() == gridRank && block->isActive()) {
        block->clearWeight();
        const int x1 = block->getX1(), x2 = block->getX2(), x3 = block->getX3(), level = block->getLevel();
        // a block of the void kernel serves its empty storage and stores nothing it receives
        const bool empty = D3Q27ETVoidDirectConnector::storesNoDistributions(block);
        for (int dir = 0; dir < 26; ++dir) {
            SPtr<Block3D> neighbour = grid->getNeighborBlock(dir, x1, x2, x3, level);
            if (!neighbour || !neighbour->isActive()) continue;
            // The rank test comes first, so a remote neighbour gets a vector connector even if it
            // stores no distributions, whereas a local one of that sort is skipped because it
            // would keep nothing sent to it.
            if (neighbour->getRank() != gridRank)
                setRemoteConnectors(block, neighbour, dir);
            else if (D3Q27ETVoidDirectConnector::storesNoDistributions(neighbour))
                continue;
            else if (empty)
                block->setConnector(SPtr<Block3DConnector>(new D3Q27ETVoidDirectConnector(block, neighbour, dir)));
            else
                block->setConnector(factory->createSameLevelDirectConnector(block, neighbour, dir));
        }
    }
    UBLOG(logDEBUG5, "ConnectorBlockVisitor::setSameLevelConnectors() - end");
}

void ConnectorBlockVisitor::setRemoteConnectors(SPtr<Block3D> block, SPtr<Block3D> neighbour, int dir)
{
    UBLOG(logDEBUG5, "ConnectorBlockVisitor::setRemoteConnectors() - start");
    VectorTransmitterPtr sender, receiver;
    // Fills sender and receiver by reference. This sets up the end of block alone; the other
    // process makes its own end when it visits the neighbour.
    CreateTransmittersHelper().createTransmitters(block, neighbour, dir, CreateTransmittersHelper::SameLevel, sender,
                                                  receiver, comm, CreateTransmittersHelper::MpiPool);
    if (D3Q27ETVoidDirectConnector::storesNoDistributions(block))
        block->setConnector(SPtr<Block3DConnector>(new D3Q27ETVoidVectorConnector(block, sender, receiver, dir)));
    else
        block->setConnector(factory->createSameLevelVectorConnector(block, sender, receiver, dir));
    UBLOG(logDEBUG5, "ConnectorBlockVisitor::setRemoteConnectors() - end");
}

void ConnectorBlockVisitor::setInterpolationConnectors(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    UBLOG(logDEBUG5, "ConnectorBlockVisitor::setInterpolationConnectors() - start");
    // There is no rank test here: the coarse block may belong to another process while one of its
    // fine neighbours is local, and that fine end is set up from this visit too.
    if (block->hasInterpolationFlagCF() && block->isActive()) {
        const int index[3] = { block->getX1(), block->getX2(), block->getX3() };
        const int fLevel   = block->getLevel() + 1;
        for (int dir : interfaceOrder) {
            if (!block->hasInterpolationFlagCF(dir)) continue;
            // A face is never left out; an edge or corner is dropped when a flagged part of it
            // already carries the link.
            if (axesOf(dir) > 1 && coveredByFlaggedPart(*block, dir)) continue;

            // the children of the coarse block on the side of dir (it overlaps the fine
            // region): the upper child where dir points up, the lower where it points down;
            // f2 on the upper half of the first free axis, f3 of the second, f4 of both
            int lower[3], freeAxis[2] = { -1, -1 }, nFree = 0;
            for (int a = 0; a < 3; ++a) {
                const int c = componentOf(dir, a);
                // A coarse index i has the children 2i and 2i + 1. For i = 3 a positive component
                // picks 7, a negative one 6; on a free axis 6 is the start to which the loop below
                // may add 1.
                lower[a]    = 2 * index[a] + (c > 0 ? 1 : 0);
                if (c == 0) freeAxis[nFree++] = a;
            }
            SPtr<Block3D> fine[4];
            // Runs over 4 children for a face, 2 for an edge and 1 for a corner; the remaining
            // entries of fine stay null.
            for (int q = 0; q < (1 << nFree); ++q) {
                int x[3] = { lower[0], lower[1], lower[2] };
                // Bit k of q moves the child up along free axis k. For a face along the first axis
                // with lower = (7, 4, 4), q = 2 gives (7, 4, 5).
                for (int k = 0; k < nFree; ++k) x[freeAxis[k]] += (q >> k) & 1;
                fine[q] = grid->getBlock(x[0], x[1], x[2], fLevel);
                // an inactive fine block has no kernel: it takes part in no link on any process
                if (fine[q] && !fine[q]->isActive()) fine[q].reset();
            }
            // q = 1: high on the first free axis (f2), q = 2: high on the second (f3)
            setInterpolationConnectors(fine[0], fine[1], fine[2], fine[3], block, dir);
        }
    }
    UBLOG(logDEBUG5, "ConnectorBlockVisitor::setInterpolationConnectors() - end");
}

void ConnectorBlockVisitor::setInterpolationConnectors(SPtr<Block3D> f1, SPtr<Block3D> f2, SPtr<Block3D> f3,
                                                       SPtr<Block3D> f4, SPtr<Block3D> cBlock, int dir)
{
    UBLOG(logDEBUG5, "ConnectorBlockVisitor::setInterpolationConnectors(...) - start");
    using FC = FineToCoarseBlock3DConnector;

    // in the order f1, f3, f2, f4: sub-links 00, 01, 10, 11
    const SPtr<Block3D> fBlocks[4]               = { f1, f3, f2, f4 };
    // ib, types and the transmitter arrays below share the index of fBlocks, so a change of order
    // has to be made in all of them. Index 1 is f3, with FineNW and EvenOddNW.
    const CreateTransmittersHelper::IBlock ib[4] = { CreateTransmittersHelper::FineSW, CreateTransmittersHelper::FineNW,
                                                     CreateTransmittersHelper::FineSE,
                                                     CreateTransmittersHelper::FineNE };
    const FC::CFconnectorType types[4]           = { FC::EvenEvenSW, FC::EvenOddNW, FC::OddEvenSE, FC::OddOddNE };

    // Tested here rather than in the constructor, so a grid without coarse/fine links can do
    // without a processor.
    if (!iProcessor)
        throw UbException(UB_EXARGS, "no interpolation processor for the coarse/fine link of " + cBlock->toString());

    double omegaF = 0.0;
    // The fine blocks passed in share one level, so it doesn't matter which of them sets the value
    // last.
    for (const SPtr<Block3D> &f : fBlocks)
        if (f) omegaF = omegaOfLevel(nu, f->getLevel());
    const double omegaC = omegaOfLevel(nu, cBlock->getLevel());
    // The levels and factors of this link must be set before the clones are taken, because
    // iProcessor is reused for the next link.
    iProcessor->setOmegas(omegaC, omegaF);
    iProcessor->setLevelsFromBlocks(*cBlock, fBlocks, nu);

    InterpolationProcessorPtr cProcessor = iProcessor->clone();
    InterpolationProcessorPtr processorOf[4]; // clones for f1, f2, f3, f4, kept in sub-link order
    const int cloneOrder[4] = { 0, 2, 1, 3 };
    for (int s : cloneOrder) processorOf[s] = iProcessor->clone();

    VectorTransmitterPtr senderCF[4], receiverCF[4], senderFC[4], receiverFC[4];
    // For a missing fine block the four transmitters stay null, and the coarse connector receives
    // null for that sub-link.
    for (int s = 0; s < 4; ++s)
        if (fBlocks[s])
            createTransmitters(cBlock, fBlocks[s], dir, ib[s], senderCF[s], receiverCF[s], senderFC[s], receiverFC[s]);

    if (cBlock->getRank() == gridRank)
        cBlock->setConnector(factory->createCoarseToFineConnector(cBlock, senderCF[0], receiverCF[0], senderCF[1],
                                                                  receiverCF[1], senderCF[2], receiverCF[2],
                                                                  senderCF[3], receiverCF[3], dir, cProcessor));

    for (int s = 0; s < 4; ++s) {
        // Each process equips its own end: with the coarse block remote, the fine connectors are
        // still set here, and the other way round.
        if (!fBlocks[s] || fBlocks[s]->getRank() != gridRank) continue;
        fBlocks[s]->setConnector(factory->createFineToCoarseConnector(fBlocks[s], senderFC[s], receiverFC[s], dir,
                                                                      processorOf[s], types[s]));
    }
    UBLOG(logDEBUG5, "ConnectorBlockVisitor::setInterpolationConnectors(...) - end");
}

void ConnectorBlockVisitor::createTransmitters(SPtr<Block3D> cBlock, SPtr<Block3D> fBlock, int dir,
                                               CreateTransmittersHelper::IBlock ib, VectorTransmitterPtr &senderCF,
                                               VectorTransmitterPtr &receiverCF, VectorTransmitterPtr &senderFC,
                                               VectorTransmitterPtr &receiverFC)
{
    UBLOG(logDEBUG5, "ConnectorBlockVisitor::createTransmitters(...) - start");
    const int cRank = cBlock->getRank();
    const int fRank = fBlock->getRank();
    if (cRank == gridRank && fRank == gridRank) {
        // Within one process both ends share one transmitter per direction: what the coarse block
        // puts into senderCF is what the fine block finds in receiverFC, and senderFC feeds
        // receiverCF in the same way.
        senderCF = receiverFC = VectorTransmitterPtr(new TbLocalTransmitter<CbVector<double>>());
        senderFC = receiverCF = VectorTransmitterPtr(new TbLocalTransmitter<CbVector<double>>());
    } else if (cRank == gridRank) {
        // Across processes only the local end gets transmitters. Here the coarse block is local,
        // so the FC pair stays null; it isn't used, as the fine connector is made by the other
        // process.
        CreateTransmittersHelper().createTransmitters(cBlock, fBlock, dir, ib, senderCF, receiverCF, comm,
                                                      CreateTransmittersHelper::MpiPool);
    } else if (fRank == gridRank) {
        // The local block is passed first again, so coarse and fine change places compared with
        // the branch above. When neither block is local, nothing is created.
        CreateTransmittersHelper().createTransmitters(fBlock, cBlock, dir, ib, senderFC, receiverFC, comm,
                                                      CreateTransmittersHelper::MpiPool);
    }
    UBLOG(logDEBUG5, "ConnectorBlockVisitor::createTransmitters(...) - end");
}
