#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/D3Q27System.h"
#include "basics/utilities/UbException.h"
#include "KernelTestBlock.h"

using namespace D3Q27System;
using Kernel = CompressibleCumulant4thOrderViscosityLBMKernel;
using Rates  = Kernel::Rates;

namespace
{
//! the level-0 block of a prototype that the test gives none; first base, so that it exists
//! before the kernel is cloned
struct OwnBlock {
    SPtr<Block3D> ownBlock;
};

//! one block's kernel with the collision factor omega
struct KernelBlock : OwnBlock, KernelTestBlock<Kernel> {
    //! programsBulkViscosity: a prototype without bulk viscosity gets the program's 3700 nu
    KernelBlock(std::array<int, 3> nx, double omega, SPtr<Kernel> proto = SPtr<Kernel>(),
                bool programsBulkViscosity = true)
        : KernelTestBlock<Kernel>(configured(proto, omega, programsBulkViscosity, ownBlock), nx)
    {}

    static SPtr<LBMKernel> configured(SPtr<Kernel> proto, double omega, bool programsBulkViscosity,
                                      SPtr<Block3D> &ownBlock)
    {
        if (!proto) proto = std::make_shared<Kernel>();
        // the program's bulk viscosity unless the test sets one: the default is unstable at most rates
        if (programsBulkViscosity && proto->getBulkViscosity() == 0.0) {
            proto->setBulkViscosity(3700.0 * (1.0 / omega - 0.5) / 3.0);
            if (!proto->getBlock()) {
                ownBlock = std::make_shared<Block3D>(0, 0, 0, 0);
                proto->setBlock(ownBlock);
            }
        }
        proto->setCollisionFactor(omega);
        proto->setBCProcessor(std::make_shared<BCProcessor>());
        return proto;
    }
};

SPtr<D3Q27EsoTwist3DSplittedVector> copyOf(const D3Q27EsoTwist3DSplittedVector &s)
{
    auto c    = std::make_shared<D3Q27EsoTwist3DSplittedVector>();
    auto &src = const_cast<D3Q27EsoTwist3DSplittedVector &>(s);
    c->setLocalDistributions(std::make_shared<CbArray4D<LBMReal, IndexerX4X3X2X1>>(*src.getLocalDistributions()));
    c->setNonLocalDistributions(std::make_shared<CbArray4D<LBMReal, IndexerX4X3X2X1>>(*src.getNonLocalDistributions()));
    c->setZeroDistributions(std::make_shared<CbArray3D<LBMReal, IndexerX3X2X1>>(*src.getZeroDistributions()));
    c->setNX1(s.getNX1());
    c->setNX2(s.getNX2());
    c->setNX3(s.getNX3());
    return c;
}

void randomNearEquilibrium(KernelBlock &b, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-0.05, 0.05), rho(-0.02, 0.02), noise(-1e-3, 1e-3);
    LBMReal v[27];
    b.forAllNodes([&](int x1, int x2, int x3) {
        calcCompFeq(v, rho(gen), u(gen), u(gen), u(gen));
        for (int d = 0; d < 27; ++d) v[d] += noise(gen);
        b.f->setDistributionInv(v, x1, x2, x3);
    });
}

//! energy of the velocity about its mean over the block's nodes (infinite once a value is not finite)
double velocityFluctuation(KernelBlock &b)
{
    std::vector<std::array<double, 3>> u;
    std::array<double, 3> mean{ 0.0, 0.0, 0.0 };
    LBMReal v[27];
    b.forAllNodes([&](int x1, int x2, int x3) {
        if (b.isGhost(x1, x2, x3)) return;
        b.f->getDistribution(v, x1, x2, x3);
        LBMReal drho, vx1, vx2, vx3;
        calcCompMacroscopicValues(v, drho, vx1, vx2, vx3);
        u.push_back({ vx1, vx2, vx3 });
        for (int a = 0; a < 3; ++a) mean[a] += u.back()[a];
    });
    double e = 0.0;
    for (const auto &w : u)
        for (int a = 0; a < 3; ++a) e += (w[a] - mean[a] / u.size()) * (w[a] - mean[a] / u.size());
    return std::isfinite(e) ? e : 1e300;
}

