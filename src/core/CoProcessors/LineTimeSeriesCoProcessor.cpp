/*
 * Samples velocity and density along a grid line and appends them to a text file. The constructor
 * turns the ends of the line into node indexes; collectData uses them to find the blocks on the
 * line, reads those owned by this process into a zero-filled vector and lets a reduction merge the
 * vectors. As the reduction is collective, process has to be called with the same steps on all
 * processes. The indexes are fixed at construction, while blocks are looked up anew at each
 * collection, so a changed block owner is picked up.
 */
#include "CoProcessors/LineTimeSeriesCoProcessor.h"

#include <cmath>
#include <fstream>

#include "CoProcessors/TextFile.h"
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
#include "basics/writer/WbWriterVtkXmlASCII.h"
#include "numerics/geometry3d/CoordinateTransformation3D.h"
#include "numerics/geometry3d/GbLine3D.h"

LineTimeSeriesCoProcessor::LineTimeSeriesCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s, const std::string &path,
                                                     SPtr<GbLine3D> l, int lev, SPtr<Communicator> comm)
    : CoProcessor(g, s), fname(path), root(comm->isRoot()), line(l), level(lev),
      mpiComm(*static_cast<MPI_Comm *>(comm->getNativeCommunicator()))
{
    const double dx  = grid->getDeltaX(level);
    double origin[3] = { 0.0, 0.0, 0.0 };
    if (SPtr<CoordinateTransformation3D> trafo = grid->getCoordinateTransformator()) {
        origin[0] = trafo->getX1CoordinateOffset();
        origin[1] = trafo->getX2CoordinateOffset();
        origin[2] = trafo->getX3CoordinateOffset();
    }
    const double lo[3] = { line->getX1Minimum(), line->getX2Minimum(), line->getX3Minimum() };
    const double hi[3] = { line->getX1Maximum(), line->getX2Maximum(), line->getX3Maximum() };
    int a[3], b[3];
    for (int k = 0; k < 3; ++k) {
        // Rounds down to a node index: with origin 0 and dx 0.5 a line from 3.5 to 10.5 spans the
        // indexes 7 to 21, a length of 15.
        const double ia = std::floor((lo[k] - origin[k]) / dx);
        const double ib = std::floor((hi[k] - origin[k]) / dx);
        // Tested as double, before the cast, since converting a value outside the range of int is
        // undefined.
        if (ia < 0.0 || ib > 2147483647.0)
            throw UbException(UB_EXARGS, "LineTimeSeriesCoProcessor: the line lies outside the grid");
        a[k] = static_cast<int>(ia);
        b[k] = static_cast<int>(ib);
    }
    const UbTupleInt3 blockNX = grid->getBlockNX();
    const int nx[3]           = { val<1>(blockNX), val<2>(blockNX), val<3>(blockNX) };
    // A line whose ends fall on the same node gets axis 0 and length 1.
    axis                      = a[0] != b[0] ? 0 : (a[1] != b[1] ? 1 : (a[2] != b[2] ? 2 : 0));
    nodesPerBlock             = nx[axis];
    length                    = b[axis] - a[axis] + 1;
    for (int k = 0; k < 3; ++k) start[k] = a[k];
}

LineTimeSeriesCoProcessor::~LineTimeSeriesCoProcessor() = default;

void LineTimeSeriesCoProcessor::process(double step)
{
    if (scheduler->isDue(step)) collectData();
    UBLOG(logDEBUG3, "MacroscopicQuantitiesCoProcessor::update:" << step);
}

void LineTimeSeriesCoProcessor::collectData()
{
    const std::size_t n = static_cast<std::size_t>(length);
    // vx1, vx2, vx3, rho one after another
    std::vector<double> local(4 * n, 0.0);
    const UbTupleInt3 blockNX = grid->getBlockNX();
    const int nx[3]           = { val<1>(blockNX), val<2>(blockNX), val<3>(blockNX) };
    const int first           = start[axis];
    const int last            = first + length - 1;
    int myRank                = 0;
    MPI_Comm_rank(mpiComm, &myRank);
    // Integer division gives the blocks touched: nodes 7 to 21 with 10 nodes per block lie in
    // blocks 0, 1 and 2.
    for (int blockIndex = first / nodesPerBlock; blockIndex <= last / nodesPerBlock; ++blockIndex) {
        int bi[3]           = { start[0] / nx[0], start[1] / nx[1], start[2] / nx[2] };
        bi[axis]            = blockIndex;
        SPtr<Block3D> block = grid->getBlock(bi[0], bi[1], bi[2], level);
        // A skipped block leaves its zeros in local, which don't disturb the sum.
        if (!block || block->getRank() != myRank || !block->isActive() || !block->getKernel()) continue;
        SPtr<LBMKernel> kernel                  = block->getKernel();
        const auto calcMacros                   = kernel->getCompressible() ? &D3Q27System::calcCompMacroscopicValues
                                                                            : &D3Q27System::calcIncompMacroscopicValues;
        SPtr<DistributionArray3D> distributions = kernel->getDataSet()->getFdistributions();
        // The + 1 steps over the ghost layer in front of the block's own nodes: with 10 nodes per
        // block, index 13 is index 4 in block 1.
        int ix[3]                               = { start[0] % nx[0] + 1, start[1] % nx[1] + 1, start[2] % nx[2] + 1 };
        for (int k = 0; k < nodesPerBlock; ++k) {
            const int global = blockIndex * nodesPerBlock + k;
            // The first and last block may reach beyond the ends of the line; for a line from 7 to
            // 21 the nodes 0 to 6 of block 0 are left out.
            if (global < first || global > last) continue;
            ix[axis] = k + 1;
            LBMReal f[27], rho, vx1, vx2, vx3;
            distributions->getDistribution(f, (std::size_t)ix[0], (std::size_t)ix[1], (std::size_t)ix[2]);
            calcMacros(f, rho, vx1, vx2, vx3);
            const std::size_t p = static_cast<std::size_t>(global - first);
            local[p]            = vx1;
            local[n + p]        = vx2;
            local[2 * n + p]    = vx3;
            local[3 * n + p]    = rho;
        }
    }

    // Each node is read by one process only, so the sum is the whole line.
    std::vector<double> all(root ? 4 * n : 0);
    // Processes other than the root pass no receive buffer, which MPI permits, but they still have
    // to make the call.
    MPI_Reduce(local.data(), root ? all.data() : nullptr, static_cast<int>(4 * n), MPI_DOUBLE, MPI_SUM, 0, mpiComm);
    if (!root) return;

    std::ofstream out;
    TextFile::open(out, fname);
    for (int row = 0; row < 4; ++row) {
        for (std::size_t p = 0; p < n; ++p) {
            if (p > 0) out << ";";
            out << all[row * n + p];
        }
        out << "\n";
    }
    TextFile::close(out, fname);
}

// Draws the ends as given, narrowed to float, and not the node positions that collectData reads.
void LineTimeSeriesCoProcessor::writeLine(const std::string &path)
{
    std::vector<UbTupleFloat3> nodes{
        UbTupleFloat3((float)line->getX1Minimum(), (float)line->getX2Minimum(), (float)line->getX3Minimum()),
        UbTupleFloat3((float)line->getX1Maximum(), (float)line->getX2Maximum(), (float)line->getX3Maximum())
    };
    std::vector<UbTupleInt2> lines{ UbTupleInt2(1, 0) };
    WbWriterVtkXmlASCII::getInstance()->writeLines(path, nodes, lines);
}
