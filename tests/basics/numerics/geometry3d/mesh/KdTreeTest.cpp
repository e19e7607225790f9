/*
 * Tests the kd-tree at three levels: whole trees built from meshes, ray and segment queries, and
 * the split helpers called directly on hand-made nodes. Meshes come from small local builders or
 * the shared test shapes, and many cases run with both the SAH and the spatial median strategy,
 * held as constants. Structure is checked by walking a finished tree and collecting statistics,
 * queries by comparing a hit count or an intersection code. Several tests depend on exact numbers,
 * such as how many triangles a node holds or where the first split plane falls, so changing a
 * coordinate or count can change what is tested.
 */
#include <functional>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "MeshTestShapes.h"
#include "numerics/geometry3d/GbTriFaceMesh3D.h"
#include "numerics/geometry3d/KdTree/KdCountLineIntersectionHandler.h"
#include "numerics/geometry3d/KdTree/KdCountRayIntersectionHandler.h"
#include "numerics/geometry3d/KdTree/KdTree.h"
#include "numerics/geometry3d/KdTree/KdUtilities.h"
#include "numerics/geometry3d/KdTree/splitalgorithms/KdSAHSplit.h"
#include "numerics/geometry3d/KdTree/splitalgorithms/KdSpatiallMedianSplit.h"

using namespace meshtest;

namespace
{
using Node = Kd::Node<double>;

struct TreeStats {
    int depth{ 0 };
    int leaves{ 0 };
    // Set when a node with children still holds a triangle list; a split is expected to release
    // it.
    bool innerWithList{ false };
    // Set for a leaf whose list is null as well as for one whose list has no entries.
    bool emptyLeaf{ false };
    std::map<std::tuple<int, int, int>, int> leafCount; ///< leaves per triangle key
};

// Recurses through the tree and adds to s, so a fresh TreeStats is needed for each tree. The root
// is passed as level 0, which makes depth the number of splits on the longest path.
void walk(Node *node, int level, TreeStats &s)
{
    // A split that leaves one side without triangles creates a single child, so a null child is
    // normal here.
    if (!node) return;
    s.depth = std::max(s.depth, level);
    if (node->isLeaf()) {
        ++s.leaves;
        if (!node->getTriFaces() || node->getTriFaces()->empty())
            s.emptyLeaf = true;
        else
            for (const auto &t : *node->getTriFaces()) ++s.leafCount[std::make_tuple(t.node1, t.node2, t.node3)];
        return;
    }
    if (node->getTriFaces()) s.innerWithList = true;
    walk(node->getChild1(), level + 1, s);
    walk(node->getChild2(), level + 1, s);
}

// Takes the vectors by value and moves them to the heap, so callers can pass braced lists or keep
// using their own copies. The caller owns the returned mesh.
GbTriFaceMesh3D *meshOf(std::vector<Vertex> v, std::vector<TriFace> t)
{
    return new GbTriFaceMesh3D("m", new std::vector<Vertex>(std::move(v)), new std::vector<TriFace>(std::move(t)),
                               GbTriFaceMesh3D::KDTREE_SAH, false);
}

/// Unit square in the plane z = 0 as two triangles sharing the diagonal (0,0)-(1,1).
GbTriFaceMesh3D *square()
{
    return meshOf({ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } }, { { 0, 1, 2 }, { 0, 2, 3 } });
}

// Builds a new tree and a new tested set for each call, so no state carries over between rays. The
// result is either the number of crossings or one of the Kd::Intersection codes, which is why
// callers compare it with both.
int countRay(GbTriFaceMesh3D &mesh, const Kd::SplitAlgorithm<double> &alg, const Kd::Ray<double> &ray)
{
    Kd::Tree<double> tree;
    tree.buildTree(mesh, alg);
    Kd::TriFaceKeySet tested;
    return tree.intersectRay(ray, Kd::CountRayIntersectionHandler<double>(), tested);
}

const Kd::SAHSplit<double> sah;
const Kd::SpatialMedianSplit<double> median;
} // namespace

