#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "LBM/BGKLBMKernel.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/CompressibleCumulantLBMKernel.h"
#include "LBM/CumulantCollision.h"
#include "LBM/D3Q27System.h"
#include "LBM/EsoTwistSweep.h"
#include "LBM/IncompressibleCumulantLBMKernel.h"
#include "LBM/IncompressibleCumulantWithSpongeLayerLBMKernel.h"
#include "../Grid/ChannelTestBlock.h"
#include "KernelTestBlock.h"
#include "basics/utilities/UbException.h"

using namespace D3Q27System;
using Sponge = IncompressibleCumulantWithSpongeLayerLBMKernel;

namespace
{
enum KernelKind {
    COMPRESSIBLE,
    INCOMPRESSIBLE,
    SPONGE,
    BGK,
    FOURTH_ORDER // the kernel with fourth-order viscosity
};

const char *nameOf(KernelKind k)
{
    switch (k) {
        case COMPRESSIBLE: return "cumulant";
        case INCOMPRESSIBLE: return "incomp";
        case SPONGE: return "sponge";
        case BGK: return "BGK";
        default: return "fourth";
    }
}

bool hasForcing(KernelKind k) { return k != SPONGE; }
bool isCompressible(KernelKind k) { return k == COMPRESSIBLE || k == FOURTH_ORDER; }

//! a prototype of the kind; the sponge lies beyond the block unless the test places it
SPtr<LBMKernel> prototypeOf(KernelKind k, double omega)
{
    SPtr<LBMKernel> p;
    switch (k) {
        case COMPRESSIBLE: p = std::make_shared<CompressibleCumulantLBMKernel>(); break;
        case INCOMPRESSIBLE: p = std::make_shared<IncompressibleCumulantLBMKernel>(); break;
        case SPONGE: {
            auto s = std::make_shared<Sponge>();
            s->setWithSpongeLayer(true);
            s->setRelaxFactorParam(E, 1000.0, 1.0, 10.0);
            p = s;
        } break;
        case BGK: p = std::make_shared<BGKLBMKernel>(); break;
        case FOURTH_ORDER: {
            auto c = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
            c->setBulkViscosity(3700.0 * (1.0 / omega - 0.5) / 3.0);
            p = c;
        } break;
    }
    p->setCollisionFactor(omega);
    static const SPtr<Block3D> block = std::make_shared<Block3D>(0, 0, 0, 0);
    p->setBlock(block);
    p->setBCProcessor(std::make_shared<BCProcessor>());
    return p;
}

using KernelBlock = KernelTestBlock<LBMKernel>;

//! near-equilibrium values with noise in every direction, on every node
void perturb(KernelBlock &b, unsigned seed)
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

void moments(const LBMReal *v, double &drho, double &j1, double &j2, double &j3)
{
    drho = j1 = j2 = j3 = 0.0;
    for (int d = 0; d < 27; ++d) {
        drho += v[d];
        j1 += DX1[d] * v[d];
        j2 += DX2[d] * v[d];
        j3 += DX3[d] * v[d];
    }
}

const KernelKind allKinds[]     = { COMPRESSIBLE, INCOMPRESSIBLE, SPONGE, BGK, FOURTH_ORDER };
const KernelKind forcingKinds[] = { COMPRESSIBLE, INCOMPRESSIBLE, BGK, FOURTH_ORDER };
} // namespace

//////////////////////////////////////////////////////////////////////////
// Collision of perturbed nodes: mass kept to 1e-14; momentum kept without force and changed by
// F dt with it (rho F dt for the compressible kernels), on a level with dt = 1/2.
struct CollisionCase {
    KernelKind kind;
    double omega;
    bool force;
};

class Collide : public ::testing::TestWithParam<CollisionCase>
{};

TEST_P(Collide, Moments)
{
    const CollisionCase c = GetParam();
    SPtr<LBMKernel> proto = prototypeOf(c.kind, c.omega);
    const double dt       = 0.5;
    const double F[3]     = { 2e-4, -1e-4, 3e-4 };
    proto->setDeltaT(dt);
    if (c.force) {
        proto->setWithForcing(true);
        proto->setForcingX1(F[0]);
        proto->setForcingX2(F[1]);
        proto->setForcingX3(F[2]);
    }
    KernelBlock b(proto, { 5, 2, 2 }); // one group of four nodes along x1 and one single node
    perturb(b, 3);
    std::vector<std::array<double, 4>> before;
    LBMReal v[27];
    for (int x3 = 1; x3 <= 2; ++x3)
        for (int x2 = 1; x2 <= 2; ++x2)
            for (int x1 = 1; x1 <= 5; ++x1) {
                b.f->getDistribution(v, x1, x2, x3);
                std::array<double, 4> m;
                moments(v, m[0], m[1], m[2], m[3]);
                before.push_back(m);
            }

    b.kernel->calculate(0);

    size_t i = 0;
    for (int x3 = 1; x3 <= 2; ++x3)
        for (int x2 = 1; x2 <= 2; ++x2)
            for (int x1 = 1; x1 <= 5; ++x1, ++i) {
                b.f->getDistributionInv(v, x1, x2, x3);
                std::array<double, 4> m;
                moments(v, m[0], m[1], m[2], m[3]);
                EXPECT_NEAR(m[0], before[i][0], 1e-14) << x1;
                const double rho = isCompressible(c.kind) ? 1.0 + before[i][0] : 1.0;
                for (int a = 0; a < 3; ++a) {
                    const double expected = before[i][a + 1] + (c.force ? rho * F[a] * dt : 0.0);
                    EXPECT_NEAR(m[a + 1], expected, 1e-15) << "axis " << a << " node " << x1;
                }
            }
}

