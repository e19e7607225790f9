/*
 * Exercises the default answers of the geometry base class, then the point and the vector types. A
 * stub ball supplies a constant bounding box and a counted point test, from which the base class
 * derives its cell answers, while operations the ball leaves alone end in an exception. In the
 * point tests a line observes one of its end points, so its stored length reveals which changes
 * send a notification. The vector tests are plain arithmetic, checked exactly where a rule such as
 * the sign of zero matters and within a tolerance elsewhere.
 */
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "GeometryTestHelpers.h"
#include "basics/utilities/UbMath.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbObject3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbVector3D.h"
#include "support/ThrownMessage.h"

// The unit ball overrides only its point test: the base answers the cell tests from the corners.
class BaseDefaultsBall final : public GbObject3D
{
public:
    std::string toString() override { return "ball"; }
    // The new ball starts with its own counter at 0; pointTests is not carried over.
    BaseDefaultsBall *clone() override { return new BaseDefaultsBall; }
    GbObject3DCreator *getCreator() override { return nullptr; }
    void finalize() override {}
    // Centre and bounds are constants that have to agree with the point test below: radius 1
    // around the origin reaches from -1 to 1 on each axis.
    double getX1Centroid() override { return 0.0; }
    double getX1Minimum() override { return -1.0; }
    double getX1Maximum() override { return 1.0; }
    double getX2Centroid() override { return 0.0; }
    double getX2Minimum() override { return -1.0; }
    double getX2Maximum() override { return 1.0; }
    double getX3Centroid() override { return 0.0; }
    double getX3Minimum() override { return -1.0; }
    double getX3Maximum() override { return 1.0; }
    void write(UbFileOutput *) override {}
    void read(UbFileInput *) override {}
    using GbObject3D::isPointInGbObject3D;
    // The using-declaration above is needed because declaring an overload here would otherwise
    // hide the base overloads of the same name. The surface belongs to the ball: (1,0,0) gives
    // exactly 1 and is inside.
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3) override
    {
        // Counts evaluations from both overloads, since the one with the flag forwards here; a
        // corner costs one count whichever overload the base calls.
        ++pointTests;
        return x1 * x1 + x2 * x2 + x3 * x3 <= 1.0;
    }
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3, bool &onBoundary) override
    {
        // The flag is cleared even for points on the surface, so this ball never reports a
        // boundary hit.
        onBoundary = false;
        return isPointInGbObject3D(x1, x2, x3);
    }
    GbLine3D *createClippedLine3D(GbPoint3D &, GbPoint3D &) override { return nullptr; }
    std::vector<GbTriangle3D *> getSurfaceTriangleSet() override { return {}; }

    // Public so that a test can read it and set it back to 0 between two queries.
    int pointTests{ 0 };
};

struct CornerCellCase {
    const char *what;
    // Lower corner in entries 0 to 2, upper corner in entries 3 to 5, the order in which the cell
    // tests take their arguments.
    double box[6];
    // Expected answers by the number of corners in the ball: all eight mean inside, one to seven
    // mean cutting, at least one means insideOrCutting.
    bool inside, cutting, insideOrCutting;
};

TEST(GbObject3DDefaults, CellTestsFromCorners)
{
    // The second box has four corners inside, (0,0,0) and the three at distance 1; the other four
    // have squared distances 2 or 3. The last box has all corners at squared distance 12, so the
    // three answers are false although the whole ball lies in it: corner tests can't notice an
    // object that fits between the corners.
    const CornerCellCase cases[] = {
        { "all corners inside", { -0.5, -0.5, -0.5, 0.5, 0.5, 0.5 }, true, false, true },
        { "some corners inside", { 0.0, 0.0, 0.0, 1.0, 1.0, 1.0 }, false, true, true },
        { "no corner inside", { 2.0, 2.0, 2.0, 3.0, 3.0, 3.0 }, false, false, false },
        { "box around the whole ball", { -2.0, -2.0, -2.0, 2.0, 2.0, 2.0 }, false, false, false },
    };
    BaseDefaultsBall ball;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const double *b = c.box;
        EXPECT_EQ(ball.isCellInsideGbObject3D(b[0], b[1], b[2], b[3], b[4], b[5]), c.inside);
        EXPECT_EQ(ball.isCellCuttingGbObject3D(b[0], b[1], b[2], b[3], b[4], b[5]), c.cutting);
        EXPECT_EQ(ball.isCellInsideOrCuttingGbObject3D(b[0], b[1], b[2], b[3], b[4], b[5]), c.insideOrCutting);
        // The default gives -1.0 for the box outside as well as for the one inside, so the value
        // is a marker and can't be used as a volume.
        EXPECT_EQ(ball.getCellVolumeInsideGbObject3D(b[0], b[1], b[2], b[3], b[4], b[5]), -1.0);
    }
}