TEST(KdTree, DepthLimitFollowsTheTriangleCount)
{
    // The expected values all equal 8 + floor(log2(n)): 1000 gives 8 + 9 = 17, 1 gives 8 + 0 = 8
    // and 30 gives 8 + 4 = 12.
    EXPECT_EQ(17, Kd::Tree<double>::maxLevelFor(1000));
    EXPECT_EQ(8, Kd::Tree<double>::maxLevelFor(1));
    EXPECT_EQ(12, Kd::Tree<double>::maxLevelFor(30));
}

TEST(KdTree, OneTriangleIsARootLeaf)
{
    std::unique_ptr<GbTriFaceMesh3D> mesh(meshOf({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }, { { 0, 1, 2 } }));
    // The casts give both pointers the same base type; without them the braced list has no single
    // element type to loop over.
    for (const Kd::SplitAlgorithm<double> *alg : { static_cast<const Kd::SplitAlgorithm<double> *>(&sah),
                                                   static_cast<const Kd::SplitAlgorithm<double> *>(&median) }) {
        Kd::Tree<double> tree;
        tree.buildTree(*mesh, *alg);
        ASSERT_NE(nullptr, tree.getRoot());
        EXPECT_TRUE(tree.getRoot()->isLeaf());
        EXPECT_EQ(1u, tree.getRoot()->getTriFaces()->size());
    }
}

TEST(KdTree, MedianKeeps24TrianglesInOneLeaf)
{
    // a 12-triangle cube twice as fine: 48 triangles are split, the plain cube's 12 are not
    std::unique_ptr<GbTriFaceMesh3D> coarse(makeMesh(unitCube(), 1));
    std::unique_ptr<GbTriFaceMesh3D> fine(makeMesh(unitCube(), 2));
    Kd::Tree<double> t1, t2;
    t1.buildTree(*coarse, median);
    t2.buildTree(*fine, median);
    EXPECT_TRUE(t1.getRoot()->isLeaf());
    EXPECT_FALSE(t2.getRoot()->isLeaf());
    // a cubic box splits on x1 at the middle
    ASSERT_NE(nullptr, t2.getRoot()->getChild1());
    // Child 1 is the lower half: x1 now ends at 0.5, while x2 keeps the full extent of the parent
    // box.
    EXPECT_DOUBLE_EQ(0.5, t2.getRoot()->getChild1()->getX1Maximum());
    EXPECT_DOUBLE_EQ(1.0, t2.getRoot()->getChild1()->getX2Maximum());
}

TEST(KdTree, InvariantsAfterABuild)
{
    const IcoSphere ico(3, 1.0, { { 0.0, 0.0, 0.0 } });
    std::unique_ptr<GbTriFaceMesh3D> mesh(makeMesh(ico));
    const int maxLevel = Kd::Tree<double>::maxLevelFor(mesh->getTriangles()->size());
    for (const Kd::SplitAlgorithm<double> *alg : { static_cast<const Kd::SplitAlgorithm<double> *>(&sah),
                                                   static_cast<const Kd::SplitAlgorithm<double> *>(&median) }) {
        Kd::Tree<double> tree;
        tree.buildTree(*mesh, *alg);
        TreeStats s;
        walk(tree.getRoot(), 0, s);
        // Makes sure real splitting took place; a tree that stayed a single root leaf would pass
        // the checks below without proving anything.
        EXPECT_GT(s.leaves, 8);
        EXPECT_LE(s.depth, maxLevel);
        EXPECT_FALSE(s.innerWithList);
        EXPECT_FALSE(s.emptyLeaf);
        // leafCount has one entry per distinct corner triple, however many leaves hold it, so its
        // size equals the triangle count only if no triangle was lost in a split.
        EXPECT_EQ(mesh->getTriangles()->size(), s.leafCount.size()); // every triangle is somewhere
    }
}

