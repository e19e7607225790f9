// Time averages over a window: prescribed velocity sequences against moments computed here,
// a steady channel, plane averages split over processes, the files read back through VTK, a
// restart in the middle of the window, and the same averages on 1 and 3 processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>

#include "BoundaryConditions/BCArray3D.h"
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
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"
#include "basics/writer/WbWriterVtkXmlBinary.h"
#include "numerics/geometry3d/GbCuboid3D.h"

#include "../../basics/writer/VtkRead.h"
#include "TimeAveragedTestFiles.h"

namespace fs = std::filesystem;

namespace
{
using tav_test::comm;
using tav_test::freshDir;
using tav_test::readFile;
// Highest rank of the job, used by makeColumn to clip the ranks a test asks for; on 1 process it
// is 0, so the whole column lands on the root.
int lastRank() { return comm()->getNumberOfProcesses() - 1; }

// The comma expression sets the log level while the file's globals are initialised, before a test
// runs; the constant itself only holds true.
const bool quiet = (UbLog::reportingLevel() = logWARNING, true);

using TAV            = TimeAveragedValuesCoProcessor;
// The full set is accepted because each higher moment has the lower ones it needs;
// OptionsThatLackTheirMeansAreRefused below shows the subsets that are not.
const int allOptions = TAV::Density | TAV::Velocity | TAV::Fluctuations | TAV::Triplecorrelations;

// Returns the rows as numbers and the first line through header. Rows are split at ';' and
// converted with std::stod, which throws on a cell that is not a number. A file that cannot be
// opened gives no rows, so callers have to check the row count.
std::vector<std::vector<double>> readTable(const std::string &name, std::string &header)
{
    std::ifstream in(name);
    std::getline(in, header);
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<double> row;
        std::istringstream ls(line);
        std::string cell;
        while (std::getline(ls, cell, ';')) row.push_back(std::stod(cell));
        rows.push_back(row);
    }
    return rows;
}

// Blocks owned by this process, gathered over the levels in use. The result is empty on a process
// without blocks, which is normal here: a column may have fewer blocks than the job has processes.
std::vector<SPtr<Block3D>> localBlocks(const SPtr<Grid3D> &grid)
{
    std::vector<SPtr<Block3D>> blocks;
    // The test for level >= 0 ends the loop at once if the coarsest level is reported as negative.
    for (int level = grid->getCoarsestInitializedLevel(); level >= 0 && level <= grid->getFinestInitializedLevel();
         ++level)
        grid->getBlocks(level, comm()->getProcessID(), true, blocks);
    return blocks;
}

/// Blocks of 4^3 nodes at (0, 0, z) for z < nz, owned by the given ranks (clipped to the job).
SPtr<Grid3D> makeColumn(const std::vector<int> &ranks)
{
    // The grid gets no connectors and the solver never runs on it: the tests write the
    // distributions themselves, so the expected averages follow from known states alone.
    SPtr<Grid3D> grid = std::make_shared<Grid3D>(comm());
    grid->setDeltaX(1.0);
    grid->setBlockNX(4, 4, 4);
    // One block per entry of ranks: with node distance 1 and 4 nodes per block, two entries give a
    // cuboid of height 8.
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 4.0, 4.0, 4.0 * ranks.size()));
    grid->accept(gen);
    // Ranks are set before the kernel visitor runs, so that it meets the final owners. For
    // example, { 0, 2 } becomes 0 and 0 on 1 process, 0 and 1 on 2 processes, and stays 0 and 2 on
    // 3.
    for (std::size_t z = 0; z < ranks.size(); ++z)
        grid->getBlock(0, 0, static_cast<int>(z), 0)->setRank(std::min(ranks[z], lastRank()));
    auto kernel = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    kernel->setBCProcessor(std::make_shared<BCProcessor>());
    SetKernelBlockVisitor setKernel(kernel, 0.1, 1e12, 0.0);
    grid->accept(setKernel);
    return grid;
}

