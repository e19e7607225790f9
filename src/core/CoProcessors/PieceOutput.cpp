#include "CoProcessors/PieceOutput.h"

#include "Parallel/Communicator.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"

namespace PieceOutput
{
std::string fileNameOf(const std::string &path)
{
    const std::size_t pos = path.find_last_of('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

void agreeOnFailure(Communicator &comm, std::exception_ptr error, const std::string &what)
{
    std::vector<int> local{ error ? 1 : 0 }, all;
    comm.allGather(local, all);
    bool failed = false;
    for (int f : all) failed = failed || f != 0;
    if (!failed) return;
    if (error) std::rethrow_exception(error);
    throw UbException(UB_EXARGS, what + " failed on another process");
}

void write(Communicator &comm, WbWriter *writer, const std::string &path, const std::string &kind,
           const std::string &className, double step, const UbScheduler &schedule, Piece &piece)
{
    const int istep = static_cast<int>(step);
    const std::string stepDir = kind + UbSystem::toString(istep);
    const std::string pfile = path + "/" + kind + "/" + stepDir;
    const std::string collection = path + "/" + kind + "/" + kind + "_collection";
    const std::string pieceName = pfile + "/" + kind + UbSystem::toString(comm.getProcessID()) + "_" +
                                  UbSystem::toString(istep);

    std::exception_ptr error;
    std::string entry;
    try {
        const std::string written =
            writer->writeOctsWithNodeData(pieceName, piece.nodes, piece.cells, piece.datanames, piece.data);
        entry = stepDir + "/" + fileNameOf(written);
    } catch (...) {
        error = std::current_exception();
    }
    agreeOnFailure(comm, error, className + " piece of step " + UbSystem::toString(istep));

    std::vector<std::string> entries = comm.gather(entry);
    if (comm.getProcessID() == comm.getRoot()) {
        try {
            std::vector<std::string> cellNames;
            std::vector<std::string> names = piece.datanames;
            const std::string pvtu =
                WbWriterVtkXmlASCII::getInstance()->writeParallelFile(pfile, entries, names, cellNames);
            const std::vector<std::string> files{ fileNameOf(pvtu) };
            if (step == schedule.getMinBegin())
                WbWriterVtkXmlASCII::getInstance()->writeCollection(collection, files, istep, false);
            else
                WbWriterVtkXmlASCII::getInstance()->addFilesToCollection(collection, files, istep, false);
            UBLOG(logINFO, className << " step: " << istep);
        } catch (...) {
            error = std::current_exception();
        }
    }
    agreeOnFailure(comm, error, className + " parallel file of step " + UbSystem::toString(istep));
}
} // namespace PieceOutput
