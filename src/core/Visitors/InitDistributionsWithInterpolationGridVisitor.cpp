/*
 * Carries the distributions of an old grid over to a new one whose blocks may lie one level finer
 * or coarser. findPairs matches new blocks with their old partners from data that all processes
 * share; visit then works through the pairs, copying or interpolating. Where both blocks are on
 * this process the arrays are used directly, otherwise the old block's owner sends and the new
 * block's owner receives. The messages carry the same tag, so they are matched by the order of the
 * pairs alone, which must be equal on all processes. visit sets newGrid first, because the helpers
 * read it.
 */
#include "Visitors/InitDistributionsWithInterpolationGridVisitor.h"

#include <mpi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/D3Q27ICell.h"
#include "LBM/LBMKernel.h"
#include "Parallel/FailurePolicy.h"
#include "Parallel/MPICommunicator.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbSystem.h"

namespace
{
int worldSize()
{
    // MPI_Initialized may be called before MPI_Init, unlike MPI_Comm_size, so a run without MPI is
    // counted as one process.
    int initialized = 0;
    MPI_Initialized(&initialized);
    if (!initialized) return 1;
    int size = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    return size;
}

// A node without a solid-free source cell: the equilibrium at rest and reference density,
// which the deviation storage of both equilibria holds as zeros.
void restEquilibrium(double *f, int n) { std::fill(f, f + n, 0.0); }

void restEquilibrium(D3Q27ICell &cell)
{
    for (double *f : { cell.TSW, cell.TNW, cell.TNE, cell.TSE, cell.BSW, cell.BNW, cell.BNE, cell.BSE })
        restEquilibrium(f, 27);
}

SPtr<D3Q27EsoTwist3DSplittedVector> splittedVector(const SPtr<LBMKernel> &kernel, const Block3D &block)
{
    // Sending and receiving need the three separate vectors of this storage type. The cast gives
    // an empty pointer for any other type, which becomes an error that names the block.
    auto f = std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(kernel->getDataSet()->getFdistributions());
    if (!f)
        throw UbException(UB_EXARGS,
                          "The distributions are no D3Q27EsoTwist3DSplittedVector in block: " + block.toString());
    return f;
}

void sendVector(const MbPoolVector<double> &v, int dest)
{
    // A blocking send may not return until the receiver takes the message, so both sides have to
    // reach this pair in matching order.
    MPI_Send(v.data(), (int)v.size(), MPI_DOUBLE, dest, 0, MPI_COMM_WORLD);
}

void receiveVector(void *data, size_t size, MPI_Datatype type, int source)
{
    MPI_Status status;
    MPI_Recv(data, (int)size, type, source, 0, MPI_COMM_WORLD, &status);
    // MPI_Recv accepts a message shorter than the buffer and leaves the remainder as it was, so
    // the number of values received is compared with the number expected.
    int count = 0;
    MPI_Get_count(&status, type, &count);
    if ((size_t)count != size)
        throw UbException(UB_EXARGS, "received " + UbSystem::toString(count) + " values from process " +
                                         UbSystem::toString(source) + ", expected " + UbSystem::toString(size));
}
} // namespace

InitDistributionsWithInterpolationGridVisitor::InitDistributionsWithInterpolationGridVisitor(
    SPtr<Grid3D> grid, InterpolationProcessorPtr processor, LBMReal viscosity)
    : oldGrid(grid), nu(viscosity), iProcessor(processor)
{}

InitDistributionsWithInterpolationGridVisitor::~InitDistributionsWithInterpolationGridVisitor() = default;

double InitDistributionsWithInterpolationGridVisitor::omega(int level) const
{
    // The viscosity nu is that of level 0 in lattice units and doubles with each finer level. With
    // nu = 0.1, level 0 gives 1 / (0.3 + 0.5) = 1.25 and level 1 gives 1 / (0.6 + 0.5) = 0.909.
    return 1.0 / (3.0 * nu * (double)(1 << level) + 0.5);
}