TEST(GbObject3DDefaults, CornerTestsStopWhenKnown)
{
    BaseDefaultsBall ball;
    // first corner (0,0,0) inside, second (1.5,0,0) outside: cutting is known after two tests
    EXPECT_TRUE(ball.isCellCuttingGbObject3D(0.0, 0.0, 0.0, 1.5, 1.5, 1.5));
    // The exact count pins both the order in which the corners are visited and the early exit;
    // changing either in the base class shows up here.
    EXPECT_EQ(ball.pointTests, 2);
    // The counter runs on across queries, so it has to be reset before the next one is measured.
    ball.pointTests = 0;
    EXPECT_TRUE(ball.isCellInsideOrCuttingGbObject3D(0.0, 0.0, 0.0, 1.5, 1.5, 1.5));
    // The first corner (0,0,0) is inside, which alone settles this question, so no second corner
    // is needed.
    EXPECT_EQ(ball.pointTests, 1);
}

// Asks whether a cell encloses the ball's bounding box. Each pass moves a single face of an
// exactly fitting cell inwards: side 0 raises the lower x1 bound from -1 to -1 + 0.5e-11 or -1 +
// 2e-11, side 3 lowers the upper x1 bound from 1 by the same amounts.
TEST(GbObject3DDefaults, CellToleranceOnEverySide)
{
    BaseDefaultsBall ball; // bounding box [-1, 1]^3
    for (int side = 0; side < 6; ++side) {
        SCOPED_TRACE(side);
        const double sign  = side < 3 ? 1.0 : -1.0; // lower bounds move up, upper bounds down
        double accepted[6] = { -1.0, -1.0, -1.0, 1.0, 1.0, 1.0 };
        double refused[6]  = { -1.0, -1.0, -1.0, 1.0, 1.0, 1.0 };
        accepted[side] += sign * 0.5e-11;
        // The two offsets lie on either side of a tolerance near 1e-11 and keep away from the
        // limit itself, where rounding would decide the outcome.
        refused[side] += sign * 2e-11;
        const double *a = accepted;
        const double *r = refused;
        EXPECT_TRUE(ball.isInsideCell(a[0], a[1], a[2], a[3], a[4], a[5]));
        EXPECT_FALSE(ball.isInsideCell(r[0], r[1], r[2], r[3], r[4], r[5]));
    }
}

