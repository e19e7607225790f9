/*
 * Builds the input for one boundary rule at one node and compares the writes it logged with an
 * expected list. A test fills the node's values, sets flags, distances or solid neighbours on bc
 * and codes, calls setUp and then applies the rule. Expected values can be computed from the same
 * arrays afterwards, because logged writes leave them unchanged.
 */
#pragma once

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "BoundaryConditions/BCAlgorithm.h"
#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "LBM/D3Q27System.h"
#include "ProbeDistributions.h"

//! One boundary node in the middle of a 3x3x3 probe storage.
struct ProbeNode {
    static constexpr int X = 1;
    SPtr<ProbeDistributions> dist = std::make_shared<ProbeDistributions>(3, 3, 3);
    SPtr<BoundaryConditions> bc   = std::make_shared<BoundaryConditions>();
    SPtr<BCArray3D> codes         = std::make_shared<BCArray3D>(3, 3, 3, BCArray3D::FLUID);

    // The default node (1, 1, 1) has all 26 neighbours inside the storage; other indices let a
    // test put the node at its border.
    void setUp(BCAlgorithm &alg, double collFactor, bool compressible, int x1 = X, int x2 = X, int x3 = X)
    {
        alg.setNodeIndex(x1, x2, x3);
        alg.setBcPointer(bc);
        alg.addDistributions(dist);
        alg.setCollFactor(collFactor);
        alg.setCompressible(compressible);
        alg.setBcArray(codes);
    }
    //! every node of the storage holds the post-collision values of the middle node
    void uniform()
    {
        for (size_t x3 = 0; x3 < 3; ++x3)
            for (size_t x2 = 0; x2 < 3; ++x2)
                for (size_t x1 = 0; x1 < 3; ++x1)
                    dist->post(x1, x2, x3) = dist->post(X, X, X);
    }
};

// Pass the same compressible flag here as to setUp, so that the values are an equilibrium of the
// model the rule is told to assume.
inline void setEquilibrium(std::array<LBMReal, 27> &f, bool compressible, double drho, double vx1, double vx2,
                           double vx3)
{
    if (compressible)
        D3Q27System::calcCompFeq(f.data(), drho, vx1, vx2, vx3);
    else
        D3Q27System::calcIncompFeq(f.data(), drho, vx1, vx2, vx3);
}

//! an equilibrium with a random non-equilibrium part
inline void setPerturbed(std::array<LBMReal, 27> &f, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> r(-0.01, 0.01);
    D3Q27System::calcCompFeq(f.data(), 0.02, 0.05, -0.03, 0.02);
    // Each direction gets its own offset, so density and momentum move as well: 27 offsets of up
    // to 0.01 can shift the sum by up to 0.27.
    for (auto &v : f)
        v += r(gen);
}

struct ExpectedWrite {
    int x1, x2, x3;
    int direction;
    double value;
};

//! the log holds exactly these writes of the kind, in this order
inline void expectWrites(const ProbeDistributions &dist, const std::vector<ExpectedWrite> &expected,
                         ProbeDistributions::Kind kind, double tolerance)
{
    // The loop indexes both lists with k, so a different count has to end the function here.
    ASSERT_EQ(dist.writes.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        const ProbeDistributions::Write &w = dist.writes[k];
        const ExpectedWrite &e             = expected[k];
        EXPECT_EQ(w.kind, kind) << "write " << k;
        EXPECT_EQ(w.direction, e.direction) << "write " << k;
        EXPECT_EQ((int)w.x1, e.x1) << "write " << k << " direction " << e.direction;
        EXPECT_EQ((int)w.x2, e.x2) << "write " << k << " direction " << e.direction;
        EXPECT_EQ((int)w.x3, e.x3) << "write " << k << " direction " << e.direction;
        EXPECT_NEAR(w.value, e.value, tolerance) << "write " << k << " direction " << e.direction;
    }
}
