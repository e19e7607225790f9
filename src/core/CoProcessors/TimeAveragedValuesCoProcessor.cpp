/*
 * Sums density, velocity and their products per node over a sampling window and converts the sums
 * to means and central moments when the window closes. The arrays live in the data sets of the
 * blocks and carry their own sample count and finished mark, so a restart can go on with them.
 * process sets the order: fresh arrays at the first step, a sample at due steps, then conversion,
 * a check for finite values and the output as points or as a table of x3 slabs. Before the
 * conversion the same slots hold raw sums, so output has to come after it.
 */
#include "CoProcessors/TimeAveragedValuesCoProcessor.h"
#include "CoProcessors/TextFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <fstream>
#include <limits>
#include <tuple>
#include <utility>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "Parallel/Communicator.h"
#include "Parallel/FailurePolicy.h"
#include "basics/container/CbArray3D.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"
#include "basics/writer/WbWriter.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"

namespace
{
// This order fixes the order of the values in nodeValues, so dataNames and the heading in
// writeTable must list their names in the same order.
const int optionBits[4] = { TimeAveragedValuesCoProcessor::Density, TimeAveragedValuesCoProcessor::Velocity,
                            TimeAveragedValuesCoProcessor::Fluctuations,
                            TimeAveragedValuesCoProcessor::Triplecorrelations };

// option must be exactly one of the four values; anything else, a combination included, gives a
// null pointer.
SPtr<AverageValuesArray3D> arrayOf(const DataSet3D &ds, int option)
{
    switch (option) {
        case TimeAveragedValuesCoProcessor::Density: return ds.getAverageDensity();
        case TimeAveragedValuesCoProcessor::Velocity: return ds.getAverageVelocity();
        case TimeAveragedValuesCoProcessor::Fluctuations: return ds.getAverageFluktuations();
        case TimeAveragedValuesCoProcessor::Triplecorrelations: return ds.getAverageTripleCorrelations();
        default: return SPtr<AverageValuesArray3D>();
    }
}

void setArray(DataSet3D &ds, int option, SPtr<AverageValuesArray3D> a)
{
    switch (option) {
        case TimeAveragedValuesCoProcessor::Density: ds.setAverageDensity(a); break;
        case TimeAveragedValuesCoProcessor::Velocity: ds.setAverageVelocity(a); break;
        case TimeAveragedValuesCoProcessor::Fluctuations: ds.setAverageFluktuations(a); break;
        case TimeAveragedValuesCoProcessor::Triplecorrelations: ds.setAverageTripleCorrelations(a); break;
        default: break;
    }
}

using CalcMacrosFct = void (*)(const LBMReal *const &, LBMReal &, LBMReal &, LBMReal &, LBMReal &);

/// What the loops of one block need, fetched once per block.
struct BlockData {
    SPtr<BCArray3D> bcArray;
    SPtr<DistributionArray3D> distributions;
    CalcMacrosFct calcMacros{ nullptr };
    /// the arrays of the options, in the order density, velocity, fluctuations, triple correlations
    AverageValuesArray3D *arrays[4]{ nullptr, nullptr, nullptr, nullptr };
    int nx1{ 0 }, nx2{ 0 }, nx3{ 0 };