bool InitDistributionsWithInterpolationGridVisitor::isLocal(const SPtr<Block3D> &oldBlock,
                                                            const SPtr<Block3D> &newBlock) const
{
    // For the pairs that findPairs returns, all blocks are active, so false means there that this
    // process does not own both of them.
    return oldBlock->getRank() == newBlock->getRank() && newBlock->getRank() == newGrid->getRank() &&
           oldBlock->isActive() && newBlock->isActive();
}

void InitDistributionsWithInterpolationGridVisitor::visit(SPtr<Grid3D> grid)
{
    // Must come before findPairs, which reads the new grid through this member, as do isLocal and
    // the sweeps.
    newGrid            = grid;
    const int minLevel = grid->getCoarsestInitializedLevel();
    // Without an initialised level there is nothing to fill, and the visit ends quietly.
    if (minLevel < 0 || grid->getFinestInitializedLevel() < minLevel) return;

    // decided from data every process holds: a refusal here is thrown on every process alike
    const std::vector<Pair> pairs = findPairs();

    // past this point a failure is one process's own; its partners would wait for it
    try {
        for (const Pair &pair : pairs) {
            const SPtr<Block3D> &newBlock = pair.newBlock;
            // A fine-to-coarse pair has eight old blocks, which may belong to different processes.
            // Each is handled by itself and fills its own octant of the new block.
            for (const SPtr<Block3D> &oldBlock : pair.oldBlocks) {
                // A process that owns neither block also takes the remote branch, where both rank
                // tests fail and nothing happens.
                const bool local = isLocal(oldBlock, newBlock);
                switch (pair.kind) {
                    case SameLevel:
                        local ? copyLocalBlock(oldBlock, newBlock) : copyRemoteBlock(oldBlock, newBlock);
                        break;
                    case CoarseToFine:
                        local ? interpolateLocalBlockCoarseToFine(oldBlock, newBlock)
                              : interpolateRemoteBlockCoarseToFine(oldBlock, newBlock);
                        break;
                    case FineToCoarse:
                        local ? interpolateLocalBlockFineToCoarse(oldBlock, newBlock)
                              : interpolateRemoteBlockFineToCoarse(oldBlock, newBlock);
                        break;
                }
            }
        }
    } catch (...) {
        // the process-wide communicator or, where the caller made none, the MPI world
        Parallel::abortOnFailure(std::current_exception());
    }
}

