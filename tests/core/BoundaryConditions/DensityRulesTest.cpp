/*
 * Tests two density rules on a probe storage that records each write with its node, direction and
 * kind of call. Every test prepares the populations of the centre node, sets density flags,
 * applies the rule and compares the recorded writes with a list worked out independently. The
 * outflow rule blends the node with its inward neighbour, while the equilibrium rule writes values
 * for the given density. Both need at least one flag along an axis and must throw before the first
 * write if there is none.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "BoundaryConditions/EqDensityBCAlgorithm.h"
#include "BoundaryConditions/NonReflectingOutflowBCAlgorithm.h"
#include "RuleTestHelpers.h"
#include "basics/utilities/UbMath.h"
#include "support/ThrownMessage.h"

using namespace D3Q27System;

namespace
{
// About 0.577, the speed of sound in lattice units; it sets the blending weights of the outflow
// cases.
const double cs = UbMath::one_over_sqrt3;

} // namespace

// The weights add up to 1: gShare is cs + u and fShare is 1 - cs - u. For u = 0.1 that is about
// 0.677 and 0.323. The face direction points into the fluid, so a positive u is inflow.
struct OutflowCase {
    std::vector<int> flagged;
    int face;      // decides
    double u;      // velocity along the face's axis, signed by the face
    double fShare; // expected weights of the node's and the neighbour's value
    double gShare;
};

class OutflowRule : public ::testing::TestWithParam<OutflowCase>
{};

// blends the nine directions of the face between node and inward neighbour and writes them
// through the inverse slots of the nodes on the boundary side
TEST_P(OutflowRule, BlendsFaceLinks)
{
    const OutflowCase c = GetParam();
    ProbeNode node;
    const double v[3] = { DX1[c.face] * c.u, DX2[c.face] * c.u, DX3[c.face] * c.u };
    auto &f           = node.dist->pre(1, 1, 1);
    // Faces across x2 or x3 also get a small x1 velocity, which must not change the weights.
    calcCompFeq(f.data(), 0.01, v[0] + 0.01 * (DX1[c.face] == 0), v[1], v[2]);
    auto &g = node.dist->pre(1 + DX1[c.face], 1 + DX2[c.face], 1 + DX3[c.face]);
    // The neighbour gets values unlike the node's, so exchanged weights or a wrong node cannot
    // give the expected sums.
    setPerturbed(g, 11);
    for (int d : c.flagged) node.bc->setDensityBoundaryFlag(d);
    NonReflectingOutflowBCAlgorithm alg;
    node.setUp(alg, 1.6, true);
    alg.applyBC();

    std::vector<ExpectedWrite> expected;
    for (int d = FSTARTDIR; d <= FENDDIR; ++d) {
        // Keeps the directions with a positive component along the face: one straight, four edge
        // and four corner directions.
        if (DX1[d] * DX1[c.face] + DX2[d] * DX2[c.face] + DX3[d] * DX3[c.face] <= 0) continue;
        const int inv = INVDIR[d];
        // For face E and d = NE the inverse is SW, so the blend of f[NE] and g[NE] is expected at
        // node (0, 0, 1) under SW.
        expected.push_back({ 1 + DX1[inv], 1 + DX2[inv], 1 + DX3[inv], inv, c.fShare * f[d] + c.gShare * g[d] });
    }
    ASSERT_EQ(expected.size(), 9u);
    expectWrites(*node.dist, expected, ProbeDistributions::INV_FOR_DIRECTION, 1e-12);
}

std::string outflowName(const ::testing::TestParamInfo<OutflowCase> &p)
{
    // The face number is the index here, so the names must stay in the numbering order of the
    // directions. The number of flags keeps the two E cases apart, as test names must be unique.
    const char *face[] = { "E", "W", "N", "S", "T", "B" };
    return std::string(face[p.param.face]) + "_flags" + std::to_string(p.param.flagged.size());
}

// Where several axis flags are set, E is expected to decide over N and T over B. The cases with u
// = -cs and u = 1 - cs sit at the two ends, where only the node or only the neighbour counts.
INSTANTIATE_TEST_SUITE_P(Faces, OutflowRule,
                         ::testing::Values(OutflowCase{ { E }, E, 0.0, 1.0 - cs, cs },
                                           OutflowCase{ { N, E, NE }, E, 0.0, 1.0 - cs, cs },
                                           OutflowCase{ { W, SW }, W, -cs, 1.0, 0.0 },
                                           OutflowCase{ { S }, S, 1.0 - cs, 0.0, 1.0 },
                                           OutflowCase{ { T, B }, T, 0.1, 1.0 - cs - 0.1, cs + 0.1 },
                                           OutflowCase{ { B }, B, -0.05, 1.0 - cs + 0.05, cs - 0.05 }),
                         outflowName);

TEST(OutflowBC, NoFaceFlagThrowsBeforeWriting)
{
    ProbeNode node;
    // An edge and a corner direction alone name no face, so the rule cannot choose an inward
    // neighbour.
    node.bc->setDensityBoundaryFlag(NE);
    node.bc->setDensityBoundaryFlag(TSW);
    NonReflectingOutflowBCAlgorithm alg;
    node.setUp(alg, 1.6, true);
    EXPECT_TRUE(throwsWith([&] { alg.applyBC(); }, "Danger...no orthogonal BC-Flag on density boundary..."));
    expectNoWrites(*node.dist);
}

// every flagged direction, diagonals too, receives the equilibrium of the boundary density at
// the node's velocity, written into the neighbour x - e_d it streams from: a diagonal written
// into the face neighbour would land on the next boundary node and leave this one stale
TEST(EqDensityBC, EquilibriumFromEachNeighbour)
{
    struct Case {
        std::vector<int> flagged;
        bool compressible;
        float rhoBC;
    };
    // Each case contains at least one axis direction, since the rule throws without one.
    const Case cases[] = { { { W, NW, TNW, BSW }, true, 0.02f },
                           { { N, E, NE }, true, -0.01f },
                           { { TS, T }, false, 0.0f },
                           { { B, BN }, false, 0.03f } };
    for (const Case &c : cases) {
        ProbeNode node;
        auto &f = node.dist->post(1, 1, 1);
        // A perturbed state has its own density, so using that in place of the boundary density
        // would show.
        setPerturbed(f, 5);
        for (int d : c.flagged) node.bc->setDensityBoundaryFlag(d);
        node.bc->setBoundaryDensity(c.rhoBC);
        EqDensityBCAlgorithm alg;
        node.setUp(alg, 1.6, c.compressible);
        alg.applyBC();

        LBMReal values[27], drho, vx1, vx2, vx3, feq[27];
        std::copy(f.begin(), f.end(), values);
        // The velocity must come from the same model as the equilibrium, because the two models
        // relate momentum to velocity differently.
        if (c.compressible) {
            calcCompMacroscopicValues(values, drho, vx1, vx2, vx3);
            calcCompFeq(feq, (double)c.rhoBC, vx1, vx2, vx3);
        } else {
            calcIncompMacroscopicValues(values, drho, vx1, vx2, vx3);
            calcIncompFeq(feq, (double)c.rhoBC, vx1, vx2, vx3);
        }
        std::vector<ExpectedWrite> expected;
        for (int d = FSTARTDIR; d <= FENDDIR; ++d)
            if (node.bc->hasDensityBoundaryFlag(d))
                expected.push_back({ 1 - DX1[d], 1 - DX2[d], 1 - DX3[d], d, feq[d] });
        expectWrites(*node.dist, expected, ProbeDistributions::FOR_DIRECTION, 1e-15);
    }
}

TEST(EqDensityBC, NoFaceFlagThrowsBeforeWriting)
{
    ProbeNode node;
    node.bc->setDensityBoundaryFlag(SE);
    EqDensityBCAlgorithm alg;
    node.setUp(alg, 1.6, true);
    EXPECT_TRUE(throwsWith([&] { alg.applyBC(); }, "Danger...no orthogonal BC-Flag on density boundary..."));
    // The exception alone is not enough: a rule that had written some directions before throwing
    // would leave the storage half changed.
    expectNoWrites(*node.dist);
}
