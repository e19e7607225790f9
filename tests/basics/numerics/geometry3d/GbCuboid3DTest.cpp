/*
 * Tests the axis-parallel cuboid: bounds, point and cell tests, ray factors, clipping,
 * triangulation, moves and scaling, and how it shares news and ownership with its two corner
 * points. The parameterized fixture runs the geometric questions twice, with the corners in
 * ascending and in reversed order, and expects the same answers. The later tests follow change
 * notices from a point through the cuboid to an observer, and use deletion notices to see when
 * points are destroyed. Observers on the stack are taken off before they go out of scope while the
 * cuboid lives on.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "GeometryTestHelpers.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbSphere3D.h"
#include "support/ThrownMessage.h"

// Every answer of the unit box must be the same whether its corners are given in order or reversed.
class UnitCuboid : public ::testing::TestWithParam<bool>
{
protected:
    // Builds a new box for each test and each parameter value; true puts the upper corner first.
    void SetUp() override
    {
        if (GetParam())
            box = std::make_unique<GbCuboid3D>(1.0, 1.0, 1.0, 0.0, 0.0, 0.0);
        else
            box = std::make_unique<GbCuboid3D>(0.0, 0.0, 0.0, 1.0, 1.0, 1.0);
    }
    void TearDown() override { box->finalize(); }
    std::unique_ptr<GbCuboid3D> box;
};

// The lambda supplies the last part of the test name, so a failure shows which corner order was
// used.
INSTANTIATE_TEST_SUITE_P(Corners, UnitCuboid, ::testing::Values(false, true),
                         [](const auto &p) { return p.param ? "reversed" : "ordered"; });

TEST_P(UnitCuboid, Bounds)
{
    EXPECT_EQ(box->getX1Minimum(), 0.0);
    EXPECT_EQ(box->getX2Maximum(), 1.0);
    EXPECT_EQ(box->getX3Centroid(), 0.5);
    EXPECT_EQ(box->getLengthX1(), 1.0);
    EXPECT_TRUE(box->hasRaytracing());
    EXPECT_FALSE(box->raytracingSupportsPointsInside());
    EXPECT_EQ(box->getName(), "cuboid");
    EXPECT_EQ(box->getTypeID(), "GbCuboid3D");
}

TEST_P(UnitCuboid, PointsAtTolerance)
{
    // The offsets 0.5e-11 and 2e-11 bracket the tolerance on either side of a face. Up to it a
    // point outside counts as inside and on the boundary; a point 2e-11 within the box is inside
    // but no longer on the boundary.
    struct Case {
        double p[3];
        bool inside, onBoundary;
    };
    const Case cases[] = {
        { { 0.5, 0.5, 0.5 }, true, false },        { { 1 + 0.5e-11, 0.5, 0.5 }, true, true },
        { { 1 + 2e-11, 0.5, 0.5 }, false, false }, { { 0.5, -0.5e-11, 0.5 }, true, true },
        { { 0.5, -2e-11, 0.5 }, false, false },    { { 0.5, 0.5, 1 + 0.5e-11 }, true, true },
        { { 0.5, 0.5, 1 + 2e-11 }, false, false }, { { -0.5e-11, 0.5, 0.5 }, true, true },
        { { 0.5, 1 + 2e-11, 0.5 }, false, false }, { { 0.5, 0.5, -2e-11 }, false, false },
        { { 0.0, 1.0, 0.0 }, true, true },         { { 2.0, 2.0, 2.0 }, false, false },
        { { 0.5, 0.5, 1 - 2e-11 }, true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.p[0] << " " << c.p[1] << " " << c.p[2]);
        EXPECT_EQ(box->isPointInGbObject3D(c.p[0], c.p[1], c.p[2]), c.inside);
        // Starts with the wrong answer, so a call that never sets its output argument fails.
        bool onBoundary = !c.onBoundary;
        EXPECT_EQ(box->isPointInGbObject3D(c.p[0], c.p[1], c.p[2], onBoundary), c.inside);
        EXPECT_EQ(onBoundary, c.onBoundary);
        GbPoint3D p(c.p[0], c.p[1], c.p[2]);
        EXPECT_EQ(box->isPointInGbObject3D(&p), c.inside);
    }
}

TEST_P(UnitCuboid, CellTestsVolume)
{
    struct Case {
        const char *what;
        double c[6];
        bool inside, cutting, insideOrCutting;
        double volume;
    };
    // Inside and cutting exclude each other, and the third flag is true when either holds.
    // Touching a face counts as cutting although the shared volume is 0. The volume is the product
    // of the overlaps: the slab gives 1 * 0.25 * 1 = 0.25.
    const Case cases[] = {
        { "wholly inside", { 0.25, 0.25, 0.25, 0.75, 0.75, 0.75 }, true, false, true, 0.125 },
        { "the box itself", { 0, 0, 0, 1, 1, 1 }, true, false, true, 1.0 },
        { "overlapping a corner", { 0.5, 0.5, 0.5, 1.5, 1.5, 1.5 }, false, true, true, 0.125 },
        { "containing the box", { -1, -1, -1, 2, 2, 2 }, false, true, true, 1.0 },
        { "sharing a face", { 1, 0, 0, 2, 1, 1 }, false, true, true, 0.0 },
        { "1e-10 away from a face", { 1 + 1e-10, 0, 0, 2, 1, 1 }, false, false, false, 0.0 },
        { "1e-10 away below x3", { 0, 0, -1, 1, 1, -1e-10 }, false, false, false, 0.0 },
        { "far away", { 5, 5, 5, 6, 6, 6 }, false, false, false, 0.0 },
        { "slab through the middle", { -1, 0.25, -1, 2, 0.5, 2 }, false, true, true, 0.25 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const double *x = c.c;
        EXPECT_EQ(box->isCellInsideGbObject3D(x[0], x[1], x[2], x[3], x[4], x[5]), c.inside);
        EXPECT_EQ(box->isCellCuttingGbObject3D(x[0], x[1], x[2], x[3], x[4], x[5]), c.cutting);
        EXPECT_EQ(box->isCellInsideOrCuttingGbObject3D(x[0], x[1], x[2], x[3], x[4], x[5]), c.insideOrCutting);
        // Exact comparison works because the overlaps are fractions such as 1/4 and 1/2, which
        // binary numbers hold without rounding.
        EXPECT_EQ(box->getCellVolumeInsideGbObject3D(x[0], x[1], x[2], x[3], x[4], x[5]), c.volume);
    }
}

TEST_P(UnitCuboid, RayFactors)
{
    struct Case {
        const char *what;
        // The factor is the multiple of r that leads from p to the box, so it depends on the
        // length of r. It is 0 if p is already inside or on the surface, and -1 if the ray misses.
        double p[3], r[3], factor;
    };
    // From -1 with step 2 the face at 0 is reached after 1/2. On a diagonal the latest entry
    // counts: from (-0.5, -1) the planes are met at 0.5 and 1, so the answer is 1. From (-0.5,
    // -2.5) the ray leaves the x1 range at 1.5 before entering the x2 range at 2.5, a miss. In the
    // last row plain division would give 0.1, but the step of 1e-11 counts as no movement.
    const Case cases[] = {
        { "from outside", { -1, 0.5, 0.5 }, { 2, 0, 0 }, 0.5 },
        { "from outside, unit vector", { -1, 0.5, 0.5 }, { 1, 0, 0 }, 1.0 },
        { "from inside", { 0.5, 0.5, 0.5 }, { 2, 0, 0 }, 0.0 },
        { "from inside, backwards", { 0.5, 0.5, 0.5 }, { -1, -1, 0 }, 0.0 },
        { "on the surface", { 1, 0.5, 0.5 }, { 1, 0, 0 }, 0.0 },
        { "pointing away", { -1, 0.5, 0.5 }, { -2, 0, 0 }, -1.0 },
        { "grazing along the face x2 = 1", { -1, 1, 0.5 }, { 2, 0, 0 }, 0.5 },
        { "grazing along an edge", { -1, 1, 1 }, { 1, 0, 0 }, 1.0 },
        { "parallel to a face, missing", { -1, 1.5, 0.5 }, { 1, 0, 0 }, -1.0 },
        { "diagonal onto an edge", { -0.5, -0.5, 0.5 }, { 1, 1, 0 }, 0.5 },
        { "diagonal, later plane wins", { -0.5, -1, 0.5 }, { 1, 1, 0 }, 1.0 },
        { "diagonal past a corner", { -0.5, -2.5, 0.5 }, { 1, 1, 0 }, -1.0 },
        { "beside, parallel direction", { 2, 0.5, 0.5 }, { 0, 1, 0 }, -1.0 },
        { "from above, down x3", { 0.3, 0.7, 3 }, { 0, 0, -1 }, 2.0 },
        { "tiny component counts as zero", { -1e-12, 0.5, 0.5 }, { 1e-11, 0, 0 }, -1.0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(box->getIntersectionRaytraceFactor(c.p[0], c.p[1], c.p[2], c.r[0], c.r[1], c.r[2]), c.factor);
    }
}

TEST_P(UnitCuboid, ClippedLine)
{
    GbPoint3D a(-1, 0.5, 0.5), b(2, 0.5, 0.5), c(2, 2, 2), d(3, 3, 3);
    // The caller owns the returned line, hence the unique_ptr.
    std::unique_ptr<GbLine3D> line(box->createClippedLine3D(a, b));
    ASSERT_NE(line, nullptr);
    // The clipped ends keep the direction from a to b, also for the box with reversed corners.
    EXPECT_EQ(line->getPoint1()->getX1Coordinate(), 0.0);
    EXPECT_EQ(line->getPoint2()->getX1Coordinate(), 1.0);
    line->finalize();
    // The segment from (2, 2, 2) to (3, 3, 3) never meets the box, which is reported by a null
    // pointer.
    EXPECT_EQ(box->createClippedLine3D(c, d), nullptr);
}

TEST_P(UnitCuboid, Triangulation)
{
    std::vector<UbTupleFloat3> nodes;
    std::vector<UbTupleInt3> triangles;
    box->addSurfaceTriangleSet(nodes, triangles);
    // The second call goes into the same vectors: a box has 8 nodes and 12 triangles, two per
    // face, and new ones must be appended without touching the old.
    box->addSurfaceTriangleSet(nodes, triangles);
    ASSERT_EQ(nodes.size(), 16u);
    ASSERT_EQ(triangles.size(), 24u);
    const float corners[8][3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 },
                                  { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } };
    // The nodes come in the same order for both corner orders: the four at x3 = 0 going round,
    // then the four at x3 = 1.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(val<1>(nodes[i]), corners[i % 8][0]);
        EXPECT_EQ(val<2>(nodes[i]), corners[i % 8][1]);
        EXPECT_EQ(val<3>(nodes[i]), corners[i % 8][2]);
    }
    EXPECT_EQ(val<1>(triangles[0]), 0);
    EXPECT_EQ(val<3>(triangles[11]), 4);
    for (int t = 12; t < 24; ++t) {
        for (int v : { val<1>(triangles[t]), val<2>(triangles[t]), val<3>(triangles[t]) }) {
            EXPECT_GE(v, 8);
            EXPECT_LE(v, 15);
        }
        // The node numbers of the second box must start after the 8 nodes already present; without
        // that shift its triangles would refer to the first box.
        EXPECT_EQ(val<2>(triangles[t]), val<2>(triangles[t - 12]) + 8);
    }
}

/*==================================================================================*/