std::vector<InitDistributionsWithInterpolationGridVisitor::Pair>
InitDistributionsWithInterpolationGridVisitor::findPairs() const
{
    // The octant shifts, cell indexes and message sizes further on use one block size for both
    // grids, hence the demand for equal node counts.
    UbTupleInt3 newNX = newGrid->getBlockNX();
    UbTupleInt3 oldNX = oldGrid->getBlockNX();
    if (val<1>(newNX) != val<1>(oldNX) || val<2>(newNX) != val<2>(oldNX) || val<3>(newNX) != val<3>(oldNX))
        throw UbException(UB_EXARGS, "the old and the new grid have blocks of different node counts");

    std::vector<Pair> pairs;
    for (int level = newGrid->getCoarsestInitializedLevel(); level <= newGrid->getFinestInitializedLevel(); level++) {
        std::vector<SPtr<Block3D>> blocks;
        newGrid->getBlocks(level, blocks);
        for (const SPtr<Block3D> &block : blocks) {
            if (!block) throw UbException(UB_EXARGS, "block is not exist");

            Pair pair{ SameLevel, block, {} };
            // all eight octants, so that every coarse node has its fine cell
            auto fineOctants = [&]() {
                std::vector<SPtr<Block3D>> octants;
                // Halving the spacing doubles the block index: block (3, 0, 1) covers the finer
                // blocks 6 to 7, 0 to 1 and 2 to 3. Blocks that do not exist are left out, so the
                // list may hold fewer than eight.
                const int f1 = 2 * block->getX1(), f2 = 2 * block->getX2(), f3 = 2 * block->getX3();
                for (int o3 = 0; o3 < 2; o3++)
                    for (int o2 = 0; o2 < 2; o2++)
                        for (int o1 = 0; o1 < 2; o1++)
                            if (SPtr<Block3D> fine = oldGrid->getBlock(f1 + o1, f2 + o2, f3 + o3, level + 1))
                                octants.push_back(fine);
                return octants;
            };
            SPtr<Block3D> same = oldGrid->getBlock(block->getX1(), block->getX2(), block->getX3(), level);
            // an old block under a fine region was computed only next to its interfaces: the
            // fine blocks over it hold the data
            std::vector<SPtr<Block3D>> over;
            if (same && same->liesUnderFinerBlocks() && level < Grid3D::MAXLEVEL) over = fineOctants();
            // Only a complete set replaces the block of the same level; if one of the eight is
            // missing, the covered block itself is the source.
            if (over.size() == 8) {
                pair.kind      = FineToCoarse;
                pair.oldBlocks = over;
            } else if (same) {
                pair.oldBlocks.push_back(same);
            } else {
                // Node (1, 1, 1) is the first inner node and lies half a spacing inside the block
                // on each axis, so rounding in the index lookup does not move it into a
                // neighbouring block.
                const Vector3D node  = newGrid->getNodeCoordinates(block, 1, 1, 1);
                SPtr<Block3D> coarse = level > 0 ? oldBlockAt(node, level - 1) : SPtr<Block3D>();
                if (coarse) {
                    pair.kind = CoarseToFine;
                    pair.oldBlocks.push_back(coarse);
                } else if (level < Grid3D::MAXLEVEL && oldBlockAt(node, level + 1)) {
                    // One finer block at this node is enough to choose the branch; whether all
                    // eight exist is decided in checkPair.
                    pair.kind      = FineToCoarse;
                    pair.oldBlocks = fineOctants();
                } else {
                    // Returns if the block is inactive or no old block covers the point on any
                    // level; the new block then gets no pair and keeps what it holds.
                    refuseFarPartner(*block, node);
                    continue;
                }
            }

            // a pair with no active block needs no data
            auto active = [](const SPtr<Block3D> &b) { return b->isActive(); };
            const bool anyActive =
                block->isActive() || std::any_of(pair.oldBlocks.begin(), pair.oldBlocks.end(), active);
            // Comes before checkPair, so that a pair without active blocks is dropped and not held
            // to the rules there.
            if (!anyActive) continue;
            checkPair(pair);
            pairs.push_back(pair);
        }
    }
    return pairs;
}

SPtr<Block3D> InitDistributionsWithInterpolationGridVisitor::oldBlockAt(const Vector3D &point, int level) const
{
    // The point comes from the new grid, so the lookup presumes that both grids describe the
    // domain in the same world coordinates. An empty result means that the old grid has no block
    // there on this level.
    UbTupleInt3 i = oldGrid->getBlockIndexes(point[0], point[1], point[2], level);
    return oldGrid->getBlock(val<1>(i), val<2>(i), val<3>(i), level);
}

void InitDistributionsWithInterpolationGridVisitor::refuseFarPartner(const Block3D &newBlock,
                                                                     const Vector3D &point) const
{
    // An inactive block needs no data, so a distant partner is no reason to stop.
    if (!newBlock.isActive()) return;
    const int level = newBlock.getLevel();
    for (int l = 0; l <= Grid3D::MAXLEVEL; l++) {
        // The block's own level and the two next to it have already been tried by findPairs.
        if (std::abs(l - level) < 2) continue;
        if (SPtr<Block3D> far = oldBlockAt(point, l))
            throw UbException(UB_EXARGS, "new block " + newBlock.toString() + " has its old partner " +
                                             far->toString() +
                                             " two or more levels away; the old grid can be interpolated one "
                                             "level at most");
    }
}

