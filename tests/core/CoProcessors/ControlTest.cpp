// Control co-processors: the forcing controller in a channel and the viscosity as a function of
// time, on 1 and 2 processes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <fstream>
#include <sstream>

#include "CoProcessors/AdjustForcingCoProcessor.h"
#include "CoProcessors/DecreaseViscosityCoProcessor.h"
#include "CoProcessors/IntegrateValuesHelper.h"
#include "Data/DataSet3D.h"
#include "Connectors/Block3DConnector.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/D3Q27ICell.h"
#include "LBM/InterpolationProcessor.h"
#include "Visitors/OverlapBlockVisitor.h"
#include "Visitors/RefineCrossAndInsideGbObjectBlockVisitor.h"
#include "Visitors/SetInterpolationDirsBlockVisitor.h"
#include "basics/utilities/UbException.h"

#include "StatisticsTestChannel.h"

namespace
{
using stats_test::comm;
using stats_test::freshDir;

const bool quiet = (UbLog::reportingLevel() = logWARNING, true);

std::vector<std::string> readLines(const std::string &name)
{
    std::ifstream in(name);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Forced channel between walls normal to x3 with the body force left to the controller.
struct ControlledChannel {
    stats_test::Channel ch{ stats_test::ChannelSetup{ 2, { 1.0, 0.0, 0.0 }, false, 1.0, 0.25 } };
    ControlledChannel()
    {
        ch.kernel->setForcingX1(0.0);
        ch.freshStart("*0");
    }
    SPtr<AdjustForcingCoProcessor> controller(const std::string &path, double target)
    {
        const double L = stats_test::wallNodes, H = ch.H;
        auto region = std::make_shared<IntegrateValuesHelper>(ch.grid, comm(), 0.0, 0.0, 0.0, L, L, H);
        return std::make_shared<AdjustForcingCoProcessor>(ch.grid, std::make_shared<UbScheduler>(100.0, 100.0), path,
                                                          region, target, comm());
    }
};

double column(const std::string &row, int k)
{
    std::stringstream ss(row);
    std::string item;
    for (int i = 0; i <= k; ++i) std::getline(ss, item, ';');
    return std::stod(item);
}

// The gains of a schedule of interval 100 in the first update of a fluid at rest:
// u = e (Kp + Ki T + Kd / T) = e (0.018 + 0.012 + 0.00648).
TEST(AdjustForcingCoProcessor, FirstUpdateAndStateFile)
{
    ControlledChannel c;
    const std::string path = freshDir("forcing_gains");
    auto pid               = c.controller(path, 0.01);
    pid->process(50.0); // not due
    pid->process(100.0);
    EXPECT_NEAR(pid->getForcing(), 0.01 * (0.018 + 0.012 + 0.00648), 1e-15);
    if (comm()->isRoot()) {
        const auto rows = readLines(path + "/forcing/forcing.csv");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], "step;volume;vx1average;forcing");
        EXPECT_EQ(column(rows[1], 0), 100);
        EXPECT_DOUBLE_EQ(column(rows[1], 1), 8.0 * 8.0 * 32.0);
        // the state after the update
        std::ifstream cfg(path + "/forcing/forcing.cfg");
        double f, sum, last;
        cfg >> f >> sum >> last;
        EXPECT_EQ(f, pid->getForcing());
        EXPECT_EQ(sum, 0.01);
        EXPECT_EQ(last, 0.01);
    }
    // a second controller goes on from the state: its first update sees the error sum and the
    // last error of the first
    auto next = c.controller(path, 0.01);
    EXPECT_EQ(next->getForcing(), pid->getForcing());
    next->process(200.0);
    EXPECT_NEAR(next->getForcing(), pid->getForcing() + 0.01 * (0.018 + 0.024), 1e-15);
}

