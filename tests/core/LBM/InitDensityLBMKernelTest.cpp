/*
 * Runs two kernels through their public interface on small blocks and inspects the distributions
 * they leave behind. Each test obtains its kernel from the cloned helper, so cloning is exercised
 * along with calculate. The density kernel is compared node by node with an equilibrium computed
 * here from the values stored beforehand, and is also run with a required part removed. The void
 * kernel must keep its distributions at zero while still reporting the block size.
 */
#include <random>

#include <gtest/gtest.h>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "LBM/D3Q27System.h"
#include "LBM/InitDensityLBMKernel.h"
#include "LBM/VoidLBMKernel.h"
#include "basics/utilities/UbException.h"

using namespace D3Q27System;

namespace
{
template <class Kernel>
SPtr<Kernel> cloned(std::array<int, 3> nx, double omega)
{
    // The prototype gets no data set of its own; the clone is the one that has storage, sized from
    // the block extents, so those must be set before clone(). The cast yields null if clone()
    // returns another kernel type.
    auto proto = std::make_shared<Kernel>();
    proto->setNX(nx);
    proto->setCollisionFactor(omega);
    proto->setBCProcessor(std::make_shared<BCProcessor>());
    proto->setIndex(1, 2, 3);
    proto->setDeltaT(0.5);
    return std::dynamic_pointer_cast<Kernel>(proto->clone());
}
} // namespace

// Every fluid node ends at the incompressible equilibrium of its own density and its set
// velocity (rest where none was set); solid, undefined and ghost nodes keep their values.
TEST(InitDensityKernel, FluidNodesAtEquilibrium)
{
    const std::array<int, 3> nx = { 4, 3, 3 };
    auto kernel                 = cloned<InitDensityLBMKernel>(nx, 1.7);
    ASSERT_TRUE(kernel->getBCProcessor());
    EXPECT_FALSE(kernel->getCompressible());
    EXPECT_EQ(kernel->getDeltaT(), 0.5);
    SPtr<DistributionArray3D> f = kernel->getDataSet()->getDistributionArray();
    SPtr<BCArray3D> bc          = kernel->getBCProcessor()->getBCArray();
    // One ghost layer lies on each side: 4 x 3 x 3 fluid nodes give arrays of 6 x 5 x 5.
    const int N1 = nx[0] + 2, N2 = nx[1] + 2, N3 = nx[2] + 2;
    ASSERT_EQ(f->getNX1(), static_cast<size_t>(N1));
    ASSERT_EQ(bc->getNX1(), static_cast<size_t>(N1));

    std::mt19937 gen(3);
    std::uniform_real_distribution<double> noise(-0.01, 0.01);
    auto isGhost = [&](int x1, int x2, int x3) {
        return x1 == 0 || x2 == 0 || x3 == 0 || x1 == N1 - 1 || x2 == N2 - 1 || x3 == N3 - 1;
    };
    std::vector<std::array<double, 27>> before(static_cast<size_t>(N1 * N2 * N3));
    // x1 runs fastest: node (2, 2, 2) maps to 2 + 6 * (2 + 5 * 2) = 74 of 150 entries.
    auto at = [&](int x1, int x2, int x3) -> std::array<double, 27> & { return before[x1 + N1 * (x2 + N2 * x3)]; };
    for (int x3 = 0; x3 < N3; ++x3)
        for (int x2 = 0; x2 < N2; ++x2)
            for (int x1 = 0; x1 < N1; ++x1) {
                for (double &v : at(x1, x2, x3)) v = noise(gen);
                // the values a kernel reads at the node
                f->setDistributionInv(at(x1, x2, x3).data(), x1, x2, x3);
                if (!isGhost(x1, x2, x3)) bc->setFluid(x1, x2, x3);
                // Velocities go to every second node in a checkerboard, ghosts included, so set
                // and unset nodes are neighbours and a mixed-up index would show.
                if ((x1 + x2 + x3) % 2 == 0) kernel->setVelocity(x1, x2, x3, 0.01 * x1, -0.02 * x2, 0.005 * x3 + 0.01);
            }
    // These calls must follow the loop, whose setFluid would overwrite them. Both nodes have an
    // even coordinate sum and thus a velocity, which must not make the kernel touch them.
    bc->setSolid(2, 2, 2);
    bc->setUndefined(3, 1, 2);

    kernel->calculate(0);
    // The prototype was given 1.7. A relaxation with factor 1 reaches equilibrium in a single
    // step.
    EXPECT_EQ(kernel->getCollisionFactor(), 1.0);

    for (int x3 = 0; x3 < N3; ++x3)
        for (int x2 = 0; x2 < N2; ++x2)
            for (int x1 = 0; x1 < N1; ++x1) {
                SCOPED_TRACE(::testing::Message() << "node " << x1 << " " << x2 << " " << x3);
                const auto &old = at(x1, x2, x3);
                double g[27];
                if (isGhost(x1, x2, x3) || bc->isSolid(x1, x2, x3) || bc->isUndefined(x1, x2, x3)) {
                    // getDistribution reads back what setDistributionInv stored, so an untouched
                    // node compares exactly.
                    f->getDistribution(g, x1, x2, x3);
                    for (int d = 0; d < 27; ++d) EXPECT_EQ(g[d], old[d]);
                    continue;
                }
                // The density is the plain sum of the 27 values read, here at most 0.27 in size.
                double drho = 0.0;
                for (double v : old) drho += v;
                double feq[27];
                if ((x1 + x2 + x3) % 2 == 0)
                    calcIncompFeq(feq, drho, 0.01 * x1, -0.02 * x2, 0.005 * x3 + 0.01);
                else
                    for (int d = 0; d < 27; ++d) feq[d] = WEIGTH[d] * drho;
                // the post-collision values, as the next swap streams them
                f->getDistributionInv(g, x1, x2, x3);
                for (int d = 0; d < 27; ++d) EXPECT_NEAR(g[d], feq[d], 1e-15) << "direction " << d;
            }
}

