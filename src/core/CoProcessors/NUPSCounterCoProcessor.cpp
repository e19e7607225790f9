/*
 * Derives the node updates of one coarse step from the block counts at construction, then divides
 * them by measured time at each due step. The root alone measures and logs; on other processes the
 * node counts stay 0. The counts are not refreshed, so they describe the grid as it was when the
 * object was built.
 */
#include "CoProcessors/NUPSCounterCoProcessor.h"

#include <mpi.h>

#include "Grid/Grid3D.h"
#include "Parallel/Communicator.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"

NUPSCounterCoProcessor::NUPSCounterCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s, int threads,
                                               SPtr<Communicator> communicator)
    : NUPSCounterCoProcessor(g, s, threads, communicator, [] { return MPI_Wtime(); })
{}

NUPSCounterCoProcessor::NUPSCounterCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s, int threads,
                                               SPtr<Communicator> communicator, Clock c)
    : CoProcessor(g, s), clock(std::move(c)), numOfThreads(threads), comm(communicator)
{
    // A restarted run counts its first interval from the restored step.
    nupsPrevStep = grid->getTimeStep();
    if (comm->getProcessID() == comm->getRoot()) {
        measuring                 = true;
        start                     = this->clock();
        const UbTupleInt3 blocknx = grid->getBlockNX();
        const double nodesPerBlock =
            static_cast<double>(val<1>(blocknx)) * static_cast<double>(val<2>(blocknx)) * val<3>(blocknx);
        const int minLevel = grid->getCoarsestInitializedLevel();
        const int maxLevel = grid->getFinestInitializedLevel();
        // A block on level l is updated 2^l times per coarse step. With 1000 nodes per block, 4
        // blocks on level 0 and 8 on level 1 give 4000 + 16000 = 20000 updates; 4 processes get
        // 5000 each.
        for (int level = minLevel; level >= 0 && level <= maxLevel; ++level)
            nupsStep += grid->getNumberOfBlocks(level) * static_cast<double>(1 << level) * nodesPerBlock;
        nup = nupsStep / comm->getNumberOfProcesses();
    }
}

NUPSCounterCoProcessor::~NUPSCounterCoProcessor() = default;

void NUPSCounterCoProcessor::process(double step)
{
    if (scheduler->isDue(step)) collectData(step);
}

void NUPSCounterCoProcessor::collectData(double step)
{
    if (comm->getProcessID() != comm->getRoot()) return;
    double time = 0.0;
    if (measuring) {
        const double now = clock();
        time             = now - start;
        start            = now;
    }
    // Steps since the last report: 20000 updates over 100 steps in 2 s make 1000000 NUPS.
    const double d = step - nupsPrevStep;
    UBLOG(logINFO, "Calculation step = " << step);
    UBLOG(logINFO, "Total performance = " << nupsStep * d / time << " NUPS");
    UBLOG(logINFO, "Performance per process = " << nup * d / time << " NUPS");
    UBLOG(logINFO, "Performance per thread = " << nup * d / time / numOfThreads << " NUPS");
    UBLOG(logINFO, "Time for " << d << " steps = " << time << " s");
    nupsPrevStep = step;
    measuring    = true;
    // Read again after logging, so the time spent on the report is not charged to the next
    // interval.
    start        = clock();
}
