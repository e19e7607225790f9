// Checkpoint files: byte layouts, independence of the distribution over processes, round trips
// to other distributions and refusal of damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "CheckpointTestHelpers.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "support/ThrownMessage.h"

namespace fs = std::filesystem;

namespace
{
// The comma expression lowers the log level while this constant is initialised, before any test
// body runs. The value true is only there to give the initialiser a result.
const bool quiet = (UbLog::reportingLevel() = logWARNING, true);
// One step number for every test, so writer, reader and direct file access agree on the step
// directory.
const int step   = 7;

//! Number of doubles of a block of 2x2x2 nodes: two arrays of 13x5x5x5 and the rest array 4x4x4.
const size_t distributionCount = 2 * 13 * 5 * 5 * 5 + 4 * 4 * 4;

// Writes the whole checkpoint of one step. Every process has to call it, whether or not it owns
// blocks, so tests return early on other ranks only after this call.
void writeAll(SPtr<MPIIOMigrationCoProcessor> cp)
{
    cp->clearAllFiles(step);
    // The qualified call bypasses the override in the migration class, which renumbers the blocks.
    // The tests choose their own IDs and later look for exactly these in the files, so renumbering
    // would break the expected offsets.
    cp->MPIIOCoProcessor::writeBlocks(step); // keeps the IDs
    cp->writeDataSet(step);
    cp->writeBoundaryConds(step);
}
} // namespace

