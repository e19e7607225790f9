#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "BoundaryConditions/BCFunction.h"
#include "BoundaryConditions/DensityBCAdapter.h"
#include "BoundaryConditions/EqDensityBCAlgorithm.h"
#include "BoundaryConditions/HighViscosityNoSlipBCAlgorithm.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/NonEqDensityBCAlgorithm.h"
#include "BoundaryConditions/NonReflectingOutflowBCAlgorithm.h"
#include "BoundaryConditions/SlipBCAdapter.h"
#include "BoundaryConditions/SlipBCAlgorithm.h"
#include "BoundaryConditions/ThinWallBCProcessor.h"
#include "BoundaryConditions/ThinWallNoSlipBCAlgorithm.h"
#include "BoundaryConditions/VelocityWithDensityBCAlgorithm.h"
#include "support/FlowBlock.h"
#include "Interactors/D3Q27Interactor.h"
#include "Visitors/SetBcBlocksBlockVisitor.h"
#include "numerics/geometry3d/CoordinateTransformation3D.h"
#include "numerics/geometry3d/GbCuboid3D.h"

using namespace D3Q27System;

namespace
{
const std::vector<int> periodicX1X3 = { E, W, T, B, TE, BW, BE, TW };
const std::vector<int> periodicX2X3 = { N, S, T, B, TN, BS, TS, BN };

//! records at the rows x2 = 1 and x2 = nx2 (x1 from first to last) for the links that cross
//! the walls half a spacing beyond
void addWallRecords(FlowBlock &fb, SPtr<BCAdapter> adapter, int first, int last)
{
    auto cuboid = std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 1.0, 1.0, 1.0);
    D3Q27Interactor interactor(cuboid, fb.grid, adapter, Interactor3D::SOLID);
    for (const int row : { 1, fb.nx[1] })
        for (int x3 = 1; x3 <= fb.nx[2]; x3++)
            for (int x1 = first; x1 <= last; x1++) {
                SPtr<BoundaryConditions> bc = fb.addRecord(x1, row, x3, BoundaryConditions::NO_ALGORITHM);
                const int side              = row == 1 ? -1 : 1;
                for (int link = FSTARTDIR; link <= FENDDIR; link++)
                    if (DX2[link] == side) adapter->adaptBCForDirection(interactor, bc, 0.0, 0.0, 0.0, 0.5, link, 0.0);
                adapter->adaptBC(interactor, bc, 0.0, 0.0, 0.0, 0.0);
            }
}

void addChannelWalls(FlowBlock &fb, SPtr<BCAdapter> adapter)
{
    addWallRecords(fb, adapter, 1, fb.nx[0]);
    BoundaryConditionsBlockVisitor visitor;
    visitor.addBC(adapter);
    fb.installAlgorithms(visitor);
}

const double nu = 0.1;
} // namespace

// A uniform flow along slip walls stays uniform; along no-slip walls it is slowed down.
TEST(SlipWallFlow, UniformFlowStaysUniform)
{
    const double u1 = 0.02, u3 = 0.01;
    for (const bool slip : { true, false }) {
        FlowBlock fb(4, 8, 4, 1.0 / (3.0 * nu + 0.5), 3700.0 * nu, periodicX1X3);
        SPtr<BCAdapter> adapter;
        if (slip) {
            adapter = std::make_shared<SlipBCAdapter>();
            adapter->attachAlgorithm(std::make_shared<SlipBCAlgorithm>());
        } else {
            adapter = std::make_shared<NoSlipBCAdapter>();
            adapter->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
        }
        addChannelWalls(fb, adapter);
        fb.setEquilibrium([&](int, int, int) { return FlowBlock::Macro{ 0.0, u1, 0.0, u3 }; });
        fb.run(200);

        double maxDeviation = 0.0;
        for (int x3 = 1; x3 <= 4; x3++)
            for (int x2 = 1; x2 <= 8; x2++)
                for (int x1 = 1; x1 <= 4; x1++) {
                    const FlowBlock::Macro m = fb.macro(x1, x2, x3);
                    maxDeviation             = std::max({ maxDeviation, std::fabs(m.vx1 - u1), std::fabs(m.vx2),
                                                          std::fabs(m.vx3 - u3), std::fabs(m.drho) });
                }
        if (slip) {
            // the kernel's equilibrium differs from the polynomial one in third order of the velocity
            EXPECT_LT(maxDeviation, 1e-3 * u1);
        } else {
            EXPECT_GT(maxDeviation, 0.2 * u1) << "the fixture does not tell slip from no-slip";
        }
    }
}