TEST(GbObject3DDefaults, RefusalsNameTheDynamicType)
{
    BaseDefaultsBall ball;
    GbPoint3D point(1.0, 2.0, 3.0);
    GbLine3D line(new GbPoint3D(0.0, 0.0, 0.0), new GbPoint3D(1.0, 0.0, 0.0));
    // The call further down goes through the base type, yet the message has to name GbLine3D, the
    // type of the object itself.
    GbObject3D *asBase = &line;

    // The ball doesn't override these operations, so the exception comes from the base class,
    // which still has to find out the name of the derived type.
    EXPECT_TRUE(throwsWith([&] { ball.translate(1.0, 0.0, 0.0); }, ubMessage("not implemented for BaseDefaultsBall")));
    EXPECT_TRUE(throwsWith([&] { ball.scale(1.0, 1.0, 1.0); }, ubMessage("not implemented for BaseDefaultsBall")));
    EXPECT_TRUE(throwsWith([&] { ball.rotate(1.0, 0.0, 0.0); }, ubMessage("not implemented for BaseDefaultsBall")));
    EXPECT_TRUE(
        throwsWith([&] { ball.setCenterX1Coordinate(1.0); }, ubMessage("not implemented for BaseDefaultsBall")));
    EXPECT_TRUE(
        throwsWith([&] { ball.setCenterX2Coordinate(1.0); }, ubMessage("not implemented for BaseDefaultsBall")));
    EXPECT_TRUE(
        throwsWith([&] { ball.setCenterX3Coordinate(1.0); }, ubMessage("not implemented for BaseDefaultsBall")));
    EXPECT_TRUE(throwsWith([&] { ball.setCenterCoordinates(1.0, 2.0, 3.0); },
                           ubMessage("not implemented for BaseDefaultsBall")));
    EXPECT_TRUE(throwsWith([&] { ball.setCenterCoordinates(UbTupleDouble3(1.0, 2.0, 3.0)); },
                           ubMessage("not implemented for BaseDefaultsBall")));
    EXPECT_TRUE(throwsWith([&] { asBase->rotate(1.0, 0.0, 0.0); }, ubMessage("not implemented for GbLine3D")));
    EXPECT_TRUE(
        throwsWith([&] { point.setCenterCoordinates(0.0, 0.0, 0.0); }, ubMessage("not implemented for GbPoint3D")));

    std::vector<UbTupleFloat3> nodes;
    std::vector<UbTupleInt3> triangles;
    EXPECT_TRUE(throwsWith([&] { point.addSurfaceTriangleSet(nodes, triangles); },
                           ubMessage("GbObject3D::addSurfaceTriangleSet - not implemented for GbPoint3D")));
    // The answer false matches the exception from the ray factor below: a caller that asks first
    // never gets that far.
    EXPECT_FALSE(point.hasRaytracing());
    EXPECT_FALSE(point.raytracingSupportsPointsInside());
    // Unlike the refusals above, this message carries no type name.
    EXPECT_TRUE(throwsWith([&] { point.getIntersectionRaytraceFactor(0, 0, 0, 1, 0, 0); },
                           ubMessage("GbObject3D::getIntersectionRaytraceFactor - not implemented")));
    // nothing changed before a refusal
    EXPECT_EQ(point.getX1Coordinate(), 1.0);
    line.finalize();
}

/*==================================================================================*/
// Point

TEST(GbPoint3D, EqualsWithin1e10)
{
    GbPoint3D origin;
    // The limit is inclusive: 1e-10 still counts as equal, 1.0001e-10 does not. Because the other
    // point is the origin, the differences are exact and no rounding blurs the limit. The negative
    // offset on x2 shows that the size of the difference counts, not its sign.
    const GbPoint3D atTolerance(1e-10, 0.0, 0.0), beyond(0.0, 0.0, 1.0001e-10), onX2(0.0, -1e-10, 0.0);
    EXPECT_TRUE(origin.equals(&atTolerance));
    EXPECT_TRUE(origin.equals(&onX2));
    EXPECT_FALSE(origin.equals(&beyond));
}

TEST(GbPoint3D, PointTestComparesWithOwnPosition)
{
    GbPoint3D p(1.0, 2.0, 3.0);
    bool onBoundary = false;
    EXPECT_TRUE(p.isPointInGbObject3D(1.0, 2.0, 3.0));
    // The point test is stricter than equals(): 0.5e-11 is accepted but 2e-11 is already refused,
    // where equals() would allow 1e-10.
    EXPECT_TRUE(p.isPointInGbObject3D(1.0 + 0.5e-11, 2.0, 3.0));
    EXPECT_FALSE(p.isPointInGbObject3D(0.0, 0.0, 0.0));
    EXPECT_FALSE(p.isPointInGbObject3D(1.0, 2.0, 3.0 + 2e-11));
    EXPECT_TRUE(p.isPointInGbObject3D(1.0, 2.0, 3.0, onBoundary));
    EXPECT_TRUE(onBoundary);
    // The flag is still true from the call before, so this also shows that a miss clears it
    // instead of leaving the old value.
    EXPECT_FALSE(p.isPointInGbObject3D(0.0, 0.0, 0.0, onBoundary));
    EXPECT_FALSE(onBoundary);
    GbPoint3D same(1.0, 2.0, 3.0);
    EXPECT_TRUE(p.isPointInGbObject3D(&same));

    // the base's corner tests use it: a cell with the point as corner is touched, a cell around it is not
    EXPECT_TRUE(p.isCellInsideOrCuttingGbObject3D(1.0, 2.0, 3.0, 2.0, 3.0, 4.0));
    // Only the corner (1,2,3) meets the point and the other seven miss it, which the corner rule
    // counts as cutting.
    EXPECT_TRUE(p.isCellCuttingGbObject3D(1.0, 2.0, 3.0, 2.0, 3.0, 4.0));
    EXPECT_FALSE(p.isCellInsideOrCuttingGbObject3D(0.0, 0.0, 0.0, 0.5, 0.5, 0.5));
    // Even a cell shrunk to the point itself, with all eight corners on it, does not count as
    // inside the point.
    EXPECT_FALSE(p.isCellInsideGbObject3D(1.0, 2.0, 3.0, 1.0, 2.0, 3.0));
}

