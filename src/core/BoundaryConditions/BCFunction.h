#pragma once

#include <cmath>
#include <string>

#include <muParser.h>

//! A boundary value as a muparser expression, valid from startTime to endTime.
class BCFunction
{
public:
    //! end time: no end, value depends on time
    static constexpr double INFTIMEDEPENDENT = -1.0;
    //! end time: no end, value constant in time
    static constexpr double INFCONST = -10.0;

    //! an absent function: both times are the lowest finite double
    BCFunction();
    BCFunction(const mu::Parser &parser, double start, double end);

    //! expression becomes the value in the default stream format
    void setFunction(const double &value);
    void setFunction(const mu::Parser &parser)
    {
        function = parser;
        resetCache();
    }
    mu::Parser &getFunction()
    {
        resetCache();
        return function;
    }
    const mu::Parser &getFunction() const { return function; }

    void setStartTime(const double &t) { startTime = t; }
    void setEndTime(const double &t) { endTime = t; }
    double getStartTime() const { return startTime; }
    double getEndTime() const { return endTime; }

    //! the expression without the parser's trailing blank
    std::string getExpression() const;

    std::string toString() const;

    //! active from start - 1e-11 to end + 1e-11, or without end for the two markers
    bool isActiveAt(double time) const
    {
        return time >= startTime - 1e-11 &&
               (time <= endTime + 1e-11 || isMarker(endTime, INFCONST) || isMarker(endTime, INFTIMEDEPENDENT));
    }
    //! constant only with end INFCONST and a start at or before 0
    bool isConstantInTime() const { return isMarker(endTime, INFCONST) && 0.0 >= startTime - 1e-11; }
    static bool isMarker(double value, double marker) { return std::fabs(value - marker) < 1e-11; }

    //! binds "t", "x1", "x2", "x3" and notes whether the expression uses a coordinate
    void bindVariables(double *t, double *x1, double *x2, double *x3);
    //! value for the bound variables; expressions without coordinates are evaluated once per time
    double evaluate(double time)
    {
        if (!positionDependent && cacheValid && time == cachedTime) return cachedValue;
        const double value = function.Eval();
        if (!positionDependent) {
            cachedValue = value;
            cachedTime  = time;
            cacheValid  = true;
        }
        return value;
    }

    //! message of a muparser error with its formula, token, position and code
    static std::string parserErrorText(const mu::Parser::exception_type &e);

private:
    void resetCache()
    {
        positionDependent = true;
        cacheValid        = false;
    }

    mu::Parser function;
    double startTime;
    double endTime;

    bool positionDependent{ true };
    bool cacheValid{ false };
    double cachedTime{ 0.0 };
    double cachedValue{ 0.0 };
};
