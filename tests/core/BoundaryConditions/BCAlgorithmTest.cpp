/*
 * Applies the no-slip, velocity and non-equilibrium density rules to one boundary node at (1, 1,
 * 1) and compares what they write with values worked out in the test. Each case fills the
 * populations, sets flags and wall distances in the node's record, calls setUp and applyBC, and
 * then reads the recorded writes or the stored populations. Two conventions run through the
 * bounce-back cases: a flag names the population d that is rebuilt, while its wall distance lies
 * under INVDIR[d], the direction towards the wall; and the result goes to the neighbour from which
 * d streams into the node.
 */
#include <gtest/gtest.h>

#include <random>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/NonEqDensityBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "LBM/D3Q27System.h"
#include "RuleTestHelpers.h"

using namespace D3Q27System;

namespace
{
// Marks all 26 moving directions with secondary option 0; the rest population has no link and is
// left out.
void flagAll(long long &word)
{
    for (int d = FSTARTDIR; d <= FENDDIR; ++d) BoundaryConditions::setFlagBits(word, d, 0);
}
} // namespace

struct EquilibriumCase {
    double q;
    bool compressible;
};

class VelocityEq : public ::testing::TestWithParam<EquilibriumCase>
{};

// post-collision equilibrium with the wall velocity: every rebuilt population is its equilibrium
TEST_P(VelocityEq, Writes)
{
    const EquilibriumCase c = GetParam();
    // The velocities are 1/16, -1/32 and 1/64, which float holds exactly, so the casts below give
    // the wall precisely the velocity of the fluid.
    const double drho = 0.01, u1 = 0.0625, u2 = -0.03125, u3 = 0.015625;
    ProbeNode node;
    setEquilibrium(node.f(), c.compressible, drho, u1, u2, u3);
    node.bc->setBoundaryVelocityX1((float)u1);
    node.bc->setBoundaryVelocityX2((float)u2);
    node.bc->setBoundaryVelocityX3((float)u3);
    flagAll(node.bc->velocityFlags);
    for (int d = FSTARTDIR; d <= FENDDIR; ++d) node.bc->setQ((float)c.q, d);
    // A copy, because the expected values must not follow later changes to the node.
    const std::array<LBMReal, 27> feq = node.f();
    node.uniform();

    // Wall and fluid share one velocity, so the rule has to return the equilibrium for every q.
    // With equal populations on the node behind, interpolation alone yields f_i + q/(1 + q)*(f_d -
    // f_i), where i = INVDIR[d]. At q = 0.5 that covers one third of the difference, and the wall
    // velocity term must supply the other two thirds.
    VelocityBCAlgorithm alg;
    node.setUp(alg, 1.7, c.compressible);
    alg.applyBC();

    // each rebuilt population, in the slot that streams into the node
    for (int d = FSTARTDIR; d <= FENDDIR; ++d) {
        // For d = E the inverse is W, so the slot lies at (0, 1, 1), one step towards the wall,
        // and the next streaming step carries it to (1, 1, 1).
        const int i = INVDIR[d];
        EXPECT_NEAR(node.dist->stored(1 + DX1[i], 1 + DX2[i], 1 + DX3[i], d, ProbeDistributions::FOR_DIRECTION), feq[d],
                    1e-9)
            << "direction " << d;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VelocityEq,
                         ::testing::Values(EquilibriumCase{ 0.1, true }, EquilibriumCase{ 0.5, true },
                                           EquilibriumCase{ 1.0, true }, EquilibriumCase{ 0.1, false },
                                           EquilibriumCase{ 0.5, false }, EquilibriumCase{ 1.0, false }),
                         [](const ::testing::TestParamInfo<EquilibriumCase> &p) {
                             // Test names must be unique and may not contain a decimal point, so q
                             // is written in tenths: 0.5 becomes compressible_q5 and 1.0 becomes
                             // compressible_q10.
                             return std::string(p.param.compressible ? "compressible" : "incompressible") + "_q" +
                                    std::to_string(int(p.param.q * 10));
                         });

TEST(NoSlipBC, RestEquilibriumStaysAtRest)
{
    for (double q : { 0.1, 0.5, 1.0 }) {
        for (bool compressible : { true, false }) {
            ProbeNode node;
            // At rest both populations of a link equal WEIGTH[d]*0.02, so (q*(f_i + f_d) + (1 -
            // q)*f_i)/(1 + q) gives that same value back for every q.
            setEquilibrium(node.f(), compressible, 0.02, 0, 0, 0);
            node.uniform();
            flagAll(node.bc->noSlipFlags);
            for (int d = FSTARTDIR; d <= FENDDIR; ++d) node.bc->setQ((float)q, d);
            NoSlipBCAlgorithm alg;
            node.setUp(alg, 1.2, compressible);
            alg.applyBC();
            for (int d = FSTARTDIR; d <= FENDDIR; ++d) {
                const int i = INVDIR[d];
                EXPECT_NEAR(node.dist->stored(1 + DX1[i], 1 + DX2[i], 1 + DX3[i], d, ProbeDistributions::FOR_DIRECTION),
                            WEIGTH[d] * 0.02, 1e-15)
                    << "q " << q << " dir " << d;
            }
        }
    }
}

TEST(NoSlipBC, HalfwayWallAveragesLinkPair)
{
    // q = 1: (f_d + f_inv)/2, independent of the rebuilt pre-collision value
    for (double omega : { 0.8, 1.5, 1.9 }) {
        ProbeNode node;
        setPerturbed(node.f(), 3);
        // TNE comes back from a wall that lies towards BSW, so the distance belongs to BSW. With q
        // = 1 the factor (1 - q) removes the node behind, which is why no neighbour is filled
        // here.
        BoundaryConditions::setFlagBits(node.bc->noSlipFlags, TNE, 0);
        node.bc->setQ(1.0f, BSW);
        NoSlipBCAlgorithm alg;
        node.setUp(alg, omega, true);
        alg.applyBC();
        ASSERT_EQ(node.dist->changes().size(), 1u);
        EXPECT_NEAR(node.dist->changes()[0].value, 0.5 * (node.f()[TNE] + node.f()[BSW]), 1e-15);
    }
}

TEST(VelocityBC, ZeroWallVelocityEqualsNoSlip)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> qdist(0.05, 1.0);
    for (bool compressible : { true, false }) {
        ProbeNode a, b;
        setPerturbed(a.f(), 11);
        b.f() = a.f();
        flagAll(a.bc->noSlipFlags);
        flagAll(b.bc->velocityFlags);
        for (int d = FSTARTDIR; d <= FENDDIR; ++d) {
            // One draw serves both nodes; a draw for each would give them different walls. The
            // fixed seed repeats the same distances on every run.
            const float q = (float)qdist(gen);
            a.bc->setQ(q, d);
            b.bc->setQ(q, d);
        }
        NoSlipBCAlgorithm noSlip;
        VelocityBCAlgorithm velocity;
        a.setUp(noSlip, 1.4, compressible);
        b.setUp(velocity, 1.4, compressible);
        noSlip.applyBC();
        velocity.applyBC();
        ASSERT_EQ(a.dist->changes().size(), 26u);
        ASSERT_EQ(b.dist->changes().size(), 26u);
        // Writes are compared by position in the list, so both rules must also visit the
        // directions in the same order.
        for (size_t k = 0; k < 26; ++k) EXPECT_DOUBLE_EQ(a.dist->changes()[k].value, b.dist->changes()[k].value);
    }
}

