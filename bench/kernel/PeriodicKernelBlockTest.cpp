// The benchmark block is periodic: its shear wave decays at the viscous rate exp(-nu k^2 t).
#include <gtest/gtest.h>

#include <cmath>

#include "LBM/BGKLBMKernel.h"
#include "PeriodicKernelBlock.h"

namespace
{
//! Amplitude of the shear wave: projection of vx1 on sin(k x2), over all inner nodes.
double amplitude(PeriodicKernelBlock &block)
{
    const int n = block.size();
    double sum  = 0.0;
    for (int x3 = 1; x3 <= n; ++x3)
        for (int x2 = 1; x2 <= n; ++x2)
            for (int x1 = 1; x1 <= n; ++x1) sum += block.velocityX1(x1, x2, x3) * std::sin(2.0 * M_PI * x2 / n);
    return std::fabs(2.0 * sum / ((double)n * n * n));
}

double decayRate(PeriodicKernelBlock &block, int first, int steps)
{
    int step = 0;
    auto run = [&](int count) {
        for (int s = 0; s < count; ++s) {
            block.calculate(step++);
            block.exchange();
            block.swap();
        }
    };
    run(first);
    const double a0 = amplitude(block);
    run(steps);
    return std::log(a0 / amplitude(block)) / steps;
}
} // namespace

// Relative error of the decay rate on 8^3 and 16^3 blocks: below 2 % on 16^3 and falling at
// second order with the resolution, for the benchmark's kernel and a BGK kernel.
TEST(PeriodicKernelBlock, ShearWaveDecaysViscously)
{
    for (const double omega : { 1.0, 1.7 }) {
        for (const bool cumulant : { true, false }) {
            double error[2];
            for (const int n : { 8, 16 }) {
                const double nu = (1.0 / omega - 0.5) / 3.0;
                const double k  = 2.0 * M_PI / n;
                SPtr<LBMKernel> proto;
                if (!cumulant) {
                    auto bgk = std::make_shared<BGKLBMKernel>();
                    bgk->setCollisionFactor(omega);
                    proto = bgk;
                }
                PeriodicKernelBlock block = cumulant ? PeriodicKernelBlock(n, omega) : PeriodicKernelBlock(n, proto);
                error[n / 16]             = std::fabs(decayRate(block, 20, 100) / (nu * k * k) - 1.0);
            }
            EXPECT_LT(error[1], 0.02) << (cumulant ? "cumulant" : "BGK") << " omega " << omega;
            EXPECT_LT(error[1], error[0] / 3.0) << (cumulant ? "cumulant" : "BGK") << " omega " << omega;
        }
    }
}

// The closure is what makes the block periodic: without it the wave does not decay as a wave.
TEST(PeriodicKernelBlock, NotPeriodicWithoutClosure)
{
    const int n = 16;
    PeriodicKernelBlock closed(n), open(n);
    for (int step = 0; step < 60; ++step) {
        closed.calculate(step);
        closed.exchange();
        closed.swap();
        open.calculate(step);
        open.swap();
    }
    EXPECT_GT(std::fabs(amplitude(open) - amplitude(closed)), 1e-2 * amplitude(closed));
}
