/*
 * Keeps running means per fluid node and turns them into a turbulence intensity when output is
 * due. Construction fixes the block list and gives each block a zeroed array; after that every
 * call of process takes one sample, and due steps also send the arrays through PieceOutput.
 * Averaging and output share the arrays and the sample count, and output does not reset them, so
 * each file covers all samples since construction.
 */
#include "CoProcessors/TurbulenceIntensityCoProcessor.h"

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
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"

TurbulenceIntensityCoProcessor::TurbulenceIntensityCoProcessor(SPtr<Grid3D> g, const std::string &outputPath,
                                                               WbWriter *const w, SPtr<UbScheduler> s,
                                                               SPtr<Communicator> c)
    : CoProcessor(g, s), path(outputPath), writer(w), comm(c)
{
    init();
}

TurbulenceIntensityCoProcessor::~TurbulenceIntensityCoProcessor() = default;

// The arrays are keyed by raw block pointers, which stay valid because the block list holds shared
// pointers to the same blocks. For 8 nodes in a direction the extent is 9, so indexes 0 to 8 can
// be stored.
void TurbulenceIntensityCoProcessor::init()
{
    gridRank             = grid->getRank();
    blocks               = CoProcessorBlocks(*grid, gridRank);
    const UbTupleInt3 nx = grid->getBlockNX();
    arrays.clear();
    for (const auto &list : blocks.perLevel)
        for (const SPtr<Block3D> &block : list)
            arrays[block.get()] =
                std::make_shared<AverageValuesArray3D>(val<1>(nx) + 1, val<2>(nx) + 1, val<3>(nx) + 1, 4, 0.0);
}

// Returns null for a block that got no array in init; both callers test for it and skip the block.
AverageValuesArray3D *TurbulenceIntensityCoProcessor::arrayOf(const Block3D *block) const
{
    const auto it = arrays.find(block);
    return it == arrays.end() ? nullptr : it->second.get();
}

void TurbulenceIntensityCoProcessor::process(double step)
{
    // Sampling runs on every call, due or not, and comes before the output, so a file written at
    // this step already contains this step's sample.
    calculateAverageValues(double(int(step)));
    if (scheduler->isDue(step)) collectData(step);
    UBLOG(logDEBUG3, "TurbulenceIntensityCoProcessor::update:" << step);
}

void TurbulenceIntensityCoProcessor::calculateAverageValues(double /*t*/)
{
    // Number of samples taken before this call. It is the weight of the stored means and stays the
    // same for all nodes of this pass.
    const double n = samples;
    LBMReal f[27];
    for (const auto &list : blocks.perLevel)
        for (const SPtr<Block3D> &block : list) {
            SPtr<LBMKernel> kernel       = block->getKernel();
            AverageValuesArray3D *values = arrayOf(block.get());
            if (!kernel || !values) continue;
            AverageValuesArray3D &a = *values;
            const BCArray3D &bc     = *kernel->getBCProcessor()->getBCArray();
            DistributionArray3D &d  = *kernel->getDataSet()->getFdistributions();
            const int nx1 = (int)d.getNX1(), nx2 = (int)d.getNX2(), nx3 = (int)d.getNX3();
            forEachDefinedNode(bc, nx1, nx2, nx3, [&](int x1, int x2, int x3) {
                d.getDistribution(f, x1, x2, x3);
                double v[3] = { 0.0, 0.0, 0.0 };
                // The velocity is the first moment of the distributions: each one is weighted by
                // its direction's components, with no division by the density.
                for (int k = D3Q27System::FSTARTDIR; k <= D3Q27System::FENDDIR; ++k) {
                    v[0] += f[k] * D3Q27System::DX1[k];
                    v[1] += f[k] * D3Q27System::DX2[k];
                    v[2] += f[k] * D3Q27System::DX3[k];
                }
                double dev = 0.0;
                for (int k = 0; k < 3; ++k) {
                    // Incremental mean, which avoids keeping old samples. With n = 0 the old value
                    // drops out and the mean becomes v; a component that is 1 and then 3 gives 1,
                    // then (1 * 1 + 3) / 2 = 2.
                    a(x1, x2, x3, k) = (a(x1, x2, x3, k) * n + v[k]) / (n + 1.0);
                    // Uses the mean that already includes this sample, so the first sample adds 0.
                    // In the example above the second one adds (3 - 2)^2 = 1, and the stored
                    // deviation becomes (0 * 1 + 1) / 2 = 0.5.
                    dev += (v[k] - a(x1, x2, x3, k)) * (v[k] - a(x1, x2, x3, k));
                }
                a(x1, x2, x3, 3) = (a(x1, x2, x3, 3) * n + dev) / (n + 1.0);
            });
        }
    // Raised once per call and only after all blocks; raising it inside the loops would give later
    // blocks a different weight.
    samples += 1.0;
}

void TurbulenceIntensityCoProcessor::collectData(double step)
{
    const int istep = static_cast<int>(step);
    PieceOutput::FileNames names;
    // The rank follows the path without a separator: path "out/ti", rank 2 and step 100 give
    // "out/ti2_100", next to the parallel file "out/ti_100".
    names.piece    = path + UbSystem::toString(gridRank) + "_" + UbSystem::toString(istep);
    names.parallel = path + "_" + UbSystem::toString(istep);
    // pieces, parallel file and collection lie side by side: the collection names the file alone
    names.collection = path + "_collection";
    // The single name corresponds to piece.data[0], the only value column addData fills.
    static const std::vector<std::string> datanames{ "TI" };
    PieceOutput::collectAndWrite(*comm, PieceOutput::octsWithNodeData(writer), names, "TurbulenceIntensityCoProcessor",
                                 "TurbulenceIntensityCoProcessor", step, *scheduler, piece, datanames, [&] {
                                     for (const auto &list : blocks.perLevel)
                                         for (const SPtr<Block3D> &block : list)
                                             if (!block->liesUnderFinerBlocks())
                                                 addData(block); // the finer blocks show that region
                                 });
}

void TurbulenceIntensityCoProcessor::addData(const SPtr<Block3D> &block)
{
    const AverageValuesArray3D *values = block ? arrayOf(block.get()) : nullptr;
    if (!values || !block->getKernel()) return;
    const AverageValuesArray3D &a = *values;
    PieceOutput::addBlockNodes(piece, *grid, block, [&](int x1, int x2, int x3) {
        const double m2 = a(x1, x2, x3, 0) * a(x1, x2, x3, 0) + a(x1, x2, x3, 1) * a(x1, x2, x3, 1) +
                          a(x1, x2, x3, 2) * a(x1, x2, x3, 2);
        // a node at rest gives 0 / 0: NaN on every process alike, no failure before the gather
        piece.data[0].push_back(std::sqrt(a(x1, x2, x3, 3) / m2));
    });
}

void TurbulenceIntensityCoProcessor::clearData() { piece.clear(); }
