#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAdapter.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "support/FlowBlock.h"
#include "Interactors/D3Q27Interactor.h"
#include "numerics/geometry3d/GbCuboid3D.h"

using namespace D3Q27System;

namespace
{
const std::vector<int> periodicX1X3 = { E, W, T, B, TE, BW, BE, TW };

//! Plane channel of H node rows along x2, periodic along x1 and x3; the walls lie q beyond
//! the first and the last row. The upper wall moves along x1 with lidVelocity (velocity rule)
//! when that is not 0, otherwise it is a no-slip wall like the lower one.
struct Channel {
    int H;
    double q, nu;
    FlowBlock fb;

    Channel(int rows, double wallDistance, double omega, double force, double lidVelocity)
        : H(rows), q(wallDistance), nu((1.0 / omega - 0.5) / 3.0),
          fb(2, rows, 2, omega, 3700.0 * nu, periodicX1X3, std::make_shared<BCProcessor>(), force)
    {
        auto noSlip = std::make_shared<NoSlipBCAdapter>();
        noSlip->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
        auto lid = std::make_shared<VelocityBCAdapter>(true, false, false, "0", 0.0, BCFunction::INFCONST);
        lid->attachAlgorithm(std::make_shared<VelocityBCAlgorithm>());
        auto cuboid = std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 1.0, 1.0, 1.0);
        D3Q27Interactor interactor(cuboid, fb.grid, noSlip, Interactor3D::SOLID);
        for (const int row : { 1, H }) {
            const bool moving = row == H && lidVelocity != 0.0;
            const int side    = row == 1 ? -1 : 1;
            for (int x3 = 1; x3 <= 2; x3++)
                for (int x1 = 1; x1 <= 2; x1++) {
                    SPtr<BoundaryConditions> bc = fb.addRecord(x1, row, x3, BoundaryConditions::NO_ALGORITHM);
                    if (moving) {
                        for (int link = FSTARTDIR; link <= FENDDIR; link++)
                            if (DX2[link] == side) {
                                bc->setVelocityBoundaryFlag(INVDIR[link]);
                                bc->setQ((float)q, link);
                            }
                        bc->setBoundaryVelocityX1((float)lidVelocity);
                        bc->setBcAlgorithmType(lid->getAlgorithmType());
                    } else {
                        for (int link = FSTARTDIR; link <= FENDDIR; link++)
                            if (DX2[link] == side)
                                noSlip->adaptBCForDirection(interactor, bc, 0.0, 0.0, 0.0, q, link, 0.0);
                        noSlip->adaptBC(interactor, bc, 0.0, 0.0, 0.0, 0.0);
                    }
                }
        }
        BoundaryConditionsBlockVisitor visitor;
        visitor.addBC(noSlip);
        visitor.addBC(lid);
        fb.installAlgorithms(visitor);
    }

    //! wall positions in node-row coordinates
    double lower() const { return 1.0 - q; }
    double upper() const { return H + q; }
    double width() const { return upper() - lower(); }
};

const double uMax = 0.01;

//! force-driven (Poiseuille) or wall-driven (Couette) channel started from the exact profile
struct ChannelFlow {
    bool couette;
    double nu, W, force;
    Channel ch;

    ChannelFlow(int H, double q, double omega, bool wallDriven)
        : couette(wallDriven), nu((1.0 / omega - 0.5) / 3.0), W(H - 1.0 + 2.0 * q),
          force(couette ? 0.0 : 8.0 * nu * uMax / (W * W)), ch(H, q, omega, force, couette ? uMax : 0.0)
    {
        ch.fb.setEquilibrium([&](int, int x2, int) { return FlowBlock::Macro{ 0.0, exact(x2), 0.0, 0.0 }; });
    }

    double exact(double y) const
    {
        const double s = (y - ch.lower()) / ch.width();
        return couette ? uMax * s : 4.0 * uMax * s * (1.0 - s);
    }
    //! x1 velocity of a row, with the half force step
    double velocity(int x2)
    {
        const FlowBlock::Macro m = ch.fb.macro(1, x2, 1);
        return m.vx1 + 0.5 * force / (1.0 + m.drho);
    }
    //! several times the decay time of the slowest mode
    int settlingSteps() const { return (int)(5.0 * W * W / (M_PI * M_PI * nu)) + 200; }

