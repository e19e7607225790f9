/*
 * Provides the shared quad mesh creator and builds flat, regular grids of quads. The grid function
 * first lays out the nodes row by row and then derives the corner indices from that order, so both
 * loops must keep the same numbering.
 */
#include "numerics/geometry3d/creator/GbQuadFaceMesh3DCreator.h"

#include <vector>

#include "numerics/geometry3d/creator/GbObject3DFactory.h"

GbQuadFaceMesh3DCreator *GbQuadFaceMesh3DCreator::getInstance()
{
    static GbQuadFaceMesh3DCreator instance;
    return &instance;
}

GbQuadFaceMesh3D *GbQuadFaceMesh3DCreator::createQuadMesh3D(int nodesX1, int nodesX2, float startX1, float startX2,
                                                            double knotenabstandX1, double knotenabstandX2,
                                                            float nullNiveau, std::string name)
{
    auto *nodes = new std::vector<GbQuadFaceMesh3D::Vertex>;
    auto *quads = new std::vector<GbQuadFaceMesh3D::QuadFace>;
    if (nodesX1 > 0 && nodesX2 > 0) {
        // Widening before the multiplication keeps the product from overflowing int.
        nodes->reserve(static_cast<std::size_t>(nodesX1) * static_cast<std::size_t>(nodesX2));
        for (int b = 0; b < nodesX1; ++b)
            for (int i = 0; i < nodesX2; ++i)
                nodes->emplace_back(static_cast<float>(b * knotenabstandX1 + startX1),
                                    static_cast<float>(i * knotenabstandX2 + startX2), nullNiveau);
    }
    // A single row or column yields nodes without quads, and a count of zero or less an empty
    // mesh.
    if (nodesX1 > 1 && nodesX2 > 1)
        for (int b = 0; b < nodesX1 - 1; ++b)
            for (int i = 0; i < nodesX2 - 1; ++i) {
                // X2 runs fastest, so the next node along X1 lies nodesX2 further on. With nodesX2
                // = 3, b = 0 and i = 1 this gives c = 1, d = 4 and the quad 1, 4, 5, 2.
                const int c = b * nodesX2 + i;
                const int d = c + nodesX2;
                quads->emplace_back(c, d, d + 1, c + 1);
            }
    try {
        return new GbQuadFaceMesh3D(name, nodes, quads);
    } catch (...) {
        // The constructor threw, so no mesh exists that could hold the lists.
        delete nodes;
        delete quads;
        throw;
    }
}