// Force-driven flow between walls at rest, half a spacing beyond the first and last node row:
// the pre-collision no-slip holds the fluid at the walls as the parabola demands.
TEST(HighViscFlow, ChannelReachesTheParabola)
{
    const int H        = 16;
    const double force = 3.125e-5; // u_max = force H^2 / (8 nu) = 0.01
    FlowBlock fb(4, H, 4, 1.0 / (3.0 * nu + 0.5), 3700.0 * nu, periodicX1X3, std::make_shared<BCProcessor>(), force);
    auto adapter = std::make_shared<NoSlipBCAdapter>();
    adapter->attachAlgorithm(std::make_shared<HighViscosityNoSlipBCAlgorithm>());
    addChannelWalls(fb, adapter);
    fb.setEquilibrium([](int, int, int) { return FlowBlock::Macro{ 0.0, 0.0, 0.0, 0.0 }; });
    fb.run(4000);

    const double uMax = force * H * H / (8.0 * nu);
    double error      = 0.0;
    for (int x2 = 1; x2 <= H; x2++) {
        const FlowBlock::Macro m = fb.macro(2, x2, 2);
        const double y           = x2 - 0.5;
        const double u           = m.vx1 + 0.5 * force / (1.0 + m.drho);
        error                    = std::max(error, std::fabs(u - force / (2.0 * nu) * y * (H - y)) / uMax);
    }
    EXPECT_LT(error, 0.01);
}

namespace
{
//! max |drho| in a tube along x1 with density nodes at both ends, after a density pulse
//! from its middle has run into them
double pulseLeftAfter(SPtr<BCAlgorithm> algorithm, int steps)
{
    const int L = 64;
    FlowBlock fb(L, 2, 2, 1.8, 0.0, periodicX2X3);
    auto adapter = std::make_shared<DensityBCAdapter>(0.0, 0.0, BCFunction::INFCONST);
    adapter->attachAlgorithm(algorithm);
    // the post-collision density rule writes into the ghost layer, which the periodic helper
    // does not fill at the tube's ends: give it the ghost rows as well
    const bool ghostRows = !algorithm->isPreCollision();
    const int first = ghostRows ? 0 : 1, last = ghostRows ? 3 : 2;
    for (const int end : { 1, L })
        for (int x3 = first; x3 <= last; x3++)
            for (int x2 = first; x2 <= last; x2++) {
                SPtr<BoundaryConditions> bc = fb.addRecord(end, x2, x3, adapter->getAlgorithmType());
                const int side              = end == 1 ? -1 : 1;
                for (int link = FSTARTDIR; link <= FENDDIR; link++)
                    if (DX1[link] == side) bc->setDensityBoundaryFlag(INVDIR[link]);
            }
    BoundaryConditionsBlockVisitor visitor;
    visitor.addBC(adapter);
    fb.installAlgorithms(visitor);
    fb.setEquilibrium([](int x1, int, int) {
        const double d = x1 - 32.5;
        return FlowBlock::Macro{ 1e-3 * std::exp(-d * d / 50.0), 0.0, 0.0, 0.0 };
    });
    fb.run(steps);

    double maxDrho = 0.0;
    for (int x3 = 1; x3 <= 2; x3++)
        for (int x2 = 1; x2 <= 2; x2++)
            for (int x1 = 1; x1 <= L; x1++) maxDrho = std::max(maxDrho, std::fabs(fb.macro(x1, x2, x3).drho));
    return maxDrho;
}
} // namespace

// The two halves of the pulse reach the ends after about 55 steps; at step 110 what came back
// meets in the middle. The plain density condition returns the pulse inverted, the
// non-reflecting outflow lets it leave.
TEST(OutflowFlow, PulseLeavesUnreflected)
{
    const double plain         = pulseLeftAfter(std::make_shared<NonEqDensityBCAlgorithm>(), 110);
    const double nonReflecting = pulseLeftAfter(std::make_shared<NonReflectingOutflowBCAlgorithm>(), 110);
    EXPECT_GT(plain, 3e-4) << "the fixture does not reflect with the plain density condition";
    EXPECT_LT(nonReflecting, 0.01 * plain);
    // and stays quiet
    EXPECT_LT(pulseLeftAfter(std::make_shared<NonReflectingOutflowBCAlgorithm>(), 400), 1e-5);
}

