/*
 * Checks the slip rule and its adapter, and the type numbers and clones of nine boundary
 * algorithms. The rule tests fill a ProbeNode, flag the directions that point away from the wall,
 * run applyBC() and compare the storage with values worked out from the node's own post-collision
 * values. Those values must be complete before setUp(), because it loads them into the storage and
 * keeps the state that later writes are measured against. The adapter tests need no storage: they
 * pass a fresh BoundaryConditions record to the adapter and read back its flags, distance, normal
 * and algorithm type.
 */
#include <gtest/gtest.h>

#include <set>

#include "BoundaryConditions/EqDensityBCAlgorithm.h"
#include "BoundaryConditions/HighViscosityNoSlipBCAlgorithm.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/NonEqDensityBCAlgorithm.h"
#include "BoundaryConditions/NonReflectingOutflowBCAlgorithm.h"
#include "BoundaryConditions/SlipBCAdapter.h"
#include "BoundaryConditions/SlipBCAlgorithm.h"
#include "BoundaryConditions/ThinWallNoSlipBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "BoundaryConditions/VelocityWithDensityBCAlgorithm.h"
#include "Grid/Grid3D.h"
#include "Interactors/D3Q27Interactor.h"
#include "RuleTestHelpers.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbSphere3D.h"

using namespace D3Q27System;

// The record holds one byte for the algorithm, so every algorithm needs its own type.
TEST(AlgorithmTypes, TypesAreUniqueAndClonesFresh)
{
    struct Case {
        SPtr<BCAlgorithm> algorithm;
        int type;
        bool preCollision;
    };
    const Case cases[] = {
        { std::make_shared<VelocityBCAlgorithm>(), 0, false },
        { std::make_shared<EqDensityBCAlgorithm>(), 1, false },
        { std::make_shared<NonEqDensityBCAlgorithm>(), 2, false },
        { std::make_shared<NoSlipBCAlgorithm>(), 3, false },
        { std::make_shared<SlipBCAlgorithm>(), 4, false },
        { std::make_shared<HighViscosityNoSlipBCAlgorithm>(), 5, true },
        { std::make_shared<ThinWallNoSlipBCAlgorithm>(), 6, false },
        { std::make_shared<VelocityWithDensityBCAlgorithm>(), 7, false },
        { std::make_shared<NonReflectingOutflowBCAlgorithm>(), 8, true },
    };
    std::set<int> types;
    for (const Case &c : cases) {
        EXPECT_EQ(c.algorithm->getType(), c.type);
        EXPECT_EQ(c.algorithm->isPreCollision(), c.preCollision) << "type " << c.type;
        // insert() reports false in second when the number is already in the set, which catches
        // two algorithms sharing a type.
        EXPECT_TRUE(types.insert(c.algorithm->getType()).second) << "type " << c.type << " twice";
        // a configured prototype hands nothing to its clone
        c.algorithm->setNodeIndex(2, 2, 2);
        SPtr<BCAlgorithm> clone = c.algorithm->clone();
        EXPECT_NE(clone, c.algorithm);
        EXPECT_EQ(clone->getType(), c.type);
        // typeid of the dereferenced pointers compares the dynamic types, so a clone() inherited
        // from another algorithm and returning that one would fail here.
        EXPECT_EQ(typeid(*clone), typeid(*c.algorithm));
        EXPECT_FALSE(clone->getBcArray());
    }
}

// Only the setter is exercised; no rule is applied at this rate.
TEST(AlgorithmTypes, WallRulesAcceptRateOne)
{
    SlipBCAlgorithm slip;
    ThinWallNoSlipBCAlgorithm thinWall;
    HighViscosityNoSlipBCAlgorithm highViscosity;
    EXPECT_NO_THROW(slip.setCollFactor(1.0));
    EXPECT_NO_THROW(thinWall.setCollFactor(1.0));
    EXPECT_NO_THROW(highViscosity.setCollFactor(1.0));
}

