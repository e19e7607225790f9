/*
 * Keeps a block-structured grid: each block sits in a map of its level, keyed by integer position,
 * and in a second map keyed by global ID. addBlock and deleteBlock update both maps, and
 * refinement, collapsing and replacement go through them so that the two stay in step. Position i
 * on one level covers 2*i and 2*i+1 on the next finer level along each axis, a rule on which the
 * parent, child, neighbour and box searches rest. These searches end in getBlock, which wraps
 * indexes on periodic axes and returns an empty pointer where there is no block. World coordinates
 * come from trafo, whose unit is one level-0 block.
 */
#include "Grid/Grid3D.h"

#include <cmath>
#include <set>

#include "Grid/Block3D.h"
#include "Grid/Block3DVisitor.h"
#include "Grid/Grid3DSystem.h"
#include "Grid/Grid3DVisitor.h"
#include "Interactors/Interactor3D.h"
#include "Parallel/Communicator.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"
#include "numerics/geometry3d/CoordinateTransformation3D.h"

using namespace std;

namespace
{
//! Children of a position that lie on the face of a sub-block lookup, as
//! offsets (a, b, c) to (2*ix1, 2*ix2, 2*ix3), in visiting order; index = the
//! lookup's own direction, 26 = all eight children.
struct SubBlockChildren {
    // Number of rows of abc in use: 4 for a face, 2 for an edge, 1 for a corner, 8 for the zero
    // direction. The unused rows are zero-filled, and { 0, 0, 0 } is itself a valid child, so
    // loops must stop at count.
    int count;
    int abc[8][3];
};

// The rows must stay in the order of the direction numbers used by inverseDir, by
// Grid3DSystem::EX1 to EX3 and by the name list at the end. The order inside a row decides the
// order in which found children are appended to the caller's list.
const SubBlockChildren subBlockChildren[27] = {
    /* E   */ { 4, { { 1, 0, 0 }, { 1, 1, 0 }, { 1, 0, 1 }, { 1, 1, 1 } } },
    /* W   */ { 4, { { 0, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 0, 1, 1 } } },
    /* N   */ { 4, { { 0, 1, 0 }, { 1, 1, 0 }, { 0, 1, 1 }, { 1, 1, 1 } } },
    /* S   */ { 4, { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 1, 0, 1 } } },
    /* T   */ { 4, { { 0, 1, 1 }, { 1, 1, 1 }, { 0, 0, 1 }, { 1, 0, 1 } } },
    /* B   */ { 4, { { 0, 1, 0 }, { 1, 1, 0 }, { 0, 0, 0 }, { 1, 0, 0 } } },
    /* NE  */ { 2, { { 1, 1, 0 }, { 1, 1, 1 } } },
    /* SW  */ { 2, { { 0, 0, 0 }, { 0, 0, 1 } } },
    /* SE  */ { 2, { { 1, 0, 0 }, { 1, 0, 1 } } },
    /* NW  */ { 2, { { 0, 1, 0 }, { 0, 1, 1 } } },
    /* TE  */ { 2, { { 1, 1, 1 }, { 1, 0, 1 } } },
    /* BW  */ { 2, { { 0, 1, 0 }, { 0, 0, 0 } } },
    /* BE  */ { 2, { { 1, 1, 0 }, { 1, 0, 0 } } },
    /* TW  */ { 2, { { 0, 1, 1 }, { 0, 0, 1 } } },
    /* TN  */ { 2, { { 0, 1, 1 }, { 1, 1, 1 } } },
    /* BS  */ { 2, { { 0, 0, 0 }, { 1, 0, 0 } } },
    /* BN  */ { 2, { { 0, 1, 0 }, { 1, 1, 0 } } },
    /* TS  */ { 2, { { 0, 0, 1 }, { 1, 0, 1 } } },
    /* TNE */ { 1, { { 1, 1, 1 } } },
    /* TNW */ { 1, { { 0, 1, 1 } } },
    /* TSE */ { 1, { { 1, 0, 1 } } },
    /* TSW */ { 1, { { 0, 0, 1 } } },
    /* BNE */ { 1, { { 1, 1, 0 } } },
    /* BNW */ { 1, { { 0, 1, 0 } } },
    /* BSE */ { 1, { { 1, 0, 0 } } },
    /* BSW */ { 1, { { 0, 0, 0 } } },
    /* 0   */
    { 8, { { 1, 0, 0 }, { 1, 1, 0 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 0, 1, 1 } } },
};

// direction whose sub-block lookup a neighbour lookup calls: the inverse one
const int inverseDir[26] = { 1,  0,  3,  2,  5,  4,  7,  6,  9,  8,  11, 10, 13,
                             12, 15, 14, 17, 16, 25, 24, 23, 22, 21, 20, 19, 18 };

// Maps any index to 0..n-1. The remainder of a negative number is negative or zero in C++, so n is
// added before the second remainder: with n = 8, index -1 gives -1, then 7, and index 8 gives 0.
int wrapIndex(int i, int n)
{
    // A remainder by zero is undefined, so an axis without blocks is refused here. This happens
    // when an axis is set periodic while its block count is still zero.
    if (n <= 0)
        throw UbException(UB_EXARGS, "block index " + std::to_string(i) +
                                         " on a periodic axis without blocks (block count " + std::to_string(n) +
                                         ") cannot be wrapped");
    // The second remainder brings results that were already non-negative back into range: i = 3, n
    // = 8 gives 3 + 8 = 11, then 3.
    return ((i % n) + n) % n;
}
} // namespace

// One map for each level from 0 to MAXLEVEL inclusive, hence the + 1. Methods index levelSet by
// level directly, so its size must not shrink.
Grid3D::Grid3D() : levelSet(Grid3D::MAXLEVEL + 1) {}

// Takes only the process identity from comm, which must not be null. Block counts, block size and
// transformation are not set from arguments here.
Grid3D::Grid3D(SPtr<Communicator> comm) : levelSet(Grid3D::MAXLEVEL + 1)
{
    bundle = comm->getBundleID();
    rank   = comm->getProcessID();
}

// Builds a complete level-0 grid of gridNX1 * gridNX2 * gridNX3 blocks.
Grid3D::Grid3D(SPtr<Communicator> comm, int blockNX1, int blockNX2, int blockNX3, int gridNX1, int gridNX2, int gridNX3)
    : levelSet(Grid3D::MAXLEVEL + 1), blockNx1(blockNX1), blockNx2(blockNX2), blockNx3(blockNX3), nx1(gridNX1),
      nx2(gridNX2), nx3(gridNX3)
{
    bundle = comm->getBundleID();
    rank   = comm->getProcessID();
    // Origin at zero and one level-0 block spanning blockNX1 x blockNX2 x blockNX3 world units.
    // With blockNX1 = 8, the block with x1 index 2 starts at world coordinate 16.
    trafo  = std::make_shared<CoordinateTransformation3D>(0.0, 0.0, 0.0, (double)blockNX1, (double)blockNX2,
                                                         (double)blockNX3);
    UbTupleInt3 minInd(0, 0, 0);
    UbTupleInt3 maxInd(gridNX1, gridNX2, gridNX3);
    // The upper index is exclusive, so grid counts 2, 3, 4 give x1 = 0..1, x2 = 0..2, x3 = 0..3,
    // that is 24 blocks.
    fillExtentWithBlocks(minInd, maxInd);
}

