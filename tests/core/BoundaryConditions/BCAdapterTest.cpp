/*
 * Drives BCFunction and the density, velocity and no-slip adapters, and pins which function acts
 * at a given time, what lands in a BoundaryConditions record and which texts come out. The usual
 * path is to build functions over time intervals, let init or update choose the active ones for a
 * time, and then call adaptBC, which evaluates them at a position and stores the results. Moving
 * on in time takes another update before the next adaptBC. The interactor arguments are mere
 * placeholders.
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "BoundaryConditions/BCFunction.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "BoundaryConditions/DensityBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NonEqDensityBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAdapter.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "LBM/D3Q27System.h"
#include "basics/utilities/UbLogger.h"
#include "support/ThrownMessage.h"

namespace
{
// the adapters take the interactor only as context
const D3Q27Interactor &noInteractor() { return *reinterpret_cast<const D3Q27Interactor *>(alignof(std::max_align_t)); }
const D3Q27Interactor *const nullInteractor = nullptr;

// SetExpr only stores the text. x1, x2, x3 and t are not defined here, so an expression such as
// t*2 cannot be evaluated until an adapter has bound them.
mu::Parser parser(const std::string &expr)
{
    mu::Parser p;
    p.SetExpr(expr);
    return p;
}

BCFunction constant(double value, double start, double end)
{
    BCFunction f(mu::Parser(), start, end);
    f.setFunction(value);
    return f;
}

} // namespace

TEST(BCFunctionTest, ConstantsAndText)
{
    BCFunction f(mu::Parser(), 0.0, BCFunction::INFCONST);
    f.setFunction(0.1);
    EXPECT_EQ(f.getExpression(), "0.1");
    EXPECT_EQ(f.toString(), "start=0, end=inf. const.\nexpr=0.1\nwith constants: _e=2.71828, _pi=3.14159, ");
    f.setFunction(1e-7);
    EXPECT_EQ(f.getExpression(), "1e-07");

    BCFunction g(parser("t*2"), BCFunction::INFTIMEDEPENDENT, BCFunction::INFTIMEDEPENDENT);
    EXPECT_EQ(g.toString().substr(0, 39), "start=inf. timedep., end=inf. timedep.\n");
    BCFunction h(parser("1"), BCFunction::INFCONST, 12.5);
    EXPECT_EQ(h.toString().substr(0, 29), "start=inf. const., end=12.5\ne");
}

struct Interval {
    double value, start, end;
};

// One row feeds the same function list to both adapters. activeValue is read only when active is
// true, so rows without an active function put 0 there.
struct ActiveCase {
    const char *name;
    std::vector<Interval> functions;
    bool timeDependentAfterConstruction;
    double time;
    bool active;
    double activeValue;
    bool timeDependentAfterInit;
};

// choice of the active function and the time-dependence bit, density and velocity alike
TEST(BCAdapters, ActiveOverIntervalsAndTimes)
{
    const double INFC = BCFunction::INFCONST, INFT = BCFunction::INFTIMEDEPENDENT;
    // The end belongs to the interval, with a small tolerance: at 100 + 1e-12 the function ending
    // at 100 still acts. Where two intervals touch at 100, the first in the list wins with 1.0.
    // The bit after init says whether a later change is still possible: with 0 to 100 and 150 to
    // 300, nothing acts at 120, yet the bit stays set for the second function. Once the last end
    // is reached, as at 200, it is cleared.
    const ActiveCase cases[] = {
        { "constant", { { 1.0, 0, INFC } }, false, 5, true, 1.0, false },
        { "interval inside", { { 1.0, 0, 100 } }, true, 50, true, 1.0, true },
        { "interval end within tolerance", { { 1.0, 0, 100 } }, true, 100 + 1e-12, true, 1.0, false },
        { "interval passed", { { 1.0, 0, 100 } }, true, 150, false, 0, false },
        { "not yet begun", { { 1.0, 10, 20 } }, true, 5, false, 0, true },
        { "shared end: list order", { { 1.0, 0, 100 }, { 2.0, 100, 200 } }, true, 100, true, 1.0, true },
        { "second interval", { { 1.0, 0, 100 }, { 2.0, 100, 200 } }, true, 150, true, 2.0, true },
        { "last end reached", { { 1.0, 0, 100 }, { 2.0, 100, 200 } }, true, 200, true, 2.0, false },
        { "later function keeps time dependence", { { 1.0, 0, 100 }, { 2.0, 150, 300 } }, true, 100, true, 1.0, true },
        { "gap before later function", { { 1.0, 0, 100 }, { 2.0, 150, 300 } }, true, 120, false, 0, true },
        { "no end, time-dependent", { { 1.0, 0, INFT } }, true, 1e9, true, 1.0, true },
        { "constant from a later start", { { 1.0, 50, INFC } }, true, 60, true, 1.0, false },
        { "first of two constants", { { 1.0, 0, INFC }, { 2.0, 50, INFC } }, true, 60, true, 1.0, false },
        { "marker start", { { 1.0, INFC, 10 } }, true, 0, true, 1.0, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BCFunction> functions;
        for (const auto &i : c.functions) functions.push_back(constant(i.value, i.start, i.end));

        DensityBCAdapter density(functions);
        // The list feeds vx1 and vx3 but not vx2, so every row also checks that a component
        // without functions is not written.
        VelocityBCAdapter velocity(functions, {}, functions);
        // Before init no time is known, so only the row with a lone function from 0 to INFCONST
        // counts as constant; a later start such as 50 already makes the adapter time-dependent.
        EXPECT_EQ(density.hasTimeDependence(), c.timeDependentAfterConstruction);
        EXPECT_EQ(velocity.hasTimeDependence(), c.timeDependentAfterConstruction);
        density.init(nullInteractor, c.time);
        velocity.init(nullInteractor, c.time);
        EXPECT_EQ(density.hasTimeDependence(), c.timeDependentAfterInit);
        EXPECT_EQ(velocity.hasTimeDependence(), c.timeDependentAfterInit);

        auto bc = std::make_shared<BoundaryConditions>();
        // Start values that no row produces, so an untouched field can be told from a written one.
        // They differ per velocity component to expose a mix-up, and whole numbers are exact in
        // float, which allows EXPECT_EQ.
        bc->setBoundaryDensity(7.0f);
        bc->setBoundaryVelocityX1(7.0f);
        bc->setBoundaryVelocityX2(8.0f);
        bc->setBoundaryVelocityX3(9.0f);
        density.adaptBC(noInteractor(), bc, 0, 0, 0, c.time);
        velocity.adaptBC(noInteractor(), bc, 0, 0, 0, c.time);
        const float expected = c.active ? (float)c.activeValue : 7.0f;
        EXPECT_EQ(bc->getBoundaryDensity(), expected);
        EXPECT_EQ(bc->getBoundaryVelocityX1(), expected);
        EXPECT_EQ(bc->getBoundaryVelocityX2(), 8.0f) << "component without functions is left alone";
        EXPECT_EQ(bc->getBoundaryVelocityX3(), c.active ? (float)c.activeValue : 9.0f);
        // The getters differ from adaptBC when nothing acts: for the passed interval the record
        // keeps 7, but getDensity returns 0.
        EXPECT_EQ(density.getDensity(0, 0, 0, c.time), c.active ? c.activeValue : 0.0);
        EXPECT_EQ(val<2>(velocity.getVelocity(0, 0, 0, c.time)), 0.0);
    }
}

TEST(BCAdapters, TimeDependenceOfAllComponents)
{
    // The default BCFunction for vx3 is dropped, hence the empty list. At 150 the vx1 interval has
    // passed and yields 0, but vx2 runs to 300, and one such component keeps the whole adapter
    // time-dependent.
    VelocityBCAdapter adapter(constant(0.1, 0, 100), constant(0.2, 0, 300), BCFunction());
    EXPECT_TRUE(adapter.getVx3Functions().empty());
    adapter.init(nullInteractor, 150);
    EXPECT_TRUE(adapter.hasTimeDependence());
    const UbTupleDouble3 v = adapter.getVelocity(0, 0, 0, 150);
    EXPECT_EQ(val<1>(v), 0.0);
    EXPECT_EQ(val<2>(v), 0.2);
    adapter.update(nullInteractor, 300);
    EXPECT_FALSE(adapter.hasTimeDependence());
}

TEST(BCAdapters, ValuesFollowPositionAndTime)
{
    // The flags give the expression to vx1 alone. One init serves many nodes because adaptBC
    // brings the position: x2 = 0.5 gives 0.5*0.5 = 0.25, x2 = 0.1 gives 0.1*0.9 = 0.09.
    VelocityBCAdapter adapter(true, false, false, std::string("x2*(1-x2)"), 0, BCFunction::INFCONST);
    adapter.init(nullInteractor, 0);
    auto bc = std::make_shared<BoundaryConditions>();
    adapter.adaptBC(noInteractor(), bc, 0, 0.5, 0, 0);
    EXPECT_FLOAT_EQ(bc->getBoundaryVelocityX1(), 0.25f);
    adapter.adaptBC(noInteractor(), bc, 0, 0.1, 0, 0);
    EXPECT_FLOAT_EQ(bc->getBoundaryVelocityX1(), 0.09f);
    EXPECT_EQ(bc->getBoundaryVelocityX2(), 0.0f);

    DensityBCAdapter ramp(parser("0.01*t"), 0, BCFunction::INFTIMEDEPENDENT);
    auto dbc = std::make_shared<BoundaryConditions>();
    ramp.init(nullInteractor, 10);
    ramp.adaptBC(noInteractor(), dbc, 1, 2, 3, 10);
    EXPECT_FLOAT_EQ(dbc->getBoundaryDensity(), 0.1f);
    ramp.update(nullInteractor, 20);
    ramp.adaptBC(noInteractor(), dbc, 1, 2, 3, 20);
    EXPECT_FLOAT_EQ(dbc->getBoundaryDensity(), 0.2f);
    ramp.adaptBC(noInteractor(), dbc, 4, 5, 6, 20);
    EXPECT_FLOAT_EQ(dbc->getBoundaryDensity(), 0.2f);
}

TEST(BCAdapters, NewVelocitiesActiveAfterInit)
{
    VelocityBCAdapter adapter(0.1, 0, BCFunction::INFCONST, 0.2, 0, BCFunction::INFCONST, 0.3, 0, BCFunction::INFCONST);
    adapter.init(nullInteractor, 0);
    // The new functions replace the old ones, but none is active until the next init: getVelocity
    // yields 0 here, neither the old 0.1 nor the new 0.4. The end at 10 for vx2 makes the adapter
    // time-dependent.
    adapter.setNewVelocities(0.4, 0, BCFunction::INFCONST, 0.5, 0, 10, 0.6, 0, BCFunction::INFCONST);
    EXPECT_TRUE(adapter.hasTimeDependence());
    EXPECT_EQ(val<1>(adapter.getVelocity(0, 0, 0, 0)), 0.0);
    adapter.init(nullInteractor, 5);
    const UbTupleDouble3 v = adapter.getVelocity(0, 0, 0, 5);
    EXPECT_EQ(val<1>(v), 0.4);
    EXPECT_EQ(val<2>(v), 0.5);
    EXPECT_EQ(val<3>(v), 0.6);
}

TEST(BCAdapters, ForDirectionSetsInverseFlag)
{
    NoSlipBCAdapter noSlip;
    DensityBCAdapter density(1.0, 0.0, BCFunction::INFCONST);
    VelocityBCAdapter velocity(true, true, true, std::string("0"), 0, BCFunction::INFCONST);
    BCAdapter *adapters[] = { &noSlip, &density, &velocity };
    for (BCAdapter *a : adapters) a->setSecondaryBcOption(2);
    for (int k = 0; k < 3; ++k) {
        auto bc = std::make_shared<BoundaryConditions>();
        // A wall met in direction E sets the flag of the inverse direction W, the population that
        // comes back from the wall, while q stays under E. Each direction has two bits at
        // 2*direction, holding the secondary option plus one: option 2 gives 3, and option 0 still
        // differs from no flag.
        adapters[k]->adaptBCForDirection(noInteractor(), bc, 0, 0, 0, 0.3, D3Q27System::E, 0);
        const long long words[3] = { bc->noSlipFlags, bc->densityFlags, bc->velocityFlags };
        for (int w = 0; w < 3; ++w)
            EXPECT_EQ(words[w], w == k ? 3LL << (2 * D3Q27System::W) : 0LL) << "adapter " << k << " word " << w;
        EXPECT_EQ(bc->getQ(D3Q27System::E), 0.3f);
        EXPECT_EQ(bc->getQ(D3Q27System::W), -999.0f);
    }
}

TEST(BCAdapters, AdaptBCStampsAlgorithmType)
{
    DensityBCAdapter density(1.0, 0.0, BCFunction::INFCONST);
    EXPECT_EQ(density.getAlgorithmType(), 255);
    density.attachAlgorithm(std::make_shared<NonEqDensityBCAlgorithm>());
    EXPECT_EQ(density.getAlgorithmType(), 2);
    density.init(nullInteractor, 5);
    auto bc = std::make_shared<BoundaryConditions>();
    density.adaptBC(noInteractor(), bc, 0, 0, 0, 5);
    EXPECT_EQ(bc->getBoundaryDensity(), 1.0f);
    EXPECT_EQ(bc->getBcAlgorithmType(), 2);

    NoSlipBCAdapter noSlip;
    auto nbc = std::make_shared<BoundaryConditions>();
    // The type is stamped at each adaptBC, not when the algorithm is attached: the same record
    // first gets 255, then 0 after the second call.
    noSlip.adaptBC(noInteractor(), nbc, 0, 0, 0, 0);
    EXPECT_EQ(nbc->getBcAlgorithmType(), 255);
    noSlip.attachAlgorithm(std::make_shared<VelocityBCAlgorithm>());
    noSlip.adaptBC(noInteractor(), nbc, 0, 0, 0, 0);
    EXPECT_EQ(nbc->getBcAlgorithmType(), 0);
}

TEST(BCAdapters, InitIsLogged)
{
    std::stringstream log;
    std::ostream *old       = Output2Stream::getStream();
    const LogLevel oldLevel = UbLog::reportingLevel();
    // Stream and level are shared by all users of the logger, so both are put back before the test
    // ends; otherwise the logger would keep a pointer to the local log.
    Output2Stream::setStream(&log, false);
    UbLog::reportingLevel() = logDEBUG4;

    DensityBCAdapter density(1.0, 0.0, BCFunction::INFCONST);
    density.init(nullInteractor, 5);
    VelocityBCAdapter velocity(true, false, false, std::string("0.5"), 0, 10);
    velocity.init(nullInteractor, 5);

    UbLog::reportingLevel() = oldLevel;
    Output2Stream::setStream(old, false);
    const std::string text = log.str();
    EXPECT_NE(text.find("D3Q27DensityBCAdapter::init(time=5) , rho= \"1\", timedependant=false\n"), std::string::npos)
        << text;
    EXPECT_NE(
        text.find("D3Q27VelocityBCAdapter::init(time=5) , vx1= \"0.5\", vx2= \"-\", vx3= \"-\", timedependent=true\n"),
        std::string::npos)
        << text;
}

TEST(BCAdapters, ParserErrorBecomesUbException)
{
    // Evaluates the same formula directly to obtain message, position and code, so the expected
    // text does not depend on the wording of muParser. Only t is defined, which makes y the
    // unknown token.
    mu::Parser reference;
    double t = 0;
    reference.DefineVar("t", &t);
    reference.SetExpr("t+y");
    std::string msg, token;
    int pos = -1, code = -1;
    try {
        reference.Eval();
    } catch (const mu::Parser::exception_type &e) {
        msg   = e.GetMsg();
        token = e.GetToken();
        pos   = e.GetPos();
        code  = e.GetCode();
    }
    // Also catches a reference parser that did not throw, as token would then be empty.
    ASSERT_EQ(token, "y");
    const std::string expected = "mu::parser exception occurs, message(" + msg + "), formula(t+y), token(y), pos(" +
                                 std::to_string(pos) + "), error code(" + std::to_string(code) + ")";

    EXPECT_TRUE(
        throwsWith([&] { DensityBCAdapter adapter(parser("t+y"), 0, BCFunction::INFCONST); }, ubMessage(expected)));
    EXPECT_TRUE(throwsWith(
        [&] { VelocityBCAdapter adapter(std::string("1"), 0, 10, std::string(""), 0, 10, std::string("t+y"), 0, 10); },
        ubMessage(expected)));
    // syntax error
    EXPECT_THROW(VelocityBCAdapter(true, false, false, std::string("1+"), 0, 10), UbException);
}

TEST(BCAdapters, AdapterTexts)
{
    DensityBCAdapter density(1.0, 0, 10);
    EXPECT_EQ(density.toString(), "D3Q27DensityBCAdapter:\n #dens-functions = 1\n protected variables: x1, x2, x3, t\n"
                                  "\n   dens-function nr.0:\nstart=0, end=10\nexpr=1\n"
                                  "with constants: _e=2.71828, _pi=3.14159, \n");
    // All three counts are printed, zeros included, but only the component that has a function is
    // listed below them.
    VelocityBCAdapter velocity(false, true, false, std::string("2"), 0, 10);
    EXPECT_EQ(velocity.toString(), "D3Q27VelocityBCAdapter:\n #vx1-functions = 0\n #vx2-functions = 1\n"
                                   " #vx3-functions = 0\n protected variables: x1, x2, x3, t\n"
                                   "\n   vx2-function nr.0:\nstart=0, end=10\nexpr=2\n"
                                   "with constants: _e=2.71828, _pi=3.14159, \n");
}
