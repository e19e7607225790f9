// The per-process checkpoint: a refined channel restarted from step 10 reaches step 20 bit for
// bit, time averages included; the files follow the layout's offsets; faults found before
// writing stop every process alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "CheckpointTestHelpers.h"
#include "RefinedChannel.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "support/ThrownMessage.h"

namespace fs = std::filesystem;
using refined_channel::averages;
using refined_channel::Channel;
using refined_channel::filesOf;

namespace
{
// The comma expression lowers the log output during static initialisation, before any test runs;
// the value true only gives the constant something to hold.
const bool quiet = (UbLog::reportingLevel() = logWARNING, true);

// The step that the restart loads and the last step of both runs.
const int s = 10, N = 20;

} // namespace

TEST(MPIIORestartCoProcessor, RestartOfARefinedChannelContinuesBitForBit)
{
    const std::string whole = freshDir("restart_whole"), restarted = freshDir("restart_restarted");
    {
        // The inner scope destroys the first Channel before the second is made, so the restarted
        // run can take its state only from the files.
        Channel ch;
        ch.freshStart();
        ASSERT_EQ(ch.grid->getFinestInitializedLevel(), 1);
        // averages first: the checkpoint of step 10 holds the sample of step 10
        ch.run(N, { averages(ch, whole), ch.checkpoints(whole, s, s) });
        ch.writeField(whole + "/field");
    }
    Channel ch;
    // This Channel never calls freshStart. Its grid is empty until restart fills it from the
    // checkpoint of step 10.
    auto reader = ch.checkpoints(whole, s, s);
    reader->restart(s);
    EXPECT_EQ(ch.grid->getTimeStep(), s);
    // The first run left checkpoints of steps 10 and 20 in this directory. The recorded step is
    // the later one, although step 10 was loaded.
    EXPECT_EQ(reader->readCpTimeStep(), N);
    // The averages object is new, so the samples of steps 4, 7 and 10 must come out of the
    // checkpoint; this run adds 13, 16 and 19. Its own checkpoint is due at step 20 only.
    ch.run(N, { averages(ch, restarted), ch.checkpoints(restarted, N, N) });
    ch.writeField(restarted + "/field");

    // The barrier that ends writeField lets process 0 compare the fields of all processes alone.
    if (worldRank() != 0) return;
    const auto expected = filesOf(whole + "/field");
    ASSERT_FALSE(expected.empty());
    // Compares names and raw bytes in both directions. EXPECT_TRUE rather than EXPECT_EQ keeps a
    // failure from printing binary file contents.
    EXPECT_TRUE(filesOf(restarted + "/field") == expected) << "distributions at step " << N << " differ";

    // the whole checkpoint of step 20, boundary conditions and the four sums included
    const auto reference = filesOf(stepDir(whole, N));
    const auto own       = filesOf(stepDir(restarted, N));
    for (const char *name :
         { "cpDataSet.bin", "cpArrays.bin", "cpBC.bin", "cpAverageDensityArray.bin", "cpAverageVelocityArray.bin",
           "cpAverageFluktuationsArray.bin", "cpAverageTripleArray.bin" }) {
        // Without this a file absent from both checkpoints would go unnoticed.
        ASSERT_TRUE(reference.count(name)) << name;
        EXPECT_TRUE(own.count(name) && own.at(name) == reference.at(name)) << name;
    }
    // Nothing in the channel sets these two arrays, so no file may appear for them.
    EXPECT_FALSE(own.count("cpRelaxationFactor.bin") || own.count("cpShearStressValArray.bin"));

    // the final averages: every piece the restarted run wrote equals the uninterrupted run's
    int pieces               = 0;
    const auto wholeAverages = filesOf(whole + "/tav");
    for (const auto &file : filesOf(restarted + "/tav")) {
        // Only the pieces themselves are compared; a .pvtu index has another extension and is
        // skipped.
        if (fs::path(file.first).extension() != ".vtu") continue;
        pieces++;
        EXPECT_TRUE(wholeAverages.count(file.first) && wholeAverages.at(file.first) == file.second) << file.first;
    }
    // Expects one piece per process, which also keeps the loop from passing on an empty directory.
    EXPECT_EQ(pieces, worldSize());
}

