/*
 * Checks that GbLine3D keeps its cached state in step with the two points it holds. The line
 * observes its points: moving one changes the length, deleting one drops it, and replacing one
 * ends the observation. A line destroyed without finalize leaves its points alive, so the tests
 * call finalize wherever the points should go too. Distance, scaling, cloning and clipping by a
 * cuboid are checked as well.
 */
#include <cmath>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "GeometryTestHelpers.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "support/ThrownMessage.h"

TEST(GbLine3D, LengthFollowsAMovedEndPoint)
{
    GbLine3D line(new GbPoint3D(0.0, 0.0, 0.0), new GbPoint3D(3.0, 4.0, 0.0));
    EXPECT_DOUBLE_EQ(line.getLength(), 5.0);
    // Moves the end from (3,4,0) to (0,0,2), so the length falls from 5 to 2 without a call on the
    // line itself.
    line.getPoint2()->translate(-3.0, -4.0, 2.0);
    EXPECT_DOUBLE_EQ(line.getLength(), 2.0);

    // the line passes nothing on to its own observers
    CountingObserver observer;
    line.addObserver(&observer);
    line.getPoint1()->translate(0.0, 0.0, 1.0);
    EXPECT_DOUBLE_EQ(line.getLength(), 1.0);
    EXPECT_EQ(observer.changed, 0);
    // The observer is destroyed before the line, so it has to be taken off the list first.
    line.removeObserver(&observer);

    // a replaced point is observed, the old one no more
    auto *old   = line.getPoint2();
    auto *newer = new GbPoint3D(0.0, 0.0, 11.0);
    line.setPoint2(newer);
    // Point 1 now lies at (0,0,1), hence 11 - 1 = 10.
    EXPECT_DOUBLE_EQ(line.getLength(), 10.0);
    EXPECT_FALSE(old->isObservedBy(&line));
    old->translate(5.0, 5.0, 5.0);
    EXPECT_DOUBLE_EQ(line.getLength(), 10.0);
    // setPoint2 hands the replaced point back to the caller; finalize below deletes only the
    // points the line still holds.
    delete old;
    line.finalize();
}

TEST(GbLine3D, DeletedHeldPointIsDropped)
{
    auto *keep = new GbPoint3D(1.0, 0.0, 0.0);
    auto *gone = new GbPoint3D(0.0, 0.0, 0.0);
    auto *line = new GbLine3D(gone, keep);
    // The point tells its observers that it is going, and the line answers by clearing its pointer
    // and setting the length to 0.
    delete gone;
    EXPECT_EQ(line->getPoint1(), nullptr);
    EXPECT_EQ(line->getPoint2(), keep);
    EXPECT_EQ(line->getLength(), 0.0);
    delete line; // leaves the other point alone
    EXPECT_FALSE(keep->isObservedBy(line));
    EXPECT_EQ(keep->getX1Coordinate(), 1.0);
    delete keep;
}

TEST(GbLine3D, FinalizeDeletesThePoints)
{
    auto *p1 = new GbPoint3D(0.0, 0.0, 0.0);
    CountingObserver observer;
    // The observer sits on the point, not on the line, so its deleted count shows that finalize
    // really destroyed the point.
    p1->addObserver(&observer);
    GbLine3D line(p1, new GbPoint3D(1.0, 1.0, 1.0));
    line.finalize();
    EXPECT_EQ(observer.deleted, 1);
    EXPECT_EQ(line.getPoint1(), nullptr);
    EXPECT_EQ(line.getPoint2(), nullptr);
}

TEST(GbLine3D, DistanceFromTheInfiniteLine)
{
    struct Case {
        double p[3], distance;
    };
    // The second and third points lie beyond the ends of the segment. For (-3,0,4) the nearest end
    // is 5 away, but the distance from the line carried on without limit is 4.
    const Case cases[] = { { { 0, 5, 0 }, 5.0 }, { { 10, 5, 0 }, 5.0 }, { { -3, 0, 4 }, 4.0 }, { { 0.5, 0, 0 }, 0.0 } };
    GbLine3D line(new GbPoint3D(0.0, 0.0, 0.0), new GbPoint3D(1.0, 0.0, 0.0));
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(line.getDistance(c.p[0], c.p[1], c.p[2]), c.distance);
        EXPECT_DOUBLE_EQ(line.getDistance(GbPoint3D(c.p[0], c.p[1], c.p[2])), c.distance);
    }
    line.finalize();
}