TEST(AdjustForcingCoProcessor, EmptyRegionAndBadStateFile)
{
    ControlledChannel c;
    const std::string path = freshDir("forcing_empty");
    auto region = std::make_shared<IntegrateValuesHelper>(c.ch.grid, comm(), 100.0, 100.0, 100.0, 101.0, 101.0, 101.0);
    AdjustForcingCoProcessor pid(c.ch.grid, std::make_shared<UbScheduler>(100.0, 100.0), path, region, 0.01, comm());
    pid.process(100.0);
    EXPECT_EQ(pid.getForcing(), 0.0);

    if (comm()->isRoot()) {
        std::ofstream cfg(path + "/forcing/forcing.cfg", std::ios::trunc);
        cfg << "nan 0 0";
    }
    comm()->barrier();
    EXPECT_THROW(c.controller(path, 0.01), UbException);
}

struct StepCase {
    const char *name;
    double gridStep;
    double forcing; //!< NaN: refused
};

class AdjustForcingRestartState : public ::testing::TestWithParam<StepCase>
{};

// On a restarted grid the controller takes the latest state of a step up to the grid's, of equal
// steps the one written last; a line that is not four finite numbers is refused.
TEST_P(AdjustForcingRestartState, StateOfTheGridStep)
{
    const StepCase k = GetParam();
    ControlledChannel c;
    const std::string path = freshDir(std::string("forcing_steps_") + k.name);
    if (comm()->isRoot()) {
        // a run to 400, then one restarted at 250 that reached 300
        std::filesystem::create_directories(path + "/forcing");
        std::ofstream(path + "/forcing/forcing_steps.cfg") << "100 1 0 0\n200 2 0 0\n300 3 0 0\n400 4 0 0\n300 5 0 0\n"
                                                           << (std::isnan(k.forcing) ? "350 nan 0 0\n" : "");
        std::ofstream(path + "/forcing/forcing.cfg") << "9 0 0";
    }
    comm()->barrier();
    c.ch.grid->setTimeStep(k.gridStep);
    if (std::isnan(k.forcing)) {
        EXPECT_THROW(c.controller(path, 0.01), UbException);
        return;
    }
    EXPECT_EQ(c.controller(path, 0.01)->getForcing(), k.forcing);
}

INSTANTIATE_TEST_SUITE_P(AdjustForcingCoProcessor, AdjustForcingRestartState,
                         ::testing::Values(StepCase{ "fresh_start_latest", 0, 9 },
                                           StepCase{ "before_the_first", 50, 0 }, StepCase{ "between", 250, 2 },
                                           StepCase{ "rerun_step", 350, 5 }, StepCase{ "newest", 450, 4 },
                                           StepCase{ "bad_line", 450, std::numeric_limits<double>::quiet_NaN() }),
                         [](const ::testing::TestParamInfo<StepCase> &i) { return std::string(i.param.name); });

// The controller brings the mean velocity of the channel to its target, and a run restarted
// from a checkpoint goes on with the same forcing as the uninterrupted one.
TEST(AdjustForcingCoProcessor, ReachesTheTargetWithoutAJumpAcrossARestart)
{
    const double target     = 0.004;
    const std::string whole = freshDir("forcing_whole"), split = freshDir("forcing_split"), cp = freshDir("forcing_cp");
    {
        ControlledChannel c;
        auto pid = c.controller(whole, target);
        c.ch.run(6000, { pid });
    }
    {
        ControlledChannel c;
        auto pid = c.controller(split, target);
        c.ch.run(3000, { pid, c.ch.checkpoints(cp, 3000.0) });
    }
    {
        stats_test::Channel ch{ stats_test::ChannelSetup{ 2, { 1.0, 0.0, 0.0 }, false, 1.0, 0.25 } };
        ch.kernel->setForcingX1(0.0);
        ch.restart(cp, 3000);
        const double L = stats_test::wallNodes;
        auto region    = std::make_shared<IntegrateValuesHelper>(ch.grid, comm(), 0.0, 0.0, 0.0, L, L, ch.H);
        auto pid = std::make_shared<AdjustForcingCoProcessor>(ch.grid, std::make_shared<UbScheduler>(100.0, 100.0),
                                                              split, region, target, comm());
        ch.run(6000, { pid });
    }
    if (!comm()->isRoot()) return;
    const auto a = readLines(whole + "/forcing/forcing.csv");
    const auto b = readLines(split + "/forcing/forcing.csv");
    ASSERT_EQ(a.size(), 61u);
    ASSERT_EQ(b.size(), 62u); // a second header at the restart
    EXPECT_NEAR(column(a.back(), 2), target, 0.01 * target);
    for (std::size_t i = 1; i < a.size(); ++i) {
        const std::size_t j = i <= 30 ? i : i + 1;
        EXPECT_EQ(a[i], b[j]) << "row " << i;
    }
}

