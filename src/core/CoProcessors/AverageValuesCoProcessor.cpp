/*
 * Keeps running averages of velocity, pressure and their fluctuations at the fluid nodes and
 * writes them out as node data. The constructor gives the kernels of the listed blocks an array of
 * values; process resets, samples and writes these as the schedules fall due. Means and
 * fluctuation products have separate sample counts, shared by all nodes, and each count must be
 * zeroed together with the values it weights. The value index has the same meaning in sampling,
 * resets, dataNames and output.
 */
#include "CoProcessors/AverageValuesCoProcessor.h"

#include <algorithm>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "Parallel/Communicator.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"

namespace
{
/// f(array, distributions, calcMacros, x1, x2, x3) for every fluid node of every listed block
/// (neither solid nor undefined, indexes below the distribution extents minus 1).
template <class F>
void forEachNode(const CoProcessorBlocks &blocks, F &&f)
{
    for (const auto &list : blocks.perLevel)
        for (const SPtr<Block3D> &block : list) {
            SPtr<LBMKernel> kernel = block ? block->getKernel() : nullptr;
            if (!kernel) continue;
            AverageValuesArray3D *a = kernel->getDataSet()->getAverageValues().get();
            if (!a) continue;
            const BCArray3D &bc    = *kernel->getBCProcessor()->getBCArray();
            DistributionArray3D &d = *kernel->getDataSet()->getFdistributions();
            // The kernel's own compressibility decides how density and velocity follow from the
            // distributions, so the function is chosen per block and handed to the callback.
            const auto calcMacros  = kernel->getCompressible() ? &D3Q27System::calcCompMacroscopicValues
                                                               : &D3Q27System::calcIncompMacroscopicValues;
            const int nx1 = (int)d.getNX1(), nx2 = (int)d.getNX2(), nx3 = (int)d.getNX3();
            forEachDefinedNode(bc, nx1, nx2, nx3, [&](int x1, int x2, int x3) { f(*a, d, calcMacros, x1, x2, x3); });
        }
}

template <class F>
void forEachNodeValues(const CoProcessorBlocks &blocks, F &&f)
{
    forEachNode(blocks, [&](AverageValuesArray3D &a, DistributionArray3D &, auto, int x1, int x2, int x3) {
        // Passes the address of value 0; callers index a[k] from it, which needs the values of one
        // node to lie next to each other in memory.
        f(&a(0, x1, x2, x3));
    });
}
} // namespace

AverageValuesCoProcessor::AverageValuesCoProcessor() = default;

AverageValuesCoProcessor::AverageValuesCoProcessor(SPtr<Grid3D> g, const std::string &outputPath, WbWriter *const w,
                                                   SPtr<UbScheduler> s, SPtr<UbScheduler> Avs,
                                                   SPtr<UbScheduler> rsMeans, SPtr<UbScheduler> rsRMS, bool restart)
    : CoProcessor(g, s), path(outputPath), writer(w), averageScheduler(Avs), resetSchedulerRMS(rsRMS),
      resetSchedulerMeans(rsMeans)
{
    resetStepMeans = (int)resetSchedulerMeans->getMinBegin();
    resetStepRMS   = (int)resetSchedulerRMS->getMinBegin();
    gridRank       = grid->getRank();
    blocks         = CoProcessorBlocks(*grid, gridRank);
    bool created   = false;
    for (const auto &list : blocks.perLevel)
        for (const SPtr<Block3D> &block : list) {
            SPtr<LBMKernel> kernel = block->getKernel();
            if (!kernel) continue;
            // A restart keeps arrays that are already there; otherwise the kernel gets a fresh
            // zeroed one. created becomes true only on a restart, so a normal start gives no
            // warning.
            if (restart && kernel->getDataSet()->getAverageValues()) continue;
            created = created || restart;
            kernel->getDataSet()->setAverageValues(newArray());
        }
    if (created)
        UBLOG(logWARNING, "AverageValuesCoProcessor: restart without running averages in the data sets (no "
                          "checkpoint saves them); they start again from zero");
}

AverageValuesCoProcessor::~AverageValuesCoProcessor() = default;

SPtr<AverageValuesArray3D> AverageValuesCoProcessor::newArray() const
{
    const UbTupleInt3 nx = grid->getBlockNX();
    return std::make_shared<AverageValuesArray3D>(values, val<1>(nx) + 1, val<2>(nx) + 1, val<3>(nx) + 1, 0.0);
}

const std::vector<std::string> &AverageValuesCoProcessor::dataNames()
{
    // Ordered by value index: 0 to 2 mean velocity, 3 to 8 fluctuation products, 9 mean pressure,
    // 10 mean squared pressure fluctuation, of which no root is taken.
    static const std::vector<std::string> names{ "AvVx",  "AvVy",  "AvVz",  "AvVxx", "AvVyy", "AvVzz",
                                                 "AvVxy", "AvVxz", "AvVyz", "AvP",   "AvPrms" };
    return names;
}

