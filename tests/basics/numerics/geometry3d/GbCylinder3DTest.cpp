/*
 * Pins down the behaviour of GbCylinder3D, a solid whose axis has to run parallel to a coordinate
 * axis, against values worked out by hand. Many tests share one small fixture cylinder and walk a
 * local table of cases, so a new case is usually one more row. Point, clipping and ray queries are
 * also checked against each other on a pipe inside a grid of nodes, where they must name the same
 * wall point. Triangles are first copied into plain corner values and freed, then compared by
 * position, node index and winding. Later tests cover what survives a refused change, who deletes
 * the axis, and what is appended to vectors the caller passes in.
 */
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GeometryTestHelpers.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileOutputASCII.h"
#include "basics/utilities/UbMath.h"
#include "numerics/geometry3d/GbCylinder3D.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"
#include "numerics/geometry3d/GbVector3D.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "support/ThrownMessage.h"

namespace
{
// Text expected when the axis is diagonal. Construction, setPoint2 and both point queries are
// checked against this same constant, so a changed wording in one of them shows up here.
const std::string NOT_PARALLEL =
    "derzeit nur zu Achsen orthogonale Zylinder erlaubt... isPointInObject3D funzt sonst ned";

/// The cylinder of the cases: axis (1,2,3)-(5,2,3), radius 0.5, given with reversed corners and radius.
class Cylinder : public ::testing::Test
{
protected:
    // Finalizes the cylinder after the test body and before its destructor runs. Locals of the
    // test body are already gone by then, so an observer declared there has to be removed from cyl
    // first.
    void TearDown() override { cyl.finalize(); }
    GbCylinder3D cyl{ 5, 2, 3, 1, 2, 3, -0.5 };
};

// Compares a point by coordinates within tol. A null pointer ends this helper, not the calling
// test, because ASSERT_NE merely returns from the function it stands in; this is also why the
// helper must return void.
void expectPoint(GbPoint3D *p, double x1, double x2, double x3, double tol = 1e-14)
{
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->getX1Coordinate(), x1, tol);
    EXPECT_NEAR(p->getX2Coordinate(), x2, tol);
    EXPECT_NEAR(p->getX3Coordinate(), x3, tol);
}

// Frees a line handed out by createClippedLine3D, which the caller owns. Null is accepted so that
// rows without an intersection can take the same path as the others.
void deleteLine(GbLine3D *line)
{
    if (!line) return;
    line->finalize();
    delete line;
}
} // namespace

TEST(GbCylinder3DConstruction, DefaultAndCorners)
{
    // A cylinder without arguments has zero length and radius, yet it already counts as parallel
    // to x1 and not as an invalid axis.
    GbCylinder3D def;
    EXPECT_EQ(def.getCylinderType(), GbCylinder3D::X1PARALLEL);
    EXPECT_EQ(def.getRadius(), 0.0);
    EXPECT_EQ(def.getHeight(), 0.0);
    for (double v : { def.getX1Minimum(), def.getX1Maximum(), def.getX2Centroid(), def.getX3Maximum() })
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(def.getName(), "cylinder");
    EXPECT_EQ(def.getTypeID(), "GbCylinder3D");
    def.finalize();

    // The coordinate constructor sorts the ends, so point1 becomes the one with x1 = 1, and drops
    // the sign of the radius. The radius widens the extents across the axis but not along it: x2
    // runs from 2 - 0.5 = 1.5 to 2.5, while x1 stays at 1 to 5 and gives the height 4.
    GbCylinder3D c(5, 2, 3, 1, 2, 3, -0.5);
    expectPoint(c.getPoint1(), 1, 2, 3);
    expectPoint(c.getPoint2(), 5, 2, 3);
    EXPECT_EQ(c.getRadius(), 0.5);
    EXPECT_EQ(c.getCylinderType(), GbCylinder3D::X1PARALLEL);
    EXPECT_EQ(c.getHeight(), 4.0);
    EXPECT_EQ(c.getX1Minimum(), 1.0);
    EXPECT_EQ(c.getX2Minimum(), 1.5);
    EXPECT_EQ(c.getX3Minimum(), 2.5);
    EXPECT_EQ(c.getX1Maximum(), 5.0);
    EXPECT_EQ(c.getX2Maximum(), 2.5);
    EXPECT_EQ(c.getX3Maximum(), 3.5);
    EXPECT_EQ(c.getX1Centroid(), 3.0);
    EXPECT_EQ(c.getX2Centroid(), 2.0);
    EXPECT_EQ(c.getX3Centroid(), 3.0);
    // With start position 0, rfind can match at index 0 or not at all, so this is a test for the
    // prefix.
    EXPECT_EQ(c.toString().rfind("GbCylinder3D[line=GbLine3D[", 0), 0u);
    EXPECT_NE(c.toString().find(", r=0.5]"), std::string::npos);
    c.finalize();

    GbCylinder3D x3(0, 0, 1, 0, 0, -1, 2);
    EXPECT_EQ(x3.getCylinderType(), GbCylinder3D::X3PARALLEL);
    x3.finalize();
    GbCylinder3D x2(new GbPoint3D(0, 4, 0), new GbPoint3D(0, -1, 0), -1.0);
    EXPECT_EQ(x2.getCylinderType(), GbCylinder3D::X2PARALLEL);
    EXPECT_EQ(x2.getRadius(), -1.0); // stored unchanged from points
    x2.finalize();
}