//! the distributions of the interior nodes of every own block, by block index
std::map<std::array<int, 3>, std::vector<double>> field(stats_test::Channel &ch)
{
    std::map<std::array<int, 3>, std::vector<double>> all;
    for (const SPtr<Block3D> &block : ch.ownBlocks()) {
        SPtr<DistributionArray3D> d = block->getKernel()->getDataSet()->getFdistributions();
        std::vector<double> &v      = all[{ block->getX1(), block->getX2(), block->getX3() }];
        LBMReal f[27];
        for (std::size_t z = 1; z + 1 < d->getNX3(); ++z)
            for (std::size_t y = 1; y + 1 < d->getNX2(); ++y)
                for (std::size_t x = 1; x + 1 < d->getNX1(); ++x) {
                    d->getDistribution(f, x, y, z);
                    v.insert(v.end(), f, f + 27);
                }
    }
    return all;
}

// A restart from a checkpoint older than the controller's last update goes on with the state of
// the checkpoint's step: to step 500 it repeats the first run bit for bit.
TEST(AdjustForcingCoProcessor, RestartFromAnOlderCheckpointRepeatsTheRun)
{
    const double target    = 0.004;
    const std::string path = freshDir("forcing_older"), cp = freshDir("forcing_older_cp");
    double forcing = 0.0;
    std::map<std::array<int, 3>, std::vector<double>> first;
    {
        ControlledChannel c;
        auto pid = c.controller(path, target);
        c.ch.run(500, { pid, c.ch.checkpoints(cp, 300.0) });
        forcing = pid->getForcing();
        first   = field(c.ch);
    }
    stats_test::Channel ch{ stats_test::ChannelSetup{ 2, { 1.0, 0.0, 0.0 }, false, 1.0, 0.25 } };
    ch.kernel->setForcingX1(0.0);
    ch.restart(cp, 300);
    const double L = stats_test::wallNodes;
    auto region    = std::make_shared<IntegrateValuesHelper>(ch.grid, comm(), 0.0, 0.0, 0.0, L, L, ch.H);
    auto pid = std::make_shared<AdjustForcingCoProcessor>(ch.grid, std::make_shared<UbScheduler>(100.0, 100.0), path,
                                                          region, target, comm());
    ch.run(500, { pid });
    EXPECT_EQ(pid->getForcing(), forcing);
    const auto second = field(ch);
    ASSERT_EQ(second.size(), first.size());
    for (const auto &block : first) {
        ASSERT_EQ(second.count(block.first), 1u);
        const std::vector<double> &a = block.second, &b = second.at(block.first);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "value " << i;
    }
    if (!comm()->isRoot()) return;
    // the rows of steps 400 and 500 of both runs agree
    const auto rows = readLines(path + "/forcing/forcing.csv");
    ASSERT_EQ(rows.size(), 1u + 5u + 1u + 2u);
    EXPECT_EQ(rows[7], rows[4]);
    EXPECT_EQ(rows[8], rows[5]);
}

//////////////////////////////////////////////////////////////////////////

