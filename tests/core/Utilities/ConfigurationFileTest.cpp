/*
 * Checks how ConfigurationFile splits text into keys and values, converts the values and reports
 * what it can't deliver. Texts reach it either through small files written to config_out below the
 * working directory or directly through loadText. Most conversions are listed in tables whose
 * lambdas query an object that has been loaded beforehand. Failures are checked by searching for a
 * part of the exception text that thrownMessage returns, so the wording of the messages is part of
 * what is tested.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "Utilities/ConfigurationFile.h"
#include "basics/utilities/UbException.h"
#include "support/ThrownMessage.h"

namespace
{
std::string writeConfig(const std::string &name, const std::string &text)
{
    const std::filesystem::path dir = std::filesystem::current_path() / "config_out";
    // Does nothing if the directory is already there, so every test can call this without
    // preparation.
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    // Binary mode keeps the CR LF line and the missing final line end as they are on every
    // platform. The temporary stream is closed at the end of the statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Shared by three tests, which look up its keys by name; a changed line can affect the accepted as
// well as the refused conversions. The line "last" has to stay at the end, because it covers a
// text without a final line end.
const char *config = "# a comment line\n"
                     "a=1\n"
                     "a = 2\n"
                     "path = /data/run#1\n"
                     "name = x = y\n"
                     " = 5\n"
                     "k =\n"
                     "no equals sign\n"
                     "  my key  =  a b  \r\n"
                     "ints = 10, 20;30\n"
                     "spaced = 10 20 30\n"
                     "gaps = 1,,2\n"
                     "mixed = true 2.5 x\n"
                     "upper = TRUE\n"
                     "yes = true\n"
                     "word = abc\n"
                     "num = 12abc\n"
                     "real = 1e-3\n"
                     "frac = 3.7\n"
                     "delims = ;, ,\n"
                     "one = 1\n"
                     "zero = 0\n"
                     "no = false\n"
                     "negative = -12\n"
                     "last = end";

TEST(ConfigurationFile, LinesValuesAndConversions)
{
    ConfigurationFile cf;
    // Without a loaded file the rows below would only report missing parameters, so the test stops
    // here if loading fails.
    ASSERT_TRUE(cf.load(writeConfig("main.cfg", config)));

    struct Row {
        const char *what;
        std::function<bool()> check;
    };
    // The lambdas hold cf by reference and run only in the loop at the end, so cf has to outlive
    // the table.
    const std::vector<Row> rows{
        { "later line wins", [&] { return cf.getValue<int>("a") == 2; } },
        { "comment cuts a value", [&] { return cf.getString("path") == "/data/run"; } },
        { "value keeps further =", [&] { return cf.getString("name") == "x = y"; } },
        { "empty key and empty value ignored", [&] { return !cf.contains("") && !cf.contains("k"); } },
        { "blanks inside key and value, CR LF", [&] { return cf.getString("my key") == "a b"; } },
        { "string is the first word", [&] { return cf.getValue<std::string>("my key") == "a"; } },
        { "commas and semicolons",
          [&] {
              // Comma, semicolon and blank all separate. In "10, 20;30" the comma and the blank
              // after it follow each other, and no empty element arises between them.
              return cf.getVector<int>("ints") == std::vector<int>{ 10, 20, 30 };
          } },
        { "blanks",
          [&] {
              return cf.getVector<int>("spaced") == std::vector<int>{ 10, 20, 30 };
          } },
        { "empty pieces dropped",
          [&] {
              // The gap in "1,,2" yields neither a zero nor an error; the list just has two
              // elements.
              return cf.getVector<int>("gaps") == std::vector<int>{ 1, 2 };
          } },
        { "only delimiters give an empty list", [&] { return cf.getVector<int>("delims").empty(); } },
        { "bool true", [&] { return cf.getValue<bool>("yes"); } },
        { "bool 1 and 0", [&] { return cf.getValue<bool>("one") && !cf.getValue<bool>("zero"); } },
        { "bool false", [&] { return !cf.getValue<bool>("no"); } },
        { "int with sign", [&] { return cf.getValue<int>("negative") == -12; } },
        { "double 1e-3", [&] { return cf.getValue<double>("real") == 0.001; } },
        { "last line without line end", [&] { return cf.getString("last") == "end"; } },
    };
    // A query that throws ends the whole test at that row, so the rows after it aren't checked in
    // that run.
    for (const Row &row : rows) EXPECT_TRUE(row.check()) << row.what;
}

TEST(ConfigurationFile, Messages)
{
    ConfigurationFile cf;
    cf.load(writeConfig("msg.cfg", config));
    // Only part of the message is compared, so text in front of it, such as a source position,
    // doesn't matter.
    EXPECT_NE(thrownMessage([&] { cf.getValue<int>("word"); }).find(" cannot convert \"abc\" to type <int>"),
              std::string::npos);
    EXPECT_NE(thrownMessage([&] { cf.getValue<double>("word"); }).find(" cannot convert \"abc\" to type <double>"),
              std::string::npos);
    // A missing key throws and names the parameter; no default value such as 0 is returned.
    EXPECT_NE(thrownMessage([&] { cf.getValue<int>("newStart"); }).find("The parameter \"newStart\" is missing!"),
              std::string::npos);
    EXPECT_NE(thrownMessage([&] { cf.getVector<int>("nope"); }).find("The parameter \"nope\" is missing!"),
              std::string::npos);
    // A file that can't be opened is reported by an exception with its path, so a caller needn't
    // rely on the return value of load to notice it.
    EXPECT_NE(thrownMessage([&] {
                  ConfigurationFile().load("/nonexistent/x.cfg");
              }).find("Cannot read configuration file /nonexistent/x.cfg!"),
              std::string::npos);

    ConfigurationFile empty;
    // A comment, a blank line and a line without an equals sign produce no entry, so the query
    // below finds an empty table.
    empty.load(writeConfig("empty.cfg", "# nothing\n\nno pair here\n"));
    EXPECT_NE(thrownMessage([&] { empty.getString("a"); }).find("is missing!"), std::string::npos);
}

// A value is taken only when its whole text converts: no silent prefix, no wrap-around, no other
// spelling of a truth value.
TEST(ConfigurationFile, RefusesPartConversions)
{
    ConfigurationFile cf;
    cf.load(writeConfig("strict.cfg", config));
    // Added on top of the loaded file, so the rows can use keys from both: "num" and "frac" come
    // from the file, "big" and "huge" from here. 3000000000 exceeds the largest 32-bit int,
    // 2147483647, and 1e999 exceeds the largest double, about 1.8e308.
    cf.loadText("big = 3000000000\nlist = 10 10.7 10\nbiglist = 10 3000000000\nhuge = 1e999\nnan = nan\n"
                "yesno = yes\nboolnum = 2\ntruefalse = true false\n");
    struct Row {
        const char *what;
        std::function<void()> query;
        const char *message;
    };
    // Each message holds just enough to identify the failure. For lists it quotes the offending
    // element, such as "10.7" from "10 10.7 10", and not the whole value.
    const std::vector<Row> rows{
        { "int 12abc", [&] { cf.getValue<int>("num"); },
          "The parameter \"num\": cannot convert \"12abc\" to type <int>" },
        { "int 3.7", [&] { cf.getValue<int>("frac"); }, "\"frac\": cannot convert \"3.7\" to type <int>" },
        { "int beyond range", [&] { cf.getValue<int>("big"); }, "\"big\": cannot convert \"3000000000\"" },
        { "double 2.5 and text", [&] { cf.getValue<double>("num"); }, "cannot convert \"12abc\" to type <double>" },
        { "double beyond range", [&] { cf.getValue<double>("huge"); }, "\"huge\": cannot convert" },
        { "double nan", [&] { cf.getValue<double>("nan"); }, "\"nan\": cannot convert" },
        { "list of int with a fraction", [&] { cf.getVector<int>("list"); },
          "\"list\": cannot convert \"10.7\" to type <int>" },
        { "list of int beyond range", [&] { cf.getVector<int>("biglist"); },
          "\"biglist\": cannot convert \"3000000000\"" },
        { "list of double with junk", [&] { cf.getVector<double>("mixed"); }, "\"mixed\": cannot convert \"true\"" },
        { "bool TRUE", [&] { cf.getValue<bool>("upper"); }, "\"upper\" must be true or false, it is \"TRUE\"" },
        { "bool yes", [&] { cf.getValue<bool>("yesno"); }, "\"yesno\" must be true or false, it is \"yes\"" },
        { "bool 2", [&] { cf.getValue<bool>("boolnum"); }, "must be true or false" },
        { "bool of two words", [&] { cf.getValue<bool>("truefalse"); }, "must be true or false" },
    };
    // The streamed text is evaluated only when the check fails, so the query then runs a second
    // time to show the actual message.
    for (const Row &row : rows)
        EXPECT_NE(thrownMessage(row.query).find(row.message), std::string::npos)
            << row.what << ": " << thrownMessage(row.query);
}

// The later line wins, and the table tells which keys one text gave twice; a second load that
// overrides a key is no repetition.
TEST(ConfigurationFile, KeysAndRepeatedKeys)
{
    ConfigurationFile cf;
    // The line "# b = 4" is a comment: it neither changes the value of b, which stays 3, nor
    // counts as a further repetition.
    cf.loadText("b = 1\na = 2\nb = 3\n# b = 4\nc = 5\nc = 6\n");
    // The keys come back in alphabetical order, each once, although b stands first in the text.
    EXPECT_EQ(cf.keys(), (std::vector<std::string>{ "a", "b", "c" }));
    EXPECT_EQ(cf.repeatedKeys(), (std::set<std::string>{ "b", "c" }));
    EXPECT_EQ(cf.getValue<int>("b"), 3);

    ConfigurationFile twice;
    twice.loadText("a = 1\n");
    twice.loadText("a = 2\n");
    // Repetitions are judged within one text. Both texts give a once, so nothing is reported even
    // though the second value replaces the first.
    EXPECT_TRUE(twice.repeatedKeys().empty());
    EXPECT_EQ(twice.getValue<int>("a"), 2);
    // clear() has to drop the record of repeated keys along with the values, or an emptied object
    // would still report b and c.
    cf.clear();
    EXPECT_TRUE(cf.repeatedKeys().empty());
}

TEST(ConfigurationFile, SecondLoadAddsAndOverrides)
{
    ConfigurationFile cf;
    cf.load(writeConfig("one.cfg", "a = 1\nb = 2\n"));
    // The second file is merged key by key: b is replaced, c is added, and a survives although
    // this file doesn't mention it.
    cf.load(writeConfig("two.cfg", "b = 3\nc = 4\n"));
    EXPECT_EQ(cf.getValue<int>("a"), 1);
    EXPECT_EQ(cf.getValue<int>("b"), 3);
    EXPECT_EQ(cf.getValue<int>("c"), 4);
    cf.clear();
    EXPECT_FALSE(cf.contains("a"));
}
} // namespace
