/*
 * Links blocks for data exchange, one visited block at a time. visit first fixes the process rank
 * and what same-level links carry, then links the block to its same-level neighbours and, on a
 * grid of several levels, handles the interfaces to the next finer level. Same-level links are
 * made from the local block outwards, so each side makes its own. Interface links start at the
 * coarse block and cover both sides at once, so the interpolation flags have to be set before this
 * runs.
 */
#include "Visitors/SetConnectorsBlockVisitor.h"

#include "Connectors/D3Q27ETCFOffVectorConnector.h"
#include "Connectors/D3Q27ETFCOffVectorConnector.h"
#include "Connectors/D3Q27ETFullDirectConnector.h"
#include "Connectors/D3Q27ETFullVectorConnector.h"
#include "Connectors/D3Q27ETVoidDirectConnector.h"
#include "Connectors/D3Q27ETVoidVectorConnector.h"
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
{}

SetConnectorsBlockVisitor::~SetConnectorsBlockVisitor() = default;

void SetConnectorsBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    if (!block) return;

    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::visit() - start");
    UBLOG(logDEBUG5, block->toString());

    // The other methods compare with gridRank and read sameLevelValues, so both are set before any
    // of them is called; without visit they would see rank 0 and whole nodes. The rank also goes
    // into the grid, where other visitors compare block ranks with it.
    gridRank = comm->getProcessID();
    grid->setRank(gridRank);
    // interpolation reads the ghost nodes of its cells whole
    sameLevelValues = fullConnector || grid->getCoarsestInitializedLevel() < grid->getFinestInitializedLevel()
                          ? D3Q27ETSameLevelCopy::WholeNodes
                          : D3Q27ETSameLevelCopy::CrossingPopulations;

    setSameLevelConnectors(grid, block);

    if (grid->getCoarsestInitializedLevel() < grid->getFinestInitializedLevel())
        setInterpolationConnectors(grid, block);

    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::visit() - end");
}

void SetConnectorsBlockVisitor::setSameLevelConnectors(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::setSameLevelConnectors() - start");
    if (block->getRank() == gridRank && block->isActive()) {
        // Cleared first because the loop adds to the weights, and a second visit would otherwise
        // count the faces twice.
        block->clearWeight();
        const int blockRank = block->getRank();
        const int x1        = block->getX1();
        const int x2        = block->getX2();
        const int x3        = block->getX3();
        const int level     = block->getLevel();

        // a block of the void kernel serves its empty storage and stores nothing it receives
        const bool empty = D3Q27ETVoidDirectConnector::storesNoDistributions(block);
        for (int dir = 0; dir < dirs; ++dir) {
            SPtr<Block3D> neighBlock = grid->getNeighborBlock(dir, x1, x2, x3, level);
            if (!neighBlock) continue;
            if (blockRank != neighBlock->getRank()) {
                if (neighBlock->isActive()) {
                    setRemoteConnectors(block, neighBlock, dir, fullConnector);
                    // Only face directions, numbered up to B, count towards the weight; edge and
                    // corner neighbours get a connector but add nothing.
                    if (dir <= D3Q27System::B) block->addWeight(neighBlock->getRank(), 1);
                }
            } else if (neighBlock->isActive() && !D3Q27ETVoidDirectConnector::storesNoDistributions(neighBlock)) {
                // The sending block decides the class. A local neighbour of the void kernel is
                // already ruled out by the condition above, since it would store nothing of what a
                // connector brought.
                SPtr<Block3DConnector> connector;
                if (empty)
                    connector.reset(new D3Q27ETVoidDirectConnector(block, neighBlock, dir, sameLevelValues));
                else
                    connector.reset(new D3Q27ETFullDirectConnector(block, neighBlock, dir, sameLevelValues));
                block->setConnector(connector);
            }
        }
        // Has to follow the loop, which attaches the connectors counted here. A block with local
        // connectors on four of its six faces adds 2, also when a remaining face leads to a void
        // or inactive block or to none.
        block->addWeightForAll(6 - block->getNumberOfLocalConnectorsForSurfaces());
    }
    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::setSameLevelConnectors() - end");
}

// Only sblock gets a connector; the process that owns tblock makes the opposite one when it visits
// that block. For the same reason only the kernel of sblock is asked about its storage.
void SetConnectorsBlockVisitor::setRemoteConnectors(SPtr<Block3D> sblock, SPtr<Block3D> tblock, int dir,
                                                    bool /*fullConnector*/)
{
    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::setRemoteConnectors() - start");
    CreateTransmittersHelper helper;
    VectorTransmitterPtr sender, receiver;
    helper.createTransmitters(sblock, tblock, dir, CreateTransmittersHelper::SameLevel, sender, receiver, comm,
                              CreateTransmittersHelper::MpiPool);

    SPtr<Block3DConnector> connector;
    if (D3Q27ETVoidDirectConnector::storesNoDistributions(sblock))
        connector.reset(new D3Q27ETVoidVectorConnector(sblock, sender, receiver, dir, sameLevelValues));
    else
        connector.reset(new D3Q27ETFullVectorConnector(sblock, sender, receiver, dir, sameLevelValues));
    sblock->setConnector(connector);
    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::setRemoteConnectors() - end");
}

