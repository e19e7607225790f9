// The checkpoint co-processor: due steps, the complete checkpoint and its step file, failures that
// leave the previous checkpoint in force.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CheckpointTestHelpers.h"
#include "Utilities/DirectoryLock.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

namespace fs = std::filesystem;

namespace
{
// The comma expression sets the log level as a side effect of initialising this constant, before
// the tests run.
const bool quiet = (UbLog::reportingLevel() = logWARNING, true);

// The data files of one checkpoint. With cpStep.txt and cpChecksums.txt a complete step directory
// has 12 entries.
const char *const tenFiles[] = { "cpBlocks.bin",
                                 "cpDataSet.bin",
                                 "cpArrays.bin",
                                 "cpAverageDensityArray.bin",
                                 "cpAverageVelocityArray.bin",
                                 "cpAverageFluktuationsArray.bin",
                                 "cpAverageTripleArray.bin",
                                 "cpShearStressValArray.bin",
                                 "cpRelaxationFactor.bin",
                                 "cpBC.bin" };

std::string stepFile(const std::string &dir) { return dir + "/mpi_io_cp/cp.txt"; }

//! the suffix of this job's temporary files (the root's host and process)
std::string tmpSuffix() { return ".tmp-" + DirectoryLock::processTag(); }

std::string textOf(const std::string &file)
{
    const auto bytes = readFile(file);
    return std::string(bytes.begin(), bytes.end());
}

//! all files of a checkpoint directory with their bytes
std::map<std::string, std::vector<std::uint8_t>> contentsOf(const std::string &dir)
{
    std::map<std::string, std::vector<std::uint8_t>> files;
    // Expects a flat directory of regular files, as each entry is read whole. Comparing two such
    // maps compares names and bytes at once.
    for (const auto &entry : fs::directory_iterator(dir)) files[entry.path().filename()] = readFile(entry.path());
    return files;
}

SPtr<Grid3D> filledGrid()
{
    // Three blocks with IDs that differ from their position: the block at (0, 0, 0) has ID 2. This
    // lets a test tell the grid's own numbering from the walk order used in the files.
    SPtr<Grid3D> grid = makeGrid({ 2, 0, 1 });
    assignRanks(grid, worldSize());
    fillState(grid, AvDensity);
    return grid;
}
} // namespace

