/*
 * Makes default-constructed points on request through the general creator interface. Each call
 * allocates a new object, and the creator keeps no pointer to it.
 */
#pragma once

#include <string>

#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/creator/GbObject3DCreator.h"

class GbPoint3DCreator final : public GbObject3DCreator
{
public:
    static GbPoint3DCreator *getInstance();

    GbPoint3D *createGbObject3D() override { return new GbPoint3D(); }
    std::string getGbObject3DTypeID() override { return "GbPoint3D"; }
    std::string toString() override { return "GbPoint3DCreator"; }

private:
    GbPoint3DCreator() = default;
};
