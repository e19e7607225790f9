#pragma once

#include <string>

#include "numerics/geometry3d/GbVoxelMatrix3D.h"
#include "numerics/geometry3d/creator/GbObject3DCreator.h"

class GbVoxelMatrix3DCreator final : public GbObject3DCreator
{
public:
    static GbVoxelMatrix3DCreator* getInstance();

    GbVoxelMatrix3D* createGbObject3D() override { return new GbVoxelMatrix3D(); }
    std::string getGbObject3DTypeID() override { return "GbVoxelMatrix3D"; }
    std::string toString() override { return "GbVoxelMatrix3DCreator"; }

private:
    GbVoxelMatrix3DCreator() = default;
};
