/*
 * Steers the mean x1 velocity of a region by correcting a body force at each due step. The
 * constructor derives the gains, lets the root read a saved state and shares it. process then
 * calls collectData, where the root alone runs the controller before the new force goes to all
 * processes. The root saves its error history with the force, so a later run can continue from it.
 */
#include "CoProcessors/AdjustForcingCoProcessor.h"

#include <cmath>
#include <fstream>
#include <iomanip>
#include <limits>
#include <sstream>
#include <vector>

#include <muParser.h>

#include "CoProcessors/IntegrateValuesHelper.h"
#include "CoProcessors/TextFile.h"
#include "Grid/Grid3D.h"
#include "Parallel/Communicator.h"
#include "Visitors/SetForcingBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"

AdjustForcingCoProcessor::AdjustForcingCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s, const std::string &p,
                                                   SPtr<IntegrateValuesHelper> region, double vTarget,
                                                   SPtr<Communicator> c)
    : CoProcessor(g, s), integrateValues(region), comm(c), vx1Target(vTarget), root(c->isRoot()), path(p)
{
    // The gains follow from T alone, which must not be zero because it divides here and in
    // collectData. For T = 100: Ku = 0.03, Tu = 300, Tn = 150 and Tv = 36, so Kp = 0.018, Ki =
    // 0.00012 and Kd = 0.648.
    T               = scheduler->getMaxStep();
    const double Ku = 3.0 / T, Tu = 3.0 * T;
    const double Tn = 0.5 * Tu, Tv = 0.12 * Tu;
    Kp = 0.6 * Ku;
    Ki = Kp / Tn;
    Kd = Kp * Tv;

    // status (0 nothing read, 1 read, -1 unusable), force, error sum, last error
    std::vector<double> state{ 0.0, 0.0, 0.0, 0.0 };
    // a restarted grid stands at its checkpoint's step: the state of that step, not the latest
    const double restartStep = grid->getTimeStep();
    const std::string source = restartStep > 0.0 ? stepsFile() : path + "/forcing/forcing.cfg";
    if (root) {
        std::ofstream csv;
        TextFile::open(csv, path + "/forcing/forcing.csv");
        csv << "step;volume;vx1average;forcing\n";
        TextFile::close(csv, path + "/forcing/forcing.csv");
        if (restartStep > 0.0)
            state = stateAt(restartStep);
        else
            state = readState(path + "/forcing/forcing.cfg");
    }
    // The check follows the broadcast so that all processes see the same status and throw
    // together; a throw on the root before it would leave the others waiting.
    comm->broadcast(state);
    if (state[0] < 0.0)
        throw UbException(UB_EXARGS, "AdjustForcingCoProcessor: " + source + " does not hold a usable state" +
                                         (restartStep > 0.0 ? " of step " + UbSystem::toString(restartStep) : ""));
    if (state[0] > 0.0) {
        forcing   = state[1];
        errorSum  = state[2];
        lastError = state[3];
        applyForcing();
    }
}

AdjustForcingCoProcessor::~AdjustForcingCoProcessor() = default;

std::string AdjustForcingCoProcessor::stepsFile() const { return path + "/forcing/forcing_steps.cfg"; }

std::vector<double> AdjustForcingCoProcessor::readState(const std::string &name)
{
    std::vector<double> state{ 0.0, 0.0, 0.0, 0.0 };
    std::ifstream in(name);
    // A file that cannot be opened keeps status 0 and the controller starts from zero force, while
    // an opened file with unreadable or non-finite numbers gives -1.
    if (!in) return state;
    in >> state[1] >> state[2] >> state[3];
    const bool finite = std::isfinite(state[1]) && std::isfinite(state[2]) && std::isfinite(state[3]);
    state[0]          = in && finite ? 1.0 : -1.0;
    return state;
}

std::vector<double> AdjustForcingCoProcessor::stateAt(double step) const
{
    // the latest step up to `step`; of equal steps the last line, since a run restarted earlier
    // appends its own steps after those of the run that it left
    std::vector<double> state{ 0.0, 0.0, 0.0, 0.0 };
    double found = -std::numeric_limits<double>::max();
    std::ifstream in(stepsFile());
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        double at = 0.0, f = 0.0, sum = 0.0, last = 0.0;
        fields >> at >> f >> sum >> last;
        // One malformed line makes the whole file unusable, even when its step lies after the
        // requested one.
        if (!fields || !std::isfinite(at) || !std::isfinite(f) || !std::isfinite(sum) || !std::isfinite(last))
            return { -1.0, 0.0, 0.0, 0.0 };
        // With step 250 and lines for 100, 200, 300 and again 200, the 300 is passed over and the
        // second 200 replaces the first, because >= lets equal steps win.
        if (at <= step && at >= found) {
            found = at;
            state = { 1.0, f, sum, last };
        }
    }
    return state;
}

void AdjustForcingCoProcessor::process(double step)
{
    if (scheduler->isDue(step)) collectData(step);
}

void AdjustForcingCoProcessor::applyForcing()
{
    mu::Parser fx1, fx2, fx3;
    fx1.SetExpr("Fx1");
    fx1.DefineConst("Fx1", forcing);
    fx2.SetExpr("0.0");
    fx3.SetExpr("0.0");
    SetForcingBlockVisitor forcingVisitor(fx1, fx2, fx3);
    grid->accept(forcingVisitor);
}

void AdjustForcingCoProcessor::writeState(double step) const
{
    std::ofstream out;
    TextFile::open(out, path + "/forcing/forcing.cfg", std::ios_base::trunc);
    // max_digits10 digits let a double survive the trip through text unchanged, so a restart
    // continues with the exact values.
    out << std::setprecision(std::numeric_limits<double>::max_digits10) << forcing << " " << errorSum << " "
        << lastError;
    TextFile::close(out, path + "/forcing/forcing.cfg");
    std::ofstream steps;
    TextFile::open(steps, stepsFile());
    steps << std::setprecision(std::numeric_limits<double>::max_digits10) << step << " " << forcing << " " << errorSum
          << " " << lastError << "\n";
    TextFile::close(steps, stepsFile());
}

void AdjustForcingCoProcessor::collectData(double step)
{
    integrateValues->calculateMQ();
    if (root) {
        cellsVolume = integrateValues->getVolumeSum();
        if (cellsVolume > 0.0) {
            vx1Average = integrateValues->getVx1Sum() / cellsVolume;
            error      = vx1Target - vx1Average;
            errorSum += error;
            // lastError still holds the previous error here and may be replaced only afterwards.
            // With T = 100, a target of 0.1 and a first average of 0.08, error and errorSum are
            // 0.02 and the correction is 0.00036 + 0.00024 + 0.0001296 = 0.0007296.
            correction = Kp * error + Ki * T * errorSum + Kd * (error - lastError) / T;
            lastError  = error;
            forcing += correction;
        }
    }
    comm->broadcast(forcing);
    applyForcing();
    if (!root) return;
    // the state after the update: a restart from this step goes on with the same controller
    writeState(step);
    std::ofstream csv;
    TextFile::open(csv, path + "/forcing/forcing.csv");
    csv << static_cast<int>(step) << ";" << cellsVolume << ";" << vx1Average << "; " << forcing << "; " << error << "; "
        << errorSum << "; " << correction << "\n";
    TextFile::close(csv, path + "/forcing/forcing.csv");
}