    double relativeError()
    {
        double err = 0.0, norm = 0.0;
        for (int x2 = 1; x2 <= ch.H; x2++) {
            err += (velocity(x2) - exact(x2)) * (velocity(x2) - exact(x2));
            norm += exact(x2) * exact(x2);
        }
        return std::sqrt(err / norm);
    }
};

//! relative L2 error of the settled x1 velocity against the exact profile
double profileError(int H, double q, double omega, bool couette)
{
    ChannelFlow flow(H, q, omega, couette);
    flow.ch.fb.run(flow.settlingSteps());
    return flow.relativeError();
}
struct WallCase {
    double q, omega;
};

std::string caseName(const ::testing::TestParamInfo<WallCase> &p)
{
    return "q" + std::to_string(int(p.param.q * 100 + 0.5)) + "_omega" + std::to_string(int(p.param.omega * 100 + 0.5));
}

class WallRules : public ::testing::TestWithParam<WallCase>
{};
} // namespace

// the wall between nodes at the fraction q of the link: second order over three resolutions
TEST_P(WallRules, PoiseuilleOrder)
{
    const WallCase c = GetParam();
    double e[3];
    const int rows[3] = { 5, 10, 20 };
    for (int k = 0; k < 3; ++k) e[k] = profileError(rows[k], c.q, c.omega, false);
    EXPECT_GT(std::log2(e[0] / e[1]), 1.8) << e[0] << " " << e[1];
    EXPECT_GT(std::log2(e[1] / e[2]), 1.8) << e[1] << " " << e[2];
    EXPECT_LT(e[2], 0.015);
}

// the moving wall's linear profile: the error stays at the level of the velocity's square
// (relative 1e-4 at u = 0.01) at every resolution
TEST_P(WallRules, CouetteFlow)
{
    const WallCase c = GetParam();
    for (const int rows : { 5, 10, 20 }) EXPECT_LT(profileError(rows, c.q, c.omega, true), 2e-4) << rows << " rows";
}

// 20 000 steps: a force-driven flow started at rest stays bounded and its mass settles (no
// leak in time); a fluid at rest keeps its mass to round-off
TEST_P(WallRules, RestBoundedMass)
{
    const WallCase c = GetParam();
    const int steps  = 20000;
    ChannelFlow flow(5, c.q, c.omega, false);
    flow.ch.fb.setEquilibrium([](int, int, int) { return FlowBlock::Macro{ 0.0, 0.0, 0.0, 0.0 }; });
    flow.ch.fb.run(steps / 2);
    const double settled = flow.ch.fb.mass();
    flow.ch.fb.run(steps / 2);
    for (int x2 = 1; x2 <= 5; x2++) {
        const double u = flow.velocity(x2);
        EXPECT_TRUE(std::isfinite(u));
        EXPECT_LT(std::fabs(u - flow.exact(x2)), 0.3 * uMax) << "row " << x2;
    }
    const int nodes = 2 * 5 * 2;
    EXPECT_LT(std::fabs(flow.ch.fb.mass() - settled) / nodes, 1e-9);

    Channel rest(5, c.q, c.omega, 0.0, 0.0);
    const double drho = 0.01;
    rest.fb.setEquilibrium([&](int, int, int) { return FlowBlock::Macro{ drho, 0.0, 0.0, 0.0 }; });
    const double before = rest.fb.mass();
    rest.fb.run(steps);
    EXPECT_LT(std::fabs(rest.fb.mass() - before) / (nodes * (1.0 + drho)), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, WallRules,
                         ::testing::Values(WallCase{ 0.25, 0.8 }, WallCase{ 0.25, 1.0 }, WallCase{ 0.25, 1.13 },
                                           WallCase{ 0.25, 1.5 }, WallCase{ 0.25, 1.9 }, WallCase{ 0.5, 0.8 },
                                           WallCase{ 0.5, 1.0 }, WallCase{ 0.5, 1.13 }, WallCase{ 0.5, 1.5 },
                                           WallCase{ 0.5, 1.9 }, WallCase{ 0.75, 0.8 }, WallCase{ 0.75, 1.0 },
                                           WallCase{ 0.75, 1.13 }, WallCase{ 0.75, 1.5 }, WallCase{ 0.75, 1.9 }),
                         caseName);