std::vector<CollisionCase> collisionCases()
{
    std::vector<CollisionCase> cases;
    for (KernelKind k : allKinds)
        for (double omega : { 0.8, 1.0, 1.9 })
            for (bool force : { false, true })
                if (!force || hasForcing(k)) cases.push_back({ k, omega, force });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, Collide, ::testing::ValuesIn(collisionCases()),
                         [](const ::testing::TestParamInfo<CollisionCase> &p) {
                             return std::string(nameOf(p.param.kind)) + "_omega" +
                                    std::to_string((int)std::lround(p.param.omega * 10)) +
                                    (p.param.force ? "_force" : "");
                         });

//////////////////////////////////////////////////////////////////////////
// a kernel without its boundary-condition processor or its data set refuses to calculate
TEST(CollisionKernels, RefusesMissingProcessor)
{
    for (KernelKind k : allKinds) {
        SCOPED_TRACE(nameOf(k));
        KernelBlock b(prototypeOf(k, 1.6), { 2, 2, 2 });
        b.kernel->setBCProcessor(SPtr<BCProcessor>());
        EXPECT_NE(thrownMessage([&] { b.kernel->calculate(0); }).find("BCProcessor is not exist!"), std::string::npos);
        KernelBlock c(prototypeOf(k, 1.6), { 2, 2, 2 });
        c.kernel->setDataSet(SPtr<DataSet3D>());
        EXPECT_NE(thrownMessage([&] { c.kernel->calculate(0); }).find("DataSet is not exist!"), std::string::npos);
    }
}

// Node codes of other extents than the distributions would send the loop outside one of the
// arrays: every kernel refuses them before it touches a node.
TEST(CollisionKernels, RefuseCodesOfOtherExtents)
{
    for (KernelKind k : allKinds) {
        SCOPED_TRACE(nameOf(k));
        for (int grow : { -1, 1 }) {
            KernelBlock b(prototypeOf(k, 1.6), { 4, 3, 2 });
            perturb(b, 3);
            std::vector<LBMReal> before;
            LBMReal v[27];
            b.forAllNodes([&](int x1, int x2, int x3) {
                b.f->getDistribution(v, x1, x2, x3);
                before.insert(before.end(), v, v + 27);
            });
            b.kernel->getBCProcessor()->setBCArray(
                std::make_shared<BCArray3D>(b.NX1 + grow, b.NX2, b.NX3 + grow, BCArray3D::FLUID));
            EXPECT_NE(thrownMessage([&] { b.kernel->calculate(0); }).find("node codes do not match"), std::string::npos)
                << "grow " << grow;
            size_t i = 0;
            b.forAllNodes([&](int x1, int x2, int x3) {
                b.f->getDistribution(v, x1, x2, x3);
                for (int d = 0; d < 27; ++d, ++i) ASSERT_EQ(v[d], before[i]) << "grow " << grow;
            });
        }
    }
}

TEST(CollisionKernels, RestEquilibriumIsAFixedPoint)
{
    for (KernelKind k : allKinds) {
        KernelBlock b(prototypeOf(k, 1.6), { 5, 3, 2 });
        const LBMReal zero[27] = { 0 };
        b.forAllNodes([&](int x1, int x2, int x3) { b.f->setDistributionInv(zero, x1, x2, x3); });
        for (int s = 0; s < 3; ++s) b.step(s);
        LBMReal v[27];
        b.forAllNodes([&](int x1, int x2, int x3) {
            b.f->getDistribution(v, x1, x2, x3);
            for (int d = 0; d < 27; ++d) ASSERT_EQ(v[d], 0.0) << nameOf(k);
        });
    }
}

TEST(CollisionKernels, LeaveGhostSolidUndefined)
{
    for (KernelKind k : allKinds) {
        KernelBlock b(prototypeOf(k, 1.6), { 5, 4, 3 });
        perturb(b, 11);
        b.bc->setSolid(2, 2, 2);
        b.bc->setUndefined(3, 3, 2);
        b.bc->setSolid(5, 1, 1); // the single node after the group of four
        b.bc->setBC(4, 1, 1, std::make_shared<BoundaryConditions>());
        std::vector<std::array<LBMReal, 27>> before;
        b.forAllNodes([&](int x1, int x2, int x3) {
            std::array<LBMReal, 27> v;
            b.f->getDistribution(v.data(), x1, x2, x3);
            before.push_back(v);
        });

        b.kernel->calculate(0);

        size_t i     = 0;
        int collided = 0;
        b.forAllNodes([&](int x1, int x2, int x3) {
            std::array<LBMReal, 27> v;
            b.f->getDistribution(v.data(), x1, x2, x3);
            const bool same = v == before[i++];
            const int code  = b.bc->getCode(x1, x2, x3);
            if (b.isGhost(x1, x2, x3) || code == BCArray3D::SOLID || code == BCArray3D::UNDEFINED) {
                EXPECT_TRUE(same) << nameOf(k) << " " << x1 << "," << x2 << "," << x3;
            } else if (!same) {
                ++collided;
            }
        });
        // fluid nodes and the boundary node are collided
        EXPECT_EQ(collided, 5 * 4 * 3 - 3) << nameOf(k);
    }
}

