/*
 * On a due step, collectData lets addDataGeo turn each block of this process into numbered nodes,
 * three values per node and cells, all gathered in the one member piece. The processes then agree
 * on whether any of them failed, and only after that does PieceOutput write. The piece is cleared
 * on success and on failure, so one output does not carry its nodes into the next.
 */
#include "CoProcessors/WriteBoundaryConditionsCoProcessor.h"

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "Parallel/Communicator.h"
#include "Parallel/FailurePolicy.h"
#include "basics/container/CbArray3D.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/writer/WbWriter.h"

WriteBoundaryConditionsCoProcessor::WriteBoundaryConditionsCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s,
                                                                       const std::string &outputPath, WbWriter *const w,
                                                                       SPtr<Communicator> communicator)
    : CoProcessor(g, s), path(outputPath), writer(w), comm(communicator)
{
    // Grid and communicator are used right here, so neither may be null. The block lists are taken
    // once; collectData walks them and does not ask the grid again.
    gridRank = comm->getProcessID();
    blocks   = CoProcessorBlocks(*grid, gridRank);
}

WriteBoundaryConditionsCoProcessor::~WriteBoundaryConditionsCoProcessor() = default;

const std::vector<std::string> &WriteBoundaryConditionsCoProcessor::dataNames()
{
    static const std::vector<std::string> names{ "Boundary Conditions", "Geometry", "Level" };
    return names;
}

void WriteBoundaryConditionsCoProcessor::process(double step)
{
    if (scheduler->isDue(step)) collectData(step);
    UBLOG(logDEBUG3, "WriteBoundaryConditionsCoProcessor::update:" << step);
}

void WriteBoundaryConditionsCoProcessor::collectData(double step)
{
    // Set before any block is visited, so a process without blocks still hands over the same three
    // arrays as the others.
    piece.datanames = dataNames();
    piece.data.resize(piece.datanames.size());
    std::exception_ptr error;
    try {
        // The test for level >= 0 keeps a negative minLevel from being cast to a huge index.
        for (int level = blocks.minLevel; level >= 0 && level <= blocks.maxLevel; ++level)
            for (const SPtr<Block3D> &block : blocks.perLevel[static_cast<std::size_t>(level)]) addDataGeo(block);
    } catch (...) {
        // The exception is held back so that this process still reaches the collective agreement
        // below; leaving now would let the others wait for it there.
        error = std::current_exception();
    }
    try {
        Parallel::agreeOnFailure(*comm, error, "WriteBoundaryConditionsCoProcessor");
        PieceOutput::write(*comm, writer, path, "bc", "WriteBoundaryConditionsCoProcessor", step, *scheduler, piece);
    } catch (...) {
        clearData();
        throw;
    }
    clearData();
}

void WriteBoundaryConditionsCoProcessor::clearData() { piece.clear(); }

void WriteBoundaryConditionsCoProcessor::addDataGeo(SPtr<Block3D> block)
{
    const UbTupleDouble3 org        = grid->getBlockWorldCoordinates(block);
    const UbTupleDouble3 nodeOffset = grid->getNodeOffset(block);
    const double dx                 = grid->getDeltaX(block);
    const int level                 = block->getLevel();

    // Repeated because this method is public and can run without collectData. Resizing to the size
    // already reached keeps the values of earlier blocks.
    piece.datanames = dataNames();
    piece.data.resize(piece.datanames.size());

    SPtr<LBMKernel> kernel = block->getKernel();
    if (!kernel) throw UbException(UB_EXARGS, "block has no kernel: " + block->toString());
    SPtr<BCArray3D> bcArray = kernel->getBCProcessor()->getBCArray();
    const int nx1           = static_cast<int>(bcArray->getNX1());
    const int nx2           = static_cast<int>(bcArray->getNX2());
    const int nx3           = static_cast<int>(bcArray->getNX3());
    CbArray3D<int> nodeNumbers(nx1, nx2, nx3, -1);
    // Numbering continues over the blocks: with 100 nodes in the piece, the first defined node
    // here gets 100. Places left at -1 have no node.
    int nr = static_cast<int>(piece.nodes.size());

    // World position of index 0. With origin 10, offset 0.5 and dx 1, ix1 = 0 lies at 9.5 and ix1
    // = 1 at 10.5.
    const double o1 = val<1>(org) - val<1>(nodeOffset);
    const double o2 = val<2>(org) - val<2>(nodeOffset);
    const double o3 = val<3>(org) - val<3>(nodeOffset);

    for (int ix3 = 0; ix3 < nx3; ++ix3) {
        for (int ix2 = 0; ix2 < nx2; ++ix2) {
            for (int ix1 = 0; ix1 < nx1; ++ix1) {
                const int code = bcArray->getCode(ix1, ix2, ix3);
                if (code == BCArray3D::UNDEFINED) continue;
                nodeNumbers(ix1, ix2, ix3) = nr++;
                piece.nodes.emplace_back(static_cast<float>(o1 + ix1 * dx), static_cast<float>(o2 + ix2 * dx),
                                         static_cast<float>(o3 + ix3 * dx));
                double kind = 0.0;
                // Only codes from 0 up have a condition object to look up. The first match wins,
                // so a node with both no-slip and velocity gets 1.
                if (code >= 0) {
                    SPtr<BoundaryConditions> bc = bcArray->getBC(ix1, ix2, ix3);
                    if (bc->hasNoSlipBoundary())
                        kind = 1.0;
                    else if (bc->hasVelocityBoundary())
                        kind = 2.0;
                    else if (bc->hasDensityBoundary())
                        kind = 3.0;
                    else if (bc->hasSlipBoundary())
                        kind = 4.0;
                }
                // One value per array for each node appended above, or values and nodes would
                // drift apart.
                piece.data[0].push_back(kind);
                piece.data[1].push_back(code == BCArray3D::SOLID ? 1.0 : 0.0);
                piece.data[2].push_back(static_cast<double>(level));
            }
        }
    }

    // One less than the nodes per axis, since a cell spans two neighbouring indices: 5 nodes give
    // 4 cells.
    PieceOutput::addCells(piece, nodeNumbers, nx1 - 1, nx2 - 1, nx3 - 1);
}