// Both the coordinate and the point constructor must refuse an axis that runs along two
// coordinates at once.
TEST(GbCylinder3DConstruction, DiagonalAxisRefused)
{
    EXPECT_TRUE(throwsWith([] { GbCylinder3D c(0, 0, 0, 1, 1, 0, 1); }, ubMessage(NOT_PARALLEL)));
    EXPECT_TRUE(
        throwsWith([] { GbCylinder3D c(new GbPoint3D(0, 0, 0), new GbPoint3D(1, 0, 1), 1); }, ubMessage(NOT_PARALLEL)));
}

TEST_F(Cylinder, PointTests)
{
    // The two expectations are independent. A point in the plane of a cap but outside the radius,
    // such as (1,4,3), is reported on the boundary although it is not inside.
    struct Case {
        double x1, x2, x3;
        bool inside;
        bool boundary;
    };
    // The offsets bracket a tolerance of 1e-11: 0.5e-11 beyond the wall still counts as inside and
    // on the boundary, 2e-11 beyond it counts as neither, and 2e-11 before it is inside without
    // touching the boundary.
    const Case cases[] = {
        { 3, 2.5, 3, true, true },           // mantle
        { 3, 2, 3, true, false },            // axis
        { 1, 2, 3, true, true },             // cap plane
        { 1, 4, 3, false, true },            // cap plane, outside the radius
        { 0.99, 2, 3, false, false },        // beyond the cap
        { 3, 2.5 + 0.5e-11, 3, true, true }, // within the tolerance of the mantle
        { 3, 2.5 + 2e-11, 3, false, false }, // beyond it
        { 5 + 0.5e-11, 2, 3, true, true },   // within the tolerance of a cap
        { 5 + 2e-11, 2, 3, false, false },   // beyond it
        { 3, 2, 3.5 - 2e-11, true, false },  // just inside the mantle
    };
    for (const Case &c : cases) {
        // Starts from the opposite of the expected value, so a query that leaves the flag
        // unwritten fails in both directions.
        bool flag = !c.boundary;
        EXPECT_EQ(cyl.isPointInGbObject3D(c.x1, c.x2, c.x3, flag), c.inside) << c.x1 << " " << c.x2 << " " << c.x3;
        EXPECT_EQ(flag, c.boundary) << c.x1 << " " << c.x2 << " " << c.x3;
        // The overload without a flag has to give the same answer as the one with it.
        EXPECT_EQ(cyl.isPointInGbObject3D(c.x1, c.x2, c.x3), c.inside) << c.x1 << " " << c.x2 << " " << c.x3;
    }
}

TEST_F(Cylinder, CellTests)
{
    struct Case {
        double a[3], b[3];
        bool inside, cutting, insideOrCutting;
    };
    // Across the axis, the nearest point of the cell to the circle decides. With centre (2,3) in
    // x2 and x3, a cell reaching x2 = 1.5 is 0.5 away, equal to the radius, and cuts; one reaching
    // 1.4 is 0.6 away and misses. A cell that swallows the cylinder counts as cutting, not as
    // inside, and the third column is the union of the first two.
    const Case cases[] = {
        { { 0, 0, 0 }, { 2, 1.5, 3 }, false, true, true }, // touches the circle at distance 0.5
        { { 0, 0, 0 }, { 2, 1.4, 3 }, false, false, false },
        { { 6, 0, 0 }, { 7, 5, 5 }, false, false, false },       // beyond the caps
        { { 2, 1.9, 2.9 }, { 4, 2.1, 3.1 }, true, false, true }, // wholly inside
        { { 0, 0, 0 }, { 6, 4, 6 }, false, true, true },         // holds the whole cylinder
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cyl.isCellInsideGbObject3D(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]), c.inside);
        EXPECT_EQ(cyl.isCellCuttingGbObject3D(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]), c.cutting);
        EXPECT_EQ(cyl.isCellInsideOrCuttingGbObject3D(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]),
                  c.insideOrCutting);
    }
    // This cell lies outside the cylinder, yet the answer is -1 and not 0, so the result cannot be
    // used as a volume.
    EXPECT_EQ(cyl.getCellVolumeInsideGbObject3D(0, 0, 0, 1, 1, 1), -1.0);
}