Grid3D::~Grid3D() = default;

//////////////////////////////////////////////////////////////////////////
void Grid3D::fillExtentWithBlocks(UbTupleInt3 minInd, UbTupleInt3 maxInd)
{
    // The ranges are half-open, so an extent whose lower and upper index agree on some axis adds
    // nothing. The blocks go in on level 0 only.
    for (int x3 = val<3>(minInd); x3 < val<3>(maxInd); x3++)
        for (int x2 = val<2>(minInd); x2 < val<2>(maxInd); x2++)
            for (int x1 = val<1>(minInd); x1 < val<1>(maxInd); x1++) addBlock(std::make_shared<Block3D>(x1, x2, x3, 0));
}

void Grid3D::addBlock(SPtr<Block3D> block)
{
    // A null block is ignored. Otherwise its level must lie in 0..MAXLEVEL, because it indexes
    // levelSet directly, and its global ID must be final, because it becomes the key in
    // blockIdMap.
    if (!block) return;
    // insert does not overwrite an entry that is already under the same key, so adding a block at
    // an occupied position does not replace the old one. Use replaceBlock for that.
    blockIdMap.insert(std::make_pair(block->getGlobalID(), block));
    levelSet[block->getLevel()].insert(
        std::make_pair(Block3DKey(block->getX1(), block->getX2(), block->getX3()), block));
}

bool Grid3D::deleteBlock(SPtr<Block3D> block)
{
    // Deletes whatever block lies at this block's position and level, even if that is a different
    // object. The argument must not be null.
    return deleteBlock(block->getX1(), block->getX2(), block->getX3(), block->getLevel());
}

bool Grid3D::deleteBlock(int ix1, int ix2, int ix3, int level)
{
    // The block is fetched before anything is erased because its global ID is needed to remove the
    // entry in blockIdMap as well. Returns false and changes nothing when no block is found.
    SPtr<Block3D> block = getBlock(ix1, ix2, ix3, level);
    if (!block) return false;
    blockIdMap.erase(block->getGlobalID());
    return levelSet[level].erase(Block3DKey(ix1, ix2, ix3)) > 0;
}

void Grid3D::deleteBlocks()
{
    for (int level = 0; level < Grid3D::MAXLEVEL; level++) {
        // Works on a copy of the level's block list, since deleteBlock erases from the very map
        // that would otherwise be iterated.
        vector<SPtr<Block3D>> blocks;
        getBlocks(level, blocks);
        for (const auto &block : blocks) deleteBlock(block);
    }
}

void Grid3D::deleteBlocks(const std::vector<int> &ids)
{
    for (int id : ids) {
        // IDs that are not in blockIdMap are skipped silently, which also makes a repeated ID
        // harmless.
        SPtr<Block3D> block = getBlock(id);
        if (block) deleteBlock(block);
    }
}

void Grid3D::replaceBlock(SPtr<Block3D> block)
{
    if (!block) return;
    // The old block is looked up by position, not by ID, so that its own ID entry disappears too
    // even when the new block carries another ID. Without the deletion, addBlock would leave the
    // old block in place.
    SPtr<Block3D> old = getBlock(block->getX1(), block->getX2(), block->getX3(), block->getLevel());
    if (old) deleteBlock(old);
    addBlock(block);
}

SPtr<Block3D> Grid3D::getBlock(int ix1, int ix2, int ix3, int level) const
{
    // Levels outside 0..MAXLEVEL and levels without blocks give an empty pointer, so callers may
    // probe one level too coarse or too fine without a check of their own.
    if (level < 0 || level > Grid3D::MAXLEVEL || levelSet[level].empty()) return SPtr<Block3D>();

    // The number of block positions doubles with each level: nx1 = 3 gives 12 positions on level
    // 2, with valid indexes 0..11.
    const int n1 = nx1 << level;
    const int n2 = nx2 << level;
    const int n3 = nx3 << level;

    // Beyond the domain there is no block unless the axis is periodic. With 12 positions on a
    // periodic axis, index -1 finds block 11 and index 12 finds block 0, so the returned block's
    // indexes can differ from those asked for.
    if (ix1 < 0 || ix1 >= n1) {
        if (!periodicX1) return SPtr<Block3D>();
        ix1 = wrapIndex(ix1, n1);
    }
    if (ix2 < 0 || ix2 >= n2) {
        if (!periodicX2) return SPtr<Block3D>();
        ix2 = wrapIndex(ix2, n2);
    }
    if (ix3 < 0 || ix3 >= n3) {
        if (!periodicX3) return SPtr<Block3D>();
        ix3 = wrapIndex(ix3, n3);
    }

    auto it = levelSet[level].find(Block3DKey(ix1, ix2, ix3));
    return it == levelSet[level].end() ? SPtr<Block3D>() : it->second;
}

SPtr<Block3D> Grid3D::getBlock(int id) const
{
    // Finds a block only while blockIdMap holds its current ID. After deleteBlockIDs this gives an
    // empty pointer for every ID until the map is filled again.
    auto it = blockIdMap.find(id);
    return it == blockIdMap.end() ? SPtr<Block3D>() : it->second;
}

// Hands out the live map, not a copy. Changes made through the reference do not touch levelSet, so
// the caller has to keep both consistent.
Grid3D::BlockIDMap &Grid3D::getBlockIDs() { return blockIdMap; }

// Drops the ID index only; the blocks stay in levelSet and can still be found by position.
// renumberBlockIDs rebuilds the index.
void Grid3D::deleteBlockIDs() { blockIdMap.clear(); }

bool Grid3D::hasLevel(int level) const
{
    if (level < 0 || level > Grid3D::MAXLEVEL) return false;
    return !levelSet[level].empty();
}

void Grid3D::deleteConnectors()
{
    for (const Block3DMap &blockMap : levelSet)
        for (const auto &entry : blockMap) entry.second->deleteConnectors();
}

//////////////////////////////////////////////////////////////////////////
void Grid3D::getBlocks(int level, std::vector<SPtr<Block3D>> &blockVector) const
{
    // Appends to blockVector without clearing it, as do the two overloads below. level must lie in
    // 0..MAXLEVEL, as it is not checked here.
    for (const auto &entry : levelSet[level]) blockVector.push_back(entry.second);
}

