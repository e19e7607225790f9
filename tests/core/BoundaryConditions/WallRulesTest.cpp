#include <gtest/gtest.h>

#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/HighViscosityNoSlipBCAlgorithm.h"
#include "BoundaryConditions/ThinWallBCProcessor.h"
#include "BoundaryConditions/ThinWallNoSlipBCAlgorithm.h"
#include "BoundaryConditions/VelocityWithDensityBCAlgorithm.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "RuleTestHelpers.h"

using namespace D3Q27System;

struct WallVelocityCase {
    const char *name;
    bool compressible;
    double drho;
    double u[3];
};

class VelDensity : public ::testing::TestWithParam<WallVelocityCase>
{};

namespace
{
//! solid neighbours of the probe node (1, 1, 1): a face, an edge and a corner on different sides
const int solidNeighbours[] = { S, SE, TNW, B };

void setSolidNeighbours(ProbeNode &node)
{
    for (int d : solidNeighbours) node.codes->setSolid(1 + DX1[d], 1 + DX2[d], 1 + DX3[d]);
    node.codes->setUndefined(1, 1, 2); // T: neither fluid nor solid, left alone
}

void setWallVelocity(ProbeNode &node, const double *u)
{
    node.bc->setBoundaryVelocityX1((float)u[0]);
    node.bc->setBoundaryVelocityX2((float)u[1]);
    node.bc->setBoundaryVelocityX3((float)u[2]);
}
} // namespace

// at the equilibrium of the wall velocity, each solid neighbour sends the node's own value of the
// returning direction, at any density; no other neighbour is written
TEST_P(VelDensity, WallEq)
{
    const WallVelocityCase c = GetParam();
    ProbeNode node;
    auto &f = node.dist->post(1, 1, 1);
    setWallVelocity(node, c.u);
    // the record holds the velocity as floats
    setEquilibrium(f, c.compressible, c.drho, (double)(float)c.u[0], (double)(float)c.u[1], (double)(float)c.u[2]);
    setSolidNeighbours(node);
    VelocityWithDensityBCAlgorithm alg;
    node.setUp(alg, 1.6, c.compressible);
    alg.applyBC();

    std::vector<ExpectedWrite> expected;
    for (int d : solidNeighbours) expected.push_back({ 1 + DX1[d], 1 + DX2[d], 1 + DX3[d], INVDIR[d], f[INVDIR[d]] });
    // the record gives the wall term as a float
    expectWrites(*node.dist, expected, ProbeDistributions::FOR_DIRECTION, 1e-9);
}