TEST(BCRule, OtherKindsOfFlagsWriteNothing)
{
    ProbeNode node;
    setPerturbed(node.f(), 5);
    node.bc->slipFlags = 0;
    BoundaryConditions::setFlagBits(node.bc->slipFlags, E, 0);
    BoundaryConditions::setFlagBits(node.bc->extraFlags, W, 0);
    NoSlipBCAlgorithm noSlip;
    VelocityBCAlgorithm velocity;
    NonEqDensityBCAlgorithm density;
    // The node is shared and its writes add up over the three rules, so the single check at the
    // end covers them all.
    for (BCAlgorithm *alg : std::initializer_list<BCAlgorithm *>{ &noSlip, &velocity, &density }) {
        node.setUp(*alg, 1.5, true);
        alg->applyBC();
    }
    EXPECT_TRUE(node.dist->changes().empty());
}

TEST(BCRule, FlagsChangedAfterSetUpAreSeen)
{
    ProbeNode node;
    setPerturbed(node.f(), 9);
    NoSlipBCAlgorithm alg;
    node.setUp(alg, 1.5, true);
    alg.applyBC();
    EXPECT_TRUE(node.dist->changes().empty());
    // The rule reads the record anew in each applyBC, so a flag added after setUp takes effect
    // without another setUp. N is rebuilt in the neighbour towards S, hence x2 = 0 below.
    node.bc->setNoSlipBoundaryFlag(N);
    node.bc->setQ(0.5f, S);
    alg.applyBC();
    ASSERT_EQ(node.dist->changes().size(), 1u);
    EXPECT_EQ(node.dist->changes()[0].direction, N);
    EXPECT_EQ(node.dist->changes()[0].x2, 0u);
}