void Grid3D::getBlocks(int level, int procRank, std::vector<SPtr<Block3D>> &blockVector) const
{
    for (const auto &entry : levelSet[level])
        if (entry.second->getRank() == procRank) blockVector.push_back(entry.second);
}

void Grid3D::getBlocks(int level, int procRank, bool active, std::vector<SPtr<Block3D>> &blockVector) const
{
    for (const auto &entry : levelSet[level]) {
        const SPtr<Block3D> &block = entry.second;
        // The rank filter applies to active blocks only. With active false, procRank is not
        // consulted and the not active blocks of all ranks are appended.
        if (active) {
            if (block->getRank() == procRank && block->isActive()) blockVector.push_back(block);
        } else if (block->isNotActive()) {
            blockVector.push_back(block);
        }
    }
}

int Grid3D::getCoarsestInitializedLevel() const
{
    for (int level = 0; level <= Grid3D::MAXLEVEL; level++)
        if (!levelSet[level].empty()) return level;
    // -1 stands for a grid without blocks. Callers test for it before looping over levels or
    // computing a shift from the result.
    return -1;
}

int Grid3D::getFinestInitializedLevel() const
{
    for (int level = Grid3D::MAXLEVEL; level >= 0; level--)
        if (!levelSet[level].empty()) return level;
    return -1;
}

int Grid3D::getNumberOfBlocks() const
{
    int count = 0;
    for (const Block3DMap &blockMap : levelSet) count += static_cast<int>(blockMap.size());
    return count;
}

int Grid3D::getNumberOfBlocks(int level) const { return static_cast<int>(levelSet[level].size()); }

//////////////////////////////////////////////////////////////////////////
namespace
{
// lower index of a scaled box face: a face on a block boundary also takes the block below it
int lowerBoxIndex(double scaled)
{
    // Example: 2.4 gives 2, while 2.0 gives 1, because a box starting exactly on the face between
    // blocks 1 and 2 touches both. A box starting at 0.0 gives -1, which getBlock drops, or wraps
    // on a periodic axis.
    int index = (int)scaled;
    // The tolerance catches a face that rounding has put slightly above the boundary, such as
    // 3.0000000000001. A value slightly below the boundary needs no help, since truncation already
    // gives the lower block.
    if (std::fabs(scaled - (double)index) < 1.e-11) index--;
    return index;
}

// Rounds down instead of towards zero. A lower box index may be -1, and its parent must be -1 as
// well, whereas integer division would turn -1 / 2 into 0.
int floorDiv(int a, int b) { return (int)std::floor((double)a / (double)b); }
} // namespace

static void collectBlocksByCuboid(const Grid3D &grid, const CoordinateTransformation3D &trafo, bool ownRankOnly,
                                  double minX1, double minX2, double minX3, double maxX1, double maxX2, double maxX3,
                                  std::vector<SPtr<Block3D>> &blocks)
{
    // The box is converted once to block positions on the finest level, and the ranges of the
    // coarser levels are derived from those, so that all levels are searched for the same box.
    const int coarsestLevel = grid.getCoarsestInitializedLevel();
    const int finestLevel   = grid.getFinestInitializedLevel();

    // Collects without duplicates, since wrapping on a periodic axis can return one block for
    // several indexes. The set sorts by pointer, so the resulting order says nothing about
    // position and may differ between runs.
    std::set<SPtr<Block3D>> found;
    if (coarsestLevel >= 0) {
        // Scale from level-0 block units to positions on the finest level: with finestLevel = 2 it
        // is 4, so 1.25 blocks from the origin becomes 5.0.
        const double s   = (double)(1 << finestLevel);
        const double lo1 = trafo.transformForwardToX1Coordinate(minX1, minX2, minX3) * s;
        const double lo2 = trafo.transformForwardToX2Coordinate(minX1, minX2, minX3) * s;
        const double lo3 = trafo.transformForwardToX3Coordinate(minX1, minX2, minX3) * s;
        const double up1 = trafo.transformForwardToX1Coordinate(maxX1, maxX2, maxX3) * s;
        const double up2 = trafo.transformForwardToX2Coordinate(maxX1, maxX2, maxX3) * s;
        const double up3 = trafo.transformForwardToX3Coordinate(maxX1, maxX2, maxX3) * s;

        const int fineLo1 = lowerBoxIndex(lo1), fineLo2 = lowerBoxIndex(lo2), fineLo3 = lowerBoxIndex(lo3);
        // Plain truncation is enough for the upper face: an end exactly on a boundary, such as
        // 6.0, gives block 6, the one that starts there, so touching blocks are included on this
        // side too.
        const int fineUp1 = (int)up1, fineUp2 = (int)up2, fineUp3 = (int)up3;

        for (int level = coarsestLevel; level <= finestLevel; level++) {
            // Number of finest positions per block of this level along an axis. With finestLevel 2
            // and a box from 0.5 to 1.5, the fine range is 1..6: level 0 has f = 4 and range 0..1,
            // level 1 has f = 2 and range 0..3.
            const int f    = 1 << (finestLevel - level);
            const int lo1L = floorDiv(fineLo1, f), lo2L = floorDiv(fineLo2, f), lo3L = floorDiv(fineLo3, f);
            const int up1L = fineUp1 / f, up2L = fineUp2 / f, up3L = fineUp3 / f;
            for (int ix1 = lo1L; ix1 <= up1L; ix1++)
                for (int ix2 = lo2L; ix2 <= up2L; ix2++)
                    for (int ix3 = lo3L; ix3 <= up3L; ix3++) {
                        SPtr<Block3D> block = grid.getBlock(ix1, ix2, ix3, level);
                        // The level loop runs over all positions in the range; those without a
                        // block on this level, or beyond a non-periodic edge, come back empty and
                        // are skipped.
                        if (block && (!ownRankOnly || block->getRank() == grid.getRank())) found.insert(block);
                    }
        }
    }
    // Replaces the previous contents of blocks, unlike getBlocks, which appends. A grid without
    // blocks leaves the list empty.
    blocks.assign(found.begin(), found.end());
}

void Grid3D::getBlocksByCuboid(double minX1, double minX2, double minX3, double maxX1, double maxX2, double maxX3,
                               std::vector<SPtr<Block3D>> &blocks)
{
    // Restricted to blocks of this process's rank; getAllBlocksByCuboid runs the same search
    // without that filter. trafo must be set, as it is dereferenced.
    collectBlocksByCuboid(*this, *trafo, true, minX1, minX2, minX3, maxX1, maxX2, maxX3, blocks);
}

void Grid3D::getAllBlocksByCuboid(double minX1, double minX2, double minX3, double maxX1, double maxX2, double maxX3,
                                  std::vector<SPtr<Block3D>> &blocks)
{
    collectBlocksByCuboid(*this, *trafo, false, minX1, minX2, minX3, maxX1, maxX2, maxX3, blocks);
}

