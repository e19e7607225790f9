/*
 * Exercises the small helpers: conversion between values and text, time stamps, paths, directory
 * creation, the timer, constants and build information. Return values are compared directly where
 * they tell enough. The number and nesting of the attempts to make a directory show only in the
 * log, so those tests redirect the logger into a string and count patterns in it, and their
 * fixture puts level and stream back afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbMath.h"
#include "basics/utilities/UbSystem.h"
#include "basics/utilities/UbTimer.h"
#include "basics/utilities/buildInfo.h"

namespace fs = std::filesystem;

TEST(UbSystem, toStringDefaultNotation)
{
    EXPECT_EQ(UbSystem::toString(0.1), "0.1");
    EXPECT_EQ(UbSystem::toString(1.0), "1");
    EXPECT_EQ(UbSystem::toString(42), "42");
    EXPECT_EQ(UbSystem::toString(-7), "-7");
    // Fifteen significant digits are printed. That is also why 0.1 comes out as "0.1": with 17
    // digits it would read 0.10000000000000001.
    EXPECT_EQ(UbSystem::toString(1.0 / 3.0), "0.333333333333333");
    EXPECT_EQ(UbSystem::toString(1099511627776LL), "1099511627776");
    EXPECT_EQ(UbSystem::toString(4000000000u), "4000000000");
    EXPECT_EQ(UbSystem::toString(0.5f), "0.5");
    EXPECT_EQ(UbSystem::toString(std::string("text")), "text");
    // The second argument counts significant digits, not decimals; three decimals would give
    // 3.142.
    EXPECT_EQ(UbSystem::toString(UbMath::PI, 3), "3.14");
    EXPECT_EQ(UbSystem::toString(1.0e20), "1e+20");
}

TEST(UbSystem, stringToReadsLeadingValueOrThrows)
{
    // Conversion stops at the first character that does not fit and ignores the rest; an error
    // arises when not even one leading character can be used, as with "abc" below.
    EXPECT_EQ(UbSystem::stringTo<int>("12abc"), 12);
    EXPECT_EQ(UbSystem::stringTo<int>("  -7"), -7);
    EXPECT_EQ(UbSystem::stringTo<int>("1213"), 1213);
    try {
        UbSystem::stringTo<int>("abc");
        FAIL() << "no exception";
    } catch (const UbException &e) {
        // The type appears as typeid prints it: "i" is the name GCC and Clang give to int.
        EXPECT_NE(e.toString().find("  - what:      cannot convert \"abc\" to type <i>\n"), std::string::npos)
            << e.what();
        EXPECT_NE(e.toString().find("UbSystem::stringTo"), std::string::npos);
    }
}

TEST(UbSystem, timeStampIsLocalTime)
{
    // Taken just before the stamp. Minutes and seconds may move on between the two clock reads, so
    // the comparison below stops at the hour.
    const std::time_t before = std::time(nullptr);
    const std::string stamp  = UbSystem::getTimeStamp();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(stamp, m, std::regex(R"((\d{4})\.(\d\d)\.(\d\d)@(\d\d)\.(\d\d)\.(\d\d))"))) << stamp;
    // localtime returns a pointer to shared static storage, hence the copy. Its year counts from
    // 1900 and its month from 0, which the sums below make up for.
    const std::tm lt = *std::localtime(&before);
    EXPECT_EQ(std::stoi(m[1]), lt.tm_year + 1900);
    EXPECT_EQ(std::stoi(m[2]), lt.tm_mon + 1);
    EXPECT_EQ(std::stoi(m[3]), lt.tm_mday);
    EXPECT_EQ(std::stoi(m[4]), lt.tm_hour);
}

TEST(UbSystem, pathFromStringAndReplace)
{
    struct Case {
        const char *path;
        const char *dir;
    };
    // The path is cut at its last separator, which is dropped too: "/x/y/" gives "/x/y". A file
    // directly under the root gives the same empty result as a bare name, and backslashes come
    // back as slashes.
    const Case cases[] = {
        { "a/b/c.txt", "a/b" }, { "c.txt", "" }, { "/c.txt", "" }, { "a\\b\\c.txt", "a/b" }, { "/x/y/", "/x/y" }
    };
    for (const Case &c : cases) EXPECT_EQ(UbSystem::getPathFromString(c.path), c.dir) << c.path;

    EXPECT_EQ(UbSystem::replaceInString("a\\b\\\\c", "\\", "/"), "a/b//c");
    // inserted text is not searched again
    EXPECT_EQ(UbSystem::replaceInString("aXa", "a", "aa"), "aaXaa");
    EXPECT_EQ(UbSystem::replaceInString("none", "\\", "/"), "none");
}

/// Runs makeDirectory with the DEBUG5 trace captured.
class MakeDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = fs::path("MakeDirectoryTest") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Leftovers of an earlier run would let the creation tests pass without creating anything.
        fs::remove_all(base);
        fs::create_directories(base);
        savedLevel              = UbLog::reportingLevel();
        UbLog::reportingLevel() = logDEBUG5;
        Output2Stream::setStream(&trace, false);
    }
    void TearDown() override
    {
        // GoogleTest calls this even after a fatal assertion. The logger was given a pointer to
        // the member trace, which dies with the fixture, so the stream must be switched back here.
        UbLog::reportingLevel() = savedLevel;
        Output2Stream::setStream(&std::clog, false);
    }
    // Counts occurrences, not whole lines. The search resumes one character after a hit, so
    // overlapping hits count as well: "aa" is found twice in "aaa".
    int countLines(const std::string &pattern) const
    {
        const std::string t = trace.str();
        int n               = 0;
        for (std::size_t p = t.find(pattern); p != std::string::npos; p = t.find(pattern, p + 1)) ++n;
        return n;
    }
    fs::path base;
    std::ostringstream trace;
    LogLevel savedLevel{ logINFO };
};

TEST_F(MakeDirectory, createsMissingParents)
{
    const fs::path dir = base / "a" / "b" / "c";
    EXPECT_TRUE(UbSystem::makeDirectory(dir.string(), 3));
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(MakeDirectory, existingSucceedsAtFirstAttempt)
{
    const std::string dir = base.string();
    EXPECT_TRUE(UbSystem::makeDirectory(dir, 3));
    EXPECT_EQ(countLines("UbSystem::makeDirectory - start, dir=" + dir + " #attemptions=3\n"), 1);
    EXPECT_EQ(countLines("UbSystem::makeDirectory - end (success=1, attemptions = 3)\n"), 1);
    // Two trace lines in all, the start and the end, prove that no retry took place.
    EXPECT_EQ(countLines("DEBUG5  :                UbSystem::makeDirectory"), 2);
}

TEST_F(MakeDirectory, backslashSeparatesDirectories)
{
    const std::string dir = base.string() + "/a\\b";
    EXPECT_TRUE(UbSystem::makeDirectory(dir, 3));
    EXPECT_TRUE(fs::is_directory(base / "a" / "b"));
    // The start line shows the path as it was passed in, with its backslash.
    EXPECT_EQ(countLines("start, dir=" + dir + " "), 1);
}

TEST_F(MakeDirectory, underRegularFileFails)
{
    // A regular file cannot hold a directory, so the attempts fail for any user, even one whom
    // permission bits would not stop.
    const fs::path file = base / "plain";
    std::ofstream(file.string()) << "x";
    const std::string dir = (file / "sub").string();

    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(UbSystem::makeDirectory(dir, 3));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    // Three attempts must take about a second, so the call has to wait between them; immediate
    // retries would fail this bound.
    EXPECT_GE(seconds, 0.99);
    EXPECT_LT(seconds, 3.0);
    // A retry is a nested call with one attempt less: 3 calls 2, which calls 1. That makes three
    // failure messages but two internal calls, and the call with 1 left reports its end before the
    // outer ones.
    EXPECT_EQ(countLines("UbSystem::makeDirectory-  dir=\"" + dir + "\" doesn't exit or makedir failed\n"), 3);
    EXPECT_EQ(countLines("internal call of UbSystem::makeDirectory\n"), 2);
    EXPECT_EQ(countLines("end (success=0, attemptions = 1)\n"), 1);
    EXPECT_EQ(countLines("end (success=0, attemptions = 3)\n"), 1);
    // the innermost attempt ends first
    EXPECT_LT(trace.str().find("attemptions = 1)"), trace.str().find("attemptions = 3)"));
}

TEST_F(MakeDirectory, zeroAttemptsTryOnceEmptyThrows)
{
    // A count of zero still makes one attempt.
    EXPECT_TRUE(UbSystem::makeDirectory((base / "once").string(), 0));
    EXPECT_TRUE(fs::is_directory(base / "once"));
    EXPECT_THROW(UbSystem::makeDirectory("", 3), UbException);
    try {
        UbSystem::makeDirectory("", 3);
    } catch (const UbException &e) {
        EXPECT_EQ(e.getInfo().size(), 1u);
        EXPECT_NE(e.getInfo()[0].find(", dir is empty"), std::string::npos);
    }
}

TEST(UbTimerTest, lapsAddUpToTotal)
{
    UbTimer timer;
    EXPECT_EQ(timer.getName(), "unamed");
    EXPECT_FALSE(timer.isMeasuring());
    // Stopping a timer that was never started returns zero and leaves the total untouched.
    EXPECT_EQ(timer.stop(), 0.0);
    EXPECT_EQ(timer.getTotalTime(), 0.0);

    timer.setStoreLapTimes(true);
    timer.start();
    usleep(20000);
    const double lap1 = timer.stop();
    usleep(20000);
    // No second start is needed: stop() ends one lap and the next one runs from there. The sleeps
    // last 20 ms, and the bound of 15 ms below leaves room for clock error.
    const double lap2 = timer.stop();
    EXPECT_GE(lap1, 0.015);
    EXPECT_GE(lap2, 0.015);
    EXPECT_LT(lap1 + lap2, 1.0);
    EXPECT_DOUBLE_EQ(timer.getTotalTime(), lap1 + lap2);
    EXPECT_EQ(timer.getLapTime(), lap2);
    ASSERT_EQ(timer.getLapTimes().size(), 2u);

    // Clears the total and the stored laps but leaves the timer running.
    timer.resetAndStart();
    EXPECT_TRUE(timer.isMeasuring());
    EXPECT_EQ(timer.getTotalTime(), 0.0);
    EXPECT_TRUE(timer.getLapTimes().empty());
}

TEST(UbMathTest, constants)
{
    // The comparisons are exact, so a constant that is wrong in its last bit fails.
    EXPECT_EQ(UbMath::PI, 4.0 * std::atan(1.0));
    EXPECT_EQ(UbMath::sqrt2, std::sqrt(2.0));
    EXPECT_EQ(UbMath::sqrt3, std::sqrt(3.0));
    EXPECT_EQ(UbMath::one_over_sqrt2, 1.0 / std::sqrt(2.0));
    EXPECT_EQ(UbMath::one_over_sqrt3, 1.0 / std::sqrt(3.0));
}

TEST(BuildInfoTest, configuredTexts)
{
    // The configured paths must exist on the machine that runs the test: the source tree with its
    // CMakeLists.txt and the build tree with the cache CMake wrote there.
    EXPECT_TRUE(fs::exists(fs::path(buildInfo::projectDir()) / "CMakeLists.txt"));
    EXPECT_TRUE(fs::exists(fs::path(buildInfo::binaryDir()) / "CMakeCache.txt"));
    EXPECT_NE(std::string(buildInfo::buildType()), "");
}