TEST(GbCuboid3D, ScaleAboutCentreAnyCornerOrder)
{
    struct Case {
        double c[6], s[3], expected1[3], expected2[3];
    };
    // Each point keeps its role, so a reversed box stays reversed. In the last row the centre is
    // (2, 1, 1): x1 shrinks from 0..4 to 1..3, x2 of point 1 moves from 2 to 1.5, and x3 with
    // factor 1 stays.
    const Case cases[] = {
        { { 0, 0, 0, 1, 1, 1 }, { 2, 2, 2 }, { -0.5, -0.5, -0.5 }, { 1.5, 1.5, 1.5 } },
        { { 1, 1, 1, 0, 0, 0 }, { 2, 2, 2 }, { 1.5, 1.5, 1.5 }, { -0.5, -0.5, -0.5 } },
        { { 0, 2, 0, 4, 0, 2 }, { 0.5, 0.5, 1 }, { 1, 1.5, 0 }, { 3, 0.5, 2 } },
    };
    for (const auto &c : cases) {
        GbCuboid3D box(c.c[0], c.c[1], c.c[2], c.c[3], c.c[4], c.c[5]);
        const double centre[3] = { box.getX1Centroid(), box.getX2Centroid(), box.getX3Centroid() };
        CountingObserver observer;
        box.addObserver(&observer);
        box.scale(c.s[0], c.s[1], c.s[2]);
        EXPECT_EQ(observer.changed, 2); // each point's change is passed on
        EXPECT_EQ(box.getPoint1()->toString(), GbPoint3D(c.expected1[0], c.expected1[1], c.expected1[2]).toString());
        EXPECT_EQ(box.getPoint2()->toString(), GbPoint3D(c.expected2[0], c.expected2[1], c.expected2[2]).toString());
        // Scaling about the centre must leave the centre exactly where it was, not just close to
        // it.
        EXPECT_EQ(box.getX1Centroid(), centre[0]);
        EXPECT_EQ(box.getX2Centroid(), centre[1]);
        // The observer is declared after the box and so destroyed before it; it is taken off first
        // to leave no pointer to it behind.
        box.removeObserver(&observer);
        box.finalize();
    }
}

