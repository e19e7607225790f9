/*
 * Checks how an interactor sorts the blocks of a grid into solid ones, which are switched off, and
 * ones that take part in the boundary condition. In the table test, the solid visitor runs first
 * and the boundary visitor then sorts what is still active, and the sizes of both sets are
 * compared with expected counts. The remaining tests probe the point lattice behind the sorting,
 * an unknown accuracy, blocks of another rank and the base class methods that throw. No kernel or
 * time step is involved.
 */
#include <gtest/gtest.h>

#include <string>

#include "Interactors/D3Q27Interactor.h"
#include "InteractorTestUtils.h"
#include "Visitors/SetBcBlocksBlockVisitor.h"
#include "Visitors/SetSolidBlocksBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbSphere3D.h"

namespace
{
// The expected counts refer to 64 blocks and need not add up to 64: halfSolidCell has 32 solid and
// 16 boundary blocks, and the other 16 are plain fluid.
struct ClassCase {
    const char *name;
    bool halfSpace; // true: cuboid x1 < 8 over the whole domain; false: sphere of radius 1 inside block (1,1,1)
    int type;
    Interactor3D::Accuracy accuracy;
    int solidBlocks, bcBlocks;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClassCase. It makes a failing case print its name instead of its bytes.
void PrintTo(const ClassCase &c, std::ostream *os) { *os << c.name; }

class Classify : public ::testing::TestWithParam<ClassCase>
{};
} // namespace

// 4 x 4 x 4 blocks of 4 nodes, dx = 1: domain [0, 16]^3
TEST_P(Classify, Blocks)
{
    const ClassCase c = GetParam();
    SPtr<Grid3D> grid = makeInteractorGrid(4, 4, 4, 4, 1.0, false);
    SPtr<GbObject3D> object;
    // The cuboid ends on a block boundary and covers two of the four block layers in x1, 2 * 16 =
    // 32 blocks. SOLID takes these as solid and INVERSESOLID the other 32, hence the same count
    // for both. The sphere spans 5 to 7 and stays within the block from 4 to 8.
    if (c.halfSpace)
        object = std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 8.0, 17.0, 17.0);
    else
        object = std::make_shared<GbSphere3D>(6.0, 6.0, 6.0, 1.0);
    auto withAccuracy = std::make_shared<D3Q27Interactor>(object, grid, std::make_shared<RecordingAdapter>(0, nullptr),
                                                          c.type, c.accuracy);

    // The solid visitor has to come first: it deactivates the blocks it takes, and the checks
    // below require every boundary block to be active.
    SetSolidBlocksBlockVisitor solid(withAccuracy);
    grid->accept(solid);
    SetBcBlocksBlockVisitor bc(withAccuracy);
    grid->accept(bc);

    EXPECT_EQ((int)withAccuracy->getSolidBlockSet().size(), c.solidBlocks);
    EXPECT_EQ((int)withAccuracy->getBcBlocks().size(), c.bcBlocks);
    int inactive = 0;
    // Counted over the whole grid, so that a block switched off without being entered in the solid
    // set is noticed too.
    for (const SPtr<Block3D> &b : allBlocks(grid)) inactive += b->isActive() ? 0 : 1;
    EXPECT_EQ(inactive, c.solidBlocks);
    for (const SPtr<Block3D> &b : withAccuracy->getSolidBlockSet()) EXPECT_FALSE(b->isActive());
    for (const SPtr<Block3D> &b : withAccuracy->getBcBlocks()) EXPECT_TRUE(b->isActive());
}

// For the inverse sphere, the edge and face lattices miss the sphere, so its own block counts as
// solid as well and the result is 64 and 0. ALL_POINTS also tests points in the interior of the
// block, some of which the sphere contains, and that brings back 63 and 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Classify,
    ::testing::Values(
        ClassCase{ "halfSolidCell", true, Interactor3D::SOLID, Interactor3D::CELL_TEST, 32, 16 },
        ClassCase{ "halfSolidEdges", true, Interactor3D::SOLID, Interactor3D::EDGE_POINTS, 32, 32 },
        ClassCase{ "halfSolidFaces", true, Interactor3D::SOLID, Interactor3D::FACE_POINTS, 32, 32 },
        ClassCase{ "halfSolidAll", true, Interactor3D::SOLID, Interactor3D::ALL_POINTS, 32, 32 },
        ClassCase{ "halfInverseCell", true, Interactor3D::INVERSESOLID, Interactor3D::CELL_TEST, 32, 16 },
        ClassCase{ "halfInverseAll", true, Interactor3D::INVERSESOLID, Interactor3D::ALL_POINTS, 32, 32 },
        ClassCase{ "sphereSolidCell", false, Interactor3D::SOLID, Interactor3D::CELL_TEST, 0, 1 },
        ClassCase{ "sphereSolidEdges", false, Interactor3D::SOLID, Interactor3D::EDGE_POINTS, 0, 64 },
        ClassCase{ "sphereInverseCell", false, Interactor3D::INVERSESOLID, Interactor3D::CELL_TEST, 63, 1 },
        // the lattice points on the edges and faces of the block around the sphere all lie outside it
        ClassCase{ "sphereInverseEdges", false, Interactor3D::INVERSESOLID, Interactor3D::EDGE_POINTS, 64, 0 },
        ClassCase{ "sphereInverseFaces", false, Interactor3D::INVERSESOLID, Interactor3D::FACE_POINTS, 64, 0 },
        ClassCase{ "sphereInverseAll", false, Interactor3D::INVERSESOLID, Interactor3D::ALL_POINTS, 63, 1 }),
    [](const auto &tp) { return std::string(tp.param.name); });

