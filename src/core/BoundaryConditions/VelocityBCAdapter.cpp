/*
 * Gives boundary nodes a velocity from up to three lists of time-limited functions, one list per
 * component. The constructors fill the lists and call init(), which binds the functions' variables
 * to members of this object. init(interactor, time) or update() then picks the active function of
 * each component, and only after that do adaptBC() and getVelocity() have something to evaluate.
 * Evaluation goes through the shared members x1, x2, x3 and timeStep, which therefore must be set
 * first.
 */
#include "BoundaryConditions/VelocityBCAdapter.h"

#include <algorithm>
#include <limits>
#include <sstream>

#include "BoundaryConditions/BoundaryConditions.h"
#include "LBM/D3Q27System.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

namespace
{
// Starts from an empty parser, which setFunction() replaces by the fixed value; the time window
// stays.
BCFunction constantFunction(double value, double startTime, double endTime)
{
    BCFunction f(mu::Parser(), startTime, endTime);
    f.setFunction(value);
    return f;
}

// The expression is only handed to the parser here; its variables are bound later, in init().
BCFunction expressionFunction(const std::string &expression, double startTime, double endTime)
{
    mu::Parser p;
    p.SetExpr(expression);
    return BCFunction(p, startTime, endTime);
}

// An end time equal to the lowest double marks a component without a function. The exact
// comparison is meant for this marker, not for computed times.
bool isAbsent(const BCFunction &f) { return f.getEndTime() == std::numeric_limits<double>::lowest(); }

std::string expressionOf(const BCFunction *f) { return f ? f->getExpression() : std::string("-"); }
} // namespace

// Each selected component gets its own copy of the function. A component not selected keeps an
// empty list, so its function pointer stays null and setNodeVelocity() does not touch it.
VelocityBCAdapter::VelocityBCAdapter(const bool &vx1, const bool &vx2, const bool &vx3, const BCFunction &velVxBC)
{
    if (vx1) vx1Functions.push_back(velVxBC);
    if (vx2) vx2Functions.push_back(velVxBC);
    if (vx3) vx3Functions.push_back(velVxBC);
    init();
}

VelocityBCAdapter::VelocityBCAdapter(const BCFunction &velVxBC, bool vx1, bool vx2, bool vx3)
    : VelocityBCAdapter(vx1, vx2, vx3, velVxBC)
{}

VelocityBCAdapter::VelocityBCAdapter(const bool &vx1, const bool &vx2, const bool &vx3, const mu::Parser &function,
                                     const double &startTime, const double &endTime)
    : VelocityBCAdapter(vx1, vx2, vx3, BCFunction(function, startTime, endTime))
{}

// The three expressions may differ, but they share one time window.
VelocityBCAdapter::VelocityBCAdapter(const bool &vx1, const bool &vx2, const bool &vx3, const mu::Parser &function1,
                                     const mu::Parser &function2, const mu::Parser &function3, const double &startTime,
                                     const double &endTime)
{
    if (vx1) vx1Functions.emplace_back(function1, startTime, endTime);
    if (vx2) vx2Functions.emplace_back(function2, startTime, endTime);
    if (vx3) vx3Functions.emplace_back(function3, startTime, endTime);
    init();
}

VelocityBCAdapter::VelocityBCAdapter(const bool &vx1, const bool &vx2, const bool &vx3,
                                     const std::string &functionstring, const double &startTime, const double &endTime)
{
    if (vx1) vx1Functions.push_back(expressionFunction(functionstring, startTime, endTime));
    if (vx2) vx2Functions.push_back(expressionFunction(functionstring, startTime, endTime));
    if (vx3) vx3Functions.push_back(expressionFunction(functionstring, startTime, endTime));
    init();
}

// Components carrying the absent marker are left out, so their lists stay empty.
VelocityBCAdapter::VelocityBCAdapter(const BCFunction &vx1BC, const BCFunction &vx2BC, const BCFunction &vx3BC)
{
    if (!isAbsent(vx1BC)) vx1Functions.push_back(vx1BC);
    if (!isAbsent(vx2BC)) vx2Functions.push_back(vx2BC);
    if (!isAbsent(vx3BC)) vx3Functions.push_back(vx3BC);
    init();
}

// The order inside a list matters: where time windows overlap, chooseActive() takes the earlier
// entry.
VelocityBCAdapter::VelocityBCAdapter(const std::vector<BCFunction> &vx1BCs, const std::vector<BCFunction> &vx2BCs,
                                     const std::vector<BCFunction> &vx3BCs)
    : vx1Functions(vx1BCs), vx2Functions(vx2BCs), vx3Functions(vx3BCs)
{
    init();
}

// All three components get a function, even for a value of 0, so while active a 0 is written to
// the record, unlike a component without a function.
VelocityBCAdapter::VelocityBCAdapter(const double &vx1, const double &vx1StartTime, const double &vx1EndTime,
                                     const double &vx2, const double &vx2StartTime, const double &vx2EndTime,
                                     const double &vx3, const double &vx3StartTime, const double &vx3EndTime)
{
    vx1Functions.push_back(constantFunction(vx1, vx1StartTime, vx1EndTime));
    vx2Functions.push_back(constantFunction(vx2, vx2StartTime, vx2EndTime));
    vx3Functions.push_back(constantFunction(vx3, vx3StartTime, vx3EndTime));
    init();
}