namespace
{
//! 5 blocks of 2^3 nodes: on one process all of them, else 2 on process 0 and 3 on process 1;
//! process 0 holds 1500 boundary-condition entries.
SPtr<Grid3D> goldenGrid(int arrays)
{
    SPtr<Grid3D> grid = makeGrid({ 0, 1, 2, 3, 4 });
    std::vector<SPtr<Block3D>> blocks;
    grid->getBlocks(0, blocks);
    // The condition groups as (one process or ID below 2) ? 0 : 1. From the third process on, a
    // process owns nothing. The ranks are set before the state is filled in and before the blocks
    // of process 0 are listed.
    for (const auto &b : blocks) b->setRank(worldSize() == 1 || b->getGlobalID() < 2 ? 0 : 1);
    fillState(grid, arrays);
    if (worldRank() == 0) {
        std::vector<SPtr<Block3D>> own;
        grid->getBlocks(0, 0, own);
        // Counts what fillState left in all blocks of process 0, then tops up the first block
        // alone. With 2 blocks of 3 entries each, 1494 are added and the first block ends at 1497.
        // The total of 1500 exceeds one chunk of 1024 records, so the writer needs two.
        size_t entries = 0;
        for (const auto &b : own) entries += b->getKernel()->getBCProcessor()->getBCArray()->getBCVectorSize();
        auto &first = own[0]->getKernel()->getBCProcessor()->getBCArray()->bcvector;
        while (entries++ < 1500) {
            auto bc = std::make_shared<BoundaryConditions>();
            bc->setDensityBoundaryFlag(3);
            bc->setBoundaryDensity(0.5f);
            first.push_back(bc);
        }
    }
    return grid;
}

SPtr<MPIIORestartCoProcessor> perProcess(SPtr<Grid3D> grid, const std::string &dir)
{
    return std::make_shared<MPIIORestartCoProcessor>(grid, std::make_shared<UbScheduler>(10.0, 10.0), dir,
                                                     MPICommunicator::getInstance());
}
} // namespace