TEST(CollisionKernels, MassDefectReportedIfNaN)
{
    for (KernelKind k : { COMPRESSIBLE, INCOMPRESSIBLE, SPONGE, BGK }) {
        // a diverged node: not a number or infinite (a large finite value keeps the mass up to
        // rounding, so whether it is reported would depend on the order of the operations)
        for (double bad : { std::nan(""), std::numeric_limits<double>::infinity() }) {
            auto block            = std::make_shared<Block3D>(1, 2, 3, 0);
            SPtr<LBMKernel> proto = prototypeOf(k, 1.6);
            proto->setBlock(block);
            KernelBlock b(proto, { 4, 4, 5 });
            perturb(b, 5);
            b.f->setDistributionForDirection(bad, 2, 3, 4, NE);
            const std::string msg = thrownMessage([&] { b.kernel->calculate(7); });
            EXPECT_NE(msg.find(" rho is not correct for node 2,3,4 in " + block->toString() + " step = 7"),
                      std::string::npos)
                << nameOf(k) << ": " << msg;
        }
    }
}

// The default rates (bulk rate 1, third-order rate 1) are stable over the range of shear rates:
// white noise of velocities up to 0.1 decays to the mean flow without a mass defect.
TEST(CollisionKernels, DefaultRatesAreStable)
{
    for (KernelKind k : { COMPRESSIBLE, INCOMPRESSIBLE, SPONGE })
        for (double omega : { 0.8, 1.0, 1.5, 1.9, 1.99 }) {
            KernelBlock b(prototypeOf(k, omega), { 8, 8, 8 });
            std::mt19937 gen(1);
            std::uniform_real_distribution<double> u(-0.1, 0.1), rho(-0.05, 0.05);
            LBMReal v[27];
            double mean[3] = { 0, 0, 0 };
            b.forAllNodes([&](int x1, int x2, int x3) {
                const double u1 = u(gen), u2 = u(gen), u3 = u(gen);
                calcCompFeq(v, rho(gen), u1, u2, u3);
                b.f->setDistributionInv(v, x1, x2, x3);
            });
            b.exchangePeriodic();
            auto deviation = [&]() {
                double sum[3] = { 0, 0, 0 }, dev = 0.0;
                std::vector<std::array<double, 3>> j;
                for (int x3 = 1; x3 <= 8; ++x3)
                    for (int x2 = 1; x2 <= 8; ++x2)
                        for (int x1 = 1; x1 <= 8; ++x1) {
                            b.f->getDistribution(v, x1, x2, x3);
                            double d, j1, j2, j3;
                            moments(v, d, j1, j2, j3);
                            j.push_back({ j1, j2, j3 });
                            sum[0] += j1, sum[1] += j2, sum[2] += j3;
                        }
                for (int a = 0; a < 3; ++a) mean[a] = sum[a] / j.size();
                for (const auto &n : j)
                    dev = std::max(dev,
                                   std::fabs(n[0] - mean[0]) + std::fabs(n[1] - mean[1]) + std::fabs(n[2] - mean[2]));
                return dev;
            };
            const double start = deviation();
            EXPECT_EQ(thrownMessage([&] {
                          for (int t = 0; t < 1000; ++t) b.step(t);
                      }),
                      "")
                << nameOf(k) << " omega=" << omega;
            EXPECT_LT(deviation(), 0.1 * start) << nameOf(k) << " omega=" << omega;
        }
}

//////////////////////////////////////////////////////////////////////////
// The forcing expressions see the node's index on its level: continuous across the border of two
// neighbouring blocks along every axis, for every kernel with forcing.
TEST(CollisionKernels, ForcingContinuousOverBlocks)
{
    const std::array<int, 3> nx = { 5, 3, 4 };
    for (KernelKind k : forcingKinds)
        for (int axis = 0; axis < 3; ++axis) {
            // blocks ix and ix + 1 along the axis; force = 1e-6 * (index along the axis)
            std::vector<double> profile;
            for (int ix = 2; ix <= 3; ++ix) {
                SPtr<LBMKernel> proto = prototypeOf(k, 1.2);
                int index[3]          = { 1, 1, 1 };
                index[axis]           = ix;
                proto->setIndex(index[0], index[1], index[2]);
                proto->setWithForcing(true);
                const std::string fx = "1e-6*x" + std::to_string(axis + 1);
                proto->setForcingX1(fx);
                proto->setForcingX2("0");
                proto->setForcingX3("dt-1");
                KernelBlock b(proto, nx);
                const LBMReal zero[27] = { 0 };
                b.forAllNodes([&](int x1, int x2, int x3) { b.f->setDistributionInv(zero, x1, x2, x3); });
                b.kernel->calculate(0);
                LBMReal v[27];
                for (int i = 1; i <= nx[axis]; ++i) {
                    int x[3] = { 2, 2, 2 };
                    x[axis]  = i;
                    b.f->getDistributionInv(v, x[0], x[1], x[2]);
                    double drho, j1, j2, j3;
                    moments(v, drho, j1, j2, j3);
                    profile.push_back(j1);
                }
            }
            ASSERT_EQ(profile.size(), 2u * nx[axis]);
            for (size_t i = 0; i < profile.size(); ++i)
                EXPECT_NEAR(profile[i], 1e-6 * (2 * nx[axis] + (double)i), 1e-18)
                    << nameOf(k) << " axis " << axis << " node " << i;
        }
}

