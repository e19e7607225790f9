// A run killed with SIGKILL while it writes checkpoints with block exchange leaves the last
// complete checkpoint restartable.
//   write:  checkpoints the same state at steps 10, 20, ... until process 0 kills itself at a
//           random moment after the first checkpoint;
//   resume: restarts from the step that cp.txt names, on another process count, and checks
//           every block. Prints "FAILED" and returns 1 on a mismatch.
#include <mpi.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <random>
#include <thread>

#include "CheckpointTestHelpers.h"
#include "CoProcessors/MPIIOMigrationBECoProcessor.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

namespace fs = std::filesystem;

namespace
{
// The position in the list is x1 and the entry the ID, so the IDs run against the order of the
// blocks.
const std::vector<int> ids = { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 };
// Must include AvDensity, because valuesOf dereferences that array.
const int flags            = AvDensity | Relaxation;

// With allHere = false the blocks are dealt out in turn for writing; with true this process gets
// them all, to compare with whichever blocks a restart hands it.
SPtr<Grid3D> filledGrid(bool allHere)
{
    SPtr<Grid3D> grid = makeGrid(ids);
    std::vector<SPtr<Block3D>> blocks;
    grid->getBlocks(0, blocks);
    for (const auto &b : blocks) b->setRank(allHere ? worldRank() : b->getX1() % worldSize());
    fillState(grid, flags);
    return grid;
}

// Appends the density to the distributions, so one vector comparison covers both.
std::vector<double> valuesOf(const Block3D &b)
{
    auto fd =
        std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(b.getKernel()->getDataSet()->getFdistributions());
    std::vector<double> v;
    MPIIOCheckpoint::appendDistributions(*fd, v);
    const auto &density = b.getKernel()->getDataSet()->getAverageDensityArray()->getDataVector();
    v.insert(v.end(), density.begin(), density.end());
    return v;
}

int write(const std::string &dir, SPtr<Communicator> comm)
{
    if (worldRank() == 0) fs::remove_all(dir);
    // No process may go on to write before process 0 has removed the old directory.
    comm->barrier();
    SPtr<Grid3D> grid = filledGrid(false);
    MPIIOMigrationBECoProcessor cp(grid, std::make_shared<UbScheduler>(10, 10), dir, comm);
    // Set by the main loop and polled by the killing thread, hence atomic.
    std::atomic<bool> written{ false };
    if (worldRank() == 0) {
        // The kill comes from a second thread because the main one is busy writing; this way it
        // can strike in the middle of a checkpoint.
        std::thread([&written] {
            while (!written) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::mt19937 random(std::random_device{}());
            // A delay of 0 to 400 ms, seeded anew in each run, so that repeated runs are cut off
            // at different stages of the writing.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(random)));
            // SIGKILL can't be caught, so no destructor or exit handler gets to tidy the files.
            std::raise(SIGKILL);
        }).detach();
    }
    for (int step = 10; step < 100000; step += 10) {
        cp.process(step);
        // Set after process has returned, so at least one checkpoint is complete before the
        // countdown begins.
        written = true;
    }
    std::cout << "FAILED: the run wasn't killed" << std::endl;
    return 1;
}

// Errors are collected in failure instead of returned at once, so that each process reaches the
// common verdict at the end.
int resume(const std::string &dir, SPtr<Communicator> comm)
{
    SPtr<Grid3D> grid = std::make_shared<Grid3D>(comm);
    MPIIOMigrationBECoProcessor cp(grid, std::make_shared<UbScheduler>(10, 10), dir, comm);
    cp.setLBMKernel(prototypeKernel());
    cp.setBCProcessor(std::make_shared<BCProcessor>());
    cp.setNu(0.01);
    cp.setBCVisitor(std::make_shared<BoundaryConditionsBlockVisitor>());
    std::string failure;
    try {
        // The step can't be known beforehand. The writer stored the same state at each step, so
        // one expected grid fits them all.
        const int step = cp.readCpTimeStep();
        cp.restart(step);
        if (worldRank() == 0) std::cout << "restarted from step " << step << std::endl;
        SPtr<Grid3D> expected = filledGrid(true);
        int own               = 0;
        for (const auto &b : MPIIOCheckpoint::collectOwnBlocks(*grid)) {
            own++;
            SPtr<Block3D> want = expected->getBlock(b->getX1(), 0, 0, 0);
            // The kernel is tested first; the comparisons after it dereference it.
            if (!b->getKernel() || valuesOf(*b) != valuesOf(*want) ||
                bcSignature(*b->getKernel()->getBCProcessor()->getBCArray()) !=
                    bcSignature(*want->getKernel()->getBCProcessor()->getBCArray()))
                failure = "block at x1 = " + std::to_string(b->getX1()) + " differs";
        }
        int all = 0;
        MPI_Allreduce(&own, &all, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
        // Catches blocks that no process restored, which the loop over the own blocks can't see.
        if (all != (int)ids.size()) failure = std::to_string(all) + " blocks restored";
    } catch (const std::exception &e) {
        failure = e.what();
    }
    int failed = failure.empty() ? 0 : 1, anyFailed = 0;
    // The maximum carries a failure on one process to all, so they return the same exit code.
    MPI_Allreduce(&failed, &anyFailed, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    if (failed) std::cout << "FAILED on process " << worldRank() << ": " << failure << std::endl;
    return anyFailed;
}
} // namespace

int main(int argc, char **argv)
{
    MPI_Init(&argc, &argv);
    UbLog::reportingLevel() = logWARNING;
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const std::string mode  = argc > 1 ? argv[1] : "";
    // Both modes have to be started in the same working directory, or resume won't find what write
    // has left.
    const std::string dir   = (fs::current_path() / "be_killed_run").string();
    if (mode == "write") return write(dir, comm);
    if (mode == "resume") return resume(dir, comm);
    std::cout << "FAILED: mode write or resume expected" << std::endl;
    return 1;
}
