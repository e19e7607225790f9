/*
 * Tests the mapping between world and grid coordinates in both directions: shift by an origin,
 * division by cell widths, and rotation by three angles in degrees. Fixed examples pin the signs
 * and the order of the steps, and round trips cover mixed values. Further tests cover rejected
 * widths, the switch that turns the mapping off, and the memory layout, which must stay as it is
 * for objects copied as raw bytes.
 */
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include <gtest/gtest.h>

#include "GeometryTestHelpers.h"
#include "basics/utilities/UbMath.h"
#include "numerics/geometry3d/CoordinateTransformation3D.h"
#include "support/ThrownMessage.h"

// Checks both directions from one pair: w must map forward to g, and g back to w. With tol 0 the
// values must be equal.
static void expectForward(const CoordinateTransformation3D &t, const double w[3], const double g[3], double tol)
{
    EXPECT_NEAR(t.transformForwardToX1Coordinate(w[0], w[1], w[2]), g[0], tol);
    EXPECT_NEAR(t.transformForwardToX2Coordinate(w[0], w[1], w[2]), g[1], tol);
    EXPECT_NEAR(t.transformForwardToX3Coordinate(w[0], w[1], w[2]), g[2], tol);
    EXPECT_NEAR(t.transformBackwardToX1Coordinate(g[0], g[1], g[2]), w[0], tol);
    EXPECT_NEAR(t.transformBackwardToX2Coordinate(g[0], g[1], g[2]), w[1], tol);
    EXPECT_NEAR(t.transformBackwardToX3Coordinate(g[0], g[1], g[2]), w[2], tol);
}