// The IDs 2, 0, 1 differ from the walk positions 0, 1, 2 on purpose, because the files use
// different orders: block records follow the walk, data set and array slots follow the global ID,
// and boundary data follows rank and then walk. With IDs equal to positions, a mix-up of these
// orders would pass unnoticed.
TEST(CheckpointFiles, LayoutOfThreeBlocksFollowsTheRecords)
{
    const std::string dir = freshDir("layout");
    const std::vector<int> ids{ 2, 0, 1 }; // walk order x1 = 0, 1, 2
    SPtr<Grid3D> grid = makeGrid(ids);
    assignRanks(grid, worldSize());
    fillState(grid, AvDensity | Relaxation);
    SPtr<MPIIOMigrationCoProcessor> cp = makeCoProcessor(grid, dir);
    writeAll(cp);
    // Writing was the collective part. From here on only plain file reads follow, so one process
    // is enough to check the bytes.
    if (worldRank() != 0) return;

    const std::string sd = stepDir(dir, step);
    {
        const auto f = readFile(sd + "/cpBlocks.bin");
        // 4 bytes of block count plus a grid header padded to 304 bytes give 308. The block
        // records behind it are packed at 53 bytes each, so three blocks make 467 bytes.
        ASSERT_EQ(f.size(), 308u + 3 * 53);
        EXPECT_EQ(at<int>(f, 0), 3);
        const auto trafo = grid->getCoordinateTransformator();
        EXPECT_EQ(at<double>(f, 4), 0.5);
        EXPECT_EQ(at<double>(f, 4 + 8 * 3), 2.0);
        EXPECT_EQ(at<double>(f, 4 + 8 * 8), 30.0);
        // The coordinate transformation is stored as 33 doubles, index 0 to 32, starting at byte
        // 4. It therefore ends at 4 + 8 * 33 = 268, where the grid spacing begins.
        EXPECT_EQ(at<double>(f, 4 + 8 * 9), trafo->toX1factorX1);
        EXPECT_EQ(at<double>(f, 4 + 8 * 32), trafo->fromX3delta);
        EXPECT_EQ(at<double>(f, 268), 0.25);
        EXPECT_EQ(at<int>(f, 276), 2);
        EXPECT_EQ(at<int>(f, 288), 3);
        EXPECT_EQ(at<int>(f, 292), 1);
        EXPECT_EQ(f[300], 0);
        EXPECT_EQ(f[301], 1);
        EXPECT_EQ(f[303], trafo->active ? 1 : 0);
        EXPECT_EQ(f[304], trafo->transformation ? 1 : 0);
        // The header has 301 stored bytes from offset 4, so its last field is at 304 and bytes 305
        // to 307 are padding. They must be zero, or equal states would not give equal files.
        EXPECT_TRUE(allZero(f, 305, 3));
        // Records stand in walk order: record k has x1 = k, while its ID at offset 28 is ids[k]
        // and its owner at offset 16 follows from that ID.
        for (int k = 0; k < 3; k++) {
            const size_t r = 308 + 53 * k;
            EXPECT_EQ(at<int>(f, r), k);
            EXPECT_EQ(at<int>(f, r + 16), ids[k] % worldSize());
            EXPECT_EQ(at<int>(f, r + 28), ids[k]);
            EXPECT_EQ(at<int>(f, r + 36), 0);
            // Each record carries the same value, the block counter of the moment of writing. The
            // comparison needs that no block is created between writeAll and this line.
            EXPECT_EQ(at<int>(f, r + 48), Block3D::counter);
            EXPECT_EQ(f[r + 52], 1);
        }
    }
    {
        const auto f      = readFile(sd + "/cpDataSet.bin");
        // Each slot has a 32-byte kernel record and 3314 doubles (2 * 1625 + 64), that is 26544
        // bytes. Three shape records of 28 bytes come first, so slot g starts at 84 + 26544 * g.
        const size_t slot = 32 + 8 * distributionCount;
        ASSERT_EQ(f.size(), 84 + 3 * slot);
        // The last four numbers of a shape multiply to the number of doubles of its array: 13 * 5
        // * 5 * 5 = 1625 for the first two and 4 * 4 * 4 * 1 = 64 for the third.
        const int shapes[3][7] = { { 4, 4, 4, 13, 5, 5, 5 }, { 4, 4, 4, 13, 5, 5, 5 }, { 4, 4, 4, 4, 4, 4, 1 } };
        for (int k = 0; k < 3; k++)
            for (int i = 0; i < 7; i++) EXPECT_EQ(at<int>(f, 28 * k + 4 * i), shapes[k][i]);
        // Slots are found by global ID and not by walk position or rank, which is what makes this
        // file independent of the distribution.
        for (int g = 0; g < 3; g++) {
            const size_t o = 84 + g * slot;
            EXPECT_EQ(at<double>(f, o), 1.0 + 0.01 * g);
            EXPECT_EQ(at<double>(f, o + 8), 0.5 + g);
            EXPECT_EQ(at<int>(f, o + 16), g);
            EXPECT_EQ(at<int>(f, o + 20), 1 + g % 2);
            EXPECT_EQ(f[o + 24], g % 2 == 0 ? 1 : 0);
            EXPECT_EQ(f[o + 25], g % 3 == 1 ? 1 : 0);
            // The kernel record stores 26 bytes and is padded to 32, so six zero bytes must follow
            // the two flags.
            EXPECT_TRUE(allZero(f, o + 26, 6));
            EXPECT_EQ(at<double>(f, o + 32), distValue(g, 0, 0));
            // Probes both sides of each array boundary: double 1624 ends the first array, 1625
            // starts the second, 3250 = 2 * 1625 starts the rest array and 3313, the last of the
            // slot, is its element 63.
            EXPECT_EQ(at<double>(f, o + 32 + 8 * 1624), distValue(g, 0, 1624));
            EXPECT_EQ(at<double>(f, o + 32 + 8 * 1625), distValue(g, 1, 0));
            EXPECT_EQ(at<double>(f, o + 32 + 8 * 3250), distValue(g, 2, 0));
            EXPECT_EQ(at<double>(f, o + slot - 8), distValue(g, 2, 63));
        }
    }
    // One presence byte for each optional array. The state was filled with average density, which
    // sets the first byte, and the relaxation factor, which sets the last.
    EXPECT_EQ(readFile(sd + "/cpArrays.bin"), (std::vector<std::uint8_t>{ 1, 0, 0, 0, 0, 1 }));
    {
        const auto f = readFile(sd + "/cpAverageDensityArray.bin");
        // A shape record of 28 bytes, then for each block a 4-byte ID and 2 * 3 * 1 * 2 = 12
        // doubles. Slot g starts at 28 + 100 * g and its values 4 bytes later; the whole file has
        // 328 bytes.
        ASSERT_EQ(f.size(), 28u + 3 * (8 * 12 + 4));
        const int header[7] = { 0, 0, 0, 2, 3, 1, 2 };
        for (int i = 0; i < 7; i++) EXPECT_EQ(at<int>(f, 4 * i), header[i]);
        for (int g = 0; g < 3; g++) {
            EXPECT_EQ(at<int>(f, 28 + g * 100), g);
            EXPECT_EQ(at<double>(f, 32 + g * 100 + 8 * 11), arrayValue(g, 0, 11));
        }
    }
    {
        const auto f = readFile(sd + "/cpRelaxationFactor.bin");
        // The same scheme with 4 * 3 * 2 * 1 = 24 doubles, so a slot has 4 + 192 = 196 bytes and
        // the file 616.
        ASSERT_EQ(f.size(), 28u + 3 * (8 * 24 + 4));
        const int header[7] = { 0, 0, 0, 4, 3, 2, 1 };
        for (int i = 0; i < 7; i++) EXPECT_EQ(at<int>(f, 4 * i), header[i]);
        EXPECT_EQ(at<int>(f, 28 + 2 * 196), 2);
        EXPECT_EQ(at<double>(f, 32 + 2 * 196), arrayValue(2, 5, 0));
    }
    // Arrays that the state doesn't have still get a file, but one of zero length. A missing file
    // would make file_size throw here.
    for (const char *name : { "/cpAverageVelocityArray.bin", "/cpAverageFluktuationsArray.bin",
                              "/cpAverageTripleArray.bin", "/cpShearStressValArray.bin" })
        EXPECT_EQ(fs::file_size(sd + name), 0u) << name;
    {
        // three entries with an empty middle slot, 4x4x4 codes, one container index
        const auto f            = readFile(sd + "/cpBC.bin");
        // 12 bytes of header, room for three entries at their in-memory size of 200, 64 node codes
        // of 4 bytes and one container index: 12 + 600 + 256 + 4 = 872 bytes.
        const size_t blockBytes = 12 + 3 * 200 + 4 * 64 + 4;
        EXPECT_EQ(at<int>(f, 0), 4);
        EXPECT_EQ(at<int>(f, 12), 64);
        // A 16-byte matrix description and one 8-byte offset for each block precede the data, so
        // the first block starts at 16 + 24 = 40.
        ASSERT_EQ(f.size(), 16 + 8 * 3 + 3 * blockBytes);
        // data in the order of the ranks, each rank in its walk order
        std::vector<std::pair<int, int>> order; // (rank, walk position) -> id
        // Sorting the pairs compares the rank first and the walk position second. On two processes
        // the IDs 2, 0, 1 belong to ranks 0, 0, 1, so the data comes as blocks 2, 0, 1. On three
        // processes the ranks are 2, 0, 1 and the order becomes 0, 1, 2.
        for (int k = 0; k < 3; k++) order.push_back({ ids[k] % worldSize(), k });
        std::sort(order.begin(), order.end());
        for (size_t pos = 0; pos < order.size(); pos++) {
            const int g    = ids[order[pos].second];
            const size_t o = 40 + pos * blockBytes;
            // The offset table is indexed by global ID and holds absolute file positions. This
            // lets a reader find a block although the order of the data depends on the ranks of
            // the writing run.
            EXPECT_EQ(at<long long>(f, 16 + 8 * g), (long long)o);
            EXPECT_EQ(at<int>(f, o), g);
            EXPECT_EQ(at<int>(f, o + 4), 3);
            EXPECT_EQ(at<int>(f, o + 8), 1);
            EXPECT_EQ(at<long long>(f, o + 12), 1LL);        // no-slip flag of direction 0
            EXPECT_EQ(at<float>(f, o + 12 + 40), 0.01f * g); // boundary velocity x1
            EXPECT_EQ(at<float>(f, o + 12 + 88), 0.25f + g); // q of direction 0
            EXPECT_EQ(f[o + 12 + 192], (std::uint8_t)g);     // algorithm type
            // Entries are packed at their stored size of 193 bytes, so the second one starts at
            // 193 and the third at 386. An unused slot is all zero, which sets it apart from a
            // default entry, whose algorithm type is 255.
            EXPECT_TRUE(allZero(f, o + 12 + 193, 193));      // the empty slot
            EXPECT_EQ(f[o + 12 + 386 + 192], (std::uint8_t)(g + 2));
            // The three packed entries end at 3 * 193 = 579, but 600 bytes are reserved. The 3 * 7
            // = 21 bytes left over must read as zero.
            EXPECT_TRUE(allZero(f, o + 12 + 579, 21));        // never written
            EXPECT_EQ(at<int>(f, o + 612), BCArray3D::SOLID); // node (0,0,0)
            // The codes start at 12 + 600 = 612. Node (1,1,1) of a 4x4x4 matrix has the index 1 +
            // 4 + 16 = 21, and its code is the position of its entry in the entry list.
            EXPECT_EQ(at<int>(f, o + 612 + 4 * 21), 0);       // node (1,1,1): entry 0
            EXPECT_EQ(at<int>(f, o + 612 + 4 * 22), BCArray3D::FLUID);
            EXPECT_EQ(at<int>(f, o + 868), 1); // the released slot
        }
    }
}