namespace
{
struct OutletChannel {
    std::vector<double> vx1;  // along x2 at the middle cross-section
    std::vector<double> drho; // along x1 on the centre row, index x1 - 1
    double massDrift;
};

//! channel along x1 between no-slip walls, periodic along x3, density nodes at both ends
//! (drho 0.006 at x1 = 1, 0 at x1 = L) with the given rule
OutletChannel runOutletChannel(SPtr<BCAlgorithm> rule, int steps)
{
    const int L = 24, H = 8, D = 2;
    FlowBlock fb(L, H, D, 1.0 / (3.0 * nu + 0.5), 3700.0 * nu, { T, B });
    auto wall = std::make_shared<NoSlipBCAdapter>();
    wall->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
    addWallRecords(fb, wall, 2, L - 1);
    auto density = std::make_shared<DensityBCAdapter>(0.0, 0.0, BCFunction::INFCONST);
    density->attachAlgorithm(rule);
    // the rule writes into the ghost layer: the x3 ghost rows get records of their own
    for (const int end : { 1, L })
        for (int x3 = 0; x3 <= D + 1; x3++)
            for (int x2 = 1; x2 <= H; x2++) {
                SPtr<BoundaryConditions> bc = fb.addRecord(end, x2, x3, rule->getType());
                bc->setBoundaryDensity(end == 1 ? 0.006f : 0.0f);
                const int side = end == 1 ? -1 : 1;
                for (int link = FSTARTDIR; link <= FENDDIR; link++)
                    if (DX1[link] == side) bc->setDensityBoundaryFlag(INVDIR[link]);
            }
    BoundaryConditionsBlockVisitor visitor;
    visitor.addBC(wall);
    visitor.addBC(density);
    fb.installAlgorithms(visitor);
    fb.setEquilibrium([](int, int, int) { return FlowBlock::Macro{ 0.0, 0.0, 0.0, 0.0 }; });

    // mass change over the second half of the run, sampled at its quarters
    OutletChannel c;
    fb.run(steps / 2);
    const double first = fb.mass();
    c.massDrift        = 0.0;
    for (int part = 0; part < 2; part++) {
        fb.run(steps / 4);
        c.massDrift = std::max(c.massDrift, std::fabs(fb.mass() - first));
    }
    for (int x2 = 1; x2 <= H; x2++) c.vx1.push_back(fb.macro(L / 2, x2, 1).vx1);
    for (int x1 = 1; x1 <= L; x1++) c.drho.push_back(fb.macro(x1, H / 2, 1).drho);
    return c;
}
} // namespace

// A density-driven channel, settled: the density falls linearly through the interior and the
// middle cross-section carries the Poiseuille profile of that gradient, with the walls half a
// spacing beyond the first and last rows. Both density rules, with their own end values.
TEST(DensityRuleFlow, DrivenChannelIsPoiseuille)
{
    const struct {
        const char *name;
        SPtr<BCAlgorithm> rule;
    } rules[] = { { "equilibrium", std::make_shared<EqDensityBCAlgorithm>() },
                  { "non-equilibrium", std::make_shared<NonEqDensityBCAlgorithm>() } };
    std::vector<double> gradients;
    for (const auto &r : rules) {
        SCOPED_TRACE(r.name);
        const OutletChannel c = runOutletChannel(r.rule, 2000);
        // the interior gradient from x1 = 8 to 16, linear within 1 % of it in between
        const double slope = (c.drho[15] - c.drho[7]) / 8.0;
        ASSERT_LT(slope, -1e-4) << "no pressure drop";
        for (int x1 = 8; x1 <= 16; x1++)
            EXPECT_NEAR(c.drho[x1 - 1], c.drho[7] + slope * (x1 - 8), 0.01 * std::fabs(slope)) << "x1 " << x1;
        gradients.push_back(slope);

        const double G = -slope / 3.0, H = 8.0;
        const double uMax = G * H * H / (8.0 * nu);
        double error      = 0.0;
        for (std::size_t i = 0; i < c.vx1.size(); i++) {
            const double y = (double)i + 0.5;
            error          = std::max(error, std::fabs(c.vx1[i] - G / (2.0 * nu) * y * (H - y)) / uMax);
            EXPECT_NEAR(c.vx1[i], c.vx1[c.vx1.size() - 1 - i], 1e-9 * uMax) << "x2 " << i + 1;
        }
        EXPECT_LT(error, 0.015);
        EXPECT_LT(c.massDrift, 1e-4);
    }
    // the equilibrium rule leaves the end nodes off their densities, which steepens the
    // interior gradient a little against the non-equilibrium rule
    EXPECT_NEAR(gradients[0] / gradients[1], 1.0, 0.15);
}