// Every rank calls process, while only rank 0 looks at the directory. The barriers keep the other
// ranks from starting the next checkpoint during those checks.
TEST(CheckpointCoProcessor, WritesAtDueStepsOnly)
{
    const std::string dir              = freshDir("process");
    SPtr<Grid3D> grid                  = filledGrid();
    SPtr<MPIIOMigrationCoProcessor> cp = makeCoProcessor(grid, dir); // due at 10, 20, ...

    // None of these steps is due, yet the checkpoint root must already exist and be empty.
    for (double step : { 1.0, 5.0, 9.0 }) cp->process(step);
    if (worldRank() == 0) {
        EXPECT_TRUE(fs::is_directory(dir + "/mpi_io_cp"));
        EXPECT_TRUE(fs::is_empty(dir + "/mpi_io_cp"));
    }
    MPI_Barrier(MPI_COMM_WORLD);

    cp->process(10.0);
    if (worldRank() == 0) {
        const std::string sd = stepDir(dir, 10);
        for (const char *name : tenFiles) EXPECT_TRUE(fs::is_regular_file(sd + "/" + name)) << name;
        EXPECT_TRUE(fs::is_regular_file(sd + "/cpChecksums.txt"));
        EXPECT_EQ(textOf(sd + "/cpStep.txt"), "10\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(sd), fs::directory_iterator()), 12);
        // The step file holds the step followed by a blank, unlike cpStep.txt, which ends in a
        // newline.
        EXPECT_EQ(textOf(stepFile(dir)), "10 ");
        // nothing else below the checkpoint root: no temporary directory or file is left
        EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/mpi_io_cp"), fs::directory_iterator()), 2);
        // filledGrid fills the average density but no relaxation factor, so that file is present
        // with zero bytes: a file without data is still created.
        EXPECT_GT(fs::file_size(sd + "/cpDataSet.bin"), 0u);
        EXPECT_GT(fs::file_size(sd + "/cpAverageDensityArray.bin"), 0u);
        EXPECT_EQ(fs::file_size(sd + "/cpRelaxationFactor.bin"), 0u);
    }
    MPI_Barrier(MPI_COMM_WORLD);
    // the files number the blocks in walk order; the running grid keeps its IDs
    EXPECT_EQ(grid->getBlock(0, 0, 0, 0)->getGlobalID(), 2);
    // The lookup by ID must agree with the block's own ID, so a renumbering that reached only one
    // of the two would show up.
    EXPECT_EQ(grid->getBlockIDs().at(2), grid->getBlock(0, 0, 0, 0));
    EXPECT_EQ(cp->readCpTimeStep(), 10);

    cp->process(20.0);
    EXPECT_EQ(cp->readCpTimeStep(), 20);
    if (worldRank() == 0) {
        // A newer checkpoint moves the step file on but does not delete the older directory.
        EXPECT_TRUE(fs::is_directory(stepDir(dir, 10)));
    }
}

TEST(CheckpointCoProcessor, RepeatedStepReplacesTheWholeCheckpoint)
{
    const std::string dir              = freshDir("repeat");
    SPtr<Grid3D> grid                  = filledGrid();
    SPtr<MPIIOMigrationCoProcessor> cp = makeCoProcessor(grid, dir);
    cp->process(10.0);
    // The decltype operand is not evaluated, so the other ranks get an empty map without touching
    // the disk.
    const auto first = worldRank() == 0 ? contentsOf(stepDir(dir, 10)) : decltype(contentsOf(dir)){};
    // Rank 0 has to finish reading the first checkpoint before any rank starts to replace it.
    MPI_Barrier(MPI_COMM_WORLD);

    // a smaller state at the same step: no byte of the larger one may remain
    grid->deleteBlock(grid->getBlock(2, 0, 0, 0));
    SPtr<MPIIOMigrationCoProcessor> again = makeCoProcessor(grid, dir);
    again->process(10.0);
    if (worldRank() != 0) return;
    const auto second = contentsOf(stepDir(dir, 10));
    EXPECT_EQ(second.size(), 12u); // with the step and the checksums
    // 308 bytes plus 53 for each of the two remaining blocks make 414; left at three blocks the
    // file would have 467.
    EXPECT_EQ(second.at("cpBlocks.bin").size(), 308u + 2 * 53);
    EXPECT_LT(second.at("cpDataSet.bin").size(), first.at("cpDataSet.bin").size());
    EXPECT_LT(second.at("cpBC.bin").size(), first.at("cpBC.bin").size());
}

struct FailureCase {
    const char *name;
    // Has to be a step at which the co-processor is due, here a multiple of 10, or process would
    // write nothing and could not fail.
    int failingStep;
    //! what is planted in the temporary directory of the failing checkpoint
    const char *blockedFile;
    // True puts a directory where the file belongs, so opening it for writing fails. False puts a
    // link to /dev/full there: opening succeeds, and the error comes only when data is written
    // out.
    bool asDirectory;
};

class CheckpointFailure : public ::testing::TestWithParam<FailureCase>
{};

TEST_P(CheckpointFailure, LeavesThePreviousCheckpointInForce)
{
    const FailureCase &c               = GetParam();
    const std::string dir              = freshDir(std::string("failure_") + c.name);
    SPtr<Grid3D> grid                  = filledGrid();
    SPtr<MPIIOMigrationCoProcessor> cp = makeCoProcessor(grid, dir);
    cp->process(10.0);
    const auto before = worldRank() == 0 ? contentsOf(stepDir(dir, 10)) : decltype(contentsOf(dir)){};

    // The tag differs from process to process, but only rank 0 uses this path, and the temporary
    // directory carries the root's tag.
    const std::string blocked = stepDir(dir, c.failingStep) + tmpSuffix() + "/" + c.blockedFile;
    if (worldRank() == 0) {
        fs::create_directories(fs::path(blocked).parent_path());
        if (c.asDirectory)
            fs::create_directories(blocked);
        else
            fs::create_symlink("/dev/full", blocked);
    }
    // The obstacle must be in place before any rank enters process.
    MPI_Barrier(MPI_COMM_WORLD);

    // Stays empty if process does not throw, and the search for the file name then fails. The
    // check runs on every rank, so an error met by one rank has to reach all of them with the
    // file's name.
    std::string message;
    try {
        cp->process((double)c.failingStep);
    } catch (const UbException &e) {
        message = e.what();
    }
    EXPECT_NE(message.find(c.blockedFile), std::string::npos) << message;
    EXPECT_EQ(cp->readCpTimeStep(), 10);
    if (worldRank() != 0) return;
    EXPECT_EQ(textOf(stepFile(dir)), "10 ");
    // When step 10 itself is repeated, its directory is the previous checkpoint and must exist;
    // the comparison below covers that case.
    if (c.failingStep != 10) {
        EXPECT_FALSE(fs::exists(stepDir(dir, c.failingStep)));
    }
    EXPECT_EQ(contentsOf(stepDir(dir, 10)), before);
    // The failed attempt has to clear its temporary directory, including the planted entry.
    EXPECT_FALSE(fs::exists(stepDir(dir, c.failingStep) + tmpSuffix()));
}

INSTANTIATE_TEST_SUITE_P(Files, CheckpointFailure,
                         ::testing::Values(FailureCase{ "unwritable_bc_file", 20, "cpBC.bin", true },
                                           FailureCase{ "full_disk_distributions", 20, "cpDataSet.bin", false },
                                           FailureCase{ "same_step_again", 10, "cpAverageDensityArray.bin", false }),
                         [](const ::testing::TestParamInfo<FailureCase> &p) { return std::string(p.param.name); });

TEST(CheckpointCoProcessor, UnwritableStepFileKeepsThePreviousStep)
{
    const std::string dir              = freshDir("stepfile");
    SPtr<MPIIOMigrationCoProcessor> cp = makeCoProcessor(filledGrid(), dir);
    cp->process(10.0);
    // A non-empty directory occupies the step file's temporary name. The data files of step 20 are
    // not blocked, so the failure comes from the step file alone, and step 10 must stay the one
    // reported.
    if (worldRank() == 0) fs::create_directories(stepFile(dir) + tmpSuffix() + "/blocked");
    MPI_Barrier(MPI_COMM_WORLD);
    EXPECT_THROW(cp->process(20.0), UbException);
    EXPECT_EQ(cp->readCpTimeStep(), 10);
    if (worldRank() == 0) {
        EXPECT_EQ(textOf(stepFile(dir)), "10 ");
    }
}

TEST(CheckpointCoProcessor, StepFileMissingIsAnError)
{
    const std::string dir              = freshDir("nostepfile");
    SPtr<MPIIOMigrationCoProcessor> cp = makeCoProcessor(filledGrid(), dir);
    // No checkpoint has been written to this fresh directory, so there is no step to report; an
    // exception is expected instead of a default such as 0.
    EXPECT_THROW(cp->readCpTimeStep(), UbException);
}

// Temporary directories of jobs that died go at the next checkpoint; those of a living process or
// of another host stay.
TEST(CheckpointCoProcessor, LeftoverTemporaryDirectoriesOfDeadJobsAreRemoved)
{
    const std::string dir              = freshDir("leftovers");
    SPtr<MPIIOMigrationCoProcessor> cp = makeCoProcessor(filledGrid(), dir);
    // The flag in each pair below tells whether the entry must survive. Process 1 exists on a
    // running Linux system, so its directory stays; 4999999 is above 2^22 = 4194304, so on this
    // host it counts as dead. A name without a tag is removed too.
    const std::string host             = DirectoryLock::hostName();
    // pid_max on Linux is at most 2^22: this process does not exist
    const std::vector<std::pair<std::string, bool>> planted{
        { "mpi_io_cp_20.tmp", false },
        { "mpi_io_cp_30.tmp-" + host + "-4999999", false },
        { "cp.txt.tmp-" + host + "-4999999", false },
        { "mpi_io_cp_40.tmp-" + host + "-1", true },
        { "mpi_io_cp_50.tmp-some.other.host-4999999", true },
    };
    // Each entry contains a subdirectory, so removing it takes a recursive delete.
    if (worldRank() == 0)
        for (const auto &p : planted) fs::create_directories(dir + "/mpi_io_cp/" + p.first + "/part");
    MPI_Barrier(MPI_COMM_WORLD);
    cp->process(10.0);
    if (worldRank() != 0) return;
    for (const auto &p : planted) EXPECT_EQ(fs::exists(dir + "/mpi_io_cp/" + p.first), p.second) << p.first;
    EXPECT_TRUE(fs::exists(stepDir(dir, 10) + "/cpBlocks.bin"));
}

struct ChecksumCase {
    const char *name;
    const char *file;
    //! byte flipped (bit 3), -1: the file is cut by one byte, -2: the file is removed
    long long offset;
    const char *message;
};

// Each case writes a good checkpoint, damages one file and expects restart to throw with a message
// naming that file.
class CheckpointChecksum : public ::testing::TestWithParam<ChecksumCase>
{};

// A restart refuses a checkpoint whose files differ from the checksums written with them.
TEST_P(CheckpointChecksum, RestartRefusesTheCheckpoint)
{
    const ChecksumCase &c = GetParam();
    const std::string dir = freshDir(std::string("damage_") + c.name);
    // The co-processor and its grid are temporaries that are gone after this statement; the
    // restart below begins with new ones, as a new job would.
    makeCoProcessor(filledGrid(), dir)->process(10.0);
    const std::string file = stepDir(dir, 10) + "/" + c.file;
    // Only one rank may do the damage: a second flip of the same bit would restore the byte.
    if (worldRank() == 0) {
        if (c.offset == -2)
            fs::remove(file);
        else if (c.offset == -1)
            fs::resize_file(file, fs::file_size(file) - 1);
        else {
            // Opening with in and out but without trunc keeps the content, so the file differs in
            // one bit and not in length.
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            // The offset must lie inside the file. Past the end the read would set the fail state,
            // and the write after it would do nothing.
            f.seekg(c.offset);
            char byte = 0;
            f.read(&byte, 1);
            byte ^= 8;
            // The read moved the position on by one; seeking back overwrites the same byte, and a
            // file stream needs a seek between reading and writing.
            f.seekp(c.offset);
            f.write(&byte, 1);
        }
    }
    // No rank may begin the restart before the damage is done.
    MPI_Barrier(MPI_COMM_WORLD);
    std::string message;
    try {
        makeCoProcessor(makeGrid({ 2, 0, 1 }), dir)->restart(10);
    } catch (const UbException &e) {
        message = e.what();
    }
    // The expected text is followed directly by the path of the step directory, so the message
    // must say where the file is as well as which one it is.
    EXPECT_NE(message.find(std::string(c.message) + " " + stepDir(dir, 10)), std::string::npos) << message;
    EXPECT_NE(message.find(c.file), std::string::npos) << message;
}

// The offset 4 + 34 * 8 + 4 * 6 is byte 300 of cpBlocks.bin. The last case removes the checksum
// file itself: a checkpoint without checksums is refused, not accepted unchecked.
INSTANTIATE_TEST_SUITE_P(Damage, CheckpointChecksum,
                         ::testing::Values(ChecksumCase{ "distribution_bit", "cpDataSet.bin", 1000, "file" },
                                           ChecksumCase{ "periodicity_bit", "cpBlocks.bin", 4 + 34 * 8 + 4 * 6,
                                                         "file" },
                                           ChecksumCase{ "cut_bc_file", "cpBC.bin", -1, "file" },
                                           ChecksumCase{ "no_checksums", "cpChecksums.txt", -2, "couldn't open file" }),
                         [](const ::testing::TestParamInfo<ChecksumCase> &p) { return std::string(p.param.name); });