TEST_F(Cylinder, ClippedLinesInOrder)
{
    // The expected ends a and b are compared in order; they are unused where none is set and a
    // null line is expected.
    struct Case {
        double p1[3], p2[3];
        bool none;
        double a[3], b[3];
    };
    // The order of the ends follows the search, not the direction of the link. In the first row x2
    // = 4t meets the mantle at t = 0.375 and 0.625, and the larger root comes first, giving 2.5
    // before 1.5. In the last row x2 = 1.5 + 1.5t reaches 2.5 at t = 2/3, where x1 = 4, and the
    // cap x1 = 1 is crossed at t = 1/6, where x2 = 1.75. Null is returned for a link wholly inside
    // as well as for one wholly outside, so it does not tell the two apart.
    const Case cases[] = {
        { { 3, 0, 3 }, { 3, 4, 3 }, false, { 3, 2.5, 3 }, { 3, 1.5, 3 } },      // larger root first
        { { 0, 2, 3 }, { 6, 2, 3 }, false, { 1, 2, 3 }, { 5, 2, 3 } },          // along the axis, through both caps
        { { 2, 2, 3 }, { 4, 2, 3 }, true, {}, {} },                             // wholly inside
        { { 3, 2, 3 }, { 3, 4, 3 }, false, { 3, 2.5, 3 }, { 3, 2, 3 } },        // from inside out
        { { 3, 3, 3 }, { 3, 4, 3 }, true, {}, {} },                             // wholly outside
        { { 4, 2, 3 }, { 6, 3, 3 }, false, { 5, 2.5, 3 }, { 4, 2, 3 } },        // leaves through the rim
        { { 0, 1.5, 3 }, { 6, 3.0, 3 }, false, { 4, 2.5, 3 }, { 1, 1.75, 3 } }, // mantle found before the cap
    };
    for (const Case &c : cases) {
        GbPoint3D p1(c.p1[0], c.p1[1], c.p1[2]), p2(c.p2[0], c.p2[1], c.p2[2]);
        GbLine3D *line = cyl.createClippedLine3D(p1, p2);
        SCOPED_TRACE(p1.toString() + " - " + p2.toString());
        if (c.none) {
            EXPECT_EQ(line, nullptr);
        } else {
            ASSERT_NE(line, nullptr);
            expectPoint(line->getPoint1(), c.a[0], c.a[1], c.a[2]);
            expectPoint(line->getPoint2(), c.b[0], c.b[1], c.b[2]);
            // A link starting inside ends with the coordinates of p1, but the line must hold a
            // point of its own: p1 lives on the stack, while the line is deleted below.
            EXPECT_NE(line->getPoint2(), &p1);
        }
        deleteLine(line);
        EXPECT_EQ(p1.getX1Coordinate(), c.p1[0]); // arguments untouched
    }
}

TEST(GbCylinder3DClipping, GrazingRimDoesNotThrow)
{
    // near-tangent links through the rim: mantle and cap crossings differ by more than 1e-11
    struct Case {
        double axis[6], r, p1[3], p2[3];
    };
    // In both rows p1 lies between the caps but slightly outside the mantle, about 1.0993 from the
    // axis against a radius of 1.0925 in the first, and p2 lies beyond the upper cap. The link
    // thus cuts off a tiny piece at the rim. The digits are given in full because rounding them
    // could move the crossings away from that near-tangent position.
    const Case cases[] = {
        { { 7.4812406656213533, 3.4838776710495365, 3.9653735317226846, 26.722594760940417, 3.4838776710495365,
            3.9653735317226846 },
          1.0925234211472958,
          { 26.290818077057686, 3.6657745431101403, 5.0495016745340839 },
          { 27.592198402964158, 4.0189578701706266, 4.9490208983080954 } },
        { { 0.0088546474230801978, 4.6087194454270257, 5.230683565059894, 4.0703998837469505, 4.6087194454270257,
            5.230683565059894 },
          1.9108362050255847,
          { 3.9292947437786001, 3.86064535243825, 3.4306627090149968 },
          { 4.1814688126601451, 4.5361256408706065, 3.2972884257849788 } },
    };
    for (const Case &c : cases) {
        GbCylinder3D cyl(c.axis[0], c.axis[1], c.axis[2], c.axis[3], c.axis[4], c.axis[5], c.r);
        GbPoint3D p1(c.p1[0], c.p1[1], c.p1[2]), p2(c.p2[0], c.p2[1], c.p2[2]);
        GbLine3D *line = nullptr;
        EXPECT_NO_THROW(line = cyl.createClippedLine3D(p1, p2));
        ASSERT_NE(line, nullptr);
        // Both ends must lie on the mantle. The tolerance is wider than for ordinary crossings,
        // since a nearly tangent line makes the roots sensitive to rounding.
        for (GbPoint3D *end : { line->getPoint1(), line->getPoint2() }) {
            double d =
                cyl.getLine()->getDistance(end->getX1Coordinate(), end->getX2Coordinate(), end->getX3Coordinate());
            EXPECT_NEAR(d, c.r, 1e-9);
        }
        deleteLine(line);
        cyl.finalize();
    }
}

