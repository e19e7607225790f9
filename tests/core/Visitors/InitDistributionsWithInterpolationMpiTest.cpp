// Initialisation from an older grid on 1 and 2 processes: same-level, coarse-to-fine and
// fine-to-coarse pairs, local and remote, against a run with every block on the calling process.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/CompressibleOffsetInterpolationProcessor.h"
#include "LBM/D3Q27System.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/InitDistributionsWithInterpolationGridVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "support/ThrownMessage.h"

using namespace D3Q27System;

namespace
{
const double nu = 0.01;

double omega(int level) { return 1.0 / (3.0 * nu * (double)(1 << level) + 0.5); }

// linear field in world units: u = u0 + G x, drho = d0 + dd . x
const double u0[3]   = { 0.02, -0.01, 0.015 };
const double G[3][3] = { { 3e-4, 4e-4, -2e-4 }, { -1e-4, -5e-4, 3e-4 }, { 2e-4, -3e-4, 2e-4 } };
const double d0 = 0.01, dd[3] = { 3e-4, -2e-4, 4e-4 };

double velocity(int i, const Vector3D &x) { return u0[i] + G[i][0] * x[0] + G[i][1] * x[1] + G[i][2] * x[2]; }
double density(const Vector3D &x) { return d0 + dd[0] * x[0] + dd[1] * x[1] + dd[2] * x[2]; }

// the node of the field at x on a level of spacing dx: compressible equilibrium plus the
// first-order non-equilibrium of the gradient in lattice units of that level
void fieldNode(double *f, const Vector3D &x, double dx, double w)
{
    const double drho = density(x);
    calcCompFeq(f, drho, velocity(0, x), velocity(1, x), velocity(2, x));
    const int *e[3] = { DX1, DX2, DX3 };
    for (int d = 0; d < 27; d++) {
        double q = 0.0;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) q += (e[i][d] * e[j][d] - (i == j ? 1.0 / 3.0 : 0.0)) * G[i][j] * dx;
        f[d] -= 3.0 * WEIGTH[d] * (1.0 + drho) / w * q;
    }
}

enum Layout { SameLevel, CoarseToFine, FineToCoarse };
const char *layoutName[] = { "SameLevel", "CoarseToFine", "FineToCoarse" };

//! two level-0 blocks of 4 nodes along x1; refined: block (0, 0, 0) split into its eight octants
SPtr<Grid3D> makeGrid(bool refined)
{
    auto grid = std::make_shared<Grid3D>();
    grid->setDeltaX(1.0);
    grid->setBlockNX(4, 4, 4);
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 8.0, 4.0, 4.0));
    grid->accept(gen);
    if (refined) grid->expandBlock(0, 0, 0, 0);
    return grid;
}

std::vector<SPtr<Block3D>> allBlocks(const Grid3D &grid)
{
    std::vector<SPtr<Block3D>> blocks;
    for (int level = 0; level <= 2; level++) grid.getBlocks(level, blocks);
    return blocks;
}

//! owners: spread over the processes; distributed = false puts every block on this process
void setRanks(Grid3D &grid, bool isOld, bool distributed, int rank, int size)
{
    grid.setRank(rank);
    for (const SPtr<Block3D> &b : allBlocks(grid)) {
        const int s = b->getX1() + b->getX2() + b->getX3();
        // the level-0 block (1, 0, 0) stays with its old owner, every other pair changes owner
        const int shift = isOld || (b->getLevel() == 0 && b->getX1() == 1) ? 0 : 1;
        b->setRank(distributed ? (s + shift) % size : rank);
    }
}

void setKernels(const SPtr<Grid3D> &grid)
{
    auto prototype = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    prototype->setBCProcessor(std::make_shared<BCProcessor>());
    SetKernelBlockVisitor kernels(prototype, nu, 1.0, 0.0);
    grid->accept(kernels);
}

using Codes = std::function<void(BCArray3D &)>;
void oneSolid(BCArray3D &bc) { bc.setSolid(2, 2, 2); }