TEST(CollisionKernels, ForcingErrorsCarryParserText)
{
    for (KernelKind k : forcingKinds) {
        SPtr<LBMKernel> proto = prototypeOf(k, 1.2);
        const std::string msg = thrownMessage([&] { proto->setForcingX1("1e-5*y"); });
        EXPECT_NE(msg.find("Unexpected token \"y\""), std::string::npos) << msg;
    }
}

//////////////////////////////////////////////////////////////////////////
TEST(CollisionKernels, CloneSetsTheRatesOfTheCopy)
{
    for (auto p : { CompressibleCumulantLBMKernel::RATE_ONE, CompressibleCumulantLBMKernel::RATE_TWO_MINUS_OMEGA })
        for (bool bulkToOmega : { false, true }) {
            auto proto = std::make_shared<CompressibleCumulantLBMKernel>();
            proto->setRelaxationParameter(p);
            proto->setBulkOmegaToOmega(bulkToOmega);
            proto->setCollisionFactor(1.6);
            auto copy = std::dynamic_pointer_cast<CompressibleCumulantLBMKernel>(proto->clone());
            EXPECT_NEAR(copy->getThirdOrderRate(), p == CompressibleCumulantLBMKernel::RATE_ONE ? 1.0 : 0.4, 1e-15);
            EXPECT_EQ(copy->getBulkRate(), bulkToOmega ? 1.6 : 1.0);
            EXPECT_TRUE(copy->getCompressible());
        }
    auto proto = std::make_shared<IncompressibleCumulantLBMKernel>();
    proto->setRelaxationParameter(IncompressibleCumulantLBMKernel::RATE_TWO_MINUS_OMEGA);
    proto->setCollisionFactor(1.6);
    auto copy = std::dynamic_pointer_cast<IncompressibleCumulantLBMKernel>(proto->clone());
    EXPECT_NEAR(copy->getThirdOrderRate(), 0.4, 1e-15);
    EXPECT_FALSE(copy->getCompressible());
}

//////////////////////////////////////////////////////////////////////////
// Sponge factors: 0.5 at the face, rising monotonically to 1 at the inner edge of the layer, the
// faces of one axis mirror each other; the array of a block continues that of its neighbour.
TEST(SpongeLayer, FactorsRiseFromFaceInwards)
{
    const int n = 6, blocks = 3; // domain of 18 nodes along each axis
    const double L = 18.0, dx = 1.0, SP = 5.0;
    for (int dir = 0; dir < 6; ++dir) {
        const int axis = dir / 2;
        std::vector<double> factors;
        for (int ix = 0; ix < blocks; ++ix) {
            auto proto   = std::make_shared<Sponge>();
            int index[3] = { 0, 0, 0 };
            index[axis]  = ix;
            proto->setIndex(index[0], index[1], index[2]);
            proto->setWithSpongeLayer(true);
            proto->setRelaxFactorParam(dir, L, dx, SP);
            proto->setCollisionFactor(1.5);
            proto->setBCProcessor(std::make_shared<BCProcessor>());
            KernelBlock b(proto, { n, n, n });
            SPtr<RelaxationFactorArray3D> a = b.kernel->getDataSet()->getRelaxationFactor();
            ASSERT_TRUE(a);
            for (int i = 0; i < n; ++i) {
                int x[3] = { 2, 3, 4 };
                x[axis]  = i;
                factors.push_back((*a)(x[0], x[1], x[2]));
            }
        }
        // distance of each node from the face of the sponge
        for (int t = 0; t < n * blocks; ++t) {
            const int d           = dir % 2 == 0 ? n * blocks - 1 - t : t;
            const double expected = d >= 5 ? 1.0 : 0.5 + 0.5 * d / 5.0;
            EXPECT_DOUBLE_EQ(factors[t], expected) << "dir " << dir << " node " << t;
        }
        EXPECT_EQ(factors[dir % 2 == 0 ? n * blocks - 1 : 0], 0.5) << dir;
    }
    auto proto = std::make_shared<Sponge>();
    EXPECT_NE(thrownMessage([&] { proto->initRelaxFactor(6, L, dx, SP); }).find("unknown dir"), std::string::npos);
    // without a layer (length 0) every factor is 1; beyond the face 0.5
    EXPECT_EQ(Sponge::factorAtDistance(0.0, 0.0), 1.0);
    EXPECT_EQ(Sponge::factorAtDistance(-3.0, 0.0), 1.0);
    EXPECT_EQ(Sponge::factorAtDistance(-3.0, 5.0), 0.5);
}