void InitDistributionsWithInterpolationGridVisitor::checkPair(const Pair &pair) const
{
    const Block3D &newBlock = *pair.newBlock;
    // Equal flags are what makes isLocal a pure question of ranks. With differing flags, two
    // blocks on one process would count as remote, and the process would send itself a message
    // that it does not receive.
    for (const SPtr<Block3D> &oldBlock : pair.oldBlocks)
        if (oldBlock->isActive() != newBlock.isActive())
            throw UbException(UB_EXARGS, "the active flags of old block " + oldBlock->toString() + " and new block " +
                                             newBlock.toString() + " differ");

    if (pair.kind != SameLevel) {
        UbTupleInt3 nx = newGrid->getBlockNX();
        // Each of the two octants along an axis supplies half of a coarse block's inner nodes, and
        // the coarse-to-fine sweep steps through the fine nodes in twos; both need an even count.
        if (val<1>(nx) % 2 != 0 || val<2>(nx) % 2 != 0 || val<3>(nx) % 2 != 0)
            throw UbException(UB_EXARGS, "interpolation between levels needs even block node counts");
        const Block3D &coarse = pair.kind == CoarseToFine ? *pair.oldBlocks.front() : newBlock;
        const Block3D &fine   = pair.kind == CoarseToFine ? newBlock : *pair.oldBlocks.front();
        // The differences are the octant numbers: coarse block 3 holds the fine blocks 6 and 7,
        // which give 0 and 1, while fine block 8 would give 2. The sweeps shift their cell indexes
        // by the same numbers, so any other value would lead them outside the arrays.
        const int o1 = fine.getX1() - 2 * coarse.getX1(), o2 = fine.getX2() - 2 * coarse.getX2(),
                  o3 = fine.getX3() - 2 * coarse.getX3();
        if (o1 < 0 || o1 > 1 || o2 < 0 || o2 > 1 || o3 < 0 || o3 > 1)
            throw UbException(UB_EXARGS,
                              "block " + fine.toString() + " does not lie inside block " + coarse.toString());
    }
    // Each fine block fills just its own octant, so with one missing a part of the new block would
    // stay unset.
    if (pair.kind == FineToCoarse && pair.oldBlocks.size() != 8)
        throw UbException(UB_EXARGS, "the old grid has " + UbSystem::toString((int)pair.oldBlocks.size()) +
                                         " of the eight finer blocks inside new block " + newBlock.toString());

    const int processes = worldSize();
    // Only pairs that need messages are tested. A rank at or above the number of processes has
    // nobody to send or receive, and its partner would have no counterpart.
    for (const SPtr<Block3D> &oldBlock : pair.oldBlocks)
        if (!isLocal(oldBlock, pair.newBlock) && (oldBlock->getRank() >= processes || newBlock.getRank() >= processes))
            throw UbException(UB_EXARGS, "old block " + oldBlock->toString() + " or new block " + newBlock.toString() +
                                             " belongs to no process of this job");
}

void InitDistributionsWithInterpolationGridVisitor::copyLocalBlock(SPtr<Block3D> oldBlock, SPtr<Block3D> newBlock)
{
    SPtr<LBMKernel> oldKernel = oldBlock->getKernel();
    if (!oldKernel) throw UbException(UB_EXARGS, "The LBM kernel isn't exist in block: " + oldBlock->toString());
    SPtr<DistributionArray3D> oldF = oldKernel->getDataSet()->getFdistributions();

    SPtr<LBMKernel> newKernel = newBlock->getKernel();
    if (!newKernel) throw UbException(UB_EXARGS, "The LBM kernel isn't exist in new block: " + newBlock->toString());
    // the array itself, shared from now on
    newKernel->getDataSet()->setFdistributions(oldF);
}

