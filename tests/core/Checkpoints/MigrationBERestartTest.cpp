// Restart with block exchange on another process count: the pipe flow checkpointed at step N by
// 4 processes and continued to 2N must reach at 2N the same distributions and arrays, bit for
// bit, when restarted at N on 1, 3 or 5 processes, with its boundary conditions unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "CoProcessors/MPIIOMigrationBECoProcessor.h"
#include "PipeFlowCase.h"

namespace fs = std::filesystem;

namespace
{
// Initialising this constant sets the log level before the tests run.
const bool quiet = (UbLog::reportingLevel() = logWARNING, true);

using namespace PipeFlowCase;

const std::string reference = "restart_reference_be"; // shared by the runs of all process counts

using Position = std::tuple<int, int, int, int>;

Position positionOf(const Block3D &b) { return Position(b.getX1(), b.getX2(), b.getX3(), b.getLevel()); }

// Shrinks a signature of any length to one number that fits a line of the file. The product wraps
// modulo 2^64, as unsigned arithmetic does, and the unsigned char keeps bytes above 127 from being
// sign-extended.
std::uint64_t fnv1a(const std::string &bytes)
{
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

// One file per writing process, so they can write at the same time without sharing a stream.
std::string bcFile(int rank) { return reference + "/bc_" + std::to_string(rank) + ".txt"; }

//! one line per own block: position and the hash of its boundary conditions
void writeBCSignatures(const Grid3D &grid)
{
    std::ofstream out(bcFile(worldRank()));
    for (const auto &b : MPIIOCheckpoint::collectOwnBlocks(grid))
        out << b->getX1() << ' ' << b->getX2() << ' ' << b->getX3() << ' ' << b->getLevel() << ' '
            << fnv1a(bcSignature(*b->getKernel()->getBCProcessor()->getBCArray())) << '\n';
}

std::map<Position, std::uint64_t> readBCSignatures()
{
    std::map<Position, std::uint64_t> all;
    // Runs over the ranks of the writing run, not of this one. A file that can't be opened adds no
    // entries, and the caller notices by the number of signatures.
    for (int r = 0; r < writerProcesses; r++) {
        std::ifstream in(bcFile(r));
        int x1, x2, x3, level;
        std::uint64_t h;
        while (in >> x1 >> x2 >> x3 >> level >> h) all[Position(x1, x2, x3, level)] = h;
    }
    return all;
}

//! The per-block values of a file of the step, by block position (from cpBlocks.bin).
std::map<Position, std::vector<std::uint8_t>> byPosition(const std::string &path, int step, const char *file,
                                                         size_t headerBytes)
{
    const auto blocks = readFile(stepDir(path, step) + "/cpBlocks.bin");
    const auto data   = readFile(stepDir(path, step) + file);
    const int count   = at<std::int32_t>(blocks, 0);
    std::map<Position, std::vector<std::uint8_t>> values;
    // An empty map stands for a file that doesn't divide evenly among the blocks; callers assert
    // that the result isn't empty.
    if (count <= 0 || data.size() < headerBytes || (data.size() - headerBytes) % (size_t)count != 0) return values;
    const size_t bytes = (data.size() - headerBytes) / (size_t)count;
    for (int k = 0; k < count; k++) {
        const size_t r    = 308 + 53 * (size_t)k;
        // The block's slot is given by its ID at byte 28 of the record, not by k. IDs depend on
        // the process count, so files of different runs can be compared only by position.
        const size_t from = headerBytes + bytes * (size_t)at<std::int32_t>(blocks, r + 28);
        // The three coordinates are at bytes 0, 4 and 8 of the record and the level at 36.
        values[Position(at<std::int32_t>(blocks, r), at<std::int32_t>(blocks, r + 4), at<std::int32_t>(blocks, r + 8),
                        at<std::int32_t>(blocks, r + 36))] =
            std::vector<std::uint8_t>(data.begin() + (long)from, data.begin() + (long)(from + bytes));
    }
    return values;
}

// Serves for writing and for restarting. The restart needs the viscosity and takes the visitor of
// the flow it is to continue.
SPtr<MPIIOMigrationBECoProcessor> beCheckpoints(PipeFlow &flow, const std::string &path)
{
    auto cp = flow.checkpoints<MPIIOMigrationBECoProcessor>(path);
    cp->setNu(nuLB);
    cp->setBCVisitor(flow.bcVisitor);
    return cp;
}
} // namespace

// The process count decides the role: with writerProcesses it produces the reference, with any
// other count it restarts from it. The writing run therefore has to come first.
TEST(MigrationBERestart, OtherProcessCountContinuesBitForBit)
{
    if (worldSize() == writerProcesses) {
        // the uninterrupted run: checkpoints at N and 2N
        if (worldRank() == 0) {
            fs::remove_all(reference);
            fs::create_directories(reference);
        }
        // Keeps the others from writing into the directory while process 0 is still clearing it.
        MPI_Barrier(MPI_COMM_WORLD);
        PipeFlow flow;
        flow.freshStart();
        addArrays(flow.grid);
        // Written before the run; the restart at N must find the same boundary conditions.
        writeBCSignatures(*flow.grid);
        flow.run(2 * N, beCheckpoints(flow, reference));
        if (worldRank() != 0) return;
        const auto atN  = byPosition(reference, N, "/cpDataSet.bin", 84);
        const auto at2N = byPosition(reference, 2 * N, "/cpDataSet.bin", 84);
        ASSERT_FALSE(atN.empty());
        ASSERT_EQ(atN.size(), at2N.size());
        EXPECT_NE(atN, at2N); // the flow moves
        // The step 2N is 20, so N is 10.
        EXPECT_EQ(readFile(reference + "/mpi_io_cp/cp.txt"), (std::vector<std::uint8_t>{ '2', '0', ' ' }));
        return;
    }

    const std::string own = freshDir("restart_be");
    PipeFlow flow;
    SPtr<MPIIOMigrationBECoProcessor> reader = beCheckpoints(flow, reference);
    // The latest step is 2N, yet the restart below asks for N, so the older checkpoint must remain
    // usable too.
    EXPECT_EQ(reader->readCpTimeStep(), 2 * N);
    reader->restart(N);
    EXPECT_EQ(flow.grid->getTimeStep(), N);

    // every block of the checkpoint is owned here, with its boundary conditions as written
    std::vector<SPtr<Block3D>> blocks = MPIIOCheckpoint::collectOwnBlocks(*flow.grid);
    int ownBlocks = (int)blocks.size(), allBlocks = 0;
    MPI_Allreduce(&ownBlocks, &allBlocks, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_EQ(allBlocks, flow.grid->getNumberOfBlocks());
    const std::map<Position, std::uint64_t> signatures = readBCSignatures();
    // Also ensures that missing signature files are reported here and not as an exception from
    // at() below.
    ASSERT_EQ((int)signatures.size(), flow.grid->getNumberOfBlocks());
    for (const auto &b : blocks) {
        SPtr<LBMKernel> k = b->getKernel();
        ASSERT_TRUE(k && k->getBCProcessor() && k->getDataSet()) << "block " << b->getGlobalID() << " not restored";
        EXPECT_EQ(fnv1a(bcSignature(*k->getBCProcessor()->getBCArray())), signatures.at(positionOf(*b)))
            << "boundary conditions of block " << b->getGlobalID();
        EXPECT_EQ(k->getCollisionFactor(), 1.0 / (3.0 * nuLB + 0.5));
        EXPECT_EQ(k->getDeltaT(), 1.0);
        const DataSet3D &ds = *k->getDataSet();
        ASSERT_TRUE(ds.getAverageDensityArray() && ds.getRelaxationFactor());
        EXPECT_EQ(ds.getAverageDensityArray()->getNX4(), 5u);
        // Each value must be the one that addArrays gave for this block and index, recomputed here
        // from the block.
        for (size_t j = 0; j < ds.getRelaxationFactor()->getDataVector().size(); j++)
            EXPECT_EQ(ds.getRelaxationFactor()->getDataVector()[j], -arrayValue(*b, j));
    }

    // The continued run writes to its own directory, leaving the reference intact for the other
    // process counts.
    flow.run(2 * N, beCheckpoints(flow, own));
    if (worldRank() != 0) return;
    // The number beside each file is the size of its header: three descriptions of 28 bytes, one
    // description, or the single count of node codes.
    for (const auto &[file, header] : { std::pair<const char *, size_t>{ "/cpDataSet.bin", 84 },
                                        { "/cpAverageDensityArray.bin", 28 },
                                        { "/cpRelaxationFactor.bin", 28 },
                                        { "/cpBC1.bin", 4 } }) {
        const auto expected = byPosition(reference, 2 * N, file, header);
        // Fails when the writing run hasn't been made; without it two empty maps would count as
        // equal.
        ASSERT_FALSE(expected.empty()) << "no reference of the " << writerProcesses << "-process run";
        EXPECT_TRUE(byPosition(own, 2 * N, file, header) == expected) << file << " differs at step " << 2 * N;
    }
}
