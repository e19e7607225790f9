/*
 * Writes the block structure of the grid as one hexahedron per block, with the block's properties
 * as cell data, and registers the file in a collection. At due steps process calls collectData on
 * every process; there the root alone runs writeOnRoot, and all processes then agree on whether it
 * failed.
 */
#include "CoProcessors/WriteBlocksCoProcessor.h"

#include "CoProcessors/PieceOutput.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Parallel/Communicator.h"
#include "Parallel/FailurePolicy.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"
#include "basics/writer/WbWriter.h"

WriteBlocksCoProcessor::WriteBlocksCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s, const std::string &outputPath,
                                               WbWriter *const w, SPtr<Communicator> communicator)
    : CoProcessor(g, s), path(outputPath), writer(w), comm(communicator)
{}

WriteBlocksCoProcessor::~WriteBlocksCoProcessor() = default;

void WriteBlocksCoProcessor::process(double step)
{
    if (scheduler->isDue(step)) collectData(step);
}

void WriteBlocksCoProcessor::collectData(double step)
{
    // Only the root writes; a failure there reaches every process, so none goes on alone.
    std::exception_ptr error;
    if (comm->getProcessID() == comm->getRoot()) {
        // The exception is held back instead of leaving at once, because the root still has to
        // reach the collective call below, where the other processes take part.
        try {
            writeOnRoot(step);
        } catch (...) {
            error = std::current_exception();
        }
    }
    // Every process has to get here. The pointer is null on all processes but the root, and there
    // too when the writing succeeded.
    Parallel::agreeOnFailure(*comm, error, "WriteBlocksCoProcessor step " + UbSystem::toString(static_cast<int>(step)));
}

void WriteBlocksCoProcessor::writeOnRoot(double step)
{
    const int istep = static_cast<int>(step);

    // The order is binding: name i labels celldata[i], which the pushes in the block loop fill by
    // fixed index. A new property needs both a name here and a push for each block.
    std::vector<std::string> names{ "isActive", "rank", "interface", "ID", "part", "level" };
    std::vector<std::vector<double>> celldata(names.size());
    std::vector<UbTupleFloat3> nodes;
    std::vector<UbTupleInt8> cells;

    const int minLevel = grid->getCoarsestInitializedLevel();
    const int maxLevel = grid->getFinestInitializedLevel();
    // The test level >= 0 leaves the loop unentered when the coarsest level is negative, and the
    // output then holds no cells.
    for (int level = minLevel; level >= 0 && level <= maxLevel; ++level) {
        std::vector<SPtr<Block3D>> blocks;
        grid->getBlocks(level, blocks);
        for (const SPtr<Block3D> &block : blocks) {
            const UbTupleDouble3 org = grid->getBlockWorldCoordinates(block);
            const UbTupleDouble3 len = grid->getBlockLengths(block);
            const double o1 = val<1>(org), o2 = val<2>(org), o3 = val<3>(org);
            const double l1 = val<1>(len), l2 = val<2>(len), l3 = val<3>(len);
            // Index of the block's first corner, taken before its eight nodes are added.
            // Neighbouring blocks do not share nodes, so the second block starts at 8 and its cell
            // refers to 8 to 15.
            const int n = static_cast<int>(nodes.size());
            auto node   = [&](double a, double b, double c) {
                nodes.emplace_back(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c));
            };
            // The corner order matters for the cell: first around the lower x3 face, then around
            // the upper face in the same sense, so that corner i + 4 lies above corner i.
            node(o1, o2, o3);
            node(o1 + l1, o2, o3);
            node(o1 + l1, o2 + l2, o3);
            node(o1, o2 + l2, o3);
            node(o1, o2, o3 + l3);
            node(o1 + l1, o2, o3 + l3);
            node(o1 + l1, o2 + l2, o3 + l3);
            node(o1, o2 + l2, o3 + l3);
            cells.emplace_back(n, n + 1, n + 2, n + 3, n + 4, n + 5, n + 6, n + 7);
            celldata[0].push_back(block->isActive() ? 1.0 : 0.0);
            celldata[1].push_back(block->getRank());
            celldata[2].push_back(block->hasInterpolationFlag() ? 1.0 : 0.0);
            celldata[3].push_back(block->getGlobalID());
            celldata[4].push_back(block->getPart());
            celldata[5].push_back(block->getLevel());
        }
    }

    const std::string name =
        path + "/blocks/blocks_" + UbSystem::toString(grid->getRank()) + "_" + UbSystem::toString(istep);
    const std::string written = writer->writeOctsWithCellData(name, nodes, cells, names, celldata);

    // collection entries are relative to the collection's directory
    const std::vector<std::string> files{ PieceOutput::fileNameOf(written) };
    const std::string collection = path + "/blocks/blocks_collection";
    // The step that equals the smallest begin of the schedule starts the collection, and any other
    // step adds its file to it. The collection goes through the ASCII writer whichever writer
    // produced the block file.
    if (step == scheduler->getMinBegin())
        WbWriterVtkXmlASCII::getInstance()->writeCollection(collection, files, istep, false);
    else
        WbWriterVtkXmlASCII::getInstance()->addFilesToCollection(collection, files, istep, false);
    UBLOG(logINFO, "WriteBlocksCoProcessor step: " << istep);
}
