/*
 * Works from the coarse side: each visited block asks the grid for its neighbours and has the
 * missing blocks beneath the finer ones created on its own level.
 */
#include "Visitors/OverlapBlockVisitor.h"

#include <vector>

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "basics/utilities/UbException.h"

OverlapBlockVisitor::OverlapBlockVisitor(int depth, bool includeNotActive)
    : Block3DVisitor(0, Grid3D::MAXLEVEL), levelDepth(depth), includeNotActiveBlocks(includeNotActive)
{}

void OverlapBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    const int level = block->getLevel();
    std::vector<SPtr<Block3D>> neighbors;
    grid->getAllNeighbors(block->getX1(), block->getX2(), block->getX3(), level, levelDepth, neighbors);

    for (const auto &neighbor : neighbors) {
        if (!neighbor->isActive() && !includeNotActiveBlocks) continue;
        const int nlevel = neighbor->getLevel();
        if (nlevel <= level) continue;
        // A counted neighbour two or more levels finer throws, so the level ratio must be enforced
        // before this visitor runs.
        if (nlevel != level + 1)
            throw UbException(__FILE__, __LINE__, "OverlapBlockVisitor::visit",
                              "OverlapBlockVisitor::adaptBlock - leveldifferenz passt nicht, block: " +
                                  block->toString());

        // Halving an index gives the parent: fine blocks 6 and 7 both map to 3, and the lookup
        // below keeps the second from adding it again.
        const int px1 = neighbor->getX1() >> 1;
        const int px2 = neighbor->getX2() >> 1;
        const int px3 = neighbor->getX3() >> 1;
        if (!grid->getBlock(px1, px2, px3, level)) grid->addBlock(std::make_shared<Block3D>(px1, px2, px3, level));
    }
}
