// The checkpoint with block exchange: the layout of its files, the restore of every block on its
// new owner, the exchange messages, and the refusals that leave the grid or the last checkpoint
// in force.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <tuple>

#include "CheckpointTestHelpers.h"
#include "CoProcessors/MPIIOMigrationBECoProcessor.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "support/ThrownMessage.h"

namespace fs = std::filesystem;

namespace
{
// The comma expression lowers the log output as a side effect of initialising this constant, so it
// takes effect without a main of its own in this file.
const bool quiet = (UbLog::reportingLevel() = logWARNING, true);

// A multiple of the 50.0 that beCoProcessor hands to the scheduler, as is the 300 of the
// interrupted run. The golden test spells out its digits for cp.txt.
const int step       = 250;
const double nuLB    = 0.01;
// Tied to literals below: the ten IDs in the makeGrid calls, the 838 bytes of cpBlocks.bin (308 +
// 10 * 53) and the text "doesn't hold 10 blocks". Change them together.
const int blockCount = 10;

//! ten blocks in x1 whose IDs the renumbering has to change, spread over the processes
SPtr<Grid3D> tenBlocks(int flags)
{
    // The block at x1 gets the ID 9 - x1, so the running IDs descend while the files number
    // upwards.
    SPtr<Grid3D> grid = makeGrid({ 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 });
    std::vector<SPtr<Block3D>> blocks;
    grid->getBlocks(0, blocks);
    // Ranks are dealt out in turn before fillState, so the state is laid on the blocks' final
    // owners. On 4 processes, process 0 owns x1 = 0, 4, 8 and process 3 owns x1 = 3, 7.
    for (const auto &b : blocks) b->setRank(b->getX1() % worldSize());
    fillState(grid, flags);
    return grid;
}

// With prototypes = false the kernel, the boundary processor, the viscosity and the visitor stay
// unset, so that a test can supply them one by one and see which absence is refused.
SPtr<MPIIOMigrationBECoProcessor> beCoProcessor(SPtr<Grid3D> grid, const std::string &dir, bool prototypes = true)
{
    auto cp = std::make_shared<MPIIOMigrationBECoProcessor>(grid, std::make_shared<UbScheduler>(50.0, 0.0), dir,
                                                            MPICommunicator::getInstance());
    if (prototypes) {
        cp->setLBMKernel(prototypeKernel());
        cp->setBCProcessor(std::make_shared<BCProcessor>());
        cp->setNu(nuLB);
        cp->setBCVisitor(std::make_shared<BoundaryConditionsBlockVisitor>()); // the records name no algorithm of it
    }
    return cp;
}

//! The state fillState gives the block at x1 (its first ID was 9 - x1), on this process.
SPtr<Block3D> expectedBlock(int x1, int flags)
{
    // One filled grid per flag set is kept until the process ends, because the tests ask for the
    // same blocks again and again. Callers share these blocks and must not change them.
    static std::map<int, SPtr<Grid3D>> grids;
    // The map creates a null pointer for new flags; being a reference, the assignment below also
    // fills the map entry.
    SPtr<Grid3D> &grid = grids[flags];
    if (!grid) {
        grid = makeGrid({ 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 });
        std::vector<SPtr<Block3D>> blocks;
        grid->getBlocks(0, blocks);
        // Every block is given to this process, not just its share, since a restart may place any
        // of the ten here.
        for (const auto &b : blocks) b->setRank(worldRank());
        fillState(grid, flags);
    }
    // The lookup goes by position because a restarted grid carries the renumbered IDs of the
    // files, which depend on the process count.
    return grid->getBlock(x1, 0, 0, 0);
}

//! The ID in the files of the block at x1 of tenBlocks: the blocks of process 0 first, each
//! process's in x1 order.
int fileIDOf(int x1)
{
    // On 4 processes the file order is x1 = 0, 4, 8, 1, 5, 9, 2, 6, 3, 7. So x1 = 5 gets ID 4:
    // three blocks of process 0 and x1 = 1 come before it. On one process the ID equals x1.
    const int P = worldSize();
    int id      = 0;
    for (int x = 0; x < blockCount; x++)
        if (x % P < x1 % P || (x % P == x1 % P && x < x1)) id++;
    return id;
}

// Joins the local, non-local and zero distributions in the order in which cpDataSet.bin holds them
// for a block, so the golden test can compare value by value. The block needs a kernel with
// distributions of the split vector type.
std::vector<double> distributionsOf(const Block3D &b)
{
    auto fd =
        std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(b.getKernel()->getDataSet()->getFdistributions());
    const auto &l  = fd->getLocalDistributions()->getDataVector();
    const auto &nl = fd->getNonLocalDistributions()->getDataVector();
    const auto &z  = fd->getZeroDistributions()->getDataVector();
    std::vector<double> v(l.begin(), l.end());
    v.insert(v.end(), nl.begin(), nl.end());
    v.insert(v.end(), z.begin(), z.end());
    return v;
}

std::vector<SPtr<Block3D>> ownBlocks(const Grid3D &grid) { return MPIIOCheckpoint::collectOwnBlocks(grid); }

// Collective: every process has to call it, even one without blocks. A block nobody took lowers
// the sum, and one taken twice raises it.
int ownedInTotal(const Grid3D &grid)
{
    int own = (int)ownBlocks(grid).size(), all = 0;
    MPI_Allreduce(&own, &all, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    return all;
}

// Collective. The grid and its co-processor are gone on return, so a following restart can draw on
// nothing but the files.
void writeTen(const std::string &dir, int flags)
{
    SPtr<Grid3D> grid = tenBlocks(flags);
    beCoProcessor(grid, dir)->process(step);
}
} // namespace

// Pins the byte offsets and sizes of the files. A change that makes it fail means that checkpoints
// already written may no longer be readable.
TEST(MigrationBECheckpoint, GoldenLayoutOfTenBlocks)
{
    const std::string dir = freshDir("be_golden");
    SPtr<Grid3D> grid     = tenBlocks(AvDensity | Relaxation);
    beCoProcessor(grid, dir)->process(step);
    // the running grid keeps its IDs; the files number each process's blocks as one run
    for (int x1 = 0; x1 < blockCount; x1++) EXPECT_EQ(grid->getBlock(x1, 0, 0, 0)->getGlobalID(), 9 - x1);
    // The remaining checks read shared files, so one process does them for all.
    if (worldRank() != 0) return;

    const std::string sd = stepDir(dir, step);
    // The step number is followed by one blank.
    EXPECT_EQ(readFile(dir + "/mpi_io_cp/cp.txt"), (std::vector<std::uint8_t>{ '2', '5', '0', ' ' }));
    EXPECT_FALSE(fs::exists(sd + ".tmp"));

    const auto blocks = readFile(sd + "/cpBlocks.bin");
    // A header of 308 bytes and ten block records of 53 bytes: 308 + 530 = 838.
    ASSERT_EQ(blocks.size(), 838u);
    EXPECT_EQ(at<std::int32_t>(blocks, 0), blockCount);
    // Bytes 305 to 307 fill the gap up to the first record at 308 and must be zero, not leftover
    // memory.
    EXPECT_TRUE(allZero(blocks, 305, 3));
    // record 3 at 308 + 3 * 53 is the block at x1 = 3 (map order), with its new ID
    EXPECT_EQ(at<std::int32_t>(blocks, 467), 3);
    // Byte 28 of a record holds the block's new ID, which is also its slot number in the per-block
    // files. On 4 processes x1 = 3 has ID 8.
    EXPECT_EQ(at<std::int32_t>(blocks, 467 + 28), fileIDOf(3));
    EXPECT_EQ(at<double>(blocks, 4 + 33 * 8), 0.25); // node spacing of level 0

    const auto data = readFile(sd + "/cpDataSet.bin");
    // Counts the doubles of one block. The header is three descriptions of 28 bytes, one for each
    // distribution array, with the four extents at byte 12 of each; for k = 1 they lie at 40, 44,
    // 48 and 52.
    long long n     = 0;
    for (int k = 0; k < 3; k++) {
        long long p = 1;
        for (int d = 0; d < 4; d++) p *= at<std::int32_t>(data, 28 * k + 12 + 4 * d);
        n += p;
    }
    // Without this check an empty description would let the size and value comparisons pass on
    // nothing.
    ASSERT_GT(n, 0);
    ASSERT_EQ(data.size(), 84 + 8 * (size_t)n * blockCount);
    const auto density = readFile(sd + "/cpAverageDensityArray.bin");
    const auto relax   = readFile(sd + "/cpRelaxationFactor.bin");
    EXPECT_EQ(at<std::int32_t>(relax, 24), 1); // d4 of the three-dimensional array
    // Values per block: 12 for the density and 24 for the relaxation factor. One 28-byte
    // description precedes them, so the files have 988 and 1948 bytes.
    const size_t nDensity = 2 * 3 * 1 * 2, nRelax = 4 * 3 * 2;
    ASSERT_EQ(density.size(), 28 + 8 * nDensity * blockCount);
    ASSERT_EQ(relax.size(), 28 + 8 * nRelax * blockCount);
    const auto codes = readFile(sd + "/cpBC1.bin");
    // The file starts with the number of node codes per block; four bytes for each code of each
    // block follow.
    const int M      = at<std::int32_t>(codes, 0);
    ASSERT_EQ(codes.size(), 4 + 4 * (size_t)M * blockCount);

    for (int x1 = 0; x1 < blockCount; x1++) {
        // Values are stored in the order of the new IDs, not of x1, so the slot must be computed
        // before any offset.
        const size_t g                 = (size_t)fileIDOf(x1);
        const std::vector<double> want = distributionsOf(*expectedBlock(x1, AvDensity | Relaxation));
        // Also keeps the index in the loop below within the block's slot.
        ASSERT_EQ(want.size(), (size_t)n);
        for (size_t j = 0; j < want.size(); j++)
            ASSERT_EQ(at<double>(data, 84 + 8 * g * n + 8 * j), want[j]) << "block " << g << " value " << j;
        // The expected value is built from the original ID 9 - x1, while the offset uses the file
        // ID; mixing up the two numberings would show here.
        EXPECT_EQ(at<double>(density, 28 + 8 * nDensity * g), arrayValue(9 - x1, 0, 0));
        // The extra 8 bytes skip to the second value of the block, hence index 1 in arrayValue.
        // The 5 matches the place of the relaxation factor among the six bytes of cpArrays.bin.
        EXPECT_EQ(at<double>(relax, 28 + 8 * nRelax * g + 8), arrayValue(9 - x1, 5, 1));
        EXPECT_EQ(at<std::int32_t>(codes, 4 + 4 * M * g), -1); // node (0, 0, 0) is solid
    }
    // Arrays that the blocks don't have still leave a file, with not even a description in it.
    for (const char *absent : { "/cpAverageVelocityArray.bin", "/cpAverageFluktuationsArray.bin",
                                "/cpAverageTripleArray.bin", "/cpShearStressValArray.bin" }) {
        EXPECT_TRUE(fs::exists(sd + absent)) << absent;
        EXPECT_EQ(fs::file_size(sd + absent), 0u) << absent;
    }
    // One byte per optional array says whether it was written: here the first, the density, and
    // the last, the relaxation factor.
    EXPECT_EQ(readFile(sd + "/cpArrays.bin"), (std::vector<std::uint8_t>{ 1, 0, 0, 0, 0, 1 }));
}

// Compares each restored block with a freshly filled one at the same position, whichever process
// it lands on.
TEST(MigrationBECheckpoint, RestartRestoresEveryBlockOnItsNewOwner)
{
    // Together with the golden and the two-block test, this covers arrays of different shapes,
    // with some present and others absent.
    const int flags       = AvVelocity | ShearStress | Relaxation;
    const std::string dir = freshDir("be_restore");
    writeTen(dir, flags);

    // The grid starts without blocks, so the spacing, the periodicity and the blocks checked below
    // all have to come from the files.
    SPtr<Grid3D> grid = std::make_shared<Grid3D>(MPICommunicator::getInstance());
    auto cp           = beCoProcessor(grid, dir);
    ASSERT_EQ(cp->readCpTimeStep(), step);
    cp->restart(step);
    EXPECT_EQ(grid->getTimeStep(), step);
    EXPECT_EQ(grid->getNumberOfBlocks(), blockCount);
    EXPECT_EQ(ownedInTotal(*grid), blockCount);
    EXPECT_EQ(grid->getDeltaX(0), 0.25);
    EXPECT_TRUE(grid->isPeriodicX2());

    for (const auto &b : ownBlocks(*grid)) {
        // The ID the block had when it was filled, from which its parameters were derived. At x1 =
        // 2 it is 7: time step 7.5, ghost layer width 2, not compressible, with forcing since 7 %
        // 3 == 1.
        const int first          = 9 - b->getX1();
        SPtr<Block3D> want       = expectedBlock(b->getX1(), flags);
        SPtr<LBMKernel> k        = b->getKernel();
        SPtr<LBMKernel> expected = want->getKernel();
        // A missing kernel must stop the test here, as the lines below dereference all three.
        ASSERT_TRUE(k && k->getBCProcessor() && k->getDataSet()) << "block at " << b->getX1();
        EXPECT_EQ(distributionsOf(*b), distributionsOf(*want));
        // the rate of the run's viscosity, the other parameters stored with the block
        EXPECT_EQ(k->getCollisionFactor(), 1.0 / (3.0 * nuLB + 0.5));
        EXPECT_EQ(k->getDeltaT(), 0.5 + first);
        EXPECT_EQ(k->getGhostLayerWidth(), 1 + first % 2);
        EXPECT_EQ(k->getCompressible(), first % 2 == 0);
        EXPECT_EQ(k->getWithForcing(), first % 3 == 1);
        const DataSet3D &ds = *k->getDataSet();
        // Arrays whose files are empty must come back as null, not as arrays of zeros.
        EXPECT_FALSE(ds.getAverageDensityArray() || ds.getAverageFluktuationsArray() || ds.getAverageTripleArray());
        ASSERT_TRUE(ds.getAverageVelocityArray() && ds.getShearStressValArray() && ds.getRelaxationFactor());
        EXPECT_EQ(ds.getAverageVelocityArray()->getDataVector(),
                  expected->getDataSet()->getAverageVelocityArray()->getDataVector());
        EXPECT_EQ(ds.getShearStressValArray()->getNX1(), 6u);
        EXPECT_EQ(ds.getShearStressValArray()->getDataVector(),
                  expected->getDataSet()->getShearStressValArray()->getDataVector());
        EXPECT_EQ(ds.getRelaxationFactor()->getDataVector(),
                  expected->getDataSet()->getRelaxationFactor()->getDataVector());
        // empty slot and free index survive, so the array hands the slot out again
        const BCArray3D &bc = *k->getBCProcessor()->getBCArray();
        EXPECT_EQ(bcSignature(bc), bcSignature(*expected->getBCProcessor()->getBCArray()));
        EXPECT_FALSE(bc.bcvector[1]);
        EXPECT_EQ(bc.indexContainer, std::vector<int>{ 1 });
    }
}

//! A restart with another viscosity relaxes at the new rate on every level; the same viscosity
//! gives the stored rate back bit for bit.
class BEViscosity : public ::testing::TestWithParam<double>
{};

TEST_P(BEViscosity, RestartRelaxesAtTheRateOfTheRunsViscosity)
{
    const double nu       = GetParam();
    const std::string dir = freshDir("be_viscosity");
    SPtr<Grid3D> written  = tenBlocks(0);
    // Stores the rate that belongs to nuLB, 1 / 0.53 or about 1.887, so that the "stored" case has
    // an exact value to reproduce.
    for (const auto &b : ownBlocks(*written)) b->getKernel()->setCollisionFactor(1.0 / (3.0 * nuLB + 0.5));
    beCoProcessor(written, dir)->process(step);

    SPtr<Grid3D> grid = std::make_shared<Grid3D>(MPICommunicator::getInstance());
    auto cp           = beCoProcessor(grid, dir);
    // Replaces the nuLB set by beCoProcessor. It has to come before restart, where the rate is
    // computed.
    cp->setNu(nu);
    cp->restart(step);
    EXPECT_EQ(ownedInTotal(*grid), blockCount);
    for (const auto &b : ownBlocks(*grid)) {
        // Compared exactly, without tolerance. With nu = 0.005 the rate is 1 / 0.515, with 0.03 it
        // is 1 / 0.59.
        EXPECT_EQ(b->getKernel()->getCollisionFactor(), 1.0 / (3.0 * nu + 0.5)) << "block at " << b->getX1();
        // The time step stays the one stored with the block; a new viscosity must not touch it.
        EXPECT_EQ(b->getKernel()->getDeltaT(), 0.5 + (9 - b->getX1())) << "block at " << b->getX1();
    }
}

INSTANTIATE_TEST_SUITE_P(Nu, BEViscosity, ::testing::Values(nuLB, 0.5 * nuLB, 3.0 * nuLB),
                         [](const ::testing::TestParamInfo<double> &p) {
                             // The names are "stored", "changed1" and "changed2", as test names
                             // can't contain a decimal point.
                             return p.index == 0 ? std::string("stored") : "changed" + std::to_string(p.index);
                         });

// Runs on a filled grid rather than an empty one, so that blocks removed or replaced before the
// refusal would be noticed.
TEST(MigrationBECheckpoint, MissingPrototypeOrViscosityIsRefusedBeforeTheGridChanges)
{
    const std::string dir = freshDir("be_prototypes");
    writeTen(dir, 0);

    struct Case {
        bool kernel, processor;
        double nu;
        const char *message;
    };
    // Each case leaves out exactly one of the three, so the message can be traced to it. The
    // viscosity -999.999 is the one reported as not initialised.
    for (const Case &c : { Case{ false, true, nuLB, "lbmKernel does not exist!" },
                           Case{ true, false, nuLB, "bcProcessor does not exist!" },
                           Case{ true, true, -999.999, "nue is not initialised!" } }) {
        SPtr<Grid3D> grid = tenBlocks(0);
        std::vector<SPtr<Block3D>> before;
        grid->getBlocks(0, before);
        auto cp = beCoProcessor(grid, dir, false);
        if (c.kernel) cp->setLBMKernel(prototypeKernel());
        if (c.processor) cp->setBCProcessor(std::make_shared<BCProcessor>());
        cp->setNu(c.nu);
        EXPECT_NE(thrownMessage([&] { cp->restart(step); }).find(c.message), std::string::npos) << c.message;
        std::vector<SPtr<Block3D>> after;
        grid->getBlocks(0, after);
        // The vectors hold shared pointers, so equality means the very same block objects, not
        // equal copies.
        EXPECT_EQ(after, before) << c.message;
        for (const auto &b : ownBlocks(*grid)) EXPECT_TRUE(b->getKernel()) << c.message;
    }
}

// Both directions are tried, since either co-processor may be pointed at a directory that the
// other has written.
TEST(MigrationBECheckpoint, CheckpointOfAnotherVariantIsRefused)
{
    const std::string dir = freshDir("be_variant");
    SPtr<Grid3D> grid     = tenBlocks(0);
    // Writes with the co-processor from the test helpers, so the directory holds a complete
    // checkpoint at step 10, but in another layout.
    makeCoProcessor(grid, dir)->process(10.0);

    std::vector<SPtr<Block3D>> before;
    grid->getBlocks(0, before);
    const std::string message = thrownMessage([&] { beCoProcessor(grid, dir)->restart(10); });
    EXPECT_NE(message.find("holds no checkpoint of MPIIOMigrationBECoProcessor"), std::string::npos) << message;
    std::vector<SPtr<Block3D>> after;
    grid->getBlocks(0, after);
    EXPECT_EQ(after, before);

    // and the other way round: the subsystem's co-processor doesn't misread this layout
    const std::string own = freshDir("be_variant_other");
    writeTen(own, 0);
    SPtr<Grid3D> other = std::make_shared<Grid3D>(MPICommunicator::getInstance());
    auto cp            = makeCoProcessor(other, own);
    // With both prototypes set, their absence can't be what ends the restart. Any message will do,
    // since thrownMessage returns an empty string when nothing is thrown.
    cp->setLBMKernel(prototypeKernel());
    cp->setBCProcessor(std::make_shared<BCProcessor>());
    EXPECT_NE(thrownMessage([&] { cp->restart(step); }), "");
}

//! A damaged file that only some processes notice ends the restart on every process.
TEST(MigrationBECheckpoint, DamagedFilesAreRefusedOnEveryProcess)
{
    struct Case {
        const char *name;
        std::function<void(const std::string &)> damage;
        const char *message;
    };
    // Overwrites four bytes in place. Opening for both reading and writing keeps the rest of the
    // file, whereas output alone would truncate it.
    auto patch = [](const std::string &file, long offset, std::int32_t value) {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(offset);
        f.write(reinterpret_cast<const char *>(&value), sizeof(value));
    };
    // Apart from the truncation, the cases keep the file size and alter one number. In the density
    // file the first extent 3 instead of 2 claims 18 values per block, 1468 bytes against the 988
    // present. In cpKernels.bin, record 4 starts at 26 * 4 = 104 and its block ID, 16 bytes in,
    // becomes 8.
    const Case cases[] = {
        { "truncated distributions",
          [](const std::string &sd) {
              fs::resize_file(sd + "/cpDataSet.bin", fs::file_size(sd + "/cpDataSet.bin") - 8);
          },
          "doesn't hold 10 blocks" },
        { "node code beyond the records", [&](const std::string &sd) { patch(sd + "/cpBC1.bin", 4 + 4 * 5, 77); },
          "holds the node code 77" },
        { "entry of another block",
          [&](const std::string &sd) {
              // After 16 bytes, cpBC2.bin has a table of 8-byte file offsets, one per block. Block
              // 7's is at 16 + 56 = 72 and leads to its entry, whose first number is the block ID.
              std::ifstream in(sd + "/cpBC2.bin", std::ios::binary);
              long long o = 0;
              in.seekg(16 + 8 * 7);
              in.read(reinterpret_cast<char *>(&o), sizeof(o));
              in.close();
              patch(sd + "/cpBC2.bin", (long)o, 3);
          },
          "belongs to block 3" },
        { "negative record count",
          [&](const std::string &sd) {
              // The same table, at 16 + 72 = 88 for block 9. The record count follows the ID,
              // hence the + 4 in the patch.
              std::ifstream in(sd + "/cpBC2.bin", std::ios::binary);
              long long o = 0;
              in.seekg(16 + 8 * 9);
              in.read(reinterpret_cast<char *>(&o), sizeof(o));
              in.close();
              patch(sd + "/cpBC2.bin", (long)o + 4, -5);
          },
          "is truncated" },
        { "array extent that doesn't fit the file",
          [&](const std::string &sd) { patch(sd + "/cpAverageDensityArray.bin", 12, 3); }, "doesn't hold 10 blocks" },
        { "kernel record of another block",
          [&](const std::string &sd) { patch(sd + "/cpKernels.bin", 26 * 4 + 16, 8); }, "in the place of block 4" },
    };
    for (const Case &c : cases) {
        // A new checkpoint for each case, so that one damage can't hide or cause the error of the
        // next.
        const std::string dir = freshDir("be_damaged");
        // The density must be among the arrays, or the case that patches its file would have no
        // extents to alter.
        writeTen(dir, AvDensity);
        if (worldRank() == 0) {
            c.damage(stepDir(dir, step));
            resealChecksums(stepDir(dir, step)); // the checks behind the checksums
        }
        // Keeps the other processes from opening the files before process 0 has finished damaging
        // them.
        MPI_Barrier(MPI_COMM_WORLD);
        SPtr<Grid3D> grid         = std::make_shared<Grid3D>(MPICommunicator::getInstance());
        const std::string message = thrownMessage([&] { beCoProcessor(grid, dir)->restart(step); });
        // Checked on every process: one that read only intact parts must still report the error
        // found by another.
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    }
}

TEST(MigrationBECheckpoint, InterruptedCheckpointLeavesThePreviousOneRestartable)
{
    const std::string dir = freshDir("be_interrupted");
    writeTen(dir, AvDensity);
    // what a run killed while writing step 300 leaves behind
    if (worldRank() == 0) {
        fs::create_directories(stepDir(dir, 300) + ".tmp");
        // The temporary stream closes at the end of the statement, so the seven bytes are in the
        // file before the barrier.
        std::ofstream(stepDir(dir, 300) + ".tmp/cpBlocks.bin") << "partial";
        std::ofstream(dir + "/mpi_io_cp/cp.txt.tmp") << "30";
    }
    MPI_Barrier(MPI_COMM_WORLD);

    SPtr<Grid3D> grid = std::make_shared<Grid3D>(MPICommunicator::getInstance());
    auto cp           = beCoProcessor(grid, dir);
    // The unfinished cp.txt.tmp must be ignored: the step still comes from cp.txt.
    ASSERT_EQ(cp->readCpTimeStep(), step);
    EXPECT_EQ(thrownMessage([&] { cp->restart(cp->readCpTimeStep()); }), "");
    EXPECT_EQ(ownedInTotal(*grid), blockCount);

    // the next checkpoint replaces the leftovers
    beCoProcessor(grid, dir)->process(300);
    if (worldRank() == 0) {
        EXPECT_FALSE(fs::exists(stepDir(dir, 300) + ".tmp"));
        // The full size shows that the new file took the place of the "partial" one.
        EXPECT_EQ(fs::file_size(stepDir(dir, 300) + "/cpBlocks.bin"), 838u);
        EXPECT_EQ(readFile(dir + "/mpi_io_cp/cp.txt"), (std::vector<std::uint8_t>{ '3', '0', '0', ' ' }));
    }
}

// Calls the exchange directly, without files, so that the message layout can be checked number by
// number.
TEST(MigrationBECheckpoint, ExchangeSendsOneMessageOfWholeUnitsToEveryPeer)
{
    SPtr<Grid3D> grid = tenBlocks(0);
    auto cp           = beCoProcessor(grid, "be_exchange_unused");
    const int P = worldSize(), r = worldRank();
    // this process's slice holds every block; three values per block
    std::vector<double> slice;
    // Each value names its origin: hundreds for the sender, tens for the block, units for the
    // position. Value 1 of block 7 from process 2 is 271. With IDs up to 9 the parts don't
    // overlap.
    for (int id = 0; id < blockCount; id++)
        for (int j = 0; j < 3; j++) slice.push_back(10.0 * id + j + 100.0 * r);
    // One buffer per sender, each starting with a single 0.0, so m[0] can be read as a count in
    // any case.
    std::vector<std::vector<double>> received((size_t)P, std::vector<double>(1, 0.0));
    cp->blocksExchange(80, 0, blockCount, 3, slice, received);

    for (int s = 0; s < P; s++) {
        // A message is the block count followed by four doubles per block: the ID and its three
        // values. Entry k therefore starts at 1 + 4 * k.
        const std::vector<double> &m = received[(size_t)s];
        if (s != r) {
            // At most 1 + 4 * 10 = 41 doubles are in use, yet the message fills a whole unit of
            // 100000. The count, not the size, tells how much is valid.
            EXPECT_EQ(m.size(), 100000u) << "from " << s;
        }
        const int c  = (int)m[0];
        int expected = 0;
        for (int id = 0; id < blockCount; id++) {
            // Only the receiver's own blocks are expected, in rising ID order. Process 1 of 4 owns
            // x1 = 1, 5, 9 and so expects the IDs 0, 4, 8.
            if (grid->getBlock(id)->getRank() != r) continue;
            ASSERT_LT(1 + (size_t)expected * 4 + 3, m.size());
            EXPECT_EQ(m[1 + (size_t)expected * 4], id);
            EXPECT_EQ(m[2 + (size_t)expected * 4], 10.0 * id + 100.0 * s);
            expected++;
        }
        EXPECT_EQ(c, expected) << "from " << s;
        if (s == r) {
            // The part a process keeps for itself isn't sent and has no padding.
            EXPECT_EQ(m.size(), 1 + 4 * (size_t)expected);
        }
    }

    // a block the grid lacks, on one process only: every process throws, no one waits for it
    std::vector<double> two(6, 0.0);
    std::vector<std::vector<double>> none((size_t)P, std::vector<double>(1, 0.0));
    // The last process asks for the IDs 20 and 21, beyond the grid's 0 to 9, while the others pass
    // the valid range 0 to 1. Both ranges span two blocks, matching the six values in two.
    const std::string message =
        thrownMessage([&] { cp->blocksExchange(81, r == P - 1 ? 20 : 0, r == P - 1 ? 22 : 2, 3, two, none); });
    EXPECT_NE(message.find("null block pointer"), std::string::npos) << message;
    if (r == 0) fs::remove_all("be_exchange_unused");
}

//! Two blocks on up to four processes: processes without blocks write and read nothing but take
//! part in every collective step.
TEST(MigrationBECheckpoint, ProcessesWithoutBlocksTakePart)
{
    const std::string dir = freshDir("be_two_blocks");
    {
        SPtr<Grid3D> grid = makeGrid({ 1, 0 });
        std::vector<SPtr<Block3D>> blocks;
        grid->getBlocks(0, blocks);
        // From three processes on, those with rank 2 and above own nothing.
        for (const auto &b : blocks) b->setRank(b->getX1() % worldSize());
        fillState(grid, AvTriple);
        beCoProcessor(grid, dir)->process(step);
    }
    if (worldRank() == 0) {
        const std::string sd = stepDir(dir, step);
        EXPECT_EQ(fs::file_size(sd + "/cpBlocks.bin"), 308u + 2 * 53);
        // The fourth byte stands for the triple correlations, the same index 3 that arrayValue
        // gets below.
        EXPECT_EQ(readFile(sd + "/cpArrays.bin"), (std::vector<std::uint8_t>{ 0, 0, 0, 1, 0, 0 }));
    }

    SPtr<Grid3D> grid = std::make_shared<Grid3D>(MPICommunicator::getInstance());
    beCoProcessor(grid, dir)->restart(step);
    EXPECT_EQ(ownedInTotal(*grid), 2);
    for (const auto &b : ownBlocks(*grid)) {
        // The ID at filling time: 1 for x1 = 0 and 0 for x1 = 1.
        const int first = 1 - b->getX1();
        ASSERT_TRUE(b->getKernel());
        const std::vector<double> v = distributionsOf(*b);
        // The first local and the last zero distribution lie at the two ends of the block's
        // values, so a shifted or shortened slot shows up in one of them.
        EXPECT_EQ(v.front(), distValue(first, 0, 0));
        auto fd =
            std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(b->getKernel()->getDataSet()->getFdistributions());
        EXPECT_EQ(v.back(), distValue(first, 2, fd->getZeroDistributions()->getDataVector().size() - 1));
        ASSERT_TRUE(b->getKernel()->getDataSet()->getAverageTripleArray());
        EXPECT_EQ(b->getKernel()->getDataSet()->getAverageTripleArray()->getDataVector()[1], arrayValue(first, 3, 1));
    }
}
