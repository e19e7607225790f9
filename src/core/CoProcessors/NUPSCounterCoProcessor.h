#pragma once

#include <functional>

#include "CoProcessors/CoProcessor.h"

class Communicator;

/// Reports node updates per second at its due steps (root only): in total, per process and
/// per thread, and the wall-clock time since the previous report.
class NUPSCounterCoProcessor final : public CoProcessor
{
public:
    using Clock = std::function<double()>;

    NUPSCounterCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, int numOfThreads, SPtr<Communicator> comm);
    /// With a clock of its own (seconds), e.g. for tests; the default is the MPI wall clock.
    NUPSCounterCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, int numOfThreads, SPtr<Communicator> comm,
                           Clock clock);
    ~NUPSCounterCoProcessor() override;

    void process(double step) override;
    //! counts steps only
    bool readsGhostLayersAt(double /*step*/) override { return false; }
    void collectData(double step);

    double getNodesPerGrid() const { return nupsStep; }
    double getNodesPerProcess() const { return nup; }

private:
    Clock clock;
    bool measuring{ false };
    double start{ 0.0 };
    int numOfThreads;
    double nup{ 0.0 };
    double nupsStep{ 0.0 };
    double nupsPrevStep{ 0.0 };
    SPtr<Communicator> comm;
};