    // Without a kernel everything stays null or zero, which valid() reports. The array pointers
    // don't own: the data set has to keep the arrays alive, so a BlockData must not be used after
    // setArray has replaced one of them.
    BlockData(const Block3D &block, int options)
    {
        SPtr<LBMKernel> kernel = block.getKernel();
        if (!kernel) return;
        bcArray       = kernel->getBCProcessor()->getBCArray();
        distributions = kernel->getDataSet()->getFdistributions();
        calcMacros    = kernel->getCompressible() ? &D3Q27System::calcCompMacroscopicValues
                                                  : &D3Q27System::calcIncompMacroscopicValues;
        for (int b = 0; b < 4; ++b)
            if (options & optionBits[b]) arrays[b] = arrayOf(*kernel->getDataSet(), optionBits[b]).get();
        nx1 = static_cast<int>(distributions->getNX1());
        nx2 = static_cast<int>(distributions->getNX2());
        nx3 = static_cast<int>(distributions->getNX3());
    }
    bool valid() const { return distributions && bcArray; }
    // Gives null for an option that was not among the options passed to the constructor.
    AverageValuesArray3D *array(int option) const
    {
        for (int b = 0; b < 4; ++b)
            if (optionBits[b] == option) return arrays[b];
        return nullptr;
    }
};

/// The nodes of a block that enter averages and output: indexes from `lower` to the last interior
/// one, neither solid nor undefined. Every loop of the co-processor selects its nodes here.
template <class F>
void forEachNode(const BlockData &d, int lower, F &&f)
{
    const BCArray3D &bc = *d.bcArray;
    // The last index taken is nx - 2, which leaves out the upper ghost layer at nx - 1. With nx =
    // 10 and lower = 1 the nodes are 1 to 8; lower = 0 adds the lower ghost layer, while the upper
    // one stays out.
    for (int x3 = lower; x3 <= d.nx3 - 2; ++x3)
        for (int x2 = lower; x2 <= d.nx2 - 2; ++x2)
            for (int x1 = lower; x1 <= d.nx1 - 2; ++x1) {
                const int code = bc.getCode(static_cast<std::size_t>(x1), static_cast<std::size_t>(x2),
                                            static_cast<std::size_t>(x3));
                if (code == BCArray3D::SOLID || code == BCArray3D::UNDEFINED) continue;
                f(x1, x2, x3);
            }
}

/// f(block, data set) for every listed block with a kernel.
template <class F>
void forEachDataSet(const CoProcessorBlocks &blocks, F &&f)
{
    for (const auto &list : blocks.perLevel)
        for (const SPtr<Block3D> &block : list) {
            SPtr<LBMKernel> kernel = block ? block->getKernel() : nullptr;
            if (kernel) f(*block, *kernel->getDataSet());
        }
}

/// f(block, its BlockData) for every listed block with a kernel and distributions.
template <class F>
void forEachBlock(const CoProcessorBlocks &blocks, int options, F &&f)
{
    for (const auto &list : blocks.perLevel)
        for (const SPtr<Block3D> &block : list) {
            if (!block) continue;
            const BlockData d(*block, options);
            if (d.valid()) f(block, d);
        }
}

[[noreturn]] void throwNotFinite(const Block3D &block, int x1, int x2, int x3)
{
    throw UbException(UB_EXARGS, "time average is not a number (nan) or infinite in block=" + block.toString() +
                                     ", node=" + std::to_string(x1) + "," + std::to_string(x2) + "," +
                                     std::to_string(x3));
}

// The sample count and the finished mark sit in the extra last layer that newArray adds, so they
// travel with the sums. Both slots must be below 2, because the density array has just two values
// per node.
double &stateSlot(AverageValuesArray3D &a, int slot) { return a(slot, 0, 0, a.getNX4() - 1); }

/// Every option's values of a node, in output order, into out; returns the number written.
int nodeValues(const BlockData &d, int options, int x1, int x2, int x3, double *out)
{
    // out needs room for 21 values when all options are set: 2 + 3 + 6 + 10. init or initData must
    // have given the block an array for each requested option before this is called.
    int n = 0;
    for (int option : optionBits) {
        if (!(options & option)) continue;
        const AverageValuesArray3D &a = *d.array(option);
        const int k                   = TimeAveragedValuesCoProcessor::valuesPerNode(option);
        for (int v = 0; v < k; ++v) out[n++] = a(v, x1, x2, x3);
    }
    return n;
}
} // namespace

TimeAveragedValuesCoProcessor::TimeAveragedValuesCoProcessor() = default;

// The base class receives grid and schedule before the body runs; init depends on both and on comm
// and options.
TimeAveragedValuesCoProcessor::TimeAveragedValuesCoProcessor(SPtr<Grid3D> g, const std::string &outputPath,
                                                             WbWriter *const w, SPtr<UbScheduler> s,
                                                             SPtr<Communicator> communicator, int opts)
    : CoProcessor(g, s), comm(communicator), path(outputPath), writer(w), options(opts)
{
    init();
}

// planeCoords holds two x3 values per entry of planeLevels, the lower and the upper bound of its
// slabs. planarAverage compares the sizes when the window closes, not here.
TimeAveragedValuesCoProcessor::TimeAveragedValuesCoProcessor(SPtr<Grid3D> g, const std::string &outputPath,
                                                             WbWriter *const w, SPtr<UbScheduler> s,
                                                             SPtr<Communicator> communicator, int opts,
                                                             std::vector<int> planeLevels,
                                                             std::vector<double> &planeCoords,
                                                             std::vector<double> &planeBounds, bool withVtk)
    : CoProcessor(g, s), comm(communicator), path(outputPath), writer(w), options(opts), timeAveraging(withVtk),
      levels(std::move(planeLevels)), levelCoords(planeCoords), bounds(planeBounds)
{
    init();
    planarAveraging = true;
}

TimeAveragedValuesCoProcessor::~TimeAveragedValuesCoProcessor() = default;

// This count is the first extent of an option's array and the step by which nodeValues advances,
// so a changed number also needs changed sums, names and local buffers.
int TimeAveragedValuesCoProcessor::valuesPerNode(int option)
{
    switch (option) {
        case Density: return 2;
        case Velocity: return 3;
        case Fluctuations: return 6;
        case Triplecorrelations: return 10;
        default: return 0;
    }
}

