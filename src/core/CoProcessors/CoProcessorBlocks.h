#pragma once

#include <vector>

#include "PointerDefinitions.h"

class Block3D;
class Grid3D;

/// The active blocks of one process per level, looked up once for an output co-processor.
struct CoProcessorBlocks {
    std::vector<std::vector<SPtr<Block3D>>> perLevel;
    int minLevel{ -1 };
    int maxLevel{ -1 };

    CoProcessorBlocks() = default;
    CoProcessorBlocks(const Grid3D &grid, int rank);
};
