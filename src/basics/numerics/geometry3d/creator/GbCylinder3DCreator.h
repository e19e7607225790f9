/*
 * Makes default-constructed cylinders behind the general creator interface. The covariant return
 * type spares direct callers a cast and needs the full cylinder class included here.
 */
#pragma once

#include <string>

#include "numerics/geometry3d/GbCylinder3D.h"
#include "numerics/geometry3d/creator/GbObject3DCreator.h"

class GbCylinder3DCreator final : public GbObject3DCreator
{
public:
    static GbCylinder3DCreator *getInstance();

    GbCylinder3D *createGbObject3D() override { return new GbCylinder3D(); }
    std::string getGbObject3DTypeID() override { return "GbCylinder3D"; }
    std::string toString() override { return "GbCylinder3DCreator"; }

private:
    GbCylinder3DCreator() = default;
};