TEST(SpongeLayer, RefusesToRunWithoutItsFactors)
{
    {
        auto proto = std::static_pointer_cast<Sponge>(prototypeOf(SPONGE, 1.5));
        proto->setWithSpongeLayer(false);
        KernelBlock b(proto, { 4, 4, 4 });
        EXPECT_NE(thrownMessage([&] { b.kernel->calculate(0); }).find("Sponge layer isn't initialized!"),
                  std::string::npos);
    }
    // a data set taken over from a kernel of another kind holds no factors
    KernelBlock b(prototypeOf(SPONGE, 1.5), { 4, 4, 4 });
    KernelBlock other(prototypeOf(COMPRESSIBLE, 1.5), { 4, 4, 4 });
    b.kernel->setDataSet(other.kernel->getDataSet());
    EXPECT_NE(thrownMessage([&] { b.kernel->calculate(0); }).find("Sponge layer isn't initialized!"),
              std::string::npos);
}

//////////////////////////////////////////////////////////////////////////
// A shear wave vx1 = U sin(k x2) on a periodic strip decays as exp(-nu k^2 t) with
// nu = (1/omega - 1/2)/3, for every kernel.
struct ShearWaveCase {
    KernelKind kind;
    double omega;
};

class KernelShearWave : public ::testing::TestWithParam<ShearWaveCase>
{};

namespace
{
//! viscosity measured from the decay of a shear wave over about one e-folding time of viscosity nu:
//! vx1 = U sin(k x2) on a strip of L nodes, or U sin(k (x2 + x3)) on an L x L layer, at density
//! deviation rho0
double shearWaveViscosity(SPtr<LBMKernel> proto, double nu, bool compressible, int L = 32, bool diagonal = false,
                          double rho0 = 0.0)
{
    const double U = 1e-3;
    const double k = 2.0 * M_PI / L;
    KernelBlock b(proto, { 5, L, diagonal ? L : 2 });
    auto phase = [&](int x2, int x3) { return k * (x2 - 1 + (diagonal ? x3 - 1 : 0)); };
    LBMReal v[27];
    b.forAllNodes([&](int x1, int x2, int x3) {
        if (compressible)
            calcCompFeq(v, rho0, U * std::sin(phase(x2, x3)), 0.0, 0.0);
        else
            calcIncompFeq(v, rho0, U * std::sin(phase(x2, x3)), 0.0, 0.0);
        b.f->setDistributionInv(v, x1, x2, x3);
    });
    const int n3   = diagonal ? L : 1;
    auto amplitude = [&]() {
        double a = 0.0;
        for (int x3 = 1; x3 <= n3; ++x3)
            for (int x2 = 1; x2 <= L; ++x2) {
                b.f->getDistribution(v, 1, x2, x3);
                double drho, j1, j2, j3;
                moments(v, drho, j1, j2, j3);
                a += j1 / (compressible ? 1.0 + drho : 1.0) * std::sin(phase(x2, x3));
            }
        return 2.0 * a / (L * n3);
    };
    const double kk = (diagonal ? 2.0 : 1.0) * k * k;
    const int t1 = 50, t2 = t1 + (int)std::ceil(1.0 / (nu * kk));
    double a1 = 0.0;
    for (int t = 0; t < t2; ++t) {
        if (t == t1) a1 = amplitude();
        b.step(t);
    }
    return std::log(a1 / amplitude()) / (kk * (t2 - t1));
}
} // namespace

TEST_P(KernelShearWave, Decays)
{
    const ShearWaveCase c = GetParam();
    const double nu       = (1.0 / c.omega - 0.5) / 3.0;
    const double measured = shearWaveViscosity(prototypeOf(c.kind, c.omega), nu, isCompressible(c.kind));
    EXPECT_NEAR(measured / nu, 1.0, 0.01) << "nu=" << nu << " measured=" << measured;
}

// Inside the sponge the shear rate of a node is omega times its factor: with a layer far longer
// than the domain every factor is 0.5 and the wave decays with the viscosity of omega / 2.
TEST(SpongeLayer, ScalesTheShearRateByItsFactor)
{
    const double omega = 1.8;
    auto proto         = std::static_pointer_cast<Sponge>(prototypeOf(SPONGE, omega));
    proto->setRelaxFactorParam(E, 32.0, 1.0, 1e9);
    const double nu       = (1.0 / (0.5 * omega) - 0.5) / 3.0;
    const double measured = shearWaveViscosity(proto, nu, false);
    EXPECT_NEAR(measured / nu, 1.0, 0.01) << "nu=" << nu << " measured=" << measured;
}

// The sponge kernel's fourth-order terms of m_211, m_121, m_112 carry K/3: the viscosity then does
// not depend on the density deviation (with 1/3 a deviation of 0.05 lowers it by 0.2 % at
// omega = 1.9). A wave across x2 and x3 feels these terms.
TEST(SpongeLayer, ViscosityIgnoresDensityDeviation)
{
    const double omega = 1.9;
    const double nu    = (1.0 / omega - 0.5) / 3.0;
    const double at0   = shearWaveViscosity(prototypeOf(SPONGE, omega), nu, false, 16, true, 0.0);
    const double at5   = shearWaveViscosity(prototypeOf(SPONGE, omega), nu, false, 16, true, 0.05);
    EXPECT_NEAR(at5 / at0, 1.0, 1e-5);
}