// The factor counts in lengths of the given vector, so p + factor * r is the wall point, and -1
// stands for no hit.
TEST_F(Cylinder, RayFactors)
{
    struct Case {
        double p[3], r[3];
        double expected;
    };
    // The nearer wall wins: from (3,2,3) along (8,1,0) the cap plane x1 = 5 is reached at 2/8 =
    // 0.25, before the mantle at 0.5. The last row starts at x3 = 3.2 and needs 0.7 to reach 2.5,
    // which a vector of length 2 covers at 0.35. A ray parallel to the axis reports -1 when it
    // starts inside, although a cap lies ahead, but finds that cap when it starts outside.
    const Case cases[] = {
        { { 3, 2, 3 }, { 0, 1, 0 }, 0.5 },     // mantle from the axis
        { { 3, 2, 3 }, { 1, 1, 0 }, 0.5 },     // mantle before the cap plane
        { { 3, 2, 3 }, { 8, 1, 0 }, 0.25 },    // cap plane before the mantle
        { { 3, 2, 3 }, { 4, 0, 0 }, -1 },      // parallel to the axis
        { { 5, 2, 3 }, { 1, 0, 0 }, -1 },      // leaves through its own cap plane
        { { 0, 2, 3 }, { 1, 0, 0 }, 1 },       // cap disc from outside
        { { 3, 2, 3 }, { 0, 0, 0 }, -1 },      // no direction
        { { 3, 2, 1 }, { 0, 0, 1 }, 1.5 },     // mantle from outside
        { { 3, 2, 1 }, { 0, 0, -1 }, -1 },     // pointing away
        { { 3, 2, 3.2 }, { 0, 0, -2 }, 0.35 }, // off the axis, vector not normalised
    };
    EXPECT_FALSE(cyl.hasRaytracing());
    EXPECT_TRUE(cyl.raytracingSupportsPointsInside());
    for (const Case &c : cases)
        EXPECT_NEAR(cyl.getIntersectionRaytraceFactor(c.p[0], c.p[1], c.p[2], c.r[0], c.r[1], c.r[2]), c.expected,
                    1e-14)
            << "from (" << c.p[0] << "," << c.p[1] << "," << c.p[2] << ") along (" << c.r[0] << "," << c.r[1] << ","
            << c.r[2] << ")";
}

TEST(GbCylinder3DPipe, LinksMeetWallAtClippedEnds)
{
    // a pipe along x1 used from inside: for every fluid node and non-axial link the ray factor
    // lands on the mantle or a cap and agrees with the end of the clipped link
    GbCylinder3D pipe(-0.3, 0.5, 0.5, 2.3, 0.5, 0.5, 0.37);
    const double dx = 0.1;
    int hits        = 0;
    for (int i = -4; i <= 27; i++)
        for (int j = -1; j <= 11; j++)
            for (int k = -1; k <= 11; k++) {
                const double x1 = i * dx, x2 = j * dx, x3 = k * dx;
                // Nodes on the wall are left out as well, so the links that follow start strictly
                // inside.
                bool onWall = false;
                if (!pipe.isPointInGbObject3D(x1, x2, x3, onWall) || onWall) continue; // solid node
                for (int e1 = -1; e1 <= 1; e1++)
                    for (int e2 = -1; e2 <= 1; e2++)
                        for (int e3 = -1; e3 <= 1; e3++) {
                            if (e1 == 0 && e2 == 0 && e3 == 0) continue;
                            const double len = std::sqrt(double(e1 * e1 + e2 * e2 + e3 * e3));
                            // The direction is normalised, so the factor is a distance; dividing
                            // by the link length turns it into a fraction of the link. For e =
                            // (1,1,0) the link is about 0.1414 long, and a wall at distance 0.07
                            // gives q of about 0.495.
                            const double q =
                                pipe.getIntersectionRaytraceFactor(x1, x2, x3, e1 / len, e2 / len, e3 / len) /
                                (len * dx);
                            // Axial links get the factor -1 from inside, here divided by the link
                            // length like the others. Exact comparison works because the expected
                            // value is formed by the same division.
                            if (e2 == 0 && e3 == 0) {
                                EXPECT_EQ(q, -1.0 / (len * dx));
                                continue;
                            }
                            // Drops links without a hit and those whose neighbour node comes
                            // before the wall. What remains has the wall between the two nodes, or
                            // on the second one within rounding.
                            if (!(q > 1e-11 && q <= 1.0 + 1e-11)) continue;
                            hits++;
                            // The step uses e * dx and not the unit vector, since q is already a
                            // fraction of the whole link.
                            const double w1 = x1 + q * e1 * dx, w2 = x2 + q * e2 * dx, w3 = x3 + q * e3 * dx;
                            bool wallFlag = false;
                            EXPECT_TRUE(pipe.isPointInGbObject3D(w1, w2, w3, wallFlag));
                            EXPECT_TRUE(wallFlag) << w1 << " " << w2 << " " << w3;

                            GbPoint3D a(x1, x2, x3), b(x1 + e1 * dx, x2 + e2 * dx, x3 + e3 * dx);
                            GbLine3D *clipped = pipe.createClippedLine3D(a, b);
                            ASSERT_NE(clipped, nullptr);
                            // The link starts inside, so the wall crossing is the first end of the
                            // clipped line. The two methods compute it separately, hence the wider
                            // tolerance.
                            expectPoint(clipped->getPoint1(), w1, w2, w3, 1e-11);
                            deleteLine(clipped);
                        }
            }
    // Guards against an empty run: without it the test would pass even if the filters above
    // skipped all links.
    EXPECT_GT(hits, 1000);
    pipe.finalize();
}

