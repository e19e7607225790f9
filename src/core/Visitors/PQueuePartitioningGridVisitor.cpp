/*
 * Gathers this rank's blocks of all levels into one list with a parallel list of weights, has the
 * decompositor split them together, and stores each group's index as the part number of its
 * blocks.
 */
#include "Visitors/PQueuePartitioningGridVisitor.h"

#include <string>
#include <vector>

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Parallel/PriorityQueueDecompositor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

PQueuePartitioningGridVisitor::PQueuePartitioningGridVisitor(int parts) : numOfParts(parts) {}

void PQueuePartitioningGridVisitor::visit(SPtr<Grid3D> grid)
{
    UBLOG(logDEBUG5, "PQueuePartitioningGridVisitor::visit() - start");
    std::vector<SPtr<Block3D>> blocks;
    std::vector<int> weights;
    // a grid without blocks has -1 as its coarsest and finest level
    const int coarsest = grid->getCoarsestInitializedLevel();
    for (int level = coarsest < 0 ? 0 : coarsest; level <= grid->getFinestInitializedLevel(); ++level) {
        std::vector<SPtr<Block3D>> levelBlocks;
        grid->getBlocks(level, grid->getRank(), true, levelBlocks);
        for (const SPtr<Block3D> &block : levelBlocks) {
            if (!block) continue;
            blocks.push_back(block);
            // The shift doubles the weight with each level: 6 connectors on level 2 count 6 << 2 =
            // 24. Both lists must grow together, because equal indices mean the same block.
            weights.push_back(block->getNumberOfLocalConnectors() << block->getLevel());
        }
    }
    // Without blocks even a part count below 1 passes this check, and the decompositor is built on
    // empty lists.
    if (!blocks.empty() && numOfParts < 1)
        throw UbException(UB_EXARGS, "number of parts must be at least 1, is " + std::to_string(numOfParts));

    PriorityQueueDecompositor<SPtr<Block3D>> decompositor(blocks, weights, numOfParts);
    std::vector<std::vector<SPtr<Block3D>>> parts;
    decompositor.getDecomposition(parts);
    for (size_t i = 0; i < parts.size(); ++i)
        for (const SPtr<Block3D> &block : parts[i]) block->setPart((int)i);
    UBLOG(logDEBUG5, "PQueuePartitioningGridVisitor::visit() - end");
}
