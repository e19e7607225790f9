/*
 * Supplies nodes with a boundary density taken from a list of functions of time and position. The
 * constructors bind the functions to this object's x1, x2, x3 and timeStep and test them once;
 * init with a time, or update, then picks the function in force. After that adaptBCForDirection
 * marks the links of a node, and adaptBC evaluates the chosen function and stores the density.
 * Until a time has been given no function is chosen, and no density is written.
 */
#include "BoundaryConditions/DensityBCAdapter.h"

#include <algorithm>
#include <limits>
#include <sstream>

#include "BoundaryConditions/BoundaryConditions.h"
#include "LBM/D3Q27System.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

DensityBCAdapter::DensityBCAdapter(const double &dens, const double &startTime, const double &endTime)
{
    densityFunctions.emplace_back(mu::Parser(), startTime, endTime);
    // The expression must be in place before init, which evaluates it.
    densityFunctions.back().setFunction(dens);
    init();
}

DensityBCAdapter::DensityBCAdapter(const BCFunction &densBC)
{
    densityFunctions.push_back(densBC);
    init();
}

DensityBCAdapter::DensityBCAdapter(const std::vector<BCFunction> &densBCs)
{
    densityFunctions = densBCs;
    init();
}

DensityBCAdapter::DensityBCAdapter(const mu::Parser &function, const double &startTime, const double &endTime)
{
    densityFunctions.emplace_back(function, startTime, endTime);
    init();
}

void DensityBCAdapter::init()
{
    x1 = x2 = x3 = timeStep = 0.0;
    densityFunction         = nullptr;
    try {
        for (BCFunction &f : densityFunctions) {
            // One function that varies in time or starts after 0 is enough to make the whole
            // adapter time dependent.
            if (!f.isConstantInTime()) flags |= TIMEDEPENDENT;
            // The parser keeps the addresses of these members, so values written to them later are
            // seen by the next evaluation without binding again.
            f.bindVariables(&timeStep, &x1, &x2, &x3);
            // The result is dropped. The trial run brings errors in an expression to light at
            // construction rather than in the middle of a simulation.
            f.evaluate(timeStep);
        }
    } catch (const mu::Parser::exception_type &e) {
        throw UbException(UB_EXARGS, BCFunction::parserErrorText(e));
    } catch (const UbException &) {
        // Passed on unchanged; the catch-all below would replace its message.
        throw;
    } catch (...) {
        throw UbException(UB_EXARGS, "unknown exception");
    }
}

void DensityBCAdapter::init(const D3Q27Interactor *const & /*interactor*/, const double &time)
{
    timeStep        = time;
    densityFunction = nullptr;
    // the values change until the last end of all functions
    double maxEnd = std::numeric_limits<double>::lowest();
    for (BCFunction &f : densityFunctions) {
        // With such a function the last end is never reached, so the adapter stays time dependent.
        if (BCFunction::isMarker(f.getEndTime(), BCFunction::INFTIMEDEPENDENT))
            maxEnd = std::numeric_limits<double>::max();
        // An INFCONST end is -10 and so loses to the start: start 5 with that end gives 5, the
        // time from which the value no longer changes. Two functions over 0 to 10 and 10 to 20
        // give 20.
        maxEnd = std::max({ maxEnd, f.getStartTime(), f.getEndTime() });
        // The first active function in list order wins: in the last example that is still the
        // first one at time 10. The pointer refers to an element of densityFunctions, so the
        // vector must not be resized while it is in use.
        if (!densityFunction && f.isActiveAt(time)) densityFunction = &f;
    }
    // The flag is only cleared here; going back to an earlier time does not set it again.
    if (time >= maxEnd - 1e-11) flags &= ~TIMEDEPENDENT;

    UBLOG(logDEBUG4, "D3Q27DensityBCAdapter::init(time="
                         << time << ") "
                         << ", rho= \"" << (densityFunction ? densityFunction->getExpression() : "-")
                         << "\", timedependant=" << (hasTimeDependence() ? "true" : "false"));
}

void DensityBCAdapter::update(const D3Q27Interactor *const &interactor, const double &time) { init(interactor, time); }

void DensityBCAdapter::adaptBCForDirection(const D3Q27Interactor & /*interactor*/, SPtr<BoundaryConditions> bc,
                                           const double & /*worldX1*/, const double & /*worldX2*/,
                                           const double & /*worldX3*/, const double &q, const int &fdirection,
                                           const double & /*time*/)
{
    // The flag goes to the direction pointing back from the wall, the distance stays under the
    // link's own direction.
    bc->setDensityBoundaryFlag(D3Q27System::INVDIR[fdirection], secondaryBcOption);
    bc->setQ((float)q, fdirection);
}

void DensityBCAdapter::adaptBC(const D3Q27Interactor &interactor, SPtr<BoundaryConditions> bc, const double &worldX1,
                               const double &worldX2, const double &worldX3, const double &time)
{
    setNodeDensity(interactor, bc, worldX1, worldX2, worldX3, time);
    bc->setBcAlgorithmType(algorithmType);
}

void DensityBCAdapter::setNodeDensity(const D3Q27Interactor & /*interactor*/, SPtr<BoundaryConditions> bc,
                                      const double &worldX1, const double &worldX2, const double &worldX3,
                                      const double &timestep)
{
    // Position and time must be written before evaluate, because the parser reads them through the
    // bound addresses. The argument of evaluate serves only to recognise a kept value and has to
    // equal timeStep.
    x1       = worldX1;
    x2       = worldX2;
    x3       = worldX3;
    timeStep = timestep;
    // Without an active function the record keeps the density it had.
    if (!densityFunction) return;
    try {
        bc->setBoundaryDensity((float)densityFunction->evaluate(timestep));
    } catch (const mu::Parser::exception_type &e) {
        throw UbException(UB_EXARGS, BCFunction::parserErrorText(e));
    } catch (const UbException &) {
        throw;
    } catch (...) {
        throw UbException(UB_EXARGS, "unknown exception");
    }
}

// Uses the function chosen by the last init or update, even if another one would be active at t.
// It also overwrites the bound position and time.
double DensityBCAdapter::getDensity(const double &px1, const double &px2, const double &px3, const double &t)
{
    x1       = px1;
    x2       = px2;
    x3       = px3;
    timeStep = t;
    // Here a missing function gives 0, whereas setNodeDensity leaves its record alone.
    if (!densityFunction) return 0.0;
    try {
        return densityFunction->evaluate(t);
    } catch (const mu::Parser::exception_type &e) {
        throw UbException(UB_EXARGS, BCFunction::parserErrorText(e));
    }
}

std::string DensityBCAdapter::toString()
{
    std::stringstream info;
    info << "D3Q27DensityBCAdapter:\n";
    info << " #dens-functions = " << (int)densityFunctions.size() << std::endl;
    info << " protected variables: x1, x2, x3, t" << std::endl;
    for (std::size_t i = 0; i < densityFunctions.size(); ++i) {
        info << "\n   dens-function nr." << i << ":" << std::endl;
        info << densityFunctions[i].toString() << std::endl;
    }
    return info.str();
}