namespace
{
//! flags the nine directions pointing away from a wall whose normal is n, q = wall distance
void flagWall(BoundaryConditions &bc, const int n[3], float q)
{
    // The scalar product is positive for the directions leaving the wall. For the normal (0, 1, 0)
    // these are N, NE, NW, TN, BN, TNE, TNW, BNE and BNW.
    for (int d = FSTARTDIR; d <= FENDDIR; ++d)
        if (DX1[d] * n[0] + DX2[d] * n[1] + DX3[d] * n[2] > 0) {
            // The flag sits on the direction that comes back from the wall, the distance on its
            // inverse, which runs towards the wall. Swapping the two would leave the rule without
            // a distance for its links.
            bc.setSlipBoundaryFlag(d);
            bc.setQ(q, INVDIR[d]);
        }
}
} // namespace

struct SlipCase {
    int normal[3];
    double q;
    bool compressible;
};

class SlipEq : public ::testing::TestWithParam<SlipCase>
{};

// the equilibrium of a flow along the wall is kept whatever the wall distance
TEST_P(SlipEq, Writes)
{
    const SlipCase c = GetParam();
    ProbeNode node;
    double u[3] = { 0.04, -0.03, 0.02 };
    // The velocity must have no part along the normal, or the equilibrium would not be kept: the
    // normal (0, 1, 0) leaves (0.04, 0, 0.02).
    for (int a = 0; a < 3; ++a)
        if (c.normal[a] != 0) u[a] = 0.0;
    auto &f = node.dist->post(1, 1, 1);
    setEquilibrium(f, c.compressible, 0.015, u[0], u[1], u[2]);
    // Copies the middle node to all nodes, so it has to follow setEquilibrium. With equal values
    // everywhere, the expected result does not depend on which node the rule interpolates from.
    node.uniform();
    flagWall(*node.bc, c.normal, (float)c.q);
    node.bc->setNormal((float)c.normal[0], (float)c.normal[1], (float)c.normal[2]);
    SlipBCAlgorithm alg;
    node.setUp(alg, 1.7, c.compressible);
    alg.applyBC();

    std::vector<ExpectedWrite> expected;
    for (int d = FSTARTDIR; d <= FENDDIR; ++d)
        if (node.bc->hasSlipBoundaryFlag(d)) {
            const int i = INVDIR[d];
            // The value for d is written at the neighbour on the wall side: for d = N that is node
            // (1, 0, 1). At equilibrium f[i] - f[d] is just the wall term of the tangential flow,
            // so taking that term off f[i] gives f[d] again. f still holds the loaded values here,
            // because applyBC changes the storage and not the array behind post().
            expected.push_back({ 1 + DX1[i], 1 + DX2[i], 1 + DX3[i], d, f[d] });
        }
    // Guards the fixture: with too few flags the comparison below would cover fewer links than a
    // full face has.
    EXPECT_EQ(expected.size(), 9u);
    expectWrites(*node.dist, expected, ProbeDistributions::FOR_DIRECTION, 1e-15);
}

std::string slipName(const ::testing::TestParamInfo<SlipCase> &p)
{
    // The offsets 1, 4 and 7 select the middle of three groups, one per axis, so a zero component
    // adds an empty string. The normal (0, -1, 0) with q = 0.2 and compressible gives
    // "S_q2_compressible". The distance is scaled by ten because a test name may not contain a
    // dot.
    const int *n       = p.param.normal;
    const char *side[] = { "W", "", "E", "S", "", "N", "B", "", "T" };
    return std::string(side[n[0] + 1]) + side[n[1] + 4] + side[n[2] + 7] + "_q" +
           std::to_string((int)std::lround(p.param.q * 10)) +
           (p.param.compressible ? "_compressible" : "_incompressible");
}

// The distances include both ends of the range, 0 and 1.
INSTANTIATE_TEST_SUITE_P(Walls, SlipEq,
                         ::testing::Values(SlipCase{ { 0, 1, 0 }, 0.5, true }, SlipCase{ { 0, -1, 0 }, 0.2, true },
                                           SlipCase{ { 1, 0, 0 }, 0.8, false }, SlipCase{ { 0, 0, -1 }, 1.0, false },
                                           SlipCase{ { -1, 0, 0 }, 0.0, true }),
                         slipName);

