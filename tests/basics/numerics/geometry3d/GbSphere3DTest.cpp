/*
 * Checks a sphere's queries, changes, triangulation and text record, mostly on a unit sphere at
 * the origin that is built afresh for each test. Where a test needs a certain triangulation mode,
 * it writes a text record and lets the object factory read it. A counting observer shows how many
 * notifications each change sends. Spheres have to be finalized before they are destroyed, which
 * the fixture and a custom deleter take care of where they are used. The record files are written
 * to a directory below the working directory and stay there.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GeometryTestHelpers.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileOutputASCII.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbSphere3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"
#include "numerics/geometry3d/GbVector3D.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "support/ThrownMessage.h"

namespace
{
const std::string DIR = "geometry3d_objects_test";

// Keeps the order of finalize() before delete. A unique_ptr calls its deleter only for a non-null
// pointer, so s needs no check.
struct SphereDeleter {
    void operator()(GbSphere3D *s) const
    {
        s->finalize();
        delete s;
    }
};
using SpherePtr = std::unique_ptr<GbSphere3D, SphereDeleter>;

/// A sphere read through the factory from a record written as text.
SpherePtr readSphere(const std::string &record, const std::string &name)
{
    // An existing directory is no error here, so tests can share it in any order; each passes its
    // own file name.
    std::filesystem::create_directories(DIR);
    const std::string file = DIR + "/" + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it.
    std::ofstream(file) << record;
    UbFileInputASCII in(file);
    GbObject3D *o = GbObject3DFactory::getInstance()->createGbObject3D(&in);
    auto *s       = dynamic_cast<GbSphere3D *>(o);
    // If the factory delivers another type, the cast gives null, the object is deleted here and
    // the caller gets an empty pointer, which it has to check.
    if (!s) delete o;
    return SpherePtr(s);
}

class UnitSphere : public ::testing::Test
{
protected:
    // Runs before the fixture's sphere is destroyed, also when an ASSERT has ended the test early.
    void TearDown() override { sphere.finalize(); }
    GbSphere3D sphere{ 0, 0, 0, 1 };
};
} // namespace

TEST_F(UnitSphere, PointTestsAndDistance)
{
    bool flag = false;
    EXPECT_TRUE(sphere.isPointInGbObject3D(1, 0, 0, flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(sphere.isPointInGbObject3D(0.5, 0.5, 0.5, flag));
    EXPECT_FALSE(flag);
    // The squared distance is 1 + 2e-11, so the point is only about 1e-11 outside, yet it is
    // already refused and the flag is cleared.
    const double beyond = std::sqrt(1.0 + 2e-11);
    EXPECT_FALSE(sphere.isPointInGbObject3D(beyond, 0, 0, flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(sphere.isPointInGbObject3D(0, beyond, 0));

    // The distance is measured to the surface: 3 - 1 = 2 outside, and 0 - 1 = -1 at the centre, so
    // a negative value means inside.
    EXPECT_DOUBLE_EQ(sphere.getDistance(3, 0, 0), 2.0);
    GbPoint3D centre(0, 0, 0);
    EXPECT_DOUBLE_EQ(sphere.getDistance(&centre), -1.0);
    EXPECT_EQ(sphere.getX1Minimum(), -1.0);
    EXPECT_EQ(sphere.getX3Maximum(), 1.0);
    EXPECT_EQ(sphere.toString(), "GbSphere3D[mid=GbPoint3D[0,0,0], r=1]");

    auto a = std::make_shared<GbSphere3D>(0, 0, 0, 1);
    // The radii add up to 3. Centres 2.9 apart therefore overlap, while c at exactly 3 only
    // touches, which does not count as intersecting.
    auto b = std::make_shared<GbSphere3D>(2.9, 0, 0, 2);
    auto c = std::make_shared<GbSphere3D>(3, 0, 0, 2);
    EXPECT_TRUE(a->intersects(b));
    EXPECT_FALSE(a->intersects(c));
    for (auto &s : { a, b, c }) s->finalize();
}

TEST_F(UnitSphere, CellTests)
{
    struct Case {
        double a[3], b[3];
        bool cutting, insideOrCutting;
    };
    // What decides is the nearest and the farthest point of the box. The first box has its corners
    // at squared distance 0.03, all inside. The second meets the sphere only in (1,0,0), at
    // distance exactly 1. The last runs from squared distance 0.75 to 3, hence across the surface.
    const Case cases[] = {
        { { -0.1, -0.1, -0.1 }, { 0.1, 0.1, 0.1 }, false, true }, // wholly inside
        { { 1, -0.5, -0.5 }, { 2, 0.5, 0.5 }, true, true },       // touches from outside
        { { 1.5, -1.5, -1.5 }, { -1.5, 1.5, 1.5 }, true, false }, // corners given in reverse along x1
        { { 2, 2, 2 }, { 3, 3, 3 }, false, false },               // far away
        { { 0.5, 0.5, 0.5 }, { 1, 1, 1 }, true, true },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sphere.isCellCuttingGbObject3D(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]), c.cutting)
            << c.a[0] << " " << c.b[0];
        EXPECT_EQ(sphere.isCellInsideOrCuttingGbObject3D(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]),
                  c.insideOrCutting)
            << c.a[0] << " " << c.b[0];
    }
    EXPECT_TRUE(sphere.isCellInsideGbObject3D(-0.1, -0.1, -0.1, 0.1, 0.1, 0.1));
}

// The factor says how many times r has to be added to p to reach the surface, and -1 means that
// the ray never does. From (-2,1,0) along (1,0,0) the sphere is touched at (0,1,0), after 2 steps.
TEST_F(UnitSphere, RayFactors)
{
    struct Case {
        double p[3], r[3];
        double expected;
    };
    // Makes (s,s,s) a unit vector, so the factor along the diagonal equals the radius.
    const double s     = 1.0 / std::sqrt(3.0);
    const Case cases[] = {
        { { -2, 0, 0 }, { 1, 0, 0 }, 1 },                                        // first crossing
        { { 0, 0, 0 }, { 0, 1, 0 }, 1 },                                         // from the centre: the exit
        { { 0, 0, 0 }, { s, s, s }, 1 },     { { -2, 0, 0 }, { -1, 0, 0 }, -1 }, // pointing away
        { { -2, 1, 0 }, { 1, 0, 0 }, 2 },                                        // touching
        { { -2, 1.5, 0 }, { 1, 0, 0 }, -1 },                                     // passing by
        { { 0.5, 0, 0 }, { 1, 0, 0 }, 0.5 },                                     // from inside
    };
    EXPECT_TRUE(sphere.hasRaytracing());
    EXPECT_FALSE(sphere.raytracingSupportsPointsInside());
    for (const Case &c : cases)
        EXPECT_NEAR(sphere.getIntersectionRaytraceFactor(c.p[0], c.p[1], c.p[2], c.r[0], c.r[1], c.r[2]), c.expected,
                    1e-14)
            << c.p[0] << " " << c.p[1] << " " << c.p[2];

    // The second argument is a direction and not an end point: from (3,0,0) along (1,0,0) the ray
    // leads away from the sphere, whereas a segment between these two points would reach it.
    EXPECT_TRUE(sphere.hasIntersectionWithDirectedLine(GbPoint3D(0.2, 0, 0), GbPoint3D(1, 0, 0)));
    EXPECT_TRUE(sphere.hasIntersectionWithDirectedLine(GbPoint3D(-3, 0, 0), GbPoint3D(1, 0, 0)));
    EXPECT_FALSE(sphere.hasIntersectionWithDirectedLine(GbPoint3D(3, 0, 0), GbPoint3D(1, 0, 0))); // behind
    EXPECT_FALSE(sphere.hasIntersectionWithDirectedLine(GbPoint3D(-3, 2, 0), GbPoint3D(1, 0, 0)));
}

TEST_F(UnitSphere, ClippedLines)
{
    struct Case {
        double p1[3], p2[3];
        bool none;
        // Expected first and second end of the clipped line, whose order can be the reverse of the
        // input. The third coordinate is 0 in all cases and is not compared.
        double a[3], b[3];
    };
    const Case cases[] = {
        { { -2, 0, 0 }, { 2, 0, 0 }, false, { 1, 0, 0 }, { -1, 0, 0 } },         // crossing nearer point2 first
        { { 0, 0, 0 }, { 2, 0, 0 }, false, { 1, 0, 0 }, { 0, 0, 0 } },           // from inside
        { { -0.5, 0, 0 }, { 0.5, 0, 0 }, false, { -0.5, 0, 0 }, { 0.5, 0, 0 } }, // whole segment
        { { -2, 1, 0 }, { 2, 1, 0 }, false, { 0, 1, 0 }, { 0, 1, 0 } },          // touching: degenerate line
        { { -2, 2, 0 }, { 2, 2, 0 }, true, {}, {} },
        { { 3, 0, 0 }, { 3, 0, 0 }, true, {}, {} }, // length 0 outside
    };
    for (const Case &c : cases) {
        GbPoint3D p1(c.p1[0], c.p1[1], c.p1[2]), p2(c.p2[0], c.p2[1], c.p2[2]);
        GbLine3D *line = sphere.createClippedLine3D(p1, p2);
        SCOPED_TRACE(p1.toString() + " - " + p2.toString());
        if (c.none) {
            EXPECT_EQ(line, nullptr);
            continue;
        }
        // A missing line has to stop the test here, because it is dereferenced right after.
        ASSERT_NE(line, nullptr);
        EXPECT_NEAR(line->getPoint1()->getX1Coordinate(), c.a[0], 1e-14);
        EXPECT_NEAR(line->getPoint1()->getX2Coordinate(), c.a[1], 1e-14);
        EXPECT_NEAR(line->getPoint2()->getX1Coordinate(), c.b[0], 1e-14);
        EXPECT_NEAR(line->getPoint2()->getX2Coordinate(), c.b[1], 1e-14);
        // In the second case the inner end p1 becomes the second point of the result. It has to be
        // a copy, since the line is finalized and deleted below while p1 is a local object.
        EXPECT_NE(line->getPoint2(), &p1);
        line->finalize();
        delete line;
    }
}

TEST_F(UnitSphere, ChangesAndNotifications)
{
    CountingObserver observer;
    sphere.addObserver(&observer);

    // Only the first factor is applied, to the radius; 3 and 4 have no effect and the centre
    // stays.
    sphere.scale(2, 3, 4);
    EXPECT_EQ(sphere.getRadius(), 2.0);
    EXPECT_EQ(sphere.getX1Centroid(), 0.0);
    EXPECT_EQ(observer.changed, 1);

    // A turn about its own centre leaves a sphere as it is, so there is nothing to announce.
    sphere.rotate(1, 2, 3);
    EXPECT_EQ(observer.changed, 1);

    sphere.setRadius(2.0); // equal: nobody notified
    EXPECT_EQ(observer.changed, 1);
    sphere.setRadius(1.0);
    EXPECT_EQ(observer.changed, 2);

    sphere.setCenterCoordinates(1, 2, 3); // centre notifies, the sphere passes it on, then once more
    EXPECT_EQ(sphere.getX3Centroid(), 3.0);
    EXPECT_EQ(observer.changed, 4);
    // Setting a single coordinate sends one notification, unlike the two for the whole centre.
    // With radius 1 the minimum becomes -1 - 1 = -2.
    sphere.setCenterX1Coordinate(-1);
    EXPECT_EQ(sphere.getX1Minimum(), -2.0);
    EXPECT_EQ(observer.changed, 5);

    // The last column shifts x1 by 5, from -1 to 4. The radius stays, so one notification is
    // enough.
    const double identity[4][4] = { { 1, 0, 0, 5 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } };
    sphere.transform(identity);
    EXPECT_EQ(sphere.getX1Centroid(), 4.0);
    EXPECT_EQ(observer.changed, 6);
    const double twice[4][4] = { { 2, 0, 0, 0 }, { 0, 2, 0, 0 }, { 0, 0, 2, 0 }, { 0, 0, 0, 1 } };
    // This matrix also doubles the radius from 1 to 2, and the count grows by two instead of one.
    sphere.transform(twice);
    EXPECT_EQ(sphere.getRadius(), 2.0);
    EXPECT_EQ(observer.changed, 8);
    // The observer is local and no longer exists when TearDown finalizes the sphere, so it has to
    // be detached here.
    sphere.removeObserver(&observer);
}

TEST(GbSphere3D, DeletedCentreIsForgotten)
{
    GbSphere3D sphere(1, 2, 3, 0.5);
    // The sphere has to drop its pointer when the centre goes; the setters then throw instead of
    // following a dead address.
    delete sphere.getMidPoint(); // announces its deletion to the sphere
    EXPECT_EQ(sphere.getMidPoint(), nullptr);
    EXPECT_TRUE(throwsWith([&] { sphere.setCenterX1Coordinate(1); }, ubMessage("Sphere has no midPoint")));
    EXPECT_TRUE(throwsWith([&] { sphere.setCenterX2Coordinate(1); }, ubMessage("Sphere has no midPoint")));
    EXPECT_TRUE(throwsWith([&] { sphere.setCenterX3Coordinate(1); }, ubMessage("sphere has no midPoint")));
    // Has to work without a centre as well.
    sphere.finalize();
}

TEST(GbSphere3DCellVolume, AgainstTheUnitSphere)
{
    GbSphere3D sphere(0, 0, 0, 1);
    struct Case {
        double a[3], b[3];
        double expected, tol;
    };
    // The expected values for cut boxes are those of the approximation, not the exact volumes:
    // 0.52341 stands against pi/6 = 0.52360. The third box has a volume of 0.001, so each of its
    // 1000 sub-boxes adds 1e-6 and 913 of them give 0.000913. The fourth has its farthest corner
    // at squared distance 0.27 and counts in full, 0.5 cubed.
    const Case cases[] = {
        { { 0, 0, 0 }, { 1, 1, 1 }, 0.52341, 5e-6 },               // about pi/6
        { { -1, -1, -1 }, { 1, 1, 1 }, 4.17995, 5e-6 },            // about 4/3 pi
        { { 0.5, 0.5, 0.5 }, { 0.6, 0.6, 0.6 }, 0.000913, 1e-12 }, // the 913 sub-boxes wholly inside
        { { -0.2, -0.2, -0.2 }, { 0.3, 0.3, 0.3 }, 0.125, 1e-15 }, // inside: full volume
        { { 2, 2, 2 }, { 3, 3, 3 }, 0.0, 0.0 },                    // outside
    };
    for (const Case &c : cases)
        EXPECT_NEAR(sphere.getCellVolumeInsideGbObject3D(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]), c.expected,
                    c.tol)
            << c.a[0] << " " << c.b[0];

    // a small cut box counts nothing, even when it lies mostly inside
    EXPECT_EQ(sphere.getCellVolumeInsideGbObject3DHelperFunction(0.99, 0, 0, 1.0, 0.01, 0.01), 0.0);
    // the sphere's centre at the box centre gives no direction: a finite estimate, not NaN
    const double v = sphere.getCellVolumeInsideGbObject3DHelperFunction(-0.7, -0.7, -0.7, 0.7, 0.7, 0.7);
    // Checked separately so that a NaN is reported as such.
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(v, 0.0, 1e-9);
    sphere.finalize();
}

namespace
{
/// Counts triangles with an outward normal and those with a nonzero area.
struct Winding {
    int outward{ 0 };
    int nonzero{ 0 };
};

// Works on a copy of the counts and returns it, so the caller has to assign the result back to
// keep the total.
Winding winding(const GbVector3D &centre, const GbVector3D &a, const GbVector3D &b, const GbVector3D &c, Winding w)
{
    // The length of this cross product is twice the triangle's area, and its direction follows
    // from the order of the vertices.
    GbVector3D n = (b - a).Cross(c - a);
    if (n.Length() < 1e-6) return w; // the pole triangles, degenerate up to single precision
    w.nonzero++;
    // Compares the normal with the direction from the centre to the triangle's middle. Around the
    // origin, (1,0,0), (0,1,0), (0,0,1) give the normal (1,1,1) and a product of 1, thus outward;
    // swapping two vertices makes it -1.
    if (n.Dot((a + b + c) * (1.0 / 3.0) - centre) > 0.0) w.outward++;
    return w;
}
} // namespace

TEST(GbSphere3DTriangulation, CountsAndNormals)
{
    // Away from the origin, so that a triangulation that forgets to add the centre fails.
    const GbVector3D centre(1, 2, 3);
    for (int mode : { 1, 0 }) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        SpherePtr sphere = readSphere("GbSphere3D GbPoint3D 1 2 3 0.75 " + std::to_string(mode) + "\n",
                                      "sphere_mode" + std::to_string(mode) + ".txt");
        ASSERT_NE(sphere, nullptr);
        ASSERT_EQ(sphere->getTriangulationMode(), mode);

        std::vector<GbTriangle3D *> set = sphere->getSurfaceTriangleSet();
        EXPECT_EQ(set.size(), mode == 1 ? 3600u : 4332u);
        Winding w;
        for (GbTriangle3D *t : set) {
            GbVector3D c[3];
            for (int i = 0; i < 3; i++) {
                GbPoint3D *p = t->getPoint(i);
                c[i]         = GbVector3D(p->getX1Coordinate(), p->getX2Coordinate(), p->getX3Coordinate());
                // Each vertex has to lie on the sphere itself, at the distance of the radius.
                EXPECT_NEAR((c[i] - centre).Length(), 0.75, 1e-13);
            }
            w = winding(centre, c[0], c[1], c[2], w);
            t->finalize();
            delete t;
        }
        // Triangles that shrink to nothing at the poles are left out of the count, so only a lower
        // bound is given; the rest must all face outwards.
        EXPECT_GT(w.nonzero, mode == 1 ? 3400 : 4300);
        EXPECT_EQ(w.outward, w.nonzero);

        std::vector<UbTupleFloat3> nodes;
        std::vector<UbTupleInt3> triangles;
        // The second call must append to the vectors and keep what the first one stored.
        for (int call = 0; call < 2; call++) {
            const std::size_t before = nodes.size();
            sphere->addSurfaceTriangleSet(nodes, triangles);
            // There are three times as many nodes as triangles, 3 * 3782 = 11346 and 3 * 4332 =
            // 12996, so the node list grows by three per triangle.
            EXPECT_EQ(nodes.size(), (call + 1) * (mode == 1 ? 11346u : 12996u));
            EXPECT_EQ(triangles.size(), (call + 1) * (mode == 1 ? 3782u : 4332u));
            // Picks the first triangle of the current call: index 0 at first, then size / 2. Its
            // node index has to start near the old node count; without that offset the second
            // batch would point into the first.
            const UbTupleInt3 &first = triangles[triangles.size() / (call + 1) * call];
            EXPECT_GE(val<1>(first), int(before));
            EXPECT_LT(val<1>(first), int(before) + 6);
        }
        Winding wn;
        // Goes over the triangles of both calls, so wrong indices in the second batch would also
        // show up as wrong normals.
        for (const UbTupleInt3 &t : triangles) {
            GbVector3D c[3];
            const int idx[3] = { val<1>(t), val<2>(t), val<3>(t) };
            for (int i = 0; i < 3; i++) {
                const UbTupleFloat3 &n = nodes[idx[i]];
                c[i]                   = GbVector3D(val<1>(n), val<2>(n), val<3>(n));
            }
            wn = winding(centre, c[0], c[1], c[2], wn);
        }
        EXPECT_EQ(wn.outward, wn.nonzero);
    }
}

TEST(GbSphere3DTriangulation, UndefinedModeRefused)
{
    // Reading accepts mode 2; the refusal comes only when triangles are asked for.
    SpherePtr sphere = readSphere("GbSphere3D GbPoint3D 0 0 0 1 2\n", "sphere_mode2.txt");
    ASSERT_NE(sphere, nullptr);
    // Filled beforehand to show that the refusal comes before anything is appended or cleared.
    std::vector<UbTupleFloat3> nodes(3);
    std::vector<UbTupleInt3> triangles(1);
    EXPECT_TRUE(throwsWith([&] { sphere->getSurfaceTriangleSet(); }, ubMessage("undefined triangulationmode")));
    EXPECT_TRUE(
        throwsWith([&] { sphere->addSurfaceTriangleSet(nodes, triangles); }, ubMessage("undefined triangulationmode")));
    EXPECT_EQ(nodes.size(), 3u);
    EXPECT_EQ(triangles.size(), 1u);
}

TEST(GbSphere3D, RecordRoundTripAndCopies)
{
    SpherePtr read0 = readSphere("GbSphere3D GbPoint3D 1.5 -2 3e-3 0.25 0\n", "sphere_record.txt");
    ASSERT_NE(read0, nullptr);

    const std::string file = DIR + "/sphere_written.txt";
    {
        // The inner block ends the writer's life before the file is read again below.
        UbFileOutputASCII out(file);
        read0->write(&out);
    }
    std::ifstream text(file);
    std::vector<std::string> tokens;
    for (std::string tok; text >> tok;) tokens.push_back(tok);
    // Comparing tokens ignores the spacing. The value read as 3e-3 is written as 0.003, and the
    // mode comes last.
    const std::vector<std::string> expected = { "GbSphere3D", "GbPoint3D", "1.5", "-2", "0.003", "0.25", "0" };
    EXPECT_EQ(tokens, expected);

    UbFileInputASCII in(file);
    SpherePtr back(dynamic_cast<GbSphere3D *>(GbObject3DFactory::getInstance()->createGbObject3D(&in)));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getX1Centroid(), 1.5);
    EXPECT_EQ(back->getX3Centroid(), 3e-3);
    EXPECT_EQ(back->getRadius(), 0.25);
    EXPECT_EQ(back->getTriangulationMode(), 0);
    EXPECT_EQ(back->getTypeID(), "GbSphere3D");

    // copies take mode 1 whatever the source's mode
    SpherePtr copy(back->clone());
    EXPECT_EQ(copy->getTriangulationMode(), 1);
    EXPECT_EQ(copy->getRadius(), 0.25);
    // The copy has a centre of its own, so moving or finalizing one sphere leaves the other's
    // centre alone.
    EXPECT_NE(copy->getMidPoint(), back->getMidPoint());
    EXPECT_EQ(copy->getName(), "sphere");
}
