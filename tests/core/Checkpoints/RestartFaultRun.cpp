// Restarts that must fail: mode "write" writes the checkpoint of step 2 of the refined channel
// into the directory; "restart" restarts from it (on another process count it must be refused);
// "truncated" and "count" write it, damage one file, and restart. A failure prints the message
// and aborts the job, so every process ends with a non-zero status. Mode "stop": a stop request
// at step 10, where the schedule is not due, must end the run with status 0 and the checkpoint
// of step 10. Mode "full": the checkpoint of step 4 on a disk that fills up must fail.
#include <mpi.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "CoProcessors/EmergencyExitCoProcessor.h"
#include "CheckpointTestHelpers.h"
#include "RefinedChannel.h"
#include "basics/utilities/UbLogger.h"

using refined_channel::Channel;

namespace
{
void writeCheckpoint(const std::string &dir)
{
    Channel ch;
    ch.freshStart();
    ch.run(2, { ch.checkpoints(dir, 2.0) });
}

void restart(const std::string &dir)
{
    Channel ch;
    ch.checkpoints(dir, 2.0)->restart(2);
}

//! The checkpoint of step 4 on a disk that fills up: every process must fail.
void fillDisk(const std::string &dir)
{
    Channel ch;
    ch.freshStart();
    auto checkpoint = ch.checkpoints(dir, 2.0);
    ch.run(2, { checkpoint });
    FileSizeLimit limit(8192);
    checkpoint->writeCheckpoint(4.0);
}

std::string stopDir;
bool stopRoot = false;

// runs on exit(0), after MPI has been finalised
void checkStopCheckpoint()
{
    if (!stopRoot) return;
    std::ifstream step(stopDir + "/mpi_io_cp/cp.txt");
    std::string text((std::istreambuf_iterator<char>(step)), std::istreambuf_iterator<char>());
    if (text != "10 " || !std::filesystem::exists(stopDir + "/mpi_io_cp/mpi_io_cp_10/cpDataSet.bin")) {
        std::fprintf(stderr, "FAILED: no checkpoint of step 10 at the stop (cp.txt \"%s\")\n", text.c_str());
        _exit(1);
    }
    std::printf("PASSED: checkpoint of step 10 at the stop\n");
}

void stop(const std::string &dir)
{
    stopDir  = dir;
    stopRoot = refined_channel::rank() == 0;
    Channel ch;
    ch.freshStart();
    auto checkpoint = ch.checkpoints(dir, 1000.0, 1000.0);
    EmergencyExitCoProcessor exitCp(ch.grid, std::make_shared<UbScheduler>(1, 0), dir, checkpoint, ch.comm);
    if (refined_channel::rank() == 0) std::ofstream(dir + "/exit/stop.txt", std::ios::trunc) << "true";
    MPI_Barrier(MPI_COMM_WORLD);
    std::atexit(checkStopCheckpoint);
    exitCp.collectData(10.7);
    std::fprintf(stderr, "FAILED: collectData returned\n");
    MPI_Abort(MPI_COMM_WORLD, 1);
}

//! The root changes the file; the others wait for it.
template <class F>
void damage(const std::string &stepDirectory, F &&f)
{
    if (refined_channel::rank() == 0) {
        f();
        resealChecksums(stepDirectory); // the checks behind the checksums
    }
    MPI_Barrier(MPI_COMM_WORLD);
}
} // namespace

int main(int argc, char **argv)
{
    MPI_Init(&argc, &argv);
    UbLog::reportingLevel() = logWARNING;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s write|restart|truncated|count|stop|full <directory>\n", argv[0]);
        MPI_Abort(MPI_COMM_WORLD, 2);
    }
    const std::string mode = argv[1], dir = argv[2];
    const std::string step = dir + "/mpi_io_cp/mpi_io_cp_2";
    try {
        if (mode == "write" || mode == "truncated" || mode == "count" || mode == "full") {
            if (refined_channel::rank() == 0) std::filesystem::remove_all(dir);
            MPI_Barrier(MPI_COMM_WORLD);
            if (mode == "full")
                fillDisk(dir);
            else
                writeCheckpoint(dir);
        }
        if (mode == "truncated")
            damage(step, [&] {
                const auto size = std::filesystem::file_size(step + "/cpDataSet.bin");
                std::filesystem::resize_file(step + "/cpDataSet.bin", size - 1000);
            });
        if (mode == "count")
            damage(step, [&] {
                // the chunk count of process 0's entry in the boundary-condition file
                std::fstream file(step + "/cpBC.bin", std::ios::in | std::ios::out | std::ios::binary);
                const std::int32_t chunks = 1000000;
                file.seekp(4);
                file.write(reinterpret_cast<const char *>(&chunks), sizeof(chunks));
            });
        if (mode == "stop") {
            if (refined_channel::rank() == 0) std::filesystem::remove_all(dir);
            MPI_Barrier(MPI_COMM_WORLD);
            stop(dir);
        }
        if (mode != "write" && mode != "full") restart(dir);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "rank %d: %s\n", refined_channel::rank(), e.what());
        std::fflush(stderr);
        MPI_Abort(MPI_COMM_WORLD, 1);
    }
    MPI_Finalize();
    return 0;
}
