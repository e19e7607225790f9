#pragma once

#include <string>

#include "CoProcessors/CoProcessor.h"

class Communicator;
class IntegrateValuesHelper;

/// Mean density and velocity of the fluid in one box region at every due step: the root
/// appends "step;rho;vx;vy;vz;volume" lines to path.csv (the last column is the summed volume).
class TimeseriesCoProcessor final : public CoProcessor
{
public:
    /// Collective over the helper's processes; the root appends the header line.
    TimeseriesCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, SPtr<IntegrateValuesHelper> helper,
                          const std::string &path, SPtr<Communicator> comm);
    ~TimeseriesCoProcessor() override;

    void process(double step) override;
    /// Collective: the region's sums now, one line on the root.
    void collectData(double step);

private:
    SPtr<IntegrateValuesHelper> helper;
    SPtr<Communicator> comm;
    std::string fname;
};
