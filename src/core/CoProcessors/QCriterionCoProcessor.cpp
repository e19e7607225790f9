#include "CoProcessors/QCriterionCoProcessor.h"

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "Parallel/Communicator.h"
#include "basics/container/CbArray3D.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"
#include "basics/writer/WbWriter.h"

namespace
{
void velocityAt(const SPtr<Block3D> &block, const int (&ix)[3], double *v)
{
    SPtr<LBMKernel> kernel = block->getKernel();
    LBMReal f[27];
    kernel->getDataSet()->getFdistributions()->getDistribution(f, (std::size_t)ix[0], (std::size_t)ix[1],
                                                               (std::size_t)ix[2]);
    LBMReal rho, vx1, vx2, vx3;
    if (kernel->getCompressible())
        D3Q27System::calcCompMacroscopicValues(f, rho, vx1, vx2, vx3);
    else
        D3Q27System::calcIncompMacroscopicValues(f, rho, vx1, vx2, vx3);
    v[0] = vx1;
    v[1] = vx2;
    v[2] = vx3;
}
} // namespace

QCriterionCoProcessor::QCriterionCoProcessor(SPtr<Grid3D> g, const std::string &p, WbWriter *w, SPtr<UbScheduler> s,
                                             SPtr<Communicator> c)
    : CoProcessor(g, s), path(p), writer(w), comm(c)
{
    init();
}

QCriterionCoProcessor::~QCriterionCoProcessor() = default;

void QCriterionCoProcessor::init()
{
    gridRank = comm->getProcessID();
    blocks   = CoProcessorBlocks(*grid, gridRank);
}

void QCriterionCoProcessor::process(double step)
{
    if (scheduler->isDue(step)) collectData(step);
    UBLOG(logDEBUG3, "QCriterionCoProcessor::update:" << step);
}

void QCriterionCoProcessor::clearData() { piece.clear(); }

void QCriterionCoProcessor::collectData(double step)
{
    const int istep = static_cast<int>(step);
    PieceOutput::FileNames names;
    names.piece      = path + UbSystem::toString(gridRank) + "_" + UbSystem::toString(istep);
    names.parallel   = path + "_" + UbSystem::toString(istep);
    names.collection = path + "_collection";
    static const std::vector<std::string> datanames{ "q", "scaleFactor" };
    PieceOutput::collectAndWrite(*comm, PieceOutput::octsWithNodeData(writer), names, "QCriterionCoProcessor",
                                 "QCriterionCoProcessor", step, *scheduler, piece, datanames, [&] {
                                     for (int level = blocks.minLevel; level >= 0 && level <= blocks.maxLevel; ++level)
                                         for (const SPtr<Block3D> &block :
                                              blocks.perLevel[static_cast<std::size_t>(level)])
                                             if (block && !block->liesUnderFinerBlocks())
                                                 addData(block); // the finer blocks show that region
                                 });
}