// Two entries, eight codes and three indexes give 12 + 400 + 32 + 12 = 456 bytes for a block. The
// data begins at 16 + 8 * 4 = 48, behind four offsets.
TEST(CheckpointFiles, BoundaryFileOfFourSmallBlocks)
{
    // four blocks with two entries, 2x2x2 codes and three container indexes: 456 bytes each from 48
    const std::string dir = freshDir("bcsmall");
    SPtr<Grid3D> grid     = makeGrid({ 0, 1, 2, 3 });
    assignRanks(grid, worldSize());
    fillState(grid, 0);
    std::vector<SPtr<Block3D>> own;
    grid->getBlocks(0, worldRank(), own);
    for (const auto &b : own) {
        // Swaps the boundary array made by fillState for a smaller one, so the file sizes must
        // follow the arrays of the blocks and can't be fixed to 4x4x4.
        SPtr<BCArray3D> small = std::make_shared<BCArray3D>(2, 2, 2, BCArray3D::FLUID);
        small->setBC(0, 0, 0, std::make_shared<BoundaryConditions>());
        small->setBC(1, 1, 1, std::make_shared<BoundaryConditions>());
        small->indexContainer = { 7, 8, 9 };
        b->getKernel()->getBCProcessor()->setBCArray(small);
    }
    SPtr<MPIIOMigrationCoProcessor> cp = makeCoProcessor(grid, dir);
    cp->clearAllFiles(step);
    cp->writeBoundaryConds(step);
    if (worldRank() != 0) return;

    const auto f = readFile(stepDir(dir, step) + "/cpBC.bin");
    ASSERT_EQ(f.size(), 48u + 4 * 456);
    std::vector<std::pair<int, int>> order;
    // The IDs equal the walk positions here, so sorting by rank and then ID gives the file order.
    // On two processes it is 0, 2, 1, 3.
    for (int g = 0; g < 4; g++) order.push_back({ g % worldSize(), g });
    std::sort(order.begin(), order.end());
    for (size_t pos = 0; pos < 4; pos++) {
        const int g    = order[pos].second;
        const size_t o = 48 + 456 * pos;
        EXPECT_EQ(at<long long>(f, 16 + 8 * g), (long long)o);
        EXPECT_EQ(at<int>(f, o), g);
        // An untouched entry is written with its default values and not as zeros, so that it stays
        // distinguishable from an empty slot.
        EXPECT_EQ(at<float>(f, o + 12 + 88), -999.0f); // q of a new record
        EXPECT_EQ(f[o + 12 + 192], 255);
        // Two packed entries take 386 of the 400 reserved bytes, which leaves 14 zero bytes before
        // the codes at 412.
        EXPECT_TRUE(allZero(f, o + 12 + 386, 14));
        EXPECT_EQ(at<int>(f, o + 412), 0);
        // The eight codes lie at 412 to 443. Node (1,1,1) is the last, at 412 + 4 * 7, and refers
        // to the second entry, index 1.
        EXPECT_EQ(at<int>(f, o + 412 + 28), 1);
        EXPECT_EQ(at<int>(f, o + 444), 7);
        EXPECT_EQ(at<int>(f, o + 452), 9);
    }
    // With one owner the data follows the IDs, so the offsets can be given as plain numbers: 48
    // and 48 + 456 = 504.
    if (worldSize() == 1) {
        EXPECT_EQ(at<long long>(f, 16), 48);
        EXPECT_EQ(at<long long>(f, 24), 504);
    }
}

