/*
 * Gives the blocks of all ranks consecutive global numbers, so that the blocks of one process hold
 * one unbroken range, and refills the grid's ID map, which is emptied even when there is nothing
 * to number.
 */
#include "Visitors/RenumberGridVisitor.h"

#include <vector>

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Parallel/Communicator.h"

RenumberGridVisitor::RenumberGridVisitor(SPtr<Communicator> com) : comm(com) {}

void RenumberGridVisitor::visit(SPtr<Grid3D> grid)
{
    const int size          = comm->getNumberOfProcesses();
    const int coarsestLevel = grid->getCoarsestInitializedLevel();
    const int finestLevel   = grid->getFinestInitializedLevel();

    Grid3D::BlockIDMap &blockIdMap = grid->getBlockIDs();
    blockIdMap.clear();

    if (size < 1 || coarsestLevel < 0) return;

    // The counter runs on across ranks and levels: with three blocks on rank 0 and two on rank 1,
    // they get 0 to 2 and 3 to 4.
    int next = 0;
    for (int rank = 0; rank < size; rank++)
        for (int level = coarsestLevel; level <= finestLevel; level++) {
            std::vector<SPtr<Block3D>> blocks;
            grid->getBlocks(level, blocks);
            for (const auto &block : blocks)
                if (block->getRank() == rank) {
                    block->setGlobalID(next);
                    blockIdMap.insert(std::make_pair(next, block));
                    next++;
                }
        }
}