//! a perturbed periodic field: the fluctuation after 2000 steps is not above that after 500 (with a
//! large bulk viscosity its compressive part decays only slowly)
bool fluctuationDecays(KernelBlock &b)
{
    randomNearEquilibrium(b, 3);
    for (int t = 0; t < 500; ++t) b.step(t);
    const double early = velocityFluctuation(b);
    for (int t = 500; t < 2000; ++t) b.step(t);
    return velocityFluctuation(b) <= early * (1.0 + 1e-6);
}

} // namespace

//////////////////////////////////////////////////////////////////////////
TEST(CumulantKernel, CloneSetsUpTheBlockKernel)
{
    auto proto = std::make_shared<Kernel>();
    auto block = std::make_shared<Block3D>(1, 2, 3, 0);
    proto->setIndex(1, 2, 3);
    proto->setDeltaT(0.5);
    proto->setBlock(block);
    proto->setWithForcing(true);
    proto->setForcingX2("2*x1");
    KernelBlock b({ 4, 5, 6 }, 1.7, proto);

    EXPECT_NE(b.kernel, proto);
    EXPECT_TRUE(b.kernel->getCompressible());
    EXPECT_EQ(b.kernel->getCollisionFactor(), 1.7);
    EXPECT_EQ(b.kernel->getDeltaT(), 0.5);
    EXPECT_EQ(b.kernel->getBlock(), block);
    EXPECT_TRUE(b.kernel->getWithForcing());
    EXPECT_EQ(b.kernel->getGhostLayerWidth(), 1);
    EXPECT_EQ(b.kernel->getNX(), (std::array<int, 3>{ 4, 5, 6 }));
    EXPECT_EQ(b.kernel->getCalculationTime(), 0.0);
    ASSERT_TRUE(b.f);
    EXPECT_EQ(b.f->getNX1(), 6u);
    EXPECT_EQ(b.f->getNX2(), 7u);
    EXPECT_EQ(b.f->getNX3(), 8u);
    EXPECT_EQ(b.f->getDistributionForDirection(3, 3, 3, NE), -999.9);
    // a processor of its own with FLUID codes sized like the distributions
    EXPECT_NE(b.kernel->getBCProcessor(), proto->getBCProcessor());
    EXPECT_EQ(b.bc->getNX1(), 6u);
    EXPECT_EQ(b.bc->getNumberOfFluidWithoutBCEntries(), 6u * 7u * 8u);
}

//! the message of cloning a prototype with the bulk viscosity, on a block of the level, and
//! of one step of the clone on a fluid at rest
std::string setUpMessage(double bulkViscosity, int level, double omega)
{
    auto proto = std::make_shared<Kernel>();
    auto block = std::make_shared<Block3D>(0, 0, 0, level);
    proto->setBulkViscosity(bulkViscosity);
    proto->setBlock(block);
    proto->setNX({ 2, 2, 2 });
    proto->setCollisionFactor(omega);
    proto->setBCProcessor(std::make_shared<BCProcessor>());
    return thrownMessage([&] {
        SPtr<LBMKernel> kernel      = proto->clone();
        SPtr<DistributionArray3D> f = kernel->getDataSet()->getDistributionArray();
        LBMReal zero[27]            = { 0 };
        for (size_t x3 = 0; x3 < f->getNX3(); ++x3)
            for (size_t x2 = 0; x2 < f->getNX2(); ++x2)
                for (size_t x1 = 0; x1 < f->getNX1(); ++x1) f->setDistributionInv(zero, x1, x2, x3);
        kernel->calculate(0);
    });
}