// Writes one checkpoint with known contents and recomputes every offset by hand, independently of
// the writer. Writing involves all processes; reading is left to process 0.
TEST(MPIIORestartCoProcessor, RegionsLieAtTheOffsetsOfTheLayout)
{
    const std::string dir = freshDir("golden");
    SPtr<Grid3D> grid     = goldenGrid(AvDensity | Relaxation);
    perProcess(grid, dir)->process(10.0);
    if (worldRank() != 0) return;

    const long long P   = worldSize();
    // Blocks on processes 0, 1 and 2. Any further process has none either.
    const int counts[3] = { P == 1 ? 5 : 2, P == 1 ? 0 : 3, 0 };
    const auto blocks   = readFile(stepDir(dir, 10) + "/cpBlocks.bin");
    // the block records at their aligned size of 56 bytes, the padding zero
    EXPECT_EQ(blocks.size(), 308u + 56u * 5u);
    EXPECT_EQ(at<std::int32_t>(blocks, 0), 5);
    for (int k = 0; k < 5; k++) {
        // Records of 56 bytes follow a header of 308 bytes. The blocks lie in a row along x1, so
        // record k starts with k.
        EXPECT_EQ(at<std::int32_t>(blocks, 308 + 56 * k), k) << "x1 of record " << k;
        EXPECT_TRUE(allZero(blocks, 308 + 56 * k + 53, 3)) << "padding of record " << k;
    }
    EXPECT_EQ(readFile(dir + "/mpi_io_cp/cp.txt"), (std::vector<std::uint8_t>{ '1', '0', ' ' }));

    // distributions: with 2 and 3 blocks the regions start at 8 and 8 + 84 + 2 (40 + 8 n)
    const auto data    = readFile(stepDir(dir, 10) + "/cpDataSet.bin");
    // The file starts with one block count per process, 4 * P bytes, so this is the first shape
    // value of process 0's region.
    const long long N1 = at<std::int32_t>(data, 4 * P);
    ASSERT_GT(N1, 0);
    // Doubles per block: 13 directions in each of the local and non-local parts, one node larger
    // per direction, plus the zero part. N1 = 4 would give 26 * 125 + 64 = 3314.
    const long long n               = 2 * 13 * (N1 + 1) * (N1 + 1) * (N1 + 1) + N1 * N1 * N1;
    // One row per distribution part, 7 ints each, so a region opens with 3 * 28 = 84 bytes of
    // shapes.
    const std::int32_t shapes[3][7] = { { (int)N1, (int)N1, (int)N1, 13, (int)N1 + 1, (int)N1 + 1, (int)N1 + 1 },
                                        { (int)N1, (int)N1, (int)N1, 13, (int)N1 + 1, (int)N1 + 1, (int)N1 + 1 },
                                        { (int)N1, (int)N1, (int)N1, (int)N1, (int)N1, (int)N1, 1 } };
    // S is the start of the current process's region and moves on by the region's full length at
    // the end of each pass.
    long long S                     = 4 * P;
    if (P == 2) {
        EXPECT_EQ(S, 8);
    }
    for (int r = 0; r < P && r < 3; r++) {
        const int c = counts[r];
        EXPECT_EQ(at<std::int32_t>(data, 4 * r), c) << r;
        for (int k = 0; k < 3; k++)
            for (int f = 0; f < 7; f++) EXPECT_EQ(at<std::int32_t>(data, S + 28 * k + 4 * f), shapes[k][f]) << r;
        const int firstID = r == 0 ? 0 : 2;
        for (int k = 0; k < c; k++) {
            // All 40-byte kernel records of a region come first and the values of all its blocks
            // after them, so block k's values start 84 + 40 * c + 8 * n * k bytes into the region.
            const size_t rec = S + 84 + 40 * k;
            // The first double identifies the block: ID 3 holds 1.03.
            EXPECT_EQ(at<double>(data, rec), 1.0 + 0.01 * (firstID + k));
            EXPECT_EQ(at<std::int32_t>(data, rec + 16), firstID + k); // x1
            EXPECT_EQ(at<std::int32_t>(data, rec + 28), 0);           // level
            EXPECT_EQ(at<double>(data, S + 84 + 40 * c + 8 * n * k), distValue(firstID + k, 0, 0));
        }
        for (int k = 0; k < c; k++)
            EXPECT_TRUE(allZero(data, S + 84 + 40 * k + 38, 2)) << "the padding of kernel record " << k;
        S += 84 + c * (40 + 8 * n);
        if (P == 2 && r == 0) {
            EXPECT_EQ(S, 8 + 84 + 2 * (40 + 8 * n));
        }
    }
    // A process without blocks still writes its 84 bytes of shapes. The loop has counted process
    // 2, so only those from the fourth on are added here.
    EXPECT_EQ((long long)data.size(), S + (P > 3 ? 84 * (P - 3) : 0));

    // the arrays: flags, process count, and regions of 28 + c (16 + 8 n)
    const auto flags = readFile(stepDir(dir, 10) + "/cpArrays.bin");
    // Six one-byte flags, the first for the density averages and the last for the relaxation
    // factors, then the process count as a little-endian int. The comparison holds for fewer than
    // 256 processes.
    EXPECT_EQ(flags, (std::vector<std::uint8_t>{ 1, 0, 0, 0, 0, 1, (std::uint8_t)P, 0, 0, 0 }));
    const auto density = readFile(stepDir(dir, 10) + "/cpAverageDensityArray.bin");
    const auto relax   = readFile(stepDir(dir, 10) + "/cpRelaxationFactor.bin");
    // The seventh shape int of the relaxation array is 1, as for the three-dimensional zero part
    // above.
    EXPECT_EQ(at<std::int32_t>(relax, 4 * P + 24), 1);
    long long T        = 4 * P;
    // Values per block, 12. A process with 2 blocks thus fills 28 + 2 * (16 + 96) = 252 bytes.
    const long long na = 2 * 3 * 1 * 2;
    for (int r = 0; r < P && r < 2; r++) {
        EXPECT_EQ(at<std::int32_t>(density, T + 12), 2);
        EXPECT_EQ(at<std::int32_t>(density, T + 28), r == 0 ? 0 : 2); // key x1
        // The values start behind the 16-byte keys of all blocks, not behind each block's own key.
        EXPECT_EQ(at<double>(density, T + 28 + 16 * counts[r]), arrayValue(r == 0 ? 0 : 2, 0, 0));
        T += 28 + counts[r] * (16 + 8 * na);
    }
    if (P >= 3) {
        // T has passed the regions of processes 0 and 1, so it points at the first one without
        // blocks.
        EXPECT_EQ(at<std::int32_t>(density, T + 12), 2) << "a process without blocks writes the agreed shape";
    }

    // boundary conditions: process 0's 1500 records fill two chunks
    const auto bc = readFile(stepDir(dir, 10) + "/cpBC.bin");
    // Each process has a table entry of 28 bytes, starting with its number of blocks and its
    // number of record chunks.
    EXPECT_EQ(at<std::int32_t>(bc, 0), counts[0]);
    EXPECT_EQ(at<std::int32_t>(bc, 4), 2);
    // Process 0's region holds 24 bytes of header per block, then the boundary records.
    const long long U = 28 * P, records = U + 24 * counts[0];
    EXPECT_EQ(at<std::int32_t>(bc, U + 16), 1500 - 3 * (counts[0] - 1)); // first block's entries
    // the records at their aligned size of 200 bytes: two chunks of 1024 fill 409600 bytes
    EXPECT_TRUE(allZero(bc, records + 200, 200)) << "the empty entry";
    EXPECT_NE(at<long long>(bc, records + 200 * 1499), 0) << "the last entry";
    EXPECT_TRUE(allZero(bc, records + 200 * 1499 + 193, 7)) << "the padding of the last entry";
    // Two chunks hold 2048 records, of which 1500 are used, leaving 548 zero ones.
    EXPECT_TRUE(allZero(bc, records + 200 * 1500, 200 * 548)) << "the zero records of the last chunk";
    const long long m = at<std::int32_t>(bc, 24);
    EXPECT_EQ(m, 64);
    // The node codes follow the full chunks, 1024 * 200 = 204800 bytes each, whether or not the
    // last is filled.
    EXPECT_EQ(at<std::int32_t>(bc, U + 24 * counts[0] + 204800 * 2), BCArray3D::SOLID) << "first node code";
    if (P >= 2) {
        const long long g0 = at<std::int32_t>(bc, 8);
        // Process 1's region starts after the table and all of process 0's parts: two chunks, the
        // headers, 64 node codes per block and g0 further ints.
        const long long U1 = U + 204800 * 2 + 24 * counts[0] + 4 * (counts[0] * m + g0);
        EXPECT_EQ(at<std::int32_t>(bc, 28), 3);
        EXPECT_EQ(at<std::int32_t>(bc, 32), 1);
        EXPECT_EQ(at<std::int32_t>(bc, U1), 2); // x1 of its first header
    }
}

