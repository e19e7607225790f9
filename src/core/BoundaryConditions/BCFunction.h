#pragma once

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
    void setFunction(const mu::Parser &parser) { function = parser; }
    mu::Parser &getFunction() { return function; }
    const mu::Parser &getFunction() const { return function; }

    void setStartTime(const double &t) { startTime = t; }
    void setEndTime(const double &t) { endTime = t; }
    double getStartTime() const { return startTime; }
    double getEndTime() const { return endTime; }

    //! the expression without the parser's trailing blank
    std::string getExpression() const;

    std::string toString() const;

    //! message of a muparser error with its formula, token, position and code
    static std::string parserErrorText(const mu::Parser::exception_type &e);

private:
    mu::Parser function;
    double startTime;
    double endTime;
};
