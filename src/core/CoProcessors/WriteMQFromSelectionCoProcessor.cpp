/*
 * Writes the flow values of the nodes inside one geometric object as loose points. Selection
 * narrows in two stages: collectData drops whole blocks whose box does not touch the object, and
 * addDataMQ then tests the single nodes of the rest. The values and their finiteness check come
 * from WriteMacroscopicQuantitiesCoProcessor::addNode, so both outputs share names and array
 * order.
 */
#include "CoProcessors/WriteMQFromSelectionCoProcessor.h"

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "CoProcessors/WriteMacroscopicQuantitiesCoProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "Parallel/Communicator.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"
#include "basics/writer/WbWriter.h"
#include "numerics/geometry3d/GbObject3D.h"

WriteMQFromSelectionCoProcessor::WriteMQFromSelectionCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s,
                                                                 SPtr<GbObject3D> object, const std::string &p,
                                                                 WbWriter *const w, SPtr<LBMUnitConverter>,
                                                                 SPtr<Communicator> c)
    : CoProcessor(g, s), path(p), writer(w), gbObject(object), comm(c)
{
    // The rank picks this process's blocks and later its file names. The block lists are taken
    // once and reused by each output.
    gridRank = comm->getProcessID();
    blocks   = CoProcessorBlocks(*grid, gridRank);
}

WriteMQFromSelectionCoProcessor::~WriteMQFromSelectionCoProcessor() = default;

void WriteMQFromSelectionCoProcessor::process(double step)
{
    if (scheduler->isDue(step)) collectData(step);
    UBLOG(logDEBUG3, "WriteMQFromSelectionCoProcessor::update:" << step);
}

void WriteMQFromSelectionCoProcessor::clearData() { piece.clear(); }

void WriteMQFromSelectionCoProcessor::collectData(double step)
{
    // The cast drops any fraction of the step, so 12.7 would be filed as step 12. The collection
    // name is replaced afterwards because it does not follow the mqSelect prefix.
    PieceOutput::FileNames names = PieceOutput::stepFiles(path, "mqSelect", gridRank, static_cast<int>(step));
    names.collection             = path + "/mqSelect/mq_collection";
    PieceOutput::collectAndWrite(
        *comm, PieceOutput::nodesWithNodeData(writer), names, "WriteMQFromSelectionCoProcessor",
        "WriteMQFromSelectionCoProcessor", step, *scheduler, piece, WriteMacroscopicQuantitiesCoProcessor::dataNames(),
        [&] {
            // Runs as a callback inside collectAndWrite, which also receives the piece and its
            // array names. A negative minLevel ends the loop before it is used as an index.
            for (int level = blocks.minLevel; level >= 0 && level <= blocks.maxLevel; ++level)
                for (const SPtr<Block3D> &block : blocks.perLevel[static_cast<std::size_t>(level)]) {
                    if (!block || block->liesUnderFinerBlocks()) continue; // the finer blocks show that region
                    const UbTupleDouble3 org = grid->getBlockWorldCoordinates(block);
                    const UbTupleDouble3 len = grid->getBlockLengths(block);
                    // The box runs from the block origin to origin plus lengths: origin 2 and
                    // length 4 give 2 to 6 on that axis. Blocks that are merely cut by the object
                    // must pass too, since some of their nodes may lie inside.
                    if (gbObject->isCellInsideOrCuttingGbObject3D(val<1>(org), val<2>(org), val<3>(org),
                                                                  val<1>(org) + val<1>(len), val<2>(org) + val<2>(len),
                                                                  val<3>(org) + val<3>(len)))
                        addDataMQ(block);
                }
        });
}

// Does not size piece.data itself: the five arrays must exist before addNode appends to them.
void WriteMQFromSelectionCoProcessor::addDataMQ(SPtr<Block3D> block)
{
    SPtr<LBMKernel> kernel = block->getKernel();
    if (!kernel) throw UbException(UB_EXARGS, "block has no kernel: " + block->toString());
    SPtr<BCArray3D> bcArray                 = kernel->getBCProcessor()->getBCArray();
    SPtr<DistributionArray3D> distributions = kernel->getDataSet()->getFdistributions();
    // Chosen per block, because the kernel decides whether its distributions are read as
    // compressible or incompressible.
    const auto calcMacros =
        kernel->getCompressible() ? &D3Q27System::calcCompMacroscopicValues : &D3Q27System::calcIncompMacroscopicValues;
    const int nx1 = static_cast<int>(distributions->getNX1());
    const int nx2 = static_cast<int>(distributions->getNX2());
    const int nx3 = static_cast<int>(distributions->getNX3());
    LBMReal f[27];
    // Skips the outermost layer on both sides; with nx3 = 10 the index runs from 1 to 8. Points
    // need no cells to close the gap between blocks, and ghost nodes would repeat nodes of the
    // neighbours.
    for (int ix3 = 1; ix3 < nx3 - 1; ++ix3)
        for (int ix2 = 1; ix2 < nx2 - 1; ++ix2)
            for (int ix1 = 1; ix1 < nx1 - 1; ++ix1) {
                const int code = bcArray->getCode(ix1, ix2, ix3);
                // Tested first, so that coordinates and distributions are fetched only for fluid
                // nodes.
                if (code == BCArray3D::UNDEFINED || code == BCArray3D::SOLID) continue;
                const Vector3D x = grid->getNodeCoordinates(block, ix1, ix2, ix3);
                if (!gbObject->isPointInGbObject3D(x[0], x[1], x[2])) continue;
                distributions->getDistribution(f, ix1, ix2, ix3);
                WriteMacroscopicQuantitiesCoProcessor::addNode(piece, calcMacros, f, x, *block, ix1, ix2, ix3);
            }
}
