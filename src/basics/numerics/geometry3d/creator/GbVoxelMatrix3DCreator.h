#pragma once

#include <string>

#include "numerics/geometry3d/GbVoxelMatrix3D.h"
#include "numerics/geometry3d/creator/GbObject3DCreator.h"

/// Creator of GbVoxelMatrix3D, and readers that threshold a scalar image into a new matrix:
/// a voxel is SOLID where its value exceeds threshold + 1e-7 (x1 fastest in the file).
/// Node counts must be positive and match the file before anything is allocated.
class GbVoxelMatrix3DCreator final : public GbObject3DCreator
{
public:
    static GbVoxelMatrix3DCreator *getInstance();

    GbVoxelMatrix3D *createGbObject3D() override { return new GbVoxelMatrix3D(); }
    std::string getGbObject3DTypeID() override { return "GbVoxelMatrix3D"; }
    std::string toString() override { return "GbVoxelMatrix3DCreator"; }

    /// A file of exactly 4 * nx1 * nx2 * nx3 bytes of floats in the machine's byte order.
    GbVoxelMatrix3D *createFromRawFloatFile(std::string filename, int nx1, int nx2, int nx3, float threshold);
    /// VTK image data in ASCII: five header lines, then exactly nx1 * nx2 * nx3 numbers.
    GbVoxelMatrix3D *createFromVtiASCIIFloatFile(std::string filename, int nx1, int nx2, int nx3, float threshold);

private:
    GbVoxelMatrix3DCreator() = default;
};