void InitDistributionsWithInterpolationGridVisitor::copyRemoteBlock(SPtr<Block3D> oldBlock, SPtr<Block3D> newBlock)
{
    const int rank = newGrid->getRank();
    if (oldBlock->getRank() == rank) {
        // Node codes are needed only to find solid nodes for interpolation; a plain copy leaves
        // them out, and the receiving branch passes nullptr to match.
        sendOldBlock(oldBlock, newBlock, false);
    } else if (newBlock->getRank() == rank) {
        SPtr<LBMKernel> newKernel = newBlock->getKernel();
        if (!newKernel)
            throw UbException(UB_EXARGS, "The LBM kernel isn't exist in new block: " + newBlock->toString() +
                                             UbSystem::toString(rank));
        // The values go straight into the new block's own arrays, so after a remote copy the two
        // grids share no storage, unlike after copyLocalBlock.
        receiveArrays(*splittedVector(newKernel, *newBlock), nullptr, oldBlock->getRank());
    }
}

void InitDistributionsWithInterpolationGridVisitor::interpolateLocalBlockCoarseToFine(SPtr<Block3D> oldBlock,
                                                                                      SPtr<Block3D> newBlock)
{
    // The direction enters through the sweep alone; fetching the kernels and setting the collision
    // factors is the same for both directions.
    interpolateLocal(oldBlock, newBlock, &InitDistributionsWithInterpolationGridVisitor::coarseToFine);
}

void InitDistributionsWithInterpolationGridVisitor::interpolateRemoteBlockCoarseToFine(SPtr<Block3D> oldBlock,
                                                                                       SPtr<Block3D> newBlock)
{
    interpolateRemote(oldBlock, newBlock, &InitDistributionsWithInterpolationGridVisitor::coarseToFine);
}

void InitDistributionsWithInterpolationGridVisitor::interpolateLocalBlockFineToCoarse(SPtr<Block3D> oldBlock,
                                                                                      SPtr<Block3D> newBlock)
{
    interpolateLocal(oldBlock, newBlock, &InitDistributionsWithInterpolationGridVisitor::fineToCoarse);
}

void InitDistributionsWithInterpolationGridVisitor::interpolateRemoteBlockFineToCoarse(SPtr<Block3D> oldBlock,
                                                                                       SPtr<Block3D> newBlock)
{
    interpolateRemote(oldBlock, newBlock, &InitDistributionsWithInterpolationGridVisitor::fineToCoarse);
}

void InitDistributionsWithInterpolationGridVisitor::setOmegas(const Block3D &oldBlock, const Block3D &newBlock)
{
    // The processor takes the coarse factor first. Sorting by level makes the call independent of
    // which grid is the finer one, and it is repeated for each pair because the levels change
    // between pairs.
    const int coarse = std::min(oldBlock.getLevel(), newBlock.getLevel());
    const int fine   = std::max(oldBlock.getLevel(), newBlock.getLevel());
    iProcessor->setOmegas(omega(coarse), omega(fine));
}

void InitDistributionsWithInterpolationGridVisitor::interpolateLocal(SPtr<Block3D> oldBlock, SPtr<Block3D> newBlock,
                                                                     Sweep sweep)
{
    // The sweep uses the processor's stored factors, so they have to be set for this pair
    // beforehand.
    setOmegas(*oldBlock, *newBlock);

    SPtr<LBMKernel> oldKernel = oldBlock->getKernel();
    if (!oldKernel) throw UbException(UB_EXARGS, "The LBM kernel isn't exist in old block: " + oldBlock->toString());
    SPtr<DistributionArray3D> oldF = oldKernel->getDataSet()->getFdistributions();
    SPtr<BCArray3D> oldBC          = oldKernel->getBCProcessor()->getBCArray();

    SPtr<LBMKernel> newKernel = newBlock->getKernel();
    if (!newKernel) throw UbException(UB_EXARGS, "The LBM kernel isn't exist in new block: " + newBlock->toString());

    (this->*sweep)(*oldBlock, oldF, oldBC, *newBlock, newKernel->getDataSet()->getFdistributions());
}

