// Flows through refined regions of a periodic channel of blocks: uniform flow, a perturbed
// uniform flow, a shear wave; one and two refined levels, several interface orientations and
// bulk viscosities; 1 and 4 processes give the same fields bit for bit; plane Poiseuille channels
// through the refined regions, at two resolutions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "CoProcessors/ForceCalculator.h"
#include "Interactors/D3Q27Interactor.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "CoProcessors/CoProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/D3Q27System.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "Visitors/OverlapBlockVisitor.h"
#include "Visitors/SetBcBlocksBlockVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/SetInterpolationDirsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "Visitors/SetUndefinedNodesBlockVisitor.h"
#include "basics/transmitter/TbTransmitterMpiPool.h"
#include "basics/utilities/UbScheduler.h"

namespace
{
int BNX  = 8; // nodes per block along x1 and x2 (the convergence test doubles it for a while)
int BNX3 = 8; // and along x3
//! the channels' nodes per block along x3: their flow is uniform along it, the fields those of any depth
const int channelDepth = 2;
const int NB[3]        = { 4, 4, 1 };
const double nu        = 0.01; // lattice viscosity of level 0
const double U         = 0.02;
const double PI        = 3.14159265358979323846;

enum Layout { Inside, FullHeight, LShape, NoRefinement, WallBands, MiddleBand };
const char *layoutName[] = { "inside", "fullHeight", "LShape", "none", "wallBands", "middleBand" };

//! level-0 blocks 1..2 along x1 refined: inside the channel (x2 blocks 1..2), across the whole
//! height, an L of three blocks, the lowest and highest rows of blocks along the whole length, or
//! the two middle rows along the whole length;
//! with two levels one level-1 block inside again
SPtr<Grid3D> refinedGrid(Layout layout, int levels)
{
    SPtr<Grid3D> grid(new Grid3D(MPICommunicator::getInstance(), BNX, BNX, BNX3, NB[0], NB[1], NB[2]));
    grid->setPeriodicX1(true);
    grid->setPeriodicX2(true);
    grid->setPeriodicX3(true);
    std::vector<std::pair<int, int>> coarse;
    if (layout == Inside) coarse = { { 1, 1 }, { 2, 1 }, { 1, 2 }, { 2, 2 } };
    if (layout == FullHeight)
        coarse = { { 1, 0 }, { 2, 0 }, { 1, 1 }, { 2, 1 }, { 1, 2 }, { 2, 2 }, { 1, 3 }, { 2, 3 } };
    if (layout == LShape) coarse = { { 1, 1 }, { 2, 1 }, { 1, 2 } };
    if (layout == WallBands)
        for (int i = 0; i < NB[0]; ++i) coarse.insert(coarse.end(), { { i, 0 }, { i, NB[1] - 1 } });
    if (layout == MiddleBand)
        for (int i = 0; i < NB[0]; ++i) coarse.insert(coarse.end(), { { i, 1 }, { i, 2 } });
    if (layout == NoRefinement) levels = 0;
    for (const auto &c : coarse) grid->expandBlock(c.first, c.second, 0, 0);
    if (levels > 1) {
        // the first level-1 block at least one block away from the level-0 region: the
        // level-2 region has faces, edges and corners towards level 1 along all three axes
        bool refinedOne = false;
        for (const auto &c : coarse)
            for (int k = 0; k < 2; ++k)
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i) {
                        const int x1 = 2 * c.first + i, x2 = 2 * c.second + j;
                        bool inner = true;
                        for (int dj = -1; dj <= 1; ++dj)
                            for (int di = -1; di <= 1; ++di) {
                                const int p1 = ((x1 + di + 2 * NB[0]) % (2 * NB[0])) >> 1,
                                          p2 = ((x2 + dj + 2 * NB[1]) % (2 * NB[1])) >> 1;
                                if (std::find(coarse.begin(), coarse.end(), std::make_pair(p1, p2)) == coarse.end())
                                    inner = false;
                            }
                        if (inner && !refinedOne) refinedOne = grid->expandBlock(x1, x2, k, 1);
                    }
    }
    OverlapBlockVisitor overlap(levels, false);
    grid->accept(overlap);
    std::vector<int> dirs;
    for (int d = 0; d < 26; ++d) dirs.push_back(d);
    SetInterpolationDirsBlockVisitor flags(dirs);
    grid->accept(flags);
    grid->renumberBlockIDs();
    return grid;
}

//! world position of node x of a block along axis a, in level-0 node spacings
double position(const Block3D &b, int a, int x)
{
    const int i[3] = { b.getX1(), b.getX2(), b.getX3() };
    return (i[a] * (a == 2 ? BNX3 : BNX) + x - 0.5) / (double)(1 << b.getLevel());
}

