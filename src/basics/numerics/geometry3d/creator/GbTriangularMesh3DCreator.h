#pragma once

#include <string>

#include "numerics/geometry3d/GbTriangularMesh3D.h"
#include "numerics/geometry3d/creator/GbObject3DCreator.h"

class GbTriangularMesh3DCreator final : public GbObject3DCreator
{
public:
    static GbTriangularMesh3DCreator* getInstance();

    GbTriangularMesh3D* createGbObject3D() override { return new GbTriangularMesh3D(); }
    std::string getGbObject3DTypeID() override { return "GbTriangularMesh3D"; }
    std::string toString() override { return "GbTriangularMesh3DCreator"; }

private:
    GbTriangularMesh3DCreator() = default;
};