// The clone's bulk rate comes from the bulk viscosity and the block's level: choosing the shear
// rate equal to it makes the rates infinite, which the clone refuses; an unstable pair the
// first step refuses. Both messages name the bulk viscosity.
TEST(CumulantKernel, CloneDerivesBulkRate)
{
    struct Case {
        double bulkViscosity;
        int level;
        double omega;
        const char *message; // empty: accepted
    };
    const double rateOnLevel2 = 1.0 / (4.5 * 0.01 * 4.0 + 0.5);                       // 1/0.68
    const Case cases[]        = { { 0.0, 0, 1.0, "relaxation rates are not finite" }, // default bulk rate 1 = omega
                                  { 1.0 / 9.0, 0, 1.0, "relaxation rates are not finite" }, // bulk rate 1 again
                                  { 0.01, 2, rateOnLevel2, "relaxation rates are not finite" },
                                  { 0.01, 1, rateOnLevel2, "unstable" },
                                  { 0.0, 0, 1.9, "" },
                                  { 1.0, 1, rateOnLevel2, "" } };
    for (const Case &c : cases) {
        const std::string msg = setUpMessage(c.bulkViscosity, c.level, c.omega);
        if (*c.message) {
            EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
            EXPECT_NE(msg.find("setBulkViscosity"), std::string::npos) << msg;
        } else {
            EXPECT_EQ(msg, "");
        }
    }
    // a collision factor set after cloning is checked when the kernel calculates
    auto proto = std::make_shared<Kernel>();
    auto block = std::make_shared<Block3D>(0, 0, 0, 0);
    proto->setBlock(block);
    proto->setBulkViscosity(1.0 / 9.0); // bulk rate 1
    KernelBlock b({ 2, 2, 2 }, 1.9, proto);
    randomNearEquilibrium(b, 1);
    b.kernel->setCollisionFactor(1.0);
    EXPECT_NE(thrownMessage([&] { b.kernel->calculate(0); }).find("relaxation rates are not finite"),
              std::string::npos);
    b.kernel->setCollisionFactor(1.3);
    EXPECT_NE(thrownMessage([&] { b.kernel->calculate(0); }).find("set the kernel's bulk viscosity"),
              std::string::npos);
}

// With the default bulk rate 1 the collision of a perturbed periodic field blows up or grows at
// most rates; the kernel refuses exactly those set-ups at its first step, and with the program's bulk viscosity
// (3700 nu) every rate runs and the field decays.
TEST(CumulantKernel, RefusesUnstableDefault)
{
    struct Case {
        double omega;
        bool defaultRuns;
    };
    const Case cases[] = { { 0.8, false }, { 1.0, false }, { 1.13, false }, { 1.3, false }, { 1.5, false },
                           { 1.6, false }, { 1.7, false }, { 1.8, true },   { 1.9, true } };
    for (const Case &c : cases) {
        const double nu = (1.0 / c.omega - 0.5) / 3.0;
        for (const double bulkViscosity : { 0.0, 3700.0 * nu }) {
            const std::string msg = setUpMessage(bulkViscosity, 0, c.omega);
            const bool runs       = bulkViscosity != 0.0 || c.defaultRuns;
            if (!runs) {
                EXPECT_NE(msg.find("setBulkViscosity"), std::string::npos) << c.omega << ": " << msg;
                continue;
            }
            ASSERT_EQ(msg, "") << c.omega;
            auto proto = std::make_shared<Kernel>();
            auto block = std::make_shared<Block3D>(0, 0, 0, 0);
            proto->setBlock(block);
            proto->setBulkViscosity(bulkViscosity);
            KernelBlock b({ 8, 8, 8 }, c.omega, proto, false);
            EXPECT_TRUE(fluctuationDecays(b)) << "omega " << c.omega << " bulk viscosity " << bulkViscosity;
        }
    }
}

// The refined example's levels: omega 1.79 on level 0 and the rates of levels 1 to 3 (down to
// 1.02). With the program's bulk viscosity every level runs and decays; the default runs at 1.79
// only and is refused on the finer levels.
TEST(CumulantKernel, FineLevelsRunProgramBulk)
{
    const double nu0 = (1.0 / 1.79 - 0.5) / 3.0;
    for (int level = 0; level <= 3; ++level) {
        const double omega          = 1.0 / (3.0 * nu0 * (1 << level) + 0.5);
        const std::string byDefault = setUpMessage(0.0, level, omega);
        if (level == 0)
            EXPECT_EQ(byDefault, "");
        else
            EXPECT_NE(byDefault.find("setBulkViscosity"), std::string::npos) << level;
        ASSERT_EQ(setUpMessage(3700.0 * nu0, level, omega), "") << level;
        auto proto = std::make_shared<Kernel>();
        auto block = std::make_shared<Block3D>(0, 0, 0, level);
        proto->setBlock(block);
        proto->setBulkViscosity(3700.0 * nu0);
        KernelBlock b({ 8, 8, 8 }, omega, proto, false);
        EXPECT_TRUE(fluctuationDecays(b)) << "level " << level << " omega " << omega;
    }
}

