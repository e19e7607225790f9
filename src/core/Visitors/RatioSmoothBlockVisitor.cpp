/*
 * Looks one step beyond the direct neighbours, so that levels change gradually across the grid. In
 * expand mode visit passes the block to lookForExpand, which follows each finer neighbour to that
 * neighbour's own neighbours, and splits the block on a hit. The mode also decides which of the
 * two levels kept in the base class is the start.
 */
#include "Visitors/RatioSmoothBlockVisitor.h"

#include <algorithm>
#include <vector>

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "basics/utilities/UbException.h"

// The levels are stored finest first to match the default expand mode, since the setters compare a
// new level with the stored one.
RatioSmoothBlockVisitor::RatioSmoothBlockVisitor(int depth, bool includeNotActive)
    : Block3DVisitor(Grid3D::MAXLEVEL, 0), levelDepth(depth), includeNotActiveBlocks(includeNotActive)
{}

bool RatioSmoothBlockVisitor::counts(const SPtr<Block3D> &block) const
{
    return block->isActive() || includeNotActiveBlocks;
}

void RatioSmoothBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    const int ix1   = block->getX1();
    const int ix2   = block->getX2();
    const int ix3   = block->getX3();
    const int level = block->getLevel();

    if (!counts(block)) return;

    if (expandBlocks) {
        if (lookForExpand(grid, ix1, ix2, ix3, level)) grid->expandBlock(ix1, ix2, ix3, level);
    } else {
        // The result is not used: the call returns false or throws, and no block changes in this
        // mode.
        lookForCollapse(grid, ix1, ix2, ix3, level);
    }
}

bool RatioSmoothBlockVisitor::lookForExpand(SPtr<Grid3D> grid, const int &ix1, const int &ix2, const int &ix3,
                                            const int &level)
{
    std::vector<SPtr<Block3D>> neighbors;
    grid->getAllNeighbors(ix1, ix2, ix3, level, levelDepth, neighbors);
    for (const auto &neighbor : neighbors) {
        // Only finer neighbours are followed; what lies behind a neighbour of equal or coarser
        // level does not count.
        if (!counts(neighbor) || neighbor->getLevel() <= level) continue;
        std::vector<SPtr<Block3D>> neighbors2;
        const int level2 = neighbor->getLevel();
        grid->getAllNeighbors(neighbor->getX1(), neighbor->getX2(), neighbor->getX3(), level2, level2 + 1, neighbors2);
        // With a ratio of 1, a block on level 0 whose level 1 neighbour touches level 2 is split,
        // since 2 > 0 + 1, although its direct neighbour is only one level finer.
        for (const auto &neighbor2 : neighbors2)
            if (counts(neighbor2) && neighbor2->getLevel() > level + maxLevelRatio) return true;
    }
    return false;
}

bool RatioSmoothBlockVisitor::lookForCollapse(SPtr<Grid3D> grid, const int &ix1, const int &ix2, const int &ix3,
                                              const int &level)
{
    std::vector<SPtr<Block3D>> neighbors;
    grid->getAllNeighbors(ix1, ix2, ix3, level, levelDepth, neighbors);
    for (const auto &neighbor : neighbors)
        if (counts(neighbor) && neighbor->getLevel() < level - maxLevelRatio)
            throw UbException(__FILE__, __LINE__,
                              "bool RatioSmoothBlockVisitor::lookForCollapse(SPtr<Grid3D>, const int &, const int "
                              "&, const int &, const int &)",
                              " not implemented till now");
    return false;
}

void RatioSmoothBlockVisitor::setExpandByAdaptation(bool expand)
{
    if (expandBlocks == expand) return;
    expandBlocks = expand;

    const int start = Block3DVisitor::getStartLevel();
    const int stop  = Block3DVisitor::getStopLevel();
    // Swaps the stored levels when their order contradicts the new mode: 5 down to 0 becomes 0 up
    // to 5 on a switch to collapsing.
    if ((expandBlocks && start < stop) || (!expandBlocks && stop < start)) {
        Block3DVisitor::setStartLevel(stop);
        Block3DVisitor::setStopLevel(start);
    }
}

void RatioSmoothBlockVisitor::setLevelRatio(int ratio)
{
    if (ratio < 1)
        throw UbException(__FILE__, __LINE__, "RatioSmoothBlockVisitor::setLevelRatio", "illegal ratio specified");
    maxLevelRatio = ratio;
}

int RatioSmoothBlockVisitor::getStartLevel() const
{
    const int start = Block3DVisitor::getStartLevel();
    const int stop  = Block3DVisitor::getStopLevel();
    return expandBlocks ? std::max(start, stop) : std::min(start, stop);
}

int RatioSmoothBlockVisitor::getStopLevel() const
{
    const int start = Block3DVisitor::getStartLevel();
    const int stop  = Block3DVisitor::getStopLevel();
    return expandBlocks ? std::min(start, stop) : std::max(start, stop);
}

// A level on the wrong side of the stored stop level is dropped silently. To move an expand range
// from 8..5 to 3..1, set the stop level first: start 3 is refused while the stop is still 5.
void RatioSmoothBlockVisitor::setStartLevel(int level)
{
    const int stop = Block3DVisitor::getStopLevel();
    if (expandBlocks ? level >= stop : level <= stop) Block3DVisitor::setStartLevel(level);
}

// Equal levels are accepted and leave a range of one level.
void RatioSmoothBlockVisitor::setStopLevel(int level)
{
    const int start = Block3DVisitor::getStartLevel();
    if (expandBlocks ? level <= start : level >= start) Block3DVisitor::setStopLevel(level);
}