TEST(CoordTransform3D, Maps)
{
    struct Case {
        const char *what;
        // The nine values are the origin, the three deltas and the angles alpha, beta and gamma,
        // in the order of the constructor's arguments.
        double values[9], world[3], grid[3];
    };
    const double c30 = std::cos(UbMath::PI / 6.0), s30 = 0.5;
    // In the second row (12 - 10) / 2, (23 - 20) / 3 and (35 - 30) / 5 are all 1. The mirrored row
    // gives (5 - 1) / -2 = -2. The rows with a single angle fix the sense of each rotation.
    const Case cases[] = {
        { "identity", { 0, 0, 0, 1, 1, 1, 0, 0, 0 }, { 3, -4, 5 }, { 3, -4, 5 } },
        { "shift and deltas", { 10, 20, 30, 2, 3, 5, 0, 0, 0 }, { 12, 23, 35 }, { 1, 1, 1 } },
        { "alpha 30", { 0, 0, 0, 1, 1, 1, 30, 0, 0 }, { 1, 0, 0 }, { c30, s30, 0 } },
        { "beta 30", { 0, 0, 0, 1, 1, 1, 0, 30, 0 }, { 1, 0, 0 }, { c30, 0, -s30 } },
        { "gamma 30", { 0, 0, 0, 1, 1, 1, 0, 0, 30 }, { 0, 1, 0 }, { 0, c30, s30 } },
        { "negative delta mirrors", { 1, 0, 0, -2, 1, 1, 0, 0, 0 }, { 5, 1, 1 }, { -2, 1, 1 } },
        { "origin maps to zero", { 3, 4, 5, 0.5, 0.25, 2, 10, 20, 30 }, { 3, 4, 5 }, { 0, 0, 0 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const double *v = c.values;
        CoordinateTransformation3D t(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
        EXPECT_TRUE(t.isActive());
        expectForward(t, c.world, c.grid, 1e-14);
    }
    CoordinateTransformation3D identity;
    const double p[3] = { 7.5, -1.25, 3.0 };
    // A default-constructed transformation must return its input exactly, without rounding.
    expectForward(identity, p, p, 0.0);
}

TEST(CoordTransform3D, RoundTrips)
{
    struct Case {
        double values[9];
    };
    const Case cases[] = {
        { { 10, 20, 30, 2, 3, 5, 0, 0, 0 } },
        { { -1.5, 2.25, 0.125, 0.1, 0.2, 0.3, 0, 0, 0 } },
        { { -1.5, 2.25, 0.125, 0.1, 0.2, 0.3, 17, -42, 123 } },
        { { 1000, -2000, 3, 7, -3, 0.001, 90, 45, -60 } },
    };
    const double points[][3] = { { 0, 0, 0 }, { 1, 2, 3 }, { -11.5, 0.3, 1e3 }, { 1e-3, -7, 42 } };
    for (const auto &c : cases) {
        const double *v = c.values;
        CoordinateTransformation3D t(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
        // The variants that ignore rotation agree with the full mapping only if all angles are
        // zero, so they are compared in that case alone.
        const bool rotated = v[6] != 0 || v[7] != 0 || v[8] != 0;
        for (const auto &p : points) {
            const double g[3]  = { t.transformForwardToX1Coordinate(p[0], p[1], p[2]),
                                   t.transformForwardToX2Coordinate(p[0], p[1], p[2]),
                                   t.transformForwardToX3Coordinate(p[0], p[1], p[2]) };
            // Rounding grows with the size of the point and the origin, so the tolerance does as
            // well: point (1, 2, 3) and origin (10, 20, 30) give 1e-12 * 67.
            const double scale = 1e-12 * (1.0 + std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(p[2]) + std::fabs(v[0]) +
                                          std::fabs(v[1]) + std::fabs(v[2]));
            EXPECT_NEAR(t.transformBackwardToX1Coordinate(g[0], g[1], g[2]), p[0], scale);
            EXPECT_NEAR(t.transformBackwardToX2Coordinate(g[0], g[1], g[2]), p[1], scale);
            EXPECT_NEAR(t.transformBackwardToX3Coordinate(g[0], g[1], g[2]), p[2], scale);
            if (!rotated) {
                EXPECT_NEAR(t.transformForwardToX1CoordinateIgnoringRotation(p[0]), g[0], scale);
                EXPECT_NEAR(t.transformForwardToX2CoordinateIgnoringRotation(p[1]), g[1], scale);
                EXPECT_NEAR(t.transformForwardToX3CoordinateIgnoringRotation(p[2]), g[2], scale);
                EXPECT_NEAR(t.transformBackwardToX3CoordinateIgnoringRotation(g[2]), p[2], scale);
            }
        }
    }
}

TEST(CoordTransform3D, RefusesZeroDelta)
{
    // A width of 1e-12 counts as zero, so the check uses a tolerance and not only an exact
    // comparison.
    EXPECT_TRUE(throwsWith([] { CoordinateTransformation3D t(0, 0, 0, 1, 1e-12, 1); },
                           ubMessage("error: at least one delta==0.0")));
    EXPECT_TRUE(throwsWith([] { CoordinateTransformation3D t(0, 0, 0, 0.0, 1, 1, 0, 0, 0); },
                           ubMessage("error: at least one delta==0.0")));
    CoordinateTransformation3D t(1, 2, 3, 4, 5, 6);
    // The sign does not matter for a tiny width. The refusal has to come before any member is
    // written, as the checks below show.
    EXPECT_TRUE(throwsWith([&] { t.setTransformationValues(9, 9, 9, 1, 1, -1e-12, 0, 0, 0); },
                           ubMessage("error: at least one delta==0.0")));
    EXPECT_EQ(t.originX1, 1.0); // unchanged
    EXPECT_EQ(t.dx3, 6.0);
    // Still the old mapping: (9 - 3) / 6 = 1.
    EXPECT_EQ(t.transformForwardToX3Coordinate(0, 0, 9), 1.0);
}

TEST(CoordTransform3D, InactiveMapsReturnTheInput)
{
    CoordinateTransformation3D t(10, 20, 30, 2, 3, 5, 10, 20, 30);
    // Switched off, each function returns the coordinate of its own axis, whatever origin, widths
    // and angles are set.
    t.setActive(false);
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(t.transformForwardToX1Coordinate(1, 2, 3), 1.0);
    EXPECT_EQ(t.transformForwardToX2Coordinate(1, 2, 3), 2.0);
    EXPECT_EQ(t.transformBackwardToX3Coordinate(1, 2, 3), 3.0);
    EXPECT_EQ(t.transformForwardToX2CoordinateIgnoringRotation(2), 2.0);
    EXPECT_EQ(t.transformBackwardToX1CoordinateIgnoringRotation(1), 1.0);
    t.setActive(true);
    // The origin maps to zero again, so switching off and on keeps the factors.
    EXPECT_NEAR(t.transformForwardToX1Coordinate(10, 20, 30), 0.0, 1e-14);

    // without values set, the flag cannot change
    CoordinateTransformation3D restored;
    // The flag is cleared by hand to reach the state in which setActive() must do nothing.
    restored.transformation = false;
    restored.setActive(false);
    EXPECT_TRUE(restored.isActive());

    // Copied while t is active; switching t off afterwards must not reach the copy.
    CoordinateTransformation3D copy(&t);
    t.setActive(false);
    EXPECT_TRUE(copy.isActive());
    EXPECT_EQ(copy.getRotationX3Angle(), 30.0);
    // The text holds origin and deltas but not the angles, although these are set.
    EXPECT_EQ(copy.toString(), " CoordinateTransformation3D\n ,a=10, b=20, c=30\n , dx1=2, dx2=3, dx3=5\n");
}

TEST(CoordTransform3D, StoredByteForByte)
{
    using T = CoordinateTransformation3D;
    // Copying an object with memcpy is defined only for trivially copyable types.
    static_assert(std::is_trivially_copyable<T>::value, "");
    // The layout is 6 doubles for origin and widths, 3 angles, 12 values for the forward mapping
    // (9 to 20), 12 for the backward one (21 to 32), then two flags of one byte. Moving or
    // inserting a member would make previously stored bytes unreadable.
    EXPECT_EQ(offsetof(T, originX1), 0u);
    EXPECT_EQ(offsetof(T, alpha), 6 * sizeof(double));
    EXPECT_EQ(offsetof(T, toX1factorX1), 9 * sizeof(double));
    EXPECT_EQ(offsetof(T, toX3delta), 20 * sizeof(double));
    EXPECT_EQ(offsetof(T, fromX1factorX1), 21 * sizeof(double));
    EXPECT_EQ(offsetof(T, fromX3delta), 32 * sizeof(double));
    EXPECT_EQ(offsetof(T, active), 33 * sizeof(double));
    EXPECT_EQ(offsetof(T, transformation), 33 * sizeof(double) + 1);

    T source(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // An inactive source differs from a new object, so the flag seen after the copy must have come
    // from the bytes.
    source.setActive(false);
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &source, sizeof(T));
    T restored;
    std::memcpy(&restored, bytes, sizeof(T));
    EXPECT_FALSE(restored.isActive());
    restored.setActive(true);
    const T fresh(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(restored.transformForwardToX2Coordinate(7, 8, 9), fresh.transformForwardToX2Coordinate(7, 8, 9));
    // Compares the 33 doubles only; padding after the flags has no defined content.
    EXPECT_EQ(std::memcmp(&restored, &fresh, 33 * sizeof(double)), 0);
}