void Grid3D::getBlocksByCuboid(int level, double minX1, double minX2, double minX3, double maxX1, double maxX2,
                               double maxX3, std::vector<SPtr<Block3D>> &blocks)
{
    // Same search on one level only, so the box is scaled straight to that level and no ranges
    // have to be derived from a finer one. The own-rank filter applies here as well.
    const double s = (double)(1 << level);
    const int lo1  = lowerBoxIndex(trafo->transformForwardToX1Coordinate(minX1, minX2, minX3) * s);
    const int lo2  = lowerBoxIndex(trafo->transformForwardToX2Coordinate(minX1, minX2, minX3) * s);
    const int lo3  = lowerBoxIndex(trafo->transformForwardToX3Coordinate(minX1, minX2, minX3) * s);
    const int up1  = (int)(trafo->transformForwardToX1Coordinate(maxX1, maxX2, maxX3) * s);
    const int up2  = (int)(trafo->transformForwardToX2Coordinate(maxX1, maxX2, maxX3) * s);
    const int up3  = (int)(trafo->transformForwardToX3Coordinate(maxX1, maxX2, maxX3) * s);

    // As in the search over all levels, the set removes blocks reached twice through periodic
    // wrapping, and the order of the result is by pointer.
    std::set<SPtr<Block3D>> found;
    for (int ix1 = lo1; ix1 <= up1; ix1++)
        for (int ix2 = lo2; ix2 <= up2; ix2++)
            for (int ix3 = lo3; ix3 <= up3; ix3++) {
                SPtr<Block3D> block = getBlock(ix1, ix2, ix3, level);
                if (block && block->getRank() == rank) found.insert(block);
            }
    blocks.assign(found.begin(), found.end());
}

//////////////////////////////////////////////////////////////////////////
void Grid3D::renumberBlockIDs()
{
    // Cleared first because insert would keep an old entry whose ID is now given to another block.
    blockIdMap.clear();
    const int coarsestLevel = getCoarsestInitializedLevel();
    const int finestLevel   = getFinestInitializedLevel();
    if (coarsestLevel < 0) return;
    // IDs run without gaps from 0, coarser levels first: 8 blocks on level 0 and 16 on level 1 get
    // 0..7 and 8..23. IDs remembered elsewhere before this call no longer identify the same
    // blocks.
    int id = 0;
    for (int level = coarsestLevel; level <= finestLevel; level++)
        for (const auto &entry : levelSet[level]) {
            entry.second->setGlobalID(id);
            blockIdMap.insert(std::make_pair(id, entry.second));
            id++;
        }
}

void Grid3D::updateDistributedBlocks(SPtr<Communicator> comm)
{
    // Flat list for the broadcast with five integers per block: x1, x2, x3, level, global ID. The
    // unpacking loop below relies on this order and on the record length.
    std::vector<int> blocks;
    if (comm->isRoot()) {
        const int coarsestLevel = getCoarsestInitializedLevel();
        const int finestLevel   = getFinestInitializedLevel();
        if (coarsestLevel >= 0) {
            for (int level = coarsestLevel; level <= finestLevel; level++)
                for (const auto &entry : levelSet[level]) {
                    const SPtr<Block3D> &block = entry.second;
                    blocks.push_back(block->getX1());
                    blocks.push_back(block->getX2());
                    blocks.push_back(block->getX3());
                    blocks.push_back(block->getLevel());
                    blocks.push_back(block->getGlobalID());
                }
        }
    }

    // A collective operation: every process of comm has to make this call, the root to send and
    // the others to receive.
    comm->broadcast(blocks);

    // The root keeps its own block objects; only the other processes rebuild theirs from the list.
    if (comm->isRoot()) return;

    // The receiving processes discard their old blocks. The new objects carry only position, level
    // and ID, so anything else attached to the old ones, such as ranks or connectors, is not
    // transferred.
    blockIdMap.clear();
    levelSet.clear();
    // clear leaves levelSet without any maps, so the MAXLEVEL + 1 entries have to be restored
    // before addBlock indexes into it.
    levelSet.resize(Grid3D::MAXLEVEL + 1);

    for (std::size_t i = 0; i + 4 < blocks.size(); i += 5) {
        SPtr<Block3D> block = std::make_shared<Block3D>(blocks[i], blocks[i + 1], blocks[i + 2], blocks[i + 3]);
        // Set before addBlock, which uses the ID as key in blockIdMap.
        block->setGlobalID(blocks[i + 4]);
        addBlock(block);
    }
}

//////////////////////////////////////////////////////////////////////////
void Grid3D::accept(Block3DVisitor &blockVisitor)
{
    const int startLevel = blockVisitor.getStartLevel();
    const int stopLevel  = blockVisitor.getStopLevel();

    // Both ends are checked up front because the loop below indexes levelSet directly and stops
    // only on meeting stopLevel exactly.
    if (startLevel < 0 || stopLevel < 0 || startLevel > Grid3D::MAXLEVEL || stopLevel > Grid3D::MAXLEVEL)
        throw UbException(__FILE__, __LINE__, "void Grid3D::accept(Block3DVisitor &)", "not valid level!");

    // The visitor chooses the direction: start 0 and stop 2 visits 0, 1, 2, while start 2 and stop
    // 0 visits 2, 1, 0. With equal levels the step is never used, as the loop ends after one pass.
    const int step = startLevel < stopLevel ? 1 : -1;
    for (int level = startLevel;; level += step) {
        // A fresh copy of the level's blocks is taken for each level, so a visitor may add or
        // delete blocks while running. Blocks it adds to a level still to come are visited when
        // that level is reached.
        vector<SPtr<Block3D>> blocks;
        getBlocks(level, blocks);
        // shared_from_this requires that the grid is already owned by an SPtr, so a grid held on
        // the stack cannot accept visitors.
        for (const auto &block : blocks) blockVisitor.visit(shared_from_this(), block);
        if (level == stopLevel) break;
    }
}

void Grid3D::accept(Grid3DVisitor &gridVisitor) { gridVisitor.visit(shared_from_this()); }

void Grid3D::accept(SPtr<Grid3DVisitor> gridVisitor) { gridVisitor->visit(shared_from_this()); }

// Only stores the interactor. Its initInteractor is not called here; addAndInitInteractor does
// both.
void Grid3D::addInteractor(SPtr<Interactor3D> interactor) { interactors.push_back(interactor); }

void Grid3D::addAndInitInteractor(SPtr<Interactor3D> interactor, double timestep)
{
    interactors.push_back(interactor);
    interactor->initInteractor(timestep);
}

// Returned by value, so adding to or removing from the result does not change the grid's own
// collection.
Grid3D::Interactor3DSet Grid3D::getInteractors() { return interactors; }

//////////////////////////////////////////////////////////////////////////
void Grid3D::setBlockNX(int blockNX1, int blockNX2, int blockNX3)
{
    // Does not touch trafo. Methods that combine both, such as calcStartCoordinatesAndDelta, need
    // the block size and the scaling of trafo to fit together.
    blockNx1 = blockNX1;
    blockNx2 = blockNX2;
    blockNx3 = blockNX3;
}