// A density boundary whose density alternates from node to node along it, from rest: all nine
// directions that enter a boundary node from outside carry its own equilibrium, so after one
// step it holds a/6 of its own sign (the nine weights sum to 1/6), and later it and its inner
// neighbour keep that sign.
TEST(EqDensityFlow, EachNodeTakesItsOwnDensity)
{
    const int L = 8, H = 4, D = 2;
    const float a = 0.004f;
    FlowBlock fb(L, H, D, 1.0 / (3.0 * nu + 0.5), 3700.0 * nu, periodicX2X3);
    auto density = std::make_shared<DensityBCAdapter>(0.0, 0.0, BCFunction::INFCONST);
    density->attachAlgorithm(std::make_shared<EqDensityBCAlgorithm>());
    // the ghost rows carry the records of their periodic images
    for (const int end : { 1, L })
        for (int x3 = 0; x3 <= D + 1; x3++)
            for (int x2 = 0; x2 <= H + 1; x2++) {
                SPtr<BoundaryConditions> bc = fb.addRecord(end, x2, x3, EqDensityBCAlgorithm().getType());
                bc->setBoundaryDensity(end == 1 ? (x2 % 2 == 1 ? a : -a) : 0.0f);
                const int side = end == 1 ? -1 : 1;
                for (int link = FSTARTDIR; link <= FENDDIR; link++)
                    if (DX1[link] == side) bc->setDensityBoundaryFlag(INVDIR[link]);
            }
    BoundaryConditionsBlockVisitor visitor;
    visitor.addBC(density);
    fb.installAlgorithms(visitor);
    fb.setEquilibrium([](int, int, int) { return FlowBlock::Macro{ 0.0, 0.0, 0.0, 0.0 }; });

    fb.run(1);
    for (int x3 = 1; x3 <= D; x3++)
        for (int x2 = 1; x2 <= H; x2++) {
            const double own = x2 % 2 == 1 ? a : -a;
            EXPECT_NEAR(fb.macro(1, x2, x3).drho, own / 6.0, 1e-12) << x2 << " " << x3;
        }
    fb.run(100);
    for (int x2 = 1; x2 <= H; x2++) {
        const double sign = x2 % 2 == 1 ? 1.0 : -1.0;
        EXPECT_GT(sign * fb.macro(1, x2, 1).drho, 0.25 * a) << "x2 " << x2;
        EXPECT_GT(sign * fb.macro(2, x2, 1).drho, 0.15 * a) << "x2 " << x2;
    }
}