// a clone of a clone keeps the bulk viscosity, and so the bulk rate of its level
TEST(CumulantKernel, CloneOfCloneKeepsBulk)
{
    auto proto         = std::make_shared<Kernel>();
    auto block         = std::make_shared<Block3D>(0, 0, 0, 1);
    const double omega = 1.13, nu = (1.0 / omega - 0.5) / 3.0;
    proto->setBlock(block);
    proto->setBulkViscosity(3700.0 * nu);
    KernelBlock b({ 2, 2, 2 }, omega, proto);
    SPtr<Kernel> second;
    EXPECT_EQ(thrownMessage([&] { second = std::dynamic_pointer_cast<Kernel>(b.kernel->clone()); }), "");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->getBulkViscosity(), 3700.0 * nu);
}

TEST(CumulantKernel, RestingFluidStaysAtRest)
{
    KernelBlock b({ 3, 4, 5 }, 1.7);
    LBMReal zero[27] = { 0 };
    b.forAllNodes([&](int x1, int x2, int x3) { b.f->setDistributionInv(zero, x1, x2, x3); });
    for (int s = 0; s < 3; ++s) b.step(s);
    LBMReal v[27];
    b.forAllNodes([&](int x1, int x2, int x3) {
        b.f->getDistribution(v, x1, x2, x3);
        for (int d = 0; d < 27; ++d) ASSERT_EQ(v[d], 0.0);
    });
}

TEST(CumulantKernel, LeavesGhostSolidUndefined)
{
    KernelBlock b({ 5, 4, 3 }, 1.7);
    randomNearEquilibrium(b, 11);
    b.bc->setSolid(2, 2, 2);
    b.bc->setUndefined(3, 3, 2);
    b.bc->setSolid(1, 1, 1);
    auto before = copyOf(*b.f);

    b.kernel->calculate(0);

    LBMReal v[27], w[27];
    int changedFluid = 0;
    b.forAllNodes([&](int x1, int x2, int x3) {
        b.f->getDistribution(v, x1, x2, x3);
        before->getDistribution(w, x1, x2, x3);
        bool same = true;
        for (int d = 0; d < 27; ++d) same = same && v[d] == w[d];
        const int code = b.bc->getCode(x1, x2, x3);
        if (b.isGhost(x1, x2, x3) || code == BCArray3D::SOLID || code == BCArray3D::UNDEFINED) {
            EXPECT_TRUE(same) << x1 << "," << x2 << "," << x3;
        } else if (!same) {
            ++changedFluid;
        }
    });
    EXPECT_EQ(changedFluid, 5 * 4 * 3 - 3);

    // a block of only solid and undefined nodes stays unchanged
    KernelBlock c({ 2, 2, 2 }, 1.7);
    randomNearEquilibrium(c, 12);
    c.forAllNodes([&](int x1, int x2, int x3) {
        if ((x1 + x2 + x3) % 2)
            c.bc->setSolid(x1, x2, x3);
        else
            c.bc->setUndefined(x1, x2, x3);
    });
    auto cBefore = copyOf(*c.f);
    c.kernel->calculate(0);
    EXPECT_EQ(c.f->getLocalDistributions()->getDataVector(), cBefore->getLocalDistributions()->getDataVector());
    EXPECT_EQ(c.f->getNonLocalDistributions()->getDataVector(), cBefore->getNonLocalDistributions()->getDataVector());
    EXPECT_EQ(c.f->getZeroDistributions()->getDataVector(), cBefore->getZeroDistributions()->getDataVector());
}

TEST(CumulantKernel, MassDefectNamesNodeAndStep)
{
    for (double bad : { std::nan(""), 1e6 }) {
        auto proto = std::make_shared<Kernel>();
        auto block = std::make_shared<Block3D>(1, 2, 3, 0);
        proto->setBlock(block);
        KernelBlock b({ 4, 4, 5 }, 1.7, proto);
        randomNearEquilibrium(b, 5);
        b.f->setDistributionForDirection(bad, 2, 3, 4, NE);
        const std::string msg = thrownMessage([&] { b.kernel->calculate(7); });
        EXPECT_EQ(msg.find("rho="), msg.find("  - what:     ") + 14) << msg;
        EXPECT_NE(msg.find(", rho_post="), std::string::npos) << msg;
        EXPECT_NE(msg.find(" rho is not correct for node 2,3,4 in " + block->toString() + " step = 7"),
                  std::string::npos)
            << msg;
        if (std::isnan(bad)) {
            EXPECT_NE(msg.find("rho=nan, rho_post=nan dif=nan"), std::string::npos) << msg;
        }
    }
}