// Writes one state twice, once with all blocks on rank 0 and once spread over all processes, and
// compares the files byte for byte. The boundary file is left out because its data is ordered by
// rank and so legitimately differs.
TEST(CheckpointFiles, SameStateGivesTheSameBytesOnEveryDistribution)
{
    const std::vector<int> ids{ 1, 2, 0 };
    const std::string dirOne  = freshDir("same_one");
    const std::string dirMany = freshDir("same_many");
    SPtr<Grid3D> one          = makeGrid(ids);
    assignRanks(one, 1);
    fillState(one, AvVelocity | ShearStress | Relaxation);
    writeAll(makeCoProcessor(one, dirOne));
    SPtr<Grid3D> many = makeGrid(ids);
    assignRanks(many, worldSize());
    fillState(many, AvVelocity | ShearStress | Relaxation);
    writeAll(makeCoProcessor(many, dirMany));
    if (worldRank() != 0) return;

    for (const char *name : { "/cpDataSet.bin", "/cpArrays.bin", "/cpAverageDensityArray.bin",
                              "/cpAverageVelocityArray.bin", "/cpAverageFluktuationsArray.bin",
                              "/cpAverageTripleArray.bin", "/cpShearStressValArray.bin", "/cpRelaxationFactor.bin" }) {
        const auto a = readFile(stepDir(dirOne, step) + name);
        const auto b = readFile(stepDir(dirMany, step) + name);
        EXPECT_EQ(a, b) << name;
        // and the same as the files of the 1-process run (which runs first)
        const std::string single = "checkpoints_np1/same_many";
        // Also compares across separate runs. A run on several processes needs the directory left
        // by an earlier run on one process, otherwise the existence check fails.
        if (worldSize() > 1) {
            EXPECT_TRUE(fs::exists(stepDir(single, step) + name)) << "no files of the 1-process run";
            EXPECT_EQ(readFile(stepDir(single, step) + name), b) << name;
        }
    }
    // the block structure differs only in the owners and the running block counter
    auto a = readFile(stepDir(dirOne, step) + "/cpBlocks.bin");
    auto b = readFile(stepDir(dirMany, step) + "/cpBlocks.bin");
    ASSERT_EQ(a.size(), b.size());
    // Blanks the 4-byte owner at offset 16 and the block counter at offset 48 in each 53-byte
    // record of both copies. Everything else has to match. The size check before it keeps the
    // comparison meaningful.
    for (auto *f : { &a, &b })
        for (int k = 0; k < 3; k++)
            for (size_t field : { 16, 48 }) std::fill_n(f->begin() + 308 + 53 * k + field, 4, 0);
    EXPECT_EQ(a, b);
}

// Adds one fine, inactive block with a distinct value in each attribute, so that two swapped
// fields can't cancel out. Writer and reader use separate grids, and the restored one starts
// empty, so what it holds afterwards comes from the file.
TEST(CheckpointFiles, BlockStructureRoundTrip)
{
    const std::string dir = freshDir("blocks");
    SPtr<Grid3D> grid     = makeGrid({ 0, 1, 2 });
    SPtr<Block3D> fine    = std::make_shared<Block3D>(1, 1, 0, 1);
    fine->setGlobalID(3);
    fine->setActive(false);
    fine->setCollectionOfInterpolationFlagCF(5);
    fine->setCollectionOfInterpolationFlagFC(9);
    fine->setBundle(2);
    fine->setLocalRank(4);
    fine->setPart(6);
    fine->setLocalID(8);
    grid->addBlock(fine);
    assignRanks(grid, worldSize());
    SPtr<MPIIOMigrationCoProcessor> cp = makeCoProcessor(grid, dir);
    cp->writeBlocks(step); // renumbers: level 0 first

    SPtr<Grid3D> restored                  = std::make_shared<Grid3D>(MPICommunicator::getInstance());
    SPtr<MPIIOMigrationCoProcessor> reader = makeCoProcessor(restored, dir);
    // Taken after all blocks of the test exist. Reading creates one block for each record, so the
    // counter must grow by exactly the four blocks in the file.
    const int counter                      = Block3D::counter;
    reader->readBlocks(step);
    EXPECT_EQ(Block3D::counter, counter + 4);

    EXPECT_EQ(restored->getNumberOfBlocks(), 4);
    EXPECT_EQ(restored->getDeltaX(0), 0.25);
    EXPECT_EQ(val<1>(restored->getBlockNX()), 2);
    EXPECT_EQ(restored->getNX1(), 3);
    EXPECT_TRUE(restored->isPeriodicX2());
    EXPECT_FALSE(restored->isPeriodicX1());
    const auto a = grid->getCoordinateTransformator();
    const auto b = restored->getCoordinateTransformator();
    ASSERT_TRUE(b);
    // Compares all 33 coefficients bit by bit, which relies on them lying one behind the other in
    // memory from originX1 on.
    EXPECT_EQ(std::memcmp(&a->originX1, &b->originX1, 33 * sizeof(double)), 0);
    EXPECT_EQ(a->active, b->active);
    EXPECT_EQ(a->transformation, b->transformation);
    // The renumbering puts the three coarse blocks first, so the fine block keeps ID 3 and can be
    // looked up by it.
    SPtr<Block3D> r = restored->getBlock(3);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getLevel(), 1);
    EXPECT_EQ(r->getX1(), 1);
    EXPECT_EQ(r->getX2(), 1);
    EXPECT_FALSE(r->isActive());
    EXPECT_EQ(r->getCollectionOfInterpolationFlagCF(), 5);
    EXPECT_EQ(r->getCollectionOfInterpolationFlagFC(), 9);
    EXPECT_EQ(r->getBundle(), 2);
    EXPECT_EQ(r->getLocalRank(), 4);
    EXPECT_EQ(r->getPart(), 6);
    EXPECT_EQ(r->getLocalID(), 8);
    EXPECT_EQ(r->getRank(), fine->getRank());
    EXPECT_EQ(restored->getBlock(1, 0, 0, 0)->getGlobalID(), 1);
}