namespace
{
//! a block periodic along x1 and x3 under a lid of solid nodes at row H + 1 moving along x1, whose
//! neighbours below carry the velocity-with-density rule; the floor is a no-slip wall half a spacing
//! below row 1 or, with solidFloor, a row of solid nodes at rest at row 0 under the same rule; at
//! rest with the density deviation drho
std::unique_ptr<FlowBlock> lidBox(int H, double lidVelocity, double drho, bool solidFloor = false)
{
    auto fb     = std::make_unique<FlowBlock>(4, H, 4, 1.0 / (3.0 * nu + 0.5), 3700.0 * nu, periodicX1X3);
    auto noSlip = std::make_shared<NoSlipBCAdapter>();
    noSlip->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
    auto lid = std::make_shared<NoSlipBCAdapter>();
    lid->attachAlgorithm(std::make_shared<VelocityWithDensityBCAlgorithm>());
    auto cuboid = std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 1.0, 1.0, 1.0);
    D3Q27Interactor interactor(cuboid, fb->grid, noSlip, Interactor3D::SOLID);
    for (int x3 = 1; x3 <= 4; x3++)
        for (int x1 = 1; x1 <= 4; x1++) {
            if (solidFloor) {
                fb->addRecord(x1, 1, x3, lid->getAlgorithmType());
            } else {
                SPtr<BoundaryConditions> bottom = fb->addRecord(x1, 1, x3, BoundaryConditions::NO_ALGORITHM);
                for (int link = FSTARTDIR; link <= FENDDIR; link++)
                    if (DX2[link] == -1) noSlip->adaptBCForDirection(interactor, bottom, 0.0, 0.0, 0.0, 0.5, link, 0.0);
                noSlip->adaptBC(interactor, bottom, 0.0, 0.0, 0.0, 0.0);
            }
            SPtr<BoundaryConditions> top = fb->addRecord(x1, H, x3, lid->getAlgorithmType());
            top->setBoundaryVelocityX1((float)lidVelocity);
        }
    if (solidFloor)
        for (int x3 = 0; x3 <= 5; x3++)
            for (int x1 = 0; x1 <= 5; x1++) fb->bcArray->setSolid(x1, 0, x3);
    for (int x3 = 0; x3 <= 5; x3++)
        for (int x1 = 0; x1 <= 5; x1++) fb->bcArray->setSolid(x1, H + 1, x3);
    BoundaryConditionsBlockVisitor visitor;
    visitor.addBC(noSlip);
    visitor.addBC(lid);
    fb->installAlgorithms(visitor);
    fb->setEquilibrium([drho](int, int, int) { return FlowBlock::Macro{ drho, 0.0, 0.0, 0.0 }; });
    return fb;
}
} // namespace

// Couette flow under a lid of solid nodes moving along x1: the nodes under the lid take the
// wall velocity from their solid neighbours, the profile is linear from the no-slip wall half
// a spacing below the first row to the lid's node row.
TEST(VelocityDensityFlow, LidGivesLinearProfile)
{
    const int H                   = 16;
    const double lidVelocity      = 0.01;
    std::unique_ptr<FlowBlock> fb = lidBox(H, lidVelocity, 0.0);
    fb->run(4000);

    double error = 0.0;
    for (int x2 = 1; x2 <= H; x2++) {
        const double exact = lidVelocity * (x2 - 0.5) / (H + 0.5);
        error              = std::max(error, std::fabs(fb->macro(2, x2, 2).vx1 - exact) / lidVelocity);
    }
    EXPECT_LT(error, 0.005);
}

struct LidMassCase {
    const char *name;
    double drho, lidVelocity;
};

class LidMass : public ::testing::TestWithParam<LidMassCase>
{};