// Scaling works about the centre: x1 from 1 to 5 around 3 becomes -1 to 7 with factor 2, and the
// radius becomes 0.5 * 3 = 1.5. The two factors across the axis must be equal, as the
// cross-section has to stay a circle.
TEST_F(Cylinder, ScalingAndItsRefusal)
{
    cyl.scale(2, 3, 3);
    EXPECT_EQ(cyl.getRadius(), 1.5);
    expectPoint(cyl.getPoint1(), -1, 2, 3);
    expectPoint(cyl.getPoint2(), 7, 2, 3);
    EXPECT_EQ(cyl.getX1Minimum(), -1.0);
    EXPECT_EQ(cyl.getX2Minimum(), 0.5);
    EXPECT_EQ(cyl.getX3Minimum(), 1.5);
    EXPECT_EQ(cyl.getX1Maximum(), 7.0);
    EXPECT_EQ(cyl.getX2Maximum(), 3.5);
    EXPECT_EQ(cyl.getX3Maximum(), 4.5);

    EXPECT_TRUE(
        throwsWith([&] { cyl.scale(1, 2, 3); }, ubMessage("|| to x1 -> different scaling sx2 and sx3 not possible")));
    // A refused scaling must leave the radius and the axis as they were, not half changed.
    EXPECT_EQ(cyl.getRadius(), 1.5);
    expectPoint(cyl.getPoint1(), -1, 2, 3);

    GbCylinder3D x2(0, 0, 0, 0, 1, 0, 1), x3(0, 0, 0, 0, 0, 1, 1);
    EXPECT_TRUE(
        throwsWith([&] { x2.scale(1, 2, 3); }, ubMessage("|| to x2 -> different scaling sx1 and sx3 not possible")));
    EXPECT_TRUE(
        throwsWith([&] { x3.scale(1, 3, 2); }, ubMessage("|| to x3 -> different scaling sx1 and sx2 not possible")));
    x2.finalize();
    x3.finalize();
}

// setPoint2 throws, but the cylinder stays marked as not parallel afterwards. From then on the two
// cell queries checked here answer false, while point, clipping, ray, scaling and triangulation
// calls throw.
TEST_F(Cylinder, LaterDiagonalAxisRefusesQueries)
{
    EXPECT_TRUE(throwsWith([&] { cyl.setPoint2(5, 3, 3); }, ubMessage(NOT_PARALLEL)));
    EXPECT_EQ(cyl.getCylinderType(), GbCylinder3D::NOTPARALLELTOAXIS);
    EXPECT_EQ(cyl.getX1Maximum(), 5.0); // old cached values

    bool flag = false;
    EXPECT_TRUE(throwsWith([&] { cyl.isPointInGbObject3D(3, 2, 3); }, ubMessage(NOT_PARALLEL)));
    EXPECT_TRUE(throwsWith([&] { cyl.isPointInGbObject3D(3, 2, 3, flag); }, ubMessage(NOT_PARALLEL)));
    EXPECT_FALSE(cyl.isCellInsideOrCuttingGbObject3D(0, 0, 0, 6, 6, 6));
    EXPECT_FALSE(cyl.isCellCuttingGbObject3D(0, 0, 0, 6, 6, 6));
    GbPoint3D a(0, 0, 0), b(1, 1, 1);
    EXPECT_TRUE(throwsWith([&] { cyl.createClippedLine3D(a, b); },
                           ubMessage("funktioniert derzeit nur mit achsenparallelen Zylindern")));
    EXPECT_TRUE(throwsWith([&] { cyl.getIntersectionRaytraceFactor(3, 2, 3, 0, 1, 0); },
                           ubMessage("funzt nur bei achsen parallelem cylinder")));
    EXPECT_TRUE(throwsWith([&] { cyl.scale(2, 2, 2); }, ubMessage("unknown direction")));

    // Filled beforehand so the sizes checked below show that the refusal comes before anything is
    // appended or cleared.
    std::vector<UbTupleFloat3> nodes(2);
    std::vector<UbTupleInt3> triangles(1);
    EXPECT_TRUE(throwsWith([&] { cyl.getSurfaceTriangleSet(); }, ubMessage("cylinder not axis prallel")));
    EXPECT_TRUE(
        throwsWith([&] { cyl.addSurfaceTriangleSet(nodes, triangles); }, ubMessage("cylinder not axis prallel")));
    EXPECT_TRUE(throwsWith([&] { cyl.addSurfaceTriangleSetSegments(nodes, triangles, 4, 4); },
                           ubMessage("cylinder not axis prallel")));
    EXPECT_EQ(nodes.size(), 2u);
    EXPECT_EQ(triangles.size(), 1u);

    // A valid end point is enough to recover: the type and the cached extents are computed anew,
    // without building another cylinder.
    cyl.setPoint2(7, 2, 3); // parallel again
    EXPECT_EQ(cyl.getCylinderType(), GbCylinder3D::X1PARALLEL);
    EXPECT_EQ(cyl.getX1Maximum(), 7.0);
}

TEST_F(Cylinder, ObserversAndLine)
{
    CountingObserver observer;
    cyl.addObserver(&observer);
    // The setter drops the sign as the coordinate constructor does, updates the extents (2 + 0.7 =
    // 2.7) and notifies once.
    cyl.setRadius(-0.7);
    EXPECT_EQ(cyl.getRadius(), 0.7);
    EXPECT_EQ(cyl.getX2Maximum(), 2.7);
    EXPECT_EQ(observer.changed, 1);
    cyl.translate(1, 0, 0); // recomputes, notifies nobody of its own
    EXPECT_EQ(cyl.getX1Minimum(), 2.0);
    // Needed because observer is destroyed at the end of this body, before TearDown finalizes the
    // cylinder.
    cyl.removeObserver(&observer);

    GbLine3D *axis = cyl.getLine();
    // The cylinder registers itself as an observer of its axis line.
    EXPECT_TRUE(axis->isObservedBy(&cyl));
    EXPECT_TRUE(throwsWith(
        [] {
            // After finalize() the axis is gone, so a setter has to throw and not write through a
            // missing point.
            GbCylinder3D c;
            c.finalize();
            c.setPoint1(1, 2, 3);
        },
        ubMessage("line has no point1")));
}