TEST(GbCuboid3D, TranslateCentreRotate)
{
    GbCuboid3D box(0.0, 0.0, 0.0, 1.0, 2.0, 3.0);
    CountingObserver observer;
    box.addObserver(&observer);
    // Rotation has no effect on this shape: the corners stay, and observers hear nothing.
    box.rotate(1.0, 2.0, 3.0);
    EXPECT_EQ(box.toString(), "GbCuboid3D[p1=GbPoint3D[0,0,0], p2=GbPoint3D[1,2,3]]");
    EXPECT_EQ(observer.changed, 0);
    box.translate(1.0, 1.0, 1.0);
    // One notice more than the two that scale() sends.
    EXPECT_EQ(observer.changed, 3);
    EXPECT_EQ(box.toString(), "GbCuboid3D[p1=GbPoint3D[1,1,1], p2=GbPoint3D[2,3,4]]");
    // The lengths 1, 2 and 3 are kept, so the corners lie half a length on each side of the new
    // centre.
    box.setCenterCoordinates(0.0, 0.0, 0.0);
    EXPECT_EQ(box.toString(), "GbCuboid3D[p1=GbPoint3D[-0.5,-1,-1.5], p2=GbPoint3D[0.5,1,1.5]]");
    box.removeObserver(&observer);
    box.finalize();
}

