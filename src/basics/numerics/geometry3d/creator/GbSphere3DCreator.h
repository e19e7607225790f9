/*
 * Makes default-constructed spheres behind the general creator interface. A caller holding the
 * base pointer gets the same object as one using this class directly.
 */
#pragma once

#include <string>

#include "numerics/geometry3d/GbSphere3D.h"
#include "numerics/geometry3d/creator/GbObject3DCreator.h"

class GbSphere3DCreator final : public GbObject3DCreator
{
public:
    static GbSphere3DCreator *getInstance();

    GbSphere3D *createGbObject3D() override { return new GbSphere3D(); }
    std::string getGbObject3DTypeID() override { return "GbSphere3D"; }
    std::string toString() override { return "GbSphere3DCreator"; }

private:
    GbSphere3DCreator() = default;
};
