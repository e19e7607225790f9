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

#include <algorithm>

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

bool definedCode(const BCArray3D &bc, const int (&ix)[3])
{
    const int code = bc.getCode((std::size_t)ix[0], (std::size_t)ix[1], (std::size_t)ix[2]);
    return code != BCArray3D::UNDEFINED && code != BCArray3D::SOLID;
}
} // namespace

/// The nodes of one block that carry a flow velocity: neither solid nor undefined, and a ghost node
/// only where a block of the same level lies beyond that face, edge or corner (the exchange fills
/// it; beyond the domain's faces it holds no flow). Along an axis the stencil also reaches two
/// nodes into the neighbour block when that block is active on this process.
struct QCriterionCoProcessor::Stencil {
    SPtr<Block3D> block;
    SPtr<BCArray3D> bc;
    int nx[3];
    bool beyond[3][3][3]; //!< a block of the same level at offset (i - 1, j - 1, k - 1)
    SPtr<Block3D> lower[3], upper[3];

    Stencil(const Grid3D &grid, const SPtr<Block3D> &b) : block(b), bc(b->getKernel()->getBCProcessor()->getBCArray())
    {
        SPtr<DistributionArray3D> d = b->getKernel()->getDataSet()->getFdistributions();
        nx[0]                       = (int)d->getNX1();
        nx[1]                       = (int)d->getNX2();
        nx[2]                       = (int)d->getNX3();
        const int level             = b->getLevel();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    beyond[i][j][k] = (i == 1 && j == 1 && k == 1) ||
                                      covered(grid, b->getX1() + i - 1, b->getX2() + j - 1, b->getX3() + k - 1, level);
        for (int axis = 0; axis < 3; ++axis) {
            int lo[3] = { b->getX1(), b->getX2(), b->getX3() }, hi[3] = { lo[0], lo[1], lo[2] };
            lo[axis] -= 1;
            hi[axis] += 1;
            lower[axis] = local(grid.getBlock(lo[0], lo[1], lo[2], level));
            upper[axis] = local(grid.getBlock(hi[0], hi[1], hi[2], level));
        }
    }

    //! an active block of the level, of its finer children or of its coarser parent covers the
    //! place of block index (i1, i2, i3) on level: the exchange or the interpolation fills ghost
    //! nodes there
    static bool covered(const Grid3D &grid, int i1, int i2, int i3, int level)
    {
        const auto active = [&](int x1, int x2, int x3, int l) {
            SPtr<Block3D> n = grid.getBlock(x1, x2, x3, l);
            return n && n->isActive();
        };
        if (active(i1, i2, i3, level)) return true;
        if (level > 0 && active(i1 >> 1, i2 >> 1, i3 >> 1, level - 1)) return true;
        for (int c = 0; c < 8; ++c)
            if (active(2 * i1 + (c & 1), 2 * i2 + ((c >> 1) & 1), 2 * i3 + ((c >> 2) & 1), level + 1)) return true;
        return false;
    }

    SPtr<Block3D> local(const SPtr<Block3D> &n) const
    {
        return n && n->isActive() && n->getRank() == block->getRank() && n->getKernel() ? n : SPtr<Block3D>();
    }

    //! the node's own array holds a flow velocity there
    bool available(const int (&ix)[3]) const
    {
        int o[3];
        for (int a = 0; a < 3; ++a) {
            if (ix[a] < 0 || ix[a] >= nx[a]) return false;
            o[a] = ix[a] == 0 ? 0 : (ix[a] == nx[a] - 1 ? 2 : 1);
        }
        return beyond[o[0]][o[1]][o[2]] && definedCode(*bc, ix);
    }

    //! velocity at ix, which may lie up to two nodes beyond the array along axis; false when none
    bool velocity(int axis, const int (&ix)[3], double *v) const
    {
        if (ix[axis] >= 0 && ix[axis] < nx[axis]) {
            if (!available(ix)) return false;
            velocityAt(block, ix, v);
            return true;
        }
        // own index 0 is the lower block's nx - 2, own nx - 1 the upper block's 1
        const SPtr<Block3D> &n = ix[axis] < 0 ? lower[axis] : upper[axis];
        if (!n) return false;
        int at[3] = { ix[0], ix[1], ix[2] };
        at[axis]  = ix[axis] < 0 ? ix[axis] + nx[axis] - 2 : ix[axis] - (nx[axis] - 2);
        if (at[axis] < 1 || at[axis] > nx[axis] - 2) return false;
        // on the other axes the neighbour's ghost nodes hold a flow where ours do
        int o[3];
        for (int a = 0; a < 3; ++a)
            o[a] = a == axis ? (ix[a] < 0 ? 0 : 2) : (ix[a] == 0 ? 0 : (ix[a] == nx[a] - 1 ? 2 : 1));
        if (!beyond[o[0]][o[1]][o[2]] || !definedCode(*n->getKernel()->getBCProcessor()->getBCArray(), at))
            return false;
        velocityAt(n, at, v);
        return true;
    }

