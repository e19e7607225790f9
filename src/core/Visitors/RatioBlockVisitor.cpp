/*
 * Adapts blocks whose neighbours lie more than maxLevelRatio levels away, in one of two modes. In
 * expand mode visit asks lookForExpand and splits the block; in collapse mode it asks
 * lookForCollapse and merges it. The mode also decides which of the two levels kept in the base
 * class is reported as the start, so switching it can swap them.
 */
#include "Visitors/RatioBlockVisitor.h"

#include <algorithm>
#include <vector>

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "basics/utilities/UbException.h"

RatioBlockVisitor::RatioBlockVisitor(int depth, bool includeNotActive)
    : Block3DVisitor(0, Grid3D::MAXLEVEL), levelDepth(depth), includeNotActiveBlocks(includeNotActive)
{}

// Applied to the visited block as well as to its neighbours, so by default an inactive block is
// neither adapted nor a reason to adapt another.
bool RatioBlockVisitor::counts(const SPtr<Block3D> &block) const { return block->isActive() || includeNotActiveBlocks; }

void RatioBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    const int ix1   = block->getX1();
    const int ix2   = block->getX2();
    const int ix3   = block->getX3();
    const int level = block->getLevel();

    if (!counts(block)) return;

    if (expandBlocks) {
        if (lookForExpand(grid, ix1, ix2, ix3, level)) grid->expandBlock(ix1, ix2, ix3, level);
    } else {
        // a sibling merged away by an earlier collapse of this traversal
        if (grid->getBlock(ix1, ix2, ix3, level) != block) return;
        if (lookForCollapse(grid, ix1, ix2, ix3, level)) grid->collapseBlock(ix1, ix2, ix3, level, levelDepth);
    }
}

bool RatioBlockVisitor::lookForExpand(SPtr<Grid3D> grid, const int &ix1, const int &ix2, const int &ix3,
                                      const int &level)
{
    std::vector<SPtr<Block3D>> neighbors;
    grid->getAllNeighbors(ix1, ix2, ix3, level, levelDepth, neighbors);
    // With a ratio of 1, a block on level 2 is split for a neighbour on level 4, but not for one
    // on level 3.
    for (const auto &neighbor : neighbors)
        if (counts(neighbor) && neighbor->getLevel() > level + maxLevelRatio) return true;
    return false;
}

bool RatioBlockVisitor::lookForCollapse(SPtr<Grid3D> grid, const int &ix1, const int &ix2, const int &ix3,
                                        const int &level)
{
    std::vector<SPtr<Block3D>> neighbors;
    grid->getAllNeighbors(ix1, ix2, ix3, level, levelDepth, neighbors);
    // The mirrored test: with a ratio of 1, a block on level 4 is merged for a neighbour on level
    // 2, but not for one on level 3.
    for (const auto &neighbor : neighbors)
        if (counts(neighbor) && neighbor->getLevel() < level - maxLevelRatio) return true;
    return false;
}

void RatioBlockVisitor::setExpandByAdaptation(bool expand)
{
    if (expandBlocks == expand) return;
    expandBlocks = expand;

    const int start = Block3DVisitor::getStartLevel();
    const int stop  = Block3DVisitor::getStopLevel();
    if ((expandBlocks && start < stop) || (!expandBlocks && stop < start)) {
        Block3DVisitor::setStartLevel(stop);
        Block3DVisitor::setStopLevel(start);
    }
}

void RatioBlockVisitor::setLevelRatio(int ratio)
{
    // A ratio of 0 would make any finer neighbour a reason to split, so that no border between
    // levels could remain.
    if (ratio < 1) throw UbException(__FILE__, __LINE__, "RatioBlockVisitor::setLevelRatio", "illegal ratio specified");
    maxLevelRatio = ratio;
}

// Orders the stored pair by mode, whichever way round it was stored: with 0 and 5, expanding
// starts at 5 and collapsing at 0.
int RatioBlockVisitor::getStartLevel() const
{
    const int start = Block3DVisitor::getStartLevel();
    const int stop  = Block3DVisitor::getStopLevel();
    return expandBlocks ? std::max(start, stop) : std::min(start, stop);
}

int RatioBlockVisitor::getStopLevel() const
{
    const int start = Block3DVisitor::getStartLevel();
    const int stop  = Block3DVisitor::getStopLevel();
    return expandBlocks ? std::min(start, stop) : std::max(start, stop);
}

void RatioBlockVisitor::setStartLevel(int level)
{
    const int stop = Block3DVisitor::getStopLevel();
    if (expandBlocks ? level >= stop : level <= stop) Block3DVisitor::setStartLevel(level);
}

void RatioBlockVisitor::setStopLevel(int level)
{
    const int start = Block3DVisitor::getStartLevel();
    if (expandBlocks ? level <= start : level >= start) Block3DVisitor::setStopLevel(level);
}