// with q = 1 each value is (f_i + f_d - u_i rho) / 2, the wall term from the velocity without its
// normal part, plus a share by weight of what the node would lose against plain bounce-back (the
// wall-normal velocity of the node); the wall-normal velocity enters the wall terms nowhere
TEST(SlipBC, WallTermUsesTheTangentialVelocityOnly)
{
    for (const bool compressible : { true, false }) {
        ProbeNode node;
        auto &f = node.dist->post(1, 1, 1);
        // The 0.05 along x1 is the wall-normal part that the wall terms must leave out. The other
        // nodes keep zeros, so a value partly taken from them would miss the expected one.
        setEquilibrium(f, compressible, 0.01, 0.05, 0.03, -0.02);
        const int n[3] = { 1, 0, 0 };
        flagWall(*node.bc, n, 1.0f);
        node.bc->setNormal(1.f, 0.f, 0.f);
        SlipBCAlgorithm alg;
        node.setUp(alg, 1.5, compressible);
        alg.applyBC();

        LBMReal values[27], drho, vx1, vx2, vx3;
        for (int d = 0; d < 27; ++d) values[d] = f[d];
        if (compressible)
            calcCompMacroscopicValues(values, drho, vx1, vx2, vx3);
        else
            calcIncompMacroscopicValues(values, drho, vx1, vx2, vx3);
        // The incompressible model scales the wall term with the reference density 1 and not with
        // 1 + drho.
        const double rho = compressible ? 1.0 + drho : 1.0;
        std::vector<ExpectedWrite> expected;
        double deficit = 0.0, weights = 0.0;
        for (int d = FSTARTDIR; d <= FENDDIR; ++d)
            if (DX1[d] > 0) {
                const int i        = INVDIR[d];
                const double k     = 6.0 * WEIGTH[i];
                // vx1 is left out because the normal is (1, 0, 0). For d = NE, i is SW with weight
                // 1/54, so k = 1/9 and u_i = -0.03 / 9, about -0.0033; for d = E the term is zero.
                const double u_i   = k * (DX2[i] * vx2 + DX3[i] * vx3);
                const double value = (f[i] + f[d] - u_i * rho) / 2.0;
                expected.push_back({ 1 + DX1[i], 1 + DX2[i], 1 + DX3[i], d, value });
                // Plain bounce-back would give f[i] - u_i * rho. The difference to value is half
                // of what the normal velocity contributes to the link; over the nine links it sums
                // to about -0.025, and the weights sum to 1/6.
                deficit += f[i] - u_i * rho - value;
                weights += WEIGTH[i];
            }
        EXPECT_GT(std::fabs(deficit), 1e-4) << "fixture: no wall-normal velocity";
        // This needs a second pass, since the shares depend on the sums over all links. The link
        // with i = W has weight 2/27 and so takes (2/27) / (1/6) = 4/9 of the deficit.
        for (ExpectedWrite &e : expected) e.value += deficit * WEIGTH[INVDIR[e.direction]] / weights;
        expectWrites(*node.dist, expected, ProbeDistributions::FOR_DIRECTION, 1e-15);
    }
}

struct SlipLinksCase {
    const char *name;
    std::vector<int> flagged; // directions pointing away from the wall
    float normal[3];
    double q;
};

class SlipLinks : public ::testing::TestWithParam<SlipLinksCase>
{};