UbTupleInt3 Grid3D::getBlockNX() const { return UbTupleInt3(blockNx1, blockNx2, blockNx3); }

// The spacing halves with each level: orgDeltaX = 1.0 gives 0.25 on level 2.
double Grid3D::getDeltaX(int level) const { return orgDeltaX / (double)(1 << level); }

double Grid3D::getDeltaX(SPtr<Block3D> block) const { return getDeltaX(block->getLevel()); }

UbTupleDouble3 Grid3D::getNodeOffset(SPtr<Block3D> block) const
{
    // Half a cell of the block's level, the distance by which node index 0 lies before the block's
    // origin in getNodeCoordinates and getNodeIndexes.
    const double delta = 0.5 * getDeltaX(block);
    return UbTupleDouble3(delta, delta, delta);
}

UbTupleDouble3 Grid3D::getBlockWorldCoordinates(SPtr<Block3D> block) const
{
    if (!block)
        throw UbException(__FILE__, __LINE__, "UbTupleDouble3 Grid3D::getBlockWorldCoordinates(SPtr<Block3D>) const",
                          "block (null) is not exist");
    return getBlockWorldCoordinates(block->getX1(), block->getX2(), block->getX3(), block->getLevel());
}

UbTupleDouble3 Grid3D::getBlockWorldCoordinates(int blockX1Index, int blockX2Index, int blockX3Index, int level) const
{
    // Brings the index to level-0 block units before the transformation: index 5 on level 2
    // becomes 1.25. Without a trafo that value itself is returned.
    const double c1oShiftedLevel = 1.0 / (double)(1 << level);
    const double x1              = (double)blockX1Index * c1oShiftedLevel;
    const double x2              = (double)blockX2Index * c1oShiftedLevel;
    const double x3              = (double)blockX3Index * c1oShiftedLevel;
    if (!trafo) return UbTupleDouble3(x1, x2, x3);
    return UbTupleDouble3(trafo->transformBackwardToX1Coordinate(x1, x2, x3),
                          trafo->transformBackwardToX2Coordinate(x1, x2, x3),
                          trafo->transformBackwardToX3Coordinate(x1, x2, x3));
}

UbTupleDouble3 Grid3D::getBlockLengths(SPtr<Block3D> block) const
{
    // trafo's scaling is the length of a level-0 block, halved for each level: a scaling of 8
    // gives 2 on level 2. trafo must be set.
    const double c1oShiftedLevel = 1.0 / (double)(1 << block->getLevel());
    return UbTupleDouble3(trafo->getX1CoordinateScaling() * c1oShiftedLevel,
                          trafo->getX2CoordinateScaling() * c1oShiftedLevel,
                          trafo->getX3CoordinateScaling() * c1oShiftedLevel);
}

UbTupleDouble6 Grid3D::getBlockOversize() const { return UbTupleDouble6(0.0, 0.0, 0.0, 0.0, 0.0, 0.0); }

Vector3D Grid3D::getNodeCoordinates(SPtr<Block3D> block, int ix1, int ix2, int ix3) const
{
    // Index 0 lies half a cell before the block's origin and index 1 half a cell behind it: with
    // origin 0 and dx = 1 the indexes 0, 1, 2 give -0.5, 0.5, 1.5.
    UbTupleDouble3 org = getBlockWorldCoordinates(block);
    const double dx    = getDeltaX(block);
    const double h     = 0.5 * dx;
    return Vector3D(val<1>(org) - h + (double)ix1 * dx, val<2>(org) - h + (double)ix2 * dx,
                    val<3>(org) - h + (double)ix3 * dx);
}

UbTupleInt3 Grid3D::getNodeIndexes(SPtr<Block3D> block, double nodeX1, double nodeX2, double nodeX3) const
{
    UbTupleDouble3 org = getBlockWorldCoordinates(block);
    UbTupleDouble3 off = getNodeOffset(block);
    const double dx    = getDeltaX(block);

    // Inverse of getNodeCoordinates for one axis: with origin w = 0, half cell h = 0.5 and dx = 1,
    // x = 1.5 gives v = 2 and index 2.
    auto index = [dx](double x, double w, double h) {
        const double v = std::fabs(x - w + h) / dx;
        int i          = (int)v;
        // Truncation alone would lose a node to rounding: a coordinate that belongs to index 3 but
        // yields v = 2.99999999999 is raised from 2 to 3.
        if (v - (double)i > 0.9999999999) i++;
        return i;
    };
    return UbTupleInt3(index(nodeX1, val<1>(org), val<1>(off)), index(nodeX2, val<2>(org), val<2>(off)),
                       index(nodeX3, val<3>(org), val<3>(off)));
}

UbTupleInt3 Grid3D::getBlockIndexes(double blockX1Coord, double blockX2Coord, double blockX3Coord) const
{
    if (!trafo) return UbTupleInt3((int)blockX1Coord, (int)blockX2Coord, (int)blockX3Coord);
    // Indexes in level-0 blocks. The cast truncates, so with blocks of length 8 the coordinate
    // 15.9 gives 1 and 16.0 gives 2.
    return UbTupleInt3((int)trafo->transformForwardToX1Coordinate(blockX1Coord, blockX2Coord, blockX3Coord),
                       (int)trafo->transformForwardToX2Coordinate(blockX1Coord, blockX2Coord, blockX3Coord),
                       (int)trafo->transformForwardToX3Coordinate(blockX1Coord, blockX2Coord, blockX3Coord));
}

UbTupleInt3 Grid3D::getBlockIndexes(double blockX1Coord, double blockX2Coord, double blockX3Coord, int level) const
{
    if (!trafo) return UbTupleInt3((int)blockX1Coord, (int)blockX2Coord, (int)blockX3Coord);

    // World position of the grid's origin, so that the transformation for the requested level
    // starts at the same point as trafo.
    const double org1 = trafo->transformBackwardToX1Coordinate(0.0, 0.0, 0.0);
    const double org2 = trafo->transformBackwardToX2Coordinate(0.0, 0.0, 0.0);
    const double org3 = trafo->transformBackwardToX3Coordinate(0.0, 0.0, 0.0);

    const double c1oShiftedLevel = 1.0 / (double)(1 << level);
    // Length of a block on the requested level from node count and spacing: blockNx1 = 8,
    // orgDeltaX = 0.5 and level 1 give 2.0, so 5.0 from the origin is 2.5 blocks, index 2. blockNx
    // and orgDeltaX must therefore agree with trafo's scaling.
    const double len1            = (double)blockNx1 * orgDeltaX * c1oShiftedLevel;
    const double len2            = (double)blockNx2 * orgDeltaX * c1oShiftedLevel;
    const double len3            = (double)blockNx3 * orgDeltaX * c1oShiftedLevel;

    CoordinateTransformation3D levelTrafo(org1, org2, org3, len1, len2, len3);
    return UbTupleInt3((int)levelTrafo.transformForwardToX1Coordinate(blockX1Coord, blockX2Coord, blockX3Coord),
                       (int)levelTrafo.transformForwardToX2Coordinate(blockX1Coord, blockX2Coord, blockX3Coord),
                       (int)levelTrafo.transformForwardToX3Coordinate(blockX1Coord, blockX2Coord, blockX3Coord));
}

