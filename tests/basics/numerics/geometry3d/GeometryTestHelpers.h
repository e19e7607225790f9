#pragma once

#include <string>

#include <gtest/gtest.h>

#include "basics/objects/UbObservable.h"
#include "basics/objects/UbObserver.h"
#include "basics/utilities/UbException.h"

/// Runs f and expects a UbException whose first record carries exactly the message msg.
template <typename F>
::testing::AssertionResult throwsUb(F&& f, const std::string& msg)
{
    try {
        f();
    } catch (const UbException& e) {
        const std::string report = e.what();
        const std::string line   = "  - what:     " + msg + "\n";
        if (report.find(line) == std::string::npos)
            return ::testing::AssertionFailure() << "report lacks message \"" << msg << "\":\n" << report;
        return ::testing::AssertionSuccess();
    } catch (...) {
        return ::testing::AssertionFailure() << "other exception than UbException";
    }
    return ::testing::AssertionFailure() << "nothing thrown";
}

/// Counts the notifications it receives.
class CountingObserver final : public UbObserver
{
public:
    void objectChanged(UbObservable*) override { ++changed; }
    void objectWillBeDeleted(UbObservable*) override { ++deleted; }
    int changed{ 0 };
    int deleted{ 0 };
};
