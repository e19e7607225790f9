/*
 * Checks the level jumps of a grid: each visited block is compared with its neighbours, and a
 * violation stays recorded in state across blocks until resetState.
 */
#include "Visitors/CheckRatioBlockVisitor.h"

#include <vector>

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"

CheckRatioBlockVisitor::CheckRatioBlockVisitor(int depth, bool includeNotActive)
    : Block3DVisitor(0, Grid3D::MAXLEVEL), levelDepth(depth), includeNotActiveBlocks(includeNotActive)
{}

void CheckRatioBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    const int level = block->getLevel();
    std::vector<SPtr<Block3D>> neighbors;
    grid->getAllNeighbors(block->getX1(), block->getX2(), block->getX3(), level, levelDepth, neighbors);
    for (const auto &neighbor : neighbors) {
        if (!neighbor->isActive() && !includeNotActiveBlocks) continue;
        const int nlevel = neighbor->getLevel();
        // At level 2, neighbours of level 1, 2 or 3 pass and one of level 4 fails. The block
        // recorded is the coarser of the two.
        if (nlevel > level && nlevel != level + 1) {
            state      = false;
            falseBlock = block;
        }
    }
}

std::string CheckRatioBlockVisitor::getStateString() const { return falseBlock ? falseBlock->toString() : ""; }
