// Wall densities of the channel of StatisticsTestChannel.h at rest with a raised density.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "CoProcessors/PressureCoefficientCoProcessor.h"
#include "basics/utilities/UbException.h"

#include "StatisticsTestChannel.h"

namespace
{
using namespace stats_test;

// The comma expression sets the log level during static initialisation, before any test runs. The
// variable exists only to trigger that.
const bool quiet = (UbLog::reportingLevel() = logWARNING, true);

// The numbers go to the scheduler as interval, begin and end. The end must be a due step, as 13 =
// 4 + 3 * 3 is, because the result files are looked up under it. The name becomes part of the test
// name and the directory, so it may hold only letters, digits and underscores.
struct SampleCase {
    const char *name;
    double interval, begin, end;
};

class PressureCoefficientSamples : public ::testing::TestWithParam<SampleCase>
{};

// The mean divides the sum by the samples taken, whatever the interval and the begin.
TEST_P(PressureCoefficientSamples, MeanOfAConstantDensityIsTheDensity)
{
    const SampleCase c = GetParam();
    Channel ch({ 2, { 1.0, 0.0, 0.0 }, true, 1.0, 0.05 });
    ch.U = 0.0;
    ch.freshStart();
    // the density value of the macroscopic functions: the deviation from 1
    const double rho = 0.02;
    InitDistributionsBlockVisitor init;
    init.setRho(rho);
    // Runs after freshStart so that the uniform density replaces the state set up there.
    ch.grid->accept(init);
    const std::string prefix = freshDir(std::string("pc_") + c.name) + "/pc";
    PressureCoefficientCoProcessor pc(ch.grid, std::make_shared<UbScheduler>(c.interval, c.begin, c.end),
                                      std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 9.0, 9.0, 1.0), prefix, comm());
    pc.addInteractor(ch.lower);
    pc.addInteractor(ch.upper); // outside the cuboid: no nodes
    // Offers every step and leaves the choice to the scheduler. interval_5 takes 0, 5, 10, 15 and
    // 20, so the sum is 5 * 0.02 = 0.1 and the mean 0.1 / 5 = 0.02. Dividing by the 20 steps
    // instead would give 0.005.
    for (int step = 0; step <= c.end; ++step) pc.process(step);
    if (!comm()->isRoot()) return;

    std::ifstream in(prefix + std::to_string(int(c.end)) + ".csv");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "x1;x2;x3;rho");
    int rows = 0;
    while (std::getline(in, line)) {
        // The separators become blanks so that the stream operators can read the four numbers.
        std::replace(line.begin(), line.end(), ';', ' ');
        std::istringstream values(line);
        double x1, x2, x3, r;
        values >> x1 >> x2 >> x3 >> r;
        EXPECT_NEAR(x3, 0.5, 1e-12);
        EXPECT_NEAR(r, rho, 1e-5) << "sum over the samples divided by their number";
        ++rows;
    }
    EXPECT_EQ(rows, wallNodes * wallNodes);
    std::ifstream bin(prefix + std::to_string(int(c.end)) + ".bin", std::ios::binary | std::ios::ate);
    // The stream was opened at its end, so the position is the file size: 32 bytes for each node
    // of the lower wall.
    EXPECT_EQ(bin.tellg(), std::streamoff(32 * wallNodes * wallNodes));
}

INSTANTIATE_TEST_SUITE_P(PressureCoefficientCoProcessor, PressureCoefficientSamples,
                         ::testing::Values(SampleCase{ "every_step", 1, 0, 12 }, SampleCase{ "interval_5", 5, 0, 20 },
                                           SampleCase{ "interval_3_from_4", 3, 4, 13 }),
                         [](const ::testing::TestParamInfo<SampleCase> &i) { return std::string(i.param.name); });

TEST(PressureCoefficientCoProcessor, MissingOrTruncatedFileIsRefused)
{
    Channel ch({ 2, { 1.0, 0.0, 0.0 }, true, 1.0, 0.05 });
    ch.freshStart();
    const std::string prefix = freshDir("pc_read") + "/pc";
    PressureCoefficientCoProcessor pc(ch.grid, std::make_shared<UbScheduler>(1, 0, 10),
                                      std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 9.0, 9.0, 1.0), prefix, comm());
    // The reads below run on the root alone.
    if (!comm()->isRoot()) return;
    EXPECT_THROW(pc.readValues(3), UbException);
    // Ten bytes are less than one 32-byte record.
    std::ofstream(prefix + "3.bin", std::ios::binary) << "0123456789";
    EXPECT_THROW(pc.readValues(3), UbException);
}