void Grid3D::calcStartCoordinatesAndDelta(SPtr<Block3D> block, double &worldX1, double &worldX2, double &worldX3,
                                          double &deltaX)
{
    const int level             = block->getLevel();
    // The float detour loses nothing while the block index is below 2^24, as the factor is a power
    // of two.
    const float c1oShiftedLevel = 1.0f / (float)(1 << level);
    const double x1             = (double)((float)block->getX1() * c1oShiftedLevel);
    const double x2             = (double)((float)block->getX2() * c1oShiftedLevel);
    const double x3             = (double)((float)block->getX3() * c1oShiftedLevel);

    if (!trafo) {
        worldX1 = x1;
        worldX2 = x2;
        worldX3 = x3;
        // Without a trafo a level-0 block has length 1, so the spacing is 1 divided by the nodes
        // along x1 and by 2^level. blockNx1 must not be zero here or below.
        deltaX  = 1.0 / ((double)blockNx1 * (double)(1 << level));
        return;
    }
    worldX1 = trafo->transformBackwardToX1Coordinate(x1, x2, x3);
    worldX2 = trafo->transformBackwardToX2Coordinate(x1, x2, x3);
    worldX3 = trafo->transformBackwardToX3Coordinate(x1, x2, x3);
    // One spacing, taken from the x1 axis, serves all three axes. A scaling of 8 with blockNx1 = 8
    // gives 0.5 on level 1.
    deltaX  = trafo->getX1CoordinateScaling() / ((double)(1 << level) * (double)blockNx1);
}

void Grid3D::calcStartCoordinatesWithOutOverlap(SPtr<Block3D> block, double &worldX1, double &worldX2, double &worldX3)
{
    double deltaX;
    calcStartCoordinatesAndDelta(block, worldX1, worldX2, worldX3, deltaX);
}

//////////////////////////////////////////////////////////////////////////
void Grid3D::checkLevel(int level)
{
    // Throws for a level out of range or without blocks. The range tests must come before levelSet
    // is indexed.
    if (level < 0) throw UbException(UB_EXARGS, "l(" + UbSystem::toString(level) + (string) ")<0");
    if (level > Grid3D::MAXLEVEL)
        throw UbException(UB_EXARGS, "l(" + UbSystem::toString(level) + (string) ")>MAXLEVEL");
    if (levelSet[level].empty())
        throw UbException(UB_EXARGS, "levelMap for level(" + UbSystem::toString(level) + ")==NULL");
}

bool Grid3D::expandBlock(int ix1, int ix2, int ix3, int level)
{
    // Checked first to give a specific error, since getBlock would answer a bad level and a
    // missing block alike with an empty pointer.
    checkLevel(level);

    SPtr<Block3D> block = getBlock(ix1, ix2, ix3, level);
    if (!block)
        throw UbException(UB_EXARGS, "block(x1=" + UbSystem::toString(ix1) + ", x2=" + UbSystem::toString(ix2) +
                                         ", x3=" + UbSystem::toString(ix3) + ", l=" + UbSystem::toString(level) +
                                         ") is not exist");

    // Taken from the block found, not from the arguments, because getBlock may have wrapped a
    // periodic index. Block (1, 0, 2) on level 0 gets children with x1 = 2..3, x2 = 0..1, x3 =
    // 4..5 on level 1.
    const int bx1 = block->getX1() << 1;
    const int bx2 = block->getX2() << 1;
    const int bx3 = block->getX3() << 1;
    const int l   = block->getLevel();

    // Children would lie on MAXLEVEL + 1, for which levelSet has no map. The test precedes every
    // change, so a refused call leaves the grid as it was.
    if (l >= Grid3D::MAXLEVEL) throw UbException(UB_EXARGS, "level > Grid3D::MAXLEVEL");

    // The children receive position and level only; nothing else is copied from the parent, so
    // further block data has to be set on them afterwards.
    SPtr<Block3D> children[8];
    int n = 0;
    for (int c = 0; c < 2; c++)
        for (int b = 0; b < 2; b++)
            for (int a = 0; a < 2; a++) children[n++] = std::make_shared<Block3D>(bx1 + a, bx2 + b, bx3 + c, l + 1);

    // The parent leaves the grid before its children enter, so the region is not left covered by
    // this block and its refinement at once.
    if (!deleteBlock(block)) throw UbException(UB_EXARGS, "could not delete block");

    for (const auto &child : children) addBlock(child);

    return true;
}

