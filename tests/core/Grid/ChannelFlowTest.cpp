/*
 * Runs two channel flows until they are steady and compares their velocity profiles with the
 * analytic solutions: a parabola for a body force between resting walls, a straight line for a
 * moving upper wall without force. Passing 0.0 switches off the force or the wall motion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ChannelTestBlock.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"

namespace
{
const int H     = Channel::H;
const double nu = 0.1;

//! the cumulant kernel with fourth-order viscosity, driven by a body force along x1
SPtr<LBMKernel> prototype(double forceX1)
{
    auto p = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    p->setCollisionFactor(1.0 / (3.0 * nu + 0.5));
    p->setBulkViscosity(3700.0 * nu);
    if (forceX1 != 0.0) {
        p->setWithForcing(true);
        p->setForcingX1(forceX1);
    }
    return p;
}

double maxRelativeError(const std::vector<double> &numeric, double (*exact)(double), double scale)
{
    // Errors are divided by one fixed scale, not by the local value, because the exact velocity
    // tends to zero at a resting wall.
    double error = 0.0;
    for (int i = 0; i < H; i++) {
        const double y = (double)i + 0.5; // distance of node row i + 1 from the lower wall
        error          = std::max(error, std::fabs(numeric[i] - exact(y)) / scale);
    }
    return error;
}

const double force = 3.125e-5; // u_max = force * H^2 / (8 nu) = 0.01
double poiseuille(double y) { return force / (2.0 * nu) * y * (H - y); }

const double wallVelocity = 0.01;
double couette(double y) { return wallVelocity * y / H; }
} // namespace

TEST(ChannelFlow, forcedPoiseuilleReachesParabola)
{
    Channel channel(prototype(force), 0.0);
    // One diffusion time H * H / nu is 256 / 0.1 = 2560 steps, so 4000 steps let the start-up
    // transient die out.
    channel.run(4000);
    const std::vector<double> profile = channel.velocityProfile(force);
    EXPECT_LT(maxRelativeError(profile, poiseuille, poiseuille(H / 2.0)), 0.01);
}

TEST(ChannelFlow, couetteFlowIsLinear)
{
    Channel channel(prototype(0.0), wallVelocity);
    channel.run(4000);
    const std::vector<double> profile = channel.velocityProfile(0.0);
    EXPECT_LT(maxRelativeError(profile, couette, wallVelocity), 0.005);
}