TEST(KdTree, SplittingStopsAtTheDepthLimit)
{
    // 30 long triangles that all straddle every median plane: only the depth limit ends the split
    std::vector<Vertex> v;
    std::vector<TriFace> t;
    for (int i = 0; i < 30; ++i) {
        const float z = 0.01f * i;
        // Index of the first of three new vertices. Triangles share no corners, so their keys are
        // (0,1,2), (3,4,5) and so on.
        const int k   = static_cast<int>(v.size());
        v.push_back({ 0.0f, 0.0f, z });
        v.push_back({ 1.0f, 1.0f, z + 0.5f });
        v.push_back({ 1.0f, 0.0f, z + 0.25f });
        t.push_back({ k, k + 1, k + 2 });
    }
    std::unique_ptr<GbTriFaceMesh3D> mesh(meshOf(v, t));
    Kd::Tree<double> tree;
    tree.buildTree(*mesh, median);
    TreeStats s;
    walk(tree.getRoot(), 0, s);
    // Thirty triangles exceed the 24 that the median strategy keeps in one leaf, so the root is
    // split. The expected depth is maxLevelFor(30) = 12, reached exactly and not merely respected.
    EXPECT_EQ(Kd::Tree<double>::maxLevelFor(30), s.depth);
}

TEST(KdTreeRay, ThroughASharedEdgeIsAnEdgeHit)
{
    std::unique_ptr<GbTriFaceMesh3D> mesh(square());
    // Goes straight down onto (0.5, 0.5, 0), a point on the diagonal that belongs to both
    // triangles. The edge code is expected instead of a count of 1 or 2, because a count would be
    // ambiguous there.
    const Kd::Ray<double> ray(0.5, 0.5, 1.0, 0.0, 0.0, -1.0);
    EXPECT_EQ(Kd::Intersection::INTERSECT_EDGE, countRay(*mesh, sah, ray));
    EXPECT_EQ(Kd::Intersection::INTERSECT_EDGE, countRay(*mesh, median, ray));
    // off the diagonal: one crossing
    EXPECT_EQ(1, countRay(*mesh, sah, Kd::Ray<double>(0.7, 0.2, 1.0, 0.1, 0.05, -1.0)));
}

TEST(KdTreeRay, FromAPointOnATriangleIsOnBoundary)
{
    std::unique_ptr<GbTriFaceMesh3D> mesh(square());
    // The origin (0.25, 0.5, 0) has y > x, so it lies inside the second triangle and not on the
    // diagonal.
    EXPECT_EQ(Kd::Intersection::ON_BOUNDARY, countRay(*mesh, sah, Kd::Ray<double>(0.25, 0.5, 0.0, 0.1, 0.2, 1.0)));
    // a closed cube: the ray crosses the far face too, the boundary code still wins
    std::unique_ptr<GbTriFaceMesh3D> cube(makeMesh(unitCube(), 3));
    // The origin lies on the face z = 1 and the ray leaves the cube at (0.33, 0.55, 0), so there
    // is also an ordinary crossing that must not replace the code.
    EXPECT_EQ(Kd::Intersection::ON_BOUNDARY, countRay(*cube, sah, Kd::Ray<double>(0.31, 0.52, 1.0, 0.02, 0.03, -1.0)));
    EXPECT_EQ(Kd::Intersection::ON_BOUNDARY,
              countRay(*cube, median, Kd::Ray<double>(0.31, 0.52, 1.0, 0.02, 0.03, -1.0)));
}

TEST(KdTreeRay, BoxesBehindTheOriginAreSkipped)
{
    std::unique_ptr<GbTriFaceMesh3D> mesh(square());
    // Starting at z = 1 and going up, the square lies behind the origin. The same direction from z
    // = -1 reaches it at (0.7, 0.3, 0), inside the first triangle, and counts 1.
    EXPECT_EQ(0, countRay(*mesh, sah, Kd::Ray<double>(0.7, 0.2, 1.0, 0.0, 0.1, 1.0)));
    EXPECT_EQ(1, countRay(*mesh, sah, Kd::Ray<double>(0.7, 0.2, -1.0, 0.0, 0.1, 1.0)));
}

