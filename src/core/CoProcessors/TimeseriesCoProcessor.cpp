/*
 * Appends one line of region means to a text file at each due step. The constructor lets the root
 * write the column names first, so they precede the values; process then passes due steps to
 * collectData, where the helper sums over the region and the root divides by the volume.
 */
#include "CoProcessors/TimeseriesCoProcessor.h"

#include <fstream>

#include "CoProcessors/IntegrateValuesHelper.h"
#include "CoProcessors/TextFile.h"
#include "Parallel/Communicator.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"

TimeseriesCoProcessor::TimeseriesCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s, SPtr<IntegrateValuesHelper> h,
                                             const std::string &path, SPtr<Communicator> c)
    : CoProcessor(g, s), helper(h), comm(c), fname(path + ".csv")
{
    if (comm->getProcessID() == comm->getRoot()) {
        std::ofstream out;
        TextFile::open(out, fname);
        out << "step;rho;vx;vy;vz;volume\n";
        TextFile::close(out, fname);
    }
    UBLOG(logDEBUG1, "TimeseriesWriterCoProcessor::fname:" << fname);
    UBLOG(logDEBUG1, "TimeseriesWriterCoProcessor::Constructor:end");
}

TimeseriesCoProcessor::~TimeseriesCoProcessor() = default;

void TimeseriesCoProcessor::process(double step)
{
    if (scheduler->isDue(step)) collectData(step);
}

void TimeseriesCoProcessor::collectData(double step)
{
    // Must stay ahead of the root test: the summation is collective, so every process has to take
    // part although only the root uses the result below.
    helper->calculateMQ();
    UBLOG(logDEBUG3, "TimeseriesWriterCoProcessor::update:" << step);
    if (comm->getProcessID() != comm->getRoot()) return;
    const double volume = helper->getVolumeSum();
    std::ofstream out;
    TextFile::open(out, fname);
    out << static_cast<int>(step) << ";" << helper->getRhoSum() / volume << ";" << helper->getVx1Sum() / volume << ";"
        << helper->getVx2Sum() / volume << ";" << helper->getVx3Sum() / volume << ";" << volume << "\n";
    TextFile::close(out, fname);
}