/// Every node of every local block at the equilibrium of the state that state(x, y, z) gives.
template <class F>
void prescribe(const SPtr<Grid3D> &grid, F state)
{
    // The loops start at index 0 and cover the whole array, so ghost nodes get a state as well; a
    // block's own nodes have indices 1 to 4. The ghost layer case depends on this, since it
    // averages index 0 too.
    for (const auto &block : localBlocks(grid)) {
        SPtr<DistributionArray3D> d = block->getKernel()->getDataSet()->getFdistributions();
        for (std::size_t z = 0; z < d->getNX3(); ++z)
            for (std::size_t y = 0; y < d->getNX2(); ++y)
                for (std::size_t x = 0; x < d->getNX1(); ++x) {
                    // state receives indices local to the block, not coordinates, so two blocks
                    // get the same values. A profile along the column has to be written
                    // separately, as the plane average test does.
                    const std::array<double, 4> s =
                        state(static_cast<int>(x), static_cast<int>(y), static_cast<int>(z));
                    LBMReal f[27];
                    // The order of a state is density, vx, vy, vz; the prescribed densities vary
                    // around 0, not around 1.
                    D3Q27System::calcCompFeq(f, s[0], s[1], s[2], s[3]);
                    d->setDistributionInv(f, x, y, z);
                }
    }
}

// Density of the distributions as they are now, not a time average. The files carry this momentary
// value as "Rho" beside the averages, so it has to be compared with the last prescribed state.
double macroscopicDensity(const SPtr<Block3D> &block, int x1, int x2, int x3)
{
    LBMReal f[27];
    block->getKernel()->getDataSet()->getFdistributions()->getDistribution(f, x1, x2, x3);
    LBMReal rho, vx, vy, vz;
    D3Q27System::calcCompMacroscopicValues(f, rho, vx, vy, vz);
    return rho;
}

//////////////////////////////////////////////////////////////////////////
// prescribed velocity sequence on one block

struct SequenceCase {
    // Serves both as the test's name suffix and as part of its output directory, so it must be
    // unique and use only letters, digits and underscores.
    const char *name;
    // Must be a whole number of at least 1: the test casts it to int as a loop increment, and 0.5
    // would become 0 and never end the loop.
    double interval;
    double end; // of the schedule; the window is [0, end]
    bool ghostLayer;
    bool skipEnd; // the calls jump over the end of the window (a step that is never due)
    bool ascii;   // writer of the pieces
};

class TimeAveragedSequence : public ::testing::TestWithParam<SequenceCase>
{};

// state of node (x, y, z) at step s: a different irregular sequence at every node
std::array<double, 4> sequenceState(int s, int x, int y, int z)
{
    // The argument depends on the step and on the node, so a mix-up of indices or of samples shows
    // up as a wrong moment. At step 0, node (1, 1, 1) has a = 0.11 + 0.05 = 0.16. The amplitudes
    // keep the velocities at a few hundredths, well below the lattice speed of sound.
    const double a = 0.37 * s + 0.11 * x + 0.05 * y * z;
    return { 0.002 * std::sin(1.3 * a), 0.02 * std::sin(a) + 0.004 * x, 0.015 * std::cos(0.7 * a + z),
             0.01 * std::sin(a * a * 0.1 + y) };
}

