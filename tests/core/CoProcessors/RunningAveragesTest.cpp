// Running averages and turbulence intensity on the channel of StatisticsTestChannel.h, with the
// field held or set node by node between the calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "BoundaryConditions/BCArray3D.h"
#include "CoProcessors/AverageValuesCoProcessor.h"
#include "CoProcessors/TurbulenceIntensityCoProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "basics/writer/WbWriterVtkXmlBinary.h"

#include "../../basics/writer/VtkRead.h"
#include "StatisticsTestChannel.h"

namespace
{
using namespace stats_test;

const bool quiet = (UbLog::reportingLevel() = logWARNING, true);
const ChannelSetup setup{ 2, { 1.0, 0.0, 0.0 }, false, 1.0, 0.05 };

/// f(distributions, values, x1, x2, x3) for every node that the running averages select.
template <class F>
void forEachAveragedNode(Channel &ch, F &&f)
{
    for (const SPtr<Block3D> &block : ch.ownBlocks()) {
        SPtr<DataSet3D> ds          = block->getKernel()->getDataSet();
        SPtr<BCArray3D> bc          = block->getKernel()->getBCProcessor()->getBCArray();
        SPtr<DistributionArray3D> d = ds->getFdistributions();
        ASSERT_TRUE(ds->getAverageValues());
        for (int z = 0; z < (int)d->getNX3() - 1; ++z)
            for (int y = 0; y < (int)d->getNX2() - 1; ++y)
                for (int x = 0; x < (int)d->getNX1() - 1; ++x) {
                    const int code = bc->getCode(x, y, z);
                    if (code == BCArray3D::SOLID || code == BCArray3D::UNDEFINED) continue;
                    f(*d, *ds->getAverageValues(), x, y, z);
                }
    }
}

//! vx1..vx3 and the pressure value of the running averages at a node
std::array<double, 4> nodeValues(DistributionArray3D &d, int x, int y, int z)
{
    LBMReal f[27], rho, v[3];
    d.getDistribution(f, x, y, z);
    D3Q27System::calcCompMacroscopicValues(f, rho, v[0], v[1], v[2]);
    double F1 = 0.0, F2 = 0.0, F3 = 0.0;
    for (int k = 0; k <= 5; ++k) F1 += f[k];
    for (int k = 6; k <= 17; ++k) F2 += f[k];
    for (int k = 18; k <= 25; ++k) F3 += f[k];
    const double p =
        (rho * 0.5 + 0.5 * (F1 + 2.0 * F2 + 3.0 * F3 - (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]))) * (1.0 / 3.0);
    return { v[0], v[1], v[2], p };
}

SPtr<AverageValuesCoProcessor> averages(Channel &ch, const std::string &path, double resetMeans, double resetRMS)
{
    return std::make_shared<AverageValuesCoProcessor>(
        ch.grid, path, WbWriterVtkXmlBinary::getInstance(), std::make_shared<UbScheduler>(10, 10, 10),
        std::make_shared<UbScheduler>(1, 0), std::make_shared<UbScheduler>(1e9, resetMeans, resetMeans),
        std::make_shared<UbScheduler>(1e9, resetRMS, resetRMS), false);
}

TEST(AverageValuesCoProcessor, ConstantFieldGivesItsValuesAndNoMoments)
{
    Channel ch(setup);
    ch.freshStart();
    const std::string path = freshDir("av_constant");
    auto av                = averages(ch, path, 0, 0);
    for (int step = 0; step <= 10; ++step) av->process(step);
    int nodes = 0;
    forEachAveragedNode(ch, [&](DistributionArray3D &d, AverageValuesArray3D &a, int x, int y, int z) {
        const std::array<double, 4> v = nodeValues(d, x, y, z);
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(a(k, x, y, z), v[k], 1e-15) << k;
        ASSERT_NEAR(a(9, x, y, z), v[3], 1e-15);
        for (int k : { 3, 4, 5, 6, 7, 8, 10 }) ASSERT_LT(std::fabs(a(k, x, y, z)), 1e-28) << k;
        ++nodes;
    });
    if (!ch.ownBlocks().empty()) {
        EXPECT_GT(nodes, 0);
    }
    if (!comm()->isRoot()) return;
    const VtkRead r = vtkRead("pxml", path + "/av/av10.pvtu");
    ASSERT_TRUE(r.ok) << r.errors;
    EXPECT_EQ(r.pointData.size(), AverageValuesCoProcessor::dataNames().size());
    for (const std::string &name : AverageValuesCoProcessor::dataNames()) EXPECT_EQ(r.pointData.count(name), 1u);
    EXPECT_FALSE(r.cells.empty());
}

struct ResetCase {
    const char *name;
    double resetMeans, resetRMS;
};

class RunningAveragesReset : public ::testing::TestWithParam<ResetCase>
{};

