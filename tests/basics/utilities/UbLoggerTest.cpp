/*
 * Sends log lines to a string stream, to files, to the standard streams or to nowhere, and
 * compares what arrives with the expected text. Level, stream and the switch for console copies
 * are shared by the whole process, so the fixture puts level and stream back after each of its
 * tests. A counter in the logged expressions shows whether a suppressed message is evaluated at
 * all. The file tests work in directories below the current one and read the files after the
 * logger has moved on to another stream.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbTuple.h"
#include "support/ThrownMessage.h"

namespace
{
// Raised by counted() whenever a message containing it is really evaluated; SetUp resets it, as it
// outlives the single test.
int evaluations = 0;
int counted()
{
    ++evaluations;
    return 42;
}

std::string readFile(const std::string &name)
{
    // A file that can't be opened gives an empty string, so a missing log shows up as a failed
    // search in the tests.
    std::ifstream in(name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// Captures the log into a string stream and restores level and stream afterwards.
class UbLogging : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedLevel = UbLog::reportingLevel();
        // The fixture keeps ownership of captured, hence false as second argument.
        Output2Stream::setStream(&captured, false);
        evaluations = 0;
    }
    void TearDown() override
    {
        UbLog::reportingLevel() = savedLevel;
        // The logger must let go of captured here, before the fixture is destroyed; otherwise it
        // would keep a pointer to a dead stream.
        Output2Stream::setStream(&std::clog, false);
    }
    std::ostringstream captured;
    LogLevel savedLevel{ logINFO };
};
} // namespace

TEST_F(UbLogging, lineHeadPerLevel)
{
    struct Case {
        LogLevel level;
        const char *head; // level name and blanks up to the message
    };
    // Level names are padded to eight characters. The numbered debug levels indent the message by
    // three further blanks per step: 1 + 3 * 1 = 4 blanks after the colon for DEBUG1, 10 for
    // DEBUG3 and 16 for DEBUG5.
    const Case cases[] = {
        { logERROR, "ERROR   : " },
        { logWARNING, "WARNING : " },
        { logINFO, "INFO    : " },
        { logDEBUG, "DEBUG   : " },
        { logDEBUG1, "DEBUG1  :    " },
        { logDEBUG3, "DEBUG3  :          " },
        { logDEBUG5, "DEBUG5  :                " },
    };
    // The most detailed level in the table, so that none of the cases is filtered out.
    UbLog::reportingLevel() = logDEBUG5;
    for (const Case &c : cases) {
        // Drops the line of the previous case, because regex_match below compares the whole
        // captured text.
        captured.str("");
        UBLOG(c.level, "msg " << 7 << " " << 2.5);
        const std::regex line(R"(\d\d:\d\d:\d\d\.\d{3} )" + std::string(c.head) + "msg 7 2\\.5\n");
        EXPECT_TRUE(std::regex_match(captured.str(), line)) << "[" << captured.str() << "]";
    }
}

TEST_F(UbLogging, levelAboveReportEvaluatesNothing)
{
    // The calls below rely on this level: logDEBUG lies beyond it, logINFO and logWARNING don't.
    ASSERT_EQ(UbLog::reportingLevel(), logINFO);
    UBLOG(logDEBUG, "value " << counted());
    UBLOG(logDEBUG5, "value " << counted());
    EXPECT_EQ(evaluations, 0);
    EXPECT_EQ(captured.str(), "");

    UBLOG(logINFO, "value " << counted());
    // The comma in UbTuple<int, int> isn't protected by parentheses, so the preprocessor splits
    // the message there. The line compiles only as long as UBLOG puts such pieces together again.
    UBLOG(logWARNING, "pair " << UbTuple<int, int>::count << counted());
    EXPECT_EQ(evaluations, 2);
    const std::string out = captured.str();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
}

TEST_F(UbLogging, nullStreamSilencesEveryLevel)
{
    // Without a stream even an error is skipped, and its operands are not evaluated.
    Output2Stream::setStream(nullptr, false);
    UBLOG(logERROR, "value " << counted());
    EXPECT_EQ(evaluations, 0);
    EXPECT_EQ(captured.str(), "");
}

TEST_F(UbLogging, missingDirectoryStaysOnStderr)
{
    const std::string name = "UbLoggerTest_missing/sub/log.txt";
    // A directory left from an earlier run would let the open succeed and defeat the test.
    std::filesystem::remove_all("UbLoggerTest_missing");
    testing::internal::CaptureStdout();
    // Capturing starts before setStream, since the error about the file is logged during that
    // call.
    testing::internal::CaptureStderr();
    Output2Stream::setStream(name);
    UBLOG(logINFO, "still here");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(out, "");
    EXPECT_EQ(Output2Stream::getStream(), &std::cerr);
    // Two entries are expected: the error about the file, which ends with an empty line, and then
    // the message itself on the replacement stream.
    const std::regex expected(
        R"(\d\d:\d\d:\d\d\.\d{3} ERROR   :  Output2Stream::setStream\(const std::string& filename\) could not open file )" +
        std::string("UbLoggerTest_missing/sub/log\\.txt") +
        R"( -> std::cerr is used instead \n\n\d\d:\d\d:\d\d\.\d{3} INFO    : still here\n)");
    EXPECT_TRUE(std::regex_match(err, expected)) << "[" << err << "]";
    EXPECT_FALSE(std::filesystem::exists("UbLoggerTest_missing"));
}

TEST_F(UbLogging, fileReplacesTheOwnedStream)
{
    // Setting a log file doesn't create its directory, so the test has to.
    std::filesystem::create_directories("UbLoggerTest_files");
    const std::string first  = "UbLoggerTest_files/first.log";
    const std::string second = "UbLoggerTest_files/second.log";

    testing::internal::CaptureStdout();
    Output2Stream::setStream(first);
    UBLOG(logINFO, "one");
    // Changing to the second file has to finish the first one; "one" must be found there later and
    // "two" must not.
    Output2Stream::setStream(second);
    UBLOG(logINFO, "two");
    // Leaves the second file as well, so that its text is on disk before it is read below.
    Output2Stream::setStream(&captured, false);
    UBLOG(logINFO, "three");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "UbLog writes to " + first + "\nUbLog writes to " + second + "\n");

    const std::string a = readFile(first);
    const std::string b = readFile(second);
    EXPECT_NE(a.find("INFO    : one\n"), std::string::npos);
    EXPECT_EQ(a.find("two"), std::string::npos);
    EXPECT_NE(b.find("INFO    : two\n"), std::string::npos);
    EXPECT_EQ(b.find("three"), std::string::npos);
    EXPECT_NE(captured.str().find("three"), std::string::npos);
}

// The end of a log file: lines that could not be written (a full disk) throw there, naming the
// file; a complete file closes quietly. Either way the log goes back to std::clog.
TEST_F(UbLogging, closeFileReportsLostLines)
{
    std::filesystem::create_directories("UbLoggerTest_files");
    const std::string good = "UbLoggerTest_files/closed.log";
    const std::string full = "UbLoggerTest_files/full.log";
    // create_symlink throws if the link already exists. Removing it affects the link itself, not
    // its target.
    std::filesystem::remove(full);
    // On Linux, writes to /dev/full fail as on a disk without space, so this log loses its lines
    // without filling a real disk.
    std::filesystem::create_symlink("/dev/full", full);

    testing::internal::CaptureStdout();
    Output2Stream::setStream(good);
    UBLOG(logINFO, "kept");
    const std::string closed = thrownMessage([] { Output2Stream::closeFile(); });
    EXPECT_EQ(Output2Stream::getStream(), &std::clog);
    Output2Stream::setStream(full);
    // The loss isn't visible here; it is reported when the file is closed.
    UBLOG(logINFO, "lost");
    const std::string lost = thrownMessage([] { Output2Stream::closeFile(); });
    EXPECT_EQ(Output2Stream::getStream(), &std::clog);
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(closed, "");
    EXPECT_NE(readFile(good).find("INFO    : kept\n"), std::string::npos);
    EXPECT_NE(lost.find(ubMessage("couldn't write file " + full)), std::string::npos) << lost;
    // Closing again, with no log file left open, must not throw either.
    EXPECT_EQ(thrownMessage([] { Output2Stream::closeFile(); }), "");
}

namespace
{
//! Milliseconds of the day of a time stamp "hh:mm:ss.mmm".
long millisecondsOf(const std::string &stamp)
{
    int h = 0, m = 0, s = 0, ms = 0;
    std::sscanf(stamp.c_str(), "%d:%d:%d.%d", &h, &m, &s, &ms);
    // "01:02:03.004" gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004.
    return ((h * 60L + m) * 60L + s) * 1000L + ms;
}
} // namespace

// Seconds and milliseconds come from one reading of the clock: across second boundaries the
// stamps never go back (midnight aside).
TEST(UbLoggerClock, timeStampsNeverGoBack)
{
    // Somewhat more than a second, so that the loop passes at least one second boundary. The
    // steady clock keeps the duration independent of changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1100);
    long previous  = millisecondsOf(UbLog::logTimeString());
    int backwards  = 0;
    while (std::chrono::steady_clock::now() < end) {
        const long now = millisecondsOf(UbLog::logTimeString());
        // At midnight the value falls from about 86400000 to 0; a drop of 80000000 or more is
        // taken for that and not counted.
        if (now < previous && previous - now < 80000000L) ++backwards;
        previous = now;
    }
    EXPECT_EQ(backwards, 0);
}

TEST_F(UbLogging, warningsCopiedToConsoleIfAsked)
{
    testing::internal::CaptureStderr();
    Output2Stream::copyWarningsToConsole() = true;
    UBLOG(logINFO, "progress");
    UBLOG(logWARNING, "tau low");
    UBLOG(logERROR, "failed");
    // The fixture doesn't restore this switch, so it has to be turned off here or later tests
    // would copy their warnings too.
    Output2Stream::copyWarningsToConsole() = false;
    UBLOG(logERROR, "not copied");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(captured.str().find("not copied"), std::string::npos);
    EXPECT_EQ(err.find("progress"), std::string::npos) << err;
    EXPECT_NE(err.find("WARNING : tau low\n"), std::string::npos) << err;
    EXPECT_NE(err.find("ERROR   : failed\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("not copied"), std::string::npos) << err;
}
