/*
 * Collects the fluid nodes inside a box once, when the object is built, and later sums values over
 * that stored list. A process works on its own blocks, then a gather brings the partial sums to
 * the root, which adds them up; the other processes keep their local sums. The two calculations
 * share the sum members and clear them first, so results have to be read before the next
 * calculation. The node list isn't refreshed, so later changes of blocks or node codes don't reach
 * it.
 */
#include "CoProcessors/IntegrateValuesHelper.h"

#include <cmath>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "Parallel/Communicator.h"
#include "numerics/geometry3d/GbCuboid3D.h"

// Passes level -1, which init takes as the whole range of initialized levels.
IntegrateValuesHelper::IntegrateValuesHelper(SPtr<Grid3D> g, SPtr<Communicator> communicator, double minX1,
                                             double minX2, double minX3, double maxX1, double maxX2, double maxX3)
    : IntegrateValuesHelper(g, communicator, minX1, minX2, minX3, maxX1, maxX2, maxX3, -1)
{}

IntegrateValuesHelper::IntegrateValuesHelper(SPtr<Grid3D> g, SPtr<Communicator> communicator, double minX1,
                                             double minX2, double minX3, double maxX1, double maxX2, double maxX3,
                                             int level)
    : grid(g), comm(communicator)
{
    boundingBox = std::make_shared<GbCuboid3D>(minX1, minX2, minX3, maxX1, maxX2, maxX3);
    init(level);
}

IntegrateValuesHelper::~IntegrateValuesHelper() = default;

// Ends in a gather, so it has to run on all processes of the communicator, also on those without
// blocks in the box.
void IntegrateValuesHelper::init(int level)
{
    root           = comm->isRoot();
    const int rank = grid->getRank();
    double solid = 0.0, fluid = 0.0;

    int minLevel = level, maxLevel = level;
    if (level < 0) {
        minLevel = grid->getCoarsestInitializedLevel();
        maxLevel = grid->getFinestInitializedLevel();
    }
    for (int l = minLevel; l >= 0 && l <= maxLevel; ++l) {
        std::vector<SPtr<Block3D>> blocks;
        grid->getBlocks(l, rank, blocks);
        for (const SPtr<Block3D> &block : blocks) {
            SPtr<LBMKernel> kernel = block->getKernel();
            if (!kernel) continue;
            CalcNodes cn;
            cn.block                                = block;
            const UbTupleDouble3 org                = grid->getBlockWorldCoordinates(block);
            SPtr<BCArray3D> bcArray                 = kernel->getBCProcessor()->getBCArray();
            const int ghost                         = kernel->getGhostLayerWidth();
            SPtr<DistributionArray3D> distributions = kernel->getDataSet()->getFdistributions();
            const int nx1                           = static_cast<int>(distributions->getNX1());
            const int nx2                           = static_cast<int>(distributions->getNX2());
            const int nx3                           = static_cast<int>(distributions->getNX3());
            const double dx                         = grid->getDeltaX(block);
            const UbTupleDouble3 off                = grid->getNodeOffset(block);
            // Leaves out the ghost layers on both sides: with nx1 = 13 and ghost = 1 the index
            // runs from 1 to 11.
            for (int ix3 = ghost; ix3 <= nx3 - ghost - 1; ++ix3)
                for (int ix2 = ghost; ix2 <= nx2 - ghost - 1; ++ix2)
                    for (int ix1 = ghost; ix1 <= nx1 - ghost - 1; ++ix1) {
                        // The offset puts index 0 ahead of the block's corner: org 10, off 0.5 and
                        // dx 1 place index 1 at 10.5.
                        const double x1 = val<1>(org) - val<1>(off) + ix1 * dx;
                        const double x2 = val<2>(org) - val<2>(off) + ix2 * dx;
                        const double x3 = val<3>(org) - val<3>(off) + ix3 * dx;
                        if (!boundingBox->isPointInGbObject3D(x1, x2, x3)) continue;
                        // under a fine region only the part of the cell that no fine node counts
                        const double share = block->countedShare(ix1, ix2, ix3, nx1, nx2, nx3);
                        if (share == 0.0) continue;
                        const int code = bcArray->getCode(ix1, ix2, ix3);
                        if (code == BCArray3D::SOLID)
                            solid += share;
                        else if (code != BCArray3D::UNDEFINED) {
                            // Nodes and shares are filled in step, since the calculations read
                            // them by the same index.
                            cn.nodes.emplace_back(ix1, ix2, ix3);
                            cn.shares.push_back(share);
                            fluid += share;
                        }
                    }
            if (!cn.nodes.empty()) cnodes.push_back(cn);
        }
    }

    std::vector<double> counts{ solid, fluid };
    std::vector<double> all = comm->gather(counts);
    if (root) {
        numberOfSolidNodes  = 0.0;
        numberOfFluidsNodes = 0.0;
        for (std::size_t i = 0; i + 1 < all.size(); i += 2) {
            numberOfSolidNodes += all[i];
            numberOfFluidsNodes += all[i + 1];
        }
    }
}

