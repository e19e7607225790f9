/*
 * Tests the static geometry functions of GbSystem3D (segment intersection, parallelism, clipping
 * against a box) and the point lists PointSet3 and GbPolygon3D. The geometric tests are mostly
 * tables: a loop builds points from a row, calls the function, and compares a null or non-null
 * result with the row before reading any coordinates. Results come back as raw pointers that the
 * tests put into unique_ptr, and lines and cuboids are finalized before they are deleted. Many
 * rows sit just inside or just outside a tolerance, so their small offsets carry the meaning of
 * the test.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "GeometryTestHelpers.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbPolygon3D.h"
#include "numerics/geometry3d/GbSystem3D.h"
#include "support/ThrownMessage.h"

using P = GbPoint3D;

TEST(GbSystemIntersect, SegmentCases)
{
    struct Case {
        const char *what;
        double p11[3], p12[3], p21[3], p22[3];
        bool hit;
        // Read only when hit is true, so rows without a hit leave it empty.
        double x[3];
    };
    // The end tolerance lies between 0.5e-11 and 2e-11. Within it the expected point is still the
    // crossing of the two lines, (1,1,0), and not the shortened end. In the skew row both segments
    // pass x1 = x2 = 0.5, the first at x3 = 0.5 and the second at x3 = 0.1; the expected point
    // takes its x3 from the first.
    const Case cases[] = {
        { "crossing in x3 = 0", { 0, 0, 0 }, { 2, 2, 0 }, { 0, 2, 0 }, { 2, 0, 0 }, true, { 1, 1, 0 } },
        { "crossing 0.5e-11 beyond an end",
          { 0, 0, 0 },
          { 1 - 0.5e-11, 1 - 0.5e-11, 0 },
          { 0, 2, 0 },
          { 2, 0, 0 },
          true,
          { 1, 1, 0 } },
        { "crossing 2e-11 beyond an end",
          { 0, 0, 0 },
          { 1 - 2e-11, 1 - 2e-11, 0 },
          { 0, 2, 0 },
          { 2, 0, 0 },
          false,
          {} },
        { "collinear and overlapping", { 0, 0, 0 }, { 2, 0, 0 }, { 1, 0, 0 }, { 3, 0, 0 }, false, {} },
        { "parallel", { 0, 0, 0 }, { 2, 0, 0 }, { 0, 1, 0 }, { 2, 1, 0 }, false, {} },
        { "meeting in a plane parallel to no axis", { 0, 0, 0 }, { 2, 2, 2 }, { 0, -1, 2 }, { 2, 3, 0 }, false, {} },
        { "skew: the point on the first segment",
          { 0, 0, 0 },
          { 1, 1, 1 },
          { 1, 0, 0.6 },
          { 0, 1, -0.4 },
          true,
          { 0.5, 0.5, 0.5 } },
        { "apart in x2", { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, -1 }, { 1, 1, 1 }, false, {} },
        { "first below the second in x1", { 0, 0, 0 }, { 1, 1, 0 }, { 2, 0, 0 }, { 3, 1, 0 }, false, {} },
        { "crossing in x1 = 0 (projection K)", { 0, 0, 0 }, { 0, 2, 2 }, { 0, 0, 2 }, { 0, 2, 0 }, true, { 0, 1, 1 } },
        { "crossing in x2 = 0 (projection J)", { 0, 0, 0 }, { 2, 0, 2 }, { 2, 0, 0 }, { 0, 0, 2 }, true, { 1, 0, 1 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        P p11(c.p11[0], c.p11[1], c.p11[2]), p12(c.p12[0], c.p12[1], c.p12[2]);
        P p21(c.p21[0], c.p21[1], c.p21[2]), p22(c.p22[0], c.p22[1], c.p22[2]);
        // The same four points go to both functions, so the yes/no answer and the existence of a
        // point are held to agree in each row.
        std::unique_ptr<P> x(GbSystem3D::calculateIntersectionPoint3D(p11, p12, p21, p22));
        EXPECT_EQ(GbSystem3D::hasIntersectionPoint3D(p11, p12, p21, p22), c.hit);
        // Stops the test on a mismatch, since the coordinates below exist only for a real point.
        ASSERT_EQ(x != nullptr, c.hit);
        if (x) {
            EXPECT_NEAR(x->getX1Coordinate(), c.x[0], 1e-15);
            EXPECT_NEAR(x->getX2Coordinate(), c.x[1], 1e-15);
            EXPECT_NEAR(x->getX3Coordinate(), c.x[2], 1e-15);
        }
        EXPECT_EQ(p11.getX1Coordinate(), c.p11[0]); // inputs unchanged
    }
}

TEST(GbSystemIntersect, ParallelUsesRawCrossProduct)
{
    // The directions are (1e-6,0,0) and (1e-6,1e-6,0), so their cross product is only 1e-12 long
    // and counts as zero. The next pair has the same angle with directions (1,0,0) and (1,1,0),
    // gives 1, and is not parallel. Normalizing the directions would change the first answer.
    P a(0, 0, 0), b(1e-6, 0, 0), c(0, 1, 0), d(1e-6, 1 + 1e-6, 0);
    EXPECT_TRUE(GbSystem3D::isParallelIn3D(a, b, c, d)); // 45 degrees apart, but short
    P e(1, 0, 0), f(1, 2, 0);
    EXPECT_FALSE(GbSystem3D::isParallelIn3D(a, e, c, f));
    P g(0, 5, 0), h(3, 5, 0);
    EXPECT_TRUE(GbSystem3D::isParallelIn3D(a, e, g, h));
    EXPECT_DOUBLE_EQ(GbSystem3D::getDistance(P(0, 0, 0), P(1, 2, 2)), 3.0);
}

TEST(GbSystem3DClipping, SegmentAgainstBox)
{
    struct Case {
        const char *what;
        // The six box values are two opposite corners: x1, x2, x3 of the first, then x1, x2, x3 of
        // the second.
        double a[3], b[3], box[6];
        bool hit;
        double ea[3], eb[3];
    };
    // The clipped line keeps the direction from a to b. Crossing x1 = 1 from (0.5,0.5,0.5) to
    // (1.5,0.7,0.5) happens halfway, which gives (1,0.6,0.5). Fully reversed box corners are put
    // in order, but a reversal of only 1e-12 is left alone, so that row expects a line running
    // from 0.5 + 1e-12 back to 0.5. In the touching row the ends stay at 1 + 0.5e-11 and are not
    // pulled onto the plane.
    const Case cases[] = {
        { "wholly outside beyond x1max", { 2, 0.5, 0.5 }, { 3, 0.5, 0.5 }, { 0, 0, 0, 1, 1, 1 }, false, {}, {} },
        { "wholly inside",
          { 0.2, 0.3, 0.4 },
          { 0.8, 0.7, 0.6 },
          { 0, 0, 0, 1, 1, 1 },
          true,
          { 0.2, 0.3, 0.4 },
          { 0.8, 0.7, 0.6 } },
        { "inside to outside across x1max",
          { 0.5, 0.5, 0.5 },
          { 1.5, 0.7, 0.5 },
          { 0, 0, 0, 1, 1, 1 },
          true,
          { 0.5, 0.5, 0.5 },
          { 1, 0.6, 0.5 } },
        { "through two planes",
          { -1, 0.5, 0.5 },
          { 2, 0.5, 0.5 },
          { 0, 0, 0, 1, 1, 1 },
          true,
          { 0, 0.5, 0.5 },
          { 1, 0.5, 0.5 } },
        { "box with reversed corners",
          { -1, 0.5, 0.5 },
          { 2, 0.5, 0.5 },
          { 1, 1, 1, 0, 0, 0 },
          true,
          { 0, 0.5, 0.5 },
          { 1, 0.5, 0.5 } },
        { "corners 1e-12 apart are not swapped",
          { 0, 0.5, 0.5 },
          { 1, 0.5, 0.5 },
          { 0.5 + 1e-12, 0, 0, 0.5, 1, 1 },
          true,
          { 0.5 + 1e-12, 0.5, 0.5 },
          { 0.5, 0.5, 0.5 } },
        { "touching within the tolerance",
          { 1 + 0.5e-11, 0, 0.5 },
          { 1 + 0.5e-11, 1, 0.5 },
          { 0, 0, 0, 1, 1, 1 },
          true,
          { 1 + 0.5e-11, 0, 0.5 },
          { 1 + 0.5e-11, 1, 0.5 } },
        { "diagonal through a corner region",
          { -1, -1, 0.5 },
          { 2, 2, 0.5 },
          { 0, 0, 0, 1, 1, 1 },
          true,
          { 0, 0, 0.5 },
          { 1, 1, 0.5 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        P a(c.a[0], c.a[1], c.a[2]), b(c.b[0], c.b[1], c.b[2]);
        const double *x = c.box;
        std::unique_ptr<GbLine3D> line(GbSystem3D::createClipLine3D(a, b, x[0], x[1], x[2], x[3], x[4], x[5]));
        ASSERT_EQ(line != nullptr, c.hit);
        // A row that expects no line is finished here; everything below dereferences it.
        if (!line) continue;
        const double got[2][3] = { { line->getPoint1()->getX1Coordinate(), line->getPoint1()->getX2Coordinate(),
                                     line->getPoint1()->getX3Coordinate() },
                                   { line->getPoint2()->getX1Coordinate(), line->getPoint2()->getX2Coordinate(),
                                     line->getPoint2()->getX3Coordinate() } };
        for (int i = 0; i < 3; ++i) {
            // The limit of 1e-15 is far below the 1e-12 and 0.5e-11 offsets in the table, so a
            // swapped or snapped end would fail.
            EXPECT_NEAR(got[0][i], c.ea[i], 1e-15) << i;
            EXPECT_NEAR(got[1][i], c.eb[i], 1e-15) << i;
        }
        // Has to run while the line still exists; the unique_ptr deletes it at the end of the loop
        // body.
        line->finalize();
    }
    // a crossing ends exactly on the plane
    P a(0.5, 0.5, 0.5), b(1.5, 0.7, 0.3);
    std::unique_ptr<GbLine3D> line(GbSystem3D::createClipLine3D(a, b, 0, 0, 0, 1, 1, 1));
    // Compared without a tolerance, because a rounded value such as 1 - 1e-16 would pass the check
    // in the loop above.
    EXPECT_EQ(line->getPoint2()->getX1Coordinate(), 1.0);
    line->finalize();
}

TEST(GbSystem3DClipping, BoxAgainstBox)
{
    struct Case {
        const char *what;
        double p1[3], p2[3], box[6];
        bool hit;
        double lengths[3];
    };
    // The lengths are those of the common box: with the first box reversed, x2 runs from 0.25 to 1
    // and gives 0.75. Boxes 1e-12 apart still give a result, as thick as the gap between them,
    // while a gap of 1e-9 gives none, so the tolerance lies between the two.
    const Case cases[] = {
        { "overlap", { 0, 0, 0 }, { 1, 1, 1 }, { 0.5, 0.5, 0.5, 1.5, 1.5, 1.5 }, true, { 0.5, 0.5, 0.5 } },
        { "first box reversed", { 1, 1, 1 }, { 0, 0, 0 }, { 0.5, 0.25, 0.5, 1.5, 1.5, 1.5 }, true, { 0.5, 0.75, 0.5 } },
        { "inside the other", { 0, 0, 0 }, { 1, 1, 1 }, { -1, -1, -1, 2, 2, 2 }, true, { 1, 1, 1 } },
        { "1e-12 apart: flat", { 0, 0, 0 }, { 1, 1, 1 }, { 1 + 1e-12, 0, 0, 2, 1, 1 }, true, { 1e-12, 1, 1 } },
        { "1e-9 apart: none", { 0, 0, 0 }, { 1, 1, 1 }, { 0, 0, 1 + 1e-9, 1, 1, 2 }, false, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        P p1(c.p1[0], c.p1[1], c.p1[2]), p2(c.p2[0], c.p2[1], c.p2[2]);
        const double *x = c.box;
        std::unique_ptr<GbCuboid3D> box(GbSystem3D::clipRectangle3D(p1, p2, x[0], x[1], x[2], x[3], x[4], x[5]));
        ASSERT_EQ(box != nullptr, c.hit);
        // The lengths can be read only from an existing box.
        if (!box) continue;
        EXPECT_NEAR(box->getLengthX1(), c.lengths[0], 1e-15);
        EXPECT_NEAR(box->getLengthX2(), c.lengths[1], 1e-15);
        EXPECT_NEAR(box->getLengthX3(), c.lengths[2], 1e-15);
        box->finalize();
    }
}

TEST(GbSystem3DClipping, PolygonAgainstBox)
{
    struct Case {
        const char *what;
        std::vector<P> points;
        int expectedSize; // -1: none
    };
    // Cutting off one corner replaces it by two crossings, so 3 points become 4. In the fifth row
    // the second crossing with x1 = 1 falls on the corner (1,1,0.5) and is stored once, which
    // leaves 3. In the last row the edge between the two outer corners touches the box edge at
    // (1,0,0.5); the result is (0.5,0), (1,0), (1,0.5), (0.5,0.5) in x1 and x2.
    const std::vector<Case> cases = {
        { "triangle inside", { P(0.2, 0.2, 0.5), P(0.8, 0.2, 0.5), P(0.5, 0.8, 0.5) }, 3 },
        { "one corner outside a face", { P(0.2, 0.2, 0.5), P(0.8, 0.2, 0.5), P(0.5, 1.5, 0.5) }, 4 },
        { "triangle outside", { P(2.2, 0.2, 0.5), P(2.8, 0.2, 0.5), P(2.5, 0.8, 0.5) }, -1 },
        { "empty list", {}, -1 },
        { "crossing equal to the next point", { P(0.5, 0.5, 0.5), P(1.5, 0.5, 0.5), P(1.0, 1.0, 0.5) }, 3 },
        { "inside with duplicates kept", { P(0.2, 0.2, 0.5), P(0.2, 0.2, 0.5), P(0.5, 0.8, 0.5) }, 3 },
        { "corners outside two faces", { P(0.5, -0.5, 0.5), P(1.5, 0.5, 0.5), P(0.5, 0.5, 0.5) }, 4 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Unlike the lines and boxes above, the polygon is not finalized, because
        // GbPolygon3D::finalize() throws.
        std::unique_ptr<GbPolygon3D> polygon(GbSystem3D::clipPolygon3D(c.points, 0, 0, 0, 1, 1, 1));
        if (c.expectedSize < 0) {
            EXPECT_EQ(polygon, nullptr);
            continue;
        }
        ASSERT_NE(polygon, nullptr);
        ASSERT_EQ(polygon->size(), c.expectedSize);
        for (int i = 0; i < polygon->size(); ++i) {
            GbPoint3D *p = polygon->getPoint(i);
            // The bounds are exact, without a tolerance, so a clipped point may lie on a face but
            // not even slightly beyond it. All rows have x3 = 0.5, which no face cuts.
            EXPECT_TRUE(p->getX1Coordinate() >= 0.0 && p->getX1Coordinate() <= 1.0) << p->toString();
            EXPECT_TRUE(p->getX2Coordinate() >= 0.0 && p->getX2Coordinate() <= 1.0) << p->toString();
        }
    }

    // the clipped triangle: two corners kept, two points on x2 = 1
    std::unique_ptr<GbPolygon3D> clipped(GbSystem3D::clipPolygon3D(cases[1].points, 0, 0, 0, 1, 1, 1));
    // Counts by exact equality, so crossings must carry the plane's value 1.0 itself.
    int onFace = 0;
    for (int i = 0; i < clipped->size(); ++i) onFace += clipped->getPoint(i)->getX2Coordinate() == 1.0 ? 1 : 0;
    EXPECT_EQ(onFace, 2);
    P kept(0.2, 0.2, 0.5);
    EXPECT_EQ(clipped->containsEqual(&kept), 1);
}

/*==================================================================================*/

