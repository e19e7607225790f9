/*
 * Makes default-constructed polygons for callers that work with type identifiers. The creator has
 * no state of its own, so one shared instance is enough.
 */
#pragma once

#include <string>

#include "numerics/geometry3d/GbPolygon3D.h"
#include "numerics/geometry3d/creator/GbObject3DCreator.h"

class GbPolygon3DCreator final : public GbObject3DCreator
{
public:
    static GbPolygon3DCreator *getInstance();

    GbPolygon3D *createGbObject3D() override { return new GbPolygon3D(); }
    std::string getGbObject3DTypeID() override { return "GbPolygon3D"; }
    std::string toString() override { return "GbPolygon3DCreator"; }

private:
    GbPolygon3DCreator() = default;
};
