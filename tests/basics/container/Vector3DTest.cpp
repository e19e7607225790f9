/*
 * Pins the arithmetic of Vector3D to exact or nearly exact numbers, with most attention on inputs
 * where plain formulas break down: lengths and divisors near zero, signed zeros, flat or collapsed
 * tetrahedra, dependent basis vectors and indices out of range. Two helpers carry the checks: one
 * compares the three components, the other adds up weighted vertices and hands the sum to the
 * first. Each test builds its own vectors, so the tests need no order.
 */
#include <cmath>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "basics/utilities/Vector3D.h"

namespace
{
// A finite limit, so that BIG - BIG is 0 and a tolerance of 0 works; infinity minus itself would
// be NaN.
const double BIG = std::numeric_limits<double>::max();

// The tolerance is absolute, and 0 demands equal values. A sign on zero is not noticed here, since
// 0.0 - (-0.0) is 0.
void expectVector(const Vector3D &v, double x1, double x2, double x3, double tol = 1e-14)
{
    EXPECT_NEAR(v.X1(), x1, tol);
    EXPECT_NEAR(v.X2(), x2, tol);
    EXPECT_NEAR(v.X3(), x3, tol);
}

/// Barycentric coordinates must rebuild the point and sum to one.
void expectRebuilds(const Vector3D &p, const Vector3D v[4], const double bary[4])
{
    // The sum relies on the default constructor giving the zero vector.
    Vector3D rebuilt;
    for (int k = 0; k < 4; ++k) rebuilt += bary[k] * v[k];
    expectVector(rebuilt, p.X1(), p.X2(), p.X3(), 1e-12);
    EXPECT_NEAR(bary[0] + bary[1] + bary[2] + bary[3], 1.0, 1e-14);
}
} // namespace

TEST(Vector3D, NormalizeAndTinyLengths)
{
    struct Case {
        Vector3D in;
        double length;
        Vector3D out;
    };
    // A length of 1e-12 is reported as 0 and the vector is cleared, instead of being blown up to
    // unit length. For (3, 4, 0) the length is sqrt(9 + 16) = 5, which gives 3/5 and 4/5.
    const Case cases[] = {
        { Vector3D(0, 0, 0), 0.0, Vector3D(0, 0, 0) },
        { Vector3D(1e-12, 0, 0), 0.0, Vector3D(0, 0, 0) },
        { Vector3D(3, 4, 0), 5.0, Vector3D(0.6, 0.8, 0) },
    };
    for (const Case &c : cases) {
        Vector3D v = c.in;
        EXPECT_DOUBLE_EQ(v.Normalize(), c.length);
        expectVector(v, c.out.X1(), c.out.X2(), c.out.X3());
    }
    // Parallel vectors have a zero cross product, so there is no direction to return and the
    // result must be exactly zero, not NaN.
    expectVector(Vector3D(1, 0, 0).UnitCross(Vector3D(2, 0, 0)), 0, 0, 0, 0);
    expectVector(Vector3D(2, 0, 0).UnitCross(Vector3D(0, 3, 0)), 0, 0, 1);
}

TEST(Vector3D, DivisionByZeroOrTinyValue)
{
    const Vector3D v(1, 2, 3);
    expectVector(v / 0.0, BIG, BIG, BIG, 0);
    Vector3D w = v;
    // The two operators differ for tiny divisors: /= treats 1e-12 as zero and fills in BIG, while
    // / really divides and gives 1e12 for the first component.
    w /= 1e-12;
    expectVector(w, BIG, BIG, BIG, 0);
    const Vector3D q = v / 1e-12;
    EXPECT_DOUBLE_EQ(q.X1(), 1e12);
    EXPECT_DOUBLE_EQ(q.X2(), 2e12);
    EXPECT_DOUBLE_EQ(q.X3(), 3e12);
    w = v;
    w /= 2.0;
    expectVector(w, 0.5, 1, 1.5);
}

TEST(Vector3D, ArithmeticAndProducts)
{
    const Vector3D a(1, 2, 3), b(4, -5, 6);
    expectVector(a + b, 5, -3, 9);
    expectVector(a - b, -3, 7, -3);
    expectVector(2.0 * a, 2, 4, 6);
    expectVector(a * 2.0, 2, 4, 6);
    expectVector(-a, -1, -2, -3);
    expectVector(a.Add(b), 5, -3, 9);
    expectVector(a.Subtract(b), -3, 7, -3);
    expectVector(a.Scale(-2.0), -2, -4, -6);
    Vector3D c = a;
    c += b;
    c -= 2.0 * a;
    c *= 3.0;
    // a + b - 2a is b - a = (3, -7, 3), and three times that is (9, -21, 9).
    expectVector(c, 9, -21, 9);
    EXPECT_DOUBLE_EQ(a.Dot(b), 4 - 10 + 18);
    expectVector(a.Cross(b), 2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4);
    EXPECT_DOUBLE_EQ(a.SquaredLength(), 14);
    const double *p = a;
    EXPECT_EQ(p[2], 3.0);
    EXPECT_EQ(a[1], 2.0);
}