VelocityBCAdapter::VelocityBCAdapter(const std::string &vx1Expression, const double &vx1StartTime,
                                     const double &vx1EndTime, const std::string &vx2Expression,
                                     const double &vx2StartTime, const double &vx2EndTime,
                                     const std::string &vx3Expression, const double &vx3StartTime,
                                     const double &vx3EndTime)
{
    if (!vx1Expression.empty()) vx1Functions.push_back(expressionFunction(vx1Expression, vx1StartTime, vx1EndTime));
    if (!vx2Expression.empty()) vx2Functions.push_back(expressionFunction(vx2Expression, vx2StartTime, vx2EndTime));
    if (!vx3Expression.empty()) vx3Functions.push_back(expressionFunction(vx3Expression, vx3StartTime, vx3EndTime));
    init();
}

// Prepares one list: records time dependence, binds the variables and evaluates each function
// once, so that a faulty expression fails here and not at the first node.
void VelocityBCAdapter::initFunctions(std::vector<BCFunction> &functions)
{
    for (BCFunction &f : functions) {
        // One function that varies in time is enough to set the bit for the whole adapter; it is
        // not cleared here.
        if (!f.isConstantInTime()) flags |= TIMEDEPENDENT;
        f.bindVariables(&timeStep, &x1, &x2, &x3);
        f.evaluate(timeStep);
    }
}

// Has to run after every change of the lists, because new functions are not yet bound to this
// object's variables.
void VelocityBCAdapter::init()
{
    // Cleared first, since initFunctions() can only add the bit.
    flags &= ~TIMEDEPENDENT;
    x1 = x2 = x3 = timeStep = 0.0;
    // The pointers refer to elements of the lists and may be outdated after a change;
    // init(interactor, time) chooses them anew.
    vx1Function = vx2Function = vx3Function = nullptr;
    try {
        initFunctions(vx1Functions);
        initFunctions(vx2Functions);
        initFunctions(vx3Functions);
    } catch (const mu::Parser::exception_type &e) {
        throw UbException(UB_EXARGS, BCFunction::parserErrorText(e));
    } catch (const UbException &) {
        // Passed on as it is, or the handler below would replace its message by "unknown
        // exception".
        throw;
    } catch (...) {
        throw UbException(UB_EXARGS, "unknown exception");
    }
}

// Returns the first function active at the time, or null, and raises maxEnd to the latest time
// found. maxEnd is carried through the calls for all three components: windows ending at 10, 20
// and 15 leave it at 20.
BCFunction *VelocityBCAdapter::chooseActive(std::vector<BCFunction> &functions, double time, double &maxEnd)
{
    BCFunction *active = nullptr;
    for (BCFunction &f : functions) {
        // A function with this marker has no last end, so the limit becomes the largest double and
        // the bit is not cleared at ordinary times.
        if (BCFunction::isMarker(f.getEndTime(), BCFunction::INFTIMEDEPENDENT))
            maxEnd = std::numeric_limits<double>::max();
        // The start counts too, so an end time that is a marker below the start cannot pull the
        // limit under the start.
        maxEnd = std::max({ maxEnd, f.getStartTime(), f.getEndTime() });
        // The loop goes on after a hit, because maxEnd needs the later functions as well.
        if (!active && f.isActiveAt(time)) active = &f;
    }
    return active;
}

// Selects the functions for the given time. The pointers stay valid only as long as the lists are
// not changed.
void VelocityBCAdapter::init(const D3Q27Interactor *const & /*interactor*/, const double &time)
{
    timeStep = time;
    // the values change until the last end of all functions of all components
    double maxEnd = std::numeric_limits<double>::lowest();
    vx1Function   = chooseActive(vx1Functions, time, maxEnd);
    vx2Function   = chooseActive(vx2Functions, time, maxEnd);
    vx3Function   = chooseActive(vx3Functions, time, maxEnd);
    // The small tolerance absorbs rounding in the time. With a last end of 20 the bit stays at
    // time 19 and is cleared at time 20; with three empty lists it is cleared at once. In this
    // class only init() without arguments sets it again.
    if (time >= maxEnd - 1e-11) flags &= ~TIMEDEPENDENT;

    UBLOG(logDEBUG4,
          "D3Q27VelocityBCAdapter::init(time=" << time << ") "
                                               << ", vx1= \"" << expressionOf(vx1Function) << "\""
                                               << ", vx2= \"" << expressionOf(vx2Function) << "\""
                                               << ", vx3= \"" << expressionOf(vx3Function) << "\""
                                               << ", timedependent=" << (hasTimeDependence() ? "true" : "false"));
}

