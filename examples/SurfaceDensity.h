#pragma once

// The density at a point of a wall whose normal runs along x1, from the fluid nodes next to it:
// extrapolated linearly along x1 from the two node planes before the wall, interpolated in x2 and
// x3 by cubics through the four nodes around the point, so that a maximum of the density on the
// wall (a stagnation line) is not cut off as a linear interpolation would.

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "Parallel/Communicator.h"
#include "basics/utilities/UbTuple.h"
#include "basics/utilities/Vector3D.h"

namespace surface_density
{
//! The active block of `level` that holds the world point and lies under no finer block, or none.
inline SPtr<Block3D> leafBlockAt(const Grid3D &grid, int level, const double x[3])
{
    const UbTupleInt3 b = grid.getBlockIndexes(x[0], x[1], x[2], level);
    SPtr<Block3D> block = grid.getBlock(val<1>(b), val<2>(b), val<3>(b), level);
    if (!block || !block->isActive() || block->liesUnderFinerBlocks()) return nullptr;
    return block;
}

//! The finest level whose leaf block holds the world point, -1 when none does.
inline int leafLevelAt(const Grid3D &grid, const double x[3])
{
    for (int level = grid.getFinestInitializedLevel(); level >= grid.getCoarsestInitializedLevel(); level--)
        if (leafBlockAt(grid, level, x)) return level;
    return -1;
}

//! What this process knows of the node at a world point of `level`: its density deviation if it
//! owns the node's block, whether it owns it, and whether the node is a fluid node.
struct NodeValue {
    double drho = 0.0, owners = 0.0, notFluid = 0.0;
};

inline NodeValue nodeValue(const Grid3D &grid, int rank, int level, const double x[3])
{
    NodeValue v;
    SPtr<Block3D> block = leafBlockAt(grid, level, x);
    if (!block || block->getRank() != rank) return v;
    v.owners                    = 1.0;
    SPtr<DistributionArray3D> f = block->getKernel()->getDataSet()->getFdistributions();
    SPtr<BCArray3D> codes       = block->getKernel()->getBCProcessor()->getBCArray();
    const double dx             = grid.getDeltaX(block);
    const Vector3D origin       = grid.getNodeCoordinates(block, 0, 0, 0);
    const int n[3] = { (int)std::lround((x[0] - origin[0]) / dx), (int)std::lround((x[1] - origin[1]) / dx),
                       (int)std::lround((x[2] - origin[2]) / dx) };
    if (!codes->isFluid(n[0], n[1], n[2])) {
        v.notFluid = 1.0;
        return v;
    }
    LBMReal values[27];
    f->getDistribution(values, n[0], n[1], n[2]);
    v.drho = D3Q27System::getDensity(values);
    return v;
}

//! Cubic interpolation on the nodes first..first+3 at t (in node indexes): the weights.
inline void cubicWeights(double t, int &first, double w[4])
{
    const double tolerance = 1e-9;
    int i                  = (int)std::floor(t + tolerance);
    double s               = t - i;
    if (std::fabs(s) < tolerance) s = 0.0;
    first = i - 1;
    // Lagrange polynomials on the nodes -1, 0, 1, 2
    w[0] = -s * (s - 1.0) * (s - 2.0) / 6.0;
    w[1] = (s + 1.0) * (s - 1.0) * (s - 2.0) / 2.0;
    w[2] = -(s + 1.0) * s * (s - 2.0) / 2.0;
    w[3] = (s + 1.0) * s * (s - 1.0) / 6.0;
}

//! Collective: the density deviation at the wall point x, the fluid lying on the side `side` of
//! it along x1 (-1: at smaller x1, +1: at larger x1), from the nodes of the finest level there.
//! NaN when a node of the stencil is not a fluid node (a wall too close, an interface, no block).
inline double atWall(const Grid3D &grid, Communicator &comm, const double x[3], int side)
{
    const int level = leafLevelAt(grid, x);
    double t[3] = { 0.0, 0.0, 0.0 }, origin[3] = { 0.0, 0.0, 0.0 };
    double h = 0.0;
    if (level >= 0) {
        // every process holds the whole block structure: the same node grid on all of them
        const SPtr<Block3D> block = leafBlockAt(grid, level, x);
        const Vector3D o          = grid.getNodeCoordinates(block, 0, 0, 0);
        h                         = grid.getDeltaX(block);
        for (int a = 0; a < 3; a++) {
            origin[a] = o[a];
            t[a]      = (x[a] - o[a]) / h;
        }
    }
    // along x1 the two node planes before the wall and the distance of the wall from the first
    const double tolerance = 1e-9;
    const int planeA       = side < 0 ? (int)std::ceil(t[0] - tolerance) - 1 : (int)std::floor(t[0] + tolerance) + 1;
    const int planes[2]    = { planeA, planeA + side };
    const double s         = std::fabs(t[0] - planeA);
    const double w1[2]     = { 1.0 + s, -s };
    int first2, first3;
    double w2[4], w3[4];
    cubicWeights(t[1], first2, w2);
    cubicWeights(t[2], first3, w3);

    const int rank = comm.getProcessID();
    std::vector<double> mine(3, 0.0), gathered; // weighted sum, owners of nodes, nodes not fluid
    int nodes = 0;
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 4; k++) {
                const double w = w1[i] * w2[j] * w3[k];
                if (w == 0.0) continue;
                const double p[3] = { origin[0] + planes[i] * h, origin[1] + (first2 + j) * h,
                                      origin[2] + (first3 + k) * h };
                const NodeValue v = level >= 0 ? nodeValue(grid, rank, level, p) : NodeValue();
                mine[0] += w * v.drho;
                mine[1] += v.owners;
                mine[2] += v.notFluid;
                nodes++;
            }
    comm.allGather(mine, gathered);
    double all[3] = { 0.0, 0.0, 0.0 };
    for (std::size_t i = 0; i < gathered.size(); i++) all[i % 3] += gathered[i];
    if (level < 0 || all[1] != (double)nodes || all[2] > 0.0) return std::numeric_limits<double>::quiet_NaN();
    return all[0];
}
} // namespace surface_density