//! calls visit(block, x1, x2, x3, values) for every computed fluid node of the blocks: not under
//! finer blocks, not undefined, not solid
template <class Visit>
void forEachComputedNode(const std::vector<SPtr<Block3D>> &blocks, Visit visit)
{
    LBMReal values[27];
    for (const SPtr<Block3D> &b : blocks) {
        if (b->liesUnderFinerBlocks()) continue;
        SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
        SPtr<BCArray3D> bc          = b->getKernel()->getBCProcessor()->getBCArray();
        for (int x3 = 1; x3 <= BNX3; ++x3)
            for (int x2 = 1; x2 <= BNX; ++x2)
                for (int x1 = 1; x1 <= BNX; ++x1) {
                    if (bc->isUndefined(x1, x2, x3) || bc->isSolid(x1, x2, x3)) continue;
                    f->getDistribution(values, x1, x2, x3);
                    visit(*b, x1, x2, x3, values);
                }
    }
}

enum State { Uniform, Perturbed, ShearWave, PerturbedWave };

//! size of the velocity perturbation relative to U
const double perturbation = 1e-3;

std::uint64_t mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

//! initial density deviation and velocity at a world position
void initial(State s, const double x[3], double &drho, double u[3])
{
    drho = 0.0;
    u[0] = U, u[1] = 0.0, u[2] = 0.0;
    if (s == Perturbed || s == PerturbedWave) {
        // a fixed function of the position, the same on every process
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (int a = 0; a < 3; ++a) h = mix(h ^ (std::uint64_t)std::llround(x[a] * 4.0 + 4096.0));
        auto noise = [&h]() {
            h = mix(h);
            return (double)(h >> 11) * 0x1.0p-52 - 1.0;
        };
        for (int i = 0; i < 3; ++i) u[i] += perturbation * U * noise();
        drho = 1e-2 * perturbation * noise();
    }
    if (s == ShearWave || s == PerturbedWave) {
        const double L2 = NB[1] * BNX;
        u[0] += U * std::sin(2.0 * PI * x[1] / L2) - U;
    }
}

struct FlowRun {
    std::map<std::vector<double>, std::vector<double>> field; // level, position -> 27 values
    std::vector<double> error[3];                             // per step and level: max |u - u0| / U
    double amplitude{ 0 };                                    // shear wave: projection on sin(k x2)
    bool finite{ true };
};

enum Distribution { OwnProcess, RoundRobin, Chunks };

//! the blocks' processes: all on this one, dealt out one by one (neighbours apart), or each
//! level cut into as many contiguous runs along x2, x1 as there are processes
void deal(Grid3D &grid, Distribution distribution)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const int n             = comm->getNumberOfProcesses();
    std::map<int, std::vector<SPtr<Block3D>>> levels;
    for (auto &entry : grid.getBlockIDs()) {
        entry.second->setRank(distribution == OwnProcess ? comm->getProcessID() : entry.first % n);
        levels[entry.second->getLevel()].push_back(entry.second);
    }
    if (distribution != Chunks) return;
    for (auto &level : levels) {
        std::vector<SPtr<Block3D>> &b = level.second;
        std::sort(b.begin(), b.end(), [](const SPtr<Block3D> &p, const SPtr<Block3D> &q) {
            return std::make_tuple(p->getX2(), p->getX1(), p->getX3()) <
                   std::make_tuple(q->getX2(), q->getX1(), q->getX3());
        });
        for (size_t i = 0; i < b.size(); ++i) b[i]->setRank((int)(i * n / b.size()));
    }
}

//! measures the velocity deviation of the computed nodes from the initial state after each step
class Monitor : public CoProcessor
{
public:
    Monitor(SPtr<Grid3D> g, State s, FlowRun &r, int levels, bool ghosts = true)
        : CoProcessor(g, SPtr<UbScheduler>()), state(s), run(r), maxLevel(levels), readsGhosts(ghosts)
    {}
    //! it reads the computed nodes only; by default it claims the ghost layers too
    bool readsGhostLayersAt(double) override { return readsGhosts; }
    void process(double) override
    {
        SPtr<Communicator> comm = MPICommunicator::getInstance();
        std::vector<double> mine(maxLevel + 1, 0.0), all;
        std::vector<SPtr<Block3D>> blocks;
        for (int level = 0; level <= maxLevel; ++level) grid->getBlocks(level, comm->getProcessID(), true, blocks);
        forEachComputedNode(blocks, [&](const Block3D &b, int x1, int x2, int x3, const LBMReal *v) {
            LBMReal rho, u[3];
            D3Q27System::calcCompMacroscopicValues(v, rho, u[0], u[1], u[2]);
            const double x[3] = { position(b, 0, x1), position(b, 1, x2), position(b, 2, x3) };
            double d0, u0[3];
            initial(state == Perturbed ? Uniform : state == PerturbedWave ? ShearWave : state, x, d0, u0);
            double e = 0.0;
            for (int i = 0; i < 3; ++i) e = std::max(e, std::fabs(u[i] - u0[i]) / U);
            if (!std::isfinite(e)) e = 1e300;
            mine[b.getLevel()] = std::max(mine[b.getLevel()], e);
        });
        comm->allGather(mine, all);
        for (int l = 0; l <= maxLevel; ++l) {
            double e = 0.0;
            for (size_t p = l; p < all.size(); p += maxLevel + 1) e = std::max(e, all[p]);
            run.error[l].push_back(e);
        }
    }

private:
    State state;
    FlowRun &run;
    int maxLevel;
    bool readsGhosts;
};

