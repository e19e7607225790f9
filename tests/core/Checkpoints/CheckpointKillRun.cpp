// A job, or one of its processes, killed with SIGKILL while it writes checkpoints leaves the last
// complete checkpoint restartable and nothing that a restart takes for a checkpoint.
//   write <variant> <victim>: checkpoints the state of step s at steps 10, 20, ... (the converter:
//           converts the per-process checkpoints of steps 10 and 20 in turn) until the victim
//           (root: process 0, last: the last process, all: every process at once) is killed at a
//           random moment after the first checkpoint;
//   resume <variant> <victim>: restarts from the step that cp.txt names (the converter: from every
//           converted step) and from every complete step directory behind it, checks every
//           block against the state of its step, then checkpoints once more: the leftovers of
//           the killed job go. Prints "FAILED" and returns 1 on a mismatch.
//   fill <variant> disk: writes the checkpoint of step 10 (the converter: converts the per-process
//           checkpoint of step 10), then that of step 20 on a disk that fills up (files limited to
//           8 KiB); every process aborts the job at once after the failure, as the time loop does;
//   check <variant> disk: the checkpoint directory holds that of step 10 and nothing else, and it
//           restarts with the state of step 10.
// Variants: migration and block_exchange (restart on another process count), per_process (on the same one),
// converter (its output restarts with the migration checkpoint on another process count).
#include <mpi.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <random>
#include <thread>

#include "CheckpointTestHelpers.h"
#include "CoProcessors/MPIIOMigrationBECoProcessor.h"
#include "CoProcessors/MPIIORestartCoProcessor.h"
#include "Parallel/FailurePolicy.h"
#include "Utilities/CheckpointConverter.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

namespace fs = std::filesystem;