TEST(GbLine3D, ScaleAboutTheCentreInEitherOrder)
{
    struct Case {
        double a[3], b[3], s[3], expectedA[3], expectedB[3];
    };
    // The centre stays fixed and each half extent is multiplied by its factor. In the last case
    // the centre is (1,2,3) and the half extents (1,2,3) become (0.5,4,3), which gives (0.5,-2,0)
    // and (1.5,6,6). The first two cases differ only in the order of the points, which has to
    // survive.
    const Case cases[] = {
        { { 1, 1, 1 }, { 3, 1, 1 }, { 2, 1, 1 }, { 0, 1, 1 }, { 4, 1, 1 } },
        { { 3, 1, 1 }, { 1, 1, 1 }, { 2, 1, 1 }, { 4, 1, 1 }, { 0, 1, 1 } },
        { { 0, 0, 0 }, { 2, 4, 6 }, { 0.5, 2, 1 }, { 0.5, -2, 0 }, { 1.5, 6, 6 } },
    };
    for (const auto &c : cases) {
        GbLine3D line(new GbPoint3D(c.a[0], c.a[1], c.a[2]), new GbPoint3D(c.b[0], c.b[1], c.b[2]));
        line.scale(c.s[0], c.s[1], c.s[2]);
        EXPECT_EQ(line.getPoint1()->toString(), GbPoint3D(c.expectedA[0], c.expectedA[1], c.expectedA[2]).toString());
        EXPECT_EQ(line.getPoint2()->toString(), GbPoint3D(c.expectedB[0], c.expectedB[1], c.expectedB[2]).toString());
        line.finalize();
    }
}

TEST(GbLine3D, BoundsCloneTextAndRefusals)
{
    GbLine3D line(new GbPoint3D(0.0, 1.0, 0.0), new GbPoint3D(1.0, 0.0, 2.0));
    EXPECT_EQ(line.getX1Minimum(), 0.0);
    EXPECT_EQ(line.getX2Maximum(), 1.0);
    EXPECT_EQ(line.getX3Centroid(), 1.0);
    // The length is formatted by a stream because toString is expected to show it with the
    // stream's default precision, not with all digits of sqrt(6).
    std::ostringstream length;
    length << std::sqrt(6.0);
    EXPECT_EQ(line.toString(), "GbLine3D[p1=GbPoint3D[0,1,0],p2=GbPoint3D[1,0,2],l=" + length.str() + "]");

    std::unique_ptr<GbLine3D> clone(line.clone());
    // The clone has points of its own, so moving one of them must not reach the original.
    EXPECT_NE(clone->getPoint1(), line.getPoint1());
    EXPECT_TRUE(clone->getPoint2()->equals(line.getPoint2()));
    clone->getPoint2()->translate(1.0, 0.0, 0.0);
    EXPECT_EQ(line.getPoint2()->getX1Coordinate(), 1.0);
    clone->finalize();

    GbPoint3D p;
    bool flag = false;
    EXPECT_TRUE(throwsWith([&] { line.isPointInGbObject3D(0, 0, 0); }, ubMessage("not implemented")));
    EXPECT_TRUE(throwsWith([&] { line.isPointInGbObject3D(0, 0, 0, flag); }, ubMessage("not implemented")));
    EXPECT_TRUE(throwsWith([&] { line.createClippedLine3D(p, p); }, ubMessage("not implemented")));
    // The leading space belongs to the expected text.
    EXPECT_TRUE(throwsWith([&] { line.calculateIntersectionPoint3D(&line); }, ubMessage(" not implemented")));
    // False even though this box encloses the whole line.
    EXPECT_FALSE(line.isCellInsideGbObject3D(-1, -1, -1, 3, 3, 3));
    line.finalize();
}

TEST(GbLine3D, ClippedByACuboid)
{
    GbCuboid3D box(0.0, 0.0, 0.0, 1.0, 1.0, 1.0);
    GbLine3D outside(new GbPoint3D(2.0, 0.5, 0.5), new GbPoint3D(3.0, 0.5, 0.5));
    EXPECT_EQ(outside.createClippedLine3D(&box), nullptr);
    GbLine3D through(new GbPoint3D(-1.0, 0.5, 0.5), new GbPoint3D(2.0, 0.5, 0.5));
    std::unique_ptr<GbLine3D> clipped(through.createClippedLine3D(&box));
    ASSERT_NE(clipped, nullptr);
    // The line runs from x1 = -1 to 2 and is cut to the part from 0 to 1.
    EXPECT_DOUBLE_EQ(clipped->getLength(), 1.0);
    clipped->finalize();
    // The upper corner is passed first on purpose: the order of the two corners must not matter.
    std::unique_ptr<GbLine3D> byPoints(through.createClippedLine3D(box.getPoint2(), box.getPoint1()));
    ASSERT_NE(byPoints, nullptr);
    EXPECT_DOUBLE_EQ(byPoints->getLength(), 1.0);
    byPoints->finalize();
    outside.finalize();
    through.finalize();
    box.finalize();
}
