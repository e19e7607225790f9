/*
 * Checks the visitors that prepare a grid, in the order they depend on each other:
 * GenBlocksGridVisitor fills a box with blocks, SetKernelBlockVisitor gives blocks a kernel with
 * its storage, and InitDistributionsBlockVisitor writes distributions into that storage. Most
 * expectations are closed formulas, such as block counts, relaxation rates per level and the
 * moments of the initial field. Other tests pin down what happens on failure: a refused visit or
 * setter has to leave the earlier state in place. The helpers build a fresh prototype and grid for
 * each use, so the tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/D3Q27System.h"
#include "VisitorTestUtils.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/InitDistributionsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/GbCuboid3D.h"

using namespace D3Q27System;

namespace
{
// The BCProcessor has to be on the prototype, since the kernels made from it are expected to have
// one of their own.
SPtr<LBMKernel> makePrototype()
{
    auto kernel = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    kernel->setBCProcessor(std::make_shared<BCProcessor>());
    return kernel;
}

//! grid over [org, org + n * blockNX * dx] with kernels on every block
SPtr<Grid3D> makeGrid(int n1, int n2, int n3, int blockNX, double dx, double org = 0.0)
{
    auto grid = std::make_shared<Grid3D>();
    grid->setDeltaX(dx);
    // Spacing and block size are set before the generator runs, because the number of blocks
    // follows from them. For makeGrid(3, 2, 2, 4, 1.0) a block is 4.0 long, the box is 12 x 8 x 8
    // and 12 blocks result.
    grid->setBlockNX(blockNX, blockNX, blockNX);
    const double L = blockNX * dx;
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(org, org, org, org + n1 * L, org + n2 * L, org + n3 * L));
    // This step creates blocks only; tests that need kernels run SetKernelBlockVisitor on the
    // returned grid.
    grid->accept(gen);
    return grid;
}
} // namespace

//////////////////////////////////////////////////////////////////////////
// block generation
struct GenBlocksCase {
    const char *name;
    double minX1, maxX1; // box along x1; x2 and x3 span exactly one block
    int expectedNX1;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const GenBlocksCase &c, std::ostream *os) { *os << c.name; }

class GenBlocks : public ::testing::TestWithParam<GenBlocksCase>
{};

TEST_P(GenBlocks, Counts)
{
    const GenBlocksCase c = GetParam();
    const double dx       = 0.25;
    const int nx          = 4; // block length 1.0
    auto grid             = std::make_shared<Grid3D>();
    grid->setDeltaX(dx);
    grid->setBlockNX(nx, nx, nx);
    // Offsets along x2 and x3 differ from zero and from each other, so a block origin taken from
    // the wrong axis shows up below.
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(c.minX1, -0.5, 2.0, c.maxX1, 0.5, 3.0));
    grid->accept(gen);

    EXPECT_EQ(grid->getNX1(), c.expectedNX1);
    EXPECT_EQ(grid->getNX2(), 1);
    EXPECT_EQ(grid->getNX3(), 1);
    EXPECT_EQ(grid->getNumberOfBlocks(), c.expectedNX1);
    // the count that memory estimates take before the blocks exist
    EXPECT_EQ(GenBlocksGridVisitor::blocksAlongAxis(c.maxX1 - c.minX1, nx * dx, dx), c.expectedNX1);

    // The first block starts exactly at the lower corner of the box, so when the box is no
    // multiple of the block length the surplus lies at the upper end.
    SPtr<Block3D> first = grid->getBlock(0, 0, 0, 0);
    ASSERT_TRUE(first);
    UbTupleDouble3 org = grid->getBlockWorldCoordinates(first);
    EXPECT_DOUBLE_EQ(val<1>(org), c.minX1);
    EXPECT_DOUBLE_EQ(val<2>(org), -0.5);
    EXPECT_DOUBLE_EQ(val<3>(org), 2.0);
}

// A rest of up to one spacing past the last full block adds no block. With block length 1.0 and
// spacing 0.25, a box of 2.25 leaves a rest of 0.25 and stays at 2 blocks, while 2.375 leaves
// 0.375 and gets a third.
INSTANTIATE_TEST_SUITE_P(Box, GenBlocks,
                         ::testing::Values(GenBlocksCase{ "exactTwoBlocks", 0.0, 2.0, 2 },
                                           GenBlocksCase{ "exactThreeBlocksShifted", -0.3, 2.7, 3 },
                                           GenBlocksCase{ "oneSpacingPast", 0.0, 2.25, 2 },
                                           GenBlocksCase{ "oneAndHalfSpacingPast", 0.0, 2.375, 3 },
                                           GenBlocksCase{ "halfBlockPast", 0.0, 2.5, 3 }),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(GenBlocksGridVisitor, BlocksAddedWithX1Fastest)
{
    SPtr<Grid3D> grid = makeGrid(3, 2, 2, 4, 1.0);
    ASSERT_EQ(grid->getNumberOfBlocks(), 12);
    // IDs are compared relative to the first block, so their starting value does not matter. Block
    // (2, 1, 1) is expected at 2 + 3 + 6 = 11, the last of the 12.
    const int id0 = grid->getBlock(0, 0, 0, 0)->getGlobalID();
    for (int x3 = 0; x3 < 2; x3++)
        for (int x2 = 0; x2 < 2; x2++)
            for (int x1 = 0; x1 < 3; x1++)
                EXPECT_EQ(grid->getBlock(x1, x2, x3, 0)->getGlobalID(), id0 + x1 + 3 * x2 + 6 * x3);
}

//////////////////////////////////////////////////////////////////////////
// kernels
TEST(SetKernelVisitor, MemoryCheckAtTheBoundary)
{
    // The third argument is the available memory and the fourth the needed memory. Equal amounts
    // pass, and a need larger by 1.0 is refused by the constructor itself, before any grid is
    // visited.
    EXPECT_NO_THROW(SetKernelBlockVisitor(makePrototype(), 0.01, 1.0e9, 1.0e9));
    EXPECT_TRUE(throwsWith([] { SetKernelBlockVisitor(makePrototype(), 0.01, 1.0e9, 1.0e9 + 1.0); },
                           "SetKernelBlockVisitor: Not enough memory!!!"));
}

// Each level halves the time step and doubles the viscosity in lattice units, so omega = 1 / (3 *
// nue * 2^level + 0.5). For nue = 0.01 that is 1/0.53, 1/0.56 and 1/0.62 on levels 0, 1 and 2.
TEST(SetKernelVisitor, RatesPerLevelDistinctClones)
{
    const double nue = 0.01;
    auto grid        = std::make_shared<Grid3D>();
    // Three different sizes reveal swapped axes in the kernel or its arrays.
    grid->setBlockNX(4, 6, 8);
    auto b0    = std::make_shared<Block3D>(1, 2, 3, 0);
    auto b1    = std::make_shared<Block3D>(0, 0, 0, 1);
    auto b2    = std::make_shared<Block3D>(5, 6, 7, 2);
    auto other = std::make_shared<Block3D>(1, 0, 0, 0);
    // This block belongs to another process and must come out without a kernel.
    other->setRank(1);
    for (auto &b : { b0, b1, b2, other }) grid->addBlock(b);

    SPtr<LBMKernel> prototype = makePrototype();
    SetKernelBlockVisitor visitor(prototype, nue, 1.0, 0.0);
    grid->accept(visitor);

    struct Expect {
        SPtr<Block3D> block;
        double omega, dt;
    };
    for (const Expect &e : { Expect{ b0, 1.0 / (3.0 * nue + 0.5), 1.0 }, Expect{ b1, 1.0 / (6.0 * nue + 0.5), 0.5 },
                             Expect{ b2, 1.0 / (12.0 * nue + 0.5), 0.25 } }) {
        SPtr<LBMKernel> k = e.block->getKernel();
        ASSERT_TRUE(k);
        // The prototype serves as a template only; sharing it would give all levels one collision
        // factor and one storage.
        EXPECT_NE(k, prototype);
        EXPECT_DOUBLE_EQ(k->getCollisionFactor(), e.omega) << e.block->toString();
        EXPECT_DOUBLE_EQ(k->getDeltaT(), e.dt);
        EXPECT_EQ(k->getBlock(), e.block);
        EXPECT_EQ(k->getNX(), (std::array<int, 3>{ { 4, 6, 8 } }));
        // own storage sized with the ghost layers
        SPtr<DistributionArray3D> f = k->getDataSet()->getFdistributions();
        // One ghost layer on both sides turns 4, 6 and 8 nodes into 6, 8 and 10.
        EXPECT_EQ(f->getNX1(), 6u);
        EXPECT_EQ(f->getNX2(), 8u);
        EXPECT_EQ(f->getNX3(), 10u);
        EXPECT_TRUE(k->getBCProcessor());
        EXPECT_EQ(k->getBCProcessor()->getBCArray()->getNX3(), 10u);
    }
    EXPECT_NE(b0->getKernel(), b1->getKernel());
    EXPECT_NE(b0->getKernel()->getDataSet(), b1->getKernel()->getDataSet());
    EXPECT_NE(b0->getKernel()->getBCProcessor(), b1->getKernel()->getBCProcessor());
    EXPECT_FALSE(other->getKernel());
}

TEST(SetKernelVisitor, ActionsShareOldData)
{
    auto grid = std::make_shared<Grid3D>();
    grid->setBlockNX(4, 4, 4);
    auto block = std::make_shared<Block3D>(0, 0, 0, 0);
    grid->addBlock(block);

    SetKernelBlockVisitor first(makePrototype(), 0.01, 1.0, 0.0);
    grid->accept(first);
    SPtr<LBMKernel> old = block->getKernel();

    // A different viscosity shows that the kernel itself is new: the rate becomes 1 / (3 * 0.02 +
    // 0.5), while the BCProcessor object stays the same and the data set is replaced.
    SetKernelBlockVisitor keepBC(makePrototype(), 0.02, 1.0, 0.0, SetKernelBlockVisitor::KeepBCProcessor);
    grid->accept(keepBC);
    EXPECT_NE(block->getKernel(), old);
    EXPECT_EQ(block->getKernel()->getBCProcessor(), old->getBCProcessor());
    EXPECT_NE(block->getKernel()->getDataSet(), old->getDataSet());
    EXPECT_DOUBLE_EQ(block->getKernel()->getCollisionFactor(), 1.0 / (0.06 + 0.5));

    // The reference moves on to the kernel just installed, since that is the one whose objects the
    // next visit takes over.
    old = block->getKernel();
    SetKernelBlockVisitor keepAll(makePrototype(), 0.01, 1.0, 0.0, SetKernelBlockVisitor::KeepDataSetAndBCProcessor);
    keepAll.setNoDataSetFlag(false);
    grid->accept(keepAll);
    EXPECT_NE(block->getKernel(), old);
    EXPECT_EQ(block->getKernel()->getBCProcessor(), old->getBCProcessor());
    EXPECT_EQ(block->getKernel()->getDataSet(), old->getDataSet());
}

TEST(SetKernelVisitor, MissingOldObjectsThrow)
{
    // One row per object that the action wants to keep but the block lacks. The flags dataSet and
    // processor are read only if kernel is true.
    struct Case {
        SetKernelBlockVisitor::Action action;
        bool kernel, dataSet, processor;
        const char *message;
    };
    const Case cases[] = {
        { SetKernelBlockVisitor::KeepDataSetAndBCProcessor, true, false, true, "Old DataSet is not exist!" },
        { SetKernelBlockVisitor::KeepDataSetAndBCProcessor, true, true, false, "Old BCProcessor is not exist!" },
        { SetKernelBlockVisitor::KeepBCProcessor, true, true, false, "Old BCProcessor is not exist!" },
        { SetKernelBlockVisitor::KeepDataSetAndBCProcessor, false, false, false, "Block3D[" },
        { SetKernelBlockVisitor::KeepBCProcessor, false, false, false, "Block3D[" },
    };
    for (const Case &c : cases) {
        auto grid = std::make_shared<Grid3D>();
        grid->setBlockNX(4, 4, 4);
        auto block = std::make_shared<Block3D>(0, 0, 0, 0);
        grid->addBlock(block);
        if (c.kernel) {
            SetKernelBlockVisitor first(makePrototype(), 0.01, 1.0, 0.0);
            grid->accept(first);
            // The objects are removed after a normal setup, so just the one under test is missing.
            if (!c.dataSet) block->getKernel()->setDataSet(SPtr<DataSet3D>());
            if (!c.processor) block->getKernel()->setBCProcessor(SPtr<BCProcessor>());
        }
        SPtr<LBMKernel> before = block->getKernel();
        SetKernelBlockVisitor v(makePrototype(), 0.01, 1.0, 0.0, c.action);
        EXPECT_TRUE(throwsWith([&] { grid->accept(v); }, c.message));
        // The failed visit must not have replaced the kernel. In the rows without a kernel both
        // sides are null.
        EXPECT_EQ(block->getKernel(), before);
    }
}

//////////////////////////////////////////////////////////////////////////
// initial distributions
namespace
{
struct Moments {
    double rho, vx1, vx2, vx3;
    double pixy; // non-equilibrium xy momentum flux
};

// Reads one node back into macroscopic values, then subtracts the equilibrium built from those
// same values, so what remains is the non-equilibrium part. The compressible flag has to match the
// one the kernel had during initialization, because it selects both formulas.
Moments momentsAt(SPtr<DistributionArray3D> f, size_t x1, size_t x2, size_t x3, bool compressible)
{
    LBMReal d[27];
    f->getDistribution(d, x1, x2, x3);
    Moments m;
    if (compressible)
        calcCompMacroscopicValues(d, m.rho, m.vx1, m.vx2, m.vx3);
    else
        calcIncompMacroscopicValues(d, m.rho, m.vx1, m.vx2, m.vx3);
    LBMReal feq[27];
    if (compressible)
        calcCompFeq(feq, m.rho, m.vx1, m.vx2, m.vx3);
    else
        calcIncompFeq(feq, m.rho, m.vx1, m.vx2, m.vx3);
    m.pixy = 0.0;
    // The product DX1 * DX2 is zero unless a direction moves along both x1 and x2, so only those
    // directions contribute, with the sign of the product.
    for (int i = 0; i < 27; i++) m.pixy += (d[i] - feq[i]) * DX1[i] * DX2[i];
    return m;
}
} // namespace

struct InitCase {
    const char *name;
    bool compressible;
    // Expressions in x1, x2 and x3, given to the visitor and also evaluated by the test as
    // reference.
    const char *rho, *vx1, *vx2, *vx3;
    double dvx1dx2; // slope of vx1 along x2, for the stress
};

void PrintTo(const InitCase &c, std::ostream *os) { *os << c.name; }

class InitDist : public ::testing::TestWithParam<InitCase>
{};

TEST_P(InitDist, Moments)
{
    const InitCase c  = GetParam();
    const double dx   = 0.5;
    // The box runs from -1.0 to 2.0 with spacing 0.5, so node indices and coordinates cannot be
    // mistaken for each other.
    SPtr<Grid3D> grid = makeGrid(1, 1, 1, 6, dx, -1.0);
    SetKernelBlockVisitor kv(makePrototype(), 0.05, 1.0, 0.0);
    grid->accept(kv);
    // Set before the initialization, which has to write the distributions in the form momentsAt
    // reads back.
    grid->getBlock(0, 0, 0, 0)->getKernel()->setCompressible(c.compressible);

    InitDistributionsBlockVisitor init;
    init.setRho(std::string(c.rho));
    init.setVx1(std::string(c.vx1));
    init.setVx2(std::string(c.vx2));
    init.setVx3(std::string(c.vx3));
    grid->accept(init);

    SPtr<Block3D> block         = grid->getBlock(0, 0, 0, 0);
    SPtr<LBMKernel> kernel      = block->getKernel();
    SPtr<DistributionArray3D> f = kernel->getDataSet()->getFdistributions();
    const double omega          = kernel->getCollisionFactor();

    mu::Parser p[4];
    double x[3];
    const char *expr[4] = { c.rho, c.vx1, c.vx2, c.vx3 };
    for (int i = 0; i < 4; i++) {
        // muParser keeps the address of the variable, so writing x[] for each node changes the
        // result of Eval without parsing again.
        p[i].DefineVar("x1", &x[0]);
        p[i].DefineVar("x2", &x[1]);
        p[i].DefineVar("x3", &x[2]);
        p[i].SetExpr(expr[i]);
    }

    // The loops cover the whole array, ghost layers included, so the field must be set there too.
    for (size_t x3 = 0; x3 < f->getNX3(); x3++)
        for (size_t x2 = 0; x2 < f->getNX2(); x2++)
            for (size_t x1 = 0; x1 < f->getNX1(); x1++) {
                Vector3D pos = grid->getNodeCoordinates(block, (int)x1, (int)x2, (int)x3);
                x[0]         = pos[0];
                x[1]         = pos[1];
                x[2]         = pos[2];
                Moments m    = momentsAt(f, x1, x2, x3, c.compressible);
                EXPECT_NEAR(m.rho, p[0].Eval(), 1e-14);
                EXPECT_NEAR(m.vx1, p[1].Eval(), 1e-14);
                EXPECT_NEAR(m.vx2, p[2].Eval(), 1e-14);
                EXPECT_NEAR(m.vx3, p[3].Eval(), 1e-14);
                // Chapman-Enskog: Pi_xy = -(2 cs^2 / omega) S_xy with the gradient over one spacing
                EXPECT_NEAR(m.pixy, -(c.dvx1dx2 * dx) / (3.0 * omega), 1e-14);
            }
}

// With nue = 0.05, omega is 1/0.65. The shear cases have slope 0.01 and spacing 0.5, so the
// expected flux is -0.005 * 0.65 / 3, about -0.00108. The rest and uniform cases have slope 0 and
// expect none.
INSTANTIATE_TEST_SUITE_P(
    Fields, InitDist,
    ::testing::Values(InitCase{ "restCompressible", true, "0", "0", "0", "0", 0.0 },
                      InitCase{ "restIncompressible", false, "0", "0", "0", "0", 0.0 },
                      InitCase{ "uniformCompressible", true, "0.01", "0.02", "-0.01", "0.005", 0.0 },
                      InitCase{ "uniformIncompressible", false, "0.01", "0.02", "-0.01", "0.005", 0.0 },
                      InitCase{ "shearCompressible", true, "0.001*x3", "0.01*x2", "0", "0", 0.01 },
                      InitCase{ "shearIncompressible", false, "0", "0.01*x2", "0", "0", 0.01 }),
    [](const auto &tp) { return std::string(tp.param.name); });

// Looks at single directions where InitDist sees only their sum: a shear of vx1 along x2 may
// disturb the diagonal directions in the xy sense and must leave the others at equilibrium.
TEST(InitVisitor, LinearShearOnlyXy)
{
    SPtr<Grid3D> grid = makeGrid(1, 1, 1, 4, 1.0);
    SetKernelBlockVisitor kv(makePrototype(), 0.05, 1.0, 0.0);
    grid->accept(kv);
    grid->getBlock(0, 0, 0, 0)->getKernel()->setCompressible(false);
    InitDistributionsBlockVisitor init;
    init.setVx1("0.02*x2");
    grid->accept(init);

    SPtr<Block3D> block         = grid->getBlock(0, 0, 0, 0);
    SPtr<DistributionArray3D> f = block->getKernel()->getDataSet()->getFdistributions();
    LBMReal d[27], feq[27];
    for (int x2 = 0; x2 < 6; x2++) {
        f->getDistribution(d, 2, (size_t)x2, 3);
        Vector3D pos = grid->getNodeCoordinates(block, 2, x2, 3);
        // No density was set, so its deviation is 0 here.
        calcIncompFeq(feq, 0.0, 0.02 * pos[1], 0.0, 0.0);
        for (int i = 0; i < 27; i++) {
            const bool sheared = (DX1[i] != 0 && DX2[i] != 0);
            if (sheared)
                EXPECT_GT(std::fabs(d[i] - feq[i]), 1e-6) << "dir " << i;
            else
                EXPECT_NEAR(d[i], feq[i], 1e-16) << "dir " << i;
        }
    }
}

TEST(InitVisitor, RejectedExpressionIsNotStored)
{
    SPtr<Grid3D> grid = makeGrid(1, 1, 1, 4, 1.0);
    SetKernelBlockVisitor kv(makePrototype(), 0.05, 1.0, 0.0);
    grid->accept(kv);

    InitDistributionsBlockVisitor init;
    // A valid value goes in first. Each rejected setter call must leave it untouched, which the
    // velocity 0.03 at the end proves.
    init.setVx1(0.03);
    // An unknown variable and a syntax error produce the same message.
    EXPECT_TRUE(throwsWith([&] { init.setVx1(std::string("x4*2")); }, "only x1,x2,x3 are allowed as variables"));
    EXPECT_TRUE(throwsWith([&] { init.setVx1(std::string("sin(")); }, "only x1,x2,x3 are allowed as variables"));
    mu::Parser bad;
    bad.SetExpr("t+1");
    EXPECT_TRUE(throwsWith([&] { init.setVx1(bad); }, "function: t+1"));
    grid->accept(init);

    SPtr<DistributionArray3D> f = grid->getBlock(0, 0, 0, 0)->getKernel()->getDataSet()->getFdistributions();
    EXPECT_NEAR(momentsAt(f, 1, 1, 1, true).vx1, 0.03, 1e-15);
}

TEST(InitVisitor, SkipsForeignRefusesNoKernel)
{
    SPtr<Grid3D> grid = makeGrid(3, 1, 1, 4, 1.0);
    SetKernelBlockVisitor kv(makePrototype(), 0.05, 1.0, 0.0);
    grid->accept(kv);
    // Rank and activity change after the kernels exist, so both blocks own storage in which a
    // write by the init visitor would be seen.
    grid->getBlock(1, 0, 0, 0)->setRank(3);
    grid->getBlock(2, 0, 0, 0)->setActive(false);

    InitDistributionsBlockVisitor init;
    grid->accept(init);
    for (int b = 1; b < 3; b++) {
        SPtr<DistributionArray3D> f = grid->getBlock(b, 0, 0, 0)->getKernel()->getDataSet()->getFdistributions();
        // Still the value from before the visit, so nothing was written.
        EXPECT_DOUBLE_EQ(f->getDistributionInvForDirection(2, 2, 2, E), -999.9);
    }
    SPtr<DistributionArray3D> f0 = grid->getBlock(0, 0, 0, 0)->getKernel()->getDataSet()->getFdistributions();
    // Density deviation and velocity are zero, and the stored distribution is then exactly 0.
    EXPECT_DOUBLE_EQ(f0->getDistributionInvForDirection(2, 2, 2, E), 0.0);

    // Blocks of other processes and inactive ones are skipped quietly, but an active block of this
    // process without a kernel is an error that names the block.
    grid->getBlock(0, 0, 0, 0)->deleteKernel();
    EXPECT_TRUE(throwsWith([&] { grid->accept(init); }, "The LBM kernel isn't exist in block: Block3D["));
}