// Checks the one-process case with literal offsets: the table is 4 bytes in cpDataSet.bin and 28
// bytes in cpBC.bin. On more processes the test ends at once.
TEST(MPIIORestartCoProcessor, OneProcessRegionsStartBehindTheTable)
{
    if (worldSize() != 1) return;
    const std::string dir = freshDir("single");
    perProcess(goldenGrid(0), dir)->process(10.0);
    const auto data = readFile(stepDir(dir, 10) + "/cpDataSet.bin");
    const auto bc   = readFile(stepDir(dir, 10) + "/cpBC.bin");
    EXPECT_EQ(at<std::int32_t>(data, 0), 5);
    EXPECT_EQ(at<std::int32_t>(data, 4 + 12), 13); // the local shape right behind the table
    EXPECT_EQ(at<std::int32_t>(bc, 28), 0);        // x1 of the first header
    // The other 4 blocks hold 3 entries each, which leaves 1488 for the first.
    EXPECT_EQ(at<std::int32_t>(bc, 28 + 16), 1500 - 3 * 4);
}

TEST(MPIIORestartCoProcessor, RewritingAStepLeavesNoStaleFile)
{
    const std::string dir = freshDir("rewrite");
    SPtr<Grid3D> grid     = goldenGrid(AvDensity | Relaxation);
    auto cp               = perProcess(grid, dir);
    cp->writeCheckpoint(10);
    // The second write of step 10 goes to the same directory with one array fewer, so the
    // relaxation file of the first write has to disappear.
    fillState(grid, AvDensity);
    cp->writeCheckpoint(10);
    if (worldRank() != 0) return;
    const auto files = filesOf(dir + "/mpi_io_cp");
    EXPECT_TRUE(files.count("mpi_io_cp_10/cpAverageDensityArray.bin"));
    EXPECT_FALSE(files.count("mpi_io_cp_10/cpRelaxationFactor.bin"));
    // The length 6 is needed because the string contains zero bytes and would otherwise end at the
    // first.
    EXPECT_EQ(files.at("mpi_io_cp_10/cpArrays.bin").substr(0, 6), std::string("\1\0\0\0\0\0", 6));
    for (const auto &f : files) EXPECT_EQ(f.first.find(".tmp"), std::string::npos) << f.first;
}