TEST(Interactor3D, WrongAccuracyThrows)
{
    SPtr<Grid3D> grid = makeInteractorGrid(1, 1, 1, 4, 1.0, false);
    auto object       = std::make_shared<GbSphere3D>(2.0, 2.0, 2.0, 1.0);
    D3Q27Interactor i(object, grid, std::make_shared<RecordingAdapter>(0, nullptr), Interactor3D::SOLID,
                      (Interactor3D::Accuracy)4);
    // Each round makes one of the three calls, so that each has to throw by itself; in a common
    // try block the first exception would hide the other two.
    for (int t = 0; t < 3; t++) {
        try {
            if (t == 0) i.isBlockInsideGeoObject(0, 0, 0, 1, 1, 1, 0.5);
            if (t == 1) i.isBlockOutsideGeoObject(0, 0, 0, 1, 1, 1, 0.5);
            if (t == 2) i.isBlockCuttingGeoObject(0, 0, 0, 1, 1, 1, 0.5);
            // ADD_FAILURE records the failure and goes on, so the remaining rounds still run.
            ADD_FAILURE() << "test " << t << " did not throw";
        } catch (const UbException &e) {
            EXPECT_NE(std::string(e.what()).find("Accuracy isn't correct"), std::string::npos);
        }
    }
}

TEST(Interactor3D, PointSetsReachTheLastLayer)
{
    SPtr<Grid3D> grid = makeInteractorGrid(1, 1, 1, 4, 1.0, false);
    // inside up to x1 = 0.25: of the points 0, 0.1, 0.2, 0.3 only the last one lies outside, and
    // adding 0.1 three times passes 0.3
    auto object = std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 0.25, 1.0, 1.0);
    D3Q27Interactor i(object, grid, Interactor3D::SOLID);
    // The point at 0.3 decides: it lies beyond 0.25, so not all points are inside. With the range
    // ending at 0.2 they are.
    EXPECT_FALSE(i.arePointsInsideGeoObject(0.0, 0.0, 0.0, 0.3, 0.0, 0.0, 0.1));
    EXPECT_TRUE(i.arePointsInsideGeoObject(0.0, 0.0, 0.0, 0.2, 0.0, 0.0, 0.1));
    // One point inside is enough to deny that all are outside; from 0.3 to 0.6 none is inside.
    EXPECT_FALSE(i.arePointsOutsideGeoObject(0.0, 0.0, 0.0, 0.3, 0.0, 0.0, 0.1));
    EXPECT_TRUE(i.arePointsOutsideGeoObject(0.3, 0.0, 0.0, 0.6, 0.0, 0.0, 0.1));
    // an empty range has no points
    EXPECT_TRUE(i.arePointsInsideGeoObject(5.0, 0.0, 0.0, 4.0, 0.0, 0.0, 0.1));
    // x2 runs from 0 to -1, so this range is empty too. The x1 values from 0 to 0.2 lie inside the
    // object and would otherwise make the answer false.
    EXPECT_TRUE(i.arePointsOutsideGeoObject(0.0, 0.0, 0.0, 0.2, -1.0, 0.0, 0.1));
    // The range shrinks to the origin, which lies inside the cuboid; that single point is enough
    // for the cutting test.
    EXPECT_TRUE(i.arePointsCuttingGeoObject(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.1));
}

TEST(Interactor3D, VisitorsSkipForeignBlocks)
{
    SPtr<Grid3D> grid = makeInteractorGrid(2, 1, 1, 4, 1.0, false);
    // The cuboid encloses the whole grid of 8 x 4 x 4, so the rank is all that tells the two
    // blocks apart.
    auto object       = std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 20.0, 20.0, 20.0);
    auto interactor   = std::make_shared<D3Q27Interactor>(object, grid, Interactor3D::SOLID);
    grid->getBlock(1, 0, 0, 0)->setRank(1);
    SetSolidBlocksBlockVisitor solid(interactor);
    grid->accept(solid);
    // ASSERT rather than EXPECT, because the next line reads element 0.
    ASSERT_EQ(interactor->getSolidBlockSet().size(), 1u);
    EXPECT_EQ(interactor->getSolidBlockSet()[0], grid->getBlock(0, 0, 0, 0));
    EXPECT_TRUE(grid->getBlock(1, 0, 0, 0)->isActive());
    SetBcBlocksBlockVisitor bc(interactor);
    grid->accept(bc); // the only local block is inactive now
    EXPECT_TRUE(interactor->getBcBlocks().empty());

    try {
        // The qualified name bypasses virtual dispatch and reaches the base class version, which
        // throws; a plain call would run an override of the derived class if it has one.
        interactor->Interactor3D::getForces();
        ADD_FAILURE();
    } catch (const UbException &e) {
        EXPECT_NE(std::string(e.what()).find("gehoert in die abgeleitete klasse"), std::string::npos);
    }
    try {
        interactor->Interactor3D::updateInteractor(0.0);
        ADD_FAILURE();
    } catch (const UbException &e) {
        EXPECT_NE(std::string(e.what()).find("Interactor3D::updateInteractor - toDo"), std::string::npos);
    }
    // A null adapter is refused when it is added, not later when it is used.
    EXPECT_THROW(interactor->addBCAdapter(SPtr<BCAdapter>()), UbException);
}
