/*
 * Checks the lattice tables, equilibria and moment functions of D3Q27System against each other and
 * against known values. The first test pins the direction tables. The parameterised suite then
 * builds equilibria from six flow states, takes their moments back and compares the array
 * functions with the per-direction ones, and the last test probes the indices just outside the
 * valid range. Density enters as the deviation drho from a reference of 1, so drho = 0 is
 * undisturbed fluid, not vacuum.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "LBM/D3Q27System.h"
#include "basics/utilities/UbException.h"

using namespace D3Q27System;

TEST(D3Q27System, DirectionTables)
{
    double wsum = 0.0;
    for (int d = FSTARTDIR; d <= FENDDIR; ++d) {
        // Opposites must pair up with no direction its own partner. Rest stays out of this loop
        // because its entry, checked below, is 0 and not ZERO.
        EXPECT_EQ(INVDIR[INVDIR[d]], d);
        EXPECT_NE(INVDIR[d], d);
        EXPECT_EQ(DX1[INVDIR[d]], -DX1[d]);
        EXPECT_EQ(DX2[INVDIR[d]], -DX2[d]);
        EXPECT_EQ(DX3[INVDIR[d]], -DX3[d]);
        const int n2 = DX1[d] * DX1[d] + DX2[d] * DX2[d] + DX3[d] * DX3[d];
        // The weight depends on the squared length alone. With 6 axis, 12 edge and 8 corner
        // directions the loop sums to 12/27 + 12/54 + 8/216 = 19/27, and the rest weight 8/27
        // completes it to 1.
        EXPECT_EQ(WEIGTH[d], n2 == 1 ? 2.0 / 27.0 : (n2 == 2 ? 1.0 / 54.0 : 1.0 / 216.0)) << d;
        EXPECT_NEAR(cNorm[0][d] * cNorm[0][d] + cNorm[1][d] * cNorm[1][d] + cNorm[2][d] * cNorm[2][d], 1.0, 1e-15);
        wsum += WEIGTH[d];
        for (int e = FSTARTDIR; e < d; ++e)
            EXPECT_FALSE(DX1[d] == DX1[e] && DX2[d] == DX2[e] && DX3[d] == DX3[e]) << d << " " << e;
    }
    EXPECT_EQ(INVDIR[ZERO], 0);
    EXPECT_NEAR(wsum + WEIGTH[ZERO], 1.0, 1e-15);
    EXPECT_EQ(cNorm[0][TNE], 0.5773502691896258);
    EXPECT_EQ(cNorm[1][NW], 0.7071067811865475);
    EXPECT_EQ(cNorm[2][B], -1.0);
    EXPECT_EQ(cNorm[2][NE], 0.0);
}

struct MacroState {
    double drho, vx1, vx2, vx3;
};

class Equilibrium : public ::testing::TestWithParam<MacroState>
{};

// The equilibria carry the density and momentum they were built from.
TEST_P(Equilibrium, ConservesMoments)
{
    const MacroState s = GetParam();
    LBMReal feq[27], fin[27];
    calcCompFeq(feq, s.drho, s.vx1, s.vx2, s.vx3);
    calcIncompFeq(fin, s.drho, s.vx1, s.vx2, s.vx3);

    LBMReal drho, vx1, vx2, vx3;
    calcCompMacroscopicValues(feq, drho, vx1, vx2, vx3);
    EXPECT_NEAR(drho, s.drho, 1e-15);
    EXPECT_NEAR(vx1, s.vx1, 1e-15);
    EXPECT_NEAR(vx2, s.vx2, 1e-15);
    EXPECT_NEAR(vx3, s.vx3, 1e-15);

    calcIncompMacroscopicValues(fin, drho, vx1, vx2, vx3);
    EXPECT_NEAR(drho, s.drho, 1e-15);
    EXPECT_NEAR(vx1, s.vx1, 1e-15);
    EXPECT_NEAR(vx2, s.vx2, 1e-15);
    EXPECT_NEAR(vx3, s.vx3, 1e-15);

    // incompressible macroscopic values are raw momentum, compressible ones divided by 1 + drho
    LBMReal m1, m2, m3, v1, v2, v3;
    calcIncompMacroscopicValues(feq, drho, m1, m2, m3);
    calcCompMacroscopicValues(feq, drho, v1, v2, v3);
    // For drho = 0.2 and vx1 = -0.01 the raw momentum is 1.2 * -0.01 = -0.012; dividing by 1.2
    // gives the velocity back.
    EXPECT_NEAR(m1, (1.0 + s.drho) * s.vx1, 1e-15);
    EXPECT_DOUBLE_EQ(v1 * (1.0 + drho), m1);

    for (int d = 0; d <= ZERO; ++d) {
        // equal up to the rounding of contracted multiply-adds
        EXPECT_NEAR(getCompFeqForDirection(d, s.drho, s.vx1, s.vx2, s.vx3), feq[d], 1e-16) << d;
        EXPECT_NEAR(getIncompFeqForDirection(d, s.drho, s.vx1, s.vx2, s.vx3), fin[d], 1e-16) << d;
        // The two forms differ by the factor 1 + drho on the velocity terms, which is 1 here.
        if (s.drho == 0.0) {
            EXPECT_DOUBLE_EQ(feq[d], fin[d]);
        }
        if (s.vx1 == 0.0 && s.vx2 == 0.0 && s.vx3 == 0.0) {
            EXPECT_DOUBLE_EQ(feq[d], WEIGTH[d] * s.drho);
            EXPECT_DOUBLE_EQ(fin[d], WEIGTH[d] * s.drho);
        }
    }
}

std::string stateName(const ::testing::TestParamInfo<MacroState> &p)
{
    // Indexed by position, so the names must keep the order and number of the states instantiated
    // below.
    const char *names[] = { "rest", "density", "velocity", "both", "large", "small" };
    return names[p.index];
}

INSTANTIATE_TEST_SUITE_P(Table, Equilibrium,
                         ::testing::Values(MacroState{ 0.0, 0.0, 0.0, 0.0 }, MacroState{ 0.01, 0.0, 0.0, 0.0 },
                                           MacroState{ 0.0, 0.05, -0.02, 0.01 }, MacroState{ -0.03, 0.1, 0.0, -0.07 },
                                           MacroState{ 0.2, -0.01, 0.08, 0.03 }, MacroState{ 1e-4, 1e-3, 1e-3, 1e-3 }),
                         stateName);

TEST(D3Q27System, UnknownDirectionThrows)
{
    for (int d : { -1, 27 }) {
        EXPECT_THROW(getCompFeqForDirection(d, 0.0, 0.0, 0.0, 0.0), UbException);
        try {
            getIncompFeqForDirection(d, 0.0, 0.0, 0.0, 0.0);
            FAIL();
        } catch (const UbException &e) {
            EXPECT_NE(std::string(e.what()).find("unknown dir"), std::string::npos);
        }
    }
    // Index 26 is the highest one accepted and belongs to rest, hence the weight 8/27.
    EXPECT_DOUBLE_EQ(getCompFeqForDirection(26, 0.1, 0.0, 0.0, 0.0), 8.0 / 27.0 * 0.1);
}
