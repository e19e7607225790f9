/*
 * Makes default-constructed lines that the caller owns and fills afterwards. The identifier
 * returned here is also what the base class reports as getTypeID.
 */
#pragma once

#include <string>

#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/creator/GbObject3DCreator.h"

class GbLine3DCreator final : public GbObject3DCreator
{
public:
    static GbLine3DCreator *getInstance();

    GbLine3D *createGbObject3D() override { return new GbLine3D(); }
    std::string getGbObject3DTypeID() override { return "GbLine3D"; }
    std::string toString() override { return "GbLine3DCreator"; }

private:
    GbLine3DCreator() = default;
};
