#include "CoProcessors/EmergencyExitCoProcessor.h"

#include <mpi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CoProcessors/MPIIOCoProcessor.h"
#include "Parallel/Communicator.h"
#include "basics/utilities/UbException.h"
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
    // the root alone reads the stop file, so that a file being rewritten cannot split the processes
    int stop = 0;
    if (comm->isRoot()) stop = readMetafile() ? 1 : 0;
    comm->broadcast(stop);
    if (!stop) return;

    // the checkpoint of this step, due or not, is the one a restart continues from
    rp->writeCheckpoint((double)(int)step);
    if (comm->isRoot()) UBLOG(logINFO, "EmergencyExitCoProcessor save step: " << step);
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
    std::error_code ec;
    if (!std::filesystem::exists(metafile, ec) && !ec) {
        // no request: a user removed the file; said once, the run goes on
        if (!missingReported) UBLOG(logWARNING, "the stop file " << metafile << " is gone: no stop request");
        missingReported = true;
        return false;
    }
    missingReported = false;
    std::ifstream in(metafile);
    std::string word;
    if (!in || !std::filesystem::is_regular_file(metafile, ec)) {
        UBLOG(logWARNING, "the stop file " << metafile << " can't be read: taken as a stop request");
        return true;
    }
    in >> word;
    // an empty file is being rewritten: no request yet, the next due step reads it again
    if (word.empty() && !in.bad()) return false;
    if (word == "true" || word == "1") return true;
    if (word == "false" || word == "0") return false;
    UBLOG(logWARNING, "the stop file " << metafile << " holds \"" << word
                                       << "\" instead of true, 1, false or 0: taken as a stop request");
    return true;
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
