#include "CoProcessors/EmergencyExitCoProcessor.h"

#include <mpi.h>

#include <cstdlib>
#include <exception>
#include <fstream>

#include "CoProcessors/MPIIOCoProcessor.h"
#include "Parallel/Communicator.h"
#include "basics/utilities/UbException.h"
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
    // the root alone reads the stop file, so that a file being rewritten cannot split the processes
    enum : int { Continue = 0, Stop = 1, Failed = 2 };
    int answer = Continue;
    std::exception_ptr error;
    if (comm->isRoot()) {
        try {
            answer = readMetafile() ? Stop : Continue;
        } catch (...) {
            error  = std::current_exception();
            answer = Failed;
        }
    }
    comm->broadcast(answer);
    if (answer == Failed) {
        if (error) std::rethrow_exception(error);
        throw UbException(UB_EXARGS, "the stop file " + metafile + " could not be read on the root process");
    }
    if (answer == Continue) return;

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
    UbFileInputASCII in(metafile);
    if (!in.isOpen()) throw UbException(UB_EXARGS, "couldn't open the stop file " + metafile);
    const std::string word = in.readString();
    // an empty file is being rewritten: no request yet, the next due step reads it again
    if (word.empty()) return false;
    if (word == "true" || word == "1") return true;
    if (word == "false" || word == "0") return false;
    throw UbException(UB_EXARGS,
                      "the stop file " + metafile + " holds \"" + word + "\" instead of true, 1, false or 0");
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
