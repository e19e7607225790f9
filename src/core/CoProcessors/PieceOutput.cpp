/*
 * Turns the blocks of a process into one unstructured piece and writes it together with the pieces
 * of the other processes. addBlockNodes numbers the nodes and addCells joins them; collectAndWrite
 * fills, writes and empties a piece, while write and writeStep take one that is already filled.
 * The writing functions are collective: every process has to call them in the same order, because
 * they exchange failures and file names. Exceptions are held back until all processes have agreed
 * on the outcome, so none is left waiting in a collective call.
 */
#include "CoProcessors/PieceOutput.h"

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "CoProcessors/CoProcessorBlocks.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "Parallel/Communicator.h"
#include "Parallel/FailurePolicy.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"
#include "basics/writer/WbWriter.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"
#include "basics/writer/WbWriterVtkXmlBinary.h"

namespace PieceOutput
{
// A path without "/" comes back whole: "a/b.vtu" and "b.vtu" both give "b.vtu".
std::string fileNameOf(const std::string &path)
{
    const std::size_t pos = path.find_last_of('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

// Reads node numbers up to index n1, n2 and n3 inclusive, since the upper corners lie one beyond
// the lower ones; the array must be at least one larger than the cell count in each direction.
void addCells(Piece &piece, const CbArray3D<int> &nodeNumbers, int n1, int n2, int n3)
{
    for (int x3 = 0; x3 < n3; ++x3)
        for (int x2 = 0; x2 < n2; ++x2)
            for (int x1 = 0; x1 < n1; ++x1) {
                // Corners run around the lower x3 face and then around the upper face in the same
                // sense, the order VTK expects of a hexahedron. Another order would give twisted
                // cells.
                const int c[8] = { nodeNumbers(x1, x2, x3),
                                   nodeNumbers(x1 + 1, x2, x3),
                                   nodeNumbers(x1 + 1, x2 + 1, x3),
                                   nodeNumbers(x1, x2 + 1, x3),
                                   nodeNumbers(x1, x2, x3 + 1),
                                   nodeNumbers(x1 + 1, x2, x3 + 1),
                                   nodeNumbers(x1 + 1, x2 + 1, x3 + 1),
                                   nodeNumbers(x1, x2 + 1, x3 + 1) };
                bool all       = true;
                for (int k : c) all = all && k >= 0;
                if (all) piece.cells.emplace_back(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
            }
}

// Can be called for block after block on the same piece. A null block or one without a kernel adds
// nothing.
void addBlockNodes(Piece &piece, const Grid3D &grid, const SPtr<Block3D> &block,
                   const std::function<void(int, int, int)> &push)
{
    SPtr<LBMKernel> kernel = block ? block->getKernel() : nullptr;
    if (!kernel) return;
    const BCArray3D &bcArray                 = *kernel->getBCProcessor()->getBCArray();
    const DistributionArray3D &distributions = *kernel->getDataSet()->getFdistributions();
    const UbTupleDouble3 org                 = grid.getBlockWorldCoordinates(block);
    const UbTupleDouble3 off                 = grid.getNodeOffset(block);
    const double dx                          = grid.getDeltaX(block);
    const int nx1                            = static_cast<int>(distributions.getNX1());
    const int nx2                            = static_cast<int>(distributions.getNX2());
    const int nx3                            = static_cast<int>(distributions.getNX3());
    // Starts at -1 everywhere, so nodes that are not visited below stay marked as left out for
    // addCells.
    CbArray3D<int> nodeNumbers(nx1, nx2, nx3, -1);
    // Numbering continues behind the nodes already in the piece, as cells index the node list of
    // the whole piece. With 500 nodes present, the first node here becomes 500.
    int nr = static_cast<int>(piece.nodes.size());
    forEachDefinedNode(bcArray, nx1, nx2, nx3, [&](int x1, int x2, int x3) {
        nodeNumbers(x1, x2, x3) = nr++;
        piece.nodes.emplace_back(static_cast<float>(val<1>(org) - val<1>(off) + x1 * dx),
                                 static_cast<float>(val<2>(org) - val<2>(off) + x2 * dx),
                                 static_cast<float>(val<3>(org) - val<3>(off) + x3 * dx));
        // Called once per appended node and in the same order; push must add one value to every
        // data array, or values and nodes no longer line up.
        push(x1, x2, x3);
    });
    // Nodes end at index extent - 2, so the last lower corner is extent - 3. For an extent of 12
    // the nodes run from 0 to 10 and the cells from 0 to 9.
    addCells(piece, nodeNumbers, nx1 - 2, nx2 - 2, nx3 - 2);
}

// For path "out", kind "mq", rank 3 and step 100 the piece is "out/mq/mq100/mq3_100", the parallel
// file "out/mq/mq100" and the collection "out/mq/mq_collection".
FileNames stepFiles(const std::string &path, const std::string &kind, int rank, int istep)
{
    FileNames names;
    names.pieceDir   = kind + UbSystem::toString(istep);
    names.parallel   = path + "/" + kind + "/" + names.pieceDir;
    names.collection = path + "/" + kind + "/" + kind + "_collection";
    names.piece      = names.parallel + "/" + kind + UbSystem::toString(rank) + "_" + UbSystem::toString(istep);
    return names;
}

// The returned function keeps the bare writer pointer, so the writer must outlive it.
PieceWriter nodesWithNodeData(WbWriter *writer)
{
    return [writer](const std::string &name, Piece &piece) {
        // the binary writer writes nodes with double data, the text writer with single
        piece.pointDataType = writer == WbWriterVtkXmlBinary::getInstance() ? "Float64" : "Float32";
        return writer->writeNodesWithNodeData(name, piece.nodes, piece.datanames, piece.data);
    };
}

PieceWriter octsWithNodeData(WbWriter *writer)
{
    return [writer](const std::string &name, Piece &piece) {
        return writer->writeOctsWithNodeData(name, piece.nodes, piece.cells, piece.datanames, piece.data);
    };
}

void collectAndWrite(Communicator &comm, WbWriter *writer, const std::string &path, const std::string &kind,
                     const std::string &className, const std::string &logName, double step, const UbScheduler &schedule,
                     Piece &piece, const std::vector<std::string> &datanames, const std::function<void()> &fill)
{
    collectAndWrite(comm, octsWithNodeData(writer), stepFiles(path, kind, comm.getProcessID(), (int)step), className,
                    logName, step, schedule, piece, datanames, fill);
}

void collectAndWrite(Communicator &comm, const PieceWriter &writePiece, const FileNames &names,
                     const std::string &className, const std::string &logName, double step, const UbScheduler &schedule,
                     Piece &piece, const std::vector<std::string> &datanames, const std::function<void()> &fill)
{
    // A piece without blocks still carries the arrays, so the parallel file holds for every piece.
    piece.datanames = datanames;
    // One array per name has to exist before fill runs, since fill appends to them by index.
    piece.data.resize(piece.datanames.size());
    std::exception_ptr error;
    try {
        fill();
    } catch (...) {
        error = std::current_exception();
    }
    try {
        // Settled before any writing: if fill failed on one process, no process writes its piece.
        Parallel::agreeOnFailure(comm, error, className);
        writeStep(comm, writePiece, names, logName, step, schedule, piece);
    } catch (...) {
        // Emptied on failure too, so the next step does not start with leftover nodes.
        piece.clear();
        throw;
    }
    piece.clear();
}

void write(Communicator &comm, WbWriter *writer, const std::string &path, const std::string &kind,
           const std::string &className, double step, const UbScheduler &schedule, Piece &piece)
{
    writeStep(comm, octsWithNodeData(writer), stepFiles(path, kind, comm.getProcessID(), (int)step), className, step,
              schedule, piece);
}

void writeStep(Communicator &comm, const PieceWriter &writePiece, const FileNames &names, const std::string &className,
               double step, const UbScheduler &schedule, Piece &piece, bool gatherPieces)
{
    const int istep = static_cast<int>(step);
    std::exception_ptr error;
    std::string entry;
    try {
        const std::string written = writePiece(names.piece, piece);
        // The entry is relative to the parallel file, for example "mq100/" plus the piece's file
        // name. It uses the name the writer returned, not the one requested.
        entry                     = (names.pieceDir.empty() ? "" : names.pieceDir + "/") + fileNameOf(written);
    } catch (...) {
        error = std::current_exception();
    }
    // Must come before the gather, which a process that threw would otherwise never join.
    Parallel::agreeOnFailure(comm, error, className + " piece of step " + UbSystem::toString(istep));

    std::vector<std::string> entries = gatherPieces ? comm.gather(entry) : std::vector<std::string>{ entry };
    if (comm.getProcessID() == comm.getRoot()) {
        try {
            // Read after the piece was written, because a piece writer may set the point data type
            // while writing. The root's names and type stand for all pieces, so they must be alike
            // on every process.
            const std::vector<std::string> types(piece.datanames.size(), piece.pointDataType);
            const std::string pvtu = WbWriterVtkXmlASCII::getInstance()->writeParallelFile(
                names.parallel, entries, piece.datanames, types, std::vector<std::string>());
            const std::vector<std::string> files{ fileNameOf(pvtu) };
            // Exact comparison with the schedule's first step. A run resumed at a later step
            // therefore adds to the existing collection instead of starting it anew.
            if (step == schedule.getMinBegin())
                WbWriterVtkXmlASCII::getInstance()->writeCollection(names.collection, files, istep, false);
            else
                WbWriterVtkXmlASCII::getInstance()->addFilesToCollection(names.collection, files, istep, false);
            UBLOG(logINFO, className << " step: " << istep);
        } catch (...) {
            error = std::current_exception();
        }
    }
    // Only the root can have failed here, but the other processes need to hear of it so that all
    // of them throw.
    Parallel::agreeOnFailure(comm, error, className + " parallel file of step " + UbSystem::toString(istep));
}
} // namespace PieceOutput