    //! vPlus and vMinus whose half difference is the derivative along axis at ix: central where
    //! both neighbours carry a flow, else one-sided of second order (first order when the second
    //! node is missing too), 0 without a neighbour
    void neighbours(int axis, const int (&ix)[3], double *vPlus, double *vMinus) const
    {
        double v0[3], vp[3], vm[3], v2[3];
        velocityAt(block, ix, v0);
        int p[3] = { ix[0], ix[1], ix[2] }, m[3] = { ix[0], ix[1], ix[2] };
        p[axis] += 1;
        m[axis] -= 1;
        const bool plus = velocity(axis, p, vp), minus = velocity(axis, m, vm);
        if (plus && minus) {
            std::copy(vp, vp + 3, vPlus);
            std::copy(vm, vm + 3, vMinus);
            return;
        }
        if (!plus && !minus) {
            std::copy(v0, v0 + 3, vPlus);
            std::copy(v0, v0 + 3, vMinus);
            return;
        }
        // the missing side from the present one: v(-1) = 3 v0 - 3 v1 + v2, or 2 v0 - v1
        const double *v1 = plus ? vp : vm;
        int far[3]       = { ix[0], ix[1], ix[2] };
        far[axis] += plus ? 2 : -2;
        const bool second = velocity(axis, far, v2);
        double *present = plus ? vPlus : vMinus, *missing = plus ? vMinus : vPlus;
        for (int c = 0; c < 3; ++c) {
            present[c] = v1[c];
            missing[c] = second ? 3.0 * v0[c] - 3.0 * v1[c] + v2[c] : 2.0 * v0[c] - v1[c];
        }
    }
};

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
    lastStencil.reset();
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
    SPtr<DistributionArray3D> distributions = kernel->getDataSet()->getFdistributions();
    const int nx1                           = static_cast<int>(distributions->getNX1());
    const int nx2                           = static_cast<int>(distributions->getNX2());
    const int nx3                           = static_cast<int>(distributions->getNX3());

    // Gradients in lattice units of the block's level; Q goes with 1/dx^2.
    const double scaleFactor = static_cast<double>(1 << (block->getLevel() - blocks.minLevel));
    const double qScale      = scaleFactor * scaleFactor;

    const Stencil stencil(*grid, block);
    CbArray3D<int> nodeNumbers(nx1, nx2, nx3, -1);
    int nr = static_cast<int>(piece.nodes.size());
    double vE[3], vW[3], vN[3], vS[3], vT[3], vB[3];
    for (int ix3 = 0; ix3 < nx3 - 1; ++ix3)
        for (int ix2 = 0; ix2 < nx2 - 1; ++ix2)
            for (int ix1 = 0; ix1 < nx1 - 1; ++ix1) {
                const int ix[3] = { ix1, ix2, ix3 };
                // solid, undefined and beyond the domain: no flow to show
                if (!stencil.available(ix)) continue;
                if (nx1 <= 2) throw UbException(UB_EXARGS, "QCriterionCoProcessor: NX1 too small for FD stencils!");
                stencil.neighbours(0, ix, vE, vW);
                stencil.neighbours(1, ix, vN, vS);
                stencil.neighbours(2, ix, vT, vB);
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
    // the block's neighbourhood once, not per node
    if (!lastStencil || lastStencil->block != block) lastStencil = std::make_unique<Stencil>(*grid, block);
    if (lastStencil->nx[0] <= 2) throw UbException(UB_EXARGS, "QCriterionCoProcessor: NX1 too small for FD stencils!");
    if (offx + offy + offz == 0) throw UbException(UB_EXARGS, "getNeighborVelocities called for diagonal directions!");
    const int ix[3] = { ix1, ix2, ix3 };
    lastStencil->neighbours(offx ? 0 : (offy ? 1 : 2), ix, vPlus, vMinus);
}
