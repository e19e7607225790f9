/*
 * Checks the static single-node collision of the kernel, without a grid or streaming. Random
 * near-equilibrium nodes go through calcRates and collide, and the sums over the 27 directions are
 * compared before and after. Distributions hold deviations from a fluid of density 1 at rest, so
 * the density is 1 + drho. Fixed seeds make failures repeatable.
 */
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/D3Q27System.h"
#include "basics/utilities/UbException.h"

using namespace D3Q27System;
using Kernel = CompressibleCumulant4thOrderViscosityLBMKernel;

namespace
{
// Yields momentum, not velocity: the sums are not divided by density, and it is these sums that a
// collision must keep.
void momentum(const LBMReal *f, LBMReal &drho, LBMReal &m1, LBMReal &m2, LBMReal &m3)
{
    calcIncompMacroscopicValues(f, drho, m1, m2, m3);
}

// equilibrium of (drho, u) plus a small random non-equilibrium part
void nearEquilibrium(LBMReal *f, std::mt19937 &gen)
{
    std::uniform_real_distribution<double> u(-0.05, 0.05), rho(-0.02, 0.02), noise(-1e-3, 1e-3);
    calcCompFeq(f, rho(gen), u(gen), u(gen), u(gen));
    // The noise is not balanced over the directions, so it also shifts density and momentum, drho
    // by up to 0.027. Callers therefore compute the moments from f.
    for (int d = 0; d < 27; ++d) f[d] += noise(gen);
}
} // namespace

TEST(CumulantCollision, RatesForOmega17Bulk1)
{
    const Kernel::Rates r = Kernel::calcRates(1.7, 1.0);
    EXPECT_NEAR(r.A, -0.2791, 1e-4);
    EXPECT_NEAR(r.B, 0.8161, 1e-4);
    // The tolerance matches references rounded to four decimals. The negative omega4 shows that
    // calcRates returns finite rates even for a pair the kernel refuses at its first step.
    EXPECT_NEAR(r.omega3, 0.9127, 1e-4);
    EXPECT_NEAR(r.omega4, -0.1605, 1e-4);
    EXPECT_NEAR(r.omega5, 0.5146, 1e-4);
}

TEST(CumulantCollision, NonFiniteRatesAreRefused)
{
    // Equal shear and bulk rates are the singular case; two values show that equality matters, not
    // the value 1.
    for (double omega : { 1.0, 1.3 }) {
        try {
            Kernel::calcRates(omega, omega);
            // Reached when nothing is thrown; without it a missing exception would pass unnoticed.
            FAIL() << omega;
        } catch (const UbException &e) {
            EXPECT_NE(std::string(e.what()).find("relaxation rates are not finite"), std::string::npos);
        }
    }
}

TEST(CumulantCollision, RestStateIsFixedPoint)
{
    // All zeros means density 1 at rest, so the result must be exactly zero.
    LBMReal f[27] = { 0 }, fp[27];
    Kernel::collide(f, fp, Kernel::calcRates(1.7, 1.0));
    for (int d = 0; d < 27; ++d) EXPECT_EQ(fp[d], 0.0) << d;

    // resting fluid of any density
    calcCompFeq(f, 0.03, 0.0, 0.0, 0.0);
    Kernel::collide(f, fp, Kernel::calcRates(1.2, 0.8));
    for (int d = 0; d < 27; ++d) EXPECT_NEAR(fp[d], f[d], 1e-16) << d;
}