// The forcing expressions see the global node index, dt and nu (also as nue).
TEST(CumulantKernel, ForcingSeesIndexDtViscosity)
{
    auto proto = std::make_shared<Kernel>();
    proto->setWithForcing(true);
    proto->setIndex(2, 1, 3);
    proto->setDeltaT(0.5);
    proto->setForcingX1("1e-5*x1");
    proto->setForcingX2("1e-5*x2 + 1e-6*dt");
    proto->setForcingX3("1e-5*x3 + nu - nue");
    const double omega = 1.6;
    KernelBlock b({ 4, 3, 5 }, omega, proto);
    LBMReal zero[27] = { 0 };
    b.forAllNodes([&](int x1, int x2, int x3) { b.f->setDistributionInv(zero, x1, x2, x3); });

    b.kernel->calculate(0);

    const double dt = 0.5;
    LBMReal v[27];
    for (int x3 = 1; x3 < b.NX3 - 1; ++x3)
        for (int x2 = 1; x2 < b.NX2 - 1; ++x2)
            for (int x1 = 1; x1 < b.NX1 - 1; ++x1) {
                b.f->getDistributionInv(v, x1, x2, x3);
                LBMReal drho, m1, m2, m3;
                calcIncompMacroscopicValues(v, drho, m1, m2, m3);
                EXPECT_NEAR(drho, 0.0, 1e-16);
                EXPECT_NEAR(m1, 1e-5 * (x1 - 1 + 2 * 4) * dt, 1e-16) << x1;
                EXPECT_NEAR(m2, (1e-5 * (x2 - 1 + 1 * 3) + 1e-6 * dt) * dt, 1e-16) << x2;
                EXPECT_NEAR(m3, 1e-5 * (x3 - 1 + 3 * 5) * dt, 1e-16) << x3;
            }
}

// A shear wave vx1 = U sin(k x2) on a periodic strip decays as exp(-nu k^2 t).
struct ShearWaveCase {
    double omega;
    double bulkViscosityFactor; // bulk viscosity = factor * nu; 0: default bulk rate 1
};

class ShearWave : public ::testing::TestWithParam<ShearWaveCase>
{};

TEST_P(ShearWave, Decays)
{
    const double omega = GetParam().omega;
    const double nu    = (1.0 / omega - 0.5) / 3.0;
    const int L        = 32;
    const double U     = 1e-3;
    const double k     = 2.0 * M_PI / L;
    auto proto         = std::make_shared<Kernel>();
    auto block         = std::make_shared<Block3D>(0, 0, 0, 0);
    proto->setBlock(block);
    proto->setBulkViscosity(GetParam().bulkViscosityFactor * nu);
    KernelBlock b({ 5, L, 2 }, omega, proto); // x1: one group of four nodes and one single node
    LBMReal v[27];
    b.forAllNodes([&](int x1, int x2, int x3) {
        calcCompFeq(v, 0.0, U * std::sin(k * (x2 - 1)), 0.0, 0.0);
        b.f->setDistributionInv(v, x1, x2, x3);
    });

    auto amplitude = [&]() {
        double a = 0.0;
        for (int x2 = 1; x2 <= L; ++x2) {
            b.f->getDistribution(v, 1, x2, 1);
            LBMReal drho, vx1, vx2, vx3;
            calcCompMacroscopicValues(v, drho, vx1, vx2, vx3);
            a += vx1 * std::sin(k * (x2 - 1));
        }
        return 2.0 * a / L;
    };

    const int t1 = 100, t2 = 600;
    double a1 = 0.0;
    for (int t = 0; t < t2; ++t) {
        if (t == t1) a1 = amplitude();
        b.step(t);
    }
    const double a2       = amplitude();
    const double measured = std::log(a1 / a2) / (k * k * (t2 - t1));
    EXPECT_NEAR(measured / nu, 1.0, 1e-3) << "nu=" << nu << " measured=" << measured;
}

// the bulk viscosity of the program (3700 nu), and the default bulk rate 1 where its derived rates are stable
INSTANTIATE_TEST_SUITE_P(Rates, ShearWave,
                         ::testing::Values(ShearWaveCase{ 1.5, 3700.0 }, ShearWaveCase{ 1.7, 3700.0 },
                                           ShearWaveCase{ 1.9, 3700.0 }, ShearWaveCase{ 1.9, 0.0 }),
                         [](const ::testing::TestParamInfo<ShearWaveCase> &p) {
                             return "omega" + std::to_string((int)std::lround(p.param.omega * 10)) +
                                    (p.param.bulkViscosityFactor > 0.0 ? "_bulk3700" : "_bulkRate1");
                         });