// The bounce-back is built from post-collision values alone: the collision factor plays no
// part, 1 included.
TEST(BCRule, BounceBackIgnoresCollisionRate)
{
    // Holds the values of the first pass, with factor 1.0; the later passes must match them
    // exactly, without tolerance.
    std::vector<double> first;
    for (const double omega : { 1.0, 0.8, 1.9 }) {
        ProbeNode a, b;
        setPerturbed(a.f(), 4);
        a.uniform();
        setPerturbed(b.f(), 4);
        b.uniform();
        flagAll(a.bc->noSlipFlags);
        flagAll(b.bc->velocityFlags);
        // Without a wall velocity the second rule would merely repeat no-slip, and a dependence
        // hidden in the velocity term would go unnoticed.
        b.bc->setBoundaryVelocityX2(0.02f);
        for (int d = FSTARTDIR; d <= FENDDIR; ++d) {
            a.bc->setQ(0.3f, d);
            b.bc->setQ(0.3f, d);
        }
        NoSlipBCAlgorithm noSlip;
        VelocityBCAlgorithm velocity;
        a.setUp(noSlip, omega, true);
        b.setUp(velocity, omega, true);
        noSlip.applyBC();
        velocity.applyBC();
        std::vector<double> values;
        for (const auto &w : a.dist->changes()) values.push_back(w.value);
        for (const auto &w : b.dist->changes()) values.push_back(w.value);
        ASSERT_EQ(values.size(), 52u);
        // Needed for the first pass, whose values have nothing to be compared with: an infinity or
        // NaN from factor 1.0 would otherwise just become the reference.
        for (double v : values) EXPECT_TRUE(std::isfinite(v));
        if (first.empty())
            first = values;
        else
            EXPECT_EQ(values, first) << "omega " << omega;
    }
    NonEqDensityBCAlgorithm density;
    EXPECT_NO_THROW(density.setCollFactor(1.0));
}

// Interpolation along the link with the post-collision value of the node behind, which
// streams into the node next; where that node is not fluid or lies outside the block the
// population is simply bounced back.
TEST(NoSlipBC, InterpolatesWithNodeBehind)
{
    const float q = 0.3f;
    // wall towards W: the node behind is (2, 1, 1); towards TSW: (2, 2, 0)
    for (const int code : { BCArray3D::FLUID, 0, BCArray3D::SOLID, BCArray3D::UNDEFINED }) {
        ProbeNode node;
        setPerturbed(node.f(), 5);
        setPerturbed(node.dist->post(2, 1, 1), 6);
        setPerturbed(node.dist->post(2, 2, 0), 7);
        for (const int towardsWall : { W, TSW }) {
            BoundaryConditions::setFlagBits(node.bc->noSlipFlags, INVDIR[towardsWall], 0);
            node.bc->setQ(q, towardsWall);
        }
        NoSlipBCAlgorithm alg;
        node.setUp(alg, 1.3, true);
        auto codes = std::make_shared<BCArray3D>(3, 3, 3, BCArray3D::FLUID);
        // This record takes slot 0, so in the pass with code 0 the two nodes behind get codes 1
        // and 2. Any code from 0 upwards points to a record and still counts as fluid.
        codes->setBC(0, 0, 0, std::make_shared<BoundaryConditions>()); // code 0 elsewhere
        if (code != 0) {
            codes->deleteBCAndSetType(2, 1, 1, code);
            codes->deleteBCAndSetType(2, 2, 0, code);
        } else {
            codes->setBC(2, 1, 1, std::make_shared<BoundaryConditions>());
            codes->setBC(2, 2, 0, std::make_shared<BoundaryConditions>());
        }
        alg.setBcArray(codes);
        const std::array<LBMReal, 27> f = node.f();
        alg.applyBC();

        const bool fluid = code == BCArray3D::FLUID || code >= 0;
        ASSERT_EQ(node.dist->changes().size(), 2u);
        const int dirs[2]         = { W, TSW }; // flagged E (0) before BNE (18)
        // One step away from the wall: E from (1, 1, 1) leads to (2, 1, 1), and BNE leads to (2,
        // 2, 0).
        const size_t behind[2][3] = { { 2, 1, 1 }, { 2, 2, 0 } };
        for (int k = 0; k < 2; ++k) {
            const int i        = dirs[k];
            const int d        = INVDIR[i];
            // The population at the node behind that moves towards the wall, in direction i; it
            // reaches the boundary node with the next streaming step.
            const double fy    = node.dist->post(behind[k][0], behind[k][1], behind[k][2])[i];
            const double qd    = (double)q;
            // With q = 0.3 the weights are 0.3/1.3 for each of f_i and f_d and 0.7/1.3 for fy. qd
            // keeps the float rounding of q, without which the tolerance of 1e-15 could not hold.
            const double value = fluid ? (qd * (f[i] + f[d]) + (1.0 - qd) * fy) / (1.0 + qd) : f[i];
            EXPECT_EQ(node.dist->changes()[k].direction, d);
            EXPECT_NEAR(node.dist->changes()[k].value, value, 1e-15) << "code " << code << " direction " << i;
        }
    }
}

