/*
 * Makes empty quad face meshes through the creator interface and, separately, ready-filled grid
 * meshes. The grid function is static and does not touch the singleton, so it can be called
 * without getInstance. In both cases the caller receives a newly allocated mesh.
 */
#pragma once

#include <string>

#include "numerics/geometry3d/GbQuadFaceMesh3D.h"
#include "numerics/geometry3d/creator/GbObject3DCreator.h"

class GbQuadFaceMesh3DCreator final : public GbObject3DCreator
{
public:
    static GbQuadFaceMesh3DCreator *getInstance();

    GbQuadFaceMesh3D *createGbObject3D() override { return new GbQuadFaceMesh3D(); }
    std::string getGbObject3DTypeID() override { return "GbQuadFaceMesh3D"; }
    std::string toString() override { return "GbQuadFaceMesh3DCreator"; }

    /// Regular n1 x n2 grid of nodes in the plane x3, quads between neighbouring nodes.
    static GbQuadFaceMesh3D *createQuadMesh3D(int nodesX1, int nodesX2, float startX1, float startX2,
                                              double knotenabstandX1, double knotenabstandX2, float nullNiveau,
                                              std::string name);

private:
    GbQuadFaceMesh3DCreator() = default;
};