namespace
{
const std::vector<int> ids = { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 };
const int flags            = AvDensity | Relaxation;

//! The blocks with the state of step: every distribution and density is shifted by the step.
SPtr<Grid3D> stateOf(int step, bool allHere)
{
    SPtr<Grid3D> grid = makeGrid(ids);
    std::vector<SPtr<Block3D>> blocks;
    grid->getBlocks(0, blocks);
    for (const auto &b : blocks) b->setRank(allHere ? worldRank() : b->getX1() % worldSize());
    fillState(grid, flags);
    for (const auto &b : MPIIOCheckpoint::collectOwnBlocks(*grid)) {
        auto fd =
            std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(b->getKernel()->getDataSet()->getFdistributions());
        for (double &v : fd->getLocalDistributions()->getDataVector()) v += step;
        for (double &v : b->getKernel()->getDataSet()->getAverageDensityArray()->getDataVector()) v += step;
    }
    return grid;
}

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

template <class T>
SPtr<T> coProcessor(SPtr<Grid3D> grid, const std::string &dir)
{
    auto cp = std::make_shared<T>(grid, std::make_shared<UbScheduler>(10, 10), dir, MPICommunicator::getInstance());
    cp->setLBMKernel(prototypeKernel());
    cp->setBCProcessor(std::make_shared<BCProcessor>());
    cp->setBCVisitor(std::make_shared<BoundaryConditionsBlockVisitor>());
    return cp;
}

SPtr<MPIIOMigrationBECoProcessor> blockExchange(SPtr<Grid3D> grid, const std::string &dir)
{
    auto cp = coProcessor<MPIIOMigrationBECoProcessor>(grid, dir);
    cp->setNu(0.01);
    return cp;
}

//! Kills the victim at a random moment once armed is set; the delay is the same on every process.
void killLater(const std::string &victim, const std::atomic<bool> &armed)
{
    int delay = 0;
    if (worldRank() == 0) {
        std::mt19937 random(std::random_device{}());
        delay = std::uniform_int_distribution<int>(0, 400)(random);
    }
    MPI_Bcast(&delay, 1, MPI_INT, 0, MPI_COMM_WORLD);
    const bool mine = victim == "all" || (victim == "root" && worldRank() == 0) ||
                      (victim == "last" && worldRank() == worldSize() - 1);
    if (!mine) return;
    std::thread([&armed, delay] {
        while (!armed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        std::raise(SIGKILL);
    }).detach();
}

void writeStep(const std::string &variant, const std::string &dir, int step)
{
    SPtr<Grid3D> grid = stateOf(step, false);
    if (variant == "migration") coProcessor<MPIIOMigrationCoProcessor>(grid, dir)->writeCheckpoint(step);
    if (variant == "block_exchange") blockExchange(grid, dir)->writeCheckpoint(step);
    if (variant == "per_process" || variant == "converter")
        coProcessor<MPIIORestartCoProcessor>(grid, dir)->writeCheckpoint(step);
}

void convert(const std::string &dir, int step)
{
    CheckpointConverter(std::make_shared<Grid3D>(MPICommunicator::getInstance()), dir, MPICommunicator::getInstance())
        .convert(step, worldSize());
}

int write(const std::string &variant, const std::string &victim, const std::string &dir)
{
    if (worldRank() == 0) fs::remove_all(dir);
    MPI_Barrier(MPI_COMM_WORLD);
    std::atomic<bool> armed{ false };
    if (variant == "converter") {
        for (int step : { 10, 20 }) writeStep(variant, dir, step);
        CheckpointConverter converter(std::make_shared<Grid3D>(MPICommunicator::getInstance()), dir,
                                      MPICommunicator::getInstance());
        killLater(victim, armed);
        for (int k = 0; k < 100000; k++) {
            converter.convert(k % 2 == 0 ? 10 : 20, worldSize());
            armed = true;
        }
    } else {
        killLater(victim, armed);
        for (int step = 10; step < 100000; step += 10) {
            writeStep(variant, dir, step);
            armed = true;
        }
    }
    std::cout << "FAILED: the run wasn't killed" << std::endl;
    return 1;
}

//! The steps of the complete step directories below cpDir, ascending (temporaries excluded).
std::vector<int> stepDirectories(const std::string &cpDir)
{
    std::vector<int> steps;
    const std::string prefix = "mpi_io_cp_";
    for (const auto &e : fs::directory_iterator(cpDir)) {
        const std::string name = e.path().filename().string();
        if (!e.is_directory() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        if (rest.find_first_not_of("0123456789") == std::string::npos) steps.push_back(std::stoi(rest));
    }
    std::sort(steps.begin(), steps.end());
    return steps;
}

//! Collective: prints this process's failure; 1 when some process failed.
int agreedResult(const std::string &failure)
{
    int failed = failure.empty() ? 0 : 1, anyFailed = 0;
    MPI_Allreduce(&failed, &anyFailed, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    if (failed) std::cout << "FAILED on process " << worldRank() << ": " << failure << std::endl;
    return anyFailed;
}

//! Restarts the step into a fresh grid and compares every block with the state of the step.
std::string restartAndCompare(const std::string &variant, const std::string &dir, int step)
{
    SPtr<Grid3D> grid = std::make_shared<Grid3D>(MPICommunicator::getInstance());
    if (variant == "migration") coProcessor<MPIIOMigrationCoProcessor>(grid, dir)->restart(step);
    if (variant == "block_exchange") blockExchange(grid, dir)->restart(step);
    if (variant == "per_process") coProcessor<MPIIORestartCoProcessor>(grid, dir)->restart(step);
    if (variant == "converter") coProcessor<MPIIOMigrationCoProcessor>(grid, dir + "/mig")->restart(step);
    SPtr<Grid3D> expected = stateOf(step, true);
    std::string failure;
    int own = 0;
    for (const auto &b : MPIIOCheckpoint::collectOwnBlocks(*grid)) {
        own++;
        SPtr<Block3D> want = expected->getBlock(b->getX1(), 0, 0, 0);
        if (!b->getKernel() || valuesOf(*b) != valuesOf(*want) ||
            bcSignature(*b->getKernel()->getBCProcessor()->getBCArray()) !=
                bcSignature(*want->getKernel()->getBCProcessor()->getBCArray()))
            failure = "step " + std::to_string(step) + ": block at x1 = " + std::to_string(b->getX1()) + " differs";
    }
    int all = 0;
    MPI_Allreduce(&own, &all, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    if (all != (int)ids.size()) failure = "step " + std::to_string(step) + ": " + std::to_string(all) + " blocks";
    return failure;
}

int resume(const std::string &variant, const std::string &dir)
{
    const std::string cpDir = dir + (variant == "converter" ? "/mig" : "") + "/mpi_io_cp";
    std::string failure;
    try {
        // the named step and every complete directory behind it (written, not yet named)
        std::vector<int> steps;
        if (variant == "converter") {
            steps = { 10 };
            if (fs::exists(cpDir + "/mpi_io_cp_20")) steps.push_back(20);
        } else {
            const int named = MPIIOCheckpoint::readStepFile(cpDir);
            steps           = { named };
            for (int s : stepDirectories(cpDir))
                if (s > named) steps.push_back(s);
        }
        if (worldRank() == 0) {
            std::cout << "restarting from step";
            for (int s : steps) std::cout << " " << s;
            std::cout << std::endl;
        }
        for (int s : steps)
            if (failure.empty()) failure = restartAndCompare(variant, dir, s);

        // one more checkpoint: the killed job's temporaries go
        if (variant == "converter")
            CheckpointConverter(std::make_shared<Grid3D>(MPICommunicator::getInstance()), dir,
                                MPICommunicator::getInstance())
                .convert(20, 2);
        else {
            SPtr<Grid3D> grid = stateOf(1000000, false);
            if (variant == "migration") coProcessor<MPIIOMigrationCoProcessor>(grid, dir)->writeCheckpoint(1000000);
            if (variant == "block_exchange") blockExchange(grid, dir)->writeCheckpoint(1000000);
            if (variant == "per_process") coProcessor<MPIIORestartCoProcessor>(grid, dir)->writeCheckpoint(1000000);
        }
        if (worldRank() == 0)
            for (const auto &e : fs::directory_iterator(cpDir))
                if (e.path().filename().string().find(".tmp") != std::string::npos)
                    failure = "the leftover " + e.path().string() + " stays";
        if (failure.empty() && variant != "converter") failure = restartAndCompare(variant, dir, 1000000);
    } catch (const std::exception &e) {
        failure = e.what();
    }
    return agreedResult(failure);
}

int fill(const std::string &variant, const std::string &dir)
{
    if (worldRank() == 0) fs::remove_all(dir);
    MPI_Barrier(MPI_COMM_WORLD);
    writeStep(variant, dir, 10);
    if (variant == "converter") {
        writeStep(variant, dir, 20);
        convert(dir, 10);
    }
    try {
        FileSizeLimit limit(8192);
        if (variant == "converter")
            convert(dir, 20);
        else
            writeStep(variant, dir, 20);
    } catch (...) {
        Parallel::abortOnFailure(std::current_exception(), [](const std::string &) {});
    }
    std::cout << "FAILED: the checkpoint on a full disk succeeded" << std::endl;
    return 1;
}

int check(const std::string &variant, const std::string &dir)
{
    const std::string cpDir             = dir + (variant == "converter" ? "/mig" : "") + "/mpi_io_cp";
    const std::vector<std::string> kept = variant == "converter" ? std::vector<std::string>{ "mpi_io_cp_10" }
                                                                 : std::vector<std::string>{ "cp.txt", "mpi_io_cp_10" };
    std::string failure;
    if (worldRank() == 0)
        for (const auto &e : fs::directory_iterator(cpDir))
            if (std::find(kept.begin(), kept.end(), e.path().filename().string()) == kept.end())
                failure += "the leftover " + e.path().string() + " stays; ";
    try {
        failure += restartAndCompare(variant, dir, 10);
    } catch (const std::exception &e) {
        failure += e.what();
    }
    return agreedResult(failure);
}
} // namespace

int main(int argc, char **argv)
{
    MPI_Init(&argc, &argv);
    UbLog::reportingLevel()   = logWARNING;
    const std::string mode    = argc > 1 ? argv[1] : "";
    const std::string variant = argc > 2 ? argv[2] : "";
    const std::string victim  = argc > 3 ? argv[3] : "";
    const std::string dir     = (fs::current_path() / ("killed_" + variant + "_" + victim)).string();
    int rc                    = 1;
    if (argc != 4)
        std::cout << "FAILED: write|resume|fill|check <variant> <victim> expected" << std::endl;
    else if (mode == "write")
        rc = write(variant, victim, dir);
    else if (mode == "resume")
        rc = resume(variant, dir);
    else if (mode == "fill")
        rc = fill(variant, dir);
    else if (mode == "check")
        rc = check(variant, dir);
    MPI_Finalize();
    return rc;
}