// A moving uniform equilibrium (the post-collision state of full relaxation) stays unchanged.
TEST(CumulantCollision, UniformEquilibriumFixed)
{
    Kernel::Rates full;
    // Filled in by hand because calcRates(1.0, 1.0) throws.
    full.omega = full.bulkOmega = full.omega3 = full.omega4 = full.omega5 = 1.0;
    std::mt19937 gen(7);
    for (int c = 0; c < 20; ++c) {
        LBMReal f[27], feq[27], fp[27];
        nearEquilibrium(f, gen);
        LBMReal drho, vx1, vx2, vx3;
        calcCompMacroscopicValues(f, drho, vx1, vx2, vx3);
        calcCompFeq(f, drho, vx1, vx2, vx3);
        // With every rate 1 the non-equilibrium part vanishes in one collision, leaving the
        // collision's own equilibrium as input for the other rates.
        Kernel::collide(f, feq, full);
        for (double omega : { 0.6, 1.7, 1.95 }) {
            Kernel::collide(feq, fp, Kernel::calcRates(omega, 1.0));
            for (int d = 0; d < 27; ++d) EXPECT_NEAR(fp[d], feq[d], 1e-15) << "omega " << omega << " direction " << d;
        }
        LBMReal r2, u1, u2, u3;
        calcCompMacroscopicValues(feq, r2, u1, u2, u3);
        EXPECT_NEAR(r2, drho, 1e-15);
        EXPECT_NEAR(u1, vx1, 1e-15);
    }
}

TEST(CumulantCollision, ConservesMassAndMomentum)
{
    std::mt19937 gen(42);
    for (const Kernel::Rates &r :
         { Kernel::calcRates(1.7, 1.0), Kernel::calcRates(0.9, 1.5), Kernel::calcRates(1.99, 0.3) }) {
        for (int c = 0; c < 200; ++c) {
            LBMReal f[27], fp[27];
            nearEquilibrium(f, gen);
            Kernel::collide(f, fp, r);
            LBMReal d0, a1, a2, a3, d1, b1, b2, b3;
            momentum(f, d0, a1, a2, a3);
            momentum(fp, d1, b1, b2, b3);
            ASSERT_NEAR(d1, d0, 1e-15);
            ASSERT_NEAR(b1, a1, 1e-15);
            ASSERT_NEAR(b2, a2, 1e-15);
            ASSERT_NEAR(b3, a3, 1e-15);
            // the collision changes the node (non-equilibrium is relaxed)
            double change = 0.0;
            for (int d = 0; d < 27; ++d) change += std::fabs(fp[d] - f[d]);
            // Guards against a collision that merely copies its input, which would pass the
            // conservation checks.
            ASSERT_GT(change, 1e-6);
        }
    }
}

TEST(CumulantCollision, ForceAddsItsImpulse)
{
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> force(-1e-3, 1e-3);
    const Kernel::Rates r = Kernel::calcRates(1.7, 1.0);
    for (int c = 0; c < 100; ++c) {
        LBMReal f[27], fp[27], fz[27], fn[27];
        nearEquilibrium(f, gen);
        // Two step lengths expose an impulse that ignores dt.
        const double F1 = force(gen), F2 = force(gen), F3 = force(gen), dt = (c % 2) ? 1.0 : 0.25;
        Kernel::collide(f, fp, r, F1, F2, F3, dt);
        LBMReal d0, a1, a2, a3, d1, b1, b2, b3;
        momentum(f, d0, a1, a2, a3);
        momentum(fp, d1, b1, b2, b3);
        const double rho = 1.0 + d0;
        ASSERT_NEAR(d1, d0, 1e-15);
        // The force is per unit mass: drho = 0.02, F1 = 1e-3 and dt = 0.25 add 1.02 * 1e-3 * 0.25
        // = 2.55e-4.
        ASSERT_NEAR(b1 - a1, rho * F1 * dt, 1e-15);
        ASSERT_NEAR(b2 - a2, rho * F2 * dt, 1e-15);
        ASSERT_NEAR(b3 - a3, rho * F3 * dt, 1e-15);

        // a zero force gives the result without forcing
        Kernel::collide(f, fz, r, 0.0, 0.0, 0.0, dt);
        Kernel::collide(f, fn, r);
        // Exact equality: zero forcing must not even change rounding.
        for (int d = 0; d < 27; ++d) ASSERT_EQ(fz[d], fn[d]);
    }
}