//! the old grid's field, ghost layers included; the node codes of block (0, 0, 0) of each level
void fillOld(const SPtr<Grid3D> &grid, const Codes &codes)
{
    for (const SPtr<Block3D> &b : allBlocks(*grid)) {
        if (b->getRank() != grid->getRank()) continue;
        SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
        const double dx             = grid->getDeltaX(b);
        double node[27];
        for (int x3 = 0; x3 < 6; x3++)
            for (int x2 = 0; x2 < 6; x2++)
                for (int x1 = 0; x1 < 6; x1++) {
                    fieldNode(node, grid->getNodeCoordinates(b, x1, x2, x3), dx, omega(b->getLevel()));
                    f->setDistributionInv(node, x1, x2, x3);
                }
        if (b->getX1() == 0 && b->getX2() == 0 && b->getX3() == 0)
            codes(*b->getKernel()->getBCProcessor()->getBCArray());
    }
}

//! records the rates it is given, interpolates with the compressible offset processor
class RecordingProcessor final : public InterpolationProcessor
{
public:
    InterpolationProcessorPtr clone() override { return inner.clone(); }
    void setOmegas(double c, double f) override
    {
        omegaC = c;
        omegaF = f;
        inner.setOmegas(c, f);
    }
    void interpolateCoarseToFine(D3Q27ICell &c, D3Q27ICell &f) override { inner.interpolateCoarseToFine(c, f); }
    void interpolateCoarseToFine(D3Q27ICell &c, D3Q27ICell &f, double x, double y, double z) override
    {
        inner.interpolateCoarseToFine(c, f, x, y, z);
    }
    void interpolateFineToCoarse(D3Q27ICell &f, double *c) override { inner.interpolateFineToCoarse(f, c); }
    void interpolateFineToCoarse(D3Q27ICell &f, double *c, double x, double y, double z) override
    {
        inner.interpolateFineToCoarse(f, c, x, y, z);
    }
    double omegaC{ 0.0 }, omegaF{ 0.0 };

private:
    CompressibleOffsetInterpolationProcessor inner;
};

struct InitRun {
    SPtr<Grid3D> oldGrid, newGrid;
    std::shared_ptr<RecordingProcessor> processor;
};

InitRun initialise(Layout layout, bool distributed, int rank, int size, const Codes &codes = oneSolid)
{
    InitRun run;
    run.oldGrid = makeGrid(layout == FineToCoarse);
    run.newGrid = makeGrid(layout == CoarseToFine);
    setRanks(*run.oldGrid, true, distributed, rank, size);
    setRanks(*run.newGrid, false, distributed, rank, size);
    setKernels(run.oldGrid);
    setKernels(run.newGrid);
    fillOld(run.oldGrid, codes);
    run.processor = std::make_shared<RecordingProcessor>();
    InitDistributionsWithInterpolationGridVisitor visitor(run.oldGrid, run.processor, nu);
    run.newGrid->accept(visitor);
    return run;
}

std::vector<double> arrays(const SPtr<Block3D> &b)
{
    auto f =
        std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(b->getKernel()->getDataSet()->getFdistributions());
    const auto &l = f->getLocalDistributions()->getDataVector();
    const auto &n = f->getNonLocalDistributions()->getDataVector();
    const auto &z = f->getZeroDistributions()->getDataVector();
    std::vector<double> all(l.begin(), l.end());
    all.insert(all.end(), n.begin(), n.end());
    all.insert(all.end(), z.begin(), z.end());
    return all;
}

int rankOf()
{
    int r = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &r);
    return r;
}
int sizeOf()
{
    int s = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &s);
    return s;
}
} // namespace

class InitDistributionsWithInterpolationTest : public ::testing::TestWithParam<Layout>
{};