// Repeats the selection, so that a function whose window has ended gives way to the next one.
void VelocityBCAdapter::update(const D3Q27Interactor *const &interactor, const double &time) { init(interactor, time); }

void VelocityBCAdapter::adaptBCForDirection(const D3Q27Interactor & /*interactor*/, SPtr<BoundaryConditions> bc,
                                            const double & /*worldX1*/, const double & /*worldX2*/,
                                            const double & /*worldX3*/, const double &q, const int &fdirection,
                                            const double & /*time*/)
{
    // Flag and distance are stored under opposite directions: a link along fdirection is flagged
    // at its inverse, while q stays at fdirection.
    bc->setVelocityBoundaryFlag(D3Q27System::INVDIR[fdirection], secondaryBcOption);
    bc->setQ((float)q, fdirection);
}

// Uses the functions chosen by the last init(interactor, time); the time passed here does not
// change that choice.
void VelocityBCAdapter::adaptBC(const D3Q27Interactor &interactor, SPtr<BoundaryConditions> bc, const double &worldX1,
                                const double &worldX2, const double &worldX3, const double &time)
{
    setNodeVelocity(interactor, bc, worldX1, worldX2, worldX3, time);
    bc->setBcAlgorithmType(algorithmType);
}

void VelocityBCAdapter::setNodeVelocity(const D3Q27Interactor & /*interactor*/, SPtr<BoundaryConditions> bc,
                                        const double &worldX1, const double &worldX2, const double &worldX3,
                                        const double &timestep)
{
    // The functions read the position through pointers to these members, so they must be set
    // before evaluate() is called.
    x1       = worldX1;
    x2       = worldX2;
    x3       = worldX3;
    timeStep = timestep;
    try {
        // Without an active function the component already in the record is kept. Values are
        // narrowed to float for the record.
        if (vx1Function) bc->setBoundaryVelocityX1((float)vx1Function->evaluate(timestep));
        if (vx2Function) bc->setBoundaryVelocityX2((float)vx2Function->evaluate(timestep));
        if (vx3Function) bc->setBoundaryVelocityX3((float)vx3Function->evaluate(timestep));
    } catch (const mu::Parser::exception_type &e) {
        throw UbException(UB_EXARGS, BCFunction::parserErrorText(e));
    } catch (const UbException &) {
        throw;
    } catch (...) {
        throw UbException(UB_EXARGS, "unknown exception");
    }
}

// Evaluates the chosen functions at a free point, giving 0 for a component without one. It also
// overwrites the shared position and time, and t does not select other functions.
UbTupleDouble3 VelocityBCAdapter::getVelocity(const double &px1, const double &px2, const double &px3, const double &t)
{
    x1       = px1;
    x2       = px2;
    x3       = px3;
    timeStep = t;
    try {
        return UbTupleDouble3(vx1Function ? vx1Function->evaluate(t) : 0.0,
                              vx2Function ? vx2Function->evaluate(t) : 0.0,
                              vx3Function ? vx3Function->evaluate(t) : 0.0);
    } catch (const mu::Parser::exception_type &e) {
        throw UbException(UB_EXARGS, BCFunction::parserErrorText(e));
    }
}

// Replaces all functions by three constants. Afterwards no function is active until
// init(interactor, time) or update() runs; up to then getVelocity() gives 0 and setNodeVelocity()
// writes no velocity.
void VelocityBCAdapter::setNewVelocities(const double &vx1, const double &vx1StartTime, const double &vx1EndTime,
                                         const double &vx2, const double &vx2StartTime, const double &vx2EndTime,
                                         const double &vx3, const double &vx3StartTime, const double &vx3EndTime)
{
    vx1Functions.clear();
    vx2Functions.clear();
    vx3Functions.clear();
    // Resets the pointers that still refer to the removed functions, before the lists are filled
    // again.
    init();
    vx1Functions.push_back(constantFunction(vx1, vx1StartTime, vx1EndTime));
    vx2Functions.push_back(constantFunction(vx2, vx2StartTime, vx2EndTime));
    vx3Functions.push_back(constantFunction(vx3, vx3StartTime, vx3EndTime));
    // Binds and checks the new functions and sets the time-dependence bit for them.
    init();
}

std::string VelocityBCAdapter::toString()
{
    std::stringstream info;
    info << "D3Q27VelocityBCAdapter:\n";
    info << " #vx1-functions = " << (int)vx1Functions.size() << std::endl;
    info << " #vx2-functions = " << (int)vx2Functions.size() << std::endl;
    info << " #vx3-functions = " << (int)vx3Functions.size() << std::endl;
    info << " protected variables: x1, x2, x3, t" << std::endl;
    const std::vector<BCFunction> *lists[3] = { &vx1Functions, &vx2Functions, &vx3Functions };
    // Components are printed from 1 (vx1 to vx3), the functions within each list from 0.
    for (int k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < lists[k]->size(); ++i) {
            info << "\n   vx" << k + 1 << "-function nr." << i << ":" << std::endl;
            info << (*lists[k])[i].toString() << std::endl;
        }
    return info.str();
}
