/*
 * Finds where a fine block borders on a coarser region and flags both sides of the interface, the
 * fine block and its super block. visit tests each direction by itself and asks checkFlagDir about
 * edges and corners. There is no rank test, so blocks of other processes are flagged too;
 * SetConnectorsBlockVisitor relies on this when a link crosses processes.
 */
#include "Visitors/SetInterpolationDirsBlockVisitor.h"

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/D3Q27System.h"

using namespace D3Q27System;

namespace
{
// face directions of the edges NE..TS and of the corners TNE..BSW
const int edgeFaces[12][2]  = { { E, N }, { W, S }, { E, S }, { W, N }, { E, T }, { W, B },
                                { E, B }, { W, T }, { N, T }, { S, B }, { N, B }, { S, T } };
// Rows are picked by dir - NE and dir - TNE, so both tables must keep the order of the direction
// constants.
const int cornerFaces[8][3] = { { E, N, T }, { W, N, T }, { E, S, T }, { W, S, T },
                                { E, N, B }, { W, N, B }, { E, S, B }, { W, S, B } };
} // namespace

SetInterpolationDirsBlockVisitor::SetInterpolationDirsBlockVisitor(std::vector<int> &directions)
    : Block3DVisitor(0, Grid3D::MAXLEVEL), dirs(directions)
{}

void SetInterpolationDirsBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    const int ix1   = block->getX1();
    const int ix2   = block->getX2();
    const int ix3   = block->getX3();
    const int level = block->getLevel();
    if (level == 0) return;

    SPtr<Block3D> superBlock = grid->getSuperBlock(ix1, ix2, ix3, level);
    if (!superBlock) return;

    for (int dir : dirs) {
        // the grid knows block neighbours only in the directions 0..25
        if (dir < 0 || dir > BSW) continue;
        if (grid->getNeighborBlock(dir, ix1, ix2, ix3, level)) continue;
        // If the super block has no neighbour either, there is no coarse block to exchange with
        // and hence no interface.
        if (!grid->getNeighborBlock(dir, superBlock)) continue;

        bool flagDir = true;
        if (dir >= NE && dir <= TS)
            checkFlagDir(grid, edgeFaces[dir - NE][0], edgeFaces[dir - NE][1], flagDir, ix1, ix2, ix3, level);
        else if (dir >= TNE && dir <= BSW)
            checkFlagDir(grid, cornerFaces[dir - TNE][0], cornerFaces[dir - TNE][1], cornerFaces[dir - TNE][2], flagDir,
                         ix1, ix2, ix3, level);

        if (flagDir) {
            block->setInterpolationFlagFC(dir);
            superBlock->setInterpolationFlagCF(dir);
        }
    }
}

void SetInterpolationDirsBlockVisitor::checkFlagDir(SPtr<Grid3D> grid, int dir1, int dir2, bool &flagDirection, int ix1,
                                                    int ix2, int ix3, int level)
{
    const bool n1 = grid->getNeighborBlock(dir1, ix1, ix2, ix3, level) != nullptr;
    const bool n2 = grid->getNeighborBlock(dir2, ix1, ix2, ix3, level) != nullptr;

    SPtr<Block3D> superBlock = grid->getSuperBlock(ix1, ix2, ix3, level);
    const bool s1            = superBlock && grid->getNeighborBlock(dir1, superBlock) != nullptr;
    const bool s2            = superBlock && grid->getNeighborBlock(dir2, superBlock) != nullptr;

    // An edge counts only when its two faces are alike on each level. For NE with a fine neighbour
    // at E but none at N the result is false; with both or neither present, the faces of the super
    // block decide.
    flagDirection = (n1 == n2) && (s1 == s2);
}

void SetInterpolationDirsBlockVisitor::checkFlagDir(SPtr<Grid3D> grid, int dir1, int dir2, int dir3,
                                                    bool &flagDirection, int ix1, int ix2, int ix3, int level)
{
    const bool n1 = grid->getNeighborBlock(dir1, ix1, ix2, ix3, level) != nullptr;
    const bool n2 = grid->getNeighborBlock(dir2, ix1, ix2, ix3, level) != nullptr;
    const bool n3 = grid->getNeighborBlock(dir3, ix1, ix2, ix3, level) != nullptr;

    // Unlike for an edge, only the fine level is compared: the three face neighbours must be all
    // present or all missing.
    flagDirection = (n1 == n2) && (n2 == n3);
}
