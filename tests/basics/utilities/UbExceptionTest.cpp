/*
 * Checks the report text of UbException for its constructors, for the arguments supplied by
 * UB_EXARGS and for records added later. The helper record builds the expected block for one
 * index; a report with several records is these blocks joined in order, counted from 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "basics/utilities/UbException.h"

namespace
{
std::string record(int i, const std::string &file, int line, const std::string &function, const std::string &what)
{
    return "caller[" + std::to_string(i) + "]\n" + "  - file:     " + file + "\n" +
           "  - line:     " + std::to_string(line) + "\n" + "  - function: " + function + "\n" +
           "  - what:     " + what + "\n";
}

void throwFromHere(int &line)
{
    // UB_EXARGS must stay on the next line for this number to match. The caller gets it by
    // reference, because the function leaves by the exception and cannot return it.
    line = __LINE__ + 1;
    throw UbException(UB_EXARGS, "thrown here");
}
} // namespace

TEST(UbException, messageAloneGivesDefaultRecord)
{
    const UbException e("boom");
    EXPECT_EQ(std::string(e.what()), record(0, "-", 0, "unknown", "boom"));
    ASSERT_EQ(e.getInfo().size(), 1u);
    EXPECT_EQ(e.getInfo()[0], "-, 0, unknown, boom");
}

TEST(UbException, threeFieldsUnknownFunction)
{
    const UbException e("file.cpp", 17, "not implemented");
    EXPECT_EQ(e.toString(), record(0, "file.cpp", 17, "unknown", "not implemented"));
}

TEST(UbException, throwSiteRecordsFileLine)
{
    int line = 0;
    try {
        throwFromHere(line);
        FAIL() << "no exception";
    } catch (const std::exception &se) {
        // a handler of the standard exception sees the full report
        const std::string report = se.what();
        // The function text is the signature as GCC spells it for an unnamed namespace.
        EXPECT_EQ(report, record(0, __FILE__, line, "void {anonymous}::throwFromHere(int&)", "thrown here"));
    }
}

TEST(UbException, addInfoAppendsAndRebuilds)
{
    UbException e("a.cpp", 3, "void f()", "first");
    // Kept as a string of its own, since the calls below change the report.
    const std::string before = e.what();
    e.addInfo("context");
    e.addInfo("b.cpp", 9, "int g(double)", "multi\nline");
    const std::string expected = record(0, "a.cpp", 3, "void f()", "first") + record(1, "-", 0, "unknown", "context") +
                                 record(2, "b.cpp", 9, "int g(double)", "multi\nline");
    EXPECT_EQ(before, record(0, "a.cpp", 3, "void f()", "first"));
    EXPECT_EQ(std::string(e.what()), expected);
    EXPECT_EQ(std::string(e.what()), e.toString());
    EXPECT_EQ(e.getInfo()[2], "b.cpp, 9, int g(double), multi\nline");

    const UbException copy = e;
    EXPECT_EQ(std::string(copy.what()), expected);
}

TEST(UbException, emptyMessageEndsRightAfterLabel)
{
    const UbException e("");
    const std::string report = e.what();
    EXPECT_NE(report.find("\n  - what:     \n"), std::string::npos);
    // The label with its blanks has 14 characters and the line feed is the 15th, so nothing stands
    // in for the empty message.
    EXPECT_EQ(report.substr(report.size() - 15), "  - what:     \n");
}