void InitDistributionsWithInterpolationGridVisitor::interpolateRemote(SPtr<Block3D> oldBlock, SPtr<Block3D> newBlock,
                                                                      Sweep sweep)
{
    const int rank = newGrid->getRank();
    // The old block's owner only sends its raw arrays; the interpolation is done by the receiver,
    // which therefore is the one that sets the collision factors.
    if (oldBlock->getRank() == rank) {
        sendOldBlock(oldBlock, newBlock, true);
    } else if (newBlock->getRank() == rank) {
        setOmegas(*oldBlock, *newBlock);
        SPtr<LBMKernel> newKernel = newBlock->getKernel();
        if (!newKernel)
            throw UbException(UB_EXARGS, "The LBM kernel isn't exist in new block: " + newBlock->toString());
        SPtr<DistributionArray3D> newF = newKernel->getDataSet()->getFdistributions();
        // a temporary old block of the received arrays
        const size_t NX1 = newF->getNX1(), NX2 = newF->getNX2(), NX3 = newF->getNX3();
        // Taking the sizes from the new block works because findPairs requires equal node counts
        // in both grids. The initial zeros and FLUID codes do not last, as receiveArrays
        // overwrites both arrays in full.
        auto oldF  = std::make_shared<D3Q27EsoTwist3DSplittedVector>(NX1, NX2, NX3, 0.0);
        auto oldBC = std::make_shared<BCArray3D>(NX1, NX2, NX3, BCArray3D::FLUID);
        receiveArrays(*oldF, oldBC.get(), oldBlock->getRank());
        (this->*sweep)(*oldBlock, oldF, oldBC, *newBlock, newF);
    }
}

// Fine cells of 2x2x2 nodes with even lower corner x tile the new block, ghost layers included;
// the coarse cell i = (x + o m) / 2 of the old block (o: the fine block's octant, m: block nodes)
// has its centre midway between fine nodes x and x + 1.
void InitDistributionsWithInterpolationGridVisitor::coarseToFine(const Block3D &oldBlock,
                                                                 SPtr<DistributionArray3D> oldF, SPtr<BCArray3D> oldBC,
                                                                 const Block3D &newBlock,
                                                                 SPtr<DistributionArray3D> newF)
{
    const int NX1 = (int)newF->getNX1(), NX2 = (int)newF->getNX2(), NX3 = (int)newF->getNX3();
    UbTupleInt3 nx = newGrid->getBlockNX();
    // The shift is 0 for the lower octant and one block length for the upper. With 10 nodes per
    // block and 12 with ghost layers, the upper octant has s1 = 10, and x1 = 0, 2, .., 10 reads
    // the coarse cells 5 to 10; the lower one reads 0 to 5.
    const int s1   = (newBlock.getX1() - 2 * oldBlock.getX1()) * val<1>(nx);
    const int s2   = (newBlock.getX2() - 2 * oldBlock.getX2()) * val<2>(nx);
    const int s3   = (newBlock.getX3() - 2 * oldBlock.getX3()) * val<3>(nx);

    D3Q27ICell icellC, icellF;
    double xoff = 0.0, yoff = 0.0, zoff = 0.0;
    for (int x3 = 0; x3 < NX3 - 1; x3 += 2)
        for (int x2 = 0; x2 < NX2 - 1; x2 += 2)
            for (int x1 = 0; x1 < NX1 - 1; x1 += 2) {
                const int i1 = (x1 + s1) / 2, i2 = (x2 + s2) / 2, i3 = (x3 + s3) / 2;
                const int solids = InterpolationProcessor::iCellHowManySolids(oldBC, i1, i2, i3);
                // A cell that is all solid is interpolated like one that is all fluid. Only a
                // mixed cell, where solid values would blend into the fluid ones, needs a
                // replacement.
                if (solids == 0 || solids == 8) {
                    InterpolationProcessor::readICell(oldF, icellC, i1, i2, i3);
                    iProcessor->interpolateCoarseToFine(icellC, icellF);
                } else if (iProcessor->findNeighborICell(oldBC, oldF, icellC, NX1, NX2, NX3, i1, i2, i3, xoff, yoff,
                                                         zoff)) {
                    // At this point icellC holds a solid-free cell found nearby, and the offsets
                    // account for its distance from the cell that was wanted.
                    iProcessor->interpolateCoarseToFine(icellC, icellF, xoff, yoff, zoff);
                } else {
                    restEquilibrium(icellF);
                }
                // The cells do not overlap, so each fine node is written by exactly one of them,
                // and the order of the loops has no influence on the result.
                InterpolationProcessor::writeICell(newF, icellF, x1, x2, x3);
                InterpolationProcessor::writeICellInv(newF, icellF, x1, x2, x3);
            }
}

