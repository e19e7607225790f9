#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>

//! What `f` throws: what() of the exception (for a UbException its whole report) or a thrown
//! string; "" when `f` returns. Anything else is left to the test framework.
template <class F>
std::string thrownMessage(F &&f)
{
    try {
        f();
        return "";
    } catch (const std::exception &e) {
        return e.what();
    } catch (const std::string &s) {
        return s;
    }
}

//! Success when `f` throws and the text of what it throws holds `text`. A UbException's own
//! message is matched as a whole with text = ubMessage("...").
template <class F>
::testing::AssertionResult throwsWith(F &&f, const std::string &text)
{
    const std::string message = thrownMessage(f);
    if (message.empty()) return ::testing::AssertionFailure() << "nothing thrown, expected \"" << text << "\"";
    if (message.find(text) == std::string::npos)
        return ::testing::AssertionFailure() << "\"" << text << "\" missing in:\n" << message;
    return ::testing::AssertionSuccess();
}

//! The line of a UbException's report that holds its message `message` and nothing else.
inline std::string ubMessage(const std::string &message) { return "  - what:     " + message + "\n"; }
