/*
 * Makes default-constructed triangles without corner arguments, unlike the mesh readers, which
 * pass three points. The covariant return type keeps the concrete class for direct callers.
 */
#pragma once

#include <string>

#include "numerics/geometry3d/GbTriangle3D.h"
#include "numerics/geometry3d/creator/GbObject3DCreator.h"

class GbTriangle3DCreator final : public GbObject3DCreator
{
public:
    static GbTriangle3DCreator *getInstance();

    GbTriangle3D *createGbObject3D() override { return new GbTriangle3D(); }
    std::string getGbObject3DTypeID() override { return "GbTriangle3D"; }
    std::string toString() override { return "GbTriangle3DCreator"; }

private:
    GbTriangle3DCreator() = default;
};
