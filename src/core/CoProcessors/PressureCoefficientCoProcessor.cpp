/*
 * Sums the density at wall nodes inside a cuboid over the due steps and writes the mean per node
 * at the last one. Each sample is gathered from all processes, and the root alone adds it to
 * outValues, four doubles per node: x1, x2, x3 and the density sum. Sums are added by position in
 * that list, so the gathered order must stay the same between samples. For a restart, writeSums
 * stores the raw sums, readValues loads them, and the next sample sorts them into the order of the
 * new partition.
 */
#include "CoProcessors/PressureCoefficientCoProcessor.h"

#include <array>
#include <fstream>
#include <limits>
#include <map>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "CoProcessors/TextFile.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Interactors/D3Q27Interactor.h"
#include "LBM/LBMKernel.h"
#include "Parallel/Communicator.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"
#include "numerics/geometry3d/GbCuboid3D.h"

PressureCoefficientCoProcessor::PressureCoefficientCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s,
                                                               SPtr<GbCuboid3D> cuboid, const std::string &outputPath,
                                                               SPtr<Communicator> c)
    : CoProcessor(g, s), plane(cuboid), path(outputPath), comm(c)
{
    const double end = scheduler->getMaxEnd(), begin = scheduler->getMinBegin();
    // With both bounds at the largest double there is no window, and no ordinary step equals tEnd,
    // so process writes no final values.
    const bool none = end == std::numeric_limits<double>::max() && begin == std::numeric_limits<double>::max();
    tEnd            = none ? std::numeric_limits<double>::max() : end;
    tStart          = none ? tEnd : begin;
}

PressureCoefficientCoProcessor::~PressureCoefficientCoProcessor() = default;

void PressureCoefficientCoProcessor::process(double step)
{
    bool written = false;
    if (scheduler->isDue(step)) {
        calculateRho();
        // The result is written only if tEnd is itself a due step, since this comparison runs
        // inside the due branch.
        written = step == tEnd;
        if (written) writeValues((int)step);
    }
    // a checkpoint inside the window: the sums of its step for the restart
    if (!written && checkpointSchedule && checkpointSchedule->wouldBeDue(step)) writeSums((int)step);
    UBLOG(logDEBUG3, "D3Q27ForcesCoProcessor::update:" << step);
}

void PressureCoefficientCoProcessor::collectData(double step)
{
    calculateRho();
    if (step == tEnd) writeValues((int)step);
}

void PressureCoefficientCoProcessor::addInteractor(SPtr<D3Q27Interactor> interactor)
{
    interactors.push_back(interactor);
}

