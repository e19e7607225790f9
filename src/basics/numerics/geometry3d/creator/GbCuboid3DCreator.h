/*
 * Makes empty cuboids for callers that know just the type identifier. The private constructor
 * leaves getInstance as the way to reach the creator.
 */
#pragma once

#include <string>

#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/creator/GbObject3DCreator.h"

class GbCuboid3DCreator final : public GbObject3DCreator
{
public:
    static GbCuboid3DCreator *getInstance();

    GbCuboid3D *createGbObject3D() override { return new GbCuboid3D(); }
    std::string getGbObject3DTypeID() override { return "GbCuboid3D"; }
    std::string toString() override { return "GbCuboid3DCreator"; }

private:
    GbCuboid3DCreator() = default;
};
