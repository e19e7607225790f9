/*
 * Asks a scheduler for a series of times whether something is due and compares the answers with a
 * table. Two parameterized tests run over the same table: one with isDue alone, the other with
 * wouldBeDue calls mixed in, which must not alter the later answers. The order of the queries
 * matters, as some cases go back in time or add a schedule between two of them. The remaining
 * tests cover refused schedules, the extremes over several schedules, and text records, which are
 * written, read back and broken on purpose.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileOutputASCII.h"
#include "basics/utilities/UbScheduler.h"

namespace fs = std::filesystem;

namespace
{
// Stands for a schedule without end, and is also what the extremes return when there is no
// schedule.
constexpr double never = std::numeric_limits<double>::max();

// The order follows the arguments of UbScheduler; its messages and records use begin, end, step
// instead.
struct Schedule {
    double step, begin, end;
};

using Queries = std::vector<std::pair<double, bool>>;

/// Every whole time from..to, each asked twice.
Queries sweep(int from, int to, const std::function<bool(int)> &due)
{
    Queries q;
    for (int t = from; t <= to; ++t) {
        q.emplace_back(t, due(t));
        // The second query checks that a time stays due when it is asked for again.
        q.emplace_back(t, due(t));
    }
    return q;
}

Queries operator+(Queries a, const Queries &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct SchedulerCase {
    std::string name;
    std::vector<Schedule> schedules; // the first through the constructor
    std::string stderrText;
    Queries queries;
    // An index into queries. As 0 means none, a schedule can't be added before the first query
    // this way.
    std::size_t addBeforeQuery = 0; // a later schedule, added before this query (0: none)
    Schedule later{ 0, 0, 0 };
};

// Lets GoogleTest print a failing parameter by its name instead of its raw bytes.
std::ostream &operator<<(std::ostream &os, const SchedulerCase &c) { return os << c.name; }

// Has to stay above cases, which uses it: within a file such objects are initialized in the order
// of their definition.
const std::string invalid = "UbScheduler::addSchedule - invalid Schedule:\n\tSchedule[start,end,step]=";

// In EndAtLastDue, begin 5 and step 10 give 5, 15 and 25, so the end 30 is moved back to 25 with a
// warning. AddedWhileInUse adds a step of 10 after the query at 35, which makes 40 and 50 due
// although the first schedule waits for 100. In NonIntegralStep, 1.3 is 0.5 + 8 * 0.1; such sums
// aren't exact in binary, so the comparison needs a tolerance that still keeps 0.65 apart.
const SchedulerCase cases[] = {
    { "StepTenNoEnd", { { 10, 0, never } }, "", sweep(0, 100, [](int t) { return t % 10 == 0; }) },
    { "EndAtLastDue",
      { { 10, 5, 30 } },
      "Warning: UbScheduler::addSchedule - end of schedule was adapted to intervall \n\t"
      "from Schedule[start,end,step]=[5, 30, 10] to Schedule[start,end,step]=[5, 25, 10]\n",
      sweep(0, 40, [](int t) { return t == 5 || t == 15 || t == 25; }) },
    { "ZeroStepRefused", { { 0, 0, 10 } }, invalid + "[0, 10, 0]\n", sweep(0, 20, [](int) { return false; }) },
    { "BeginAboveEnd", { { 1, 10, 5 } }, invalid + "[10, 5, 1]\n", sweep(0, 20, [](int) { return false; }) },
    { "TwoSchedules",
      { { 10, 0, 100 }, { 1, 50, 60 } },
      "",
      sweep(0, 120, [](int t) { return (t % 10 == 0 && t <= 100) || (t >= 50 && t <= 60); }) },
    { "TimeGoesBack",
      { { 10, 0, never } },
      "",
      sweep(0, 40, [](int t) { return t % 10 == 0; }) +
          Queries{
              { 20, true }, { 25, false }, { 30, true }, { 30, true }, { 35, false }, { 40, true }, { 50, true } } },
    { "AddedWhileInUse",
      { { 100, 0, never } },
      "",
      { { 0, true },
        { 35, false },
        { 36, false },
        { 39, false },
        { 40, true },
        { 45, false },
        { 50, true },
        { 100, true } },
      2,
      { 10, 0, never } },
    { "NonIntegralStep",
      { { 0.1, 0.5, never } },
      "",
      { { 0.4, false },
        { 0.5, true },
        { 0.6, true },
        { 0.65, false },
        { 0.7, true },
        { 0.8, true },
        { 1.3, true },
        { 1.35, false } } },
};

class Scheduler : public ::testing::TestWithParam<SchedulerCase>
{};
} // namespace

TEST_P(Scheduler, dueTimes)
{
    const SchedulerCase &c = GetParam();
    // Capturing starts before the constructor, because the constructor already reports on the
    // first schedule.
    testing::internal::CaptureStderr();
    UbScheduler s(c.schedules[0].step, c.schedules[0].begin, c.schedules[0].end);
    for (std::size_t i = 1; i < c.schedules.size(); ++i)
        EXPECT_TRUE(s.addSchedule(c.schedules[i].step, c.schedules[i].begin, c.schedules[i].end));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);

    for (std::size_t i = 0; i < c.queries.size(); ++i) {
        if (c.addBeforeQuery != 0 && i == c.addBeforeQuery) {
            ASSERT_TRUE(s.addSchedule(c.later.step, c.later.begin, c.later.end));
        }
        EXPECT_EQ(s.isDue(c.queries[i].first), c.queries[i].second) << "query " << i << " at t=" << c.queries[i].first;
    }
}

// Asking ahead (what the calculator does before a step) answers as isDue would and changes
// none of the answers that follow.
TEST_P(Scheduler, aheadNoChange)
{
    const SchedulerCase &c = GetParam();
    testing::internal::CaptureStderr();
    UbScheduler s(c.schedules[0].step, c.schedules[0].begin, c.schedules[0].end);
    for (std::size_t i = 1; i < c.schedules.size(); ++i)
        s.addSchedule(c.schedules[i].step, c.schedules[i].begin, c.schedules[i].end);
    // The text is dropped here; dueTimes compares it.
    testing::internal::GetCapturedStderr();

    for (std::size_t i = 0; i < c.queries.size(); ++i) {
        if (c.addBeforeQuery != 0 && i == c.addBeforeQuery) {
            ASSERT_TRUE(s.addSchedule(c.later.step, c.later.begin, c.later.end));
        }
        const double t = c.queries[i].first;
        // Questions about a later, an earlier and the next queried time try to disturb the state
        // before the real question is asked.
        s.wouldBeDue(t + 1);
        s.wouldBeDue(t - 3);
        if (i + 1 < c.queries.size()) s.wouldBeDue(c.queries[i + 1].first);
        EXPECT_EQ(s.wouldBeDue(t), c.queries[i].second) << "query " << i << " at t=" << t;
        EXPECT_EQ(s.isDue(t), c.queries[i].second) << "query " << i << " at t=" << t;
    }
}

// The names become part of the test names, so they must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Scheduler, ::testing::ValuesIn(cases), [](const auto &p) { return p.param.name; });

TEST(UbSchedulerTest, refusedScheduleChangesNothing)
{
    UbScheduler s(10, 0, 50);
    testing::internal::CaptureStderr();
    // A positive step can be refused as well if it is as tiny as this one.
    EXPECT_FALSE(s.addSchedule(1e-12, 0, 5));
    EXPECT_FALSE(s.addSchedule(1, 60, 55));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, invalid + "[0, 5, 1e-12]\n" + invalid + "[60, 55, 1]\n");
    EXPECT_EQ(s.getMaxEnd(), 50);
    EXPECT_EQ(s.getMaxStep(), 10);
}

TEST(UbSchedulerTest, extremesOfTheSchedules)
{
    UbScheduler s(10, 20, 100);
    // 5 + 4 * 25 is exactly 105, so the end isn't adapted and the maximum below is the value given
    // here.
    s.addSchedule(25, 5, 105);
    s.addSchedule(1, 50, 60);
    EXPECT_EQ(s.getMinBegin(), 5);
    EXPECT_EQ(s.getMaxEnd(), 105);
    EXPECT_EQ(s.getMaxStep(), 25);

    testing::internal::CaptureStderr();
    // The zero step is refused, which leaves a scheduler without schedules; the report on stderr
    // isn't of interest here.
    UbScheduler empty(0, 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(empty.getMinBegin(), never);
    EXPECT_EQ(empty.getMaxEnd(), never);
    EXPECT_EQ(empty.getMaxStep(), never);
}

/// Schedule records in text files.
class UbSchedulerRecord : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A directory named after the running test keeps the tests from sharing files; what an
        // earlier run left there is removed.
        dir = fs::path("UbSchedulerRecordTest") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    std::string file(const std::string &text)
    {
        const std::string name = (dir / "record.txt").string();
        // The temporary stream closes at the end of the statement, so the text is complete before
        // a reader opens the file.
        std::ofstream(name) << text;
        return name;
    }
    fs::path dir;
};

TEST_F(UbSchedulerRecord, writeAndReadBack)
{
    UbScheduler s(10, 0);
    s.addSchedule(1, 50, 60);
    const std::string name = (dir / "written.txt").string();
    {
        UbFileOutputASCII out(name);
        s.write(&out);
    }
    std::ifstream raw(name);
    std::stringstream text;
    text << raw.rdbuf();
    // The record starts with the number of schedules, followed by begin, end and step for each,
    // with a blank after every number.
    EXPECT_EQ(text.str(), "2 0 1.7976931348623157e+308 10 50 60 1 ");

    // Its own schedule must be replaced by reading: if it survived, t = 1, 4 and 7 would be due in
    // the loop below.
    UbScheduler r(3, 1, 7);
    UbFileInputASCII in(name);
    r.read(&in);
    EXPECT_EQ(r.getMaxEnd(), never);
    EXPECT_EQ(r.getMinBegin(), 0);
    for (int t = 0; t <= 80; ++t) EXPECT_EQ(r.isDue(t), t % 10 == 0 || (t >= 50 && t <= 60)) << t;
}

TEST_F(UbSchedulerRecord, brokenRecordsThrow)
{
    // In order: an empty file, no number, two schedules announced but one given, a missing step,
    // and a word in place of the end.
    const char *records[] = { "", "abc", "2 0 10 1 ", "1 0 10", "1 0 x 1" };
    for (const char *record : records) {
        UbScheduler s(1, 0);
        UbFileInputASCII in(file(record));
        EXPECT_THROW(s.read(&in), UbException) << "[" << record << "]";
    }
}

TEST_F(UbSchedulerRecord, invalidRecordRefused)
{
    UbScheduler s(1, 0);
    // The record is complete but its step is 0, so read reports it on stderr instead of throwing.
    UbFileInputASCII in(file("1 0 10 0 "));
    testing::internal::CaptureStderr();
    s.read(&in);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), invalid + "[0, 10, 0]\n");
    // The schedule from the constructor would make 0 due; it is gone although the new one was
    // refused, so the scheduler is now empty.
    EXPECT_FALSE(s.isDue(0));
    EXPECT_EQ(s.getMaxEnd(), never);
}