// Collective through allGather, so every process must call it at the same steps, even one without
// wall nodes.
void PressureCoefficientCoProcessor::calculateRho()
{
    std::vector<double> values;
    for (const SPtr<D3Q27Interactor> &interactor : interactors)
        for (const auto &entry : interactor->getBcNodeIndicesMap()) {
            SPtr<Block3D> block    = grid->getBlock(entry.first);
            SPtr<LBMKernel> kernel = block ? block->getKernel() : nullptr;
            if (!kernel) continue;
            SPtr<DistributionArray3D> distributions = kernel->getDataSet()->getFdistributions();
            const BCArray3D &bcArray                = *kernel->getBCProcessor()->getBCArray();
            const UbTupleDouble3 org                = grid->getBlockWorldCoordinates(block);
            const UbTupleDouble3 off                = grid->getNodeOffset(block);
            const double dx                         = grid->getDeltaX(block);
            calcMacros     = kernel->getCompressible() ? &D3Q27System::calcCompMacroscopicValues
                                                       : &D3Q27System::calcIncompMacroscopicValues;
            // Nodes in the ghost layers are left out, as they repeat nodes of neighbouring blocks.
            // With 12 nodes in a direction and a ghost width of 1, indexes 1 to 10 remain.
            const int g    = kernel->getGhostLayerWidth();
            const int max1 = (int)bcArray.getNX1() - 1 - g, max2 = (int)bcArray.getNX2() - 1 - g,
                      max3 = (int)bcArray.getNX3() - 1 - g;
            for (const std::vector<int> &n : entry.second) {
                const int x1 = n[0], x2 = n[1], x3 = n[2];
                if (x1 < g || x2 < g || x3 < g || x1 > max1 || x2 > max2 || x3 > max3) continue;
                const int code = bcArray.getCode(x1, x2, x3);
                // Keeps fluid nodes and nodes with a code of 0 or more; other negative codes mark
                // nodes without a usable density.
                if (code < 0 && code != BCArray3D::FLUID) continue;
                const double w1 = x1 * dx + (val<1>(org) - val<1>(off));
                const double w2 = x2 * dx + (val<2>(org) - val<2>(off));
                const double w3 = x3 * dx + (val<3>(org) - val<3>(off));
                if (!plane->isPointInGbObject3D(w1, w2, w3)) continue;
                LBMReal f[27], rho, vx1, vx2, vx3;
                distributions->getDistribution(f, x1, x2, x3);
                calcMacros(f, rho, vx1, vx2, vx3);
                values.insert(values.end(), { w1, w2, w3, rho });
            }
        }

    std::vector<double> all;
    comm->allGather(values, all);
    if (comm->getProcessID() != comm->getRoot()) return;
    // Must precede the summing, because the restored list still has the node order of the run that
    // wrote it.
    if (restored) matchRestoredNodes(all);
    // The first sample fixes the number of nodes; later ones add to the same slots.
    if (outValues.empty()) outValues.assign(all.size(), 0.0);
    for (std::size_t i = 0; i + 3 < all.size() && i + 3 < outValues.size(); i += 4) {
        outValues[i]     = all[i];
        outValues[i + 1] = all[i + 1];
        outValues[i + 2] = all[i + 2];
        outValues[i + 3] += all[i + 3];
    }
    // Counted on the root only, where the sums are kept, once per gathered sample.
    samples += 1.0;
}

// Gives each gathered node its restored sum by looking up its coordinates. The sizes are equal and
// every gathered node takes one unused sum, so on success no restored sum is left over.
void PressureCoefficientCoProcessor::matchRestoredNodes(const std::vector<double> &gathered)
{
    // the positions are computed alike on any partition, so they match exactly; a node of two
    // walls takes its sums in the order of the file
    restored = false;
    if (outValues.size() != gathered.size())
        throw UbException(UB_EXARGS, "PressureCoefficientCoProcessor: the restored sums hold " +
                                         UbSystem::toString(outValues.size() / 4) + " nodes, the walls " +
                                         UbSystem::toString(gathered.size() / 4));
    // A list per position, since a node on two walls occurs twice. If the file holds sums 2.0 and
    // 3.0 for it, its first occurrence in the gathered list gets 2.0 and the second 3.0.
    std::map<std::array<double, 3>, std::vector<double>> sums;
    for (std::size_t i = 0; i + 3 < outValues.size(); i += 4)
        sums[{ outValues[i], outValues[i + 1], outValues[i + 2] }].push_back(outValues[i + 3]);
    std::map<std::array<double, 3>, std::size_t> taken;
    std::vector<double> ordered(gathered.begin(), gathered.end());
    for (std::size_t i = 0; i + 3 < gathered.size(); i += 4) {
        const std::array<double, 3> x{ gathered[i], gathered[i + 1], gathered[i + 2] };
        const auto it  = sums.find(x);
        std::size_t &k = taken[x];
        if (it == sums.end() || k >= it->second.size())
            throw UbException(UB_EXARGS, "PressureCoefficientCoProcessor: the restored sums hold no node at (" +
                                             UbSystem::toString(x[0]) + ", " + UbSystem::toString(x[1]) + ", " +
                                             UbSystem::toString(x[2]) + ")");
        // Only the sum is replaced; the coordinates stay those of the gathered list.
        ordered[i + 3] = it->second[k++];
    }
    outValues.swap(ordered);
}