// The two leading names belong to the columns that addData fills itself; the rest follow the order
// of nodeValues. Density and velocity together give 2 + 2 + 3 = 7 names. After the conversion
// taRhoF is the variance of the density, not its square root.
std::vector<std::string> TimeAveragedValuesCoProcessor::dataNames(int opts)
{
    std::vector<std::string> names{ "level", "Rho" };
    if (opts & Density) names.insert(names.end(), { "taRho", "taRhoF" });
    if (opts & Velocity) names.insert(names.end(), { "taVx", "taVy", "taVz" });
    if (opts & Fluctuations) names.insert(names.end(), { "taVxx", "taVyy", "taVzz", "taVxy", "taVxz", "taVyz" });
    if (opts & Triplecorrelations)
        names.insert(names.end(), { "taVxxx", "taVxxy", "taVxxz", "taVyyy", "taVyyx", "taVyyz", "taVzzz", "taVzzx",
                                    "taVzzy", "taVxyz" });
    return names;
}

// Has to be set before the first sample. The sample count is kept per block, not per node, so
// ghost nodes that joined later would be divided by more samples than they received.
void TimeAveragedValuesCoProcessor::setWithGhostLayer(bool val)
{
    withGhostLayer = val;
    iMin           = val ? 0 : 1;
}

// The node extents are one larger than the block so that index 0, the lower ghost layer, fits
// beside 1 to nx. The last extent has one layer more for the state: a block of 8 x 8 x 8 gets (2,
// 9, 9, 10) for the density, with its state at (slot, 0, 0, 9).
SPtr<AverageValuesArray3D> TimeAveragedValuesCoProcessor::newArray(int option) const
{
    const UbTupleInt3 nx = grid->getBlockNX();
    return std::make_shared<AverageValuesArray3D>(valuesPerNode(option), val<1>(nx) + 1, val<2>(nx) + 1, val<3>(nx) + 2,
                                                  0.0);
}

// A missing array gives false, and the caller then starts the block afresh. Wrong extents throw
// instead, since such an array holds data that can't be matched to the nodes of this grid.
bool TimeAveragedValuesCoProcessor::hasValidArrays(const Block3D &block, const DataSet3D &ds) const
{
    const UbTupleInt3 nx = grid->getBlockNX();
    for (int option : optionBits) {
        if (!(options & option)) continue;
        SPtr<AverageValuesArray3D> a = arrayOf(ds, option);
        if (!a) return false;
        if (a->getNX1() != static_cast<std::size_t>(valuesPerNode(option)) ||
            a->getNX2() != static_cast<std::size_t>(val<1>(nx) + 1) ||
            a->getNX3() != static_cast<std::size_t>(val<2>(nx) + 1) ||
            a->getNX4() != static_cast<std::size_t>(val<3>(nx) + 2))
            throw UbException(UB_EXARGS, "averaged arrays of block " + block.toString() +
                                             " don't have the extents of this grid's blocks");
    }
    return true;
}

void TimeAveragedValuesCoProcessor::init()
{
    // The higher moments are made central with the lower ones: fluctuations subtract products of
    // the mean velocities, and triple correlations also use the raw second moments. The checks
    // below let calculateAverageValues return early when a lower array is absent.
    if ((options & ~(Density | Velocity | Fluctuations | Triplecorrelations)) != 0)
        throw UbException(UB_EXARGS, "unknown option bits in " + UbSystem::toString(options));
    if ((options & Fluctuations) && !(options & Velocity))
        throw UbException(UB_EXARGS, "the fluctuations need the velocity option");
    if ((options & Triplecorrelations) && !((options & Velocity) && (options & Fluctuations)))
        throw UbException(UB_EXARGS, "the triple correlations need the velocity and fluctuation options");

    root     = comm->isRoot();
    gridRank = grid->getRank();
    setWithGhostLayer(false);
    firstBegin = scheduler->getMinBegin();
    lastEnd    = scheduler->getMaxEnd();
    blocks     = CoProcessorBlocks(*grid, gridRank);

    // Arrays that a checkpoint restored carry the sums and the state of the window; blocks
    // without them start afresh.
    std::exception_ptr error;
    bool finished = false;
    try {
        forEachDataSet(blocks, [&](const Block3D &block, DataSet3D &ds) {
            // At time step 0 existing arrays are replaced. Later a block keeps its arrays only if
            // all requested options have one; a single missing array renews them all, so that the
            // moments of a block come from the same samples.
            if (options != 0 && grid->getTimeStep() != 0 && hasValidArrays(block, ds)) {
                for (int option : optionBits)
                    if ((options & option) && stateSlot(*arrayOf(ds, option), finishedSlot) != 0.0) finished = true;
                return;
            }
            for (int option : optionBits)
                if (options & option) setArray(ds, option, newArray(option));
        });
    } catch (...) {
        // The exception is held back so that this process still reaches the collective agreement
        // below; leaving here would keep the other processes waiting.
        error = std::current_exception();
    }
    Parallel::agreeOnFailure(*comm, error, "TimeAveragedValuesCoProcessor");
    // every process closes the window at the same step, also one without blocks
    std::vector<int> mine{ finished ? 1 : 0 }, all;
    comm->allGather(mine, all);
    // One finished block on one process is enough to close the window everywhere, which keeps the
    // collective output calls in step.
    windowClosed = std::find(all.begin(), all.end(), 1) != all.end();
}