// away from equilibrium, at a full face, a face cut short by an edge, an edge and a corner and
// for any wall distance, the node receives what it sends towards the wall: the wall terms
// cancel and the interpolation loses nothing
TEST_P(SlipLinks, GetsWhatItSends)
{
    const SlipLinksCase c = GetParam();
    ProbeNode node;
    auto &f = node.dist->post(1, 1, 1);
    setPerturbed(f, 11);
    node.uniform();
    for (int d : c.flagged) {
        node.bc->setSlipBoundaryFlag(d);
        node.bc->setQ((float)c.q, INVDIR[d]);
    }
    node.bc->setNormal(c.normal[0], c.normal[1], c.normal[2]);
    SlipBCAlgorithm alg;
    // Compressible has to be true here, as setPerturbed starts from the compressible equilibrium.
    node.setUp(alg, 1.7, true);
    alg.applyBC();

    // Only the sums are compared, because the rule may shift amounts between links as long as the
    // node's total is kept.
    double sent = 0.0, received = 0.0;
    for (int d : c.flagged) {
        const int i = INVDIR[d];
        sent += f[i];
        received += node.dist->stored(1 + DX1[i], 1 + DX2[i], 1 + DX3[i], d, ProbeDistributions::FOR_DIRECTION);
    }
    EXPECT_NEAR(received, sent, 1e-15);
}

const float halfSqrt2 = 0.70710678f, thirdSqrt3 = 0.57735027f;

// On a full face the tangential wall terms of links such as NE and SE cancel in pairs.
// FaceCutShort flags SE, TSE and BSE without their northern partners, so nothing cancels by
// symmetry there. TwoWallCorner flags opposite directions such as SE and NW together, so that both
// ends of one line through the node meet a wall.
INSTANTIATE_TEST_SUITE_P(
    Walls, SlipLinks,
    ::testing::Values(SlipLinksCase{ "FaceNear", { E, NE, SE, TE, BE, TNE, TSE, BNE, BSE }, { 1.f, 0.f, 0.f }, 0.2 },
                      SlipLinksCase{ "FaceFar", { E, NE, SE, TE, BE, TNE, TSE, BNE, BSE }, { 1.f, 0.f, 0.f }, 0.9 },
                      SlipLinksCase{ "FaceCutShort", { E, SE, TE, BE, TSE, BSE }, { 1.f, 0.f, 0.f }, 0.4 },
                      SlipLinksCase{ "Edge", { NE, TNE, BNE }, { halfSqrt2, halfSqrt2, 0.f }, 0.6 },
                      SlipLinksCase{ "Corner", { TNE }, { thirdSqrt3, thirdSqrt3, thirdSqrt3 }, 0.5 },
                      SlipLinksCase{ "TwoWallCorner",
                                     { E, N, NE, SE, NW, TE, BE, TN, BN, TNE, BNE, TSE, BSE, TNW, BNW },
                                     { 1.f, 0.f, 0.f },
                                     0.3 }),
    [](const ::testing::TestParamInfo<SlipLinksCase> &c) { return c.param.name; });

TEST(SlipBC, NoFlagsNoWrites)
{
    ProbeNode node;
    setPerturbed(node.dist->post(1, 1, 1), 3);
    // A flag of another kind is set on purpose: the slip rule must react to slip flags only.
    node.bc->setNoSlipBoundaryFlag(E);
    SlipBCAlgorithm alg;
    node.setUp(alg, 1.5, true);
    alg.applyBC();
    expectNoWrites(*node.dist);
}

namespace
{
// One adapter serves both bodies. The algorithm has to be attached for adaptBC to have a type to
// enter into the record.
struct SlipAdapterFixture {
    SPtr<Grid3D> grid           = std::make_shared<Grid3D>();
    SPtr<SlipBCAdapter> adapter = std::make_shared<SlipBCAdapter>(1);
    SPtr<D3Q27Interactor> cuboid;
    SPtr<D3Q27Interactor> sphere;
    SlipAdapterFixture()
    {
        adapter->attachAlgorithm(std::make_shared<SlipBCAlgorithm>());
        cuboid = std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(0., 0., 0., 1., 1., 1.), grid, adapter,
                                                   Interactor3D::SOLID);
        sphere = std::make_shared<D3Q27Interactor>(std::make_shared<GbSphere3D>(0., 0., 0., 1.), grid, adapter,
                                                   Interactor3D::SOLID);
    }
};
} // namespace

