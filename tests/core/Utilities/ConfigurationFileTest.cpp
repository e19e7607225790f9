#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Utilities/ConfigurationFile.h"
#include "basics/utilities/UbException.h"

namespace
{
std::string writeConfig(const std::string &name, const std::string &text)
{
    const std::filesystem::path dir = std::filesystem::current_path() / "config_out";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const UbException &e) {
        return e.what();
    }
    return "";
}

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
                     "last = end";

TEST(ConfigurationFile, LinesValuesAndConversions)
{
    ConfigurationFile cf;
    ASSERT_TRUE(cf.load(writeConfig("main.cfg", config)));

    struct Row {
        const char *what;
        std::function<bool()> check;
    };
    const std::vector<Row> rows{
        { "later line wins", [&] { return cf.getValue<int>("a") == 2; } },
        { "comment cuts a value", [&] { return cf.getString("path") == "/data/run"; } },
        { "value keeps further =", [&] { return cf.getString("name") == "x = y"; } },
        { "empty key and empty value ignored", [&] { return !cf.contains("") && !cf.contains("k"); } },
        { "blanks inside key and value, CR LF", [&] { return cf.getString("my key") == "a b"; } },
        { "string is the first word", [&] { return cf.getValue<std::string>("my key") == "a"; } },
        { "commas and semicolons", [&] { return cf.getVector<int>("ints") == std::vector<int>{ 10, 20, 30 }; } },
        { "blanks", [&] { return cf.getVector<int>("spaced") == std::vector<int>{ 10, 20, 30 }; } },
        { "empty pieces dropped", [&] { return cf.getVector<int>("gaps") == std::vector<int>{ 1, 2 }; } },
        { "true, number, junk", [&] { return cf.getVector<double>("mixed") == std::vector<double>{ 1, 2.5, 0 }; } },
        { "only delimiters give an empty list", [&] { return cf.getVector<int>("delims").empty(); } },
        { "bool TRUE is false", [&] { return cf.getValue<bool>("upper") == false; } },
        { "bool true", [&] { return cf.getValue<bool>("yes"); } },
        { "int 12abc", [&] { return cf.getValue<int>("num") == 12; } },
        { "int 3.7", [&] { return cf.getValue<int>("frac") == 3; } },
        { "double 1e-3", [&] { return cf.getValue<double>("real") == 0.001; } },
        { "last line without line end", [&] { return cf.getString("last") == "end"; } },
    };
    for (const Row &row : rows) EXPECT_TRUE(row.check()) << row.what;
}

TEST(ConfigurationFile, Messages)
{
    ConfigurationFile cf;
    cf.load(writeConfig("msg.cfg", config));
    EXPECT_NE(errorOf([&] { cf.getValue<int>("word"); }).find(" cannot convert \"abc\" to type <i>"), std::string::npos);
    EXPECT_NE(errorOf([&] { cf.getValue<double>("word"); }).find(" cannot convert \"abc\" to type <d>"),
              std::string::npos);
    EXPECT_NE(errorOf([&] { cf.getValue<int>("newStart"); }).find("The parameter \"newStart\" is missing!"),
              std::string::npos);
    EXPECT_NE(errorOf([&] { cf.getVector<int>("nope"); }).find("The parameter \"nope\" is missing!"),
              std::string::npos);
    EXPECT_NE(errorOf([&] { ConfigurationFile().load("/nonexistent/x.cfg"); })
                  .find("Cannot read configuration file /nonexistent/x.cfg!"),
              std::string::npos);

    ConfigurationFile empty;
    empty.load(writeConfig("empty.cfg", "# nothing\n\nno pair here\n"));
    EXPECT_NE(errorOf([&] { empty.getString("a"); }).find("is missing!"), std::string::npos);
}

TEST(ConfigurationFile, SecondLoadAddsAndOverrides)
{
    ConfigurationFile cf;
    cf.load(writeConfig("one.cfg", "a = 1\nb = 2\n"));
    cf.load(writeConfig("two.cfg", "b = 3\nc = 4\n"));
    EXPECT_EQ(cf.getValue<int>("a"), 1);
    EXPECT_EQ(cf.getValue<int>("b"), 3);
    EXPECT_EQ(cf.getValue<int>("c"), 4);
    cf.clear();
    EXPECT_FALSE(cf.contains("a"));
}
} // namespace