std::vector<ShearWaveCase> shearWaveCases()
{
    std::vector<ShearWaveCase> cases;
    for (KernelKind k : { COMPRESSIBLE, INCOMPRESSIBLE, SPONGE, BGK })
        for (double omega : { 0.8, 1.0, 1.9 }) cases.push_back({ k, omega });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kinds, KernelShearWave, ::testing::ValuesIn(shearWaveCases()),
                         [](const ::testing::TestParamInfo<ShearWaveCase> &p) {
                             return std::string(nameOf(p.param.kind)) + "_omega" +
                                    std::to_string((int)std::lround(p.param.omega * 10));
                         });

//////////////////////////////////////////////////////////////////////////
// A force-driven channel between no-slip walls half a spacing beyond the first and last node row
// in x2, periodic in x1 and x3, reaches the parabola u = F y (H - y) / (2 nu).
struct ChannelCase {
    KernelKind kind;
    double nu;
};

class KernelChannel : public ::testing::TestWithParam<ChannelCase>
{};

TEST_P(KernelChannel, Parabola)
{
    const ChannelCase c   = GetParam();
    const int H           = Channel::H;
    const double force    = 0.01 * 8.0 * c.nu / (H * H); // u_max = 0.01
    SPtr<LBMKernel> proto = prototypeOf(c.kind, 1.0 / (3.0 * c.nu + 0.5));
    proto->setWithForcing(true);
    proto->setForcingX1(force);
    Channel channel(proto, 0.0);
    // several viscous times H^2 / nu
    channel.run((int)(0.6 * H * H / c.nu));
    const std::vector<double> u = channel.velocityProfile(force);
    double error                = 0.0;
    for (int i = 0; i < H; i++) {
        const double y = i + 0.5;
        error          = std::max(error, std::fabs(u[i] - force / (2.0 * c.nu) * y * (H - y)));
    }
    EXPECT_LT(error / 0.01, 0.01) << nameOf(c.kind) << " nu=" << c.nu;
}

INSTANTIATE_TEST_SUITE_P(Kinds, KernelChannel,
                         ::testing::Values(ChannelCase{ BGK, 0.1 }, ChannelCase{ BGK, 0.02 },
                                           ChannelCase{ COMPRESSIBLE, 0.1 }, ChannelCase{ COMPRESSIBLE, 0.02 }),
                         [](const ::testing::TestParamInfo<ChannelCase> &p) {
                             return std::string(nameOf(p.param.kind)) + "_nu" +
                                    std::to_string((int)std::lround(p.param.nu * 1000));
                         });

//////////////////////////////////////////////////////////////////////////
// The variants of the shared block loop (baseline, AVX/FMA with 4 lanes, AVX-512 with 8) against
// the baseline loop, node by node, for every kernel on the loop over rates and forcing; and the
// loop with 8 lanes against the one with 4 in the same instruction set, bit for bit.
namespace
{
enum SweepForce { NO_FORCE, CONSTANT_FORCE, NODE_FORCE };

const char *shortName(KernelKind k)
{
    switch (k) {
        case COMPRESSIBLE: return "comp";
        case INCOMPRESSIBLE: return "inc";
        case SPONGE: return "spg";
        case FOURTH_ORDER: return "k4";
        default: return "bgk";
    }
}

// 19 inner nodes along x1: groups of 8 and of 4 and a remainder of 3; a solid and an undefined
// node inside groups; the sponge over the upper half along x1
KernelBlock sweepBlock(KernelKind k, double omega, SweepForce force)
{
    SPtr<LBMKernel> p = prototypeOf(k, omega);
    if (k == SPONGE) std::dynamic_pointer_cast<Sponge>(p)->setRelaxFactorParam(E, 19.0, 1.0, 9.5);
    if (force != NO_FORCE) {
        p->setWithForcing(true);
        if (force == CONSTANT_FORCE)
            p->setForcingX1(2e-5);
        else
            p->setForcingX1("1e-6*x1+2e-7*x2*x3");
        p->setForcingX2(-1e-6);
    }
    KernelBlock b(p, { 19, 3, 2 });
    perturb(b, 5);
    b.bc->setSolid(3, 2, 1);
    b.bc->setUndefined(14, 1, 2);
    return b;
}

using SweepVariant = EsoTwistSweep::Path;

struct PathCase {
    KernelKind kind;
    double omega;
    SweepForce force;
    SweepVariant path;
};

class SweepPath : public ::testing::TestWithParam<PathCase>
{
protected:
    void TearDown() override { EsoTwistSweep::pathLimit() = EsoTwistSweep::AVX512; }
};

//! two steps of the kernel in the variant `path`
KernelBlock runIn(const PathCase &c, SweepVariant path)
{
    EsoTwistSweep::pathLimit() = path;
    KernelBlock b              = sweepBlock(c.kind, c.omega, c.force);
    b.step(0);
    b.step(1);
    return b;
}
} // namespace

TEST_P(SweepPath, NearBase)
{
    const PathCase c = GetParam();
    if (EsoTwistSweep::supportedPath() < c.path) GTEST_SKIP() << "the processor lacks " << pathName(c.path);
    KernelBlock base = runIn(c, EsoTwistSweep::BASELINE);
    KernelBlock run  = runIn(c, c.path);
    ASSERT_EQ(EsoTwistSweep::activePath(), c.path);
    LBMReal a[27], b[27];
    base.forAllNodes([&](int x1, int x2, int x3) {
        base.f->getDistribution(a, x1, x2, x3);
        run.f->getDistribution(b, x1, x2, x3);
        for (int d = 0; d < 27; ++d)
            ASSERT_NEAR(b[d], a[d], 1e-15) << "node " << x1 << "," << x2 << "," << x3 << " direction " << d;
    });
    // the same variant again: the same bits
    KernelBlock again = runIn(c, c.path);
    run.forAllNodes([&](int x1, int x2, int x3) {
        run.f->getDistribution(a, x1, x2, x3);
        again.f->getDistribution(b, x1, x2, x3);
        for (int d = 0; d < 27; ++d) ASSERT_EQ(b[d], a[d]) << "node " << x1 << "," << x2 << "," << x3;
    });
}