// Replaces the arrays instead of zeroing them, which also clears sample counts and finished marks,
// and opens the window again. Sums restored from a checkpoint are lost if this runs.
void TimeAveragedValuesCoProcessor::initData()
{
    forEachDataSet(blocks, [&](const Block3D &, DataSet3D &ds) {
        for (int option : optionBits)
            if (options & option) setArray(ds, option, newArray(option));
    });
    windowClosed = false;
}

// Fills the whole storage, so the sample count and the finished mark return to zero along with the
// sums. Options without an array are passed over.
void TimeAveragedValuesCoProcessor::reset()
{
    forEachDataSet(blocks, [&](const Block3D &, DataSet3D &ds) {
        for (int option : optionBits)
            if (SPtr<AverageValuesArray3D> a = arrayOf(ds, option))
                std::fill(a->getDataVector().begin(), a->getDataVector().end(), 0.0);
    });
}

void TimeAveragedValuesCoProcessor::process(double step)
{
    // The comparison is exact: the arrays are renewed only by a call with precisely the first step
    // of the schedule. Otherwise those from init stay in use.
    if (step == firstBegin) initData();
    // Sampling comes before the closing test so that a due last step still counts. With begin and
    // end both at 100, the call for step 100 renews the arrays, takes one sample and closes the
    // window.
    calculateSubtotal(step);
    // The window closes at the first call at or after its end, whether that step is due or not.
    if (!windowClosed && step >= lastEnd) {
        // Set before the work below, so later calls neither sample nor convert again. The
        // finiteness check precedes both outputs, so a bad value stops all processes before a
        // result is written.
        windowClosed = true;
        calculateAverageValues();
        checkFinite();
        if (timeAveraging) collectData(step);
        if (planarAveraging) planarAverage(step);
    }
    UBLOG(logDEBUG3, "AverageValuesCoProcessor::update:" << step);
}

void TimeAveragedValuesCoProcessor::calculateSubtotal(double step)
{
    // Both ends of the window are included. Once it is closed the slots hold means, and adding a
    // sample to them would mix means with sums.
    if (windowClosed || step > lastEnd || step < firstBegin) return;
    if (!scheduler->isDue(step)) return;
    if (options == 0) return;

    LBMReal f[27];
    // Raw products are summed without knowing the mean; the central moments are derived from them
    // at the end, which needs no second pass over the samples.
    forEachBlock(blocks, options, [&](const SPtr<Block3D> &, const BlockData &d) {
        AverageValuesArray3D *den = d.arrays[0], *vel = d.arrays[1], *flu = d.arrays[2], *tri = d.arrays[3];
        forEachNode(d, iMin, [&](int x1, int x2, int x3) {
            LBMReal rho, vx, vy, vz;
            d.distributions->getDistribution(f, static_cast<std::size_t>(x1), static_cast<std::size_t>(x2),
                                             static_cast<std::size_t>(x3));
            // Compressible and incompressible kernels define their macroscopic values differently,
            // so the function was picked per block in BlockData.
            d.calcMacros(f, rho, vx, vy, vz);
            if (den) {
                (*den)(0, x1, x2, x3) += rho;
                (*den)(1, x1, x2, x3) += rho * rho;
            }
            if (vel) {
                (*vel)(0, x1, x2, x3) += vx;
                (*vel)(1, x1, x2, x3) += vy;
                (*vel)(2, x1, x2, x3) += vz;
            }
            if (flu) {
                (*flu)(0, x1, x2, x3) += vx * vx;
                (*flu)(1, x1, x2, x3) += vy * vy;
                (*flu)(2, x1, x2, x3) += vz * vz;
                (*flu)(3, x1, x2, x3) += vx * vy;
                (*flu)(4, x1, x2, x3) += vx * vz;
                (*flu)(5, x1, x2, x3) += vy * vz;
            }
            // The order of the ten products has to match the names in dataNames and the formulas
            // in calculateAverageValues; entry 4, for example, is vy * vy * vx and appears as
            // taVyyx.
            if (tri) {
                (*tri)(0, x1, x2, x3) += (vx * vx) * vx;
                (*tri)(1, x1, x2, x3) += (vx * vx) * vy;
                (*tri)(2, x1, x2, x3) += (vx * vx) * vz;
                (*tri)(3, x1, x2, x3) += (vy * vy) * vy;
                (*tri)(4, x1, x2, x3) += (vy * vy) * vx;
                (*tri)(5, x1, x2, x3) += (vy * vy) * vz;
                (*tri)(6, x1, x2, x3) += (vz * vz) * vz;
                (*tri)(7, x1, x2, x3) += (vz * vz) * vx;
                (*tri)(8, x1, x2, x3) += (vz * vz) * vy;
                (*tri)(9, x1, x2, x3) += (vx * vy) * vz;
            }
        });
        // Counted once per block and sample, after the nodes, and in each array separately, so
        // that each array can later be divided by its own count.
        for (AverageValuesArray3D *a : { den, vel, flu, tri })
            if (a) stateSlot(*a, countSlot) += 1.0;
    });
}