TEST(KdTreeRay, ATriangleInTwoLeavesIsCountedOnce)
{
    // one large triangle at z = 0.5 across the whole box and 40 small ones far from the ray
    std::vector<Vertex> v{ { 0.0f, 0.0f, 0.5f }, { 10.0f, 0.0f, 0.5f }, { 0.0f, 10.0f, 0.5f } };
    std::vector<TriFace> t{ { 0, 1, 2 } };
    // The small triangles all lie at y >= 8, away from the ray at y = 1. They raise the total to
    // 41, enough for the median strategy to split the root.
    for (int i = 0; i < 40; ++i) {
        const float x = 0.25f * i;
        const int k   = static_cast<int>(v.size());
        v.push_back({ x, 8.0f, 0.0f });
        v.push_back({ x + 0.2f, 8.0f, 0.0f });
        v.push_back({ x, 9.0f, 1.0f });
        t.push_back({ k, k + 1, k + 2 });
    }
    std::unique_ptr<GbTriFaceMesh3D> mesh(meshOf(v, t));
    Kd::Tree<double> tree;
    tree.buildTree(*mesh, median);
    TreeStats s;
    walk(tree.getRoot(), 0, s);
    // Guards the premise: if the large triangle sat in one leaf, a count of 1 would say nothing
    // about double counting.
    ASSERT_GE(s.leafCount[std::make_tuple(0, 1, 2)], 2);

    // starts left of the first split plane x = 5, crosses z = 0.5 at x = 6
    const Kd::Ray<double> ray(4.0, 1.0, 0.0, 1.0, 0.0, 0.25);
    // The ray visits leaves on both sides of x = 5 that can hold the large triangle; the set of
    // tested keys keeps it from being counted once per leaf.
    Kd::TriFaceKeySet tested;
    EXPECT_EQ(1, tree.intersectRay(ray, Kd::CountRayIntersectionHandler<double>(), tested));
    // a reused set is cleared by the tree for every query
    EXPECT_EQ(1, tree.intersectRay(ray, Kd::CountRayIntersectionHandler<double>(), tested));
}

TEST(KdTreeRay, TestedSetSeesEachKeyOnce)
{
    Kd::TriFaceKeySet set;
    // insert returns true for a new key and false for one already present, which lets a query test
    // and mark a triangle in one call.
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(set.insert(i, i + 1, i + 2));
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(set.insert(i, i + 1, i + 2));
    // The first loop stored (0, 1, 2). The key is the ordered corner triple, so (1, 0, 2) counts
    // as a different triangle.
    EXPECT_TRUE(set.insert(1, 0, 2)); // other corner order, other key
    set.clear();
    EXPECT_EQ(0u, set.size());
    // Both (5, 6, 7) and (0, 1, 2) were stored before clear(), so these two checks show that old
    // keys neither block an insert nor are still found.
    EXPECT_TRUE(set.insert(5, 6, 7));
    EXPECT_FALSE(set.contains(0, 1, 2));
}