// The axis line and its points go with the cylinder, whether or not finalize() was called.
TEST(CylinderOwnership, AxisDeletedWithCylinder)
{
    // One way of building a cylinder. make is a plain function pointer, so the lambdas in the
    // table must not capture anything.
    struct Row {
        const char *what;
        GbCylinder3D *(*make)();
        bool finalizeFirst;
    };
    const Row rows[] = {
        { "from coordinates", [] { return new GbCylinder3D(0, 0, 0, 1, 0, 0, 0.5); }, false },
        { "from points", [] { return new GbCylinder3D(new GbPoint3D(0, 0, 0), new GbPoint3D(0, 2, 0), 0.5); }, false },
        { "from a line",
          [] { return new GbCylinder3D(new GbLine3D(new GbPoint3D(0, 0, 0), new GbPoint3D(0, 0, 3)), 1.0); }, false },
        { "copy",
          [] {
              // original is destroyed when the lambda returns. A copy sharing its axis would be
              // left with a deleted line, so this row requires the copy to have its own.
              GbCylinder3D original(0, 0, 0, 1, 0, 0, 0.5);
              return new GbCylinder3D(&original);
          },
          false },
        { "finalized first", [] { return new GbCylinder3D(0, 0, 0, 1, 0, 0, 0.5); }, true },
    };
    for (const Row &row : rows) {
        GbCylinder3D *c = row.make();
        // One watcher is attached to the line and to both end points, so a full clean-up adds up
        // to three deletions. It must be attached before finalize(), which already releases the
        // axis, and it outlives the cylinder because delete runs inside the same loop pass.
        CountingObserver watcher;
        c->getLine()->addObserver(&watcher);
        c->getPoint1()->addObserver(&watcher);
        c->getPoint2()->addObserver(&watcher);
        if (row.finalizeFirst) c->finalize();
        delete c;
        // Still three for the finalized row: the destructor must not delete the axis a second
        // time.
        EXPECT_EQ(watcher.deleted, 3) << row.what;
    }
}

TEST_F(Cylinder, FactoryRoundTrip)
{
    const std::string dir = "geometry3d_objects_test";
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/cylinder.txt";
    {
        // The inner block ends the life of the output file before the same file is opened for
        // reading.
        UbFileOutputASCII out(file);
        cyl.write(&out);
    }
    UbFileInputASCII in(file);
    std::unique_ptr<GbObject3D> o(GbObject3DFactory::getInstance()->createGbObject3D(&in));
    // The factory picks the class from what the file says, so the cast checks that choice. r
    // merely borrows the object, which stays owned by o.
    auto *r = dynamic_cast<GbCylinder3D *>(o.get());
    ASSERT_NE(r, nullptr);
    expectPoint(r->getPoint1(), 1, 2, 3);
    expectPoint(r->getPoint2(), 5, 2, 3);
    EXPECT_EQ(r->getRadius(), 0.5);
    EXPECT_EQ(r->getCylinderType(), GbCylinder3D::X1PARALLEL);
    EXPECT_EQ(r->getX3Maximum(), 3.5);
    r->finalize();

    std::unique_ptr<GbCylinder3D> copy(cyl.clone());
    // The clone needs a separate axis; otherwise finalizing it would take the line away from the
    // fixture's cylinder.
    EXPECT_NE(copy->getLine(), cyl.getLine());
    expectPoint(copy->getPoint2(), 5, 2, 3);
    EXPECT_EQ(copy->getRadius(), 0.5);
    EXPECT_EQ(copy->getName(), "cylinder");
    copy->finalize();
}

// ---- surface triangulation ----

namespace
{
// Corners of one triangle held by value, so they stay usable after the triangle object is gone.
struct Tri {
    GbVector3D c[3];
};

// Copies the corners out and deletes the triangles on the way. The pointers left in the passed
// vector dangle afterwards, so the caller must not use them again; the order of the triangles is
// kept.
std::vector<Tri> corners(std::vector<GbTriangle3D *> &triangles)
{
    std::vector<Tri> out;
    for (GbTriangle3D *t : triangles) {
        Tri tri;
        for (int i = 0; i < 3; i++)
            tri.c[i] = GbVector3D(t->getPoint(i)->getX1Coordinate(), t->getPoint(i)->getX2Coordinate(),
                                  t->getPoint(i)->getX3Coordinate());
        out.push_back(tri);
        t->finalize();
        delete t;
    }
    return out;
}
} // namespace

