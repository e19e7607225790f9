#pragma once

#include <vector>

#include "BoundaryConditions/BCArray3D.h"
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

/// f(x1, x2, x3) for the nodes of a block with distribution extents (nx1, nx2, nx3) that the
/// node-data co-processors take: indexes below the extents minus 1, neither solid nor undefined.
template <class F>
void forEachDefinedNode(const BCArray3D &bc, int nx1, int nx2, int nx3, F &&f)
{
    for (int x3 = 0; x3 < nx3 - 1; ++x3)
        for (int x2 = 0; x2 < nx2 - 1; ++x2)
            for (int x1 = 0; x1 < nx1 - 1; ++x1) {
                const int code = bc.getCode(static_cast<std::size_t>(x1), static_cast<std::size_t>(x2),
                                            static_cast<std::size_t>(x3));
                if (code == BCArray3D::UNDEFINED || code == BCArray3D::SOLID) continue;
                f(x1, x2, x3);
            }
}