// Writing and reading must work with no blocks at all. The block file then consists of the 308
// header bytes alone, which still carry the grid parameters.
TEST(CheckpointFiles, GridWithoutBlocksKeepsItsParameters)
{
    const std::string dir              = freshDir("noblocks");
    SPtr<MPIIOMigrationCoProcessor> cp = makeCoProcessor(makeGrid({}), dir);
    cp->clearAllFiles(step);
    cp->writeBlocks(step);
    cp->writeDataSet(step);
    cp->writeBoundaryConds(step);
    if (worldRank() == 0) {
        EXPECT_EQ(fs::file_size(stepDir(dir, step) + "/cpBlocks.bin"), 308u);
    }

    // The target starts with two blocks and another spacing, so the checks prove that reading
    // replaces the old content and doesn't merely leave an empty grid as it was.
    SPtr<Grid3D> restored = makeGrid({ 5, 6 });
    restored->setDeltaX(3.0);
    SPtr<MPIIOMigrationCoProcessor> reader = makeCoProcessor(restored, dir);
    // The data set and boundary readers refuse to run without these prototypes, so they are set
    // even though no kernel has to be built.
    reader->setLBMKernel(prototypeKernel());
    reader->setBCProcessor(std::make_shared<BCProcessor>());
    reader->readBlocks(step);
    reader->readDataSet(step);
    reader->readBoundaryConds(step);
    EXPECT_EQ(restored->getNumberOfBlocks(), 0);
    EXPECT_EQ(restored->getDeltaX(0), 0.25);
    EXPECT_EQ(restored->getNX1(), 0);
}

//////////////////////////////////////////////////////////////////////////

struct RoundTripCase {
    // Used both in the directory name and as the test name, so it has to be unique and made of
    // letters, digits and underscores.
    const char *name;
    // A bit set of the optional arrays to fill; 0 stands for none and 63 sets all six bits.
    int flags;
    //! owner of block id when reading on p processes
    int (*owner)(int id, int p);
};

class CheckpointRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{};

// Writes with the usual owners, moves the blocks to new owners without kernels, reads, and
// compares each kernel with a freshly filled reference. No data passes between the processes in
// the test itself, so a moved block can only have got its state from the files.
TEST_P(CheckpointRoundTrip, RestoresEveryOwnBlock)
{
    const RoundTripCase &c = GetParam();
    const std::vector<int> ids{ 2, 0, 1 };
    const std::string dir = freshDir(std::string("roundtrip_") + c.name);
    SPtr<Grid3D> grid     = makeGrid(ids);
    assignRanks(grid, worldSize());
    fillState(grid, c.flags);
    writeAll(makeCoProcessor(grid, dir));

    // a reference of all blocks on this process
    SPtr<Grid3D> reference = makeGrid(ids);
    assignRanks(reference, 1);
    std::vector<SPtr<Block3D>> all;
    reference->getBlocks(0, all);
    // Every process claims all blocks of its own reference grid. It doesn't know in advance which
    // IDs the new distribution gives it, and the comparison below needs a filled kernel for any of
    // them.
    for (const auto &b : all) b->setRank(worldRank());
    fillState(reference, c.flags);

    // new owners, no kernels
    std::vector<SPtr<Block3D>> blocks;
    grid->getBlocks(0, blocks);
    for (const auto &b : blocks) {
        // The owner must change before reading, since the reader goes by the current rank of a
        // block and not by the one at the time of writing.
        b->setRank(c.owner(b->getGlobalID(), worldSize()));
        // Without this the old kernels would still hold the right values, and the comparison could
        // pass even if nothing was read.
        b->deleteKernel();
    }
    SPtr<MPIIOMigrationCoProcessor> cp = makeCoProcessor(grid, dir);
    cp->setLBMKernel(prototypeKernel());
    cp->setBCProcessor(std::make_shared<BCProcessor>());
    cp->readDataSet(step);
    cp->readBoundaryConds(step);

    for (const auto &b : blocks) {
        const int id = b->getGlobalID();
        if (b->getRank() != worldRank()) {
            // A process must create kernels for its own blocks only; building them for foreign
            // blocks would waste memory on every rank.
            EXPECT_FALSE(b->getKernel()) << id;
            continue;
        }
        SPtr<LBMKernel> k   = b->getKernel();
        SPtr<LBMKernel> ref = reference->getBlock(id)->getKernel();
        ASSERT_TRUE(k);
        EXPECT_EQ(k->getCollisionFactor(), ref->getCollisionFactor());
        EXPECT_EQ(k->getDeltaT(), ref->getDeltaT());
        EXPECT_EQ(k->getGhostLayerWidth(), ref->getGhostLayerWidth());
        EXPECT_EQ(k->getCompressible(), ref->getCompressible());
        EXPECT_EQ(k->getWithForcing(), ref->getWithForcing());
        // The new kernel must point back to the block that holds it.
        EXPECT_EQ(k->getBlock(), b);

        auto fd = std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(k->getDataSet()->getFdistributions());
        auto fr = std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(ref->getDataSet()->getFdistributions());
        ASSERT_TRUE(fd);
        EXPECT_EQ(fd->getNX1(), 4u);
        EXPECT_EQ(fd->getLocalDistributions()->getNX1(), 13u);
        EXPECT_EQ(fd->getLocalDistributions()->getNX4(), 5u);
        // Whole vectors are compared for exact equality. The files hold the doubles in binary
        // form, so no rounding tolerance is needed.
        EXPECT_EQ(fd->getLocalDistributions()->getDataVector(), fr->getLocalDistributions()->getDataVector());
        EXPECT_EQ(fd->getNonLocalDistributions()->getDataVector(), fr->getNonLocalDistributions()->getDataVector());
        EXPECT_EQ(fd->getZeroDistributions()->getDataVector(), fr->getZeroDistributions()->getDataVector());

        const DataSet3D &ds = *k->getDataSet(), &dr = *ref->getDataSet();
        const SPtr<AverageValuesArray3D> got[5]  = { ds.getAverageDensityArray(), ds.getAverageVelocityArray(),
                                                     ds.getAverageFluktuationsArray(), ds.getAverageTripleArray(),
                                                     ds.getShearStressValArray() };
        const SPtr<AverageValuesArray3D> want[5] = { dr.getAverageDensityArray(), dr.getAverageVelocityArray(),
                                                     dr.getAverageFluktuationsArray(), dr.getAverageTripleArray(),
                                                     dr.getShearStressValArray() };
        for (int a = 0; a < 5; a++) {
            // Presence is compared before content: an array that wasn't written must stay null
            // after reading and must not turn up as an empty one.
            ASSERT_EQ((bool)got[a], (bool)want[a]) << "array " << a;
            if (!got[a]) continue;
            EXPECT_EQ(got[a]->getNX1(), want[a]->getNX1());
            EXPECT_EQ(got[a]->getNX4(), want[a]->getNX4());
            EXPECT_EQ(got[a]->getDataVector(), want[a]->getDataVector());
        }
        ASSERT_EQ((bool)ds.getRelaxationFactor(), (bool)dr.getRelaxationFactor());
        if (ds.getRelaxationFactor()) {
            EXPECT_EQ(ds.getRelaxationFactor()->getNX3(), 2u);
            EXPECT_EQ(ds.getRelaxationFactor()->getDataVector(), dr.getRelaxationFactor()->getDataVector());
        }

        SPtr<BCArray3D> bc = k->getBCProcessor()->getBCArray();
        SPtr<BCArray3D> br = ref->getBCProcessor()->getBCArray();
        EXPECT_NE(k->getBCProcessor(), ref->getBCProcessor());
        EXPECT_EQ(bc->bcindexmatrix.getDataVector(), br->bcindexmatrix.getDataVector());
        EXPECT_EQ(bc->getNX2(), 4u);
        EXPECT_EQ(bc->indexContainer, br->indexContainer);
        ASSERT_EQ(bc->bcvector.size(), br->bcvector.size());
        for (size_t j = 0; j < bc->bcvector.size(); j++) {
            // Empty slots have to survive in place. The node codes are positions in this vector,
            // so closing a gap would make later codes point to the wrong entry.
            ASSERT_EQ((bool)bc->bcvector[j], (bool)br->bcvector[j]) << j;
            if (!bc->bcvector[j]) continue;
            const BoundaryConditions &x = *bc->bcvector[j], &y = *br->bcvector[j];
            EXPECT_EQ(std::memcmp(x.q, y.q, sizeof(x.q)), 0);
            EXPECT_EQ(x.getBCFlags(), y.getBCFlags());
            EXPECT_EQ(x.boundaryVelocityX1, y.boundaryVelocityX1);
            EXPECT_EQ(x.boundaryDensity, y.boundaryDensity);
            EXPECT_EQ(x.extraValues[2], y.extraValues[2]);
            EXPECT_EQ(x.normalX3, y.normalX3);
            EXPECT_EQ(x.algorithmType, y.algorithmType);
        }
    }
}