// The height 4 is cut into 20 bands of 0.2 and the circle into 40 steps of pi/20, with two
// triangles per field: 20 * 40 * 2 = 1600. The caps use the band height as ring width, so radius
// 0.5 gives two full rings per cap, and 2 caps * 2 rings * 40 * 2 = 320 more.
TEST_F(Cylinder, TriangulationCountsAndFirstTriangles)
{
    std::vector<GbTriangle3D *> set = cyl.getSurfaceTriangleSet();
    ASSERT_EQ(set.size(), 1920u); // 1600 mantle, two rings of 160
    std::vector<Tri> t = corners(set);

    const double dphi = UbMath::PI / 20.0;
    // The sweep starts at 2 pi, not at 0. Corner 1 of the first triangle sits at that start angle,
    // where sine 0 and cosine 1 give x2 = 2 and x3 = 3.5; corner 0 is one step further.
    const double phi2 = 2.0 * UbMath::PI + dphi;
    EXPECT_NEAR(t[0].c[0].X1(), 1.2, 1e-14);
    EXPECT_NEAR(t[0].c[0].X2(), 2.0 + 0.5 * std::sin(phi2), 1e-14);
    EXPECT_NEAR(t[0].c[0].X3(), 3.0 + 0.5 * std::cos(phi2), 1e-14);
    EXPECT_NEAR(t[0].c[1].X2(), 2.0, 1e-14);
    EXPECT_NEAR(t[0].c[1].X3(), 3.5, 1e-14);
    EXPECT_NEAR(t[0].c[2].X1(), 1.0, 1e-14);

    // First triangle after the mantle. Two of its corners coincide in the cap centre because the
    // innermost ring starts at radius 0, so its area is zero.
    const Tri &cap = t[1600];
    for (int i = 0; i < 2; i++) {
        EXPECT_NEAR(cap.c[i].X1(), 1.0, 1e-14);
        EXPECT_NEAR(cap.c[i].X2(), 2.0, 1e-14);
        EXPECT_NEAR(cap.c[i].X3(), 3.0, 1e-14);
    }
    EXPECT_NEAR(cap.c[2].X2(), 2.0 + 0.2 * std::sin(phi2), 1e-14);
    EXPECT_NEAR(cap.c[2].X3(), 3.0 + 0.2 * std::cos(phi2), 1e-14);

    // the node form carries the same corners in single precision, three new nodes per triangle
    std::vector<UbTupleFloat3> nodes;
    // Nodes are not shared between triangles, so triangle k refers to nodes 3k to 3k + 2 and 1920
    // triangles need 5760 nodes. The tolerance of 1e-6 allows for rounding to float at coordinates
    // up to 5.
    std::vector<UbTupleInt3> triangles;
    cyl.addSurfaceTriangleSet(nodes, triangles);
    ASSERT_EQ(nodes.size(), 5760u);
    ASSERT_EQ(triangles.size(), 1920u);
    for (std::size_t k = 0; k < triangles.size(); k++) {
        ASSERT_EQ(val<1>(triangles[k]), int(3 * k));
        ASSERT_EQ(val<3>(triangles[k]), int(3 * k + 2));
        for (int i = 0; i < 3; i++) {
            const UbTupleFloat3 &n = nodes[3 * k + i];
            ASSERT_NEAR(val<1>(n), t[k].c[i].X1(), 1e-6);
            ASSERT_NEAR(val<2>(n), t[k].c[i].X2(), 1e-6);
            ASSERT_NEAR(val<3>(n), t[k].c[i].X3(), 1e-6);
        }
    }
}

TEST_F(Cylinder, TriangulationAppendsAfterWhatIsThere)
{
    // The new indices must be shifted by the five nodes already present, so the first added
    // triangle is (5,6,7) while the old one keeps (0,1,2).
    std::vector<UbTupleFloat3> nodes(5, makeUbTuple(9.f, 9.f, 9.f));
    std::vector<UbTupleInt3> triangles(1, makeUbTuple(0, 1, 2));
    cyl.addSurfaceTriangleSet(nodes, triangles);
    EXPECT_EQ(nodes.size(), 5u + 5760u);
    EXPECT_EQ(val<1>(triangles[0]), 0);
    EXPECT_EQ(val<3>(triangles[0]), 2);
    EXPECT_EQ(val<1>(triangles[1]), 5);
    EXPECT_EQ(val<2>(triangles[1]), 6);
    EXPECT_EQ(val<3>(triangles[1]), 7);
    EXPECT_EQ(val<1>(nodes[4]), 9.f);

    // No full ring of width 0.2 fits into the radius 0.15, so the 1600 mantle triangles remain
    // alone.
    GbCylinder3D thin(1, 2, 3, 5, 2, 3, 0.15); // radius below the band height: no caps
    std::vector<GbTriangle3D *> set = thin.getSurfaceTriangleSet();
    EXPECT_EQ(set.size(), 1600u);
    // Called just to free the triangles; the returned corners are not needed.
    corners(set);
    thin.finalize();

    GbCylinder3D flat(1, 2, 3, 1, 2, 3, 0.5); // height 0: nothing
    set = flat.getSurfaceTriangleSet();
    EXPECT_TRUE(set.empty());
    std::vector<UbTupleFloat3> n2;
    std::vector<UbTupleInt3> t2;
    flat.addSurfaceTriangleSet(n2, t2);
    EXPECT_TRUE(n2.empty());
    flat.finalize();
}

