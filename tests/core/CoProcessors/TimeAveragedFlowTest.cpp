// Time averages of a force-driven channel between two walls, periodic in x1 and x2: the steady
// profile gives its own field and no fluctuations; the running, disturbed flow gives the same
// files on 1 and 3 processes and after a restart in the middle of the window.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "CoProcessors/MPIIOMigrationCoProcessor.h"
#include "CoProcessors/TimeAveragedValuesCoProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Interactors/D3Q27Interactor.h"
#include "Interactors/InteractorsHelper.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/D3Q27System.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/InitDistributionsBlockVisitor.h"
#include "Visitors/MetisPartitioningGridVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"
#include "basics/writer/WbWriterVtkXmlBinary.h"
#include "numerics/geometry3d/GbCuboid3D.h"

#include "../../basics/writer/VtkRead.h"
#include "support/FlowCase.h"
#include "TimeAveragedTestFiles.h"

namespace fs = std::filesystem;

namespace
{
using tav_test::comm;
using tav_test::freshDir;
using tav_test::readFile;
int processes() { return comm()->getNumberOfProcesses(); }

const bool quietFlow = (UbLog::reportingLevel() = logWARNING, true);

using TAV             = TimeAveragedValuesCoProcessor;
const int everyOption = TAV::Density | TAV::Velocity | TAV::Fluctuations | TAV::Triplecorrelations;

const double nuLB  = 0.125;
const double H     = 8.0;                         // wall distance in x3
const double force = 8.0 * nuLB * 0.01 / (H * H); // u_max = 0.01

//! 3 x 1 x 2 blocks of 4^3 nodes, walls at x3 = 0 and 8, partitioned over the job's processes.
struct Channel {
    SPtr<BCAdapter> noSlip                         = std::make_shared<NoSlipBCAdapter>();
    SPtr<BoundaryConditionsBlockVisitor> bcVisitor = std::make_shared<BoundaryConditionsBlockVisitor>();
    SPtr<Grid3D> grid                              = std::make_shared<Grid3D>(comm());
    SPtr<BCProcessor> bcProcessor                  = std::make_shared<BCProcessor>();
    SPtr<CompressibleCumulant4thOrderViscosityLBMKernel> kernel =
        std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    bool connected = false;

    Channel()
    {
        noSlip->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
        bcVisitor->addBC(noSlip);
        kernel->setBulkViscosity(10.0 * nuLB);
        kernel->setWithForcing(true);
        kernel->setForcingX1(force);
        kernel->setBCProcessor(bcProcessor);
    }

    void freshStart(const std::string &vx1)
    {
        InitDistributionsBlockVisitor init;
        init.setVx1(vx1);
        flow_case::build(
            grid, { 1.0, 4, { true, true, false }, std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 12.0, 4.0, H) },
            [&] {
                auto lower = std::make_shared<GbCuboid3D>(-4.0, -4.0, -4.0, 16.0, 8.0, 0.0);
                auto upper = std::make_shared<GbCuboid3D>(-4.0, -4.0, H, 16.0, 8.0, H + 4.0);
                return std::vector<SPtr<D3Q27Interactor>>{
                    std::make_shared<D3Q27Interactor>(lower, grid, noSlip, Interactor3D::SOLID),
                    std::make_shared<D3Q27Interactor>(upper, grid, noSlip, Interactor3D::SOLID)
                };
            },
            kernel, nuLB, *bcVisitor, init);
    }

    SPtr<MPIIOMigrationCoProcessor> checkpoints(const std::string &path, double step)
    {
        return flow_case::checkpoints(grid, kernel, bcProcessor, path, step);
    }

    void run(int lastStep, const std::vector<SPtr<CoProcessor>> &coProcessors)
    {
        flow_case::run(grid, connected, nuLB, lastStep, coProcessors);
    }

    std::vector<SPtr<Block3D>> ownBlocks() const { return flow_case::ownBlocks(*grid); }
};

const std::string parabola = std::to_string(force / (2.0 * nuLB)) + "*x3*(" + std::to_string(H) + "-x3)";
// a disturbance along x1 that decays during the window
const std::string disturbed = parabola + "*(1+0.3*sin(x1*2*_pi/12))";

//////////////////////////////////////////////////////////////////////////
// steady channel

struct SteadyCase {
    const char *name;
    int options;
    double interval;
};

class TimeAveragedSteadyChannel : public ::testing::TestWithParam<SteadyCase>
{
protected:
    //! One channel at the steady state of the analytic profile for all cases; each case averages
    //! over the next steps. (The field is held, not run: the forced solver does not keep the mass
    //! of the channel to 1e-12 over a window.)
    static Channel &channel()
    {
        static Channel *c = [] {
            auto *ch = new Channel;
            ch->freshStart(parabola);
            return ch;
        }();
        return *c;
    }
};