// The box between the lid and a floor under the same rule is closed: at rest and under the moving
// lid it keeps its mass, whatever its density.
TEST_P(LidMass, BoxKeepsItsMass)
{
    const LidMassCase c           = GetParam();
    const int H                   = 16;
    std::unique_ptr<FlowBlock> fb = lidBox(H, c.lidVelocity, c.drho, true);
    const double before           = fb->mass();
    fb->run(2000);
    const double after = fb->mass();
    EXPECT_NEAR(after, before, 1e-11) << "sum of drho before " << before << " after " << after;
    if (c.lidVelocity != 0.0) {
        EXPECT_GT(fb->macro(2, H, 2).vx1, 0.3 * c.lidVelocity) << "the lid does not drive the flow";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LidMass,
    ::testing::Values(LidMassCase{ "RestDense", 0.01, 0.0 }, LidMassCase{ "RestLight", -0.02, 0.0 },
                      LidMassCase{ "RestNeutral", 0.0, 0.0 }, LidMassCase{ "FlowDense", 0.01, 0.01 },
                      LidMassCase{ "FlowLight", -0.02, 0.02 }, LidMassCase{ "FlowNeutral", 0.0, 0.01 }),
    [](const ::testing::TestParamInfo<LidMassCase> &c) { return c.param.name; });

namespace
{
struct SlipBodyCase {
    const char *name;
    double lo[3], hi[3]; // the cuboid
    double u[3];         // the flow at the start
};

//! Σ drho over the fluid of a box periodic in all directions around a cuboid with slip walls, from a
//! uniform flow, before and after the steps
std::pair<double, double> massAroundASlipCuboid(const SlipBodyCase &c, int steps)
{
    std::vector<int> allDirs;
    for (int d = FSTARTDIR; d <= FENDDIR; d++) allDirs.push_back(d);
    FlowBlock fb(20, 16, 16, 1.0 / (3.0 * nu + 0.5), 3700.0 * nu, allDirs);
    // unit spacing, the block from the origin
    fb.grid->setDeltaX(1.0);
    fb.grid->setCoordinateTransformator(std::make_shared<CoordinateTransformation3D>(0.0, 0.0, 0.0, 20.0, 16.0, 16.0));
    auto adapter = std::make_shared<SlipBCAdapter>();
    adapter->attachAlgorithm(std::make_shared<SlipBCAlgorithm>());
    auto body = std::make_shared<D3Q27Interactor>(
        std::make_shared<GbCuboid3D>(c.lo[0], c.lo[1], c.lo[2], c.hi[0], c.hi[1], c.hi[2]), fb.grid, adapter,
        Interactor3D::SOLID);
    SetBcBlocksBlockVisitor bcBlocks(body);
    fb.grid->accept(bcBlocks);
    body->initInteractor(0.0);
    BoundaryConditionsBlockVisitor visitor;
    visitor.addBC(adapter);
    fb.installAlgorithms(visitor);
    fb.setEquilibrium([&](int x1, int x2, int x3) {
        if (fb.bcArray->isSolid(x1, x2, x3)) return FlowBlock::Macro{ 0.0, 0.0, 0.0, 0.0 };
        return FlowBlock::Macro{ 0.0, c.u[0], c.u[1], c.u[2] };
    });
    auto fluidMass = [&fb]() {
        double sum = 0.0;
        for (int x3 = 1; x3 <= fb.nx[2]; x3++)
            for (int x2 = 1; x2 <= fb.nx[1]; x2++)
                for (int x1 = 1; x1 <= fb.nx[0]; x1++)
                    if (!fb.bcArray->isSolid(x1, x2, x3)) sum += fb.macro(x1, x2, x3).drho;
        return sum;
    };
    const double before = fluidMass();
    fb.run(steps);
    return { before, fluidMass() };
}

class SlipCuboid : public ::testing::TestWithParam<SlipBodyCase>
{};
} // namespace

// A finite cuboid with slip walls in a periodic box lets no mass in or out, at its faces, edges
// and corners, whatever the wall distances and the direction of the flow.
TEST_P(SlipCuboid, KeepsMass)
{
    const std::pair<double, double> m = massAroundASlipCuboid(GetParam(), 2000);
    EXPECT_NEAR(m.second, m.first, 1e-8) << "sum of drho before " << m.first << " after " << m.second;
}

// faces at different fractions of a spacing from the node layers, links that cut the body's edges
// between two fluid nodes, and faces halfway between the layers, where links graze the edges
INSTANTIATE_TEST_SUITE_P(
    Cases, SlipCuboid,
    ::testing::Values(
        SlipBodyCase{ "AlongX1", { 6.3, 5.4, 5.2 }, { 12.6, 10.7, 10.9 }, { 0.02, 0.0, 0.0 } },
        SlipBodyCase{ "Oblique", { 6.3, 5.4, 5.2 }, { 12.6, 10.7, 10.9 }, { 0.02, 0.006, -0.004 } },
        SlipBodyCase{ "NearLayersOblique", { 6.05, 5.48, 5.93 }, { 12.97, 10.52, 11.06 }, { -0.01, 0.02, 0.01 } },
        SlipBodyCase{ "HalfwayOblique", { 6.0, 5.0, 5.0 }, { 13.0, 11.0, 11.0 }, { 0.02, 0.006, -0.004 } }),
    [](const ::testing::TestParamInfo<SlipBodyCase> &c) { return c.param.name; });

namespace
{
//! Mass of each region of a 4 x 8 x 4 block split by thin plates along x2: a plate after row r
//! lies at q beyond row r (1 - q before row r + 1). Walls at rest lie half a spacing beyond rows 1
//! and 8. Returns the masses before and after the steps, region by region from below.
std::vector<std::pair<double, double>> regionMassesAcrossThinPlates(const std::vector<int> &platesAfterRows, double q,
                                                                    int steps)
{
    FlowBlock fb(4, 8, 4, 1.0 / (3.0 * nu + 0.5), 3700.0 * nu, periodicX1X3, std::make_shared<ThinWallBCProcessor>());
    auto noSlip = std::make_shared<NoSlipBCAdapter>();
    noSlip->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
    auto thinWall = std::make_shared<NoSlipBCAdapter>();
    thinWall->attachAlgorithm(std::make_shared<ThinWallNoSlipBCAlgorithm>());
    auto cuboid = std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 1.0, 1.0, 1.0);
    D3Q27Interactor interactor(cuboid, fb.grid, noSlip, Interactor3D::SOLID);
    auto plateAfter = [&](int row) {
        return std::find(platesAfterRows.begin(), platesAfterRows.end(), row) != platesAfterRows.end();
    };
    for (int x2 = 1; x2 <= 8; x2++) {
        const bool below = x2 == 1 || plateAfter(x2 - 1), above = x2 == 8 || plateAfter(x2);
        if (!below && !above) continue;
        const bool thin               = (below && x2 != 1) || (above && x2 != 8);
        const SPtr<BCAdapter> adapter = thin ? SPtr<BCAdapter>(thinWall) : SPtr<BCAdapter>(noSlip);
        for (int x3 = 1; x3 <= 4; x3++)
            for (int x1 = 1; x1 <= 4; x1++) {
                SPtr<BoundaryConditions> bc = fb.addRecord(x1, x2, x3, BoundaryConditions::NO_ALGORITHM);
                for (int link = FSTARTDIR; link <= FENDDIR; link++) {
                    if (DX2[link] == -1 && below)
                        adapter->adaptBCForDirection(interactor, bc, 0.0, 0.0, 0.0, x2 == 1 ? 0.5 : 1.0 - q, link, 0.0);
                    if (DX2[link] == 1 && above)
                        adapter->adaptBCForDirection(interactor, bc, 0.0, 0.0, 0.0, x2 == 8 ? 0.5 : q, link, 0.0);
                }
                adapter->adaptBC(interactor, bc, 0.0, 0.0, 0.0, 0.0);
            }
    }
    for (int x3 = 0; x3 <= 5; x3++)
        for (int x1 = 0; x1 <= 5; x1++) {
            fb.bcArray->setSolid(x1, 0, x3);
            fb.bcArray->setSolid(x1, 9, x3);
        }
    BoundaryConditionsBlockVisitor visitor;
    visitor.addBC(noSlip);
    visitor.addBC(thinWall);
    fb.installAlgorithms(visitor);
    // the density changes from region to region, all moving along the plates
    auto region = [&](int x2) {
        int r = 0;
        for (int row : platesAfterRows) r += x2 > row ? 1 : 0;
        return r;
    };
    fb.setEquilibrium([&](int, int x2, int) {
        return FlowBlock::Macro{ region(x2) % 2 == 0 ? 0.32 : -0.32, 0.02, 0.0, 0.01 };
    });

    auto masses = [&] {
        std::vector<double> m(platesAfterRows.size() + 1, 0.0);
        for (int x3 = 1; x3 <= 4; x3++)
            for (int x2 = 1; x2 <= 8; x2++)
                for (int x1 = 1; x1 <= 4; x1++) m[region(x2)] += 1.0 + fb.macro(x1, x2, x3).drho;
        return m;
    };
    const std::vector<double> initial = masses();
    fb.run(steps);
    const std::vector<double> after = masses();
    std::vector<std::pair<double, double>> result;
    for (size_t r = 0; r < initial.size(); ++r) result.emplace_back(initial[r], after[r]);
    return result;
}
} // namespace

// A thin plate holds the fluid on each side: no population passes, each region keeps its mass,
// also a single row between two plates.
TEST(ThinWallFlowTest, EachSideOfAPlateKeepsItsMass)
{
    for (const std::vector<int> &plates : { std::vector<int>{ 4 }, std::vector<int>{ 4, 5 } })
        for (const double q : { 0.5, 0.3 }) {
            const auto regions = regionMassesAcrossThinPlates(plates, q, 200);
            for (size_t r = 0; r < regions.size(); ++r)
                EXPECT_NEAR(regions[r].second / regions[r].first, 1.0, 1e-3)
                    << plates.size() << " plates, q " << q << ", region " << r;
        }
}
