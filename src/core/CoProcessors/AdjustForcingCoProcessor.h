#pragma once

#include <string>
#include <vector>

#include "CoProcessors/CoProcessor.h"

class Communicator;
class IntegrateValuesHelper;

/// A PID controller of the body force in x1 that drives the mean vx1 of a region to a target.
/// At every due step the root updates the force from the region's mean (gains from the largest
/// schedule interval T: Kp = 1.8/T, Ki = Kp/(1.5 T), Kd = 0.36 T Kp), every process sets it on its
/// kernels, and the root appends a row to path/forcing/forcing.csv, writes the controller's
/// state (force, error sum, last error) to path/forcing/forcing.cfg and appends it with the step
/// to path/forcing/forcing_steps.cfg. A new controller sets the state it reads on the kernels: on
/// a grid restarted at step n (grid time step n > 0) the last state of a step up to n from
/// forcing_steps.cfg, so that a restart from any checkpoint goes on as the run did from there;
/// on a grid at step 0 the latest state of forcing.cfg.
class AdjustForcingCoProcessor final : public CoProcessor
{
public:
    /// Collective. Throws on every process when the state file holds values that are not finite.
    AdjustForcingCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, const std::string &path,
                             SPtr<IntegrateValuesHelper> integrateValues, double vTarget, SPtr<Communicator> comm);
    ~AdjustForcingCoProcessor() override;

    void process(double step) override;
    /// Collective: one controller update with the region's mean now. A region without fluid
    /// leaves the force as it is.
    void collectData(double step);

    double getForcing() const { return forcing; }

private:
    void applyForcing();
    void writeState(double step) const;
    std::string stepsFile() const;
    //! status (0 nothing read, 1 read, -1 unusable), force, error sum, last error
    static std::vector<double> readState(const std::string &name);
    std::vector<double> stateAt(double step) const;

    SPtr<IntegrateValuesHelper> integrateValues;
    SPtr<Communicator> comm;
    double vx1Target;
    double forcing{ 0.0 };
    double cellsVolume{ 0.0 };
    double vx1Average{ 0.0 };
    bool root{ false };
    double T, Kp, Ki, Kd;
    double error{ 0.0 };
    double correction{ 0.0 };
    double errorSum{ 0.0 };
    double lastError{ 0.0 };
    std::string path;
};
