/*
 * Collects one rank's active blocks, indexed by the level itself: entries below minLevel stay
 * empty, and a maxLevel of -1 gives no entries.
 */
#include "CoProcessors/CoProcessorBlocks.h"

#include "Grid/Grid3D.h"

CoProcessorBlocks::CoProcessorBlocks(const Grid3D &grid, int rank)
    : minLevel(grid.getCoarsestInitializedLevel()), maxLevel(grid.getFinestInitializedLevel())
{
    perLevel.resize(static_cast<std::size_t>(maxLevel + 1));
    for (int level = minLevel; level >= 0 && level <= maxLevel; ++level)
        grid.getBlocks(level, rank, true, perLevel[static_cast<std::size_t>(level)]);
}
