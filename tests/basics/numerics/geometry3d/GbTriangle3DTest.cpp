/*
 * Tests GbTriangle3D: area, normal, ray and distance queries, clipping, corner handling and the
 * way through a file and the object factory. Most tests start from unitTriangle(), whose results
 * can be worked out by hand, and hold it in a TrianglePtr that finalizes and deletes it when the
 * test ends. Distances are also compared with referenceDistance(), a separate calculation from the
 * corners alone. Corners are heap points handed to the triangle, and a corner that is replaced
 * becomes the test's to delete.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GeometryTestHelpers.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileOutputASCII.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbPolygon3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"
#include "numerics/geometry3d/GbVector3D.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "support/ThrownMessage.h"

namespace
{
// Puts finalize() before delete on each way out of a test, including a failed ASSERT. A unique_ptr
// does not call its deleter for null, so no check is needed here.
struct TriangleDeleter {
    void operator()(GbTriangle3D *t) const
    {
        t->finalize();
        delete t;
    }
};
using TrianglePtr = std::unique_ptr<GbTriangle3D, TriangleDeleter>;

TrianglePtr makeTriangle(double ax, double ay, double az, double bx, double by, double bz, double cx, double cy,
                         double cz)
{
    return TrianglePtr(
        new GbTriangle3D(new GbPoint3D(ax, ay, az), new GbPoint3D(bx, by, bz), new GbPoint3D(cx, cy, cz)));
}

// Right-angled with legs of length 1 in the plane x3 = 0: area 0.5, normal (0,0,1), and a point of
// that plane is inside when x1 >= 0, x2 >= 0 and x1 + x2 <= 1.
TrianglePtr unitTriangle() { return makeTriangle(0, 0, 0, 1, 0, 0, 0, 1, 0); }

GbVector3D vec(GbPoint3D *p) { return GbVector3D(p->getX1Coordinate(), p->getX2Coordinate(), p->getX3Coordinate()); }

// reference: foot in the triangle gives the plane distance, else the nearest point on the three edges
double referenceDistance(GbTriangle3D &t, const GbVector3D &p)
{
    GbVector3D a = vec(t.getPoint1()), b = vec(t.getPoint2()), c = vec(t.getPoint3());
    GbVector3D n = (b - a).Cross(c - a);
    // The unit length lets the products with n below be read as distances. The corners must not
    // lie on one line, or n would be zero.
    n.Normalize();
    GbVector3D foot = p - n * (p - a).Dot(n);
    // The foot is inside when it lies on the inner side of each edge, seen along n; a foot exactly
    // on an edge counts as inside.
    bool inside     = (b - a).Cross(foot - a).Dot(n) >= 0 && (c - b).Cross(foot - b).Dot(n) >= 0 &&
                  (a - c).Cross(foot - c).Dot(n) >= 0;
    if (inside) return std::fabs((p - a).Dot(n));
    auto seg = [&p](const GbVector3D &x, const GbVector3D &y) {
        GbVector3D e = y - x;
        // s is the place of the nearest point along the edge, held between the ends 0 and 1. For
        // (2,2,0) and the edge (1,0,0)-(0,1,0) it is 1/2, so the nearest point is (0.5,0.5,0), 1.5
        // * sqrt(2) away.
        double s     = std::clamp((p - x).Dot(e) / e.Dot(e), 0.0, 1.0);
        return (x + e * s - p).Length();
    };
    return std::min({ seg(a, b), seg(b, c), seg(c, a) });
}
} // namespace

TEST(GbTriangle3D, AreaCentroidAndNormal)
{
    TrianglePtr t = unitTriangle();
    EXPECT_DOUBLE_EQ(t->getArea(), 0.5);
    EXPECT_DOUBLE_EQ(t->getX1Centroid(), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(t->getX2Centroid(), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(t->getX3Centroid(), 0.0);
    EXPECT_DOUBLE_EQ(t->getX1Maximum(), 1.0);
    EXPECT_DOUBLE_EQ(t->getX2Minimum(), 0.0);
    GbVector3D n = t->getNormal();
    EXPECT_DOUBLE_EQ(n.X1(), 0.0);
    EXPECT_DOUBLE_EQ(n.X2(), 0.0);
    EXPECT_DOUBLE_EQ(n.X3(), 1.0);

    // The same corners with the last two exchanged, which turns the normal round.
    TrianglePtr reversed = makeTriangle(0, 0, 0, 0, 1, 0, 1, 0, 0);
    EXPECT_DOUBLE_EQ(reversed->getNormal().X3(), -1.0);
    EXPECT_EQ(t->getTypeID(), "GbTriangle3D");
}

TEST(GbTriangle3D, RayFactors)
{
    struct Case {
        double o[3];
        double r[3];
        double expected;
    };
    // A miss and a parallel ray both give -1, but a plane hit behind the start gives its own
    // negative factor, here 1 / -0.5 = -2. Callers should therefore test the sign and not compare
    // with -1.
    const Case cases[] = {
        { { 0.2, 0.2, 1.0 }, { 0.0, 0.0, -2.0 }, 0.5 },  // hit, factor in units of the vector
        { { 0.2, 0.2, 1.0 }, { 0.0, 0.0, 0.5 }, -2.0 },  // behind: negative factor returned as it is
        { { 0.9, 0.9, 1.0 }, { 0.0, 0.0, -1.0 }, -1.0 }, // misses beside the hypotenuse
        { { 0.2, 0.2, 1.0 }, { 1.0, 0.0, 0.0 }, -1.0 },  // parallel to the plane
        { { 0.0, 0.0, 1.0 }, { 0.0, 0.0, -1.0 }, 1.0 },  // through a corner
    };
    TrianglePtr t = unitTriangle();
    EXPECT_TRUE(t->hasRaytracing());
    for (const Case &c : cases)
        EXPECT_NEAR(t->getIntersectionRaytraceFactor(c.o[0], c.o[1], c.o[2], c.r[0], c.r[1], c.r[2]), c.expected, 1e-14)
            << "from (" << c.o[0] << "," << c.o[1] << "," << c.o[2] << ")";
}

TEST(GbTriangle3D, DistanceFromPoint)
{
    TrianglePtr t = unitTriangle();
    EXPECT_NEAR(t->getDistanceFromPoint(GbVector3D(2, 2, 0)), 1.5 * std::sqrt(2.0), 1e-14);
    EXPECT_NEAR(t->getDistanceFromPoint(GbVector3D(0.2, 0.2, 3)), 3.0, 1e-14);
    // The nearest point is the corner (0,0,0), not the inside of an edge.
    EXPECT_NEAR(t->getDistanceFromPoint(GbVector3D(-1, -1, 0)), std::sqrt(2.0), 1e-14);

    // every region of the parameter plane, on a skew triangle
    TrianglePtr skew = makeTriangle(0.3, -0.2, 0.1, 2.0, 0.4, -0.5, -0.4, 1.7, 0.8);
    // The fixed seed makes a failing run repeatable.
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    for (int i = 0; i < 500; i++) {
        GbVector3D p(u(gen), u(gen), u(gen));
        // ASSERT stops at the first bad point and prints it, so that 500 failures do not follow
        // one another.
        ASSERT_NEAR(skew->getDistanceFromPoint(p), referenceDistance(*skew, p), 1e-12)
            << "point " << p.X1() << " " << p.X2() << " " << p.X3();
    }
}

TEST(GbTriangle3D, DistanceToPointPrintsItsLine)
{
    TrianglePtr t = unitTriangle();
    // The call writes to standard output, so it has to stand between starting and reading the
    // capture.
    testing::internal::CaptureStdout();
    double d        = t->calculateDistanceToPoint3D(0.2, 0.2, 3.0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NEAR(d, 3.0, 1e-14);
    EXPECT_EQ(out, "??? ch glaub GbTriangle3D::calculateDistanceToPoint3D(...) kann man so nicht nehmen,jedenfalls "
                   "nicht fuer die q's\n");

    // beside the triangle the edges count as infinite lines: (2, 0, 0) lies on the line of an edge
    testing::internal::CaptureStdout();
    GbPoint3D beside(2.0, 0.0, 1.0);
    // The line through (0,0,0) and (1,0,0) is 1 away, while the nearest point of the triangle
    // itself, (1,0,0), would be sqrt(2) away.
    d = t->calculateDistanceToPoint3D(&beside);
    // The text is dropped, but the call is needed to end the capture and restore normal output.
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(d, 1.0, 1e-14);
}

TEST(GbTriangle3D, PiercingPointAndClippedLine)
{
    TrianglePtr t = unitTriangle();
    // The segment from a to b pierces the plane at (0.2,0.2,0); the one to shortEnd stops above
    // it, and the one between besideA and besideB crosses it outside, as 0.9 + 0.9 > 1.
    GbPoint3D a(0.2, 0.2, 1.0), b(0.2, 0.2, -1.0), shortEnd(0.2, 0.2, 0.5), besideA(0.9, 0.9, 1.0),
        besideB(0.9, 0.9, -1.0);

    std::unique_ptr<GbPoint3D> p(t->calculateIntersectionPoints3D(&a, &b));
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->getX1Coordinate(), 0.2, 1e-15);
    EXPECT_NEAR(p->getX2Coordinate(), 0.2, 1e-15);
    EXPECT_NEAR(p->getX3Coordinate(), 0.0, 1e-15);
    EXPECT_EQ(t->calculateIntersectionPoints3D(&a, &shortEnd), nullptr);
    EXPECT_EQ(t->calculateIntersectionPoints3D(&besideA, &besideB), nullptr);

    // The clipped line runs from the piercing point to the second end, so the part on a's side is
    // dropped.
    GbLine3D *line = t->createClippedLine3D(a, b);
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->getPoint1()->getX3Coordinate(), 0.0, 1e-15);
    EXPECT_EQ(line->getPoint2()->getX3Coordinate(), -1.0);
    // The end must be a copy: b lives on the stack and must not become part of a line that is
    // finalized and deleted.
    EXPECT_NE(line->getPoint2(), &b);
    line->finalize();
    delete line;
    EXPECT_EQ(t->createClippedLine3D(a, shortEnd), nullptr);

    // distance from a to where a-b meets the triangle, both crossing directions
    EXPECT_NEAR(t->calculateNormalizedDistanceToPoint3D(0.2, 0.2, 1, 0.2, 0.2, -1), 1.0, 1e-14);
    // The result is a length and not a fraction of the segment: 3 of a total of 4. The value -999
    // stands for no hit.
    EXPECT_NEAR(t->calculateNormalizedDistanceToPoint3D(0.2, 0.2, -3, 0.2, 0.2, 1), 3.0, 1e-14);
    EXPECT_EQ(t->calculateNormalizedDistanceToPoint3D(0.2, 0.2, 1, 0.2, 0.2, 0.5), -999.0);
    EXPECT_EQ(t->calculateNormalizedDistanceToPoint3D(0.9, 0.9, 1, 0.9, 0.9, -1), -999.0);
    EXPECT_EQ(t->calculateNormalizedDistanceToPoint3D(0, 0, 1, 1, 0, 1), -999.0); // parallel

    // one corner beyond the box face x1 = 0.5: four corners remain
    std::unique_ptr<GbPolygon3D> clipped(t->createClippedPolygon3D(-1, -1, -1, 0.5, 2, 1));
    ASSERT_NE(clipped, nullptr);
    // The corner (1,0,0) is replaced by (0.5,0,0) and (0.5,0.5,0), next to the kept corners
    // (0,0,0) and (0,1,0).
    EXPECT_EQ(clipped->size(), 4);
    EXPECT_EQ(t->createClippedPolygon3D(2, 2, 2, 3, 3, 3), nullptr);
}

TEST(GbTriangle3D, EnclosesPoint2D)
{
    struct Case {
        double x1, x2;
        bool inside;
    };
    TrianglePtr t      = unitTriangle();
    // Corners count as enclosed.
    const Case small[] = { { 0.0, 0.0, true },  { 1.0, 0.0, true },  { 0.2, 0.2, true },
                           { 0.8, 0.8, false }, { 2.0, 0.5, false }, { -0.1, 0.1, false } };
    for (const Case &c : small) EXPECT_EQ(t->enclosesPoint2D(c.x1, c.x2), c.inside) << c.x1 << "," << c.x2;

    // the test segment must leave the triangle also when it is much larger than the segment
    TrianglePtr big    = makeTriangle(0, 0, 0, 100, 0, 0, 0, 100, 0);
    // The long side is x1 + x2 = 100, so (45,45) with 90 is inside and (60,60) with 120 is
    // outside.
    const Case large[] = { { 10.0, 10.0, true }, { 45.0, 45.0, true }, { 60.0, 60.0, false }, { 1.0, 90.0, true } };
    for (const Case &c : large) EXPECT_EQ(big->enclosesPoint2D(c.x1, c.x2), c.inside) << c.x1 << "," << c.x2;
}

TEST(GbTriangle3D, CornersIndexesAndObservation)
{
    TrianglePtr t = makeTriangle(0, 0, 0, 0, 0, 0, 1, 1, 0);
    GbPoint3D origin(0, 0, 0);
    // The local origin is not a corner object, yet it counts twice: unlike PointSet3, contains()
    // compares coordinates here.
    EXPECT_EQ(t->contains(&origin), 2);
    EXPECT_EQ(t->containsEqual(&origin), 2);

    EXPECT_TRUE(throwsWith([&] { t->getPoint(3); }, ubMessage("invalid index specified: 3")));
    GbPoint3D extra;
    EXPECT_TRUE(throwsWith([&] { t->setPoint(&extra, -1); }, ubMessage("invalid index specified: -1")));

    TrianglePtr u     = unitTriangle();
    GbPoint3D *oldTop = u->getPoint3();
    // Reading the area first fills the cache, so the checks below would notice a stale value.
    EXPECT_DOUBLE_EQ(u->getArea(), 0.5);
    u->setPoint(new GbPoint3D(0, 2, 0), 2);
    // The triangle must stop observing the old corner, or moving that point below would still
    // affect it.
    EXPECT_FALSE(oldTop->isObservedBy(u.get()));
    EXPECT_DOUBLE_EQ(u->getArea(), 1.0);
    oldTop->translate(0, 5, 0); // no longer a corner
    EXPECT_DOUBLE_EQ(u->getArea(), 1.0);
    u->getPoint3()->translate(0, 2, 0); // the new corner invalidates the cache
    // The corner is now at (0,4,0), which gives 1 * 4 / 2 = 2.
    EXPECT_DOUBLE_EQ(u->getArea(), 2.0);
    // A replaced corner no longer belongs to the triangle, so the test deletes it.
    delete oldTop;

    // a corner deleted elsewhere is forgotten
    GbPoint3D *corner = u->getPoint1();
    delete corner;
    // From here u has a null first corner, and it still passes through finalize() when the test
    // ends.
    EXPECT_EQ(u->getPoint1(), nullptr);
}

TEST(GbTriangle3D, SurfaceAndPointTests)
{
    TrianglePtr t   = unitTriangle();
    // Starts as true so that the check below proves the call has written to it.
    bool onBoundary = true;
    // The point lies in the triangle's surface, but a triangle has no volume and so reports no
    // inside. The same holds for the cell below, which the triangle cuts.
    EXPECT_FALSE(t->isPointInGbObject3D(0.2, 0.2, 0.0));
    EXPECT_FALSE(t->isPointInGbObject3D(0.2, 0.2, 0.0, onBoundary));
    EXPECT_FALSE(onBoundary);
    EXPECT_FALSE(t->isCellInsideOrCuttingGbObject3D(-1, -1, -1, 1, 1, 1));

    std::vector<GbTriangle3D *> set = t->getSurfaceTriangleSet();
    ASSERT_EQ(set.size(), 1u);
    // The returned triangle has corners of its own, so finalizing it leaves t intact.
    EXPECT_NE(set[0]->getPoint1(), t->getPoint1());
    EXPECT_DOUBLE_EQ(set[0]->getArea(), 0.5);
    set[0]->finalize();
    delete set[0];
}

TEST(GbTriangle3D, FactoryRoundTrip)
{
    const std::string dir = "geometry3d_objects_test";
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/triangle.txt";
    TrianglePtr t          = makeTriangle(0.5, 1.25, -3, 7, 8, 9, -1e-3, 2, 4);
    {
        // The inner block destroys the output object before the same file is opened for reading.
        UbFileOutputASCII out(file);
        t->write(&out);
    }
    UbFileInputASCII in(file);
    std::unique_ptr<GbObject3D> o(GbObject3DFactory::getInstance()->createGbObject3D(&in));
    // r only looks into the object that o owns, so it is finalized through r but deleted by o.
    auto *r = dynamic_cast<GbTriangle3D *>(o.get());
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < 3; i++) EXPECT_TRUE(r->getPoint(i)->equals(t->getPoint(i))) << "corner " << i;
    EXPECT_DOUBLE_EQ(r->getArea(), t->getArea());
    r->finalize();
}