TEST(PointSet3, AddInsertContains)
{
    // The argument is not a number of points: the set starts empty, and its limits read 0 until a
    // point is added.
    GbSystem3D::PointSet3 set(2);
    EXPECT_EQ(set.getX1Minimum(), 0.0);
    EXPECT_EQ(set.getX3Maximum(), 0.0);

    set.add(P(1, 2, 3));
    EXPECT_EQ(set.getX1Maximum(), 1.0);
    set.add(P(1 + 0.5e-10, 2, 3)); // equal to the last: not appended
    EXPECT_EQ(set.size(), 1);
    // From here the list is (1,2,3), (4,5,6), (1,2,3), since add() compares a new point with the
    // last one only.
    set.add(P(4, 5, 6));
    set.add(P(1, 2, 3)); // equal to an earlier point only: appended
    EXPECT_EQ(set.size(), 3);
    EXPECT_EQ(set.getX1Maximum(), 4.0);
    // The minimum is 2 and not 0, so the zero reported for an empty set does not enter the limits.
    EXPECT_EQ(set.getX2Minimum(), 2.0);

    // (4,5,6) is not the last point, so this refusal shows that addUnequal() looks at earlier
    // points as well.
    set.addUnequal(P(4, 5, 6));
    EXPECT_EQ(set.size(), 3);
    // The vector form appends without comparing: both points equal the last one, and the size
    // still grows from 3 to 5.
    set.add(std::vector<P>{ P(1, 2, 3), P(1, 2, 3) });
    EXPECT_EQ(set.size(), 5);

    set.insert(P(-1, -1, -1), 0);
    EXPECT_EQ(set.getFirstPoint()->getX1Coordinate(), -1.0);
    EXPECT_EQ(set.getX1Minimum(), -1.0);
    // An index equal to size() is refused, so insert() cannot be used to append.
    EXPECT_TRUE(throwsWith([&] { set.insert(P(), set.size()); }, ubMessage("index out of range")));
    EXPECT_TRUE(throwsWith([&] { set.getPoint(set.size()); }, ubMessage("index out of range")));
    EXPECT_TRUE(throwsWith([&] { set.getPoint(-1); }, ubMessage("index out of range")));
    EXPECT_EQ(set.size(), 6);

    // After the insertion at the front, index 2 holds (4,5,6).
    GbPoint3D *stored = set.getPoint(2);
    P equal(*stored);
    EXPECT_EQ(set.contains(stored), 1);
    // contains() compares addresses, so a copy with the same coordinates is not found;
    // containsEqual() compares coordinates and counts the matches.
    EXPECT_EQ(set.contains(&equal), 0);
    EXPECT_EQ(set.containsEqual(equal), 1);
    EXPECT_EQ(set.containsEqual(P(1, 2, 3)), 4);
    set.clear();
    EXPECT_EQ(set.size(), 0);
    EXPECT_EQ(set.getX1Minimum(), 0.0);
}