std::vector<PathCase> pathCases()
{
    std::vector<PathCase> cases;
    for (SweepVariant p : { EsoTwistSweep::AVX_FMA, EsoTwistSweep::AVX512 })
        for (KernelKind k : { COMPRESSIBLE, INCOMPRESSIBLE, SPONGE, BGK, FOURTH_ORDER })
            for (double omega : { 0.8, 1.7, 1.99 }) cases.push_back({ k, omega, NO_FORCE, p });
    for (SweepVariant p : { EsoTwistSweep::AVX_FMA, EsoTwistSweep::AVX512 })
        for (KernelKind k : { COMPRESSIBLE, INCOMPRESSIBLE, BGK, FOURTH_ORDER })
            for (SweepForce f : { CONSTANT_FORCE, NODE_FORCE }) cases.push_back({ k, 1.3, f, p });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sw, SweepPath, ::testing::ValuesIn(pathCases()),
                         [](const ::testing::TestParamInfo<PathCase> &p) {
                             const PathCase &c = p.param;
                             const char *force = c.force == NO_FORCE ? "" : (c.force == CONSTANT_FORCE ? "_F" : "_Fx");
                             return std::string(c.path == EsoTwistSweep::AVX512 ? "a512_" : "fma_") +
                                    shortName(c.kind) + "_w" + std::to_string((int)std::lround(c.omega * 100)) + force;
                         });

//////////////////////////////////////////////////////////////////////////
// The loop with 8 lanes (the AVX-512 grouping) in this test's instruction set against the one
// with 4: the same operations per node, so the same bits.
struct LanesCase {
    bool compressible;
    SweepForce force;
};

class SweepLanes : public ::testing::TestWithParam<LanesCase>
{};

namespace
{
template <int N, class Fm, int Mode>
KernelBlock collideInLanes(const LanesCase &c, ForcingExpressions &forcing)
{
    KernelBlock b                 = sweepBlock(c.compressible ? COMPRESSIBLE : INCOMPRESSIBLE, 1.7, NO_FORCE);
    const EsoTwistSweep::Block eb = EsoTwistSweep::view(*b.kernel);
    CumulantCollision::Node<Fm, Mode, false> node;
    static_cast<CumulantCollision::NodeData &>(node) = CumulantCollision::nodeData(*b.kernel, eb, 0);
    node.rates.omega3                                = 0.9;
    node.rates.bulkOmega                             = 0.7;
    node.forcing                                     = &forcing;
    EsoTwistSweep::runLanes<N>(eb, node);
    return b;
}

template <class Fm, int Mode>
void compareLanes(const LanesCase &c, ForcingExpressions &forcing)
{
    KernelBlock four  = collideInLanes<4, Fm, Mode>(c, forcing);
    KernelBlock eight = collideInLanes<8, Fm, Mode>(c, forcing);
    LBMReal a[27], b[27];
    four.forAllNodes([&](int x1, int x2, int x3) {
        four.f->getDistribution(a, x1, x2, x3);
        eight.f->getDistribution(b, x1, x2, x3);
        for (int d = 0; d < 27; ++d)
            ASSERT_EQ(b[d], a[d]) << "node " << x1 << "," << x2 << "," << x3 << " direction " << d;
    });
}

template <int Mode>
void compareForms(const LanesCase &c, ForcingExpressions &forcing)
{
    if (c.compressible)
        compareLanes<CumulantCollision::Form<true>, Mode>(c, forcing);
    else
        compareLanes<CumulantCollision::Form<false>, Mode>(c, forcing);
}
} // namespace

TEST_P(SweepLanes, EightEqualFour)
{
    const LanesCase c = GetParam();
    mu::Parser f1, f2, f3;
    f1.SetExpr(c.force == NODE_FORCE ? "1e-6*x1+2e-7*x2*x3" : "2e-5");
    f2.SetExpr("-1e-6");
    f3.SetExpr("0");
    ForcingExpressions forcing;
    forcing.bind(f1, f2, f3, 1.0, 0.1);
    switch (c.force) {
        case NO_FORCE: compareForms<ForcingExpressions::NONE>(c, forcing); break;
        case CONSTANT_FORCE: compareForms<ForcingExpressions::CONSTANT>(c, forcing); break;
        default: compareForms<ForcingExpressions::PER_NODE>(c, forcing); break;
    }
}

INSTANTIATE_TEST_SUITE_P(Sw, SweepLanes,
                         ::testing::Values(LanesCase{ true, NO_FORCE }, LanesCase{ true, CONSTANT_FORCE },
                                           LanesCase{ true, NODE_FORCE }, LanesCase{ false, NO_FORCE },
                                           LanesCase{ false, NODE_FORCE }),
                         [](const ::testing::TestParamInfo<LanesCase> &p) {
                             const LanesCase &c = p.param;
                             return std::string(c.compressible ? "comp" : "inc") +
                                    (c.force == NO_FORCE ? "" : (c.force == CONSTANT_FORCE ? "_F" : "_Fx"));
                         });