// The disturbed channel runs to step 10 with averaging every step. At a reset of the moments they
// restart from the samples after it; a reset of the means on the same step leaves the first
// averaging after both with the current field and no moments.
TEST_P(RunningAveragesReset, ResetsForgetTheEarlierSamples)
{
    const ResetCase c = GetParam();
    Channel ch(setup);
    ch.freshStart("*(1+0.3*sin(x1*2*_pi/8))");
    auto av = averages(ch, freshDir(std::string("av_reset_") + c.name), c.resetMeans, c.resetRMS);
    ch.run(7, { av });
    // step 7 is the last reset step: what it left over stays visible here
    double largestMoment = 0.0;
    forEachAveragedNode(ch, [&](DistributionArray3D &d, AverageValuesArray3D &a, int x, int y, int z) {
        const std::array<double, 4> v = nodeValues(d, x, y, z);
        const bool meansReset = c.resetMeans == 7.0, rmsReset = c.resetRMS == 7.0;
        for (int k = 0; k < 3 && meansReset; ++k) ASSERT_EQ(a(k, x, y, z), v[k]) << k;
        if (meansReset) {
            ASSERT_EQ(a(9, x, y, z), v[3]);
        }
        for (int k : { 3, 4, 5, 6, 7, 8, 10 }) {
            if (rmsReset && meansReset) {
                ASSERT_EQ(a(k, x, y, z), 0.0) << k;
            }
            largestMoment = std::max(largestMoment, std::fabs(a(k, x, y, z)));
        }
        if (rmsReset && !meansReset) {
            // one sample about the older mean
            ASSERT_NEAR(a(3, x, y, z), (v[0] - a(0, x, y, z)) * (v[0] - a(0, x, y, z)), 1e-18);
        }
    });
    if (c.resetRMS != 7.0 && !ch.ownBlocks().empty()) {
        EXPECT_GT(largestMoment, 1e-14) << "the disturbance gives moments";
    }
}

INSTANTIATE_TEST_SUITE_P(AverageValuesCoProcessor, RunningAveragesReset,
                         ::testing::Values(ResetCase{ "both_on_one_step", 7, 7 }, ResetCase{ "moments_only", 1, 7 },
                                           ResetCase{ "means_only", 7, 1 }, ResetCase{ "before", 3, 3 }),
                         [](const ::testing::TestParamInfo<ResetCase> &i) { return std::string(i.param.name); });

// A restart without arrays in the data sets starts them from zero instead of failing.
TEST(AverageValuesCoProcessor, RestartWithoutArraysStartsAfresh)
{
    Channel ch(setup);
    ch.freshStart();
    auto av = std::make_shared<AverageValuesCoProcessor>(
        ch.grid, freshDir("av_restart"), WbWriterVtkXmlBinary::getInstance(), std::make_shared<UbScheduler>(1e9, 1e9),
        std::make_shared<UbScheduler>(1, 0), std::make_shared<UbScheduler>(1e9, 0, 0),
        std::make_shared<UbScheduler>(1e9, 0, 0), true);
    av->process(5);
    forEachAveragedNode(ch, [&](DistributionArray3D &d, AverageValuesArray3D &a, int x, int y, int z) {
        ASSERT_EQ(a(0, x, y, z), nodeValues(d, x, y, z)[0]) << "the first sample after the restart has weight 0";
    });
}