TEST(Vector3D, EqualityComparesBitPatterns)
{
    EXPECT_TRUE(Vector3D(1, 2, 3) == Vector3D(1, 2, 3));
    // The two zeros are equal as numbers but differ in the sign bit; a NaN, unequal to itself as a
    // number, equals a copy with the same bits.
    EXPECT_TRUE(Vector3D(0.0, 0, 0) != Vector3D(-0.0, 0, 0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(Vector3D(nan, 0, 0) == Vector3D(nan, 0, 0));
    const Vector3D a(1, 2, 3), b(1, 2, 4);
    // The direction of the order is left open, because an order on bit patterns need not follow
    // the numeric one. Required are agreement with CompareArrays and that exactly one of a < b and
    // b < a holds.
    EXPECT_EQ(a < b, a.CompareArrays(b) < 0);
    EXPECT_NE(a < b, b < a);
    EXPECT_TRUE(a <= a && a >= a);
}

TEST(Vector3D, TextForm)
{
    EXPECT_EQ(Vector3D(1, 2.5, -3).toString(), "Vector3D[1,2.5,-3]");
    std::ostringstream os;
    os << Vector3D(0.1234567, 0, 1e20);
    EXPECT_EQ(os.str(), "Vector3D[0.123457,0,1e+20]");
}

TEST(Vector3D, Barycentrics)
{
    const Vector3D regular[4] = { Vector3D(1, 1, 1), Vector3D(1, -1, -1), Vector3D(-1, 1, -1), Vector3D(-1, -1, 1) };
    double bary[4];
    for (int k = 0; k < 4; ++k) {
        regular[k].GetBarycentrics(regular[0], regular[1], regular[2], regular[3], bary);
        for (int m = 0; m < 4; ++m) EXPECT_NEAR(bary[m], m == k ? 1.0 : 0.0, 1e-14) << k << " " << m;
    }
    Vector3D(0, 0, 0).GetBarycentrics(regular[0], regular[1], regular[2], regular[3], bary);
    for (double b : bary) EXPECT_NEAR(b, 0.25, 1e-15);

    // a large tetrahedron (scaled internally) and a point outside it
    const Vector3D large[4] = { Vector3D(100, 0, 0), Vector3D(0, 300, 0), Vector3D(0, 0, 200), Vector3D(0, 0, 0) };
    // The weights are -10/100 = -0.1, 50/300, 400/200 = 2 and, for the vertex at the origin, the
    // rest up to 1. A negative weight marks a point outside.
    const Vector3D outside(-10, 50, 400);
    outside.GetBarycentrics(large[0], large[1], large[2], large[3], bary);
    expectRebuilds(outside, large, bary);
    EXPECT_NEAR(bary[0], -0.1, 1e-14);

    // With all four vertices in one point there is no volume, face or edge to work from, so equal
    // shares are expected.
    const Vector3D same(2, 3, 4);
    same.GetBarycentrics(same, same, same, same, bary);
    for (double b : bary) EXPECT_EQ(b, 0.25);
}

TEST(Vector3D, FlatAndSliverBarycentrics)
{
    struct Case {
        Vector3D v[4];
        Vector3D p;
        int zero;
    };
    // flat: all in the plane x3 = 0; the largest face decides which coordinate is 0
    // (differences below 1, so that nothing is scaled)
    const Vector3D p(0.25, 0.5, 0);
    // In the first row vertices 0, 1 and 2 span the largest face, so vertex 3 gets no weight and
    // the others get 0.25, 0.25 and 0.5. The next rows move the small vertex to another index; -1
    // skips the zero check.
    const Case flat[] = {
        { { Vector3D(0, 0, 0), Vector3D(1, 0, 0), Vector3D(0, 1, 0), Vector3D(0.25, 0.25, 0) }, p, 3 },
        { { Vector3D(0, 0, 0), Vector3D(1, 0, 0), Vector3D(0.25, 0.25, 0), Vector3D(0, 1, 0) }, p, 2 },
        { { Vector3D(0.25, 0.25, 0), Vector3D(1, 0, 0), Vector3D(0, 1, 0), Vector3D(0, 0, 0) }, p, 0 },
        { { Vector3D(0, 0, 0), Vector3D(0.25, 0.25, 0), Vector3D(1, 0, 0), Vector3D(0, 1, 0) }, p, 1 },
        // large and flat: scaled, still rebuilds the point
        { { Vector3D(0, 0, 0), Vector3D(40, 0, 0), Vector3D(10, 10, 0), Vector3D(0, 40, 0) }, Vector3D(10, 20, 0), -1 },
    };
    double bary[4];
    for (const Case &c : flat) {
        c.p.GetBarycentrics(c.v[0], c.v[1], c.v[2], c.v[3], bary);
        if (c.zero >= 0) {
            EXPECT_EQ(bary[c.zero], 0.0) << "zero coordinate " << c.zero;
        }
        expectRebuilds(c.p, c.v, bary);
    }

    // sliver: all on the x1 axis; the longest edge carries the point
    const Case sliver[] = {
        { { Vector3D(0, 0, 0), Vector3D(1, 0, 0), Vector3D(2, 0, 0), Vector3D(6, 0, 0) }, Vector3D(3, 0, 0), -1 },
        { { Vector3D(0, 0, 0), Vector3D(1, 0, 0), Vector3D(8, 0, 0), Vector3D(2, 0, 0) }, Vector3D(3, 0, 0), -1 },
    };
    // In the first row the edge from 0 to 6 gives the point 3 the weights 0.5 and 0.5; in the
    // second the edge from 0 to 8 gives 0.625 and 0.375. Vertex 1 lies on neither edge end.
    for (const Case &c : sliver) {
        c.p.GetBarycentrics(c.v[0], c.v[1], c.v[2], c.v[3], bary);
        expectRebuilds(c.p, c.v, bary);
        EXPECT_EQ(bary[1], 0.0);
    }
}

TEST(Vector3D, OrthonormalBases)
{
    Vector3D u, v, w(0, 0, 1);
    Vector3D::GenerateOrthonormalBasis(u, v, w, true);
    expectVector(u, -1, 0, 0, 0);
    expectVector(v, 0, -1, 0, 0);

    const Vector3D directions[] = { Vector3D(1, 2, 3), Vector3D(0, 5, 1), Vector3D(-3, 0.5, 0), Vector3D(0, -2, 0) };
    for (const Vector3D &d : directions) {
        // With false as the last argument w need not have unit length; it is normalized in place,
        // hence the fresh copy.
        w = d;
        Vector3D::GenerateOrthonormalBasis(u, v, w, false);
        EXPECT_NEAR(w.Length(), 1.0, 1e-14);
        EXPECT_NEAR(u.Length(), 1.0, 1e-14);
        EXPECT_NEAR(v.Length(), 1.0, 1e-14);
        EXPECT_NEAR(u.Dot(w), 0.0, 1e-14);
        EXPECT_NEAR(u.Dot(v), 0.0, 1e-14);
        const Vector3D handed = u.Cross(v);
        expectVector(handed, w.X1(), w.X2(), w.X3(), 1e-14);
    }

    // Each vector loses its parts along the earlier ones: (1, 3, 0) becomes (0, 3, 0) and (1, 1,
    // 5) becomes (0, 0, 5) before normalizing.
    Vector3D basis[3] = { Vector3D(2, 0, 0), Vector3D(1, 3, 0), Vector3D(1, 1, 5) };
    Vector3D::Orthonormalize(basis);
    expectVector(basis[0], 1, 0, 0);
    expectVector(basis[1], 0, 1, 0);
    expectVector(basis[2], 0, 0, 1);

    Vector3D a(1, 0, 0), b(2, 0, 0), c(0, 0, 7);
    Vector3D::Orthonormalize(a, b, c);
    expectVector(b, 0, 0, 0, 0); // dependent vector leaves zero
    expectVector(c, 0, 0, 1);
}

TEST(Vector3DDeathTest, IndexOutOfRangeStops)
{
    Vector3D v(1, 2, 3);
    EXPECT_DEATH(v[3] = 1.0, "i >= 0 && i <= 2");
    // The const reference selects the const overload of the index operator, which has to check its
    // range too.
    const Vector3D &cv = v;
    EXPECT_DEATH((void)cv[-1], "i >= 0 && i <= 2");
}

TEST(Vector3D, Constants)
{
    // Since == compares bits, a constant holding -0.0 would fail here.
    EXPECT_TRUE(Vector3D::ZERO == Vector3D(0, 0, 0));
    EXPECT_TRUE(Vector3D::UNIT_X1 == Vector3D(1, 0, 0));
    EXPECT_TRUE(Vector3D::UNIT_X2 == Vector3D(0, 1, 0));
    EXPECT_TRUE(Vector3D::UNIT_X3 == Vector3D(0, 0, 1));
}