void AverageValuesCoProcessor::process(double step)
{
    // Resets come before sampling, so a sample taken at a reset step is the first of the new
    // average. Output comes last and includes the sample of the same step.
    if (resetSchedulerRMS->isDue(step)) resetDataRMS(step);
    if (resetSchedulerMeans->isDue(step)) resetDataMeans(step);
    if (averageScheduler->isDue(step)) calculateAverageValues(step);
    if (scheduler->isDue(step)) collectData(step);
    UBLOG(logDEBUG3, "AverageValuesCoProcessor::update:" << step);
}

void AverageValuesCoProcessor::resetDataRMS(double step)
{
    resetStepRMS = (int)step;
    samplesRMS   = 0.0;
    forEachNodeValues(blocks, [](double *a) {
        // These are the values that calculateAverageValues weights with samplesRMS; an index left
        // out would carry its old average into the new count.
        for (int k : { 3, 4, 5, 6, 7, 8, 10 }) a[k] = 0.0;
    });
}

void AverageValuesCoProcessor::resetDataMeans(double step)
{
    resetStepMeans = (int)step;
    samplesMeans   = 0.0;
    forEachNodeValues(blocks, [](double *a) {
        for (int k : { 0, 1, 2, 9 }) a[k] = 0.0;
    });
}

void AverageValuesCoProcessor::calculateAverageValues(double /*step*/)
{
    // All nodes use the counts from before this sample; raising them inside the loop instead of
    // once after it would give the nodes different weights.
    const double nM = samplesMeans, nR = samplesRMS;
    forEachNode(
        blocks, [&](AverageValuesArray3D &arr, DistributionArray3D &d, auto calcMacros, int x1, int x2, int x3) {
            LBMReal f[27], rho, vx1, vx2, vx3;
            d.getDistribution(f, x1, x2, x3);
            calcMacros(f, rho, vx1, vx2, vx3);
            using namespace D3Q27System;
            // F1 + 2 F2 + 3 F3 weights each population with its squared speed, and the loops rely
            // on NE to TS and TNE to BSW being consecutive direction numbers. At incompressible
            // equilibrium the sum equals rho plus the squared velocity, so p becomes rho / 3.
            const double F1 = f[E] + f[W] + f[N] + f[S] + f[T] + f[B];
            double F2 = 0.0, F3 = 0.0;
            for (int k = NE; k <= TS; ++k) F2 += f[k];
            for (int k = TNE; k <= BSW; ++k) F3 += f[k];
            const double p =
                (rho * 0.5 + 0.5 * (F1 + 2.0 * F2 + 3.0 * F3 - (vx1 * vx1 + vx2 * vx2 + vx3 * vx3))) * (1.0 / 3.0);
            double *a       = &arr(0, x1, x2, x3);
            // With nM = 3, a[0] = 0.1 and vx1 = 0.2 the new mean is (0.3 + 0.2) / 4 = 0.125.
            a[0]            = (a[0] * nM + vx1) / (nM + 1.0);
            a[1]            = (a[1] * nM + vx2) / (nM + 1.0);
            a[2]            = (a[2] * nM + vx3) / (nM + 1.0);
            // The deviations use means that already contain this sample, so the mean lines must
            // come first: in the example d1 is 0.075, not 0.1. The first sample after a reset of
            // the means therefore has deviation 0.
            const double d1 = vx1 - a[0], d2 = vx2 - a[1], d3 = vx3 - a[2];
            a[3]  = (a[3] * nR + d1 * d1) / (nR + 1.0);
            a[4]  = (a[4] * nR + d2 * d2) / (nR + 1.0);
            a[5]  = (a[5] * nR + d3 * d3) / (nR + 1.0);
            a[6]  = (a[6] * nR + d1 * d2) / (nR + 1.0);
            a[7]  = (a[7] * nR + d1 * d3) / (nR + 1.0);
            a[8]  = (a[8] * nR + d2 * d3) / (nR + 1.0);
            a[9]  = (a[9] * nM + p) / (nM + 1.0);
            a[10] = (a[10] * nR + (p - a[9]) * (p - a[9])) / (nR + 1.0);
        });
    samplesMeans += 1.0;
    samplesRMS += 1.0;
}

void AverageValuesCoProcessor::collectData(double step)
{
    PieceOutput::collectAndWrite(*Communicator::getInstance(), writer, path, "av", "AverageValuesCoProcessor",
                                 "AverageValuesCoProcessor", step, *scheduler, piece, dataNames(), [&] {
                                     for (const auto &list : blocks.perLevel)
                                         for (const SPtr<Block3D> &block : list)
                                             if (!block->liesUnderFinerBlocks())
                                                 addData(block); // the finer blocks show that region
                                 });
}

void AverageValuesCoProcessor::addData(const SPtr<Block3D> &block)
{
    SPtr<LBMKernel> kernel = block ? block->getKernel() : nullptr;
    if (!kernel || !kernel->getDataSet()->getAverageValues()) return;
    const AverageValuesArray3D &a = *kernel->getDataSet()->getAverageValues();
    PieceOutput::addBlockNodes(piece, *grid, block, [&](int x1, int x2, int x3) {
        // Each node appends one entry per value, which keeps the columns of piece equally long.
        for (int k = 0; k < values; ++k) piece.data[k].push_back(a(k, x1, x2, x3));
    });
}

void AverageValuesCoProcessor::clearData() { piece.clear(); }