TEST(SlipBCAdapter, FlagsInverseStoresDistance)
{
    SlipAdapterFixture fx;
    auto bc = std::make_shared<BoundaryConditions>();
    fx.adapter->adaptBCForDirection(*fx.cuboid, bc, 0., 0., 0., 0.25, TNE, 0.);
    EXPECT_EQ(BoundaryConditions::getFlagField(bc->getSlipBoundary(), BSW), 2); // option 1 + 1
    // Each direction owns two bits, so the mask removes the field of BSW and whatever remains
    // would be a flag on another direction. The link handed in is TNE: it keeps the distance,
    // while its inverse gets the flag.
    EXPECT_EQ(bc->getSlipBoundary() & ~(3LL << (2 * BSW)), 0);
    EXPECT_FLOAT_EQ(bc->getQ(TNE), 0.25f);
    EXPECT_EQ(bc->getNoSlipBoundary(), 0);
}

TEST(SlipBCAdapter, NormalFromTheFirstFlaggedFace)
{
    struct Case {
        std::vector<int> flagged;
        float normal[3];
    };
    // without a face, an edge or corner node points away along its links; without any flag the
    // record keeps its normal
    const float h = 0.70710678f, t = 0.57735027f;
    // A face wins over edges, and an x1 face over x2 and x3 whatever the order of flagging: N and
    // E give the normal of E. The edge and corner entries equal the normalised sum of their links:
    // NE, TNE and BNE add up to (3, 3, 0), hence (h, h, 0).
    const Case cases[] = { { { N, E }, { 1.f, 0.f, 0.f } },     { { N, TN }, { 0.f, 1.f, 0.f } },
                           { { S, B }, { 0.f, -1.f, 0.f } },    { { B }, { 0.f, 0.f, -1.f } },
                           { { W, T }, { -1.f, 0.f, 0.f } },    { { NE, TNE, BNE }, { h, h, 0.f } },
                           { { TN, TNE, TNW }, { 0.f, h, h } }, { { BSW }, { -t, -t, -t } },
                           { {}, { 0.5f, 0.25f, 0.f } } };
    SlipAdapterFixture fx;
    for (const Case &c : cases) {
        auto bc = std::make_shared<BoundaryConditions>();
        // No flagged case expects this normal, so finding it again in the last case shows that the
        // adapter left it alone.
        bc->setNormal(0.5f, 0.25f, 0.f);
        for (int d : c.flagged) bc->setSlipBoundaryFlag(d);
        fx.adapter->adaptBC(*fx.cuboid, bc, 0., 0., 0., 0.);
        // Used in the failure messages only; an empty list has no element 0 to read.
        const int first = c.flagged.empty() ? -1 : c.flagged[0];
        EXPECT_FLOAT_EQ(bc->getNormalX1(), c.normal[0]) << "first flag " << first;
        EXPECT_FLOAT_EQ(bc->getNormalX2(), c.normal[1]) << "first flag " << first;
        EXPECT_FLOAT_EQ(bc->getNormalX3(), c.normal[2]) << "first flag " << first;
        EXPECT_EQ(bc->getBcAlgorithmType(), 4);
    }
}

TEST(SlipBCAdapter, OnlyCuboids)
{
    SlipAdapterFixture fx;
    auto bc = std::make_shared<BoundaryConditions>();
    // Flagging a direction works for a sphere too; it is adaptBC that rejects the body.
    fx.adapter->adaptBCForDirection(*fx.sphere, bc, 0., 0., 0., 0.5, W, 0.);
    // A try block instead of EXPECT_THROW gives access to the message. FAIL() leaves the test if
    // nothing is thrown.
    try {
        fx.adapter->adaptBC(*fx.sphere, bc, 0., 0., 0., 0.);
        FAIL() << "no exception";
    } catch (const UbException &e) {
        EXPECT_NE(std::string(e.what()).find("derzeit nur fuer Cubes valide"), std::string::npos) << e.what();
    }
    // The exception undoes nothing: the flag from the link W stays on its inverse E. It comes
    // before the algorithm type is entered, so the record still names no algorithm.
    EXPECT_TRUE(bc->hasSlipBoundaryFlag(E));
    EXPECT_EQ(bc->getBcAlgorithmType(), BoundaryConditions::NO_ALGORITHM);
}
