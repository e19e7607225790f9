/*
 * Compares the point and segment queries of GbTriFaceMesh3D with shapes whose inside is known from
 * their geometry. The parameterized test takes a shape index, a tree split algorithm and a query
 * overload; shapes() turns the index into a mesh builder and its reference functions, and random
 * points around the mesh are put to both. The remaining tests pin single situations: a point on
 * the surface, an empty mesh, a mesh moved after its first query, an unknown split value and
 * segments near a notch. The order of shapes() must match the names in caseName().
 */
#include <functional>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "MeshTestShapes.h"
#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/GbTriFaceMesh3D.h"

using namespace meshtest;

namespace
{
// Selects the overload of isPointInGbObject3D: three coordinates, an added bool reference, or an
// added int. The order is tied to testNames in caseName().
enum class PointTest { Random, RandomWithBoundary, TwoRays };

struct ShapeCase {
    std::string name;
    // Returns a new mesh that the caller must own.
    std::function<GbTriFaceMesh3D *(GbTriFaceMesh3D::KDTREE_SPLITAGORITHM)> make;
    std::function<bool(double, double, double)> inside;
    std::function<double(double, double, double)> distance; ///< lower bound of the surface distance
};

std::vector<ShapeCase> shapes()
{
    // Static storage lets the lambdas below name the shapes without capturing them, and keeps the
    // shapes alive after this function returns.
    static const CellShape cube = unitCube(1.3, { { 0.2, -0.4, 0.1 } });
    static const CellShape ell  = lPrism();
    static const IcoSphere ico(2, 0.8, { { 0.1, 0.2, -0.3 } });
    // The sphere's distance needs fabs because planeDistance() is negative inside; without it the
    // threshold in the test would drop all its inside points.
    return {
        { "cube", [](auto a) { return makeMesh(cube, 4, a); },
          [](double x, double y, double z) { return cube.inside(x, y, z); },
          [](double x, double y, double z) { return cube.planeDistance(x, y, z); } },
        { "lprism", [](auto a) { return makeMesh(ell, 3, a); },
          [](double x, double y, double z) { return ell.inside(x, y, z); },
          [](double x, double y, double z) { return ell.planeDistance(x, y, z); } },
        { "icosphere", [](auto a) { return makeMesh(ico, a); },
          [](double x, double y, double z) { return ico.inside(x, y, z); },
          [](double x, double y, double z) { return std::fabs(ico.planeDistance(x, y, z)); } },
    };
}

using Param = std::tuple<int, GbTriFaceMesh3D::KDTREE_SPLITAGORITHM, PointTest>;
} // namespace

class InMesh : public ::testing::TestWithParam<Param>
{};

TEST_P(InMesh, Points)
{
    const ShapeCase shape = shapes()[std::get<0>(GetParam())];
    std::unique_ptr<GbTriFaceMesh3D> mesh(shape.make(std::get<1>(GetParam())));
    const PointTest test = std::get<2>(GetParam());

    const double lo[3] = { mesh->getX1Minimum(), mesh->getX2Minimum(), mesh->getX3Minimum() };
    const double hi[3] = { mesh->getX1Maximum(), mesh->getX2Maximum(), mesh->getX3Maximum() };
    // The seed depends on the shape only, so both split algorithms and the three overloads are
    // asked about the same points.
    std::mt19937 gen(12345u + std::get<0>(GetParam()));
    int checked = 0, insideCount = 0;
    while (checked < 1000) {
        double p[3];
        for (int a = 0; a < 3; ++a) {
            const double ext = hi[a] - lo[a];
            p[a]             = std::uniform_real_distribution<double>(lo[a] - 0.2 * ext, hi[a] + 0.2 * ext)(gen);
        }
        // The mesh stores float vertices, so this close to a plane it may rightly differ from the
        // reference. A dropped point is not counted, and the loop still collects 1000.
        if (shape.distance(p[0], p[1], p[2]) < 1e-6) continue;
        ++checked;
        const bool expected = shape.inside(p[0], p[1], p[2]);
        insideCount += expected;
        bool got = false;
        if (test == PointTest::Random)
            got = mesh->isPointInGbObject3D(p[0], p[1], p[2]);
        else if (test == PointTest::RandomWithBoundary) {
            // Starts as true, so the check below proves that the query cleared it.
            bool onBoundary = true;
            got             = mesh->isPointInGbObject3D(p[0], p[1], p[2], onBoundary);
            EXPECT_FALSE(onBoundary);
        } else
            got = mesh->isPointInGbObject3D(p[0], p[1], p[2], 0);
        ASSERT_EQ(expected, got) << shape.name << " at " << p[0] << " " << p[1] << " " << p[2];
    }
    // The box widened by 20 % on both sides has 1.4^3 = 2.744 times the volume, so the cube should
    // catch about 364 of 1000 points, the L about 273 and the sphere about 190.
    EXPECT_GT(insideCount, 100); // both answers are exercised
    EXPECT_LT(insideCount, 900);
}

namespace
{
std::string caseName(const ::testing::TestParamInfo<Param> &info)
{
    // Indexed by the shape parameter; a full name reads cube_sah_random. GoogleTest needs these
    // names to be unique and free of spaces.
    static const char *shapeNames[] = { "cube", "lprism", "sphere" };
    static const char *testNames[]  = { "random", "boundary", "twoRays" };
    return std::string(shapeNames[std::get<0>(info.param)]) +
           (std::get<1>(info.param) == GbTriFaceMesh3D::KDTREE_SAH ? "_sah_" : "_median_") +
           testNames[static_cast<int>(std::get<2>(info.param))];
}
} // namespace