// Two levels: a refined box inside 3 x 1 x 1 blocks of 4^3 nodes, connected.
struct TwoLevels {
    SPtr<Grid3D> grid = std::make_shared<Grid3D>(comm());
    //! the prototype of the blocks' kernels
    SPtr<CompressibleCumulant4thOrderViscosityLBMKernel> kernel =
        std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    //! bulk: the kernel's bulk viscosity
    explicit TwoLevels(double bulk = 0.0)
    {
        grid->setDeltaX(1.0);
        grid->setBlockNX(4, 4, 4);
        grid->setPeriodicX2(true);
        grid->setPeriodicX3(true);
        GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 12.0, 4.0, 4.0));
        grid->accept(gen);
        RefineCrossAndInsideGbObjectBlockVisitor refine(std::make_shared<GbCuboid3D>(4.5, 0.5, 0.5, 7.5, 3.5, 3.5), 1);
        grid->accept(refine);
        OverlapBlockVisitor overlap(1, false);
        grid->accept(overlap);
        std::vector<int> dirs;
        for (int d = 0; d < 26; ++d) dirs.push_back(d);
        SetInterpolationDirsBlockVisitor flags(dirs);
        grid->accept(flags);
        int b = 0;
        for (int level = 0; level <= 1; ++level) {
            std::vector<SPtr<Block3D>> blocks;
            grid->getBlocks(level, blocks);
            for (const auto &block : blocks) block->setRank(b++ % comm()->getNumberOfProcesses());
        }
        kernel->setBCProcessor(std::make_shared<BCProcessor>());
        kernel->setBulkViscosity(bulk);
        SetKernelBlockVisitor setKernel(kernel, 0.1, 1e12, 0.0);
        grid->accept(setKernel);
        bool connected = false;
        flow_case::run(grid, connected, 0.1, 0, {});
    }
    std::vector<SPtr<Block3D>> blocks(int level) const
    {
        std::vector<SPtr<Block3D>> v;
        grid->getBlocks(level, comm()->getProcessID(), v);
        return v;
    }
};

// A non-equilibrium cell interpolated with p equals the one interpolated with a processor of the
// given rates.
void expectRates(InterpolationProcessor &p, double omegaC, double omegaF)
{
    D3Q27ICell c{}, a{}, b{};
    LBMReal *nodes[8] = { c.TSW, c.TNW, c.TNE, c.TSE, c.BSW, c.BNW, c.BNE, c.BSE };
    for (int n = 0; n < 8; ++n)
        for (int d = 0; d < 27; ++d) nodes[n][d] = 1e-3 * std::sin(1.0 + n + 0.37 * d);
    InterpolationProcessorPtr ref = p.clone();
    ref->setOmegas(omegaC, omegaF);
    p.interpolateCoarseToFine(c, a);
    ref->interpolateCoarseToFine(c, b);
    const LBMReal *x[8] = { a.TSW, a.TNW, a.TNE, a.TSE, a.BSW, a.BNW, a.BNE, a.BSE };
    const LBMReal *y[8] = { b.TSW, b.TNW, b.TNE, b.TSE, b.BSW, b.BNW, b.BNE, b.BSE };
    for (int n = 0; n < 8; ++n)
        for (int d = 0; d < 27; ++d) ASSERT_EQ(x[n][d], y[n][d]);
}

// check on the processor of every interpolation connector of the process's blocks; the number of
// them on all processes
template <class Check>
int forEachInterpolation(const TwoLevels &g, Check check)
{
    int interpolation = 0;
    for (int level = 0; level <= 1; ++level)
        for (const auto &b : g.blocks(level)) {
            std::vector<SPtr<Block3DConnector>> cs;
            b->pushBackLocalInterpolationConnectorsCF(cs);
            b->pushBackRemoteInterpolationConnectorsCF(cs);
            b->pushBackLocalInterpolationConnectorsFC(cs);
            b->pushBackRemoteInterpolationConnectorsFC(cs);
            for (const auto &c : cs) {
                const SPtr<InterpolationProcessor> p = c->getInterpolationProcessor();
                EXPECT_TRUE(p);
                if (p) check(*p);
                ++interpolation;
            }
        }
    std::vector<int> local{ interpolation }, all;
    comm()->allGather(local, all);
    int total = 0;
    for (int n : all) total += n;
    return total;
}

