#include "numerics/geometry3d/creator/GbVoxelMatrix3DCreator.h"

GbVoxelMatrix3DCreator* GbVoxelMatrix3DCreator::getInstance()
{
    static GbVoxelMatrix3DCreator instance;
    return &instance;
}