// 3 shapes, 2 split algorithms and 3 overloads give 18 tests.
INSTANTIATE_TEST_SUITE_P(
    Shapes, InMesh,
    ::testing::Combine(::testing::Values(0, 1, 2),
                       ::testing::Values(GbTriFaceMesh3D::KDTREE_SAH, GbTriFaceMesh3D::KDTREE_SPATIAL_MEDIAN),
                       ::testing::Values(PointTest::Random, PointTest::RandomWithBoundary, PointTest::TwoRays)),
    caseName);

TEST(PointInMesh, SurfacePointInsideInAllTests)
{
    std::unique_ptr<GbTriFaceMesh3D> mesh(makeMesh(unitCube(), 2));
    // on the x1 = 1 face, off every edge of its triangles
    const double x = 1.0, y = 0.3, z = 0.15;
    // With n = 2 the face has squares of 0.5, and their diagonals here run along x2 = x3, so (0.3,
    // 0.15) lies within one triangle. CellShape::inside would answer false, as floor(1.0) is cell
    // 1; the mesh counts its surface as inside.
    EXPECT_TRUE(mesh->isPointInGbObject3D(x, y, z));
    bool onBoundary = false;
    EXPECT_TRUE(mesh->isPointInGbObject3D(x, y, z, onBoundary));
    EXPECT_TRUE(onBoundary);
    EXPECT_TRUE(mesh->isPointInGbObject3D(x, y, z, 0));
}

TEST(PointInMesh, EmptyMeshAnswersOutside)
{
    GbTriFaceMesh3D mesh;
    EXPECT_FALSE(mesh.isPointInGbObject3D(0.0, 0.0, 0.0));
    bool onBoundary = true;
    EXPECT_FALSE(mesh.isPointInGbObject3D(0.0, 0.0, 0.0, onBoundary));
    EXPECT_FALSE(mesh.isPointInGbObject3D(0.0, 0.0, 0.0, 0));
    EXPECT_FALSE(mesh.intersectLine(-1.0, 0.0, 0.0, 1.0, 0.0, 0.0));
}

TEST(PointInMesh, QueriesAfterTranslate)
{
    std::unique_ptr<GbTriFaceMesh3D> mesh(makeMesh(unitCube(), 2));
    EXPECT_TRUE(mesh->isPointInGbObject3D(0.5, 0.5, 0.5)); // builds the tree
    EXPECT_TRUE(mesh->intersectLine(0.5, 0.5, 0.5, 2.0, 0.5, 0.5));
    // The cube now spans 5 to 6 in x1. A tree kept from the first query would still answer for the
    // old place, so the old and the new position are both asked.
    mesh->translate(5.0, 0.0, 0.0);
    EXPECT_FALSE(mesh->isPointInGbObject3D(0.5, 0.5, 0.5));
    EXPECT_TRUE(mesh->isPointInGbObject3D(5.5, 0.5, 0.5));
    EXPECT_TRUE(mesh->isPointInGbObject3D(5.5, 0.5, 0.5, 0));
    EXPECT_FALSE(mesh->intersectLine(0.5, 0.5, 0.5, 2.0, 0.5, 0.5));
    EXPECT_TRUE(mesh->intersectLine(4.0, 0.5, 0.5, 5.5, 0.5, 0.5));
}

TEST(PointInMesh, UnknownSplitRefusedAtFirstQuery)
{
    std::unique_ptr<GbTriFaceMesh3D> mesh(makeMesh(unitCube(), 1));
    // The setter is outside the try block: it has to accept the value, and the refusal has to come
    // from the query.
    mesh->setKdTreeSplitAlgorithm(static_cast<GbTriFaceMesh3D::KDTREE_SPLITAGORITHM>(2));
    for (int i = 0; i < 2; ++i) { // nothing is stored, the next query fails alike
        try {
            mesh->isPointInGbObject3D(0.5, 0.5, 0.5);
            FAIL() << "no exception";
        } catch (const UbException &e) {
            EXPECT_NE(std::string(e.what()).find("unknown kdtree split option)"), std::string::npos);
        }
    }
    // A valid value afterwards makes the same mesh usable again.
    mesh->setKdTreeSplitAlgorithm(GbTriFaceMesh3D::KDTREE_SPATIAL_MEDIAN);
    EXPECT_TRUE(mesh->isPointInGbObject3D(0.5, 0.5, 0.5));
}

TEST(PointInMesh, SegmentCrossingsOfAClosedMesh)
{
    // The numbers below are in cell units of lPrism(), so h, ox, oy and oz must repeat its edge
    // and origin. Cell (1, 1) is the notch. The last segment lies within the solid and still gives
    // false, because only crossings of the surface count.
    std::unique_ptr<GbTriFaceMesh3D> mesh(makeMesh(lPrism(), 2));
    // the L's notch (upper right cell) is outside: a segment within it crosses nothing
    const double h = 0.75, ox = -0.3, oy = 0.2, oz = 0.1;
    EXPECT_FALSE(
        mesh->intersectLine(ox + 1.2 * h, oy + 1.2 * h, oz + 0.5 * h, ox + 1.8 * h, oy + 1.8 * h, oz + 0.5 * h));
    // across the inner corner's wall
    EXPECT_TRUE(
        mesh->intersectLine(ox + 1.5 * h, oy + 0.5 * h, oz + 0.5 * h, ox + 1.5 * h, oy + 1.5 * h, oz + 0.5 * h));
    // inside one cell
    EXPECT_FALSE(
        mesh->intersectLine(ox + 0.2 * h, oy + 0.2 * h, oz + 0.3 * h, ox + 0.8 * h, oy + 0.7 * h, oz + 0.6 * h));
}