// The line keeps a stored length and renews it only after an end point has announced a change.
// This makes the missing notification of transform() visible: a caller that uses it has to cause a
// notification some other way.
TEST(GbPoint3D, TransformDoesNotNotify)
{
    GbLine3D line(new GbPoint3D(0.0, 0.0, 0.0), new GbPoint3D(3.0, 4.0, 0.0));
    const double identity[4][4] = { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } };
    // The last column is the shift, so (3,4,0) becomes (4,6,3). The nines in the fourth row would
    // spoil that result if the row were used.
    const double shift[4][4]    = { { 1, 0, 0, 1 }, { 0, 1, 0, 2 }, { 0, 0, 1, 3 }, { 9, 9, 9, 9 } };
    GbPoint3D *p2               = line.getPoint2();
    p2->transform(identity);
    EXPECT_EQ(p2->toString(), "GbPoint3D[3,4,0]");
    p2->transform(shift);
    EXPECT_EQ(p2->toString(), "GbPoint3D[4,6,3]");
    EXPECT_DOUBLE_EQ(line.getLength(), 5.0); // not notified
    // A shift by zero leaves the coordinates alone but notifies, so the line now measures up to
    // (4,6,3): the square root of 61.
    p2->translate(0.0, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(line.getLength(), std::sqrt(16.0 + 36.0 + 9.0));
    line.finalize();
}

TEST(GbPoint3D, RotateScaleTranslate)
{
    struct Case {
        double p[3], r[3], expected[3];
    };
    const double h     = UbMath::PI / 2.0;
    // The first three cases turn about one axis each. The last one fixes the order: turning about
    // x1 first leaves (1,0,0) as it is, and the turn about x3 then gives (0,1,0); the other order
    // would end at (0,0,1).
    const Case cases[] = {
        { { 1, 0, 0 }, { 0, 0, h }, { 0, 1, 0 } },
        { { 0, 1, 0 }, { h, 0, 0 }, { 0, 0, 1 } },
        { { 0, 0, 1 }, { 0, h, 0 }, { 1, 0, 0 } },
        { { 1, 0, 0 }, { h, 0, h }, { 0, 1, 0 } },
    };
    for (const auto &c : cases) {
        GbPoint3D p(c.p[0], c.p[1], c.p[2]);
        p.rotate(c.r[0], c.r[1], c.r[2]);
        // A tolerance is needed because PI / 2 is rounded and its cosine is therefore not exactly
        // 0.
        EXPECT_NEAR(p.getX1Coordinate(), c.expected[0], 1e-15);
        EXPECT_NEAR(p.getX2Coordinate(), c.expected[1], 1e-15);
        EXPECT_NEAR(p.getX3Coordinate(), c.expected[2], 1e-15);
    }

    // This point has two observers, the line and the counter, so the length and the count check
    // the same notifications from two sides.
    auto *moving = new GbPoint3D(1.0, 2.0, 3.0);
    GbLine3D line(new GbPoint3D(0.0, 0.0, 0.0), moving);
    CountingObserver observer;
    moving->addObserver(&observer);
    moving->scale(2.0, 2.0, 2.0);
    EXPECT_EQ(moving->toString(), "GbPoint3D[2,4,6]");
    EXPECT_DOUBLE_EQ(line.getLength(), std::sqrt(4.0 + 16.0 + 36.0));
    moving->rotate(0.0, 0.0, 0.0);
    moving->translate(1.0, 1.0, 1.0);
    EXPECT_EQ(moving->toString(), "GbPoint3D[3,5,7]");
    // One notification each for scale, rotate and translate; the rotation by zero counts too,
    // although nothing moves.
    EXPECT_EQ(observer.changed, 3);
    // The point was given the address of a local object, so it has to be taken off while that
    // object still exists.
    moving->removeObserver(&observer);
    line.finalize();
}