// away from equilibrium the node receives from its solid neighbours what it sends to them, less
// the wall terms of the bounce-back: no mass is made or lost at rest, and a moving wall adds only
// its own momentum term
TEST_P(VelDensity, WallTerms)
{
    const WallVelocityCase c = GetParam();
    ProbeNode node;
    auto &f = node.dist->post(1, 1, 1);
    setWallVelocity(node, c.u);
    setPerturbed(f, 7);
    f[ZERO] += c.drho;
    setSolidNeighbours(node);
    VelocityWithDensityBCAlgorithm alg;
    node.setUp(alg, 1.6, c.compressible);
    alg.applyBC();

    LBMReal values[27], drho, vx1, vx2, vx3;
    std::copy(f.begin(), f.end(), values);
    if (c.compressible)
        calcCompMacroscopicValues(values, drho, vx1, vx2, vx3);
    else
        calcIncompMacroscopicValues(values, drho, vx1, vx2, vx3);
    const double rho = c.compressible ? 1.0 + drho : 1.0;
    double sent = 0.0, received = 0.0;
    for (int d : solidNeighbours) {
        const double wallTerm = (double)node.bc->getBoundaryVelocity(d) * rho;
        sent += f[d] - wallTerm;
        received += node.dist->stored(1 + DX1[d], 1 + DX2[d], 1 + DX3[d], INVDIR[d], ProbeDistributions::FOR_DIRECTION);
    }
    EXPECT_NEAR(received, sent, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Cases, VelDensity,
                         ::testing::Values(WallVelocityCase{ "compRest", true, 0.0, { 0.0, 0.0, 0.0 } },
                                           WallVelocityCase{ "compDenseRest", true, 0.03, { 0.0, 0.0, 0.0 } },
                                           WallVelocityCase{ "compDenseMoving", true, 0.03, { 0.04, -0.02, 0.01 } },
                                           WallVelocityCase{ "compLightMoving", true, -0.02, { -0.03, 0.01, 0.02 } },
                                           WallVelocityCase{ "incompRest", false, 0.0, { 0.0, 0.0, 0.0 } },
                                           WallVelocityCase{ "incompLightRest", false, -0.02, { 0.0, 0.0, 0.0 } },
                                           WallVelocityCase{
                                               "incompLightMoving", false, -0.02, { 0.04, -0.02, 0.01 } }),
                         [](const ::testing::TestParamInfo<WallVelocityCase> &c) { return c.param.name; });

TEST(VelocityDensityBC, NoSolidNeighbourNoWrite)
{
    ProbeNode node;
    setPerturbed(node.dist->post(1, 1, 1), 2);
    node.bc->setVelocityBoundaryFlag(E); // flags play no part
    VelocityWithDensityBCAlgorithm alg;
    node.setUp(alg, 1.6, true);
    alg.applyBC();
    expectNoWrites(*node.dist);
}

TEST(VelocityDensityBC, NeighboursOffArraySkipped)
{
    ProbeNode node;
    setPerturbed(node.dist->post(0, 0, 2), 2);
    node.codes->setSolid(1, 0, 2); // E neighbour
    VelocityWithDensityBCAlgorithm alg;
    node.setUp(alg, 1.6, true, 0, 0, 2);
    alg.applyBC();
    // a single solid neighbour at rest takes back what the node sends it
    const auto &f = node.dist->post(0, 0, 2);
    expectWrites(*node.dist, { { 1, 0, 2, W, f[E] } }, ProbeDistributions::FOR_DIRECTION, 1e-15);
}

struct HighViscosityCase {
    double q;
    double collFactor;
};

class HighVisc : public ::testing::TestWithParam<HighViscosityCase>
{};

// pre-collision equilibrium: (f_d q + f_i) / (q + 1), whatever the collision factor
TEST_P(HighVisc, WeighsOpposites)
{
    const HighViscosityCase c = GetParam();
    ProbeNode node;
    auto &f = node.dist->pre(1, 1, 1);
    calcCompFeq(f.data(), 0.01, 0.03, -0.02, 0.01);
    const int flagged[] = { N, NE, TNW, BN };
    for (int d : flagged) {
        node.bc->setNoSlipBoundaryFlag(d);
        node.bc->setQ((float)c.q, INVDIR[d]);
    }
    node.bc->setQ(0.3f, N); // distances of unflagged directions are not used
    HighViscosityNoSlipBCAlgorithm alg;
    node.setUp(alg, c.collFactor, true);
    alg.applyBC();

    std::vector<ExpectedWrite> expected;
    for (int d = FSTARTDIR; d <= FENDDIR; ++d)
        if (node.bc->hasNoSlipBoundaryFlag(d)) {
            const int i = INVDIR[d];
            expected.push_back({ 1 + DX1[i], 1 + DX2[i], 1 + DX3[i], i, (f[d] * c.q + f[i]) / (c.q + 1.0) });
        }
    expectWrites(*node.dist, expected, ProbeDistributions::INV_FOR_DIRECTION, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Cases, HighVisc,
                         ::testing::Values(HighViscosityCase{ 1.0, 1.2 }, HighViscosityCase{ 0.5, 0.8 },
                                           HighViscosityCase{ 0.25, 1.0 }, HighViscosityCase{ 0.0, 1.9 }),
                         [](const ::testing::TestParamInfo<HighViscosityCase> &p) {
                             return "q" + std::to_string((int)std::lround(p.param.q * 100)) + "_omega" +
                                    std::to_string((int)std::lround(p.param.collFactor * 10));
                         });

TEST(HighViscBC, ZeroDistanceSendsOpposite)
{
    for (const double collFactor : { 0.6, 1.0, 1.8 }) {
        ProbeNode node;
        auto &f = node.dist->pre(1, 1, 1);
        setPerturbed(f, 9);
        node.bc->setNoSlipBoundaryFlag(W);
        node.bc->setQ(0.f, E);
        HighViscosityNoSlipBCAlgorithm alg;
        node.setUp(alg, collFactor, false);
        alg.applyBC();
        expectWrites(*node.dist, { { 2, 1, 1, E, f[E] } }, ProbeDistributions::INV_FOR_DIRECTION, 1e-15);
    }
}

namespace
{
//! a thin-wall algorithm at the node x of the storage, flagged in the given directions
SPtr<ThinWallNoSlipBCAlgorithm> thinWallAt(SPtr<DistributionArray3D> dist, int x1, const std::vector<int> &flagged,
                                           float q)
{
    auto bc = std::make_shared<BoundaryConditions>();
    for (int d : flagged) {
        bc->setNoSlipBoundaryFlag(d);
        bc->setQ(q, INVDIR[d]);
    }
    auto alg = std::make_shared<ThinWallNoSlipBCAlgorithm>();
    alg->setNodeIndex(x1, 1, 1);
    alg->setBcPointer(bc);
    alg->addDistributions(dist);
    alg->setCollFactor(1.4);
    alg->setCompressible(true);
    alg->setBcArray(std::make_shared<BCArray3D>(dist->getNX1(), dist->getNX2(), dist->getNX3(), BCArray3D::FLUID));
    return alg;
}

void fillPerturbed(DistributionArray3D &dist)
{
    unsigned seed = 1;
    for (size_t x3 = 0; x3 < dist.getNX3(); ++x3)
        for (size_t x2 = 0; x2 < dist.getNX2(); ++x2)
            for (size_t x1 = 0; x1 < dist.getNX1(); ++x1) {
                std::array<LBMReal, 27> f;
                setPerturbed(f, seed++);
                dist.setDistributionInv(f.data(), x1, x2, x3);
            }
}

std::vector<LBMReal> snapshot(DistributionArray3D &dist)
{
    std::vector<LBMReal> all;
    for (size_t x3 = 0; x3 < dist.getNX3(); ++x3)
        for (size_t x2 = 0; x2 < dist.getNX2(); ++x2)
            for (size_t x1 = 0; x1 < dist.getNX1(); ++x1) {
                LBMReal f[27];
                dist.getDistributionInv(f, x1, x2, x3);
                all.insert(all.end(), f, f + 27);
            }
    return all;
}
} // namespace

TEST(ThinWallNoSlip, PlainProcessorOnlyComputes)
{
    auto probe = std::make_shared<ProbeDistributions>(3, 3, 3);
    setPerturbed(probe->post(1, 1, 1), 4);
    BCProcessor plain;
    plain.addBC(thinWallAt(probe, 1, { E, NE, TSE }, 0.3f));
    probe->load();
    plain.applyPostCollisionBC();
    plain.applyPostCollisionBC();
    expectNoWrites(*probe);
}

TEST(ThinWallNoSlip, ProcessorWritesFlaggedValues)
{
    for (const float q : { 1.0f, 0.4f }) {
        auto probe = std::make_shared<ProbeDistributions>(3, 3, 3);
        for (size_t x3 = 0; x3 < 3; ++x3)
            for (size_t x2 = 0; x2 < 3; ++x2)
                for (size_t x1 = 0; x1 < 3; ++x1)
                    setPerturbed(probe->post(x1, x2, x3), unsigned(4 + x1 + 3 * x2 + 9 * x3));
        const auto &f = probe->post(1, 1, 1);
        ThinWallBCProcessor processor;
        processor.addBC(thinWallAt(probe, 1, { E, NE, TSE }, q));
        probe->load();
        // through the base, as the time loop calls it
        static_cast<BCProcessor &>(processor).applyPostCollisionBC();

        std::vector<ExpectedWrite> expected;
        for (int d : { E, NE, TSE }) {
            const int i     = INVDIR[d];
            const double fy = probe->post(1 - DX1[i], 1 - DX2[i], 1 - DX3[i])[i];
            const double v  = (q * (f[i] + f[d]) + (1.0 - q) * fy) / (1.0 + q);
            expected.push_back({ 1 + DX1[i], 1 + DX2[i], 1 + DX3[i], d, v });
        }
        expectWrites(*probe, expected, ProbeDistributions::FOR_DIRECTION, 1e-15);
    }
}

// two thin-wall nodes on the two sides of a wall, each writing into the slot the other reads:
// with the processor both read before either writes, so their order plays no part
TEST(ThinWallNoSlip, BothSidesReadFirst)
{
    auto run = [](bool processorDrives, bool leftFirst) {
        auto dist = std::make_shared<D3Q27EsoTwist3DSplittedVector>(4, 3, 3, 0.0);
        fillPerturbed(*dist);
        // left node 1 bounces back across the wall towards E, right node 2 towards W
        auto left  = thinWallAt(dist, 1, { W }, 0.3f);
        auto right = thinWallAt(dist, 2, { E }, 0.3f);
        if (processorDrives) {
            ThinWallBCProcessor processor;
            processor.addBC(leftFirst ? left : right);
            processor.addBC(leftFirst ? right : left);
            processor.applyPostCollisionBC();
        } else {
            // each node writes right after computing
            for (auto &alg : { leftFirst ? left : right, leftFirst ? right : left }) {
                alg->applyBC();
                alg->setPass(2);
                alg->applyBC();
                alg->setPass(1);
            }
        }
        return snapshot(*dist);
    };
    const std::vector<LBMReal> before = [] {
        auto dist = std::make_shared<D3Q27EsoTwist3DSplittedVector>(4, 3, 3, 0.0);
        fillPerturbed(*dist);
        return snapshot(*dist);
    }();
    const std::vector<LBMReal> a = run(true, true);
    EXPECT_EQ(a, run(true, false));
    EXPECT_NE(a, before);
    EXPECT_NE(run(false, true), run(false, false)) << "the fixture's writes do not overlap";
}

// a kernel with the thin-wall processor hands a thin-wall processor to its clones
TEST(ThinWallProcessor, KernelClonesKeepProcessor)
{
    auto prototype = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    prototype->setNX({ { 2, 2, 2 } });
    prototype->setCollisionFactor(1.5);
    prototype->setBCProcessor(std::make_shared<ThinWallBCProcessor>());
    SPtr<LBMKernel> kernel      = prototype->clone();
    SPtr<BCProcessor> processor = kernel->getBCProcessor();
    ASSERT_TRUE(std::dynamic_pointer_cast<ThinWallBCProcessor>(processor));
    EXPECT_EQ(processor->getBCArray()->getNX1(), 4u);
    EXPECT_TRUE(std::dynamic_pointer_cast<ThinWallBCProcessor>(processor->clone(kernel)));
}
