// The converter: a per-process checkpoint of 2 processes, the second without blocks, becomes a
// checkpoint by global ID from which 3 processes restart and reach the distributions and time
// averages of the uninterrupted 2-process run bit for bit.
#include <gtest/gtest.h>

#include <filesystem>

#include "CheckpointTestHelpers.h"
#include "CoProcessors/MPIIOMigrationCoProcessor.h"
#include "RefinedChannel.h"
#include "Utilities/CheckpointConverter.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

namespace fs = std::filesystem;
using refined_channel::averages;
using refined_channel::Channel;
using refined_channel::filesOf;

namespace
{
// The comma operator sets the level while this constant is initialized, before main starts the
// tests, so messages below warnings stay out of the output.
const bool quiet = (UbLog::reportingLevel() = logWARNING, true);

// Step s is converted and restarted; both runs are compared at step N.
const int s = 10, N = 20;
const int writers           = 2;
const std::string reference = "converter_reference"; // of the 2-process run, read by the 3-process run

} // namespace

// Needs two launches in the same working directory: first with 2 processes, which write the
// reference and return, then with 3, which convert, restart and compare. With any other number of
// processes it passes without checking anything.
TEST(CheckpointConverter, IdleLastWriterConvertsAndRestartsOnThreeProcesses)
{
    if (worldSize() == writers) {
        if (worldRank() == 0) fs::remove_all(reference);
        // Keeps the other process from writing into the directory while the root still removes it.
        MPI_Barrier(MPI_COMM_WORLD);
        Channel ch;
        ch.freshStart(std::make_shared<refined_channel::SkipLastProcessVisitor>());
        std::vector<SPtr<Block3D>> own;
        for (int level = 0; level <= 1; level++) ch.grid->getBlocks(level, worldRank(), own);
        // Holds in both directions: rank 0 must own blocks and rank 1 none, otherwise the idle
        // writer isn't covered.
        EXPECT_EQ(own.empty(), worldRank() == writers - 1);
        ch.run(N, { averages(ch, reference + "/unused"), ch.checkpoints(reference, s) });
        ch.writeField(reference + "/field");
        return;
    }
    if (worldSize() != 3) return;

    const std::string dir = freshDir("converted");
    // Works on a copy, so the reference stays as the first run left it.
    if (worldRank() == 0) fs::copy(reference + "/mpi_io_cp", dir + "/mpi_io_cp", fs::copy_options::recursive);
    MPI_Barrier(MPI_COMM_WORLD);
    {
        SPtr<Grid3D> grid = std::make_shared<Grid3D>(MPICommunicator::getInstance());
        CheckpointConverter converter(grid, dir, MPICommunicator::getInstance());
        // Stays empty when convert doesn't throw, and then the search below fails the test.
        std::string message;
        try {
            converter.convert(s, 3);
        } catch (const UbException &e) {
            message = e.what();
        }
        EXPECT_NE(message.find("written by 2 processes, not by 3"), std::string::npos) << message;
        EXPECT_FALSE(fs::exists(dir + "/mig/mpi_io_cp/mpi_io_cp_10"));
        converter.convert(s, writers);
        converter.convert(s, writers); // again: the output is replaced whole
    }
    if (worldRank() == 0) {
        const auto files = filesOf(dir + "/mig/mpi_io_cp");
        for (const char *name :
             { "cpBlocks.bin", "cpDataSet.bin", "cpArrays.bin", "cpBC.bin", "cpAverageDensityArray.bin",
               "cpAverageVelocityArray.bin", "cpAverageFluktuationsArray.bin", "cpAverageTripleArray.bin" })
            EXPECT_TRUE(files.count(std::string("mpi_io_cp_10/") + name)) << name;
        // absent arrays are empty files, as the migration writer leaves them; the restart checks
        // every file against its checksum
        EXPECT_EQ(files.at("mpi_io_cp_10/cpRelaxationFactor.bin"), "");
        EXPECT_TRUE(files.count("mpi_io_cp_10/cpChecksums.txt"));
        // The explicit length 6 keeps the two trailing zero bytes; without it the string would end
        // after the four ones.
        EXPECT_EQ(files.at("mpi_io_cp_10/cpArrays.bin"), std::string("\1\1\1\1\0\0", 6));
    }

    Channel ch;
    // No freshStart here: the grid gets its blocks from restart. The co-processor isn't passed to
    // run either, so it only reads.
    auto cp = std::make_shared<MPIIOMigrationCoProcessor>(ch.grid, std::make_shared<UbScheduler>(1e9, 1e9),
                                                          dir + "/mig", ch.comm);
    cp->setLBMKernel(ch.kernel);
    cp->setBCProcessor(ch.bcProcessor);
    cp->setBCVisitor(ch.bcVisitor);
    cp->restart(s);
    int own = 0, all = 0;
    std::vector<SPtr<Block3D>> blocks;
    for (int level = 0; level <= 1; level++) ch.grid->getBlocks(level, worldRank(), blocks);
    own = (int)blocks.size();
    // The minimum over the processes: block counts of 5, 4 and 0 give 0 and fail on every rank.
    MPI_Allreduce(&own, &all, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    EXPECT_GT(all, 0) << "every process of the restart owns blocks";
    ch.run(N, { averages(ch, dir + "/unused") });
    ch.writeField(dir + "/field");

    if (worldRank() != 0) return;
    const auto expected = filesOf(reference + "/field");
    // Without this stop, two empty sets of files would compare equal.
    ASSERT_FALSE(expected.empty()) << "no reference of the " << writers << "-process run";
    // Compares names and contents at once; EXPECT_TRUE keeps the binary contents out of a
    // failure's output.
    EXPECT_TRUE(filesOf(dir + "/field") == expected) << "distributions or averages at step " << N << " differ";
}