// Feeds known states to the coprocessor, then recomputes the moments directly from the same states
// and compares them with the arrays in the data set. Those arrays in turn serve as the reference
// for the written file.
TEST_P(TimeAveragedSequence, MeanVarianceAndThirdMomentsOfEveryNode)
{
    const SequenceCase c = GetParam();
    SPtr<Grid3D> grid    = makeColumn({ 0 });
    SPtr<Block3D> block  = grid->getBlock(0, 0, 0, 0);
    const bool owner     = block->getRank() == comm()->getProcessID();
    // One solid node inside the block: it must stay out of the averages, keep zeros in the arrays
    // and be absent from the file.
    if (owner) block->getKernel()->getBCProcessor()->getBCArray()->setSolid(2, 3, 1);

    auto schedule          = std::make_shared<UbScheduler>(c.interval, 0.0, c.end);
    const std::string path = freshDir(std::string("sequence_") + c.name);
    WbWriter *writer       = c.ascii ? static_cast<WbWriter *>(WbWriterVtkXmlASCII::getInstance())
                                     : static_cast<WbWriter *>(WbWriterVtkXmlBinary::getInstance());
    TAV tav(grid, path, writer, schedule, comm(), allOptions);
    tav.setWithGhostLayer(c.ghostLayer);
    EXPECT_EQ(tav.getWithGhostLayer(), c.ghostLayer);

    // the samples this test expects: the due steps of the window
    std::vector<int> sampled;
    const int last = static_cast<int>(schedule->getMaxEnd());
    // With interval 3 and end 12 this gives 0, 3, 6, 9, 12; with skipEnd the 12 is dropped and 4
    // samples remain.
    for (int s = 0; s <= last; s += static_cast<int>(c.interval))
        if (!(c.skipEnd && s == last)) sampled.push_back(s);
    // For an end of 12 the skipping case makes its last call at 15. That call must close the
    // window without adding a sample, and the files carry its number.
    const int lastCall = c.skipEnd ? last + 3 : last;
    for (int s = 0; s <= lastCall; ++s) {
        if (c.skipEnd && s >= last && s < lastCall) continue;
        // The state changes at each call, also at steps that are not due, so a sample taken at a
        // wrong step would alter the moments.
        prescribe(grid, [s](int x, int y, int z) { return sequenceState(s, x, y, z); });
        tav.process(s);
    }
    // a later due step adds nothing to the finished values
    tav.process(lastCall + c.interval);
    // All processes take part in the process() calls above; only afterwards may those without the
    // block leave, as they have no data set to inspect.
    if (!owner) return;

    const DataSet3D &ds = *block->getKernel()->getDataSet();
    const auto &den     = *ds.getAverageDensity();
    const auto &vel     = *ds.getAverageVelocity();
    const auto &flu     = *ds.getAverageFluktuations();
    const auto &tri     = *ds.getAverageTripleCorrelations();
    for (const auto *a : { &den, &vel, &flu, &tri }) {
        // Each array carries its own sample count and finished flag, stored among its values at x1
        // = x2 = 0 and the last x3 index. The node loop below stops at index 4 and does not read
        // them.
        EXPECT_EQ((*a)(TAV::countSlot, 0, 0, a->getNX4() - 1), static_cast<double>(sampled.size()));
        EXPECT_EQ((*a)(TAV::finishedSlot, 0, 0, a->getNX4() - 1), 1.0);
    }
    // The ghost layer adds index 0 to the averaged nodes while the upper limit stays 4, which
    // gives 5 instead of 4 nodes in each direction.
    const int lower  = c.ghostLayer ? 0 : 1;
    // Absolute tolerance: deviations of about 0.01 give third moments of about 1e-6, so roughly
    // eight digits are still checked there.
    const double tol = 1e-14;
    for (int z = 0; z <= 4; ++z)
        for (int y = 0; y <= 4; ++y)
            for (int x = 0; x <= 4; ++x) {
                const bool counted = x >= lower && y >= lower && z >= lower && !(x == 2 && y == 3 && z == 1);
                if (!counted) {
                    // Uncounted nodes must still hold exact zeros, so the comparison has no
                    // tolerance.
                    for (int k = 0; k < 10; ++k) ASSERT_EQ(tri(k, x, y, z), 0.0) << x << y << z;
                    ASSERT_EQ(vel(0, x, y, z), 0.0);
                    continue;
                }
                // two passes over the samples: means, then central moments
                std::vector<std::array<double, 4>> v;
                for (int s : sampled) v.push_back(sequenceState(s, x, y, z));
                const double n = static_cast<double>(v.size());
                double m[4]    = { 0, 0, 0, 0 };
                for (const auto &q : v)
                    for (int i = 0; i < 4; ++i) m[i] += q[i] / n;
                // Mean product of the deviations of the listed components: { 0, 0 } is the density
                // variance, { 1, 2 } the covariance of vx and vy. It divides by n, not n - 1, as
                // the averages are moments over the window and not estimates from a sample.
                auto central = [&](std::initializer_list<int> idx) {
                    double sum = 0.0;
                    for (const auto &q : v) {
                        double p = 1.0;
                        for (int i : idx) p *= q[i] - m[i];
                        sum += p;
                    }
                    return sum / n;
                };
                SCOPED_TRACE(::testing::Message() << "node " << x << "," << y << "," << z);
                EXPECT_NEAR(den(0, x, y, z), m[0], tol);
                EXPECT_NEAR(den(1, x, y, z), central({ 0, 0 }), tol);
                // Shifted by one because m[0] is the mean density.
                for (int i = 0; i < 3; ++i) EXPECT_NEAR(vel(i, x, y, z), m[i + 1], tol);
                // The order is the storage order of the array: xx, yy, zz, xy, xz, yz, with 1 to 3
                // standing for the velocity components.
                const int pairs[6][2] = { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 1, 2 }, { 1, 3 }, { 2, 3 } };
                for (int k = 0; k < 6; ++k)
                    EXPECT_NEAR(flu(k, x, y, z), central({ pairs[k][0], pairs[k][1] }), tol) << "fluctuation " << k;
                // Storage order again: xxx, xxy, xxz, yyy, yyx, yyz, zzz, zzx, zzy, xyz. A change
                // of the layout has to be made here as well.
                const int triples[10][3] = { { 1, 1, 1 }, { 1, 1, 2 }, { 1, 1, 3 }, { 2, 2, 2 }, { 2, 2, 1 },
                                             { 2, 2, 3 }, { 3, 3, 3 }, { 3, 3, 1 }, { 3, 3, 2 }, { 1, 2, 3 } };
                for (int k = 0; k < 10; ++k)
                    EXPECT_NEAR(tri(k, x, y, z), central({ triples[k][0], triples[k][1], triples[k][2] }), tol)
                        << "triple " << k;
            }

    // the piece holds every array of every counted node, as the data set does
    ASSERT_TRUE(comm()->isRoot());
    const VtkRead r = vtkRead("pxml", path + "/tav/tav" + std::to_string(lastCall) + ".pvtu");
    ASSERT_TRUE(r.ok) << r.errors;
    // 5^3 = 125 or 4^3 = 64 nodes, less the solid one.
    EXPECT_EQ(r.points.size(), (c.ghostLayer ? 125u : 64u) - 1u);
    const std::vector<std::string> names = TAV::dataNames(allOptions);
    ASSERT_EQ(r.pointData.size(), names.size());
    for (std::size_t i = 0; i < r.points.size(); ++i) {
        // node (x, y, z) lies at (x - 0.5, y - 0.5, z - 0.5)
        const int x = static_cast<int>(std::lround(r.points[i][0] + 0.5));
        // Rounding recovers the index even if a coordinate comes back slightly low: 1.4999 + 0.5
        // would be cut to 1, but rounds to 2.
        const int y = static_cast<int>(std::lround(r.points[i][1] + 0.5));
        const int z = static_cast<int>(std::lround(r.points[i][2] + 0.5));
        // Follows the order of TAV::dataNames: level 0, the momentary density, then the 2, 3, 6
        // and 10 values of the four arrays, 23 in all. getNX1() is the number of quantities, as
        // the first index selects the quantity.
        std::vector<double> expected{ 0.0, macroscopicDensity(block, x, y, z) };
        for (const auto *a : { &den, &vel, &flu, &tri })
            for (std::size_t k = 0; k < a->getNX1(); ++k) expected.push_back((*a)(k, x, y, z));
        for (std::size_t n = 0; n < names.size(); ++n) {
            ASSERT_EQ(r.pointData.count(names[n]), 1u) << names[n];
            const double v = r.pointData.at(names[n]).values[i];
            // Binary output must return the identical double; text output is allowed a relative
            // error of 1e-5. An expected 0 leaves no tolerance in either format.
            EXPECT_NEAR(v, expected[n], c.ascii ? 1e-5 * std::fabs(expected[n]) : 0.0) << names[n];
        }
    }
}