// The cases vary owners and arrays together. With three processes the shifted case sends IDs 0, 1,
// 2 to ranks 1, 2, 0, and the case with fewer processes uses ranks 0, 1, 0, so the last process
// reads without owning a block. The test for p > 1 there avoids a modulo by zero on a single
// process.
INSTANTIATE_TEST_SUITE_P(
    Distributions, CheckpointRoundTrip,
    ::testing::Values(RoundTripCase{ "all_on_root_density_relaxation", AvDensity | Relaxation,
                                     [](int, int) { return 0; } },
                      RoundTripCase{ "all_on_last_every_array", 63, [](int, int p) { return p - 1; } },
                      RoundTripCase{ "shifted_no_array", 0, [](int id, int p) { return (id + 1) % p; } },
                      RoundTripCase{ "fewer_processes_velocity_triple", AvVelocity | AvTriple,
                                     [](int id, int p) { return p > 1 ? id % (p - 1) : 0; } }),
    [](const ::testing::TestParamInfo<RoundTripCase> &p) { return std::string(p.param.name); });

// Without optional arrays all six presence bytes are 0 and all six array files exist with zero
// length.
TEST(CheckpointFiles, NoArrayLeavesEmptyArrayFiles)
{
    const std::string dir = freshDir("noarrays");
    SPtr<Grid3D> grid     = makeGrid({ 0, 1, 2 });
    assignRanks(grid, worldSize());
    fillState(grid, 0);
    writeAll(makeCoProcessor(grid, dir));
    if (worldRank() != 0) return;
    const std::string sd = stepDir(dir, step);
    EXPECT_EQ(readFile(sd + "/cpArrays.bin"), std::vector<std::uint8_t>(6, 0));
    for (const char *name :
         { "/cpAverageDensityArray.bin", "/cpAverageVelocityArray.bin", "/cpAverageFluktuationsArray.bin",
           "/cpAverageTripleArray.bin", "/cpShearStressValArray.bin", "/cpRelaxationFactor.bin" })
        EXPECT_EQ(fs::file_size(sd + name), 0u) << name;
}

//////////////////////////////////////////////////////////////////////////

struct DamageCase {
    const char *name;
    // Begins with a slash, because it is appended directly to the step directory.
    const char *file;
    //! changes the file (root only); empty for none
    void (*damage)(const std::string &file);
    //! which reader runs: 0 blocks, 1 data set (with arrays), 2 boundary conditions
    int reader;
    // False leaves the kernel and boundary prototypes unset, to reach the error for exactly that.
    bool withPrototypes;
    // Only a part of the message has to match. If the case removes the file, its full path is
    // expected behind this text.
    const char *expected;
};

// The file must hold at least this many bytes, since the subtraction is unsigned and would wrap
// around.
void truncateBy(const std::string &file, std::uintmax_t bytes) { fs::resize_file(file, fs::file_size(file) - bytes); }

template <class T>
void patch(const std::string &file, std::streamoff offset, T value)
{
    // Opening for both reading and writing keeps the old content, so only the bytes at the offset
    // change. With output mode alone the file would be emptied first.
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(offset);
    out.write(reinterpret_cast<const char *>(&value), sizeof(T));
}

//! offset of the boundary data of block id in a boundary-condition file
std::streamoff offsetOfBlock(const std::string &file, int id)
{
    // The table of 8-byte offsets starts at byte 16. The position has to be looked up, because it
    // depends on the number of processes that wrote the file.
    return (std::streamoff)at<long long>(readFile(file), 16 + 8 * (size_t)id);
}

