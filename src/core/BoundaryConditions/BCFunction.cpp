/*
 * Turns numbers and muparser expressions into time-limited boundary values. A function gets its
 * expression first; bindVariables then ties it to the caller's doubles and decides from the parsed
 * expression whether evaluate may keep one value per time. A new expression undoes that decision,
 * so the binding has to be repeated before values are kept again.
 */
#include "BoundaryConditions/BCFunction.h"

#include <limits>
#include <sstream>

namespace
{
std::string withoutTrailingBlank(std::string s)
{
    // muparser stores an expression with one blank appended; just that one is removed, so a
    // further blank of the caller's own stays.
    if (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
} // namespace

BCFunction::BCFunction()
    : startTime(std::numeric_limits<double>::lowest()), endTime(std::numeric_limits<double>::lowest())
{}

BCFunction::BCFunction(const mu::Parser &parser, double start, double end)
    : function(parser), startTime(start), endTime(end)
{}

void BCFunction::setFunction(const double &value)
{
    std::stringstream s;
    s << value;
    function.SetExpr(s.str());
    // Without this a value kept from the old expression could still be returned for the same time.
    resetCache();
}

void BCFunction::bindVariables(double *t, double *x1, double *x2, double *x3)
{
    function.DefineVar("t", t);
    function.DefineVar("x1", x1);
    function.DefineVar("x2", x2);
    function.DefineVar("x3", x3);
    cacheValid                  = false;
    const mu::varmap_type &used = function.GetUsedVar();
    // With "0.1*t" this is false and the nodes share one value per time; with "0.1*x2" the parser
    // runs for each node.
    positionDependent           = used.count("x1") || used.count("x2") || used.count("x3");
}

std::string BCFunction::getExpression() const { return withoutTrailingBlank(function.GetExpr()); }

std::string BCFunction::toString() const
{
    std::stringstream info;
    if (startTime == INFTIMEDEPENDENT)
        info << "start=inf. timedep., ";
    else if (startTime == INFCONST)
        info << "start=inf. const., ";
    else
        info << "start=" << startTime << ", ";
    if (endTime == INFTIMEDEPENDENT)
        info << "end=inf. timedep." << std::endl;
    else if (endTime == INFCONST)
        info << "end=inf. const." << std::endl;
    else
        info << "end=" << endTime << std::endl;
    info << "expr=" << getExpression() << std::endl;
    info << "with constants: ";
    for (const auto &c : function.GetConst()) info << c.first << "=" << c.second << ", ";
    return info.str();
}

std::string BCFunction::parserErrorText(const mu::Parser::exception_type &e)
{
    std::stringstream s;
    s << "mu::parser exception occurs, message(" << e.GetMsg() << "), formula(" << withoutTrailingBlank(e.GetExpr())
      << "), token(" << e.GetToken() << ")"
      << ", pos(" << e.GetPos() << "), error code(" << e.GetCode() << ")";
    return s.str();
}