// Between them the cases cover sampling at each step and with gaps, both writers, the ghost layer,
// and a window whose end is never called.
INSTANTIATE_TEST_SUITE_P(TimeAveragedValuesCoProcessor, TimeAveragedSequence,
                         ::testing::Values(SequenceCase{ "every_step", 1.0, 9.0, false, false, false },
                                           SequenceCase{ "interval_3_ascii", 3.0, 12.0, false, false, true },
                                           SequenceCase{ "interval_5_with_ghost_layer", 5.0, 20.0, true, false, false },
                                           SequenceCase{ "interval_3_end_skipped", 3.0, 12.0, false, true, false }),
                         [](const ::testing::TestParamInfo<SequenceCase> &i) { return std::string(i.param.name); });

TEST(TimeAveragedValuesCoProcessor, OptionsThatLackTheirMeansAreRefused)
{
    SPtr<Grid3D> grid = makeColumn({ 0 });
    auto s            = std::make_shared<UbScheduler>(1.0, 0.0, 2.0);
    // The casts give all elements the type int, which the braced list needs to deduce a single
    // type. The constructor itself has to throw; no step is processed.
    for (int options :
         { int(TAV::Fluctuations), TAV::Velocity | TAV::Triplecorrelations, int(TAV::Triplecorrelations), 16 })
        EXPECT_THROW(TAV(grid, freshDir("refused"), WbWriterVtkXmlBinary::getInstance(), s, comm(), options),
                     UbException)
            << options;
}