TEST(PointSet3, Lines)
{
    GbSystem3D::PointSet3 one(std::vector<P>{ P(0, 0, 0) });
    // A single point has no neighbour and so forms no line, not even with itself.
    EXPECT_FALSE(one.containsLine(one.getPoint(0), one.getPoint(0)));

    GbSystem3D::PointSet3 set(std::vector<P>{ P(0, 0, 0), P(1, 0, 0), P(1, 1, 0) });
    // The two points must be neighbours in the list, but their order does not matter.
    EXPECT_TRUE(set.containsLine(set.getPoint(1), set.getPoint(0)));
    EXPECT_TRUE(set.containsLine(set.getPoint(1), set.getPoint(2)));
    EXPECT_FALSE(set.containsLine(set.getLastPoint(), set.getFirstPoint())); // no closing edge
    P a(1, 0, 0), b(1, 1, 0);
    // These are separate objects with matching coordinates, which only containsEqualLine()
    // accepts.
    EXPECT_FALSE(set.containsLine(&a, &b));
    EXPECT_TRUE(set.containsEqualLine(b, a));
    // Both points are in the set, but (1,0,0) stands between them.
    EXPECT_FALSE(set.containsEqualLine(P(0, 0, 0), b));
}

TEST(GbPolygon3D, PointListAndRefusals)
{
    std::vector<P> points = { P(0, 0, 0), P(0, 0, 0), P(1, 0, 0) };
    GbPolygon3D polygon(points);
    EXPECT_EQ(polygon.size(), 3); // equal neighbours kept
    P last(1, 0, 0);
    // addPoint() skips a point equal to the last one, although the constructor above keeps such
    // neighbours.
    polygon.addPoint(&last);
    EXPECT_EQ(polygon.size(), 3);
    EXPECT_EQ(polygon.containsEqual(&last), 1);
    EXPECT_EQ(polygon.contains(&last), 0);
    EXPECT_EQ(polygon.contains(polygon.getLastPoint()), 1);
    EXPECT_TRUE(polygon.containsLine(polygon.getPoint(1), polygon.getPoint(2)));

    EXPECT_TRUE(
        throwsWith([&] { polygon.getPoint(3); }, ubMessage("ArrayIndexOutOfBoundsException-GbPolygon3D.getPoint()")));
    EXPECT_TRUE(throwsWith([&] { polygon.getX1Centroid(); }, ubMessage("should be implemented")));
    EXPECT_TRUE(throwsWith([&] { polygon.getX3Maximum(); }, ubMessage("should be implemented")));
    EXPECT_TRUE(throwsWith([&] { polygon.getPoints(); }, ubMessage("should be implemented")));
    // The delete matters only if clone() returns an object; as expected here, it throws first.
    EXPECT_TRUE(throwsWith([&] { delete polygon.clone(); }, ubMessage("should be implemented")));
    // The null pointers are never used, because write() and read() throw whatever they are given.
    EXPECT_TRUE(throwsWith([&] { polygon.write(nullptr); }, ubMessage("not implemented")));
    EXPECT_TRUE(throwsWith([&] { polygon.read(nullptr); }, ubMessage("not implemented")));
    EXPECT_TRUE(throwsWith([&] { polygon.finalize(); }, ubMessage("toDo")));
    EXPECT_TRUE(throwsWith([&] { polygon.isPointInGbObject3D(0, 0, 0); },
                           ubMessage("GbPolygon3D::isPointInObject3D- not implemented")));
    P p;
    EXPECT_TRUE(throwsWith([&] { polygon.createClippedLine3D(p, p); },
                           ubMessage("GbPolygon3D::createClippedLine3D - not implemented")));
    // None of the refused calls may have changed the point list.
    EXPECT_EQ(polygon.size(), 3);

    EXPECT_EQ(polygon.toString(), "GbPolygon3D[3 points]\nGbPoint3D[0,0,0]\nGbPoint3D[0,0,0]\nGbPoint3D[1,0,0]\n");
    polygon.clear();
    EXPECT_EQ(polygon.toString(), "GbPolygon3D[0 points]\n");
    // A cleared polygon can be filled again.
    polygon.addPoint(&p);
    EXPECT_EQ(polygon.size(), 1);
    EXPECT_EQ(polygon.getTypeID(), "GbPolygon3D");
}
