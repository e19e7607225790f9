// Runs the emergency exit with "true" in the stop file: every process must end with status 0
// inside collectData. Argument "due": the checkpoint schedule is due at the truncated step, so
// the checkpoint of step 10 must exist afterwards; "notdue": no checkpoint may be written.
#include <mpi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "BoundaryConditions/BCProcessor.h"
#include "CoProcessors/EmergencyExitCoProcessor.h"
#include "CoProcessors/MPIIOMigrationCoProcessor.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/InitDistributionsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbScheduler.h"
#include "numerics/geometry3d/GbCuboid3D.h"

namespace fs = std::filesystem;

namespace
{
std::string checkpointDir;
bool expectCheckpoint = false;
bool isRootProcess    = false;

// runs on exit(0): the checkpoint must be there exactly when it was due
void checkAtExit()
{
    if (!isRootProcess) return;
    const bool there = fs::exists(checkpointDir + "/mpi_io_cp/mpi_io_cp_10/cpBlocks.bin");
    if (there != expectCheckpoint) {
        std::fprintf(stderr, "FAILED: checkpoint of step 10 %s\n", there ? "written" : "missing");
        _exit(1);
    }
    std::printf("PASSED: exited with%s checkpoint\n", there ? "" : "out");
}
} // namespace

int main(int argc, char **argv)
{
    MPI_Init(&argc, &argv);
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    expectCheckpoint        = argc > 1 && std::string(argv[1]) == "due";
    isRootProcess           = comm->isRoot();
    checkpointDir = (fs::current_path() / ("emergency_exit_np" + std::to_string(comm->getNumberOfProcesses()) +
                                           (expectCheckpoint ? "_due" : "_notdue")))
                        .string();
    if (isRootProcess) fs::remove_all(checkpointDir);
    comm->barrier();

    auto grid = std::make_shared<Grid3D>(comm);
    grid->setDeltaX(1.0);
    grid->setBlockNX(4, 4, 4);
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 12.0, 4.0, 4.0));
    grid->accept(gen);
    for (int i = 0; i < 3; ++i) grid->getBlock(i, 0, 0, 0)->setRank(i % comm->getNumberOfProcesses());
    auto kernel = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    kernel->setBCProcessor(std::make_shared<BCProcessor>());
    SetKernelBlockVisitor kernels(kernel, 0.1, 1e12, 0.0);
    grid->accept(kernels);
    InitDistributionsBlockVisitor init;
    grid->accept(init);

    auto checkpoint = std::make_shared<MPIIOMigrationCoProcessor>(
        grid, std::make_shared<UbScheduler>(10, expectCheckpoint ? 10 : 20), checkpointDir, comm);
    EmergencyExitCoProcessor exitCp(grid, std::make_shared<UbScheduler>(1, 0), checkpointDir, checkpoint, comm);
    if (isRootProcess) std::ofstream(checkpointDir + "/exit/stop.txt", std::ios::trunc) << "true";
    comm->barrier();

    std::atexit(checkAtExit);
    exitCp.collectData(10.7);

    std::fprintf(stderr, "FAILED: collectData returned on rank %d\n", comm->getProcessID());
    MPI_Finalize();
    return 1;
}
