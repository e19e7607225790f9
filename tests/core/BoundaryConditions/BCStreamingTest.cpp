/*
 * Runs single boundary rules on a 3 x 3 x 3 block and looks at what has arrived after the swap
 * instead of where the rule wrote. The storage is first filled with a marker value, then the
 * centre node gets an equilibrium, the rule is applied and the storage is swapped. A population
 * that was not rebuilt therefore still shows the marker. Equilibrium input makes the expected
 * results known in closed form.
 */
#include <gtest/gtest.h>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/NonEqDensityBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "LBM/D3Q27System.h"

using namespace D3Q27System;

// With the block's real storage: the rebuilt populations, after the swap,
// arrive at the boundary node (or next to the density neighbour).
namespace
{
// Far from any population used here, so a slot that was not written is easy to recognise.
const LBMReal untouched = -999.9;

// Gives the rule everything it works on before applyBC. The codes are all fluid at first; a test
// that needs walls replaces them afterwards.
void setUp(BCAlgorithm &alg, SPtr<DistributionArray3D> dist, SPtr<BoundaryConditions> bc, int x1, int x2, int x3)
{
    alg.setNodeIndex(x1, x2, x3);
    alg.setBcPointer(bc);
    alg.addDistributions(dist);
    alg.setCollFactor(1.6);
    alg.setCompressible(true);
    alg.setBcArray(std::make_shared<BCArray3D>(dist->getNX1(), dist->getNX2(), dist->getNX3(), BCArray3D::FLUID));
}
} // namespace

TEST(BCStreaming, WallPopulationsArriveAtTheNode)
{
    // Sums of few powers of two, so the casts to float for the wall velocity lose nothing.
    const double drho = -0.01, u1 = 0.0625, u2 = 0.03125, u3 = -0.015625;
    for (bool velocityWall : { true, false }) {
        auto dist = std::make_shared<D3Q27EsoTwist3DSplittedVector>(3, 3, 3, untouched);
        // The fluid moves with the wall, or rests beside a resting one. The equilibrium is then
        // already the solution, and every rebuilt population must equal it whatever the link
        // distance.
        LBMReal feq[27];
        if (velocityWall)
            calcCompFeq(feq, drho, u1, u2, u3);
        else
            calcCompFeq(feq, drho, 0, 0, 0);
        dist->setDistribution(feq, 1, 1, 1);

        auto bc = std::make_shared<BoundaryConditions>();
        for (int d = FSTARTDIR; d <= FENDDIR; ++d) {
            if (velocityWall)
                bc->setVelocityBoundaryFlag(d);
            else
                bc->setNoSlipBoundaryFlag(d);
            // Alternates between distances below and above one half, so both ranges are covered in
            // one run.
            bc->setQ(d % 2 ? 0.3f : 0.8f, d);
        }
        bc->setBoundaryVelocityX1((float)u1);
        bc->setBoundaryVelocityX2((float)u2);
        bc->setBoundaryVelocityX3((float)u3);

        VelocityBCAlgorithm velocity;
        NoSlipBCAlgorithm noSlip;
        BCAlgorithm &alg = velocityWall ? static_cast<BCAlgorithm &>(velocity) : noSlip;
        setUp(alg, dist, bc, 1, 1, 1);
        // walls all around: the neighbours are solid
        auto codes = std::make_shared<BCArray3D>(3, 3, 3, BCArray3D::SOLID);
        codes->setFluid(1, 1, 1);
        alg.setBcArray(codes);
        alg.applyBC();
        dist->swap();

        LBMReal f[27];
        dist->getDistribution(f, 1, 1, 1);
        // The loop takes in all 27 values, so the rest population is checked to have stayed as it
        // was.
        for (int d = 0; d < 27; ++d)
            EXPECT_NEAR(f[d], feq[d], 1e-9) << (velocityWall ? "velocity" : "no-slip") << " direction " << d;
    }
}

TEST(BCStreaming, DensityPopulationsLeave)
{
    auto dist = std::make_shared<D3Q27EsoTwist3DSplittedVector>(3, 3, 3, untouched);
    LBMReal feq[27];
    // At equilibrium there is no non-equilibrium part to carry over, so the outcome is the
    // equilibrium at the boundary density and the node's velocity.
    calcCompFeq(feq, 0.0, 0.02, 0.01, 0.0);
    dist->setDistribution(feq, 1, 1, 1);
    auto bc = std::make_shared<BoundaryConditions>();
    bc->setDensityBoundaryFlag(W);
    bc->setDensityBoundaryFlag(NW);
    bc->setBoundaryDensity(0.05f);

    NonEqDensityBCAlgorithm alg;
    setUp(alg, dist, bc, 1, 1, 1);
    alg.applyBC();
    dist->swap();

    // written at (2, 1, 1): W arrives at the node, NW at (1, 2, 1)
    EXPECT_NEAR(dist->getDistributionForDirection(1, 1, 1, W),
                getCompFeqForDirection(W, (double)0.05f, 0.02, 0.01, 0.0), 1e-15);
    // The expected density starts from the float 0.05f as stored in the record; the double 0.05
    // differs by about 7e-10, too much for this tolerance.
    EXPECT_NEAR(dist->getDistributionForDirection(1, 2, 1, NW),
                getCompFeqForDirection(NW, (double)0.05f, 0.02, 0.01, 0.0), 1e-15);
    // E has no flag, so its slot must still hold the marker exactly.
    EXPECT_EQ(dist->getDistributionForDirection(1, 1, 1, E), untouched);
}
