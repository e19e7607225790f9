#pragma once

#include <string>

#include "PointerDefinitions.h"

class GbVoxelMatrix3D;
class Grid3D;

namespace Utilities
{
/// Makes the solid voxels a no-slip wall of the calling process's blocks. Rank 0 writes the
/// matrix (vmFile set: path/geo/vmatrix<counter>) or its bounding box (path/geo/vmbox<counter>).
void voxelMatrixDiscretisation(SPtr<GbVoxelMatrix3D> matrix, const std::string &pathname, int myid, int fileCounter,
                               SPtr<Grid3D> grid, int bcOption, bool vmFile);
} // namespace Utilities