// Converts in place: the slots that held sums hold means or central moments afterwards. The
// finished mark records this change of meaning for later calls and for restarts.
void TimeAveragedValuesCoProcessor::calculateAverageValues()
{
    if (options == 0) return;
    forEachBlock(blocks, options, [&](const SPtr<Block3D> &, const BlockData &d) {
        AverageValuesArray3D *den = d.arrays[0], *vel = d.arrays[1], *flu = d.arrays[2], *tri = d.arrays[3];
        bool finished = false;
        for (AverageValuesArray3D *a : { den, vel, flu, tri })
            if (a && stateSlot(*a, finishedSlot) != 0.0) finished = true;
        // A second conversion would divide the means by the number of samples again, so one marked
        // array is enough to skip the block.
        if (finished) return;
        // Each array divides by its own number of samples; a window without samples keeps zeros.
        auto divisor = [](AverageValuesArray3D *a) {
            const double n = a ? stateSlot(*a, countSlot) : 0.0;
            return n > 0.0 ? n : 1.0;
        };
        const double tDen = divisor(den), tVel = divisor(vel), tFlu = divisor(flu), tTri = divisor(tri);
        forEachNode(d, iMin, [&](int x1, int x2, int x3) {
            if (den) {
                // The variance is the mean of the squares minus the square of the mean. Samples 1
                // and 3 leave the sums 4 and 10 with n = 2: the mean is 2 and the variance 10 / 2
                // - 4 = 1.
                const double mean     = (*den)(0, x1, x2, x3) / tDen;
                (*den)(0, x1, x2, x3) = mean;
                (*den)(1, x1, x2, x3) = (*den)(1, x1, x2, x3) / tDen - mean * mean;
            }
            // Returning here loses nothing: init refuses fluctuations and triple correlations
            // without the velocity.
            if (!vel) return;
            const double u        = (*vel)(0, x1, x2, x3) / tVel;
            const double v        = (*vel)(1, x1, x2, x3) / tVel;
            const double w        = (*vel)(2, x1, x2, x3) / tVel;
            (*vel)(0, x1, x2, x3) = u;
            (*vel)(1, x1, x2, x3) = v;
            (*vel)(2, x1, x2, x3) = w;
            if (!flu) return;
            // The raw second moments are kept in a local copy because the slots of flu are
            // overwritten with central ones next, while the triple correlations below need the raw
            // ones.
            double a[6];
            for (int k = 0; k < 6; ++k) a[k] = (*flu)(k, x1, x2, x3) / tFlu;
            (*flu)(0, x1, x2, x3) = a[0] - u * u;
            (*flu)(1, x1, x2, x3) = a[1] - v * v;
            (*flu)(2, x1, x2, x3) = a[2] - w * w;
            (*flu)(3, x1, x2, x3) = a[3] - u * v;
            (*flu)(4, x1, x2, x3) = a[4] - u * w;
            (*flu)(5, x1, x2, x3) = a[5] - v * w;
            if (!tri) return;
            // Expanding the product of three deviations gives the raw third moment, minus each raw
            // second moment times the remaining mean, plus twice the product of the means. For vx
            // samples 0, 0, 3 the means are u = 1, a[0] = 3 and t[0] = 9, so the result is 9 - 9 +
            // 2 = 2, the mean of -1, -1 and 8.
            double t[10];
            for (int k = 0; k < 10; ++k) t[k] = (*tri)(k, x1, x2, x3) / tTri;
            (*tri)(0, x1, x2, x3) = t[0] - 3.0 * a[0] * u + 2.0 * u * u * u;
            (*tri)(1, x1, x2, x3) = t[1] - 2.0 * u * a[3] - a[0] * v + 2.0 * u * u * v;
            (*tri)(2, x1, x2, x3) = t[2] - 2.0 * u * a[4] - a[0] * w + 2.0 * u * u * w;
            (*tri)(3, x1, x2, x3) = t[3] - 3.0 * a[1] * v + 2.0 * v * v * v;
            (*tri)(4, x1, x2, x3) = t[4] - 2.0 * v * a[3] - a[1] * u + 2.0 * v * v * u;
            (*tri)(5, x1, x2, x3) = t[5] - 2.0 * v * a[5] - a[1] * w + 2.0 * v * v * w;
            (*tri)(6, x1, x2, x3) = t[6] - 3.0 * a[2] * w + 2.0 * w * w * w;
            (*tri)(7, x1, x2, x3) = t[7] - 2.0 * w * a[4] - a[2] * u + 2.0 * w * w * u;
            (*tri)(8, x1, x2, x3) = t[8] - 2.0 * w * a[5] - a[2] * v + 2.0 * w * w * v;
            (*tri)(9, x1, x2, x3) = t[9] - a[3] * w - a[4] * v - a[5] * u + 2.0 * u * v * w;
        });
        // Marked after the node loop, when the whole block has been converted.
        for (AverageValuesArray3D *a : { den, vel, flu, tri })
            if (a) stateSlot(*a, finishedSlot) = 1.0;
    });
}