TEST(KdTreeLine, SegmentAgainstOneTriangle)
{
    std::unique_ptr<GbTriFaceMesh3D> mesh(meshOf({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }, { { 0, 1, 2 } }));
    auto &tri   = (*mesh->getTriangles())[0];
    auto &nodes = *mesh->getNodes();
    // The hypotenuse is x + y = 1 at z = 0. The point (-0.5, 1.5) satisfies that equation and (2,
    // 0) lies on the line y = 0, yet both are outside the triangle: being on an edge's line is not
    // enough. A segment running within the plane counts as no crossing, even when it passes over
    // the interior.
    struct Case {
        double a[3], b[3];
        bool crosses;
        const char *what;
    } cases[] = {
        { { 0.2, 0.2, -1 }, { 0.2, 0.2, 1 }, true, "through the interior" },
        { { 2.0, 0.0, -1 }, { 2.0, 0.0, 1 }, false, "on the line of an edge, beyond the edge" },
        { { -0.5, 1.5, -1 }, { -0.5, 1.5, 1 }, false, "on the line of the hypotenuse, beyond it" },
        { { 0.5, 0.0, -1 }, { 0.5, 0.0, 1 }, true, "on an edge" },
        { { 0.2, 0.2, -1 }, { 0.2, 0.2, -1e-12 }, true, "ending within 1e-11 before the plane" },
        { { 0.2, 0.2, -1 }, { 0.2, 0.2, -0.1 }, false, "ending before the plane" },
        { { -1, 0.2, 0 }, { 1, 0.2, 0 }, false, "in the plane" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.crosses, Kd::intersectLine(makeUbTuple(c.a[0], c.a[1], c.a[2]), makeUbTuple(c.b[0], c.b[1], c.b[2]),
                                               tri, nodes))
            << c.what;
    // The fourth argument is the tolerance for the distance from the plane: 0.0009 is within 0.001
    // and 0.0011 is not. The point (3, 0, 0) is in the plane but outside the triangle, so distance
    // alone does not decide.
    EXPECT_TRUE(Kd::isPointOnTriangle(0.2, 0.2, 0.0009, 0.001, nodes[0], nodes[1], nodes[2], tri));
    EXPECT_FALSE(Kd::isPointOnTriangle(0.2, 0.2, 0.0011, 0.001, nodes[0], nodes[1], nodes[2], tri));
    EXPECT_FALSE(Kd::isPointOnTriangle(3.0, 0.0, 0.0, 0.001, nodes[0], nodes[1], nodes[2], tri));

    // through the mesh's tree
    EXPECT_FALSE(mesh->intersectLine(2.0, 0.0, -1.0, 2.0, 0.0, 1.0));
    EXPECT_TRUE(mesh->intersectLine(0.2, 0.2, -1.0, 0.2, 0.2, 1.0));
}

TEST(KdTreeBuild, RefusalsOfTheHelpers)
{
    std::unique_ptr<GbTriFaceMesh3D> mesh(square());
    std::vector<double> out;
    // Axis 3 is past the three coordinate axes and must be refused by an exception.
    EXPECT_THROW(Kd::project2Axis((*mesh->getTriangles())[0], *mesh->getNodes(), 3, out), UbException);
    // The corners have x values 0, 1 and 1, so out receives three entries running from 0 to 1.
    Kd::project2Axis((*mesh->getTriangles())[0], *mesh->getNodes(), Kd::Axis::X, out);
    ASSERT_EQ(3u, out.size());
    EXPECT_EQ(0.0, out[0]);
    EXPECT_EQ(1.0, out[2]);

    // A node with neither triangle list nor vertices: asking for its vertices or for a split has
    // to throw instead of dereferencing null.
    MbSmartPtr<std::vector<GbTriFaceMesh3D::TriFace>> none;
    Kd::Node<double> node(0, 0, 0, 1, 1, 1, none, nullptr);
    EXPECT_THROW(node.getNodes(), UbException);
    EXPECT_THROW(sah.findBestSplitCandidate(0, 10, node), UbException);
}

TEST(KdTreeBuild, PlanarStraddlingOneSidedSplit)
{
    // 0.5f is exact in binary, so the first triangle lies precisely in the split plane at 0.5 and
    // not just beside it.
    std::vector<Vertex> v{ { 0.5f, 0, 0 }, { 0.5f, 1, 0 }, { 0.5f, 0, 1 },   // in the plane x1 = 0.5
                           { 0.1f, 0, 0 }, { 0.2f, 1, 0 }, { 0.1f, 0, 1 },   // below
                           { 0.7f, 0, 0 }, { 0.9f, 1, 0 }, { 0.8f, 0, 1 },   // above
                           { 0.2f, 0, 0 }, { 0.8f, 1, 0 }, { 0.5f, 0, 1 } }; // straddling
    const std::vector<TriFace> faces{ { 0, 1, 2 }, { 3, 4, 5 }, { 6, 7, 8 }, { 9, 10, 11 } };
    // Reduces a list to the first corner index of each triangle. No corners are shared, so 0, 3, 6
    // and 9 identify the planar, lower, upper and straddling triangle.
    auto keys = [](const std::vector<TriFace> &list) {
        std::vector<int> k;
        for (const TriFace &t : list) k.push_back(t.node1);
        return k;
    };
    struct Case {
        const Kd::SplitAlgorithm<double> *alg;
        // Copied into np_left and np_right of the candidate. They decide the side of the in-plane
        // triangle for the SAH; the median strategy puts it on both sides with both flags false.
        bool planarBelow, planarAbove;
        std::vector<int> lower, upper;
        const char *what;
    } cases[] = {
        { &median, false, false, { 0, 3, 9 }, { 0, 6, 9 }, "median: in-plane triangle on both sides" },
        { &sah, true, false, { 0, 3, 9 }, { 6, 9 }, "SAH: in-plane triangle below" },
        { &sah, false, true, { 3, 9 }, { 0, 6, 9 }, "SAH: in-plane triangle above" },
    };
    for (const Case &c : cases) {
        // Each case needs its own list and node, because distributing the triangles releases the
        // node's list.
        MbSmartPtr<std::vector<TriFace>> list(new std::vector<TriFace>(faces));
        Kd::Node<double> node(0, 0, 0, 1, 1, 1, list, &v);
        Kd::SplitCandidate<double> candidate(Kd::Axis::X, 0.5, 0, 0, 0);
        candidate.np_left  = c.planarBelow;
        candidate.np_right = c.planarAbove;
        std::vector<TriFace> lower, upper;
        c.alg->distributeTriFaces(candidate, lower, upper, node);
        EXPECT_EQ(c.lower, keys(lower)) << c.what;
        EXPECT_EQ(c.upper, keys(upper)) << c.what;
        EXPECT_TRUE(node.getTriFaces().isNull()) << c.what; // the node's list is released
    }
}

TEST(KdTreeBuild, SplitCandidatesOfBothStrategies)
{
    // 25 copies of one small triangle near the lower corner of a box with dy = dz > dx
    std::vector<Vertex> v{ { 0.1f, 0.1f, 0.1f }, { 0.2f, 0.1f, 0.1f }, { 0.1f, 0.2f, 0.1f } };
    // 25 is the smallest count above the 24 that the median strategy leaves unsplit.
    MbSmartPtr<std::vector<TriFace>> list(new std::vector<TriFace>(25, TriFace(0, 1, 2)));
    Kd::Node<double> node(0, 0, 0, 1, 2, 2, list, &v);
    const Kd::SplitCandidate<double> m = median.findBestSplitCandidate(0, 10, node);
    ASSERT_TRUE(m.isValid);
    // x2 and x3 are equally long, and the tie goes to Y. The plane is the middle of 0 to 2, hence
    // 1.0.
    EXPECT_EQ(Kd::Axis::Y, m.axis);
    EXPECT_DOUBLE_EQ(1.0, m.position);
    EXPECT_FALSE(median.findBestSplitCandidate(10, 10, node).isValid); // depth limit

    // the SAH cuts the empty space off below the depth limit, and not at it
    const Kd::SplitCandidate<double> s = sah.findBestSplitCandidate(0, 10, node);
    ASSERT_TRUE(s.isValid);
    EXPECT_LT(s.Cn, 4.0 * 25);
    EXPECT_FALSE(sah.findBestSplitCandidate(10, 10, node).isValid);

    // all triangles on one side: only that child exists
    Kd::Node<double> box(0, 0, 0, 1, 1, 1,
                         MbSmartPtr<std::vector<TriFace>>(new std::vector<TriFace>(25, TriFace(0, 1, 2))), &v);
    // Level 0 with limit 1 allows exactly one split. The cubic box is cut at x1 = 0.5 and the
    // corners reach only x1 = 0.2, so child 1 takes all 25 triangles and, being at the limit,
    // stays a leaf.
    box.buildTree(0, 1, median);
    ASSERT_NE(nullptr, box.getChild1());
    EXPECT_EQ(nullptr, box.getChild2());
    EXPECT_DOUBLE_EQ(0.5, box.getChild1()->getX1Maximum());
    EXPECT_EQ(25u, box.getChild1()->getTriFaces()->size());
}