TEST(DecreaseViscosityCoProcessor, RatesOfEveryLevelAtTheDueSteps)
{
    TwoLevels g;
    mu::Parser nu;
    nu.SetExpr("0.01");
    DecreaseViscosityCoProcessor visc(g.grid, std::make_shared<UbScheduler>(10.0, 10.0), &nu, comm());
    visc.process(5.0); // not due: the rates of nu = 0.1 stay
    for (const auto &b : g.blocks(0)) EXPECT_EQ(b->getKernel()->getCollisionFactor(), 1.0 / (0.3 + 0.5));
    visc.process(10.0);
    for (int level = 0; level <= 1; ++level)
        for (const auto &b : g.blocks(level))
            if (b->getKernel())
                EXPECT_DOUBLE_EQ(b->getKernel()->getCollisionFactor(),
                                 level == 0 ? 1.0 / (0.03 + 0.5) : 1.0 / (0.06 + 0.5));
    EXPECT_GT(forEachInterpolation(
                  g, [](InterpolationProcessor &p) { expectRates(p, 1.0 / (0.03 + 0.5), 1.0 / (0.06 + 0.5)); }),
              0);

    // t is the step truncated
    nu.SetExpr("0.01 + t * 1e-5");
    visc.setViscosity(250.9);
    for (const auto &b : g.blocks(0))
        if (b->getKernel()) {
            EXPECT_DOUBLE_EQ(b->getKernel()->getCollisionFactor(), 1.0 / (3.0 * 0.0125 + 0.5));
        }

    for (const char *bad : { "-0.01", "0", "1/0" }) {
        nu.SetExpr(bad);
        EXPECT_THROW(visc.setViscosity(20.0), UbException) << bad;
    }
}

// A cell carrying non-equilibrium parts of every order interpolates alike with p and ref, both ways.
void expectSameInterpolation(InterpolationProcessor &p, InterpolationProcessor &ref)
{
    D3Q27ICell c{}, a{}, b{};
    LBMReal *nodes[8] = { c.TSW, c.TNW, c.TNE, c.TSE, c.BSW, c.BNW, c.BNE, c.BSE };
    for (int n = 0; n < 8; ++n)
        for (int d = 0; d < 27; ++d) nodes[n][d] = 1e-3 * std::sin(1.0 + n + 0.37 * d);
    p.interpolateCoarseToFine(c, a);
    ref.interpolateCoarseToFine(c, b);
    const LBMReal *x[8] = { a.TSW, a.TNW, a.TNE, a.TSE, a.BSW, a.BNW, a.BNE, a.BSE };
    const LBMReal *y[8] = { b.TSW, b.TNW, b.TNE, b.TSE, b.BSW, b.BNW, b.BNE, b.BSE };
    for (int n = 0; n < 8; ++n)
        for (int d = 0; d < 27; ++d) ASSERT_EQ(x[n][d], y[n][d]) << "fine node " << n << " dir " << d;
    LBMReal u[27], v[27];
    p.interpolateFineToCoarse(c, u);
    ref.interpolateFineToCoarse(c, v);
    for (int d = 0; d < 27; ++d) ASSERT_EQ(u[d], v[d]) << "coarse node dir " << d;
}

// With a bulk viscosity (3700 nu of the start) the connectors' processors keep the kernel's bulk
// rates, which do not follow the viscosity, and take the third-order rates the kernel derives from
// the new one: they interpolate as a processor set up for the new viscosity from the kernel.
TEST(DecreaseViscosityCoProcessor, InterpolationFollowsTheKernel)
{
    TwoLevels g(3700.0 * 0.1);
    mu::Parser nu;
    nu.SetExpr("0.01");
    DecreaseViscosityCoProcessor visc(g.grid, std::make_shared<UbScheduler>(10.0, 10.0), &nu, comm());
    visc.process(10.0);
    CompressibleOffsetMomentsInterpolationProcessor ref;
    ref.setOmegas(1.0 / (0.03 + 0.5), 1.0 / (0.06 + 0.5));
    ref.setLevelsFromKernel(*g.kernel, 0.01, 0);
    EXPECT_GT(forEachInterpolation(g, [&](InterpolationProcessor &p) { expectSameInterpolation(p, ref); }), 0);
}
} // namespace