// Collective: every process must call it, also one without blocks. The first value that is not
// finite ends the local search, and the agreement then makes the failure common to all.
void TimeAveragedValuesCoProcessor::checkFinite()
{
    std::exception_ptr error;
    try {
        double values[21];
        forEachBlock(blocks, options, [&](const SPtr<Block3D> &block, const BlockData &d) {
            forEachNode(d, iMin, [&](int x1, int x2, int x3) {
                const int n = nodeValues(d, options, x1, x2, x3, values);
                for (int k = 0; k < n; ++k)
                    if (!std::isfinite(values[k])) throwNotFinite(*block, x1, x2, x3);
            });
        });
    } catch (...) {
        error = std::current_exception();
    }
    Parallel::agreeOnFailure(*comm, error, "TimeAveragedValuesCoProcessor");
}

// The callback appends the local blocks to piece, and the names decide which columns addData has
// to fill.
void TimeAveragedValuesCoProcessor::collectData(double step)
{
    PieceOutput::collectAndWrite(*comm, writer, path, "tav", "TimeAveragedValuesCoProcessor",
                                 "TimeAveragedValuesCoProcessor::collectData()", step, *scheduler, piece,
                                 dataNames(options), [&] {
                                     for (const auto &list : blocks.perLevel)
                                         for (const SPtr<Block3D> &block : list)
                                             if (block && !block->liesUnderFinerBlocks())
                                                 addData(block); // the finer blocks show that region
                                 });
}

void TimeAveragedValuesCoProcessor::clearData() { piece.clear(); }

// Writes the current density beside the averages, so the Rho column is the state at the output
// step while taRho is the mean over the window. piece.data must already have one column per entry
// of dataNames.
void TimeAveragedValuesCoProcessor::addData(const SPtr<Block3D> &block)
{
    const BlockData d(*block, options);
    if (!d.valid()) return;
    const double level = static_cast<double>(block->getLevel());
    // The value -1 marks nodes without a point, such as solid ones, and remains wherever the loop
    // below assigns no number.
    CbArray3D<int> nodeNumbers(static_cast<std::size_t>(d.nx1), static_cast<std::size_t>(d.nx2),
                               static_cast<std::size_t>(d.nx3), -1);
    // Numbering goes on from the points already in the piece, so that indexes stay unique across
    // blocks: after a block with 100 points the next one starts at 100.
    int nr = static_cast<int>(piece.nodes.size());
    LBMReal f[27];
    double values[21];
    forEachNode(d, iMin, [&](int x1, int x2, int x3) {
        nodeNumbers(x1, x2, x3) = nr++;
        const Vector3D x        = grid->getNodeCoordinates(block, x1, x2, x3);
        piece.nodes.emplace_back(static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2]));
        LBMReal rho, vx, vy, vz;
        d.distributions->getDistribution(f, static_cast<std::size_t>(x1), static_cast<std::size_t>(x2),
                                         static_cast<std::size_t>(x3));
        d.calcMacros(f, rho, vx, vy, vz);
        piece.data[0].push_back(level);
        piece.data[1].push_back(rho);
        const int n = nodeValues(d, options, x1, x2, x3, values);
        // Columns 0 and 1 are the level and the current density, hence the offset of 2.
        for (int k = 0; k < n; ++k) piece.data[static_cast<std::size_t>(2 + k)].push_back(values[k]);
    });

    // The numbers passed are the last interior indexes, the same upper limits as in forEachNode.
    PieceOutput::addCells(piece, nodeNumbers, d.nx1 - 2, d.nx2 - 2, d.nx3 - 2);
}