struct Case {
    Layout layout;
    int levels;
    double bulk; // bulk viscosity over the shear viscosity
};

//! fullConnector as the connector set-up takes it; ghostReader: whether the monitor claims to read
//! the ghost layers after every step
FlowRun runFlow(const Case &c, State s, int steps, Distribution distribution, bool fullConnector = true,
                bool ghostReader = true)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    FlowRun result;
    {
        SPtr<Grid3D> grid = refinedGrid(c.layout, c.levels);
        deal(*grid, distribution);

        auto prototype = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
        prototype->setBCProcessor(std::make_shared<BCProcessor>());
        prototype->setBulkViscosity(c.bulk * nu);
        SetKernelBlockVisitor kernels(prototype, nu, 1e12, 0.0);
        grid->accept(kernels);
        SetUndefinedNodesBlockVisitor undefined;
        grid->accept(undefined);

        std::vector<SPtr<Block3D>> blocks;
        for (int level = 0; level <= c.levels; ++level) grid->getBlocks(level, comm->getProcessID(), true, blocks);
        for (const SPtr<Block3D> &b : blocks) {
            SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
            LBMReal values[27];
            for (int x3 = 0; x3 <= BNX3 + 1; ++x3)
                for (int x2 = 0; x2 <= BNX + 1; ++x2)
                    for (int x1 = 0; x1 <= BNX + 1; ++x1) {
                        const double x[3] = { position(*b, 0, x1), position(*b, 1, x2), position(*b, 2, x3) };
                        double drho, u[3];
                        initial(s, x, drho, u);
                        D3Q27System::calcCompFeq(values, drho, u[0], u[1], u[2]);
                        f->setDistributionInv(values, x1, x2, x3);
                    }
        }

        auto iProcessor = std::make_shared<CompressibleOffsetMomentsInterpolationProcessor>();
        iProcessor->setBulkViscosity(nu, c.bulk * nu);
        SetConnectorsBlockVisitor connectors(comm, fullConnector, 26, nu, iProcessor);
        grid->accept(connectors);

        {
            BasicCalculator calculator(grid, SPtr<UbScheduler>(new UbScheduler(1e9, 1e9)), steps);
            calculator.addCoProcessor(std::make_shared<Monitor>(grid, s, result, c.levels, ghostReader));
            calculator.calculate();
        }

        std::vector<double> mine, all;
        forEachComputedNode(blocks, [&](const Block3D &b, int x1, int x2, int x3, const LBMReal *values) {
            mine.push_back(b.getLevel());
            for (int a = 0; a < 3; ++a) mine.push_back(position(b, a, a == 0 ? x1 : a == 1 ? x2 : x3));
            mine.insert(mine.end(), values, values + 27);
        });
        comm->allGather(mine, all);
        const double L2 = NB[1] * BNX;
        double sum = 0.0, volume = 0.0;
        for (size_t i = 0; i + 31 <= all.size(); i += 31) {
            std::vector<double> key(all.begin() + i, all.begin() + i + 4);
            std::vector<double> f(all.begin() + i + 4, all.begin() + i + 31);
            for (double v : f)
                if (!std::isfinite(v)) result.finite = false;
            LBMReal rho, u[3];
            D3Q27System::calcCompMacroscopicValues(f.data(), rho, u[0], u[1], u[2]);
            const double w    = 1.0 / std::pow(8.0, key[0]);
            const double wave = std::sin(2.0 * PI * key[2] / L2);
            sum += w * u[0] * wave;
            volume += w * wave * wave;
            result.field[key] = f;
        }
        result.amplitude = sum / volume; // least squares: the node set need not cover the domain evenly
    }
    EXPECT_TRUE(TbCbVectorMpiPool<double>::poolMap.empty());
    return result;
}

std::string name(const Case &c)
{
    return std::string(layoutName[c.layout]) + ", " + std::to_string(c.levels) + " refined level(s), bulk viscosity " +
           std::to_string((int)c.bulk) + " nu";
}

