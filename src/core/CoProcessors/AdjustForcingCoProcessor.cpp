#include "CoProcessors/AdjustForcingCoProcessor.h"

#include <cmath>
#include <fstream>
#include <iomanip>
#include <limits>
#include <vector>

#include <muParser.h>

#include "CoProcessors/IntegrateValuesHelper.h"
#include "CoProcessors/TextFile.h"
#include "Grid/Grid3D.h"
#include "Parallel/Communicator.h"
#include "Visitors/SetForcingBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbScheduler.h"

AdjustForcingCoProcessor::AdjustForcingCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s, const std::string &p,
                                                   SPtr<IntegrateValuesHelper> region, double vTarget,
                                                   SPtr<Communicator> c)
    : CoProcessor(g, s), integrateValues(region), comm(c), vx1Target(vTarget), root(c->isRoot()), path(p)
{
    T               = scheduler->getMaxStep();
    const double Ku = 3.0 / T, Tu = 3.0 * T;
    const double Tn = 0.5 * Tu, Tv = 0.12 * Tu;
    Kp = 0.6 * Ku;
    Ki = Kp / Tn;
    Kd = Kp * Tv;

    // status (0 nothing read, 1 read, -1 unusable), force, error sum, last error
    std::vector<double> state{ 0.0, 0.0, 0.0, 0.0 };
    if (root) {
        std::ofstream csv;
        TextFile::open(csv, path + "/forcing/forcing.csv");
        csv << "step;volume;vx1average;forcing\n";
        std::ifstream in(path + "/forcing/forcing.cfg");
        if (in) {
            in >> state[1] >> state[2] >> state[3];
            const bool finite = std::isfinite(state[1]) && std::isfinite(state[2]) && std::isfinite(state[3]);
            state[0]          = in && finite ? 1.0 : -1.0;
        }
    }
    comm->broadcast(state);
    if (state[0] < 0.0)
        throw UbException(UB_EXARGS, "AdjustForcingCoProcessor: " + path +
                                         "/forcing/forcing.cfg does not hold three finite numbers");
    if (state[0] > 0.0) {
        forcing   = state[1];
        errorSum  = state[2];
        lastError = state[3];
        applyForcing();
    }
}

AdjustForcingCoProcessor::~AdjustForcingCoProcessor() = default;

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

void AdjustForcingCoProcessor::writeState() const
{
    std::ofstream out;
    TextFile::open(out, path + "/forcing/forcing.cfg", std::ios_base::trunc);
    out << std::setprecision(std::numeric_limits<double>::max_digits10) << forcing << " " << errorSum << " "
        << lastError;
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
            correction = Kp * error + Ki * T * errorSum + Kd * (error - lastError) / T;
            lastError  = error;
            forcing += correction;
        }
    }
    comm->broadcast(forcing);
    applyForcing();
    if (!root) return;
    // the state after the update: a restart from this step goes on with the same controller
    writeState();
    std::ofstream csv;
    TextFile::open(csv, path + "/forcing/forcing.csv");
    csv << static_cast<int>(step) << ";" << cellsVolume << ";" << vx1Average << "; " << forcing << "; " << error << "; "
        << errorSum << "; " << correction << "\n";
}