// Writes the means as a text table and as a VTK point file, then the raw sums. A sum of 0.6 over 3
// samples appears as 0.2 in the first two and as 0.6 in the last.
void PressureCoefficientCoProcessor::writeValues(int step)
{
    if (comm->getProcessID() != comm->getRoot()) return;
    datanames = { "rho" };
    data.resize(datanames.size());

    const std::string csv = path + UbSystem::toString(step) + ".csv";
    std::ofstream out;
    TextFile::open(out, csv, std::ios_base::trunc);
    out << "x1;x2;x3;rho\n";
    for (std::size_t i = 0; i + 3 < outValues.size(); i += 4) {
        // the mean over the samples taken, not over the time span
        const double rho = samples > 0.0 ? outValues[i + 3] / samples : 0.0;
        out << outValues[i] << ";" << outValues[i + 1] << ";" << outValues[i + 2] << ";" << rho << std::endl;
        nodes.emplace_back((float)outValues[i], (float)outValues[i + 1], (float)outValues[i + 2]);
        data[0].push_back(rho);
    }
    TextFile::close(out, csv);

    WbWriterVtkXmlASCII::getInstance()->writeNodesWithNodeData(path + UbSystem::toString(step), nodes, datanames, data);

    writeSums(step);
    UBLOG(logINFO, "PressureCoefficientCoProcessor::writeValues() step: " << step);
}

// The file is a bare run of doubles in the machine's own byte order, 32 bytes per node, without a
// header or the number of samples; readValues gets that number from the schedule.
void PressureCoefficientCoProcessor::writeSums(int step) const
{
    if (comm->getProcessID() != comm->getRoot()) return;
    const std::string bin = path + UbSystem::toString(step) + ".bin";
    std::ofstream raw;
    TextFile::open(raw, bin, std::ios_base::binary | std::ios_base::trunc);
    raw.write(reinterpret_cast<const char *>(outValues.data()), (std::streamsize)(outValues.size() * sizeof(double)));
    // Closed before the check, so an error while flushing the last bytes is noticed as well.
    raw.close();
    if (!raw) throw UbException(UB_EXARGS, "couldn't write file " + bin);
}

// Has to run before the first sample after a restart, because it replaces outValues and the sample
// count.
void PressureCoefficientCoProcessor::readValues(int step)
{
    if (!comm->isRoot()) return;
    const std::string bin = path + UbSystem::toString(step) + ".bin";
    std::ifstream in(bin.c_str(), std::ios_base::in | std::ios_base::binary);
    if (!in) throw UbException(UB_EXARGS, "couldn't open file " + bin);
    in.seekg(0, std::ios_base::end);
    const std::streamoff length = in.tellg();
    in.seekg(0, std::ios_base::beg);
    outValues.assign((std::size_t)length / sizeof(double), 0.0);
    in.read(reinterpret_cast<char *>(outValues.data()), (std::streamsize)(outValues.size() * sizeof(double)));
    // The length must be a multiple of 32 bytes. A file of 70 bytes yields 8 whole doubles but
    // leaves a remainder of 6, and is refused.
    if (!in || length % (std::streamoff)(4 * sizeof(double)) != 0)
        throw UbException(UB_EXARGS, "couldn't read file " + bin + ": not a whole number of node records");
    in.close();

    restored             = true;
    // The due steps are replayed on a copy, so the co-processor's own scheduler is not touched.
    UbScheduler schedule = *scheduler;
    samples              = 0.0;
    // Recounts the samples behind the restored sums, which the mean divides by. A schedule due
    // every 10 steps gives 10 samples for step 100.
    for (int t = 1; t <= step; ++t)
        if (schedule.isDue(t)) samples += 1.0;
    UBLOG(logINFO, "PressureCoefficientCoProcessor::readValues() step: " << step);
}