// Collective: each process forms partial sums for its own blocks, all receive them, and the root
// writes the table. The step is cut to an integer for the file name.
void TimeAveragedValuesCoProcessor::planarAverage(double step)
{
    const int istep         = static_cast<int>(step);
    const std::string fname = path + "/tav/tav" + UbSystem::toString(istep) + ".csv";

    if (levelCoords.size() != 2 * levels.size())
        throw UbException(UB_EXARGS, "Number of levels coordinates don't match number of levels!");
    // Indexes 0 and 1 hold the minima of x1 and x2, 3 and 4 the maxima; index 2 is not read, which
    // is why five values are needed.
    if (bounds.size() < 5) throw UbException(UB_EXARGS, "the plane bounds need x1 and x2 minimum and maximum");

    std::vector<Slabs> entries;
    int slabs = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Slabs are one node spacing of their level thick and are counted until the upper bound is
        // reached: from 0 to 1 with spacing 0.25 there are 4, up to 1.1 there are 5. first numbers
        // the slabs through all entries, so two entries never share a sum.
        Slabs e{ levels[i], levelCoords[2 * i], grid->getDeltaX(levels[i]), slabs, 0 };
        while (e.z0 + e.count * e.dx < levelCoords[2 * i + 1]) ++e.count;
        slabs += e.count;
        entries.push_back(e);
    }
    int nvalues = 0;
    for (int option : optionBits)
        if (options & option) nvalues += valuesPerNode(option);

    std::vector<double> records;
    std::exception_ptr error;
    try {
        records = slabRecords(entries, nvalues);
    } catch (...) {
        error = std::current_exception();
    }
    // Must come before the gathering: a process that failed has no records to give, and all have
    // to leave together instead of some entering allGather.
    Parallel::agreeOnFailure(*comm, error, "TimeAveragedValuesCoProcessor planar average");

    std::vector<double> all;
    comm->allGather(records, all);
    if (root) {
        try {
            writeTable(fname, entries, slabs, nvalues, all);
        } catch (...) {
            error = std::current_exception();
        }
    }
    // The others wait for the root's outcome, so that a failed table ends every process alike.
    Parallel::agreeOnFailure(*comm, error, "TimeAveragedValuesCoProcessor planar table");
    if (root) UBLOG(logINFO, "TimeAveragedValuesCoProcessor::planarAverage() step: " << istep);
}

// Each record covers one slab within one block: six leading numbers, then nvalues sums. Sums are
// kept per block instead of per process, so that the root can add them in an order independent of
// how the blocks are distributed.
std::vector<double> TimeAveragedValuesCoProcessor::slabRecords(const std::vector<Slabs> &entries, int nvalues) const
{
    std::vector<double> records;
    std::vector<double> sums;
    std::vector<double> counts;
    double values[21];
    for (const Slabs &e : entries) {
        // An entry without slabs or with a level outside the local block list contributes no
        // records.
        if (e.count == 0 || e.level < 0 || e.level >= static_cast<int>(blocks.perLevel.size())) continue;
        for (const SPtr<Block3D> &block : blocks.perLevel[static_cast<std::size_t>(e.level)]) {
            if (!block || block->liesUnderFinerBlocks()) continue; // the finer blocks average that region
            const BlockData d(*block, options);
            if (!d.valid()) continue;
            sums.assign(static_cast<std::size_t>(e.count) * nvalues, 0.0);
            counts.assign(static_cast<std::size_t>(e.count), 0.0);
            // interior nodes only: a ghost node is another block's node
            forEachNode(d, 1, [&](int x1, int x2, int x3) {
                const Vector3D x = grid->getNodeCoordinates(block, x1, x2, x3);
                // The bounds in x1 and x2 are inclusive on both sides; the small tolerance keeps
                // nodes on a bound whose coordinate was rounded outward.
                if (x[0] < bounds[0] - 1e-11 || x[0] > bounds[3] + 1e-11 || x[1] < bounds[1] - 1e-11 ||
                    x[1] > bounds[4] + 1e-11)
                    return;
                // a node on a slab bound belongs to the upper slab, also after rounding
                const double s = std::floor((x[2] - e.z0) / e.dx + 1e-9);
                // Nodes below the first or above the last slab drop out here, before the
                // conversion to an unsigned index. For z0 = 0 and dx = 0.1 a node at 0.3 gives
                // 2.9999999999999996, which the added 1e-9 lifts to slab 3.
                if (s < 0.0 || s >= e.count) return;
                const std::size_t slab = static_cast<std::size_t>(s);
                const int n            = nodeValues(d, options, x1, x2, x3, values);
                for (int k = 0; k < n; ++k) {
                    if (!std::isfinite(values[k])) throwNotFinite(*block, x1, x2, x3);
                    // The values of a slab lie next to each other: with nvalues = 5, value 1 of
                    // slab 2 is at index 11.
                    sums[slab * nvalues + k] += values[k];
                }
                counts[slab] += 1.0;
            });
            for (int s = 0; s < e.count; ++s) {
                // Slabs without a node of this block are left out, so a record always has a count
                // above zero.
                if (counts[static_cast<std::size_t>(s)] == 0.0) continue;
                // The slab number runs through all entries, not just this one. The first five
                // numbers are the sorting key and the sixth is the count; writeTable reads these
                // positions and expects recordHeader to be their total, 6.
                records.insert(records.end(),
                               { static_cast<double>(e.first + s), static_cast<double>(e.level),
                                 static_cast<double>(block->getX3()), static_cast<double>(block->getX2()),
                                 static_cast<double>(block->getX1()), counts[static_cast<std::size_t>(s)] });
                records.insert(records.end(), sums.begin() + s * nvalues, sums.begin() + (s + 1) * nvalues);
            }
        }
    }
    return records;
}

