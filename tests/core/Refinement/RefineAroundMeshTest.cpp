// Refinement near the surface of a triangle-mesh cube.
#include <gtest/gtest.h>

#include <vector>

#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "Interactors/D3Q27TriFaceMeshInteractor.h"
#include "RefinementTestHelpers.h"
#include "Visitors/RefineAroundGbObjectHelper.h"
#include "numerics/geometry3d/GbTriFaceMesh3D.h"

using namespace refinement_test;

namespace
{
//! closed cube of twelve triangles with outward normals
SPtr<GbTriFaceMesh3D> cubeMesh(const double lo[3], const double hi[3])
{
    auto *nodes = new std::vector<GbTriFaceMesh3D::Vertex>;
    // The innermost loop runs along x1, which gives the corner numbering that the face table
    // relies on: node 5 is (hi, lo, hi).
    for (int k = 0; k < 2; k++)
        for (int j = 0; j < 2; j++)
            for (int i = 0; i < 2; i++)
                nodes->emplace_back((float)(i ? hi[0] : lo[0]), (float)(j ? hi[1] : lo[1]), (float)(k ? hi[2] : lo[2]));
    // corner index i + 2j + 4k; each face as two triangles, counter-clockwise from outside
    const int quads[6][4] = { { 0, 2, 3, 1 }, { 4, 5, 7, 6 }, { 0, 1, 5, 4 },
                              { 2, 6, 7, 3 }, { 0, 4, 6, 2 }, { 1, 3, 7, 5 } };
    auto *triangles       = new std::vector<GbTriFaceMesh3D::TriFace>;
    // Each face is cut along the diagonal from its first to its third corner, and both halves keep
    // the winding. {0, 2, 3, 1} becomes (0, 2, 3) and (0, 3, 1), both with normals pointing
    // towards negative x3.
    for (const auto &q : quads) {
        triangles->emplace_back(q[0], q[1], q[2]);
        triangles->emplace_back(q[0], q[2], q[3]);
    }
    // Normals are computed from the node coordinates, so the nodes have to be complete by now.
    for (auto &t : *triangles) t.calculateNormal(*nodes);
    return std::make_shared<GbTriFaceMesh3D>("cube", nodes, triangles, GbTriFaceMesh3D::KDTREE_SAH, false);
}

SPtr<Grid3D> refinedAroundCube(int rank)
{
    auto grid = makeGrid(4, 4, 4);
    grid->setRank(rank);
    // None of these coordinates is a multiple of 0.25, the block length on level 2, so no cube
    // face coincides with a block boundary.
    const double lo[3] = { 0.3, 0.6, 0.7 }, hi[3] = { 2.4, 2.2, 2.85 };
    auto adapter = std::make_shared<NoSlipBCAdapter>();
    adapter->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
    auto interactor =
        std::make_shared<D3Q27TriFaceMeshInteractor>(cubeMesh(lo, hi), grid, adapter, Interactor3D::SOLID);
    // The communicator is an empty pointer: the refinement runs here without any exchange between
    // processes.
    RefineAroundGbObjectHelper helper(grid, 2, interactor, 0.0, 0.0, SPtr<Communicator>());
    helper.refine();
    return grid;
}

TEST(RefineAroundHelper, RefinesSurfaceFacesEdges)
{
    auto grid = refinedAroundCube(0);
    EXPECT_GT(grid->getNumberOfBlocks(2), 0);
    EXPECT_EQ(grid->getFinestInitializedLevel(), 2);
    // the blocks wholly inside the cube stay coarse
    EXPECT_TRUE(grid->getBlock(1, 1, 1, 0) || grid->getBlock(2, 2, 2, 1));

    const std::vector<std::string> jumps = levelJumps(leafGrid(grid));
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(jumps.empty()) << jumps.front();

    // Bits 18 to 25, the eight corner directions: the low 26 bits without the low 18. Only face
    // and edge directions may be flagged.
    const int corners = ((1 << 26) - 1) & ~((1 << 18) - 1);
    int flagged       = 0;
    for (const auto &b : allBlocks(grid)) {
        EXPECT_EQ(b->getCollectionOfInterpolationFlagCF() & corners, 0) << b->toString();
        EXPECT_EQ(b->getCollectionOfInterpolationFlagFC() & corners, 0) << b->toString();
        if (b->hasInterpolationFlagFC()) flagged++;
    }
    // Without this the loop above would also pass on a grid that carries no flags at all.
    EXPECT_GT(flagged, 0);
}

TEST(RefineAroundHelper, WorksOnEveryRank)
{
    auto onRoot  = refinedAroundCube(0);
    auto onRank3 = refinedAroundCube(3);
    EXPECT_EQ(onRank3->getRank(), 3);
    // The rank given to the grid must not influence which blocks are created, so that processes
    // refining independently arrive at the same block structure.
    EXPECT_EQ(positions(onRank3), positions(onRoot));
}
} // namespace