// 5 nu: about the least bulk viscosity the kernel accepts at these rates (below it refuses)
const Case cases[] = {
    { Inside, 1, 5 },      { Inside, 1, 10 },       { Inside, 1, 3700 }, { FullHeight, 1, 5 },
    { FullHeight, 1, 10 }, { FullHeight, 1, 3700 }, { LShape, 1, 5 },    { LShape, 1, 10 },
    { LShape, 1, 3700 },   { Inside, 2, 5 },        { Inside, 2, 10 },   { Inside, 2, 3700 },
};

double worst(const std::vector<double> &v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

} // namespace

class RefinedFlow : public ::testing::TestWithParam<Case>
{};

// Without a seed the uniform flow is a fixed point up to round-off on every level, and a
// perturbed uniform flow decays: its largest deviation never grows beyond the start.
TEST_P(RefinedFlow, UniformFlowStaysAndAPerturbationDecays)
{
    const Case c = GetParam();
    // on several processes the blocks are dealt out, coarse and fine sides of links apart
    const Distribution spread = MPICommunicator::getInstance()->getNumberOfProcesses() > 1 ? RoundRobin : OwnProcess;
    const FlowRun uniform     = runFlow(c, Uniform, 100, spread);
    ASSERT_TRUE(uniform.finite);
    for (int l = 0; l <= c.levels; ++l) EXPECT_LT(worst(uniform.error[l]), 1e-12) << "level " << l;

    // the long run in the box at the program's bulk viscosity; the short ones check the same set-up
    const bool longRun  = c.bulk == 3700 && c.levels == 1 && c.layout == Inside;
    const FlowRun noisy = runFlow(c, Perturbed, longRun ? 2000 : 300, longRun ? Chunks : spread);
    ASSERT_TRUE(noisy.finite);
    for (int l = 0; l <= c.levels; ++l) {
        const std::vector<double> &e = noisy.error[l];
        // the start is the largest deviation on record (a few per mille above the initial 1e-3
        // at the first steps, where neighbouring perturbations meet)
        EXPECT_LT(worst(e), 1.2e-3) << "level " << l;
        EXPECT_LT(e.back(), (longRun ? 0.1 : 0.3) * e.front()) << "level " << l;
        // no growth at any step: the deviation beats as modes pass each other, but no stretch of
        // 100 steps rises above the largest of the ten before it (a growth of 1e-3 per step
        // would more than double it over that span)
        std::vector<double> stretches;
        for (size_t n = 0; n + 100 <= e.size(); n += 100)
            stretches.push_back(*std::max_element(e.begin() + n, e.begin() + n + 100));
        for (size_t i = 1; i < stretches.size(); ++i) {
            const double before = *std::max_element(stretches.begin() + (i > 10 ? i - 10 : 0), stretches.begin() + i);
            EXPECT_LE(stretches[i], before) << "level " << l << " steps " << 100 * i << " to " << 100 * (i + 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Interfaces, RefinedFlow, ::testing::ValuesIn(cases), [](const auto &p) {
    return std::string(layoutName[p.param.layout]) + "_levels" + std::to_string(p.param.levels) + "_bulk" +
           std::to_string((int)p.param.bulk);
});

// A shear wave across the refined region's faces decays at the analytic rate.
class ShearWaveRate : public ::testing::TestWithParam<Case>
{};

TEST_P(ShearWaveRate, DecaysAtTheAnalyticRate)
{
    const int steps           = 600;
    const double k            = 2.0 * PI / (NB[1] * BNX);
    const double rate         = nu * k * k;
    const Distribution spread = MPICommunicator::getInstance()->getNumberOfProcesses() > 1 ? RoundRobin : OwnProcess;
    const Case c              = GetParam();
    const FlowRun r           = runFlow(c, ShearWave, steps, spread);
    ASSERT_TRUE(r.finite);
    const double measured = -std::log(r.amplitude / U) / steps;
    EXPECT_NEAR(measured / rate, 1.0, 0.02) << "amplitude " << r.amplitude;
}

INSTANTIATE_TEST_SUITE_P(RefinedFlowWave, ShearWaveRate,
                         ::testing::Values(Case{ NoRefinement, 0, 3700 }, Case{ Inside, 1, 3700 },
                                           Case{ LShape, 1, 10 }, Case{ Inside, 2, 3700 }),
                         [](const auto &p) {
                             return std::string(layoutName[p.param.layout]) + "_levels" +
                                    std::to_string(p.param.levels);
                         });

namespace
{
//! the nodes of a that b lacks or holds other bits at
size_t nodesDiffering(const FlowRun &a, const FlowRun &b)
{
    size_t differ = 0;
    for (const auto &entry : a.field) {
        auto it = b.field.find(entry.first);
        if (it == b.field.end() || std::memcmp(entry.second.data(), it->second.data(), 27 * sizeof(double)) != 0)
            ++differ;
    }
    return differ;
}
} // namespace

// Blocks dealt out over the processes, one by one (coarse and fine sides of a link on different
// ones) or in runs along x2, x1, give the fields of one process bit for bit.
TEST(RefinedFlowWave, FieldsAreTheSameOnAnyNumberOfProcesses)
{
    if (MPICommunicator::getInstance()->getNumberOfProcesses() == 1) GTEST_SKIP() << "one process deals to itself";
    for (const Case &c :
         { Case{ Inside, 1, 3700 }, Case{ FullHeight, 1, 10 }, Case{ LShape, 1, 3700 }, Case{ Inside, 2, 3700 } }) {
        SCOPED_TRACE(name(c));
        const FlowRun local = runFlow(c, PerturbedWave, 40, OwnProcess);
        ASSERT_TRUE(local.finite);
        for (Distribution distribution : { RoundRobin, Chunks }) {
            const FlowRun dealt = runFlow(c, PerturbedWave, 40, distribution);
            ASSERT_EQ(local.field.size(), dealt.field.size());
            EXPECT_EQ(nodesDiffering(local, dealt), 0u) << (distribution == RoundRobin ? "one by one" : "in runs");
        }
    }
}

// A refined grid set up without full connectors moves whole nodes between blocks of a level all the
// same (interpolation reads the ghost nodes of its cells whole): the fields equal those of full
// connectors bit for bit, and those of one process to round-off.
TEST(RefinedFlowWave, ReducedExchangeRequestKeepsTheFieldsOfFullConnectors)
{
    if (MPICommunicator::getInstance()->getNumberOfProcesses() == 1) GTEST_SKIP() << "run on several processes";
    for (const Case &c : { Case{ Inside, 1, 3700 }, Case{ LShape, 1, 3700 } }) {
        SCOPED_TRACE(name(c));
        const FlowRun one    = runFlow(c, PerturbedWave, 20, OwnProcess);
        const FlowRun full   = runFlow(c, PerturbedWave, 20, RoundRobin);
        const FlowRun asking = runFlow(c, PerturbedWave, 20, RoundRobin, false);
        ASSERT_TRUE(asking.finite);
        ASSERT_EQ(asking.field.size(), full.field.size());
        ASSERT_EQ(asking.field.size(), one.field.size());
        size_t differ  = 0;
        double fromOne = 0.0;
        for (const auto &entry : asking.field) {
            auto it = full.field.find(entry.first);
            if (it == full.field.end() || std::memcmp(entry.second.data(), it->second.data(), 27 * sizeof(double)) != 0)
                ++differ;
            auto o = one.field.find(entry.first);
            ASSERT_TRUE(o != one.field.end());
            for (int d = 0; d < 27; ++d) fromOne = std::max(fromOne, std::abs(entry.second[d] - o->second[d]));
        }
        EXPECT_EQ(differ, 0u);
        EXPECT_LE(fromOne, 1e-14);
    }
}

// Without a reader of the ghost layers after the steps the finest level skips the exchange after
// the swap where only the interpolation of the coarser levels reads theirs: the same fields bit for
// bit. With odd node counts the fine sides' cells reach the ghost layers, and it does not skip.
TEST(RefinedFlowWave, FinestGhostsUnreadKeepTheFields)
{
    struct Restore {
        const int n = BNX, n3 = BNX3;
        ~Restore()
        {
            BNX  = n;
            BNX3 = n3;
        }
    } restore;
    for (const int n : { 8, 9 })
        for (const Case &c : { Case{ Inside, 1, 3700 }, Case{ LShape, 1, 3700 }, Case{ Inside, 2, 3700 } }) {
            SCOPED_TRACE(name(c) + ", " + std::to_string(n) + " nodes per block and axis");
            BNX = BNX3           = n;
            const FlowRun read   = runFlow(c, PerturbedWave, 20, RoundRobin);
            const FlowRun unread = runFlow(c, PerturbedWave, 20, RoundRobin, true, false);
            ASSERT_TRUE(unread.finite);
            ASSERT_EQ(unread.field.size(), read.field.size());
            EXPECT_EQ(nodesDiffering(unread, read), 0u);
        }
}

namespace
{
struct ChannelRun {
    double error[3]{}; // per level: max |u - parabola| / u_max
    double flux{ 0 };  // x1 velocity summed over the level-0 nodes of the plane x1 = 4 BNX - 3.5, over the exact flux
    double wallForce{ 0 };
};

//! the nodes per block and axis for the life of an instance
struct BlockNodes {
    BlockNodes(int n, int n3) : before(BNX), before3(BNX3)
    {
        BNX  = n;
        BNX3 = n3;
    }
    ~BlockNodes()
    {
        BNX  = before;
        BNX3 = before3;
    }
    int before, before3;
};

//! Body-forced channel between no-slip walls at x2 = 1 and x2 = 4 BNX - 1 (the wall half a spacing
//! from the first node row on either level), started from the parabola; the peak velocity 0.02 at
//! 8 nodes per block, in diffusive scaling with the resolution (the rates stay); channelDepth nodes
//! per block along x3.
ChannelRun runChannel(Layout layout, double nuC, int steps, Distribution distribution)
{
    const BlockNodes thin(BNX, channelDepth);
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const double y0 = 1.0, y1 = NB[1] * BNX - 1.0, uMax = 0.02 * 8.0 / BNX;
    const double force = 8.0 * nuC * uMax / ((y1 - y0) * (y1 - y0));
    auto parabola      = [&](double y) { return y <= y0 || y >= y1 ? 0.0 : force / (2.0 * nuC) * (y - y0) * (y1 - y); };
    ChannelRun result;
    {
        SPtr<Grid3D> grid = refinedGrid(layout, 1);
        deal(*grid, distribution);
        auto noSlip = std::make_shared<NoSlipBCAdapter>();
        noSlip->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
        const double L1 = NB[0] * BNX + 1.0, L3 = NB[2] * BNX3 + 1.0;
        std::vector<SPtr<D3Q27Interactor>> walls = {
            std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, L1, y0, L3), grid, noSlip,
                                              Interactor3D::SOLID),
            std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(-1.0, y1, -1.0, L1, y1 + 2.0, L3), grid,
                                              noSlip, Interactor3D::SOLID)
        };
        for (const auto &wall : walls) {
            SetBcBlocksBlockVisitor v(wall);
            grid->accept(v);
        }

        auto prototype = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
        prototype->setBCProcessor(std::make_shared<BCProcessor>());
        prototype->setBulkViscosity(3700.0 * nuC);
        prototype->setWithForcing(true);
        prototype->setForcingX1(force);
        SetKernelBlockVisitor kernels(prototype, nuC, 1e12, 0.0);
        grid->accept(kernels);
        SetUndefinedNodesBlockVisitor undefined;
        grid->accept(undefined);
        for (const auto &wall : walls) wall->initInteractor(0.0);
        BoundaryConditionsBlockVisitor bcVisitor;
        bcVisitor.addBC(noSlip);
        grid->accept(bcVisitor);

        std::vector<SPtr<Block3D>> blocks;
        for (int level = 0; level <= 1; ++level) grid->getBlocks(level, comm->getProcessID(), true, blocks);
        for (const SPtr<Block3D> &b : blocks) {
            SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
            const double dt             = 1.0 / (1 << b->getLevel());
            LBMReal values[27];
            for (int x3 = 0; x3 <= BNX3 + 1; ++x3)
                for (int x2 = 0; x2 <= BNX + 1; ++x2)
                    for (int x1 = 0; x1 <= BNX + 1; ++x1) {
                        // the stored velocity lacks half the body force of a step
                        const double u = parabola(position(*b, 1, x2)) - 0.5 * force * dt;
                        D3Q27System::calcCompFeq(values, 0.0, u, 0.0, 0.0);
                        f->setDistributionInv(values, x1, x2, x3);
                    }
        }

        auto iProcessor = std::make_shared<CompressibleOffsetMomentsInterpolationProcessor>();
        iProcessor->setBulkViscosity(nuC, 3700.0 * nuC);
        SetConnectorsBlockVisitor connectors(comm, true, 26, nuC, iProcessor);
        grid->accept(connectors);
        {
            BasicCalculator calculator(grid, SPtr<UbScheduler>(new UbScheduler(1e9, 1e9)), steps);
            calculator.calculate();
        }

        std::vector<double> mine(5, 0.0), all;
        forEachComputedNode(blocks, [&](const Block3D &b, int x1, int x2, int, const LBMReal *values) {
            LBMReal rho, u[3];
            D3Q27System::calcCompMacroscopicValues(values, rho, u[0], u[1], u[2]);
            const int level = b.getLevel();
            const double ux = u[0] + 0.5 * force / (1 << level) / (1.0 + rho);
            const double e  = std::fabs(ux - parabola(position(b, 1, x2))) / uMax;
            mine[level]     = std::max(mine[level], std::isfinite(e) ? e : 1e300);
            if (level == 0 && position(b, 0, x1) == NB[0] * BNX - 3.5) mine[3] += ux / NB[2] / BNX3;
        });
        ForceCalculator forces(comm);
        forces.calculateForces(walls);
        mine[4] = forces.getGlobalForces()[0];
        comm->allGather(mine, all);
        for (size_t p = 0; p + 5 <= all.size(); p += 5) {
            for (int l = 0; l < 3; ++l) result.error[l] = std::max(result.error[l], all[p + l]);
            result.flux += all[p + 3];
        }
        result.wallForce = all[4]; // the root's sum over all processes
        if (distribution == OwnProcess) result.flux /= comm->getNumberOfProcesses();
        result.flux /= force / (2.0 * nuC) * std::pow(y1 - y0, 3) / 6.0;    // over the exact flux
        result.wallForce /= force * (y1 - y0) * NB[0] * BNX * NB[2] * BNX3; // over the body force on the fluid
    }
    EXPECT_TRUE(TbCbVectorMpiPool<double>::poolMap.empty());
    return result;
}
} // namespace