// The coarse nodes in the octant o of the old fine block: along an axis x = 0 .. m/2 for o = 0,
// x = m/2 + 1 .. m + 1 for o = 1. Coarse node x sits at the centre of fine cell r = 2x - 1 - o m;
// the two ghost nodes, whose cell lies outside the fine arrays, are reached from the nearest
// cell inside them with an offset of one fine spacing.
void InitDistributionsWithInterpolationGridVisitor::fineToCoarse(const Block3D &oldBlock,
                                                                 SPtr<DistributionArray3D> oldF, SPtr<BCArray3D> oldBC,
                                                                 const Block3D &newBlock,
                                                                 SPtr<DistributionArray3D> newF)
{
    const int NX[3] = { (int)newF->getNX1(), (int)newF->getNX2(), (int)newF->getNX3() };
    UbTupleInt3 nx  = newGrid->getBlockNX();
    const int m[3]  = { val<1>(nx), val<2>(nx), val<3>(nx) };
    const int o[3]  = { oldBlock.getX1() - 2 * newBlock.getX1(), oldBlock.getX2() - 2 * newBlock.getX2(),
                        oldBlock.getX3() - 2 * newBlock.getX3() };
    int from[3], to[3];
    for (int a = 0; a < 3; a++) {
        // With 10 nodes per block the lower octant fills the coarse nodes 0 to 5 and the upper one
        // 6 to 11. The ranges neither overlap nor leave a gap, so the eight old blocks can be
        // processed in any order.
        from[a] = o[a] == 0 ? 0 : m[a] / 2 + 1;
        to[a]   = o[a] == 0 ? m[a] / 2 : m[a] + 1;
    }

    D3Q27ICell icellF;
    double node[27];
    for (int x3 = from[2]; x3 <= to[2]; x3++)
        for (int x2 = from[1]; x2 <= to[1]; x2++)
            for (int x1 = from[0]; x1 <= to[0]; x1++) {
                const int x[3] = { x1, x2, x3 };
                int c[3];
                double base[3];
                for (int a = 0; a < 3; a++) {
                    // For 10 nodes per block, coarse node 1 in octant 0 gives r = 1, the cell of
                    // fine nodes 1 and 2; node 6 in octant 1 also gives r = 1, now counted in the
                    // upper fine block.
                    const int r = 2 * x[a] - 1 - o[a] * m[a];
                    // A cell needs the nodes c and c + 1, so the last valid corner is NX - 2.
                    // Ghost node 0 has r = -1, which becomes cell 0 with base -1; ghost node 11 in
                    // octant 1 has r = 11, which becomes cell 10 with base +1.
                    c[a]        = std::min(std::max(r, 0), NX[a] - 2);
                    base[a]     = (double)(r - c[a]);
                }
                double xoff = 0.0, yoff = 0.0, zoff = 0.0;
                const int solids = InterpolationProcessor::iCellHowManySolids(oldBC, c[0], c[1], c[2]);
                if (solids == 0 || solids == 8) {
                    InterpolationProcessor::readICell(oldF, icellF, c[0], c[1], c[2]);
                    // For inner nodes base is zero on all axes, and the node lies at the cell's
                    // centre.
                    iProcessor->interpolateFineToCoarse(icellF, node, base[0], base[1], base[2]);
                } else if (iProcessor->findNeighborICell(oldBC, oldF, icellF, NX[0], NX[1], NX[2], c[0], c[1], c[2],
                                                         xoff, yoff, zoff)) {
                    // Two displacements add up here: the one from moving the cell inside the
                    // arrays and the one from the search for a solid-free neighbour.
                    iProcessor->interpolateFineToCoarse(icellF, node, base[0] + xoff, base[1] + yoff, base[2] + zoff);
                } else {
                    // Just one coarse node results from a fine cell, so a single set of 27 values
                    // is filled.
                    restEquilibrium(node, 27);
                }
                // both orientations, as the coarse-to-fine cells: the kernel's first step reads either
                InterpolationProcessor::writeINode(newF, node, x1, x2, x3);
                InterpolationProcessor::writeINodeInv(newF, node, x1, x2, x3);
            }
}