TEST_P(TimeAveragedSteadyChannel, MeansAreTheFieldAndMomentsVanish)
{
    const SteadyCase c = GetParam();
    Channel &ch        = channel();
    const int t0       = static_cast<int>(ch.grid->getTimeStep());
    auto schedule      = std::make_shared<UbScheduler>(c.interval, t0 + 1, t0 + 20);
    auto tav           = std::make_shared<TAV>(ch.grid, freshDir(std::string("steady_") + c.name),
                                     WbWriterVtkXmlBinary::getInstance(), schedule, comm(), c.options);
    for (int step = t0 + 1; step <= t0 + 20; ++step) tav->process(step);
    ch.grid->setTimeStep(t0 + 20);

    const double samples = std::floor(19.0 / c.interval) + 1.0;
    double vmax          = 0.0;
    for (const auto &block : ch.ownBlocks()) {
        const DataSet3D &ds = *block->getKernel()->getDataSet();
        // arrays of other cases stay in the data sets: only those of the options count
        auto get = [&](int option, SPtr<AverageValuesArray3D> a) {
            EXPECT_TRUE(a || !(c.options & option));
            return (c.options & option) ? a : nullptr;
        };
        const auto den = get(TAV::Density, ds.getAverageDensity()), vel = get(TAV::Velocity, ds.getAverageVelocity());
        const auto flu = get(TAV::Fluctuations, ds.getAverageFluktuations());
        const auto tri = get(TAV::Triplecorrelations, ds.getAverageTripleCorrelations());
        for (const auto &a : { den, vel, flu, tri })
            if (a) {
                EXPECT_EQ((*a)(TAV::countSlot, 0, 0, a->getNX4() - 1), samples);
            }
        SPtr<DistributionArray3D> d = block->getKernel()->getDataSet()->getFdistributions();
        for (int z = 1; z <= 4; ++z)
            for (int y = 1; y <= 4; ++y)
                for (int x = 1; x <= 4; ++x) {
                    LBMReal f[27], rho, vx[3];
                    d->getDistribution(f, x, y, z);
                    D3Q27System::calcCompMacroscopicValues(f, rho, vx[0], vx[1], vx[2]);
                    vmax = std::max(vmax, vx[0]);
                    if (den) {
                        ASSERT_NEAR((*den)(0, x, y, z), rho, 1e-12);
                        ASSERT_LT(std::fabs((*den)(1, x, y, z)), 1e-12);
                    }
                    for (int i = 0; vel && i < 3; ++i) ASSERT_NEAR((*vel)(i, x, y, z), vx[i], 1e-12) << i;
                    for (int k = 0; flu && k < 6; ++k) ASSERT_LT(std::fabs((*flu)(k, x, y, z)), 1e-12) << k;
                    for (int k = 0; tri && k < 10; ++k) ASSERT_LT(std::fabs((*tri)(k, x, y, z)), 1e-12) << k;
                }
    }
    if (!ch.ownBlocks().empty()) {
        EXPECT_GT(vmax, 0.009);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TimeAveragedValuesCoProcessor, TimeAveragedSteadyChannel,
    ::testing::Values(SteadyCase{ "density_every_step", TAV::Density, 1.0 },
                      SteadyCase{ "velocity_every_step", TAV::Velocity, 1.0 },
                      SteadyCase{ "fluctuations_every_step", TAV::Velocity | TAV::Fluctuations, 1.0 },
                      SteadyCase{ "all_every_step", everyOption, 1.0 },
                      SteadyCase{ "density_interval_5", TAV::Density, 5.0 },
                      SteadyCase{ "velocity_interval_5", TAV::Velocity, 5.0 },
                      SteadyCase{ "fluctuations_interval_5", TAV::Velocity | TAV::Fluctuations, 5.0 },
                      SteadyCase{ "all_interval_5", everyOption, 5.0 }),
    [](const ::testing::TestParamInfo<SteadyCase> &i) { return std::string(i.param.name); });

//////////////////////////////////////////////////////////////////////////
// unsteady channel: files

//! Point data of a parallel file by point coordinates.
std::map<std::array<double, 3>, std::map<std::string, double>> pointValues(const VtkRead &r)
{
    std::map<std::array<double, 3>, std::map<std::string, double>> values;
    for (std::size_t i = 0; i < r.points.size(); ++i)
        for (const auto &array : r.pointData) values[r.points[i]][array.first] = array.second.values[i];
    return values;
}

//! Averages with planes of the disturbed channel over steps 11 to 30, at the given interval,
//! into path; with a checkpoint path, the run stops at 20 with a checkpoint and a second channel
//! restarts from it and finishes the window.
void averageDisturbedChannel(const std::string &path, double interval, const std::string &checkpointPath = "")
{
    std::vector<double> coords{ 0.0, H }, bounds{ 0.0, 0.0, 0.0, 12.0, 4.0, H };
    auto makeTav = [&](Channel &ch) {
        return std::make_shared<TAV>(ch.grid, path, WbWriterVtkXmlBinary::getInstance(),
                                     std::make_shared<UbScheduler>(interval, 11.0, 30.0), comm(), everyOption,
                                     std::vector<int>{ 0 }, coords, bounds, true);
    };
    if (checkpointPath.empty()) {
        Channel ch;
        ch.freshStart(disturbed);
        ch.run(30, { makeTav(ch) });
        return;
    }
    {
        Channel ch;
        ch.freshStart(disturbed);
        // averages first: the checkpoint of step 20 holds the sample of step 20
        ch.run(20, { makeTav(ch), ch.checkpoints(checkpointPath, 20.0) });
    }
    Channel ch;
    SPtr<MPIIOMigrationCoProcessor> reader = ch.checkpoints(checkpointPath, 20.0);
    reader->setBCVisitor(ch.bcVisitor);
    reader->restart(20);
    ch.run(30, { makeTav(ch) });
}

void expectSameFiles(const std::string &path, const std::string &reference, int step)
{
    const std::string table    = "/tav/tav" + std::to_string(step) + ".csv";
    const std::string expected = readFile(reference + table);
    ASSERT_FALSE(expected.empty()) << "no table " << reference + table;
    EXPECT_EQ(readFile(path + table), expected);
    const std::string pvtu = "/tav/tav" + std::to_string(step) + ".pvtu";
    const VtkRead a = vtkRead("pxml", path + pvtu), b = vtkRead("pxml", reference + pvtu);
    ASSERT_TRUE(a.ok) << a.errors;
    ASSERT_TRUE(b.ok) << b.errors;
    ASSERT_EQ(a.points.size(), b.points.size());
    EXPECT_TRUE(pointValues(a) == pointValues(b)) << "averages differ";
}

const std::string processCountReference = "tav_flow_reference_np1";

// The 1-process run writes the reference that the 3-process run compares with; both check
// that VTK reads every array of the output.
TEST(TimeAveragedValuesCoProcessor, SameAveragesOnAnyProcessCount)
{
    const bool reference   = processes() == 1;
    const std::string path = reference ? processCountReference : freshDir("process_count");
    if (reference && comm()->isRoot()) fs::remove_all(path);
    averageDisturbedChannel(path, 1.0);
    if (!comm()->isRoot()) return;

    const VtkRead r = vtkRead("pxml", path + "/tav/tav30.pvtu");
    ASSERT_TRUE(r.ok) << r.errors;
    EXPECT_EQ(r.points.size(), 12u * 4u * 8u);
    const std::vector<std::string> names = TAV::dataNames(everyOption);
    EXPECT_EQ(names.size(), 2u + 2u + 3u + 6u + 10u);
    EXPECT_EQ(r.pointData.size(), names.size()); // distinct names, one array each
    for (const std::string &name : names) {
        ASSERT_EQ(r.pointData.count(name), 1u) << name;
        EXPECT_EQ(r.pointData.at(name).values.size(), r.points.size()) << name;
    }
    // the disturbance leaves fluctuations and a mean flow in x1
    double vxx = 0.0, vx = 0.0;
    for (std::size_t i = 0; i < r.points.size(); ++i) {
        vxx = std::max(vxx, r.pointData.at("taVxx").values[i]);
        vx  = std::max(vx, r.pointData.at("taVx").values[i]);
    }
    EXPECT_GT(vxx, 1e-9);
    EXPECT_GT(vx, 0.005);
    std::string header;
    {
        std::ifstream in(path + "/tav/tav30.csv");
        std::getline(in, header);
        int rows = 0;
        std::string line;
        while (std::getline(in, line)) ++rows;
        EXPECT_EQ(rows, 8);
    }
    EXPECT_EQ(header, "z;Rho;RhoF;Vx;Vy;Vz;Vxx;Vyy;Vzz;Vxy;Vxz;Vyz;Vxxx;Vxxy;Vxxz;Vyyy;Vyyx;Vyyz;Vzzz;Vzzx;Vzzy;Vxyz");
    if (!reference) expectSameFiles(path, processCountReference, 30);
}

// The number of samples travels with the sums through the checkpoint: at interval 3 the window
// restarted at step 20 divides by the samples taken, as the uninterrupted run does.
TEST(TimeAveragedValuesCoProcessor, RestartInTheWindowGivesTheUninterruptedAverages)
{
    const std::string whole = freshDir("whole"), restarted = freshDir("restarted");
    averageDisturbedChannel(whole, 3.0);
    averageDisturbedChannel(restarted, 3.0, freshDir("checkpoint"));
    if (comm()->isRoot()) expectSameFiles(restarted, whole, 29);
}
} // namespace