// Options 0: no arrays, pieces with only "level" and "Rho", a table with only its header.
TEST(TimeAveragedValuesCoProcessor, NoOptionsWritesOnlyLevelAndDensity)
{
    SPtr<Grid3D> grid = makeColumn({ 0, 1 });
    prescribe(grid, [](int, int, int) { return std::array<double, 4>{ 0.0, 0.01, 0.0, 0.0 }; });
    const std::string path = freshDir("no_options");
    std::vector<double> coords{ 0.0, 8.0 }, bounds{ 0.0, 0.0, 0.0, 4.0, 4.0, 8.0 };
    // The arguments after the options are the levels of the plane averages, a start and end in x3
    // per level, the bounding box, and whether the 3D files are written too.
    TAV tav(grid, path, WbWriterVtkXmlBinary::getInstance(), std::make_shared<UbScheduler>(1.0, 0.0, 1.0), comm(), 0,
            { 0 }, coords, bounds, true);
    tav.process(0);
    tav.process(1);
    // Checked on each process before the root alone reads the files.
    for (const auto &b : localBlocks(grid)) EXPECT_FALSE(b->getKernel()->getDataSet()->getAverageVelocity());
    if (comm()->isRoot()) {
        const VtkRead r = vtkRead("pxml", path + "/tav/tav1.pvtu");
        ASSERT_TRUE(r.ok) << r.errors;
        EXPECT_EQ(r.pointData.size(), 2u);
        EXPECT_EQ(r.pointData.count("level") + r.pointData.count("Rho"), 2u);
        EXPECT_EQ(readFile(path + "/tav/tav1.csv"), "z\n");
    }
}

// A NaN on one process ends the close of the window with an error on every process.
TEST(TimeAveragedValuesCoProcessor, NanOnOneProcessFailsEverywhere)
{
    // The second block goes to the highest rank available up to 2, so with several processes the
    // error arises away from the root.
    SPtr<Grid3D> grid       = makeColumn({ 0, 2 });
    const SPtr<Block3D> bad = grid->getBlock(0, 0, 1, 0);
    const bool owner        = bad->getRank() == comm()->getProcessID();
    TAV tav(grid, freshDir("nan"), WbWriterVtkXmlBinary::getInstance(), std::make_shared<UbScheduler>(1.0, 0.0, 1.0),
            comm(), TAV::Velocity);
    prescribe(grid, [](int, int, int) { return std::array<double, 4>{ 0.0, 0.01, 0.0, 0.0 }; });
    // The first sample is clean, so the exception can only come from step 1, the last of the
    // window.
    tav.process(0);
    if (owner) {
        auto d = bad->getKernel()->getDataSet()->getFdistributions();
        LBMReal f[27];
        d->getDistribution(f, 3, 2, 1);
        // A single bad population is enough: density and velocity are sums over all 27, so the
        // velocity of node (3, 2, 1) becomes NaN.
        f[D3Q27System::E] = std::numeric_limits<double>::quiet_NaN();
        d->setDistributionInv(f, 3, 2, 1);
    }
    // Each process must leave process() through an exception. The owner's message names the block
    // and node, while the others only learn that another process failed.
    try {
        tav.process(1);
        FAIL() << "no exception";
    } catch (const UbException &e) {
        const std::string what = e.what();
        const bool alone       = bad->getRank() == 0 && comm()->getNumberOfProcesses() == 1;
        if (owner || alone)
            EXPECT_NE(what.find("not a number (nan) or infinite in block="), std::string::npos) << what;
        else
            EXPECT_NE(what.find("failed on another process"), std::string::npos) << what;
        if (owner) {
            EXPECT_NE(what.find(", node=3,2,1"), std::string::npos) << what;
        }
    }
}

//////////////////////////////////////////////////////////////////////////
// plane averages