// A plane Poiseuille channel whose walls lie in the refined region (the lowest and highest rows of
// blocks refined along the whole length): the profile on both levels within half as much again as
// the one-level error, and the force on the walls that of one level.
TEST(RefinedFlowWave, PoiseuilleChannelWithWallsInTheRefinedRegion)
{
    const double nuC          = 0.05; // rates 1.54 and 1.25
    const Distribution spread = MPICommunicator::getInstance()->getNumberOfProcesses() > 1 ? Chunks : OwnProcess;
    const ChannelRun one      = runChannel(NoRefinement, nuC, 800, spread);
    EXPECT_NEAR(one.wallForce, 1.0, 0.01) << "the walls carry the body force";
    const ChannelRun r = runChannel(WallBands, nuC, 800, spread);
    for (int l = 0; l <= 1; ++l) EXPECT_LT(r.error[l], 1.5 * one.error[0]) << "level " << l;
    EXPECT_NEAR(r.wallForce, one.wallForce, 0.01 * one.wallForce);
}

// A plane Poiseuille channel whose flow crosses the refined region's faces (the box inside, and the
// box across the whole height, the walls crossing its faces): the profile on both levels within half
// as much again as the one-level error, the flux downstream within the one-level figure (or 1e-3),
// and the walls carry the force of one level: the links of the fine layers that the coarse-to-fine
// connector rewrites next to each fine-to-coarse side are counted on the coarse nodes there. The box
// across the whole height at level-0 rates 1.54, 1.79 and 1.25 (fine 1.25, 1.61 and 0.91).
TEST(RefinedFlowWave, PoiseuilleChannelThroughTheRefinedRegion)
{
    struct Run {
        Layout layout;
        double nuC;
        int steps;
    };
    const Run runs[] = {
        { Inside, 0.05, 1500 }, { FullHeight, 0.05, 1500 }, { FullHeight, 0.02, 600 }, { FullHeight, 0.1, 600 }
    };
    const Distribution spread = MPICommunicator::getInstance()->getNumberOfProcesses() > 1 ? Chunks : OwnProcess;
    std::map<std::pair<double, int>, ChannelRun> oneLevel;
    for (const Run &run : runs) {
        SCOPED_TRACE(::testing::Message() << layoutName[run.layout] << " nu " << run.nuC);
        const auto key = std::make_pair(run.nuC, run.steps);
        if (oneLevel.count(key) == 0) oneLevel[key] = runChannel(NoRefinement, run.nuC, run.steps, spread);
        const ChannelRun &one = oneLevel[key];
        const ChannelRun r    = runChannel(run.layout, run.nuC, run.steps, spread);
        for (int l = 0; l <= 1; ++l) EXPECT_LT(r.error[l], 1.5 * one.error[0]) << "level " << l;
        EXPECT_LT(std::fabs(r.flux - 1.0), std::max(std::fabs(one.flux - 1.0), 1e-3));
        EXPECT_NEAR(r.wallForce, one.wallForce, 0.01 * one.wallForce);
    }
}

