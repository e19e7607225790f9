#pragma once

#include <string>
#include <vector>

#include "CoProcessors/CoProcessor.h"
#include "LBM/D3Q27System.h"
#include "basics/utilities/UbTuple.h"

class Communicator;
class D3Q27Interactor;
class GbCuboid3D;

/// Time-averaged density at the boundary nodes of registered walls inside a cuboid: every due
/// step adds each node's density to a sum kept on the root; the call at the schedule's last end
/// writes the sums divided by the number of samples as path<step>.csv (x1;x2;x3;rho), as points
/// path<step> and as the raw sums path<step>.bin (x1, x2, x3, sum per node); the sums are also
/// stored at the steps of a checkpoint schedule, so that a run restarted inside the window
/// continues them.
class PressureCoefficientCoProcessor final : public CoProcessor
{
public:
    PressureCoefficientCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, SPtr<GbCuboid3D> cuboid,
                                   const std::string &path, SPtr<Communicator> comm);
    ~PressureCoefficientCoProcessor() override;

    /// Collective at due steps.
    void process(double step) override;
    void addInteractor(SPtr<D3Q27Interactor> interactor);
    /// At the steps of s (the checkpoints' schedule, which is asked and not advanced) the root
    /// stores the raw sums as path<step>.bin, from which readValues(step) continues a restart.
    void setCheckpointSchedule(SPtr<UbScheduler> s) { checkpointSchedule = s; }
    /// Collective: one sample, and the output when step is the last end.
    void collectData(double step);
    /// Root: loads the sums of path<step>.bin; the next sample matches them to its nodes by
    /// position and refuses sums of other nodes. The number of samples in them is taken as the due
    /// steps of this schedule from step 1 to step, the steps that a run from step 0 sampled.
    void readValues(int step);

protected:
    void calculateRho();
    void writeValues(int step);
    /// Root: the raw sums as path<step>.bin.
    void writeSums(int step) const;
    /// Root: the restored sums in the order of the nodes gathered now, matched by position (a
    /// restart on another partition gathers them in another order).
    void matchRestoredNodes(const std::vector<double> &gathered);

private:
    using CalcMacrosFct = void (*)(const LBMReal *const &, LBMReal &, LBMReal &, LBMReal &, LBMReal &);

    SPtr<GbCuboid3D> plane;
    std::string path;
    SPtr<Communicator> comm;
    std::vector<SPtr<D3Q27Interactor>> interactors;
    std::vector<UbTupleFloat3> nodes;
    std::vector<std::string> datanames;
    std::vector<std::vector<double>> data;
    std::vector<double> outValues;
    double tStart{ 0.0 };
    double tEnd{ 0.0 };
    double samples{ 0.0 };
    CalcMacrosFct calcMacros{ nullptr };
    SPtr<UbScheduler> checkpointSchedule;
    bool restored{ false };
};