TEST(GbPoint3D, OwnAnswers)
{
    GbPoint3D p(1.5, -2.0, 3.0);
    // Minimum, maximum and centroid all coincide with the point's coordinate, also for a negative
    // one.
    EXPECT_EQ(p.getX1Minimum(), 1.5);
    EXPECT_EQ(p.getX2Maximum(), -2.0);
    EXPECT_EQ(p.getX3Centroid(), 3.0);
    EXPECT_EQ(p.getTypeID(), "GbPoint3D");
    EXPECT_TRUE(throwsWith([&] { p.createClippedLine3D(p, p); }, ubMessage("not implemented")));
    // Capturing has to start before the call, because the text goes to standard output while the
    // triangle set is being asked for.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(p.getSurfaceTriangleSet().empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "GbPoint3D::getSurfaceTriangleSet() - test ... if no exception occurs, everything is fine\n");
    GbPoint3D copy(&p);
    EXPECT_TRUE(copy.equals(&p));
    std::unique_ptr<GbPoint3D> clone(p.clone());
    EXPECT_TRUE(clone->equals(&p));
}

/*==================================================================================*/
// Vector

TEST(GbVector3D, NormalizeCrossDivide)
{
    // A length of 1e-12 is treated as zero: the return value is 0 and the vector itself is set to
    // zero instead of being blown up to length 1.
    GbVector3D tiny(0.0, 0.0, 1e-12);
    EXPECT_EQ(tiny.Normalize(), 0.0);
    EXPECT_TRUE(tiny == GbVector3D::ZERO);

    GbVector3D v(3.0, 4.0, 0.0);
    EXPECT_DOUBLE_EQ(v.Normalize(), 5.0);
    EXPECT_DOUBLE_EQ(v.X1(), 0.6);
    EXPECT_DOUBLE_EQ(v.X2(), 0.8);

    const GbVector3D a(1.0, 2.0, 3.0), b(2.0, 4.0, 6.0);
    // b is twice a, so the cross product vanishes; the result is the zero vector and not a
    // division of 0 by 0.
    EXPECT_TRUE(a.UnitCross(b) == GbVector3D::ZERO);
    EXPECT_TRUE(GbVector3D::UNIT_X1.Cross(GbVector3D::UNIT_X2) == GbVector3D::UNIT_X3);

    // Division by exactly zero fills the components with the largest finite double, not with
    // infinity.
    const GbVector3D byZero = a / 0.0;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(byZero[i], DBL_MAX);
    // A tiny divisor other than zero is still divided by normally: 1 / 1e-300 gives 1e300.
    const GbVector3D byTiny = a / 1e-300;
    EXPECT_DOUBLE_EQ(byTiny.X1(), 1e300);

    // For doubles 0.0 == -0.0 holds, but the vector comparison tells the two apart. Code comparing
    // computed vectors with == has to reckon with the sign of a zero.
    EXPECT_FALSE(GbVector3D(0.0, 0.0, 0.0) == GbVector3D(-0.0, 0.0, 0.0));
    EXPECT_TRUE(GbVector3D(0.0, 0.0, 0.0) != GbVector3D(-0.0, 0.0, 0.0));
    EXPECT_EQ(GbVector3D(a).toString(), "GbVector3D[1,2,3]\n");
}

TEST(GbVector3DDeathTest, IndexOutOfRangeStops)
{
    GbVector3D v(1.0, 2.0, 3.0);
    EXPECT_EQ(v[2], 3.0);
    // The statement runs in a child process that is expected to die, so v keeps its values here
    // and the test goes on.
    EXPECT_DEATH(v[3] = 1.0, "0 <= i && i <= 2");
    // The cast selects the const operator[], so both overloads are checked, one above the range
    // and one below it.
    EXPECT_DEATH((void)static_cast<const GbVector3D &>(v)[-1], "0 <= i && i <= 2");
}