TEST(GbCuboid3D, ObservesItsPoints)
{
    auto *p1  = new GbPoint3D(0, 0, 0);
    auto *p2  = new GbPoint3D(1, 1, 1);
    auto *box = new GbCuboid3D(p1, p2);
    CountingObserver observer;
    box->addObserver(&observer);
    // Moving the point directly, not through the cuboid, must still update the bounds and reach
    // the cuboid's observer once.
    p2->translate(1.0, 0.0, 0.0);
    EXPECT_EQ(observer.changed, 1);
    EXPECT_EQ(box->getX1Maximum(), 2.0);

    auto *replacement = new GbPoint3D(-1, -1, -1);
    // Replacing a point counts as one change. The cuboid stops observing the old point and no
    // longer owns it, so the test deletes it below.
    box->setPoint1(replacement);
    EXPECT_EQ(observer.changed, 2);
    EXPECT_FALSE(p1->isObservedBy(box));
    EXPECT_TRUE(replacement->isObservedBy(box));
    delete p1;

    delete p2; // deleted elsewhere: the cuboid forgets it
    // The deletion notice makes the cuboid drop its pointer, without which its destructor would
    // delete the point a second time. Observers get no change notice for this.
    EXPECT_EQ(box->getPoint2(), nullptr);
    EXPECT_EQ(observer.changed, 2);
    box->removeObserver(&observer);
    CountingObserver pointWatcher;
    // Watches the one point left, to see that it goes with the cuboid.
    replacement->addObserver(&pointWatcher);
    delete box; // deletes the point it holds
    EXPECT_EQ(pointWatcher.deleted, 1);
}