// The block loop (groups of four nodes along x1 and the remainder one by one, baseline and
// AVX/FMA builds) against the per-node collision followed by streaming, on a random 5x4x3 block:
// the baseline bit for bit.
struct BlockLoopCase {
    const char *name;
    double omega;
    double forceX1; // 0: without forcing
    bool baseline;  // the baseline loops forced on a machine with AVX/FMA
};

class BlockLoop : public ::testing::TestWithParam<BlockLoopCase>
{
protected:
    void TearDown() override { Kernel::forceBaseline(false); }
};

TEST_P(BlockLoop, CollideStream)
{
    const BlockLoopCase c = GetParam();
    Kernel::forceBaseline(c.baseline);
    if (!c.baseline && !Kernel::usesFMA()) GTEST_SKIP() << "no AVX/FMA on this machine";

    const double bulkViscosity = 3700.0 * (1.0 / c.omega - 0.5) / 3.0;
    auto block                 = std::make_shared<Block3D>(0, 0, 0, 0);
    auto proto                 = std::make_shared<Kernel>();
    proto->setBulkViscosity(bulkViscosity);
    proto->setBlock(block);
    if (c.forceX1 != 0.0) {
        proto->setWithForcing(true);
        proto->setForcingX1(c.forceX1);
    }
    KernelBlock b({ 5, 4, 3 }, c.omega, proto);
    randomNearEquilibrium(b, 21);
    // a solid node inside a group of four: its lane is neither collided nor written
    const int s1 = 3, s2 = 2, s3 = 2;
    b.bc->setSolid(s1, s2, s3);
    const auto before = copyOf(*b.f);

    b.kernel->calculate(0);
    b.kernel->swapDistributions();

    const Rates rates = Kernel::calcRates(c.omega, 1.0 / (4.5 * bulkViscosity + 0.5));
    LBMReal pre[27], post[27], streamed[27];
    int compared = 0;
    for (int x3 = 1; x3 < b.NX3 - 1; ++x3)
        for (int x2 = 1; x2 < b.NX2 - 1; ++x2)
            for (int x1 = 1; x1 < b.NX1 - 1; ++x1) {
                before->getDistribution(pre, x1, x2, x3);
                const bool solid = x1 == s1 && x2 == s2 && x3 == s3;
                if (c.forceX1 != 0.0)
                    Kernel::collide(pre, post, rates, c.forceX1, 0.0, 0.0, 1.0);
                else
                    Kernel::collide(pre, post, rates);
                for (int d = 0; d < 27; ++d) {
                    b.f->getDistribution(streamed, x1 + DX1[d], x2 + DX2[d], x3 + DX3[d]);
                    // the solid node's slots keep what it held: its own values, bounced back
                    const LBMReal expected = solid ? pre[d == ZERO ? ZERO : INVDIR[d]] : post[d];
                    if (c.baseline || solid)
                        ASSERT_EQ(streamed[d], expected)
                            << "node " << x1 << "," << x2 << "," << x3 << " direction " << d;
                    else // contracted to fused multiply-adds: the last bits differ
                        ASSERT_NEAR(streamed[d], expected, 1e-15)
                            << "node " << x1 << "," << x2 << "," << x3 << " direction " << d;
                    ++compared;
                }
            }
    EXPECT_EQ(compared, 5 * 4 * 3 * 27);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockLoop,
    ::testing::Values(BlockLoopCase{ "rate08", 0.8, 0.0, false }, BlockLoopCase{ "rate08baseline", 0.8, 0.0, true },
                      BlockLoopCase{ "rate17", 1.7, 0.0, false }, BlockLoopCase{ "rate17baseline", 1.7, 0.0, true },
                      BlockLoopCase{ "rate199", 1.99, 0.0, false }, BlockLoopCase{ "rate199baseline", 1.99, 0.0, true },
                      BlockLoopCase{ "forced", 1.3, 2e-5, false }, BlockLoopCase{ "forcedBaseline", 1.3, 2e-5, true }),
    [](const ::testing::TestParamInfo<BlockLoopCase> &param) { return std::string(param.param.name); });