// TI of a uniform flow U (1 + A s) with s = +1, -1, +1, -1 from step 3 on: the samples are
// counted from the first call, so the mean ends at U and the deviation is the recurrence's.
TEST(TurbulenceIntensityCoProcessor, KnownOscillationGivesItsIntensity)
{
    Channel ch(setup);
    ch.freshStart();
    const std::string path = freshDir("ti_oscillation") + "/ti";
    const double U = 0.02, A = 0.25;
    auto ti     = std::make_shared<TurbulenceIntensityCoProcessor>(ch.grid, path, WbWriterVtkXmlBinary::getInstance(),
                                                               std::make_shared<UbScheduler>(4, 6, 6), comm());
    double mean = 0.0, dev = 0.0, n = 0.0;
    for (int step = 3; step <= 6; ++step) {
        const double v = U * (1.0 + A * (step % 2 ? 1.0 : -1.0));
        InitDistributionsBlockVisitor init;
        init.setVx2(v);
        ch.grid->accept(init);
        ti->process(step);
        mean = (mean * n + v) / (n + 1.0);
        dev  = (dev * n + (v - mean) * (v - mean)) / (n + 1.0);
        n += 1.0;
    }
    EXPECT_NEAR(mean, U, 1e-15);
    const double expected = std::sqrt(dev) / U;
    EXPECT_GT(expected, 0.1);
    if (!comm()->isRoot()) return;
    const VtkRead r = vtkRead("pxml", path + "_6.pvtu");
    ASSERT_TRUE(r.ok) << r.errors;
    ASSERT_EQ(r.pointData.count("TI"), 1u);
    EXPECT_GE(r.points.size(), std::size_t(wallNodes * wallNodes * height));
    for (double t : r.pointData.at("TI").values) ASSERT_NEAR(t, expected, 1e-12 * expected);
    // the collection names the parallel file beside it
    std::ifstream collection(path + "_collection.pvd");
    const std::string text((std::istreambuf_iterator<char>(collection)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("file=\"ti_6.pvtu\""), std::string::npos) << text;
}

// A field at rest has TI = 0 / 0: every process writes NaN and the output step completes.
TEST(TurbulenceIntensityCoProcessor, NodesAtRestAreWrittenAsNaN)
{
    Channel ch(setup);
    ch.U = 0.0;
    ch.freshStart();
    const std::string path = freshDir("ti_rest") + "/ti";
    auto ti = std::make_shared<TurbulenceIntensityCoProcessor>(ch.grid, path, WbWriterVtkXmlBinary::getInstance(),
                                                               std::make_shared<UbScheduler>(1, 0), comm());
    for (int step = 0; step <= 2; ++step) ti->process(step);
    if (!comm()->isRoot()) return;
    const VtkRead r = vtkRead("pxml", path + "_2.pvtu");
    ASSERT_TRUE(r.ok) << r.errors;
    ASSERT_EQ(r.pointData.count("TI"), 1u);
    ASSERT_GE(r.pointData.at("TI").values.size(), std::size_t(wallNodes * wallNodes * height));
    for (double t : r.pointData.at("TI").values) ASSERT_TRUE(std::isnan(t)) << t;
}

//! the running averages of every selected node, in block and node order
std::vector<double> averagedValues(Channel &ch)
{
    std::vector<double> v;
    forEachAveragedNode(ch, [&](DistributionArray3D &, AverageValuesArray3D &a, int x, int y, int z) {
        for (int k = 0; k < AverageValuesCoProcessor::values; ++k) v.push_back(a(k, x, y, z));
    });
    return v;
}

struct PairRun {
    std::vector<double> averages, intensity;
};

//! The disturbed channel to step 10 with the running averages, the turbulence intensity or both
//! (in the order given); the arrays of the averages and the intensities of the file at step 10.
PairRun runPair(const std::string &name, const std::vector<char> &order)
{
    Channel ch(setup);
    ch.freshStart("*(1+0.3*sin(x1*2*_pi/8))");
    const std::string dir = freshDir("av_ti_" + name);
    std::vector<SPtr<CoProcessor>> cps;
    for (char c : order)
        if (c == 'a')
            cps.push_back(averages(ch, dir + "/av", 0, 0));
        else
            cps.push_back(std::make_shared<TurbulenceIntensityCoProcessor>(
                ch.grid, dir + "/ti", WbWriterVtkXmlBinary::getInstance(), std::make_shared<UbScheduler>(10, 10, 10),
                comm()));
    ch.run(10, cps);
    PairRun r;
    if (std::find(order.begin(), order.end(), 'a') != order.end()) r.averages = averagedValues(ch);
    if (std::find(order.begin(), order.end(), 't') != order.end() && comm()->isRoot()) {
        const VtkRead file = vtkRead("pxml", dir + "/ti_10.pvtu");
        EXPECT_TRUE(file.ok) << file.errors;
        if (file.ok) r.intensity = file.pointData.at("TI").values;
    }
    return r;
}

class RunningAveragesWithIntensity : public ::testing::TestWithParam<const char *>
{};

// The running averages and the turbulence intensity keep their own values in one run, in either
// order of registration: each gives what it gives alone, bit for bit.
TEST_P(RunningAveragesWithIntensity, EachGivesWhatItGivesAlone)
{
    const std::string order = GetParam();
    const PairRun alone{ runPair("a", { 'a' }).averages, runPair("t", { 't' }).intensity };
    const PairRun both = runPair(order, std::vector<char>(order.begin(), order.end()));
    EXPECT_FALSE(alone.averages.empty()) << "every process holds blocks of the channel";
    ASSERT_EQ(both.averages.size(), alone.averages.size());
    for (std::size_t i = 0; i < alone.averages.size(); ++i)
        ASSERT_EQ(both.averages[i], alone.averages[i]) << "value " << i % AverageValuesCoProcessor::values;
    if (!comm()->isRoot()) return;
    ASSERT_FALSE(alone.intensity.empty());
    ASSERT_EQ(both.intensity.size(), alone.intensity.size());
    for (std::size_t i = 0; i < alone.intensity.size(); ++i) ASSERT_EQ(both.intensity[i], alone.intensity[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(AverageValuesCoProcessor, RunningAveragesWithIntensity, ::testing::Values("at", "ta"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             return std::string(i.param) == "at" ? std::string("averages_first")
                                                                 : std::string("intensity_first");
                         });
} // namespace