// vx = z/1000 at every node of a column of 4 blocks, two blocks on each of 2 processes. The
// slab bounds lie on the node rows: each slab holds exactly the row on its lower bound.
TEST(TimeAveragedValuesCoProcessor, PlaneAverageOfALinearProfileGivesOneRowPerSlab)
{
    // On 2 processes the root owns the lowest and the highest block, so its rows are not
    // contiguous and the table is right only if the sums of both processes are merged by slab.
    SPtr<Grid3D> grid = makeColumn({ 0, 1, 1, 0 });
    prescribe(grid, [](int, int, int) { return std::array<double, 4>{ 0.0, 0.0, 0.0, 0.0 }; });
    for (const auto &block : localBlocks(grid)) {
        SPtr<DistributionArray3D> d = block->getKernel()->getDataSet()->getFdistributions();
        for (int z = 0; z < 6; ++z)
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 6; ++x) {
                    LBMReal f[27];
                    // Uses the physical x3 of the node, so the profile continues across blocks:
                    // node 1 of the second block lies at 4.5 and gets vx = 0.0045.
                    D3Q27System::calcCompFeq(f, 0.0, 0.001 * grid->getNodeCoordinates(block, x, y, z)[2], 0.0, 0.0);
                    d->setDistributionInv(f, x, y, z);
                }
    }
    const std::string path = freshDir("plane");
    // nodes at x3 = 0.5 .. 15.5; an empty second entry (end not above start) adds no row
    std::vector<double> coords{ 0.5, 16.5, 3.0, 3.0 }, bounds{ 0.0, 0.0, 0.0, 4.0, 4.0, 16.0 };
    // Level 0 is listed twice, once for each start and end pair in coords. The final false turns
    // off the 3D files, which the check for a missing pvtu confirms.
    TAV tav(grid, path, WbWriterVtkXmlBinary::getInstance(), std::make_shared<UbScheduler>(1.0, 0.0, 2.0), comm(),
            TAV::Velocity | TAV::Fluctuations, { 0, 0 }, coords, bounds, false);
    // The field does not change between the three samples, so the fluctuation columns must vanish.
    for (int s = 0; s <= 2; ++s) tav.process(s);
    if (!comm()->isRoot()) return;
    EXPECT_FALSE(fs::exists(path + "/tav/tav2.pvtu"));
    std::string header;
    const auto rows = readTable(path + "/tav/tav2.csv", header);
    EXPECT_EQ(header, "z;Vx;Vy;Vz;Vxx;Vyy;Vzz;Vxy;Vxz;Vyz");
    ASSERT_EQ(rows.size(), 16u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 10u);
        // The first slab runs from 0.5 to 1.5 and is listed at 1.0, but its mean is 0.0005, the
        // value of the row at 0.5. If the row at 1.5 counted as well, the mean would be 0.001.
        EXPECT_EQ(rows[i][0], 1.0 + static_cast<double>(i)); // middle of the slab
        // The largest value is 0.0155, for which 1e-17 is only a few units in the last place of a
        // double, so the table has to keep practically full precision.
        EXPECT_NEAR(rows[i][1], 0.001 * (0.5 + static_cast<double>(i)), 1e-17) << "row " << i;
        for (int k = 2; k < 10; ++k) EXPECT_NEAR(rows[i][k], 0.0, 1e-17) << "row " << i << " column " << k;
    }
}

TEST(TimeAveragedValuesCoProcessor, PlaneLevelsWithoutTheirCoordinatesFailEverywhere)
{
    SPtr<Grid3D> grid = makeColumn({ 0, 1 });
    std::vector<double> coords{ 0.0, 8.0 }, bounds{ 0.0, 0.0, 0.0, 4.0, 4.0, 8.0 };
    // Two levels need four coordinates, but coords holds only one pair. The constructor accepts
    // this; the error is expected from process().
    TAV tav(grid, freshDir("plane_mismatch"), WbWriterVtkXmlBinary::getInstance(),
            std::make_shared<UbScheduler>(1.0, 0.0, 0.0), comm(), TAV::Velocity, { 0, 0 }, coords, bounds, false);
    try {
        // The window consists of step 0 alone, so this one call both samples and closes it, and it
        // must throw on each process, not just on the root.
        tav.process(0);
        FAIL() << "no exception";
    } catch (const UbException &e) {
        EXPECT_NE(std::string(e.what()).find("Number of levels coordinates don't match number of levels!"),
                  std::string::npos);
    }
}
} // namespace