// A missing file gives an empty string. Two missing files would therefore compare equal, which is
// why the restart test also checks that the text is not empty.
std::string fileText(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The sums of a window that a checkpoint cuts are stored at the checkpoint's step; a run restarted
// there goes on with them and ends with the uninterrupted run's files, byte for byte.
TEST(PressureCoefficientCoProcessor, RestartInsideTheWindowContinuesTheSums)
{
    const ChannelSetup couette{ 2, { 1.0, 0.0, 0.0 }, true, 1.0, 0.05 };
    const std::string disturbance = "*(1+0.3*sin(x1*2*_pi/8))";
    // Builds the same setup for all three runs, sampling every step from 10 to 40. Only the prefix
    // of the files differs.
    const auto coProcessor        = [](Channel &ch, const std::string &prefix) {
        auto pc = std::make_shared<PressureCoefficientCoProcessor>(
            ch.grid, std::make_shared<UbScheduler>(1, 10, 40),
            std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 9.0, 9.0, 1.0), prefix, comm());
        pc->addInteractor(ch.lower);
        return pc;
    };
    const std::string whole = freshDir("pc_whole") + "/pc", split = freshDir("pc_split") + "/pc",
                      cp = freshDir("pc_cp");
    {
        Channel ch(couette);
        ch.freshStart(disturbance);
        ch.run(40, { coProcessor(ch, whole) });
    }
    {
        Channel ch(couette);
        ch.freshStart(disturbance);
        SPtr<MPIIOMigrationCoProcessor> checkpoints = ch.checkpoints(cp, 25.0);
        auto pc                                     = coProcessor(ch, split);
        // Due once, at step 25, the step of the checkpoint. The stored sums and the stored flow
        // must belong to the same step.
        pc->setCheckpointSchedule(std::make_shared<UbScheduler>(25.0, 25.0, 25.0));
        ch.run(25, { pc, checkpoints });
    }
    {
        Channel ch(couette);
        ch.restart(cp, 25);
        auto pc = coProcessor(ch, split);
        // Has to come before the run. It picks up the file of step 25 under the prefix shared with
        // the interrupted run. That holds the 16 samples of steps 10 to 25, and steps 26 to 40 add
        // 15 more, giving the 31 of the whole run.
        pc->readValues(25);
        ch.run(40, { pc });
    }
    if (!comm()->isRoot()) return;
    for (const char *ext : { ".csv", ".bin" }) {
        const std::string a = fileText(whole + "40" + ext), b = fileText(split + "40" + ext);
        EXPECT_FALSE(a.empty()) << ext;
        EXPECT_EQ(a, b) << ext;
    }
}

// Sums read back go to the nodes at their positions, in whatever order the file holds them (a
// restart on another number of processes gathers the nodes in another order).
TEST(PressureCoefficientCoProcessor, RestoredSumsFollowTheirNodes)
{
    Channel ch({ 2, { 1.0, 0.0, 0.0 }, true, 1.0, 0.05 });
    ch.freshStart();
    InitDistributionsBlockVisitor init;
    // The density varies along x1 and x2, so sums handed to the wrong nodes would change the
    // table.
    init.setRho("0.01*(1+sin(x1*2*_pi/8)+x2/8)");
    ch.grid->accept(init);
    const std::string a = freshDir("pc_order_a") + "/pc", b = freshDir("pc_order_b") + "/pc";
    const auto coProcessor = [&](const std::string &prefix) {
        auto pc = std::make_shared<PressureCoefficientCoProcessor>(
            ch.grid, std::make_shared<UbScheduler>(1, 1, 10),
            std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 9.0, 9.0, 1.0), prefix, comm());
        pc->addInteractor(ch.lower);
        pc->setCheckpointSchedule(std::make_shared<UbScheduler>(5.0, 5.0, 5.0));
        return pc;
    };
    auto first = coProcessor(a);
    // The flow is not advanced between the calls, so each step adds the same sample. Step 5 stores
    // the sums of five samples, step 10 writes the result of ten.
    for (int step = 1; step <= 10; ++step) first->process(step);
    if (comm()->isRoot()) {
        // the records of step 5 in reverse order
        const std::string raw = fileText(a + "5.bin");
        ASSERT_EQ(raw.size(), 32u * wallNodes * wallNodes);
        std::string reversed;
        std::filesystem::create_directories(std::filesystem::path(b).parent_path());
        // Copies whole records from the back: 96 bytes would be taken at offsets 64, 32 and 0. The
        // condition r >= 32 keeps the unsigned offset from wrapping below zero.
        for (std::size_t r = raw.size(); r >= 32; r -= 32) reversed += raw.substr(r - 32, 32);
        std::ofstream(b + "5.bin", std::ios::binary) << reversed;
    }
    // All processes go on to read, so the root must have finished the reversed file first.
    comm()->barrier();
    auto second = coProcessor(b);
    second->readValues(5);
    // Starts at 6 because the sums read back already contain step 5.
    for (int step = 6; step <= 10; ++step) second->process(step);
    if (!comm()->isRoot()) return;
    EXPECT_EQ(fileText(b + "10.csv"), fileText(a + "10.csv"));
}
} // namespace