// Plane Poiseuille channels over the rates users hit (level-0 viscosities 0.02, 0.05, 0.1: rates
// 1.79/1.61, 1.54/1.25, 1.25/0.91) and the interface orientations: a box inside, a box across the
// height (walls crossing the interfaces), refined rows at the walls and a refined band in the
// middle (interfaces along the sheared flow). Both levels within 1.5 times the one-level profile
// error and the wall force within 1 % of it. Run on several processes only (the fields are the
// same bit for bit on any number, tested above), one rate and group of layouts a run: the boxes,
// whose faces the flow crosses, and the bands, whose interfaces lie along it.
struct ChannelLayouts {
    double nuC;
    const char *name;
    Layout layouts[2];
};

class RefinedChannelRate : public ::testing::TestWithParam<ChannelLayouts>
{};

TEST_P(RefinedChannelRate, PoiseuilleChannelAcrossLayouts)
{
    if (MPICommunicator::getInstance()->getNumberOfProcesses() == 1) GTEST_SKIP() << "run on several processes";
    const double nuC     = GetParam().nuC;
    const ChannelRun one = runChannel(NoRefinement, nuC, 1500, Chunks);
    for (Layout layout : GetParam().layouts) {
        SCOPED_TRACE(layoutName[layout]);
        const ChannelRun r = runChannel(layout, nuC, 1500, Chunks);
        for (int l = 0; l <= 1; ++l) EXPECT_LT(r.error[l], 1.5 * one.error[0]) << "level " << l;
        EXPECT_NEAR(r.wallForce, one.wallForce, 0.01 * one.wallForce);
    }
}