TEST(GbCylinder3DTriangulation, WindingPerAxis)
{
    // X2 and X3 cylinders wind counter-clockwise seen from outside, X1 cylinders clockwise
    struct Case {
        // Axis ends a and b, the expected type, and the sign that the dot product of normal and
        // outward direction must have.
        double a[3], b[3];
        int type;
        double sign;
    };
    const Case cases[] = { { { 1, 2, 3 }, { 5, 2, 3 }, GbCylinder3D::X1PARALLEL, -1.0 },
                           { { 1, 2, 3 }, { 1, 6, 3 }, GbCylinder3D::X2PARALLEL, 1.0 },
                           { { 1, 2, 3 }, { 1, 2, 7 }, GbCylinder3D::X3PARALLEL, 1.0 } };
    for (const Case &c : cases) {
        GbCylinder3D cyl(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2], 0.5);
        ASSERT_EQ(cyl.getCylinderType(), c.type);
        // Index of the coordinate along the axis, used below to address vector components for all
        // three orientations with the same code.
        const int ia = c.type == GbCylinder3D::X1PARALLEL ? 0 : c.type == GbCylinder3D::X2PARALLEL ? 1 : 2;
        const GbVector3D centre(cyl.getX1Centroid(), cyl.getX2Centroid(), cyl.getX3Centroid());
        const double amin = ia == 0 ? cyl.getX1Minimum() : ia == 1 ? cyl.getX2Minimum() : cyl.getX3Minimum();
        const double amax = ia == 0 ? cyl.getX1Maximum() : ia == 1 ? cyl.getX2Maximum() : cyl.getX3Maximum();

        std::vector<GbTriangle3D *> set = cyl.getSurfaceTriangleSet();
        std::vector<Tri> tris           = corners(set);
        int checked                     = 0;
        for (const Tri &t : tris) {
            // The corner order fixes the direction of this cross product, so comparing it with an
            // outward vector reveals the winding.
            GbVector3D n = (t.c[1] - t.c[0]).Cross(t.c[2] - t.c[0]);
            if (n.Length() < 1e-12) continue; // the degenerate triangles at the cap centres
            GbVector3D mid = (t.c[0] + t.c[1] + t.c[2]) * (1.0 / 3.0);
            GbVector3D out;
            // A triangle with all corners in an end plane belongs to a cap, and its outward
            // direction is along the axis. Mantle triangles span a band and have corners at two
            // heights, so they fall through to the last branch, where removing the axial part
            // leaves the radial direction.
            if (std::fabs(t.c[0][ia] - amin) < 1e-12 && std::fabs(t.c[1][ia] - amin) < 1e-12 &&
                std::fabs(t.c[2][ia] - amin) < 1e-12) {
                out[ia] = -1.0;
            } else if (std::fabs(t.c[0][ia] - amax) < 1e-12 && std::fabs(t.c[1][ia] - amax) < 1e-12 &&
                       std::fabs(t.c[2][ia] - amax) < 1e-12) {
                out[ia] = 1.0;
            } else {
                out     = mid - centre;
                out[ia] = 0.0;
            }
            ASSERT_GT(c.sign * n.Dot(out), 0.0) << "axis " << ia << " triangle " << checked;
            checked++;
        }
        // Each cap has 40 triangles of zero area, one per angular step in the innermost ring, and
        // these were skipped. The count also shows that no others were.
        EXPECT_EQ(checked, 1920 - 2 * 40);
        cyl.finalize();
    }
}

TEST(GbCylinder3DTriangulation, ChosenSegments)
{
    GbCylinder3D cyl(0, 0, 0, 4, 0, 0, 0.5);
    std::vector<UbTupleFloat3> nodes;
    std::vector<UbTupleInt3> triangles;
    // The first number counts segments per half circle, the second bands along the axis: 2 * 1
    // steps * 1 band * 2 triangles = 4 triangles with 12 nodes. The band height 4 exceeds the
    // radius 0.5, which rules out cap rings.
    cyl.addSurfaceTriangleSetSegments(nodes, triangles, 1, 1); // angles 0 and pi, one band, no caps
    EXPECT_EQ(nodes.size(), 12u);
    EXPECT_EQ(triangles.size(), 4u);

    nodes.clear();
    triangles.clear();
    cyl.addSurfaceTriangleSetSegments(nodes, triangles, 3, 7);
    ASSERT_EQ(triangles.size(), 2u * 6u * 7u); // 7 bands of height 4/7, above the radius: no caps
    float top = -1.f;
    // Takes the largest x1 over the 84 * 3 = 252 nodes. The exact comparison after it demands that
    // adding up seven bands of 4/7 leaves no visible gap or overshoot at the end.
    for (std::size_t k = 0; k < 2u * 6u * 7u * 3u; k++) top = std::max(top, val<1>(nodes[k]));
    EXPECT_EQ(top, 4.f); // the last band ends at the upper end

    // no segments: nothing appended, also for negative counts
    for (auto counts : { std::pair<int, int>{ 0, 5 }, { 5, 0 }, { -2, 5 }, { 5, -1 } }) {
        std::vector<UbTupleFloat3> n;
        std::vector<UbTupleInt3> t;
        cyl.addSurfaceTriangleSetSegments(n, t, counts.first, counts.second);
        EXPECT_TRUE(n.empty());
        EXPECT_TRUE(t.empty());
    }
    cyl.finalize();
}
