#include "CoProcessors/EmergencyExitCoProcessor.h"

#include <mpi.h>

#include <cstdlib>
#include <fstream>

#include "CoProcessors/MPIIOCoProcessor.h"
#include "Parallel/Communicator.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileOutputASCII.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"

EmergencyExitCoProcessor::EmergencyExitCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s, const std::string &outPath,
                                                   SPtr<MPIIOCoProcessor> rcp, SPtr<Communicator> c)
    : CoProcessor(g, s), path(outPath + "/exit"), comm(c), rp(rcp)
{
    metafile = path + "/stop.txt";
    if (comm->getProcessID() == comm->getRoot()) writeMetafile(0);
    comm->barrier();
}

EmergencyExitCoProcessor::~EmergencyExitCoProcessor() = default;

void EmergencyExitCoProcessor::process(double step)
{
    if (scheduler->isDue(step)) collectData(step);
    UBLOG(logDEBUG3, "EmergencyExitCoProcessor::update:" << step);
}

void EmergencyExitCoProcessor::collectData(double step)
{
    if (!readMetafile()) return;

    rp->emergencyCheckpoint((int)step);
    if (comm->getProcessID() == comm->getRoot()) UBLOG(logINFO, "EmergencyExitCoProcessor save step: " << step);
    comm->barrier();

    // mpiexec counts a process that ends without finalising as failed
    int initialised = 0, finalised = 0;
    MPI_Initialized(&initialised);
    MPI_Finalized(&finalised);
    if (initialised && !finalised) MPI_Finalize();
    std::exit(0);
}

bool EmergencyExitCoProcessor::readMetafile()
{
    UbFileInputASCII in(metafile);
    return in.readBool();
}

void EmergencyExitCoProcessor::writeMetafile(int /*status*/)
{
    UbFileOutputASCII out(metafile, true, 15);
    out.writeBool(false, 0);
}

void EmergencyExitCoProcessor::checkMetafile()
{
    std::ifstream in(metafile.c_str());
    if (!in.is_open()) {
        writeMetafile(0);
        return;
    }
    in.close();
}