std::vector<ChannelLayouts> channelLayouts()
{
    std::vector<ChannelLayouts> runs;
    for (const auto &rate :
         { std::make_pair(0.02, "Nu002"), std::make_pair(0.05, "Nu005"), std::make_pair(0.1, "Nu01") }) {
        runs.push_back(ChannelLayouts{ rate.first, rate.second, { Inside, FullHeight } });
        runs.push_back(ChannelLayouts{ rate.first, rate.second, { WallBands, MiddleBand } });
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Rates, RefinedChannelRate, ::testing::ValuesIn(channelLayouts()),
                         [](const ::testing::TestParamInfo<ChannelLayouts> &p) {
                             return std::string(p.param.name) + (p.param.layouts[0] == Inside ? "_boxes" : "_bands");
                         });

// The plane Poiseuille channel at 8 and 16 nodes per block (30 and 62 nodes across), in diffusive
// scaling (peak velocity halved, four times the steps, the rates the same at both): one level, a box
// inside, a box across the height, refined rows at the walls and a refined band in the middle. The
// profile error of each level, the wall force's deficit and the flux error through the level-0
// plane fall at second order (measured 2.0 to 2.3), over the rates of the levels: level-0 rates
// 1.79, 1.54 and 1.25 with fine rates 1.61, 1.25 and 0.91. At the highest rates the flux is still
// settling: the start lacks the shear's non-equilibrium part, which decays over H^2 / nu (45000
// steps), and the flux error of one level changes sign between 800 and 1600 steps. There the
// profile and the force are compared, not the flux. One case a rate and layout, each its own run.
struct ConvergenceRun {
    double nuC;
    bool fluxSettled;
    const char *name;
    Layout layout;
};

class RefinedFlowConvergence : public ::testing::TestWithParam<ConvergenceRun>
{};

TEST_P(RefinedFlowConvergence, PoiseuilleChannelConvergesAtSecondOrder)
{
    if (MPICommunicator::getInstance()->getNumberOfProcesses() == 1) GTEST_SKIP() << "run on several processes";
    const double nuC        = GetParam().nuC;
    const Layout layout     = GetParam().layout;
    const auto order        = [](double coarse, double fine) { return std::log2(std::fabs(coarse) / std::fabs(fine)); };
    const ChannelRun coarse = runChannel(layout, nuC, 800, Chunks);
    ChannelRun fine;
    {
        BlockNodes doubled(16, BNX3);
        fine = runChannel(layout, nuC, 3200, Chunks);
    }
    for (int l = 0; l <= (layout == NoRefinement ? 0 : 1); ++l)
        EXPECT_GT(order(coarse.error[l], fine.error[l]), 1.8)
            << "level " << l << ": " << coarse.error[l] << " then " << fine.error[l];
    EXPECT_GT(order(1.0 - coarse.wallForce, 1.0 - fine.wallForce), 1.8)
        << coarse.wallForce << " then " << fine.wallForce;
    // the plane lies in the refined region of the rows and the band
    if (GetParam().fluxSettled && layout != WallBands && layout != MiddleBand) {
        EXPECT_GT(order(coarse.flux - 1.0, fine.flux - 1.0), 1.8) << coarse.flux << " then " << fine.flux;
    }
}

std::vector<ConvergenceRun> convergenceRuns()
{
    std::vector<ConvergenceRun> runs;
    for (const ConvergenceRun &rate :
         { ConvergenceRun{ 0.02, false, "Nu002", NoRefinement }, ConvergenceRun{ 0.05, true, "Nu005", NoRefinement },
           ConvergenceRun{ 0.1, true, "Nu01", NoRefinement } })
        for (Layout layout : { NoRefinement, Inside, FullHeight, WallBands, MiddleBand })
            runs.push_back(ConvergenceRun{ rate.nuC, rate.fluxSettled, rate.name, layout });
    return runs;
}

// level-0 viscosities 0.02, 0.05 and 0.1
INSTANTIATE_TEST_SUITE_P(Rates, RefinedFlowConvergence, ::testing::ValuesIn(convergenceRuns()),
                         [](const ::testing::TestParamInfo<ConvergenceRun> &p) {
                             return std::string(p.param.name) + "_" + layoutName[p.param.layout];
                         });