SPtr<Block3D> Grid3D::collapseBlock(int fix1, int fix2, int fix3, int flevel, int levelDepth)
{
    // Looked up before the level test, which is harmless because getBlock accepts any level and
    // returns an empty pointer for a bad one. Any of the eight siblings may be named; all lead to
    // the same coarse block.
    SPtr<Block3D> fblock  = getBlock(fix1, fix2, fix3, flevel);
    const string position = UbSystem::toString(fix1) + "," + UbSystem::toString(fix2) + "," + UbSystem::toString(fix3) +
                            "," + UbSystem::toString(flevel);
    if (flevel < 1) throw UbException(UB_EXARGS, "level of block (" + position + ") is < 1");
    if (!fblock) throw UbException(UB_EXARGS, "specific block(" + position + ") doesn't exists");
    if (!fblock->isActive()) throw UbException(UB_EXARGS, "block(" + position + ") is not active");

    // Positions come from the block itself, as the arguments may be periodic images outside the
    // domain. The deletions below need the stored positions.
    const int fx1 = fblock->getX1();
    const int fx2 = fblock->getX2();
    const int fx3 = fblock->getX3();
    const int fl  = fblock->getLevel();

    const int cx1 = fx1 >> 1;
    const int cx2 = fx2 >> 1;
    const int cx3 = fx3 >> 1;
    const int cl  = fl - 1;

    // Even and odd member of each sibling pair, whichever was named: both 4 and 5 give 4 and 5,
    // and their parent is 2.
    const int fx1e = fx1 & ~1, fx1o = fx1 | 1;
    const int fx2e = fx2 & ~1, fx2o = fx2 | 1;
    const int fx3e = fx3 & ~1, fx3o = fx3 | 1;

    // refuse before anything changes when a sibling is missing or not active
    const int siblings[8][3] = {
        { fx1e, fx2e, fx3e }, { fx1e, fx2e, fx3o }, { fx1o, fx2e, fx3e }, { fx1o, fx2e, fx3o },
        { fx1e, fx2o, fx3e }, { fx1e, fx2o, fx3o }, { fx1o, fx2o, fx3e }, { fx1o, fx2o, fx3o }
    };
    // All eight siblings are needed because the coarse block covers the region of all of them;
    // with one missing it would overlap whatever else lies there.
    for (const auto &s : siblings) {
        SPtr<Block3D> sibling = getBlock(s[0], s[1], s[2], fl);
        if (!sibling) throw UbException(UB_EXARGS, "could not delete block");
        if (!sibling->isActive())
            throw UbException(UB_EXARGS, "block(" + UbSystem::toString(s[0]) + "," + UbSystem::toString(s[1]) + "," +
                                             UbSystem::toString(s[2]) + "," + UbSystem::toString(fl) +
                                             ") is not active");
    }

    // finer blocks first
    vector<SPtr<Block3D>> subBlocks;
    const int x2s[2] = { fx2e, fx2o }, x1s[2] = { fx1e, fx1o }, x3s[2] = { fx3e, fx3o };
    for (int x2 : x2s)
        for (int x1 : x1s)
            for (int x3 : x3s) {
                subBlocks.clear();
                getSubBlocks(x1, x2, x3, fl, levelDepth, subBlocks);
                // One collapse removes all eight children of that position, so the remaining
                // entries of the list are stale. The list is therefore fetched again rather than
                // walked to its end.
                while (!subBlocks.empty()) {
                    SPtr<Block3D> sub = subBlocks.front();
                    collapseBlock(sub->getX1(), sub->getX2(), sub->getX3(), sub->getLevel(), levelDepth);
                    subBlocks.clear();
                    getSubBlocks(x1, x2, x3, fl, levelDepth, subBlocks);
                }
            }

    // A new block with position and level only; no data is merged from the eight finer ones. It is
    // returned so that the caller can complete it.
    SPtr<Block3D> cblock = std::make_shared<Block3D>(cx1, cx2, cx3, cl);

    for (const auto &s : siblings)
        if (!deleteBlock(s[0], s[1], s[2], fl)) throw UbException(UB_EXARGS, "could not delete block");

    addBlock(cblock);
    return cblock;
}

SPtr<Block3D> Grid3D::getSuperBlock(SPtr<Block3D> block)
{
    return getSuperBlock(block->getX1(), block->getX2(), block->getX3(), block->getLevel());
}

SPtr<Block3D> Grid3D::getSuperBlock(int ix1, int ix2, int ix3, int level)
{
    // Answers an empty level before rejecting level 0, which has no coarser level. Callers here
    // test level > 0 first.
    if (level < 0 || level > Grid3D::MAXLEVEL || levelSet[level].empty()) return SPtr<Block3D>();
    if (level == 0) throw UbException(UB_EXARGS, "level <1");

    // Climbs until a coarser block is found, so gaps of several levels are bridged: (5, 2, 7) on
    // level 2 tries (2, 1, 3) on level 1, then (1, 0, 1) on level 0. No block needs to exist at
    // the starting position, which getNeighbors relies on.
    while (level > 0) {
        // The shift rounds down, so -1 stays -1 and remains outside the domain, or wraps correctly
        // on a periodic axis. A division by 2 would move it to block 0.
        ix1 >>= 1;
        ix2 >>= 1;
        ix3 >>= 1;
        level--;
        SPtr<Block3D> block = getBlock(ix1, ix2, ix3, level);
        if (block) return block;
    }
    return SPtr<Block3D>();
}

void Grid3D::getSubBlocks(SPtr<Block3D> block, int levelDepth, std::vector<SPtr<Block3D>> &blocks)
{
    getSubBlocks(block->getX1(), block->getX2(), block->getX3(), block->getLevel(), levelDepth, blocks);
}

void Grid3D::getSubBlocks(int ix1, int ix2, int ix3, int level, int /*levelDepth*/, std::vector<SPtr<Block3D>> &blocks)
{
    if (!getBlock(ix1, ix2, ix3, level)) return;
    if (level > 0) {
        if (!getSuperBlock(ix1, ix2, ix3, level)) return;
        if (level > Grid3D::MAXLEVEL - 1) throw UbException(UB_EXARGS, "Level bigger then MAXLEVEL");
    }

    // The two child positions along each axis, one level finer. Children that exist are appended
    // to blocks; missing ones are passed over.
    const int x1[2] = { ix1 * 2, (ix1 * 2) + 1 };
    const int x2[2] = { ix2 * 2, (ix2 * 2) + 1 };
    const int x3[2] = { ix3 * 2, (ix3 * 2) + 1 };
    const int l     = level + 1;

    for (int i : x1)
        for (int j : x2)
            for (int k : x3) {
                SPtr<Block3D> block = getBlock(i, j, k, l);
                if (block) blocks.push_back(block);
            }
}

//////////////////////////////////////////////////////////////////////////
SPtr<Block3D> Grid3D::getNeighborBlock(int dir, int ix1, int ix2, int ix3, int level) const
{
    // Looks on the same level only, so the result is empty next to a coarser or finer region;
    // getNeighbors covers those cases. dir is used as an array index and must be a valid direction
    // number.
    return getBlock(ix1 + Grid3DSystem::EX1[dir], ix2 + Grid3DSystem::EX2[dir], ix3 + Grid3DSystem::EX3[dir], level);
}

SPtr<Block3D> Grid3D::getNeighborBlock(int dir, SPtr<Block3D> block) const
{
    return getNeighborBlock(dir, block->getX1(), block->getX2(), block->getX3(), block->getLevel());
}

void Grid3D::getNeighborBlocksForDirection(int dir, int ix1, int ix2, int ix3, int level, int levelDepth,
                                           std::vector<SPtr<Block3D>> &blocks)
{
    // Accepts 0..25, the true neighbour directions. Direction 26, the position itself, is taken
    // only by getNeighborBlocksForDirectionWithDirZero.
    if (dir < 0 || dir > 25)
        throw UbException(__FILE__, 1088,
                          "void Grid3D::getNeighborBlocksForDirection(int, int, int, int, int, int, "
                          "std::vector<SPtr<Block3D> > &)",
                          "direction " + UbSystem::toString(dir) + " is not exist");
    getNeighbors(dir, ix1, ix2, ix3, level, levelDepth, blocks);
}

void Grid3D::getNeighborBlocksForDirectionWithDirZero(int dir, int ix1, int ix2, int ix3, int level, int levelDepth,
                                                      std::vector<SPtr<Block3D>> &blocks)
{
    if (dir < 0 || dir > 26)
        throw UbException(__FILE__, 1180,
                          "void Grid3D::getNeighborBlocksForDirectionWithDirZero(int, int, int, int, int, int, "
                          "std::vector<SPtr<Block3D> > &)",
                          "direction " + UbSystem::toString(dir) + " is not exist");
    getNeighbors(dir, ix1, ix2, ix3, level, levelDepth, blocks);
}