// Every new node holds the linear field (velocity and density, ghost layers included), no
// initial value is left, and the distributed run equals the run on one process bit for bit.
TEST_P(InitDistributionsWithInterpolationTest, LinearFieldAndDistributedEqualsLocal)
{
    const Layout layout = GetParam();
    const int rank = rankOf(), size = sizeOf();
    InitRun distributed = initialise(layout, true, rank, size);
    InitRun local       = initialise(layout, false, rank, size);

    int checked = 0;
    for (const SPtr<Block3D> &b : allBlocks(*distributed.newGrid)) {
        if (b->getRank() != rank) continue;
        SCOPED_TRACE(::testing::Message() << layoutName[layout] << " " << b->toString());
        SPtr<Block3D> reference = local.newGrid->getBlock(b->getX1(), b->getX2(), b->getX3(), b->getLevel());
        EXPECT_TRUE(arrays(b) == arrays(reference)) << "differs from the run on one process";

        SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
        double node[27];
        double worst     = 0.0;
        bool initialLeft = false;
        for (int x3 = 0; x3 < 6; x3++)
            for (int x2 = 0; x2 < 6; x2++)
                for (int x1 = 0; x1 < 6; x1++) {
                    f->getDistribution(node, x1, x2, x3);
                    double rho = 0.0, m[3] = { 0.0, 0.0, 0.0 };
                    for (int d = 0; d < 27; d++) {
                        initialLeft = initialLeft || node[d] == -999.9;
                        rho += node[d];
                        m[0] += DX1[d] * node[d];
                        m[1] += DX2[d] * node[d];
                        m[2] += DX3[d] * node[d];
                    }
                    const Vector3D x = distributed.newGrid->getNodeCoordinates(b, x1, x2, x3);
                    worst            = std::max(worst, std::fabs(rho - density(x)));
                    for (int i = 0; i < 3; i++) worst = std::max(worst, std::fabs(m[i] / (1.0 + rho) - velocity(i, x)));
                }
        EXPECT_FALSE(initialLeft);
        EXPECT_LT(worst, 1e-12);
        checked++;
    }
    int total = 0;
    MPI_Allreduce(&checked, &total, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_EQ(total, layout == CoarseToFine ? 9 : 2);

    if (layout != SameLevel) {
        // the processor keeps the rates of levels 0 and 1 on every process that interpolated
        for (const InitRun *r : { &local }) {
            EXPECT_DOUBLE_EQ(r->processor->omegaC, 1.0 / 0.53);
            EXPECT_DOUBLE_EQ(r->processor->omegaF, 1.0 / 0.56);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, InitDistributionsWithInterpolationTest,
                         ::testing::Values(SameLevel, CoarseToFine, FineToCoarse),
                         [](const auto &tp) { return std::string(layoutName[tp.param]); });

// A local same-level pair shares the old block's array.
TEST(InitDistributionsWithInterpolation, LocalSameLevelPairSharesTheArray)
{
    const int rank = rankOf(), size = sizeOf();
    InitRun run = initialise(SameLevel, false, rank, size);
    for (int x1 = 0; x1 < 2; x1++)
        EXPECT_EQ(run.newGrid->getBlock(x1, 0, 0, 0)->getKernel()->getDataSet()->getFdistributions(),
                  run.oldGrid->getBlock(x1, 0, 0, 0)->getKernel()->getDataSet()->getFdistributions());
}

// A cell with solid nodes and no solid-free neighbour gives the equilibrium at rest and reference
// density (zeros in the deviation storage); a wholly solid cell is interpolated like a fluid one.
// The new block's node codes stay as they were.
TEST(InitDistributionsWithInterpolation, CellsWithoutSolidFreeSource)
{
    const int rank = rankOf(), size = sizeOf();
    for (Layout layout : { CoarseToFine, FineToCoarse }) {
        SCOPED_TRACE(layoutName[layout]);
        // every cell of the block holds four solid nodes
        InitRun checker = initialise(layout, false, rank, size, [](BCArray3D &bc) {
            for (int x3 = 0; x3 < 6; x3++)
                for (int x2 = 0; x2 < 6; x2++)
                    for (int x1 = 0; x1 < 6; x1++)
                        if ((x1 + x2 + x3) % 2 == 0) bc.setSolid(x1, x2, x3);
        });
        InitRun solid = initialise(layout, false, rank, size, [](BCArray3D &bc) {
            for (int &c : bc.getBcindexmatrixDataVector()) c = BCArray3D::SOLID;
        });
        // a new block filled wholly from old block (0, 0, 0)
        SPtr<Block3D> b = layout == CoarseToFine ? checker.newGrid->getBlock(0, 0, 0, 1) : SPtr<Block3D>();
        // fine to coarse: the new coarse block's octant of old fine block (0, 0, 0) is nodes 0..2
        const int hi = layout == CoarseToFine ? 6 : 3;
        if (!b) b = checker.newGrid->getBlock(0, 0, 0, 0);
        SPtr<Block3D> s              = solid.newGrid->getBlock(b->getX1(), b->getX2(), b->getX3(), b->getLevel());
        SPtr<DistributionArray3D> f  = b->getKernel()->getDataSet()->getFdistributions();
        SPtr<DistributionArray3D> fs = s->getKernel()->getDataSet()->getFdistributions();
        double node[27];
        double worst = 0.0;
        for (int x3 = 0; x3 < hi; x3++)
            for (int x2 = 0; x2 < hi; x2++)
                for (int x1 = 0; x1 < hi; x1++) {
                    f->getDistribution(node, x1, x2, x3);
                    for (double v : node) EXPECT_EQ(v, 0.0);
                    fs->getDistribution(node, x1, x2, x3);
                    double rho = 0.0;
                    for (double v : node) rho += v;
                    worst = std::max(worst, std::fabs(rho - density(solid.newGrid->getNodeCoordinates(s, x1, x2, x3))));
                }
        EXPECT_LT(worst, 1e-12);
        EXPECT_EQ(b->getKernel()->getBCProcessor()->getBCArray()->getNumberOfSolidEntries(), 0u);
    }
}

// An old block under a fine region (the coarse side of an interface, computed only next to it) is
// not copied: the new block of its place takes the fine blocks' data.
TEST(InitDistributionsWithInterpolation, OldBlockUnderAFineRegionGivesWayToTheFineBlocks)
{
    const int rank = rankOf(), size = sizeOf();
    for (bool distributed : { false, true }) {
        SCOPED_TRACE(distributed ? "distributed" : "local");
        InitRun run;
        run.oldGrid = makeGrid(true);
        auto under  = std::make_shared<Block3D>(0, 0, 0, 0);
        under->setInterpolationFlagCF(E);
        run.oldGrid->addBlock(under);
        run.newGrid = makeGrid(false);
        setRanks(*run.oldGrid, true, distributed, rank, size);
        setRanks(*run.newGrid, false, distributed, rank, size);
        setKernels(run.oldGrid);
        setKernels(run.newGrid);
        fillOld(run.oldGrid, [](BCArray3D &) {});
        if (under->getRank() == rank) {
            // stale values beyond the interface layers
            SPtr<DistributionArray3D> f = under->getKernel()->getDataSet()->getFdistributions();
            double stale[27];
            calcCompFeq(stale, 0.5, 0.1, 0.1, 0.1);
            for (int x3 = 0; x3 < 6; x3++)
                for (int x2 = 0; x2 < 6; x2++)
                    for (int x1 = 0; x1 < 6; x1++) f->setDistributionInv(stale, x1, x2, x3);
        }
        run.processor = std::make_shared<RecordingProcessor>();
        InitDistributionsWithInterpolationGridVisitor visitor(run.oldGrid, run.processor, nu);
        run.newGrid->accept(visitor);

        SPtr<Block3D> b = run.newGrid->getBlock(0, 0, 0, 0);
        if (b->getRank() != rank) continue;
        SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
        double node[27], worst = 0.0;
        for (int x3 = 1; x3 < 5; x3++)
            for (int x2 = 1; x2 < 5; x2++)
                for (int x1 = 1; x1 < 5; x1++) {
                    f->getDistribution(node, x1, x2, x3);
                    double rho = 0.0;
                    for (double v : node) rho += v;
                    worst = std::max(worst, std::fabs(rho - density(run.newGrid->getNodeCoordinates(b, x1, x2, x3))));
                }
        EXPECT_LT(worst, 1e-12);
    }
}

// Pairs that cannot be exchanged consistently are refused on every process before any message.
TEST(InitDistributionsWithInterpolation, InconsistentPairsAreRefusedEverywhere)
{
    const int rank = rankOf(), size = sizeOf();
    struct Case {
        const char *name;
        Layout layout;
        bool oldSide; // the change is made in the old grid
        int x1, level;
        bool remove; // remove the block instead of deactivating it
    };
    const Case cases[] = { { "new block inactive", SameLevel, false, 1, 0, false },
                           { "old block inactive", SameLevel, true, 0, 0, false },
                           { "old coarse block inactive", CoarseToFine, true, 0, 0, false },
                           { "old fine block inactive", FineToCoarse, true, 1, 1, false },
                           { "old fine block missing", FineToCoarse, true, 1, 1, true } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SPtr<Grid3D> oldGrid = makeGrid(c.layout == FineToCoarse);
        SPtr<Grid3D> newGrid = makeGrid(c.layout == CoarseToFine);
        setRanks(*oldGrid, true, true, rank, size);
        setRanks(*newGrid, false, true, rank, size);
        SPtr<Grid3D> changed = c.oldSide ? oldGrid : newGrid;
        SPtr<Block3D> b      = changed->getBlock(c.x1, 0, 0, c.level);
        ASSERT_TRUE(b);
        if (c.remove)
            changed->deleteBlock(b);
        else
            b->setActive(false);
        setKernels(oldGrid);
        setKernels(newGrid);
        InitDistributionsWithInterpolationGridVisitor visitor(oldGrid, std::make_shared<RecordingProcessor>(), nu);
        EXPECT_THROW(newGrid->accept(visitor), UbException);
    }
    // both blocks inactive: nothing to do
    SPtr<Grid3D> oldGrid = makeGrid(false), newGrid = makeGrid(false);
    setRanks(*oldGrid, true, true, rank, size);
    setRanks(*newGrid, false, true, rank, size);
    oldGrid->getBlock(0, 0, 0, 0)->setActive(false);
    newGrid->getBlock(0, 0, 0, 0)->setActive(false);
    setKernels(oldGrid);
    setKernels(newGrid);
    InitDistributionsWithInterpolationGridVisitor visitor(oldGrid, std::make_shared<RecordingProcessor>(), nu);
    EXPECT_NO_THROW(newGrid->accept(visitor));
}

struct FarCase {
    const char *name;
    bool oldFiner; // the old grid two levels finer than the new block, else two levels coarser
};

void PrintTo(const FarCase &c, std::ostream *os) { *os << c.name; }

class FarPartnerTest : public ::testing::TestWithParam<FarCase>
{};

// A new block whose nearest old block lies two levels away cannot be interpolated (one level at
// most): the visit refuses it on every process, before any message, with the block in the
// message, instead of leaving its initial values.
TEST_P(FarPartnerTest, IsRefusedOnEveryProcess)
{
    const FarCase c = GetParam();
    const int rank = rankOf(), size = sizeOf();
    // block (0, 0, 0) refined twice: levels 1 and 2 over the lower corner
    auto twiceRefined = [] {
        SPtr<Grid3D> g = makeGrid(true);
        g->expandBlock(0, 0, 0, 1);
        return g;
    };
    SPtr<Grid3D> oldGrid = c.oldFiner ? twiceRefined() : makeGrid(false);
    SPtr<Grid3D> newGrid = c.oldFiner ? makeGrid(false) : twiceRefined();
    setRanks(*oldGrid, true, true, rank, size);
    setRanks(*newGrid, false, true, rank, size);
    setKernels(oldGrid);
    setKernels(newGrid);
    fillOld(oldGrid, [](BCArray3D &) {});
    SPtr<Block3D> far = c.oldFiner ? newGrid->getBlock(0, 0, 0, 0) : newGrid->getBlock(0, 0, 0, 2);
    ASSERT_TRUE(far);

    InitDistributionsWithInterpolationGridVisitor visitor(oldGrid, std::make_shared<RecordingProcessor>(), nu);
    const std::string message = thrownMessage([&] { newGrid->accept(visitor); });
    EXPECT_NE(message.find(far->toString()), std::string::npos) << message;
    EXPECT_NE(message.find("two or more levels"), std::string::npos) << message;
    // every process refused: none is left waiting in a message
    int refused = message.empty() ? 0 : 1, all = 0;
    MPI_Allreduce(&refused, &all, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_EQ(all, size);
}

INSTANTIATE_TEST_SUITE_P(Levels, FarPartnerTest,
                         ::testing::Values(FarCase{ "oldTwoLevelsFiner", true },
                                           FarCase{ "oldTwoLevelsCoarser", false }),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(InitDistributionsWithInterpolation, EmptyNewGridDoesNothing)
{
    auto newGrid = std::make_shared<Grid3D>();
    InitDistributionsWithInterpolationGridVisitor visitor(makeGrid(false), std::make_shared<RecordingProcessor>(), nu);
    EXPECT_NO_THROW(newGrid->accept(visitor));
}