// A boundary of any kind between the node and the node behind (a gap one node wide, a thin
// plate): the value behind is not the fluid's, the population is simply bounced back.
TEST(NoSlipBC, SimpleBounceWhereLinkBehindCut)
{
    const float q = 0.3f;
    for (long long BoundaryConditions::*word :
         { &BoundaryConditions::noSlipFlags, &BoundaryConditions::slipFlags, &BoundaryConditions::velocityFlags,
           &BoundaryConditions::densityFlags, &BoundaryConditions::extraFlags }) {
        ProbeNode node;
        setPerturbed(node.f(), 5);
        setPerturbed(node.dist->post(2, 1, 1), 6);
        // wall towards W; a boundary towards E, on the link to the node behind (2, 1, 1)
        BoundaryConditions::setFlagBits(node.bc->noSlipFlags, E, 0);
        node.bc->setQ(q, W);
        // The flag for W stands for a boundary towards E, which cuts the link to (2, 1, 1). It
        // goes into each of the five flag words in turn, since any kind of boundary must switch
        // interpolation off.
        BoundaryConditions::setFlagBits((*node.bc).*word, W, 0);
        node.bc->setQ(0.5f, E);
        NoSlipBCAlgorithm alg;
        node.setUp(alg, 1.3, true);
        const std::array<LBMReal, 27> f = node.f();
        alg.applyBC();
        // Guards against passing with no write at all. The cut link may be rebuilt by the same
        // rule too, as in the no-slip pass, so the loop picks out the write for E instead of
        // counting writes.
        bool seen = false;
        for (const auto &w : node.dist->changes())
            if (w.direction == E && w.x1 == 0) {
                EXPECT_EQ(w.value, f[W]);
                seen = true;
            }
        EXPECT_TRUE(seen);
    }
}

TEST(BCRule, TypesAndClones)
{
    NoSlipBCAlgorithm noSlip;
    VelocityBCAlgorithm velocity;
    NonEqDensityBCAlgorithm density;
    const struct {
        BCAlgorithm *alg;
        unsigned char type;
    } cases[] = { { &velocity, 0 }, { &density, 2 }, { &noSlip, 3 } };
    for (const auto &c : cases) {
        EXPECT_EQ(c.alg->getType(), c.type);
        EXPECT_FALSE(c.alg->isPreCollision());
        // Set on the original first, so the empty pointer in the clone shows that the array is not
        // carried over, unlike the dynamic type and the type number.
        c.alg->setBcArray(std::make_shared<BCArray3D>());
        SPtr<BCAlgorithm> clone = c.alg->clone();
        EXPECT_EQ(typeid(*clone), typeid(*c.alg));
        EXPECT_EQ(clone->getType(), c.type);
        EXPECT_FALSE(clone->getBcArray());
    }
}

// ---- non-equilibrium density

