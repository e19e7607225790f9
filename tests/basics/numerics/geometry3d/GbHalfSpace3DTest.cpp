/*
 * Checks the plane GbHalfSpace3D derives from a triangle, from points, from nine doubles and from
 * a point with a normal. The expected planes go through one shared helper, so SCOPED_TRACE tells
 * which case failed.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "numerics/geometry3d/GbHalfSpace3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"

namespace
{
void expectPlane(const GbHalfSpace3D &h, double n1, double n2, double n3, double d)
{
    EXPECT_DOUBLE_EQ(h.normalX1, n1);
    EXPECT_DOUBLE_EQ(h.normalX2, n2);
    EXPECT_DOUBLE_EQ(h.normalX3, n3);
    EXPECT_DOUBLE_EQ(h.d, d);
}
} // namespace

TEST(GbHalfSpace3D, FromTriangleFollowsTheWinding)
{
    GbTriangle3D ccw(new GbPoint3D(0, 0, 0), new GbPoint3D(1, 0, 0), new GbPoint3D(0, 1, 0));
    // Swapping the last two corners flips the cross product: (0,1,0) x (1,0,0) = (0,0,-1).
    GbTriangle3D cw(new GbPoint3D(0, 0, 0), new GbPoint3D(0, 1, 0), new GbPoint3D(1, 0, 0));
    {
        SCOPED_TRACE("counter-clockwise");
        expectPlane(GbHalfSpace3D(&ccw), 0, 0, 1, 0);
    }
    {
        SCOPED_TRACE("clockwise");
        expectPlane(GbHalfSpace3D(&cw), 0, 0, -1, 0);
    }
    ccw.finalize();
    cw.finalize();
}

TEST(GbHalfSpace3D, FromPoints)
{
    GbPoint3D a(0, 0, 5), b(1, 0, 5), c(0, 1, 5);
    {
        SCOPED_TRACE("three points");
        expectPlane(GbHalfSpace3D(&a, &b, &c), 0, 0, 1, 5);
    }
    GbPoint3D o(0, 0, 0), x(1, 0, 0);
    {
        SCOPED_TRACE("two points, plane parallel to x3");
        // The direction (1,0,0) crossed with the x3 axis gives (0,-1,0).
        expectPlane(GbHalfSpace3D(&o, &x), 0, -1, 0, 0);
    }
    GbPoint3D above(0, 0, 3);
    {
        SCOPED_TRACE("two points on a line parallel to x3");
        // The direction is itself parallel to x3, so the cross product vanishes and the normal
        // stays zero.
        expectPlane(GbHalfSpace3D(&o, &above), 0, 0, 0, 0);
    }
    {
        SCOPED_TRACE("nine doubles");
        expectPlane(GbHalfSpace3D(0, 0, 5, 1, 0, 5, 0, 1, 5), 0, 0, 1, 5);
    }
    {
        SCOPED_TRACE("point and normal, normal kept");
        // d = 1*0 + 2*0 + 3*2 = 6; a normalised plane would have 1 and 3 instead.
        expectPlane(GbHalfSpace3D(1, 2, 3, 0, 0, 2), 0, 0, 2, 6);
    }
}

TEST(GbHalfSpace3D, DegenerateCornersGiveZeroNormal)
{
    GbTriangle3D line(new GbPoint3D(0, 0, 0), new GbPoint3D(1, 1, 1), new GbPoint3D(2, 2, 2));
    expectPlane(GbHalfSpace3D(&line), 0, 0, 0, 0);
    GbPoint3D a(0, 0, 0), b(1, 1, 1), c(3, 3, 3);
    expectPlane(GbHalfSpace3D(&a, &b, &c), 0, 0, 0, 0);
    line.finalize();

    // the nine-double form divides without a check
    GbHalfSpace3D raw(0, 0, 0, 1, 1, 1, 2, 2, 2);
    // Parallel edges give a zero normal of zero length, and 0/0 is NaN.
    EXPECT_TRUE(std::isnan(raw.normalX1));
}
