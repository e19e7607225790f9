#pragma once

#include <cstddef>
#include <string>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "LBM/D3Q27ICell.h"
#include "LBM/InterpolationProcessor.h"
#include "LBM/LBMKernel.h"
#include "PointerDefinitions.h"
#include "basics/utilities/UbAssert.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"

/// The solid corners of the cell whose lower corner is (x1, x2, x3); `codes` as below.
inline int interpolationCellSolids(const int *codes, std::size_t n1, std::size_t n12, int x1, int x2, int x3)
{
    // the cell's eight corners lie in the block's arrays
    UB_ASSERT(x1 >= 0 && x2 >= 0 && x3 >= 0 && (std::size_t)x1 + 1 < n1 && ((std::size_t)x2 + 1) * n1 < n12);
    int solids = 0;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                if (codes[(x1 + i) + n1 * (x2 + j) + n12 * (x3 + k)] == BCArray3D::SOLID) ++solids;
    return solids;
}

/// Whether readInterpolationCell of the cell at (x1, x2, x3) reads a node of the ghost layers
/// (index 0 or maxX - 1 on some axis); a cell that it cannot read counts as one.
inline bool interpolationCellReadsGhostNode(BCArray3D &bc, int x1, int x2, int x3, int maxX1, int maxX2, int maxX3)
{
    const int *codes     = bc.getBcindexmatrixDataVector().data();
    const std::size_t n1 = bc.getNX1(), n12 = bc.getNX1() * bc.getNX2();
    const int solids = interpolationCellSolids(codes, n1, n12, x1, x2, x3);
    int c[3]         = { x1, x2, x3 };
    if (solids != 0 && solids != 8 && !InterpolationProcessor::neighborICell(bc, maxX1, maxX2, maxX3, x1, x2, x3, c))
        return true;
    const int n[3] = { maxX1, maxX2, maxX3 };
    for (int a = 0; a < 3; ++a)
        if (c[a] < 1 || c[a] + 1 > n[a] - 2) return true;
    return false;
}

/// Reads the interpolation cell whose lower corner is (x1, x2, x3) for both interpolation
/// connectors. A cell with some (not all) solid corners is replaced by a free neighbour cell
/// and the offsets tell where the wanted cell lies; when there is none, it throws.
/// `codes` are the node codes of the block, x1 fastest, with strides n1 and n12.
inline void readInterpolationCell(DistributionArray3D &f, const int *codes, std::size_t n1, std::size_t n12, int x1,
                                  int x2, int x3, D3Q27ICell &icell, InterpolationProcessor &ip,
                                  const WPtr<Block3D> &block, int maxX1, int maxX2, int maxX3, const char *connector,
                                  double &xoff, double &yoff, double &zoff)
{
    const int solids = interpolationCellSolids(codes, n1, n12, x1, x2, x3);
    xoff = yoff = zoff = 0.0;
    if (solids == 0 || solids == 8) {
        f.getDistribution(icell.BSW, x1, x2, x3);
        f.getDistribution(icell.BSE, x1 + 1, x2, x3);
        f.getDistribution(icell.BNW, x1, x2 + 1, x3);
        f.getDistribution(icell.BNE, x1 + 1, x2 + 1, x3);
        f.getDistribution(icell.TSW, x1, x2, x3 + 1);
        f.getDistribution(icell.TSE, x1 + 1, x2, x3 + 1);
        f.getDistribution(icell.TNW, x1, x2 + 1, x3 + 1);
        f.getDistribution(icell.TNE, x1 + 1, x2 + 1, x3 + 1);
        return;
    }
    SPtr<Block3D> owner    = block.lock();
    SPtr<LBMKernel> kernel = owner->getKernel();
    if (!ip.findNeighborICell(kernel->getBCProcessor()->getBCArray(), kernel->getDataSet()->getFdistributions(), icell,
                              maxX1, maxX2, maxX3, x1, x2, x3, xoff, yoff, zoff))
        throw UbException(UB_EXARGS, "For " + owner->toString() + " x1=" + UbSystem::toString(x1) +
                                         ", x2=" + UbSystem::toString(x2) + ", x3=" + UbSystem::toString(x3) +
                                         " interpolation is not implemented for other direction" + " by using in: " +
                                         std::string(connector) + " or maybe you have a solid on the block boundary");
}
