/*
 * Checks how an error on one process becomes an error on all of them. An exception is first turned
 * into text; abortOnFailure then deals with a failure on its own, while agreeOnFailure lets the
 * processes settle on a common outcome. The agreement is collective: processes without an error
 * must call it too, passing a null exception or an empty string. Expectations depend on the rank
 * and are written to hold for one process as well as for several.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Parallel/FailurePolicy.h"
#include "Parallel/MPICommunicator.h"
#include "basics/utilities/UbException.h"
#include "support/ThrownMessage.h"

namespace
{
Communicator &world() { return *MPICommunicator::getInstance(); }
int lastRank() { return world().getNumberOfProcesses() - 1; }
} // namespace

TEST(FailurePolicy, theTextOfWhatWasThrown)
{
    // Throws and catches the value because std::current_exception gives null outside a handler.
    // Standard exceptions yield what(), strings yield themselves, and other types a fixed text.
    auto textOf = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return Parallel::failureText(std::current_exception());
        }
    };
    EXPECT_EQ(textOf(std::runtime_error("disk full")), "disk full");
    EXPECT_EQ(textOf(std::string("boundary failed")), "boundary failed");
    EXPECT_EQ(textOf(42), "unknown exception");
}

TEST(FailurePolicy, withOneProcessTheCallerGetsTheErrorItself)
{
    // With more than one process abortOnFailure would end the whole job, and the test run with it.
    if (world().getNumberOfProcesses() > 1) GTEST_SKIP() << "several processes end the job";
    bool reported = false;
    try {
        try {
            throw std::out_of_range("block 7");
        } catch (...) {
            // Must be called while the exception is being handled. With one process it rethrows
            // the original, so the type std::out_of_range survives and the report callback stays
            // unused.
            Parallel::abortOnFailure(std::current_exception(), [&](const std::string &) { reported = true; });
        }
        FAIL() << "nothing thrown";
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "block 7");
    }
    EXPECT_FALSE(reported);
}

TEST(FailurePolicy, agreementPassesWhenNoProcessFailed)
{
    // A null exception and an empty string both mean that this process has not failed.
    EXPECT_NO_THROW(Parallel::agreeOnFailure(world(), std::exception_ptr(), "writer"));
    EXPECT_NO_THROW(Parallel::agreeOnFailure(world(), std::string()));
}

TEST(FailurePolicy, theFailingProcessKeepsItsErrorTheOthersNameTheStage)
{
    const bool fails          = world().getProcessID() == lastRank();
    const std::string message = thrownMessage([&] {
        // Stays null on the processes that succeeded; they call agreeOnFailure all the same and
        // throw because of the last rank.
        std::exception_ptr error;
        if (fails) error = std::make_exception_ptr(std::runtime_error("piece not written"));
        Parallel::agreeOnFailure(world(), error, "writer step 3");
    });
    if (fails)
        EXPECT_EQ(message, "piece not written");
    else
        EXPECT_NE(message.find(ubMessage("writer step 3 failed on another process")), std::string::npos) << message;
}

TEST(FailurePolicy, everyProcessThrowsTheMessageOfTheLowestFailingRank)
{
    const int rank = world().getProcessID();
    // every process but the first fails, each with its own message
    const bool fails        = rank > 0 || world().getNumberOfProcesses() == 1;
    // With three processes rank 0 passes an empty string and ranks 1 and 2 fail, so all three must
    // throw the message of rank 1. A single process fails itself as rank 0.
    const std::string local = fails ? "short read on process " + std::to_string(rank) : "";
    const int first         = world().getNumberOfProcesses() == 1 ? 0 : 1;
    EXPECT_TRUE(throwsWith([&] { Parallel::agreeOnFailure(world(), local); },
                           ubMessage("short read on process " + std::to_string(first))));
}

// Every process knows that the error it caught came from one agreement, and which process reports
// it: the lowest failing one for its own error, the root for a message all hold. A rethrow on the
// way keeps it; another error is not one.
TEST(FailurePolicy, everyProcessKnowsAnAgreedFailureAndItsReporter)
{
    const int rank       = world().getProcessID();
    const int failing    = world().getNumberOfProcesses() > 1 ? 1 : 0;
    // Runs agree, rethrows what it throws, and asks in the outer handler whether the error came
    // from an agreement. The reporter is filled in there; if nothing is thrown the result is
    // false.
    auto caughtAgreement = [&](auto agree, int &reporter) {
        try {
            try {
                agree();
            } catch (const std::exception &) {
                throw;
            }
        } catch (...) {
            return Parallel::isAgreedFailure(std::current_exception(), reporter);
        }
        return false;
    };
    int reporter = -1;
    EXPECT_TRUE(caughtAgreement(
        [&] {
            std::exception_ptr error;
            // Every rank from failing upwards has an error, so the lowest of them, 1 with several
            // processes, must be named as reporter.
            if (rank >= failing) error = std::make_exception_ptr(std::runtime_error("own"));
            Parallel::agreeOnFailure(world(), error, "stage");
        },
        reporter));
    EXPECT_EQ(reporter, failing);
    // Reset so that the value from the first agreement cannot satisfy the next check.
    reporter = -1;
    EXPECT_TRUE(caughtAgreement(
        [&] { Parallel::agreeOnFailure(world(), rank == lastRank() ? std::string("short read") : std::string()); },
        reporter));
    // Only the last rank had a message, but afterwards all hold the same text, so the root reports
    // it.
    EXPECT_EQ(reporter, 0);
    // The type is std::runtime_error as in the first agreement; the type alone does not mark an
    // agreed failure.
    EXPECT_FALSE(caughtAgreement([] { throw std::runtime_error("local"); }, reporter));
}

TEST(FailurePolicy, aProgramSetsTheTextOfItsErrors)
{
    // The function replaces the text for the whole process. It calls whatText because failureText
    // would lead back into this function.
    Parallel::setFailureText([](std::exception_ptr error) { return "short: " + Parallel::whatText(error); });
    const std::string text = [] {
        try {
            throw std::runtime_error("disk full");
        } catch (...) {
            return Parallel::failureText(std::current_exception());
        }
    }();
    // An empty function restores the default, so tests that run later see the normal texts.
    Parallel::setFailureText(Parallel::FailureTextFunction());
    EXPECT_EQ(text, "short: disk full");
}