TEST(NonEqDensityBC, OwnDensityKeepsThePopulations)
{
    for (bool compressible : { true, false }) {
        ProbeNode node;
        setPerturbed(node.f(), 13);
        LBMReal drho, vx1, vx2, vx3;
        if (compressible)
            calcCompMacroscopicValues(node.f().data(), drho, vx1, vx2, vx3);
        else
            calcIncompMacroscopicValues(node.f().data(), drho, vx1, vx2, vx3);
        // Prescribing the node's own density makes the correction vanish up to the cast to float.
        // The expected value is therefore f plus the equilibrium at rhoBC minus the equilibrium at
        // drho, a shift of less than 1e-8.
        node.bc->setBoundaryDensity((float)drho);
        const double rhoBC = (double)(float)drho;
        for (int d : { W, NW, SW, TW, BW, TNW, BSW }) node.bc->setDensityBoundaryFlag(d);
        NonEqDensityBCAlgorithm alg;
        node.setUp(alg, 1.5, compressible);
        const std::array<LBMReal, 27> f = node.f();
        alg.applyBC();
        ASSERT_EQ(node.dist->changes().size(), 7u);
        for (const auto &w : node.dist->changes()) {
            // only the float rounding of the prescribed density remains
            const double expected =
                f[w.direction] + (compressible ? getCompFeqForDirection(w.direction, rhoBC, vx1, vx2, vx3) -
                                                     getCompFeqForDirection(w.direction, drho, vx1, vx2, vx3)
                                               : getIncompFeqForDirection(w.direction, rhoBC, vx1, vx2, vx3) -
                                                     getIncompFeqForDirection(w.direction, drho, vx1, vx2, vx3));
            EXPECT_NEAR(w.value, f[w.direction], 1e-8);
            EXPECT_DOUBLE_EQ(w.value, expected);
        }
    }
}

TEST(NonEqDensityBC, EquilibriumTakesGivenDensity)
{
    ProbeNode node;
    const double u1 = -0.04, u2 = 0.01, u3 = 0.02;
    // The populations are pure equilibrium at density 0.01. The rule takes that equilibrium off
    // and adds the one for 0.03 at the same velocity, so exactly the latter remains.
    setEquilibrium(node.f(), true, 0.01, u1, u2, u3);
    node.bc->setBoundaryDensity(0.03f);
    flagAll(node.bc->densityFlags);
    NonEqDensityBCAlgorithm alg;
    node.setUp(alg, 1.5, true);
    alg.applyBC();
    ASSERT_EQ(node.dist->changes().size(), 26u);
    for (const auto &w : node.dist->changes())
        EXPECT_NEAR(w.value, getCompFeqForDirection(w.direction, (double)0.03f, u1, u2, u3), 1e-15);
}

struct NeighbourCase {
    std::vector<int> flagged;
    int dx1, dx2, dx3; // offset of the node written to; flagged empty of faces: no write
    bool writes;
};

TEST(NonEqDensityBC, NeighbourFromFirstFlaggedFace)
{
    // The neighbour is the one opposite to a flagged face: E writes at x1 = 0, W at x1 = 2. With
    // several faces a fixed order decides, not the order of this list: W goes before N and S
    // before B. Edge and corner flags alone choose no neighbour, so nothing is written.
    const NeighbourCase cases[] = {
        { { E }, -1, 0, 0, true },
        { { W }, 1, 0, 0, true },
        { { N }, 0, -1, 0, true },
        { { S }, 0, 1, 0, true },
        { { T }, 0, 0, -1, true },
        { { B }, 0, 0, 1, true },
        { { W, NW }, 1, 0, 0, true },
        { { N, W }, 1, 0, 0, true },
        { { B, S, TS }, 0, 1, 0, true },
        { { NE }, 0, 0, 0, false },
        { { TNE, BSW, SE }, 0, 0, 0, false },
    };
    for (const auto &c : cases) {
        ProbeNode node;
        setPerturbed(node.f(), 17);
        for (int d : c.flagged) node.bc->setDensityBoundaryFlag(d);
        NonEqDensityBCAlgorithm alg;
        node.setUp(alg, 1.5, true);
        alg.applyBC();
        if (!c.writes) {
            EXPECT_TRUE(node.dist->changes().empty());
            continue;
        }
        // All flagged populations go to the one chosen neighbour, edge directions included,
        // instead of each to its own link as in bounce-back.
        ASSERT_EQ(node.dist->changes().size(), c.flagged.size());
        for (const auto &w : node.dist->changes()) {
            EXPECT_EQ(w.x1, size_t(1 + c.dx1));
            EXPECT_EQ(w.x2, size_t(1 + c.dx2));
            EXPECT_EQ(w.x3, size_t(1 + c.dx3));
        }
    }
}