namespace
{
//! The direction with the components (c1, c2, c3), -1 for none.
int directionOf(int c1, int c2, int c3)
{
    for (int d = D3Q27System::E; d <= D3Q27System::BSW; ++d)
        if (D3Q27System::DX1[d] == c1 && D3Q27System::DX2[d] == c2 && D3Q27System::DX3[d] == c3) return d;
    return -1;
}

//! True when the block has a CF flag on a face or edge made of some of the axes of dir
//! (for an edge its two faces, for a corner its three faces and three edges).
bool hasFlagOnPart(const Block3D &block, int dir)
{
    const int c[3] = { D3Q27System::DX1[dir], D3Q27System::DX2[dir], D3Q27System::DX3[dir] };
    // Each mask keeps some of the three axes; 7 would keep all. For NE, (1, 1, 0), mask 1 gives E
    // and mask 2 gives N, while mask 3 gives NE itself and mask 4 the zero vector, and both are
    // skipped. For a face nothing is left to test and the result is false.
    for (int mask = 1; mask < 7; ++mask) {
        int p[3];
        int n = 0;
        for (int a = 0; a < 3; ++a) {
            p[a] = (mask & (1 << a)) ? c[a] : 0;
            if (p[a] != 0) ++n;
        }
        const int nDir = (c[0] != 0) + (c[1] != 0) + (c[2] != 0);
        if (n == 0 || n == nDir) continue;
        const int part = directionOf(p[0], p[1], p[2]);
        if (part >= 0 && block.hasInterpolationFlagCF(part)) return true;
    }
    return false;
}

// The viscosity is that of level 0. With nue 0.1, level 0 gives 1 / 0.8 = 1.25 and level 1 gives 1
// / 1.1, about 0.91. SetKernelBlockVisitor uses the same formula for the collision factor, so with
// the same nue interpolation and collision work with one rate per level.
double omegaOfLevel(double nue, int level) { return 1.0 / (3.0 * nue * (double)(1 << level) + 0.5); }
} // namespace

void SetConnectorsBlockVisitor::setInterpolationConnectors(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    using namespace D3Q27System;
    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::setInterpolationConnectors() - start");
    // The rank is deliberately not part of the condition: a coarse block of another process is
    // walked as well, because its fine blocks may be local and get their connectors only from this
    // walk.
    if (block->hasInterpolationFlagCF() && block->isActive()) {
        const int i[3]             = { block->getX1(), block->getX2(), block->getX3() };
        const int level            = block->getLevel() + 1;
        static const int order[26] = { E,  W,  N,  S,  T,  B,   NE,  SW,  SE,  NW,  TE,  BW,  BE,
                                       TW, TN, BS, BN, TS, TNE, TSW, TSE, TNW, BNE, BSW, BSE, BNW };
        for (int dir : order) {
            if (!block->hasInterpolationFlagCF(dir)) continue;
            // An edge or corner gets a link only when no face or edge it is made of is flagged:
            // with E flagged, NE is left out.
            if (dir > B && hasFlagOnPart(*block, dir)) continue;

            // the coarse block's children on the side of dir (it overlaps the fine region):
            // 2i + 1 on a positive, 2i on a negative component, both on a free axis
            const int c[3] = { DX1[dir], DX2[dir], DX3[dir] };
            // For coarse block (2, 3, 1) and E the base is (5, 6, 2) with the second and third
            // axes free, so the lookups are (5, 6, 2), (5, 7, 2), (5, 6, 3) and (5, 7, 3). NE
            // leaves only the third axis free and gives (5, 7, 2) and (5, 7, 3); a corner gives
            // one block.
            int base[3], free[2] = { -1, -1 }, nFree = 0;
            for (int a = 0; a < 3; ++a) {
                base[a] = c[a] > 0 ? 2 * i[a] + 1 : 2 * i[a];
                if (c[a] == 0) free[nFree++] = a;
            }
            auto fine = [&](int highA, int highB) {
                int x[3] = { base[0], base[1], base[2] };
                if (nFree > 0) x[free[0]] += highA;
                if (nFree > 1) x[free[1]] += highB;
                return grid->getBlock(x[0], x[1], x[2], level);
            };
            SPtr<Block3D> f1, f2, f3, f4;
            f1 = fine(0, 0);
            if (nFree > 0) f2 = fine(1, 0);
            if (nFree > 1) {
                f3 = fine(0, 1);
                f4 = fine(1, 1);
            }
            setInterpolationConnectors(f1, f2, f3, f4, block, dir);
        }
    }
    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::setInterpolationConnectors() - end");
}

