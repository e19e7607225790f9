/*
 * Makes empty triangle face meshes, to be filled by the caller or by their own read. The private
 * constructor keeps outside code from creating a second instance.
 */
#pragma once

#include <string>

#include "numerics/geometry3d/GbTriFaceMesh3D.h"
#include "numerics/geometry3d/creator/GbObject3DCreator.h"

class GbTriFaceMesh3DCreator final : public GbObject3DCreator
{
public:
    static GbTriFaceMesh3DCreator *getInstance();

    GbTriFaceMesh3D *createGbObject3D() override { return new GbTriFaceMesh3D(); }
    std::string getGbObject3DTypeID() override { return "GbTriFaceMesh3D"; }
    std::string toString() override { return "GbTriFaceMesh3DCreator"; }

private:
    GbTriFaceMesh3DCreator() = default;
};