void TimeAveragedValuesCoProcessor::writeTable(const std::string &fname, const std::vector<Slabs> &entries, int slabs,
                                               int nvalues, const std::vector<double> &records) const
{
    // The records are added in the order of slab and block, whatever process sent them, so that
    // the table does not depend on the partition.
    const std::size_t size = static_cast<std::size_t>(recordHeader + nvalues);
    std::vector<std::size_t> order;
    for (std::size_t r = 0; (r + 1) * size <= records.size(); ++r) order.push_back(r);
    // Only indexes are sorted, by slab, level and the block's x3, x2 and x1. A block yields at
    // most one record per slab, so no two keys are equal and the order is unique, even though
    // std::sort isn't stable. Floating-point addition depends on the order, so a fixed one gives
    // the same digits.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::lexicographical_compare(&records[a * size], &records[a * size] + 5, &records[b * size],
                                            &records[b * size] + 5);
    });
    std::vector<double> sums(static_cast<std::size_t>(slabs) * nvalues, 0.0);
    std::vector<double> counts(static_cast<std::size_t>(slabs), 0.0);
    for (std::size_t r : order) {
        const double *p        = &records[r * size];
        const std::size_t slab = static_cast<std::size_t>(p[0]);
        // Sums and node counts are added separately and divided at the end; averaging the block
        // means instead would give a block with few nodes too much weight.
        counts[slab] += p[5];
        for (int k = 0; k < nvalues; ++k) sums[slab * nvalues + k] += p[recordHeader + k];
    }

    std::ofstream ostr;
    TextFile::open(ostr, fname, std::ios_base::trunc);
    // The heading must follow the same option order as the values in the records.
    ostr << "z";
    if (options & Density) ostr << ";Rho;RhoF";
    if (options & Velocity) ostr << ";Vx;Vy;Vz";
    if (options & Fluctuations) ostr << ";Vxx;Vyy;Vzz;Vxy;Vxz;Vyz";
    if (options & Triplecorrelations) ostr << ";Vxxx;Vxxy;Vxxz;Vyyy;Vyyx;Vyyz;Vzzz;Vzzx;Vzzy;Vxyz";
    ostr << "\n";
    ostr.precision(15);
    for (const Slabs &e : entries)
        for (int s = 0; s < e.count; ++s) {
            const std::size_t slab = static_cast<std::size_t>(e.first + s);
            // A slab that received no node gets no row, which also avoids a division by zero.
            if (counts[slab] <= 0.0 || nvalues == 0) continue;
            // The first column is the middle of the slab: with z0 = 0 and dx = 0.1, slab 2 is
            // listed at 0.25.
            ostr << e.z0 + s * e.dx + 0.5 * e.dx;
            for (int k = 0; k < nvalues; ++k) ostr << ";" << sums[slab * nvalues + k] / counts[slab];
            ostr << "\n";
        }
    ostr.close();
    // The stream keeps errors of earlier writes, so one test after the close covers the whole
    // table; planarAverage passes the exception on to all processes.
    if (!ostr) throw UbException(UB_EXARGS, "couldn't write file " + fname);
}