void Grid3D::getAllNeighbors(int ix1, int ix2, int ix3, int level, int levelDepth, std::vector<SPtr<Block3D>> &blocks)
{
    // A block may be appended more than once, because several directions can lead to the same
    // large coarse neighbour. Callers that need each block once must remove duplicates.
    for (int dir = 0; dir < 26; dir++) getNeighborBlocksForDirection(dir, ix1, ix2, ix3, level, levelDepth, blocks);
}

void Grid3D::getAllNeighbors(SPtr<Block3D> block, int level, int levelDepth, std::vector<SPtr<Block3D>> &blocks)
{
    // The block's indexes are interpreted on the level passed in, not on the block's own level, so
    // the two normally have to match.
    getAllNeighbors(block->getX1(), block->getX2(), block->getX3(), level, levelDepth, blocks);
}

void Grid3D::getNeighbors(int dir, int ix1, int ix2, int ix3, int level, int levelDepth,
                          std::vector<SPtr<Block3D>> &blocks)
{
    // Zero direction: instead of a neighbour it gathers what covers the position itself, on the
    // same level, above it and one level below.
    if (dir == 26) {
        SPtr<Block3D> block = getBlock(ix1, ix2, ix3, level);
        if (block) blocks.push_back(block);
        if (level > 0) {
            block = getSuperBlock(ix1, ix2, ix3, level);
            if (block) blocks.push_back(block);
        }
        getSubBlocks(ix1, ix2, ix3, level, levelDepth, blocks);
        return;
    }

    // Neighbour position on the same level, possibly outside the domain; the lookups below reject
    // or wrap it.
    const int n1 = ix1 + Grid3DSystem::EX1[dir];
    const int n2 = ix2 + Grid3DSystem::EX2[dir];
    const int n3 = ix3 + Grid3DSystem::EX3[dir];

    SPtr<Block3D> block = getBlock(n1, n2, n3, level);
    if (block) blocks.push_back(block);

    // Guarded because getSuperBlock throws on level 0.
    if (level > 0) {
        block = getSuperBlock(n1, n2, n3, level);
        if (block) blocks.push_back(block);
    }

    // The children that touch the asking block lie on the opposite side of the neighbour: for East
    // (0) the inverse is West (1), so the neighbour's children with x1 offset 0 are searched.
    getSubBlocksOfFace(inverseDir[dir], n1, n2, n3, level, blocks, levelDepth);
}

void Grid3D::getSubBlocksOfFace(int face, int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks,
                                int levelDepth)
{
    // neighbour indices may be -1 beyond the domain: doubled by multiplication, not by a shift
    const int x1 = ix1 * 2;
    // An odd or even child offset is added below, so for position (2, 0, 0) and face West the
    // children are (4, 0, 0), (4, 1, 0), (4, 0, 1) and (4, 1, 1).
    const int x2 = ix2 * 2;
    const int x3 = ix3 * 2;
    const int l  = level + 1;

    const SubBlockChildren &children = subBlockChildren[face];
    for (int i = 0; i < children.count; i++) {
        const int c1        = x1 + children.abc[i][0];
        const int c2        = x2 + children.abc[i][1];
        const int c3        = x3 + children.abc[i][2];
        SPtr<Block3D> block = getBlock(c1, c2, c3, l);
        // A child that exists ends the search at its position. Where it is missing, the search
        // goes on to its own children on the same face while l < levelDepth: from level 1 with
        // levelDepth 3 it looks on levels 2 and 3. The first finer level is searched whatever
        // levelDepth is.
        if (block)
            blocks.push_back(block);
        else if (l < levelDepth)
            getSubBlocksOfFace(face, c1, c2, c3, l, blocks, levelDepth);
    }
}

// clang-format off
#define NAVREL_GRID_NEIGHBORS(name, dir)                                                                   \
    void Grid3D::getNeighbors##name(int ix1, int ix2, int ix3, int level, int levelDepth,                  \
                                    std::vector<SPtr<Block3D>> &blocks)                                    \
    {                                                                                                      \
        getNeighbors(dir, ix1, ix2, ix3, level, levelDepth, blocks);                                       \
    }                                                                                                      \
    void Grid3D::getSubBlocks##name(int ix1, int ix2, int ix3, int level, std::vector<SPtr<Block3D>> &blocks, \
                                    int levelDepth)                                                        \
    {                                                                                                      \
        getSubBlocksOfFace(dir, ix1, ix2, ix3, level, blocks, levelDepth);                                 \
    }

// Each entry defines two methods. getNeighborsEast takes the position of the asking block and
// looks beyond its east side, whereas getSubBlocksEast takes the position of the refined region
// itself and returns children on that region's own east side. The numbers must match the row order
// of subBlockChildren.
NAVREL_GRID_NEIGHBORS(East, 0)
NAVREL_GRID_NEIGHBORS(West, 1)
NAVREL_GRID_NEIGHBORS(North, 2)
NAVREL_GRID_NEIGHBORS(South, 3)
NAVREL_GRID_NEIGHBORS(Top, 4)
NAVREL_GRID_NEIGHBORS(Bottom, 5)
NAVREL_GRID_NEIGHBORS(NorthEast, 6)
NAVREL_GRID_NEIGHBORS(SouthWest, 7)
NAVREL_GRID_NEIGHBORS(SouthEast, 8)
NAVREL_GRID_NEIGHBORS(NorthWest, 9)
NAVREL_GRID_NEIGHBORS(TopEast, 10)
NAVREL_GRID_NEIGHBORS(BottomWest, 11)
NAVREL_GRID_NEIGHBORS(BottomEast, 12)
NAVREL_GRID_NEIGHBORS(TopWest, 13)
NAVREL_GRID_NEIGHBORS(TopNorth, 14)
NAVREL_GRID_NEIGHBORS(BottomSouth, 15)
NAVREL_GRID_NEIGHBORS(BottomNorth, 16)
NAVREL_GRID_NEIGHBORS(TopSouth, 17)
NAVREL_GRID_NEIGHBORS(TopNorthEast, 18)
NAVREL_GRID_NEIGHBORS(TopNorthWest, 19)
NAVREL_GRID_NEIGHBORS(TopSouthEast, 20)
NAVREL_GRID_NEIGHBORS(TopSouthWest, 21)
NAVREL_GRID_NEIGHBORS(BottomNorthEast, 22)
NAVREL_GRID_NEIGHBORS(BottomNorthWest, 23)
NAVREL_GRID_NEIGHBORS(BottomSouthEast, 24)
NAVREL_GRID_NEIGHBORS(BottomSouthWest, 25)
NAVREL_GRID_NEIGHBORS(Zero, 26)
#undef NAVREL_GRID_NEIGHBORS
// clang-format on