TEST(GbCuboid3D, ConstructionRefusalsAndClone)
{
    // A typed null pointer, so that the constructor taking two points is chosen.
    GbPoint3D *none = nullptr;
    GbPoint3D corner;
    EXPECT_TRUE(throwsWith([&] { GbCuboid3D box(none, &corner); }, ubMessage("one point ==NULL")));
    EXPECT_FALSE(corner.isObservedBy(nullptr));
    GbCuboid3D broken;
    // Leaves an incomplete cuboid, the state in which copying must be refused instead of reading
    // through a null point.
    delete broken.getPoint1(); // the cuboid now holds no point 1
    EXPECT_TRUE(throwsWith([&] { GbCuboid3D copy(&broken); }, ubMessage("cuboid ==NULL")));
    broken.finalize();

    GbCuboid3D box(1, 2, 3, 0, 0, 0);
    std::unique_ptr<GbCuboid3D> clone(box.clone());
    // The clone has points of its own with equal coordinates, so changing or deleting one box does
    // not touch the other.
    EXPECT_NE(clone->getPoint1(), box.getPoint1());
    EXPECT_EQ(clone->toString(), box.toString());
    GbPoint3D a, b;
    // The call is expected to throw with this text for any use, so callers cannot rely on it for a
    // result.
    EXPECT_TRUE(throwsWith([&] { box.calculateInterSectionPoint3D(a, b); }, ubMessage("not correct implemented")));
    clone->finalize();
    box.finalize();
}

// The points an object owns go with it, whether or not finalize() was called.
TEST(GbObjectOwnership, PointsDeletedWithTheObject)
{
    struct Row {
        const char *what;
        // Creates the object, puts the points to be watched into the vector and hands ownership of
        // the object to the caller.
        std::function<GbObject3D *(std::vector<GbPoint3D *> &)> make;
        bool finalizeFirst;
    };
    const std::vector<Row> rows{
        { "cuboid from coordinates",
          [](std::vector<GbPoint3D *> &pts) {
              auto *c = new GbCuboid3D(0, 0, 0, 1, 1, 1);
              pts     = { c->getPoint1(), c->getPoint2() };
              return c;
          },
          false },
        { "cuboid from points",
          [](std::vector<GbPoint3D *> &pts) {
              pts = { new GbPoint3D(0, 0, 0), new GbPoint3D(1, 1, 1) };
              return new GbCuboid3D(pts[0], pts[1]);
          },
          false },
        { "cuboid copy",
          [](std::vector<GbPoint3D *> &pts) {
              // The original is destroyed when the lambda returns. If the copy shared its points,
              // the pointers collected here would already be dangling.
              GbCuboid3D original(0, 0, 0, 1, 1, 1);
              auto *c = new GbCuboid3D(&original);
              pts     = { c->getPoint1(), c->getPoint2() };
              return c;
          },
          false },
        { "cuboid finalized first",
          [](std::vector<GbPoint3D *> &pts) {
              auto *c = new GbCuboid3D(0, 0, 0, 1, 1, 1);
              pts     = { c->getPoint1(), c->getPoint2() };
              return c;
          },
          true },
        { "sphere",
          [](std::vector<GbPoint3D *> &pts) {
              auto *s = new GbSphere3D(0, 0, 0, 1);
              pts     = { s->getMidPoint() };
              return s;
          },
          false },
        { "default sphere",
          [](std::vector<GbPoint3D *> &pts) {
              // The default constructor has to create a midpoint too, otherwise there would be
              // nothing to watch.
              auto *s = new GbSphere3D();
              pts     = { s->getMidPoint() };
              return s;
          },
          false },
        { "sphere copy",
          [](std::vector<GbPoint3D *> &pts) {
              GbSphere3D original(0, 0, 0, 1);
              auto *s = new GbSphere3D(original);
              pts     = { s->getMidPoint() };
              return s;
          },
          false },
    };
    for (const Row &row : rows) {
        std::vector<GbPoint3D *> points;
        GbObject3D *object = row.make(points);
        CountingObserver watcher;
        for (GbPoint3D *p : points) p->addObserver(&watcher);
        // Finalizing first must not lead to a missing or a second deletion when the destructor
        // runs afterwards.
        if (row.finalizeFirst) object->finalize();
        delete object;
        // Exactly one deletion per point: fewer means a leak, more means a point was deleted
        // twice.
        EXPECT_EQ(watcher.deleted, (int)points.size()) << row.what;
    }
}
