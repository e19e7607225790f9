/*
 * Checks the volume that a GbHalfSpaceTormel3D plane cuts from an axis-parallel cell, first
 * against volumes known in closed form and then against a numerical integration for oblique
 * normals. Further tests cover how the constructors build a unit normal, which input they refuse,
 * how a segment is clipped and which answers do not depend on the plane. Throughout, the inside is
 * the side with n . x <= d, where n is the unit normal and d the distance along it.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GeometryTestHelpers.h"
#include "numerics/geometry3d/GbHalfSpaceTormel3D.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"
#include "support/ThrownMessage.h"

namespace
{
/// Volume of the cell part with n . x <= d, integrated over x1 and x2 (midpoint rule) with the
/// x3 extent of each column taken exactly; n3 must not vanish.
double integratedVolume(const double n[3], double d, const double a[3], const double b[3], int steps)
{
    const double h1 = (b[0] - a[0]) / steps, h2 = (b[1] - a[1]) / steps;
    double volume = 0.0;
    for (int i = 0; i < steps; ++i)
        for (int j = 0; j < steps; ++j) {
            const double x1 = a[0] + (i + 0.5) * h1, x2 = a[1] + (j + 0.5) * h2;
            const double rest = d - n[0] * x1 - n[1] * x2; // n3 * x3 <= rest
            double lo = a[2], hi = b[2];
            // Dividing by n3 turns the inequality round when n3 is negative: the plane then bounds
            // the column from below instead of from above.
            if (n[2] > 0)
                hi = std::min(hi, rest / n[2]);
            else
                lo = std::max(lo, rest / n[2]);
            // A column wholly outside the half space ends up with hi < lo and must add nothing,
            // not a negative volume.
            volume += std::max(0.0, hi - lo) * h1 * h2;
        }
    return volume;
}

struct FillCase {
    const char *what;
    // Only the normal is normalised, so d must already be measured along the unit normal: x1 + x2
    // + x3 = 0.5 is given as (1, 1, 1, 0.5 / sqrt(3)).
    double a, b, c, d; // plane a x1 + b x2 + c x3 = d (before normalisation)
    // Lower corner first, then upper corner, in the order in which getCellVolumeInsideGbObject3D
    // takes them.
    double box[6];
    double exact; // volume below the plane
};
} // namespace

TEST(GbHalfSpaceTormel3D, fillLevelsVsExactVolumes)
{
    const double s3 = std::sqrt(3.0), s2 = std::sqrt(2.0);
    // A plane x1 + x2 + x3 = s with s up to the shortest edge cuts off a tetrahedron of volume s^3
    // / 6, so s = 0.5 gives 0.125 / 6. By symmetry s = 2.5 in the unit cell leaves out the same
    // tetrahedron at the opposite corner.
    const FillCase cases[] = {
        { "x3 = 0.5, one-dimensional", 0, 0, 1, 0.5, { 0, 0, 0, 1, 1, 1 }, 0.5 },
        { "x1 = 0.25, one-dimensional", 1, 0, 0, 0.25, { 0, 0, 0, 1, 1, 1 }, 0.25 },
        { "-x2 <= -0.75, one-dimensional", 0, -1, 0, -0.75, { 0, 0, 0, 1, 1, 1 }, 0.25 },
        { "x1 + x2 + x3 = 1.5, half", 1 / s3, 1 / s3, 1 / s3, 1.5 / s3, { 0, 0, 0, 1, 1, 1 }, 0.5 },
        { "x1 + x2 + x3 = 0.5, corner tetrahedron", 1, 1, 1, 0.5 / s3, { 0, 0, 0, 1, 1, 1 }, 0.125 / 6 },
        { "x1 + x2 + x3 = 2.5, all but a corner", 1, 1, 1, 2.5 / s3, { 0, 0, 0, 1, 1, 1 }, 1 - 0.125 / 6 },
        { "x1 + x2 + x3 = 1, corner tetrahedron of 1/6", 1, 1, 1, 1 / s3, { 0, 0, 0, 1, 1, 1 }, 1.0 / 6 },
        { "x1 + x2 = 1, two-dimensional half", 1, 1, 0, 1 / s2, { 0, 0, 0, 1, 1, 1 }, 0.5 },
        { "x1 + x2 = 0.5, two-dimensional triangle", 1, 1, 0, 0.5 / s2, { 0, 0, 0, 1, 1, 1 }, 0.125 },
        { "x2 - x3 <= 0.5, two-dimensional", 0, 1, -1, 0.5 / s2, { 0, 0, 0, 1, 1, 1 }, 1 - 0.125 },
        { "shifted cell of edge 0.1", 1, 1, 1, (3 * 2.0 + 0.15) / s3, { 2, 2, 2, 2.1, 2.1, 2.1 }, 0.001 * 0.5 },
        { "x1 = 0.5 in a 2 x 1 x 1 cell", 1, 0, 0, 0.5, { 0, 0, 0, 2, 1, 1 }, 0.5 },
        { "x1 + x3 = 1 in a 2 x 1 x 1 cell", 1, 0, 1, 1 / s2, { 0, 0, 0, 2, 1, 1 }, 0.5 },
        { "x1 + x2 + x3 = 0.5 in a 2 x 1 x 0.5 cell", 1, 1, 1, 0.5 / s3, { 0, 0, 0, 2, 1, 0.5 }, 0.125 / 6 },
        // beyond the plane: x1 from 2 - x2 - x3 to 2 over the x2-x3 face, volume 0.375
        { "x1 + x2 + x3 = 2 in a 2 x 1 x 0.5 cell", 1, 1, 1, 2 / s3, { 0, 0, 0, 2, 1, 0.5 }, 0.625 },
    };
    for (const FillCase &c : cases) {
        SCOPED_TRACE(c.what);
        GbHalfSpaceTormel3D plane(c.a, c.b, c.c, c.d);
        const double *x = c.box;
        EXPECT_NEAR(plane.getCellVolumeInsideGbObject3D(x[0], x[1], x[2], x[3], x[4], x[5]), c.exact, 1e-12);
    }
}

TEST(GbHalfSpaceTormel3D, obliquePlanesIntegrated)
{
    // No normal has a zero x3 part, which integratedVolume needs in order to divide by it; the
    // signs are mixed so that both of its branches run.
    const double normals[][3] = { { 1, 2, 3 }, { -0.3, 0.9, 0.2 }, { 0.05, -0.4, -1 } };
    const double lo[3] = { 0.5, -1.0, 2.0 }, hi[3] = { 1.5, 0.0, 3.0 };
    for (const auto &nRaw : normals) {
        const double len  = std::sqrt(nRaw[0] * nRaw[0] + nRaw[1] * nRaw[1] + nRaw[2] * nRaw[2]);
        const double n[3] = { nRaw[0] / len, nRaw[1] / len, nRaw[2] / len };
        // distances from below to above the cell
        double dmin = 1e300, dmax = -1e300;
        // The three bits of k pick one corner: k = 5 takes the upper x1, the lower x2 and the
        // upper x3. The smallest and largest n . x over all eight corners bound the distances at
        // which the plane touches the cell.
        for (int k = 0; k < 8; ++k) {
            const double s =
                n[0] * (k & 1 ? hi[0] : lo[0]) + n[1] * (k & 2 ? hi[1] : lo[1]) + n[2] * (k & 4 ? hi[2] : lo[2]);
            dmin = std::min(dmin, s);
            dmax = std::max(dmax, s);
        }
        for (int step = 0; step <= 10; ++step) {
            // Step 0 puts the plane through the lowest corner, where the volume is 0, and step 10
            // through the highest, where it is the whole cell of volume 1.
            const double d = dmin + (dmax - dmin) * (step / 10.0);
            // The raw normal goes in together with a d computed from the unit normal, since the
            // constructor scales the normal but not d.
            GbHalfSpaceTormel3D plane(nRaw[0], nRaw[1], nRaw[2], d);
            const double v = plane.getCellVolumeInsideGbObject3D(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
            // The tolerance allows for the midpoint rule with 400 x 400 columns, so it is far
            // wider than the 1e-12 used for the exact volumes.
            EXPECT_NEAR(v, integratedVolume(n, d, lo, hi, 400), 2e-5) << "normal " << nRaw[0] << " d " << d;
        }
    }
}

TEST(GbHalfSpaceTormel3D, cellsWhollyBelowOrAbove)
{
    GbHalfSpaceTormel3D plane(0, 0, 1, 1);
    // The cell ends at x3 = 0.5, below the plane, so the full product of its edges 2, 3 and 2.5 is
    // expected without rounding error.
    EXPECT_EQ(plane.getCellVolumeInsideGbObject3D(0, 0, -2, 2, 3, 0.5), 2 * 3 * 2.5);
    EXPECT_EQ(plane.getCellVolumeInsideGbObject3D(0, 0, 1.5, 1, 1, 2), 0.0);
}

TEST(GbHalfSpaceTormel3D, constructorsUnitNormal)
{
    GbHalfSpaceTormel3D fromFour(0, 0, 2, 1); // d is not divided by |(a, b, c)|
    EXPECT_EQ(fromFour.getNormal().X3(), 1.0);
    EXPECT_EQ(fromFour.getDistance(), 1.0);
    // A point on the plane counts as inside, while one 1e-9 above it is already out, so any
    // tolerance in the test has to be smaller than that.
    EXPECT_TRUE(fromFour.isPointInGbObject3D(5, 5, 1.0));
    EXPECT_FALSE(fromFour.isPointInGbObject3D(5, 5, 1.0 + 1e-9));

    GbHalfSpaceTormel3D fromNine(0, 0, 1, 1, 0, 1, 0, 1, 1); // normal (P1 - P0) x (P2 - P0) = +x3
    EXPECT_NEAR(fromNine.getNormal().X3(), 1.0, 1e-15);
    EXPECT_NEAR(fromNine.getDistance(), 1.0, 1e-15);

    GbPoint3D p0(0, 0, 1), p1(1, 0, 1), p2(0, 1, 1);
    GbHalfSpaceTormel3D fromPoints(&p0, &p1, &p2);
    EXPECT_NEAR(fromPoints.getNormal().X3(), 1.0, 1e-15);
    GbTriangle3D triangle(new GbPoint3D(0, 0, 2), new GbPoint3D(1, 0, 2), new GbPoint3D(0, 1, 2));
    GbHalfSpaceTormel3D fromTriangle(&triangle);
    EXPECT_NEAR(fromTriangle.getDistance(), 2.0, 1e-15);
    triangle.finalize();

    GbPoint3D q1(1, 0, 0), q2(1, 1, 0); // vertical plane x1 = 1, normal (x2 direction) x x3 = +x1
    GbHalfSpaceTormel3D fromTwo(&q1, &q2);
    EXPECT_NEAR(fromTwo.getNormal().X1(), 1.0, 1e-15);
    EXPECT_NEAR(fromTwo.getDistance(), 1.0, 1e-15);
    bool flag = true;
    EXPECT_TRUE(fromTwo.isPointInGbObject3D(0.5, 7, 9, flag));
    EXPECT_TRUE(flag); // left untouched
}

TEST(GbHalfSpaceTormel3D, degenerateInputIsRefused)
{
    const std::string msg = "the points do not span a plane: the normal vanishes";
    EXPECT_TRUE(throwsWith([] { GbHalfSpaceTormel3D h(0, 0, 0, 1, 1, 1, 2, 2, 2); }, ubMessage(msg)));
    // Collinear points stay refused when they lie very close together.
    EXPECT_TRUE(throwsWith([] { GbHalfSpaceTormel3D h(0, 0, 0, 1e-9, 1e-9, 1e-9, 3e-9, 3e-9, 3e-9); }, ubMessage(msg)));
    // The first two points coincide, so one of the two edges is zero.
    EXPECT_TRUE(throwsWith([] { GbHalfSpaceTormel3D h(1, 1, 1, 1, 1, 1, 0, 0, 0); }, ubMessage(msg)));
    // A zero normal given directly is refused with the same message as points that span no plane.
    EXPECT_TRUE(throwsWith([] { GbHalfSpaceTormel3D h(0, 0, 0, 1); }, ubMessage(msg)));
    // One point lies straight above the other, so their direction crossed with the x3 axis
    // vanishes.
    GbPoint3D a(1, 1, 0), b(1, 1, 5);
    EXPECT_TRUE(throwsWith([&] { GbHalfSpaceTormel3D h(&a, &b); }, ubMessage(msg)));
    // a small but proper triangle is accepted
    GbHalfSpaceTormel3D small(0, 0, 0, 1e-9, 0, 0, 0, 1e-9, 0);
    // The raw cross product is only about 1e-18 long, so a fixed threshold such as 1e-12 would
    // wrongly refuse this triangle along with the collinear points above.
    EXPECT_NEAR(small.getNormal().X3(), 1.0, 1e-12);
}

TEST(GbHalfSpaceTormel3D, clippingASegment)
{
    GbHalfSpaceTormel3D plane(0, 0, 1, 1);
    GbPoint3D a(0, 0, 0), b(0, 0, 2), c(0, 0, 3);
    // The caller owns the clipped line. Its points need the finalize call below, because deleting
    // a line leaves them alive.
    std::unique_ptr<GbLine3D> line(plane.createClippedLine3D(a, b));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getPoint1()->getX3Coordinate(), 0.0);
    EXPECT_NEAR(line->getPoint2()->getX3Coordinate(), 1.0, 1e-15);
    line->finalize();
    // The result keeps the direction of the segment, so the cut point now comes first.
    std::unique_ptr<GbLine3D> reversed(plane.createClippedLine3D(b, a));
    ASSERT_NE(reversed, nullptr);
    EXPECT_NEAR(reversed->getPoint1()->getX3Coordinate(), 1.0, 1e-15);
    EXPECT_EQ(reversed->getPoint2()->getX3Coordinate(), 0.0);
    reversed->finalize();
    // Both ends lie beyond the plane, and the answer is null, not an empty line.
    EXPECT_EQ(plane.createClippedLine3D(b, c), nullptr);
}

TEST(GbHalfSpaceTormel3D, fixedAnswers)
{
    GbHalfSpaceTormel3D plane(0, 0, 1, 0.5);
    // Callers that clone through the base class have to expect null here.
    EXPECT_EQ(plane.clone(), nullptr);
    EXPECT_EQ(plane.getCreator(), nullptr);
    EXPECT_EQ(plane.getTypeID(), "GbHalfSpaceTormel3D");
    EXPECT_EQ(plane.getX1Minimum(), -99999.0);
    // The bounds are fixed numbers: x3 still reaches to 99999 although the plane ends the half
    // space at 0.5.
    EXPECT_EQ(plane.getX3Maximum(), 99999.0);
    EXPECT_EQ(plane.getX2Centroid(), 0.0);
    EXPECT_EQ(plane.toString(), "GbHalfSpaceTormel3D:    Distance   0.5 Norm vec   0 0 1");
    std::vector<GbTriangle3D *> triangles = plane.getSurfaceTriangleSet();
    ASSERT_EQ(triangles.size(), 1u);
    EXPECT_EQ(triangles[0]->getPoint2()->getX1Coordinate(), 1.0);
    // The caller owns the triangles in the set and releases the points before the triangle that
    // holds them.
    triangles[0]->finalize();
    delete triangles[0];
}