void QCriterionCoProcessor::addData(SPtr<Block3D> block)
{
    SPtr<LBMKernel> kernel = block->getKernel();
    if (!kernel) throw UbException(UB_EXARGS, "block has no kernel: " + block->toString());
    SPtr<BCArray3D> bcArray                 = kernel->getBCProcessor()->getBCArray();
    SPtr<DistributionArray3D> distributions = kernel->getDataSet()->getFdistributions();
    const int nx1                           = static_cast<int>(distributions->getNX1());
    const int nx2                           = static_cast<int>(distributions->getNX2());
    const int nx3                           = static_cast<int>(distributions->getNX3());

    // Gradients in lattice units of the block's level; Q goes with 1/dx^2.
    const double scaleFactor = static_cast<double>(1 << (block->getLevel() - blocks.minLevel));
    const double qScale      = scaleFactor * scaleFactor;

    CbArray3D<int> nodeNumbers(nx1, nx2, nx3, -1);
    int nr = static_cast<int>(piece.nodes.size());
    double vE[3], vW[3], vN[3], vS[3], vT[3], vB[3];
    for (int ix3 = 0; ix3 < nx3 - 1; ++ix3)
        for (int ix2 = 0; ix2 < nx2 - 1; ++ix2)
            for (int ix1 = 0; ix1 < nx1 - 1; ++ix1) {
                const int code = bcArray->getCode(ix1, ix2, ix3);
                if (code == BCArray3D::UNDEFINED || code == BCArray3D::SOLID) continue;
                getNeighborVelocities(1, 0, 0, ix1, ix2, ix3, block, vE, vW);
                getNeighborVelocities(0, 1, 0, ix1, ix2, ix3, block, vN, vS);
                getNeighborVelocities(0, 0, 1, ix1, ix2, ix3, block, vT, vB);
                // g[i][j] = d v_i / d x_j
                double g[3][3];
                for (int i = 0; i < 3; ++i) {
                    g[i][0] = (vE[i] - vW[i]) * 0.5;
                    g[i][1] = (vN[i] - vS[i]) * 0.5;
                    g[i][2] = (vT[i] - vB[i]) * 0.5;
                }
                // Q = (|rotation|^2 - |strain|^2) / 2 = -1/2 d_j v_i d_i v_j
                const double q = -0.5 * (g[0][0] * g[0][0] + g[1][1] * g[1][1] + g[2][2] * g[2][2]) -
                                 (g[0][1] * g[1][0] + g[0][2] * g[2][0] + g[1][2] * g[2][1]);

                nodeNumbers(ix1, ix2, ix3) = nr++;
                const Vector3D x           = grid->getNodeCoordinates(block, ix1, ix2, ix3);
                piece.nodes.emplace_back(static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2]));
                piece.data[0].push_back(q * qScale);
                piece.data[1].push_back(scaleFactor);
            }
    PieceOutput::addCells(piece, nodeNumbers, nx1 - 2, nx2 - 2, nx3 - 2);
}

void QCriterionCoProcessor::getNeighborVelocities(int offx, int offy, int offz, int ix1, int ix2, int ix3,
                                                  SPtr<Block3D> block, double *vPlus, double *vMinus)
{
    SPtr<DistributionArray3D> distributions = block->getKernel()->getDataSet()->getFdistributions();
    const int nx[3] = { static_cast<int>(distributions->getNX1()), static_cast<int>(distributions->getNX2()),
                        static_cast<int>(distributions->getNX3()) };
    if (nx[0] <= 2) throw UbException(UB_EXARGS, "QCriterionCoProcessor: NX1 too small for FD stencils!");
    if (offx + offy + offz == 0) throw UbException(UB_EXARGS, "getNeighborVelocities called for diagonal directions!");
    const int axis  = offx ? 0 : (offy ? 1 : 2);
    const int ix[3] = { ix1, ix2, ix3 };
    int plus[3]     = { ix1, ix2, ix3 };
    plus[axis] += 1;
    velocityAt(block, plus, vPlus);

    if (ix[axis] > 0) {
        int minus[3] = { ix1, ix2, ix3 };
        minus[axis] -= 1;
        velocityAt(block, minus, vMinus);
        return;
    }

    // Index 0 is the copy of the lower neighbour's node NX - 2; the node below it is NX - 3 there.
    // The grid wraps the block index on a periodic axis.
    int b[3] = { block->getX1(), block->getX2(), block->getX3() };
    b[axis] -= 1;
    SPtr<Block3D> lower = grid->getBlock(b[0], b[1], b[2], block->getLevel());
    if (lower && lower->isActive() && lower->getRank() == block->getRank() && lower->getKernel()) {
        int minus[3] = { ix1, ix2, ix3 };
        minus[axis]  = nx[axis] - 3;
        velocityAt(lower, minus, vMinus);
        return;
    }
    double v[3][3];
    for (int k = 0; k < 3; ++k) {
        int at[3] = { ix[0], ix[1], ix[2] };
        at[axis] += k;
        velocityAt(block, at, v[k]);
    }
    for (int c = 0; c < 3; ++c) vMinus[c] = 3.0 * v[0][c] - 3.0 * v[1][c] + v[2][c];
}