//////////////////////////////////////////////////////////////////////////
// The moves of a group's values, whole rows or value by value: with a collision that returns its
// values unchanged, the loop puts the value each node reads for d into its place of INVDIR[d],
// and touches nothing else.
namespace
{
template <bool Rows>
struct CopyNode {
    static constexpr bool wholeRows = Rows;
    template <class V, int Count>
    NAVREL_SWEEP_INLINE void collide(int, int, int, const V *const f, V *const fp, const bool *)
    {
        for (int d = 0; d < 27; ++d) fp[d] = f[d];
    }
};

struct RowsCase {
    const char *name;
    int lanes;
    SweepVariant path;
    bool rows;
};

//! the loop in the instruction set of the case (the test's own for the baseline)
template <bool Rows>
void runCopy(const RowsCase &c, const EsoTwistSweep::Block &b)
{
    CopyNode<Rows> node;
#if NAVREL_SWEEP_FMA
    if (c.path == EsoTwistSweep::AVX512) return EsoTwistSweep::runAVX512(b, node);
    if (c.path == EsoTwistSweep::AVX_FMA) return EsoTwistSweep::runFMA(b, node);
#endif
    if (c.lanes == 8)
        EsoTwistSweep::runLanes<8>(b, node);
    else
        EsoTwistSweep::runLanes<4>(b, node);
}
} // namespace

class SweepRows : public ::testing::TestWithParam<RowsCase>
{};

TEST_P(SweepRows, Moves)
{
    const RowsCase c = GetParam();
    if (EsoTwistSweep::supportedPath() < c.path) GTEST_SKIP() << "the processor lacks " << pathName(c.path);
    KernelBlock blk = sweepBlock(BGK, 1.7, NO_FORCE);
    // a solid pair and a group with its last node undefined besides the sweep block's nodes
    blk.bc->setSolid(9, 1, 2);
    blk.bc->setSolid(10, 1, 2);
    blk.bc->setUndefined(8, 3, 1);
    const EsoTwistSweep::Block b = EsoTwistSweep::view(*blk.kernel);
    using Store                  = std::remove_reference_t<decltype(blk.f->getZeroDistributions()->getDataVector())>;
    Store *arrays[3]             = { &blk.f->getLocalDistributions()->getDataVector(),
                                     &blk.f->getNonLocalDistributions()->getDataVector(),
                                     &blk.f->getZeroDistributions()->getDataVector() };
    for (int a = 0; a < 3; ++a)
        for (size_t i = 0; i < arrays[a]->size(); ++i) (*arrays[a])[i] = (a + 1) * 1e6 + (double)i;
    Store expected[3] = { *arrays[0], *arrays[1], *arrays[2] };

    using namespace EsoTwistD3Q27System;
    for (int x3 = b.g; x3 < b.maxX3; ++x3)
        for (int x2 = b.g; x2 < b.maxX2; ++x2)
            for (int x1 = b.g; x1 < b.maxX1; ++x1) {
                if (blk.bc->isSolid(x1, x2, x3) || blk.bc->isUndefined(x1, x2, x3)) continue;
                auto place = [&](int d) {
                    const EtSlot &s = etSLOT[d];
                    if (s.array == etREST) return std::make_pair(2, (size_t)x1 + b.zy * x2 + b.zz * x3);
                    return std::make_pair(s.array,
                                          (size_t)(13 * x1 + b.sy * x2 + b.sz * x3 + etOffset(d, 13, b.sy, b.sz)));
                };
                for (int d = FSTARTDIR; d <= FENDDIR; ++d) {
                    const auto to = place(d), from = place(INVDIR[d]);
                    expected[to.first][to.second] = (*arrays[from.first])[from.second];
                }
            }
    if (c.rows)
        runCopy<true>(c, b);
    else
        runCopy<false>(c, b);
    for (int a = 0; a < 3; ++a)
        for (size_t i = 0; i < expected[a].size(); ++i)
            ASSERT_EQ((*arrays[a])[i], expected[a][i]) << "array " << a << " value " << i;
}

INSTANTIATE_TEST_SUITE_P(Sw, SweepRows,
                         ::testing::Values(RowsCase{ "rows4", 4, EsoTwistSweep::BASELINE, true },
                                           RowsCase{ "rows8", 8, EsoTwistSweep::BASELINE, true },
                                           RowsCase{ "values4", 4, EsoTwistSweep::BASELINE, false },
                                           RowsCase{ "values8", 8, EsoTwistSweep::BASELINE, false },
                                           RowsCase{ "fma", 4, EsoTwistSweep::AVX_FMA, true },
                                           RowsCase{ "fmaValues", 4, EsoTwistSweep::AVX_FMA, false },
                                           RowsCase{ "a512", 8, EsoTwistSweep::AVX512, true },
                                           RowsCase{ "a512Values", 8, EsoTwistSweep::AVX512, false }),
                         [](const ::testing::TestParamInfo<RowsCase> &p) { return std::string(p.param.name); });