TEST(InitDensityKernel, RefusesMissingProcessor)
{
    // Only one part is missing per pass, so each message can be tied to its cause.
    for (const bool withoutProcessor : { true, false }) {
        auto kernel = cloned<InitDensityLBMKernel>({ 2, 2, 2 }, 1.7);
        if (withoutProcessor)
            kernel->setBCProcessor(SPtr<BCProcessor>());
        else
            kernel->setDataSet(SPtr<DataSet3D>());
        try {
            kernel->calculate(0);
            // Unlike FAIL(), this does not return, so the second case still runs.
            ADD_FAILURE() << "no exception";
        } catch (const UbException &e) {
            EXPECT_NE(
                std::string(e.what()).find(withoutProcessor ? "BCProcessor is not exist!" : "DataSet is not exist!"),
                std::string::npos)
                << e.what();
        }
    }
}

TEST(VoidLBMKernel, StoresNothingReportsSize)
{
    auto kernel = cloned<VoidLBMKernel>({ 4, 5, 6 }, 1.2);
    EXPECT_EQ(kernel->getCollisionFactor(), 1.2);
    EXPECT_EQ(kernel->getCalculationTime(), 0.0);
    kernel->calculate(1);
    kernel->swapDistributions();
    SPtr<DistributionArray3D> f = kernel->getDataSet()->getDistributionArray();
    EXPECT_EQ(f->getNX1(), 6u);
    EXPECT_EQ(f->getNX2(), 7u);
    EXPECT_EQ(f->getNX3(), 8u);
    // Both access forms are read, since they address different slots of the storage.
    for (int d = 0; d < 27; ++d) {
        EXPECT_EQ(f->getDistributionForDirection(1, 1, 1, d), 0.0);
        EXPECT_EQ(f->getDistributionInvForDirection(1, 1, 1, d), 0.0);
    }
}
