// Restart on another process count: a pipe flow with walls, velocity inflow and density outflow,
// checkpointed at step N by 4 processes and continued to 2N, must reach at 2N the same
// distributions, bit for bit, when restarted at N on 1, 2 or 3 processes.
#include <gtest/gtest.h>

#include <filesystem>

#include "PipeFlowCase.h"

namespace fs = std::filesystem;

namespace
{
// The comma expression sets the log level while static objects are initialised, so it already
// holds before the first test body runs.
const bool quiet = (UbLog::reportingLevel() = logWARNING, true);

using namespace PipeFlowCase;

// The run on writerProcesses processes deletes and writes this directory, and the runs on other
// counts only read it, so the writer run has to come first. For that reason the name carries no
// process count, unlike the directories of freshDir.
const std::string reference = "restart_reference"; // shared by the runs of all process counts

std::string dataSetFile(const std::string &path, int step) { return stepDir(path, step) + "/cpDataSet.bin"; }

} // namespace

TEST(CheckpointRestart, OtherProcessCountContinuesBitForBit)
{
    // The process count picks the role: the writer run produces the reference and returns, and any
    // other count falls through to the restart part.
    if (worldSize() == writerProcesses) {
        // the uninterrupted run: checkpoints at N and 2N
        if (worldRank() == 0) fs::remove_all(reference);
        // Holds the other processes back until the root has finished deleting, so that no new
        // checkpoint file is caught by the removal.
        MPI_Barrier(MPI_COMM_WORLD);
        PipeFlow flow;
        flow.freshStart();
        addArrays(flow.grid);
        flow.run(2 * N, flow.checkpoints(reference));
        // The run above is collective, but its files are shared, so it is enough that the root
        // reads them.
        if (worldRank() != 0) return;
        const auto atN  = readFile(dataSetFile(reference, N));
        const auto at2N = readFile(dataSetFile(reference, 2 * N));
        ASSERT_FALSE(atN.empty());
        ASSERT_EQ(atN.size(), at2N.size());
        EXPECT_NE(atN, at2N); // the flow moves
        // The step file ends up naming the later checkpoint as digits plus a blank. The literal
        // bytes hold only as long as 2 * N is 20.
        EXPECT_EQ(readFile(reference + "/mpi_io_cp/cp.txt"), (std::vector<std::uint8_t>{ '2', '0', ' ' }));
        return;
    }

    const std::string own = freshDir("restart");
    PipeFlow flow;
    SPtr<MPIIOMigrationCoProcessor> reader = flow.checkpoints(reference);
    // Has to precede restart: without the visitor the restart of a checkpoint with boundary
    // conditions is refused, as the second test checks.
    reader->setBCVisitor(flow.bcVisitor);
    reader->restart(N);
    EXPECT_EQ(flow.grid->getTimeStep(), N);

    // all blocks of the checkpoint are owned by the processes of this run
    int own_blocks = 0, all_blocks = 0;
    std::vector<SPtr<Block3D>> blocks;
    flow.grid->getBlocks(0, worldRank(), blocks);
    own_blocks = (int)blocks.size();
    MPI_Allreduce(&own_blocks, &all_blocks, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_EQ(all_blocks, flow.grid->getNumberOfBlocks());
    for (const auto &b : blocks) {
        SPtr<LBMKernel> k = b->getKernel();
        // Records the failure and goes on instead of using ASSERT, which would return on this
        // process alone and leave the others waiting in the collective calls further down.
        if (!k || !k->getBCProcessor() || !k->getDataSet()) {
            ADD_FAILURE() << "block " << b->getGlobalID() << " not restored";
            continue;
        }
        EXPECT_EQ(k->getCollisionFactor(), 1.0 / (3.0 * nuLB + 0.5));
        EXPECT_EQ(k->getDeltaT(), 1.0);
        EXPECT_EQ(k->getGhostLayerWidth(), 1);
        // Arrays that the writer never added must come back as null, not as empty or zeroed
        // arrays.
        const DataSet3D &ds = *k->getDataSet();
        EXPECT_FALSE(ds.getAverageVelocityArray() || ds.getAverageFluktuationsArray() || ds.getAverageTripleArray() ||
                     ds.getShearStressValArray());
        if (!ds.getAverageDensityArray() || !ds.getRelaxationFactor()) {
            ADD_FAILURE() << "block " << b->getGlobalID() << " lost its arrays";
            continue;
        }
        EXPECT_EQ(ds.getAverageDensityArray()->getNX4(), 5u);
        EXPECT_EQ(ds.getRelaxationFactor()->getNX1(), 3u);
        const auto &density = ds.getAverageDensityArray()->getDataVector();
        const auto &relax   = ds.getRelaxationFactor()->getDataVector();
        EXPECT_EQ(density.size(), 120u);
        EXPECT_EQ(relax.size(), 12u);
        for (size_t j = 0; j < density.size(); j++) EXPECT_EQ(density[j], arrayValue(*b, j));
        // The relaxation factors carry the negated values of the density, so a mix-up of the two
        // arrays shows up.
        for (size_t j = 0; j < relax.size(); j++) EXPECT_EQ(relax[j], -arrayValue(*b, j));
    }

    // Continues into a directory of its own, which leaves the reference intact for the runs on
    // further process counts.
    flow.run(2 * N, flow.checkpoints(own));
    if (worldRank() != 0) return;
    const auto restarted = readFile(dataSetFile(own, 2 * N));
    const auto expected  = readFile(dataSetFile(reference, 2 * N));
    ASSERT_FALSE(expected.empty()) << "no reference of the " << writerProcesses << "-process run";
    EXPECT_TRUE(restarted == expected) << "distributions at step " << 2 * N << " differ";
    // The added arrays are written again from the restored blocks, so equal files show that they
    // survived both the restart and the second checkpoint.
    for (const char *name : { "/cpArrays.bin", "/cpAverageDensityArray.bin", "/cpRelaxationFactor.bin" })
        EXPECT_EQ(readFile(stepDir(own, 2 * N) + name), readFile(stepDir(reference, 2 * N) + name)) << name;
}

TEST(CheckpointRestart, RestoredBoundaryWithoutItsAlgorithmsIsRefused)
{
    // The writer run has nothing to restart here; the other counts again need its reference on
    // disk.
    if (worldSize() == writerProcesses) return;
    PipeFlow flow;
    SPtr<MPIIOMigrationCoProcessor> reader = flow.checkpoints(reference);
    std::string message;
    try {
        // No visitor is set on purpose. If restart doesn't throw, the message stays empty and the
        // search below fails the test.
        reader->restart(N);
    } catch (const UbException &e) {
        message = e.what();
    }
    EXPECT_NE(message.find("setBCVisitor"), std::string::npos) << message;
}