// 32 + 8 * 3314 = 26544 bytes, the distance between the slots of two neighbouring IDs in the data
// set file.
const std::streamoff dataSlot = 32 + 8 * (std::streamoff)distributionCount;

class CheckpointDamage : public ::testing::TestWithParam<DamageCase>
{};

// Writes a good checkpoint, lets the root spoil one file and expects the same error text on every
// process. A process that carried on while others threw would hang in the next collective call.
TEST_P(CheckpointDamage, IsRefusedOnEveryProcess)
{
    const DamageCase &c   = GetParam();
    const std::string dir = freshDir(std::string("damage_") + c.name);
    SPtr<Grid3D> grid     = makeGrid({ 0, 1, 2 });
    assignRanks(grid, worldSize());
    fillState(grid, AvDensity);
    writeAll(makeCoProcessor(grid, dir));
    const std::string file = stepDir(dir, step) + c.file;
    if (worldRank() == 0) {
        // A null function stands for a missing file, while an empty lambda leaves the file intact.
        // The prototype cases need the latter.
        if (c.damage)
            c.damage(file);
        else
            fs::remove(file);
    }
    // Keeps the other processes from opening the file before the root has finished changing it.
    MPI_Barrier(MPI_COMM_WORLD);

    SPtr<MPIIOMigrationCoProcessor> cp = makeCoProcessor(grid, dir);
    if (c.withPrototypes) {
        cp->setLBMKernel(prototypeKernel());
        cp->setBCProcessor(std::make_shared<BCProcessor>());
    }
    const std::string message  = thrownMessage([&] {
        if (c.reader == 0) cp->readBlocks(step);
        if (c.reader == 1) cp->readDataSet(step);
        if (c.reader == 2) cp->readBoundaryConds(step);
    });
    const std::string expected = c.damage ? std::string(c.expected) : std::string(c.expected) + file;
    EXPECT_NE(message.find(expected), std::string::npos) << message;
    if (c.reader == 0) {
        // A refused block file must leave the grid as it was; its old blocks may not be dropped
        // before the new ones are known to be valid.
        EXPECT_EQ(grid->getNumberOfBlocks(), 3);
    }
}

// Offsets follow the layouts tested above. The level of the second block record is at 308 + 53 +
// 36 = 397 and its ID at 389; setting that ID to 0 repeats the first block's. Cutting 8 bytes off
// the data set removes the last double of block 2. At 84 + 26544 + 16 the slot of block 1 names
// block 2. Node code 3 is the first invalid one for three entries, whose positions run from 0 to
// 2.
INSTANTIATE_TEST_SUITE_P(
    Files, CheckpointDamage,
    ::testing::Values(
        DamageCase{ "missing_blocks", "/cpBlocks.bin", nullptr, 0, true, "couldn't open file " },
        DamageCase{ "missing_dataset", "/cpDataSet.bin", nullptr, 1, true, "couldn't open file " },
        DamageCase{ "missing_bc", "/cpBC.bin", nullptr, 2, true, "couldn't open file " },
        DamageCase{ "blocks_truncated", "/cpBlocks.bin", [](const std::string &f) { truncateBy(f, 1); }, 0, true,
                    "doesn't hold 3 block records" },
        DamageCase{ "blocks_level_26", "/cpBlocks.bin", [](const std::string &f) { patch<int>(f, 308 + 53 + 36, 26); },
                    0, true, "level 26" },
        DamageCase{ "blocks_duplicate_id", "/cpBlocks.bin",
                    [](const std::string &f) { patch<int>(f, 308 + 53 + 28, 0); }, 0, true, "and ID 0" },
        DamageCase{ "dataset_truncated", "/cpDataSet.bin", [](const std::string &f) { truncateBy(f, 8); }, 1, true,
                    "holds no slot for block 2" },
        DamageCase{ "dataset_foreign_slot", "/cpDataSet.bin",
                    [](const std::string &f) { patch<int>(f, 84 + dataSlot + 16, 2); }, 1, true,
                    "the slot of block 1" },
        DamageCase{ "dataset_other_shape", "/cpDataSet.bin", [](const std::string &f) { patch<int>(f, 0, 6); }, 1, true,
                    "holds no valid distribution dimensions" },
        DamageCase{ "array_truncated", "/cpAverageDensityArray.bin", [](const std::string &f) { truncateBy(f, 1); }, 1,
                    true, "holds no slot for block 2" },
        DamageCase{ "array_foreign_slot", "/cpAverageDensityArray.bin",
                    [](const std::string &f) { patch<int>(f, 28, 1); }, 1, true, "the slot of block 0" },
        DamageCase{ "bc_truncated", "/cpBC.bin", [](const std::string &f) { truncateBy(f, 4); }, 2, true, "truncated" },
        DamageCase{ "bc_foreign_block", "/cpBC.bin",
                    [](const std::string &f) { patch<int>(f, offsetOfBlock(f, 1), 0); }, 2, true, "belong to block 0" },
        DamageCase{ "bc_code_out_of_range", "/cpBC.bin",
                    [](const std::string &f) { patch<int>(f, offsetOfBlock(f, 0) + 612, 3); }, 2, true,
                    "holds the node code 3 with 3 entries" },
        DamageCase{ "no_kernel_prototype", "/cpDataSet.bin", [](const std::string &) {}, 1, false,
                    "lbmKernel does not exist!" },
        DamageCase{ "no_bc_prototype", "/cpBC.bin", [](const std::string &) {}, 2, false,
                    "bcProcessor does not exist!" }),
    [](const ::testing::TestParamInfo<DamageCase> &p) { return std::string(p.param.name); });

