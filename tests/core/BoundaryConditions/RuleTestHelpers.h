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
    static constexpr int X        = 1;
    SPtr<ProbeDistributions> dist = std::make_shared<ProbeDistributions>(3, 3, 3);
    SPtr<BoundaryConditions> bc   = std::make_shared<BoundaryConditions>();
    SPtr<BCArray3D> codes         = std::make_shared<BCArray3D>(3, 3, 3, BCArray3D::FLUID);

    void setUp(BCAlgorithm &alg, double collFactor, bool compressible, int x1 = X, int x2 = X, int x3 = X)
    {
        alg.setNodeIndex(x1, x2, x3);
        alg.setBcPointer(bc);
        alg.addDistributions(dist);
        alg.setCollFactor(collFactor);
        alg.setCompressible(compressible);
        alg.setBcArray(codes);
        dist->load();
    }
    //! the post-collision values of the middle node
    std::array<LBMReal, 27> &f() { return dist->post(X, X, X); }
    //! every node of the storage holds the post-collision values of the middle node
    void uniform()
    {
        for (size_t x3 = 0; x3 < 3; ++x3)
            for (size_t x2 = 0; x2 < 3; ++x2)
                for (size_t x1 = 0; x1 < 3; ++x1) dist->post(x1, x2, x3) = f();
    }
};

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
    for (auto &v : f) v += r(gen);
}

struct ExpectedWrite {
    int x1, x2, x3;
    int direction;
    double value;
};

//! the storage holds the loaded state with exactly these writes, each read back by the
//! getter of its kind; their order plays no part
inline void expectWrites(ProbeDistributions &dist, const std::vector<ExpectedWrite> &expected,
                         ProbeDistributions::Kind kind, double tolerance)
{
    SPtr<D3Q27EsoTwist3DSplittedVector> want = dist.loadedCopy();
    for (const ExpectedWrite &e : expected) {
        EXPECT_NEAR(dist.stored(e.x1, e.x2, e.x3, e.direction, kind), e.value, tolerance)
            << "node " << e.x1 << " " << e.x2 << " " << e.x3 << " direction " << e.direction;
        if (kind == ProbeDistributions::FOR_DIRECTION)
            want->setDistributionForDirection(e.value, e.x1, e.x2, e.x3, e.direction);
        else
            want->setDistributionInvForDirection(e.value, e.x1, e.x2, e.x3, (unsigned long)e.direction);
    }
    const std::vector<LBMReal> have = dist.current(), wanted = ProbeDistributions::raw(*want);
    ASSERT_EQ(have.size(), wanted.size());
    for (size_t k = 0; k < have.size(); ++k) EXPECT_NEAR(have[k], wanted[k], tolerance) << "slot " << k;
}

//! the rule left the storage as loaded
inline void expectNoWrites(ProbeDistributions &dist) { expectWrites(dist, {}, ProbeDistributions::FOR_DIRECTION, 0.0); }