void InitDistributionsWithInterpolationGridVisitor::sendOldBlock(SPtr<Block3D> oldBlock, SPtr<Block3D> newBlock,
                                                                 bool withNodeCodes)
{
    SPtr<LBMKernel> oldKernel = oldBlock->getKernel();
    if (!oldKernel) throw UbException(UB_EXARGS, "The LBM kernel isn't exist in block: " + oldBlock->toString());
    SPtr<D3Q27EsoTwist3DSplittedVector> f = splittedVector(oldKernel, *oldBlock);

    const int dest = newBlock->getRank();
    // The three vectors have the same tag and element type, so receiveArrays can tell them apart
    // only by their sequence: local, non-local, zero. MPI keeps the order of messages between two
    // processes; changing it on one side alone would mix up the arrays.
    sendVector(f->getLocalDistributions()->getDataVector(), dest);
    sendVector(f->getNonLocalDistributions()->getDataVector(), dest);
    sendVector(f->getZeroDistributions()->getDataVector(), dest);
    if (withNodeCodes) {
        // The integer codes alone are sent, not the boundary conditions they belong to; the
        // receiver uses them to tell solid nodes from fluid ones.
        MbPoolVector<int> &codes = oldKernel->getBCProcessor()->getBCArray()->getBcindexmatrixDataVector();
        MPI_Send(codes.data(), (int)codes.size(), MPI_INT, dest, 0, MPI_COMM_WORLD);
    }
}

void InitDistributionsWithInterpolationGridVisitor::receiveArrays(D3Q27EsoTwist3DSplittedVector &f, BCArray3D *bc,
                                                                  int source)
{
    // These are references into the storage of f, so the received values land there directly. The
    // vectors must already have their full size, because it sets the number of values expected.
    auto &local    = f.getLocalDistributions()->getDataVector();
    auto &nonLocal = f.getNonLocalDistributions()->getDataVector();
    auto &zero     = f.getZeroDistributions()->getDataVector();
    receiveVector(local.data(), local.size(), MPI_DOUBLE, source);
    receiveVector(nonLocal.data(), nonLocal.size(), MPI_DOUBLE, source);
    receiveVector(zero.data(), zero.size(), MPI_DOUBLE, source);
    // Has to agree with withNodeCodes on the sending side: a receiver with bc waits for a fourth
    // message, and one without it would leave that message to be taken for the next block's data.
    if (bc) {
        MbPoolVector<int> &codes = bc->getBcindexmatrixDataVector();
        receiveVector(codes.data(), codes.size(), MPI_INT, source);
    }
}