// The Linux device /dev/full accepts being opened but fails each write for lack of space. A link
// to it in place of the data set file gives a full disk without filling one.
TEST(CheckpointFiles, FullDiskIsReportedOnEveryProcess)
{
    const std::string dir = freshDir("fulldisk");
    SPtr<Grid3D> grid     = makeGrid({ 0, 1, 2 });
    assignRanks(grid, worldSize());
    fillState(grid, 0);
    SPtr<MPIIOMigrationCoProcessor> cp = makeCoProcessor(grid, dir);
    cp->clearAllFiles(step);
    const std::string file = stepDir(dir, step) + "/cpDataSet.bin";
    if (worldRank() == 0) {
        // The link can only be made once the file created by clearAllFiles is gone. Nothing may
        // clear the files again before writing, or the link could be replaced.
        fs::remove(file);
        fs::create_symlink("/dev/full", file);
    }
    MPI_Barrier(MPI_COMM_WORLD);
    const std::string message = thrownMessage([&] { cp->writeDataSet(step); });
    EXPECT_NE(message.find("cpDataSet.bin"), std::string::npos) << message;
    // Either text is accepted, because an MPI library may report the failure as an error code or
    // only as fewer bytes written than asked for.
    EXPECT_TRUE(message.find("writing of file") != std::string::npos ||
                message.find("short write of file") != std::string::npos)
        << message;
}

namespace
{
//! What the description of a record gives: stored size, and the sizes and extents of its types.
struct RecordSizes {
    // Bytes of a record in packed form, and its sizeof, which includes padding at the end.
    size_t stored, memory;
    int packedSize, paddedSize;
    MPI_Aint packedExtent, paddedExtent;
};

// Builds the MPI type of a record in both variants and asks MPI itself for the numbers, so the
// test sees what a transfer would really use.
template <class T>
RecordSizes sizesOf()
{
    const MPIIORecord::Type<T> packed(false), padded(true);
    RecordSizes r{ MPIIORecord::storedSize<T>(), sizeof(T), 0, 0, 0, 0 };
    MPI_Aint lb;
    // The size counts the bytes a type transfers, the extent is the step from one array element to
    // the next. The lower bound is a required output that isn't used.
    MPI_Type_size(packed, &r.packedSize);
    MPI_Type_size(padded, &r.paddedSize);
    MPI_Type_get_extent(packed, &lb, &r.packedExtent);
    MPI_Type_get_extent(padded, &lb, &r.paddedExtent);
    return r;
}

struct RecordCase {
    const char *name;
    // A pointer to an instance of sizesOf, which lets one table hold cases for different record
    // types.
    RecordSizes (*sizes)();
    size_t stored, memory;
};

class CheckpointRecords : public testing::TestWithParam<RecordCase>
{};
} // namespace

// the documented stored and in-memory sizes; a type moves the stored bytes or, padded, all of
// the record, and steps through arrays by the in-memory size
TEST_P(CheckpointRecords, DescriptionGivesTheDocumentedSizes)
{
    const RecordCase &c   = GetParam();
    const RecordSizes got = c.sizes();
    EXPECT_EQ(got.stored, c.stored);
    EXPECT_EQ(got.memory, c.memory);
    EXPECT_EQ((size_t)got.packedSize, c.stored);
    EXPECT_EQ((size_t)got.paddedSize, c.memory);
    // Even the packed type must step by the in-memory size. For a block record it moves 53 bytes
    // and advances 56; an extent of 53 would read the second element of an array from the wrong
    // address.
    EXPECT_EQ((size_t)got.packedExtent, c.memory);
    EXPECT_EQ((size_t)got.paddedExtent, c.memory);
}

TEST(CheckpointRecords, PaddingIsClearedBehindTheFields)
{
    std::vector<BlockKernelRecordXYZ> records(2);
    // Fills everything with ones first, so cleared bytes stand out from bytes that were left
    // alone.
    std::memset(records.data(), 0xff, records.size() * sizeof(BlockKernelRecordXYZ));
    MPIIORecord::clearPadding(records);
    for (const BlockKernelRecordXYZ &r : records) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(&r);
        // The record stores 38 of its 40 bytes. Byte 37 is the last stored one and must be
        // untouched, while 38 and 39 are padding. The second record of the vector shows that the
        // step between elements is right too.
        EXPECT_EQ(bytes[37], 0xff);
        EXPECT_EQ(bytes[38], 0);
        EXPECT_EQ(bytes[39], 0);
    }
}

// Where the two numbers differ, the rest is padding, for example 3 bytes for a block record and 7
// for a boundary entry. The layout tests build on these values, such as 53 between block records
// and 193 between boundary entries, so changing a record changes the file format and those offsets
// with it.
INSTANTIATE_TEST_SUITE_P(Sizes, CheckpointRecords,
                         testing::Values(RecordCase{ "grid", &sizesOf<CheckpointGridHeader>, 301, 304 },
                                         RecordCase{ "block", &sizesOf<CheckpointBlockRecord>, 53, 56 },
                                         RecordCase{ "shape", &sizesOf<ArrayShapeRecord>, 28, 28 },
                                         RecordCase{ "kernelByID", &sizesOf<BlockKernelRecord>, 26, 32 },
                                         RecordCase{ "kernelByIndex", &sizesOf<BlockKernelRecordXYZ>, 38, 40 },
                                         RecordCase{ "matrix", &sizesOf<BCMatrixShape>, 16, 16 },
                                         RecordCase{ "bc", &sizesOf<BoundaryConditionRecord>, 193, 200 },
                                         RecordCase{ "bcHeaderByID", &sizesOf<BlockBCHeader>, 12, 12 },
                                         RecordCase{ "bcHeaderByIndex", &sizesOf<BlockBCHeaderXYZ>, 24, 24 },
                                         RecordCase{ "flags", &sizesOf<ArrayPresenceFlags>, 6, 6 },
                                         RecordCase{ "keyByID", &sizesOf<GlobalIDKey>, 4, 4 },
                                         RecordCase{ "keyByIndex", &sizesOf<BlockIndexKey>, 16, 16 },
                                         RecordCase{ "bcEntry", &sizesOf<ProcessBCEntry>, 28, 28 }),
                         [](const testing::TestParamInfo<RecordCase> &p) { return std::string(p.param.name); });