TEST(GbVector3D, Barycentrics)
{
    struct Case {
        const char *what;
        GbVector3D p, a, b, c, d;
        // A negative first entry means that no particular weights are expected and only the
        // rebuilt point is compared.
        double expected[4];
    };
    // With this height the four vertices (1,0,-s), (-1,0,-s), (0,1,s) and (0,-1,s) are all 2
    // apart, which makes the tetrahedron regular.
    const double s     = 1.0 / std::sqrt(2.0);
    const Case cases[] = {
        { "fourth vertex", { 0, 0, 1 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 0 }, { 0, 0, 1 }, { 0, 0, 0, 1 } },
        { "centroid of a regular tetrahedron",
          { 0, 0, 0 },
          { 1, 0, -s },
          { -1, 0, -s },
          { 0, 1, s },
          { 0, -1, s },
          { 0.25, 0.25, 0.25, 0.25 } },
        { "all vertices equal",
          { 5, 6, 7 },
          { 1, 1, 1 },
          { 1, 1, 1 },
          { 1, 1, 1 },
          { 1, 1, 1 },
          { 0.25, 0.25, 0.25, 0.25 } },
        { "large tetrahedron",
          { 100, 100, 100 },
          { 400, 0, 0 },
          { 0, 400, 0 },
          { 0, 0, 400 },
          { 0, 0, 0 },
          { 0.25, 0.25, 0.25, 0.25 } },
        { "flat: point in a face",
          { 0.25, 0.25, 0 },
          { 1, 0, 0 },
          { 0, 1, 0 },
          { 0.5, 0.5, 0 },
          { 0, 0, 0 },
          { -1, -1, -1, -1 } },
        { "collinear: point on the longest edge",
          { 0.75, 0, 0 },
          { 1, 0, 0 },
          { 0.5, 0, 0 },
          { 0.25, 0, 0 },
          { 0, 0, 0 },
          { 0.75, 0, 0, 0.25 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        double bary[4];
        c.p.GetBarycentrics(c.a, c.b, c.c, c.d, bary);
        // The sum has to be 1 in the degenerate cases too, even with four equal vertices that
        // don't contain p at all.
        EXPECT_NEAR(bary[0] + bary[1] + bary[2] + bary[3], 1.0, 1e-14);
        // In a flat tetrahedron the weights are not unique: (0.25,0.25,0) is a/4 + b/4 + d/2 and
        // also c/2 + d/2. The test accepts whichever solution comes back, as long as it leads to
        // the point again.
        if (c.expected[0] < 0.0) {
            // a point of the plane is rebuilt from its weights
            GbVector3D rebuilt = bary[0] * c.a + bary[1] * c.b + bary[2] * c.c + bary[3] * c.d;
            EXPECT_NEAR((rebuilt - c.p).Length(), 0.0, 1e-14);
            continue;
        }
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(bary[i], c.expected[i], 1e-14) << i;
    }
}

TEST(GbVector3D, OrthonormalBases)
{
    GbVector3D u, v, w(0.0, 0.0, 2.0);
    // w is input and output: it goes in with length 2 and comes back with length 1.
    GbVector3D::GenerateOrthonormalBasis(u, v, w, false);
    EXPECT_TRUE(w == GbVector3D(0.0, 0.0, 1.0));
    EXPECT_TRUE(u == GbVector3D(-1.0, 0.0, 0.0));
    // Compared by component, because here 0.0 and -0.0 count as equal, unlike in the vector
    // comparison above.
    EXPECT_EQ(v.X1(), 0.0);
    EXPECT_EQ(v.X2(), -1.0);
    EXPECT_EQ(v.X3(), 0.0);

    GbVector3D basis[3] = { { 2.0, 0.0, 0.0 }, { 1.0, 3.0, 0.0 }, { 1.0, 1.0, 5.0 } };
    GbVector3D::Orthonormalize(basis);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(basis[i].Dot(basis[j]), i == j ? 1.0 : 0.0, 1e-15);
    // (1,3,0) loses its part along the first axis and becomes (0,3,0), then (0,1,0); the positive
    // sign shows that the direction is kept.
    EXPECT_NEAR(basis[1].X2(), 1.0, 1e-15);
}