void SetConnectorsBlockVisitor::setInterpolationConnectors(SPtr<Block3D> fBlock1, SPtr<Block3D> fBlock2,
                                                           SPtr<Block3D> fBlock3, SPtr<Block3D> fBlock4,
                                                           SPtr<Block3D> cBlock, int dir)
{
    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::setInterpolationConnectors(...) - start");
    using CFConnector = D3Q27ETCFOffVectorConnector<VectorTransmitter>;
    using FCConnector = D3Q27ETFCOffVectorConnector<VectorTransmitter>;

    // positions 1, 3, 2, 4: slot of the link, sub-link 00, 01, 10, 11, quarter of the fine block
    SPtr<Block3D> fBlocks[4]                      = { fBlock1, fBlock3, fBlock2, fBlock4 };
    // In terms of the caller's lookup the slot is 2 * highA + highB, which is why blocks 2 and 3
    // change places. An edge link can thus fill only slots 0 and 2, a corner link only slot 0. ibs
    // and types must keep the same order as fBlocks.
    const CreateTransmittersHelper::IBlock ibs[4] = { CreateTransmittersHelper::FineSW,
                                                      CreateTransmittersHelper::FineNW,
                                                      CreateTransmittersHelper::FineSE,
                                                      CreateTransmittersHelper::FineNE };
    const CFconnectorType types[4]                = { EvenEvenSW, EvenOddNW, OddEvenSE, OddOddNE };

    // A null processor is accepted as long as no interface link is reached; visit never gets here
    // on a grid of one level.
    if (!iProcessor)
        throw UbException(UB_EXARGS, "no interpolation processor for the coarse/fine link of " + cBlock->toString());
    const int cLevel    = cBlock->getLevel();
    const double omegaC = omegaOfLevel(nue, cLevel);
    const double omegaF = omegaOfLevel(nue, cLevel + 1);
    // The shared processor is set for this pair of levels before it is cloned, and set anew for
    // the next link. The coarse connector and each fine slot get a clone of their own.
    iProcessor->setOmegas(omegaC, omegaF);
    iProcessor->setLevelsFromBlocks(*cBlock, fBlocks, nue);
    InterpolationProcessorPtr cProcessor = iProcessor->clone();
    InterpolationProcessorPtr fProcessors[4];
    for (auto &p : fProcessors) p = iProcessor->clone();

    VectorTransmitterPtr senderCF[4], receiverCF[4], senderFC[4], receiverFC[4];
    for (int s = 0; s < 4; ++s)
        if (fBlocks[s])
            createTransmitters(cBlock, fBlocks[s], dir, ibs[s], senderCF[s], receiverCF[s], senderFC[s], receiverFC[s]);

    if (cBlock->getRank() == gridRank) {
        SPtr<CFConnector> connector(new CFConnector(cBlock, senderCF[0], receiverCF[0], senderCF[1], receiverCF[1],
                                                    senderCF[2], receiverCF[2], senderCF[3], receiverCF[3], dir,
                                                    cProcessor));
        // The fine block may belong to another process, so its fine-to-coarse flags have to be
        // known on the process of the coarse block too.
        for (int s = 0; s < 4; ++s)
            if (fBlocks[s]) connector->setFineBlockFlagsFC(s, fBlocks[s]->getCollectionOfInterpolationFlagFC());
        cBlock->setConnector(connector);
    }

    for (int s = 0; s < 4; ++s) {
        if (!fBlocks[s] || fBlocks[s]->getRank() != gridRank) continue;
        SPtr<Block3DConnector> connector(
            new FCConnector(fBlocks[s], senderFC[s], receiverFC[s], dir, fProcessors[s], types[s]));
        fBlocks[s]->setConnector(connector);
    }
    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::setInterpolationConnectors(...) - end");
}

void SetConnectorsBlockVisitor::createTransmitters(SPtr<Block3D> cBlock, SPtr<Block3D> fBlock, int dir,
                                                   CreateTransmittersHelper::IBlock ib, VectorTransmitterPtr &senderCF,
                                                   VectorTransmitterPtr &receiverCF, VectorTransmitterPtr &senderFC,
                                                   VectorTransmitterPtr &receiverFC)
{
    UBLOG(logDEBUG5, "D3Q27SetConnectorsBlockVisitor::createTransmitters(...) - start");
    CreateTransmittersHelper helper;
    const int fBlockRank = fBlock->getRank();
    const int cBlockRank = cBlock->getRank();
    // What the coarse side sends the fine side receives, so these two share one transmitter and a
    // second one serves the opposite way. With only one block local just its own pair is set and
    // the other stays null; with neither local all four stay null, and the caller makes no
    // connector for them.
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
