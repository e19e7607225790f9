/*
 * On a due step, collectData passes PieceOutput a callback that sends each block not covered by
 * finer ones to addDataMQ. That method numbers the block's fluid nodes, lets addNode compute,
 * check and append their values, and finally joins the numbers into cells. Everything collects in
 * the member piece, whose node order, value arrays and cell indices must stay in step. The static
 * addNode and dataNames hold no state of this object and also serve
 * WriteMQFromSelectionCoProcessor.
 */
#include "CoProcessors/WriteMacroscopicQuantitiesCoProcessor.h"

#include <cmath>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "LBM/LBMUnitConverter.h"
#include "Parallel/Communicator.h"
#include "basics/container/CbArray3D.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/writer/WbWriter.h"

WriteMacroscopicQuantitiesCoProcessor::WriteMacroscopicQuantitiesCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s,
                                                                             const std::string &outputPath,
                                                                             WbWriter *const w,
                                                                             SPtr<LBMUnitConverter> converter,
                                                                             SPtr<Communicator> communicator)
    : CoProcessor(g, s), path(outputPath), writer(w), conv(converter), comm(communicator)
{
    // Needs a valid communicator and grid already at construction. The block lists are fixed here
    // and walked by each later output.
    gridRank = comm->getProcessID();
    blocks   = CoProcessorBlocks(*grid, gridRank);
}

WriteMacroscopicQuantitiesCoProcessor::~WriteMacroscopicQuantitiesCoProcessor() = default;

const std::vector<std::string> &WriteMacroscopicQuantitiesCoProcessor::dataNames()
{
    // The order is a contract with addNode, which pushes density and velocity to arrays 0 to 3 and
    // the level to array 4. A new name needs a matching push there.
    static const std::vector<std::string> names{ "Rho", "Vx", "Vy", "Vz", "Level" };
    return names;
}

void WriteMacroscopicQuantitiesCoProcessor::process(double step)
{
    if (scheduler->isDue(step)) collectData(step);
    UBLOG(logDEBUG3, "WriteMacroscopicQuantitiesCoProcessor::update:" << step);
}

void WriteMacroscopicQuantitiesCoProcessor::collectData(double step)
{
    PieceOutput::collectAndWrite(*comm, writer, path, "mq", "WriteMacroscopicQuantitiesCoProcessor",
                                 "WriteMacroscopicQuantitiesCoProcessor", step, *scheduler, piece, dataNames(), [&] {
                                     // Starts at the coarsest level held here; a negative minLevel
                                     // skips the loop altogether.
                                     for (int level = blocks.minLevel; level >= 0 && level <= blocks.maxLevel; ++level)
                                         for (const SPtr<Block3D> &block :
                                              blocks.perLevel[static_cast<std::size_t>(level)])
                                             if (!block->liesUnderFinerBlocks())
                                                 addDataMQ(block); // the finer blocks show that region
                                 });
}

void WriteMacroscopicQuantitiesCoProcessor::clearData() { piece.clear(); }

void WriteMacroscopicQuantitiesCoProcessor::addDataMQ(SPtr<Block3D> block)
{
    // Lets the method be called without collectData, as addNode indexes five arrays. For later
    // blocks the resize changes nothing.
    piece.datanames = dataNames();
    piece.data.resize(piece.datanames.size());

    SPtr<LBMKernel> kernel = block->getKernel();
    if (!kernel) throw UbException(UB_EXARGS, "block has no kernel: " + block->toString());
    SPtr<BCArray3D> bcArray                 = kernel->getBCProcessor()->getBCArray();
    SPtr<DistributionArray3D> distributions = kernel->getDataSet()->getFdistributions();
    // Set anew for each block, since the kernels of two blocks may differ in compressibility.
    calcMacros =
        kernel->getCompressible() ? &D3Q27System::calcCompMacroscopicValues : &D3Q27System::calcIncompMacroscopicValues;

    const int nx1 = static_cast<int>(distributions->getNX1());
    const int nx2 = static_cast<int>(distributions->getNX2());
    const int nx3 = static_cast<int>(distributions->getNX3());
    CbArray3D<int> nodeNumbers(nx1, nx2, nx3, -1);
    // Indices count over the whole piece, not per block: after a first block with 500 nodes, the
    // next block starts at 500.
    int nr = static_cast<int>(piece.nodes.size());

    LBMReal f[27];
    // Index 0, the lower ghost layer, is included and the last index is left out. With nx3 = 10
    // the nodes run from 0 to 8, so the cell from 0 to 1 bridges the gap to the lower neighbour,
    // while the upper gap is left to the neighbour on that side. The ghost values must therefore
    // be current.
    for (int ix3 = 0; ix3 < nx3 - 1; ++ix3) {
        for (int ix2 = 0; ix2 < nx2 - 1; ++ix2) {
            for (int ix1 = 0; ix1 < nx1 - 1; ++ix1) {
                const int code = bcArray->getCode(ix1, ix2, ix3);
                if (code == BCArray3D::UNDEFINED || code == BCArray3D::SOLID) continue;
                // The number is given before addNode appends the node, so addNode must append
                // exactly one node or throw.
                nodeNumbers(ix1, ix2, ix3) = nr++;
                distributions->getDistribution(f, ix1, ix2, ix3);
                addNode(piece, calcMacros, f, grid->getNodeCoordinates(block, ix1, ix2, ix3), *block, ix1, ix2, ix3);
            }
        }
    }

    // Nodes 0 to nx1 - 2 make nx1 - 2 cells along the axis: 8 cells for nx1 = 10. Solid and
    // undefined places keep -1 in nodeNumbers.
    PieceOutput::addCells(piece, nodeNumbers, nx1 - 2, nx2 - 2, nx3 - 2);
}

void WriteMacroscopicQuantitiesCoProcessor::addNode(PieceOutput::Piece &piece, CalcMacrosFct calcMacros,
                                                    const LBMReal *f, const Vector3D &x, const Block3D &block, int ix1,
                                                    int ix2, int ix3)
{
    LBMReal rho, vx1, vx2, vx3;
    calcMacros(f, rho, vx1, vx2, vx3);
    const LBMReal values[4] = { rho, vx1, vx2, vx3 };
    const char *names[4]    = { "rho", "vx1", "vx2", "vx3" };
    // All four values are checked before anything is appended, so a throw leaves the piece as it
    // was, with its arrays of equal length.
    for (int k = 0; k < 4; ++k)
        if (std::isnan(values[k]) || std::isinf(values[k]))
            throw UbException(UB_EXARGS, std::string(names[k]) +
                                             " is not a number (nan or -1.#IND) or infinity number -1.#INF in block=" +
                                             block.toString() + ", node=" + std::to_string(ix1) + "," +
                                             std::to_string(ix2) + "," + std::to_string(ix3));
    piece.nodes.emplace_back(static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2]));
    for (int k = 0; k < 4; ++k) piece.data[(std::size_t)k].push_back(values[k]);
    piece.data[4].push_back(static_cast<double>(block.getLevel()));
}