// Resets the sums only; the node counts stay.
void IntegrateValuesHelper::clearData()
{
    sVx1 = sVx2 = sVx3 = sRho = sVolume = 0.0;
    sAvVx1 = sAvVx2 = sAvVx3 = sTSx1 = sTSx2 = sTSx3 = sValue8 = 0.0;
}

// Weights density and velocity with cell volume times share, so a sum divided by sVolume gives the
// mean over the box. Collective because of the gather.
void IntegrateValuesHelper::calculateMQ()
{
    clearData();
    LBMReal f[27];
    LBMReal rho, vx1, vx2, vx3;
    for (const CalcNodes &cn : cnodes) {
        SPtr<LBMKernel> kernel                  = cn.block->getKernel();
        // Volume relative to a cell of level 0: on level 2 the edge is 1/4 and the volume 1/64.
        const double cellVolume                 = std::pow(1.0 / static_cast<double>(1 << cn.block->getLevel()), 3);
        SPtr<DistributionArray3D> distributions = kernel->getDataSet()->getFdistributions();
        auto calcMacros                         = kernel->getCompressible() ? &D3Q27System::calcCompMacroscopicValues
                                                                            : &D3Q27System::calcIncompMacroscopicValues;
        for (std::size_t n = 0; n < cn.nodes.size(); ++n) {
            const UbTupleInt3 &node = cn.nodes[n];
            const double volume     = cellVolume * cn.shares[n];
            distributions->getDistribution(f, val<1>(node), val<2>(node), val<3>(node));
            calcMacros(f, rho, vx1, vx2, vx3);
            sRho += rho * volume;
            sVx1 += vx1 * volume;
            sVx2 += vx2 * volume;
            sVx3 += vx3 * volume;
            sVolume += volume;
        }
    }
    std::vector<double> values{ sRho, sVx1, sVx2, sVx3, sVolume };
    std::vector<double> all = comm->gather(values);
    if (root) {
        // The root's own sums are among the gathered values, so they are cleared before adding;
        // otherwise they would count twice.
        clearData();
        for (std::size_t i = 0; i + 4 < all.size(); i += 5) {
            sRho += all[i];
            sVx1 += all[i + 1];
            sVx2 += all[i + 2];
            sVx3 += all[i + 3];
            sVolume += all[i + 4];
        }
    }
}

void IntegrateValuesHelper::calculateAV()
{
    clearData();
    // Replaces the count made by init: from here on it covers only nodes of blocks that have
    // averaged values, so it fits the sums formed below.
    numberOfFluidsNodes = 0.0;
    for (const CalcNodes &cn : cnodes) {
        SPtr<AverageValuesArray3D> av = cn.block->getKernel()->getDataSet()->getAverageValues();
        if (!av) continue;
        for (std::size_t n = 0; n < cn.nodes.size(); ++n) {
            const UbTupleInt3 &node = cn.nodes[n];
            const double w          = cn.shares[n];
            const int x1 = val<1>(node), x2 = val<2>(node), x3 = val<3>(node);
            // The absolute value is taken per node, so opposite directions add up rather than
            // cancel: means of 2 and -2 with share 1 give 4.
            sAvVx1 += w * std::fabs((*av)(0, x1, x2, x3));
            sAvVx2 += w * std::fabs((*av)(1, x1, x2, x3));
            sAvVx3 += w * std::fabs((*av)(2, x1, x2, x3));
            // The square root is taken before summing, so the sum is one of rms values per node: 4
            // and 16 with share 1 give 2 + 4 = 6.
            sTSx1 += w * std::sqrt((*av)(3, x1, x2, x3));
            sTSx2 += w * std::sqrt((*av)(4, x1, x2, x3));
            sTSx3 += w * std::sqrt((*av)(5, x1, x2, x3));
            sValue8 += w * (*av)(8, x1, x2, x3);
            numberOfFluidsNodes += w;
        }
    }
    std::vector<double> values{ sAvVx1, sAvVx2, sAvVx3, sTSx1, sTSx2, sTSx3, sValue8, numberOfFluidsNodes };
    std::vector<double> all = comm->gather(values);
    if (root) {
        clearData();
        // clearData doesn't touch the node count, so it needs its own reset before the gathered
        // counts are added.
        numberOfFluidsNodes = 0.0;
        for (std::size_t i = 0; i + 7 < all.size(); i += 8) {
            sAvVx1 += all[i];
            sAvVx2 += all[i + 1];
            sAvVx3 += all[i + 2];
            sTSx1 += all[i + 3];
            sTSx2 += all[i + 4];
            sTSx3 += all[i + 5];
            sValue8 += all[i + 6];
            numberOfFluidsNodes += all[i + 7];
        }
    }
}