// The four basic files stay behind with no contents, while the files of the optional arrays are
// gone, so the total is six.
TEST(MPIIORestartCoProcessor, ClearingEmptiesTheFilesAndDeletesTheArrays)
{
    const std::string dir = freshDir("clear");
    auto cp               = perProcess(goldenGrid(AvDensity | Relaxation), dir);
    cp->writeCheckpoint(10);
    cp->clearAllFiles(10);
    if (worldRank() != 0) return;
    const auto files = filesOf(stepDir(dir, 10));
    EXPECT_EQ(files.size(), 6u); // and the step and checksums, which the emptied files no longer match
    for (const char *name : { "cpBlocks.bin", "cpDataSet.bin", "cpArrays.bin", "cpBC.bin" })
        EXPECT_TRUE(files.count(name) && files.at(name).empty()) << name;
}

// Runs two kinds of mismatch. In the first, process 0 keeps the array on its first block only, so
// its own blocks disagree. In the second, process 1 drops it from all its blocks, so each process
// agrees with itself and only a comparison between processes can find the difference.
TEST(MPIIORestartCoProcessor, DisagreeingBlocksAreRefusedOnEveryProcess)
{
    struct Case {
        const char *name;
        bool acrossProcesses;
        const char *message;
    };
    for (const Case &c : { Case{ "one block without the array", false, "holds other data-set arrays" },
                           Case{ "one process without the array", true, "differ in their" } }) {
        // A single process has no other to disagree with.
        if (c.acrossProcesses && worldSize() == 1) continue;
        const std::string dir = freshDir("refused");
        SPtr<Grid3D> grid     = goldenGrid(AvDensity);
        std::vector<SPtr<Block3D>> own;
        grid->getBlocks(0, worldRank(), own);
        if (worldRank() == (c.acrossProcesses ? 1 : 0))
            for (size_t i = c.acrossProcesses ? 0 : 1; i < own.size(); i++)
                own[i]->getKernel()->getDataSet()->setAverageDensityArray(SPtr<AverageValuesArray3D>());
        // Every process checks its own message, so those whose blocks are in order must throw as
        // well.
        const std::string message = thrownMessage([&] { perProcess(grid, dir)->process(10.0); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
        MPI_Barrier(MPI_COMM_WORLD);
        // The refusal has to come before any writing, so not even the directory of the step may
        // exist.
        EXPECT_FALSE(fs::exists(stepDir(dir, 10))) << c.name;
    }
}

namespace
{
//! Overwrites the int at offset of a file of the checkpoint (offset from the file's bytes), or
//! cuts bytes off its end.
struct Damage {
    const char *file;
    // Receives the file's bytes because some positions depend on counts stored in the file itself.
    std::function<long long(const std::vector<std::uint8_t> &)> offset;
    std::int32_t value;
    // When this is above zero the file is shortened by so many bytes, and offset and value are not
    // used.
    long long cut;
    const char *message;
};

// A function rather than a constant, so the process count is asked for only while a test runs,
// after MPI has started.
long long P() { return worldSize(); }
} // namespace

// Makes one good checkpoint, then damages a new copy for each case, so each restart meets exactly
// one fault.
TEST(MPIIORestartCoProcessor, DamagedFilesAreRefusedOnEveryProcess)
{
    const std::string base = freshDir("damage_base");
    {
        Channel ch;
        ch.freshStart();
        // The run to step 6 includes the average sample of step 4, which gives the checkpoint the
        // average files that two of the cases damage.
        ch.run(6, { averages(ch, base + "/tav"), ch.checkpoints(base, 6) });
    }
    // Wraps a fixed offset as a function that ignores the file's bytes.
    auto entry           = [](long long at) { return [at](const std::vector<std::uint8_t> &) { return at; }; };
    // Each message names the check that should stop the restart. Offset 4 * P() + 12, for example,
    // is the direction count 13 in the first shape, and 4 * P() + 28 + 12 is the level in the
    // first key of an average file. Cutting 8 bytes removes one double.
    const Damage cases[] = {
        { "cpDataSet.bin", entry(0), 1000, 0, "but its entry in" },
        { "cpDataSet.bin", [](const auto &) { return 4 * P() + 12; }, -1, 0, "holds no valid distribution dimensions" },
        { "cpBC.bin",
          [](const auto &b) {
              // Skips the table, then the headers and chunks of process 0 by the counts in its
              // table entry, and lands on the first node code. The value 1 << 20 written there is
              // the 1048576 of the message.
              return 28 * P() + 24 * (long long)at<std::int32_t>(b, 0) + 204800 * (long long)at<std::int32_t>(b, 4);
          },
          1 << 20, 0, "holds the node code 1048576" },
        { "cpBC.bin", [](const auto &) { return 28 * P() + 16; }, 1 << 30, 0, "don't match its table entry" },
        { "cpBC.bin", entry(4), 1000000, 0, "ends inside the region of process 0" },
        { "cpAverageDensityArray.bin", [](const auto &) { return 4 * P() + 28 + 12; }, 7, 0, "of level 7 to process" },
        { "cpAverageTripleArray.bin", entry(-1), 0, 8, "ends inside the region of process" },
        { "cpArrays.bin", entry(0), 7, 0, "holds no array flags" },
    };
    for (const Damage &d : cases) {
        const std::string dir = freshDir("damaged");
        // Only process 0 edits the copy; the barrier below holds the others until the damage is
        // complete.
        if (worldRank() == 0) {
            fs::copy(base + "/mpi_io_cp", dir + "/mpi_io_cp", fs::copy_options::recursive);
            const std::string name = stepDir(dir, 6) + "/" + d.file;
            if (d.cut > 0)
                fs::resize_file(name, fs::file_size(name) - (std::uintmax_t)d.cut);
            else {
                const long long offset = d.offset(readFile(name));
                // Opening for both reading and writing keeps the existing contents, so only the
                // four bytes at the offset change.
                std::fstream file(name, std::ios::in | std::ios::out | std::ios::binary);
                file.seekp(offset);
                file.write(reinterpret_cast<const char *>(&d.value), sizeof(d.value));
            }
            // With the old checksums the restart would stop at the mismatch and never reach the
            // check this case is for.
            resealChecksums(stepDir(dir, 6)); // the checks behind the checksums
        }
        MPI_Barrier(MPI_COMM_WORLD);
        // Each case restarts into a new, empty Channel, so nothing is left over from the failed
        // attempt before it.
        Channel ch;
        const std::string message = thrownMessage([&] { ch.checkpoints(dir, 6)->restart(6); });
        EXPECT_NE(message.find(d.message), std::string::npos) << d.file << ": " << message;
    }
}
