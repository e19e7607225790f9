/*
 * Reads tokens, lines and keyed values from a text held in memory and checks that a file of the
 * same bytes gives the same answers. The first test moves forward through one text, so an
 * expectation there depends on where the read before it stopped. The look-up tests jump by key
 * instead, and the parameterized suite repeats them for a key line at the start, in the middle and
 * at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "support/ThrownMessage.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbStringInputASCII.h"

namespace
{} // namespace

TEST(UbStringInputASCII, readsTokensOfTheText)
{
    // 18446744073709551615 is 2^64 - 1, the largest 64-bit value, so a read through a signed or
    // narrower type could not return it.
    UbStringInputASCII in("  7 2.5 0.25 18446744073709551615\n  x word true false\nrest of line\nto;gether next\n");
    EXPECT_EQ(in.getFileName(), "");
    EXPECT_EQ(in.getFileType(), UbFileInput::ASCII);
    EXPECT_TRUE(in.isOpen());
    EXPECT_EQ(in.readInteger(), 7);
    EXPECT_EQ(in.readDouble(), 2.5);
    EXPECT_EQ(in.readFloat(), 0.25f);
    EXPECT_EQ(in.readSize_t(), 18446744073709551615ull);
    in.readLine();
    EXPECT_EQ(in.readChar(), 'x');
    EXPECT_EQ(in.readString(), "word");
    EXPECT_TRUE(in.readBool());
    EXPECT_FALSE(in.readBool());
    // The line feed after "false" is still unread; without this step the next line read would
    // start there and not at "rest of line".
    in.skipLine();
    EXPECT_EQ(in.readStringLine(), "rest of line");
    // The delimiter is consumed but not returned, so the next token starts at "gether".
    EXPECT_EQ(in.readLineTill(';'), "to");
    EXPECT_EQ(in.parseString(), "gether");
    EXPECT_EQ(in.readString(), "next");
    EXPECT_EQ(in.readString(), "");
    EXPECT_TRUE(in.eof());
    in.readInteger();
    EXPECT_TRUE(!in);
}

TEST(UbStringInputASCII, lookUpsAfterKeys)
{
    UbStringInputASCII in("a 1\nb 2.5\nc yes\nabc 3\nt \ttrue\nf false\nw maybe\n");
    EXPECT_EQ(in.readIntegerAfterString("a"), 1);
    EXPECT_EQ(in.readDoubleAfterString("b"), 2.5);
    EXPECT_EQ(in.readStringAfterString("c"), "yes");
    EXPECT_FALSE(in.containsString("d"));
    // The failed search for "d" does not matter here: a search covers the text from its first line
    // again, wherever the position was.
    EXPECT_TRUE(in.containsString("a"));
    // the key matches the start of a line: "ab" finds "abc 3", whose rest "c 3" gives 0
    EXPECT_EQ(in.readIntegerAfterString("ab"), 0);
    EXPECT_TRUE(in.readBoolAfterString("t"));
    EXPECT_FALSE(in.readBoolAfterString("f"));
    in.setPosAfterLineWithString("f");
    EXPECT_EQ(in.readString(), "w");

    // The message ends right after "in " because a text in memory has an empty file name.
    EXPECT_TRUE(throwsWith([&] { in.readIntegerAfterString("zz"); }, "zz wasn't found in \n"));
    EXPECT_TRUE(throwsWith([&] { in.setPosAfterLineWithString("zz"); }, "zz wasn't found in \n"));
    EXPECT_TRUE(throwsWith([&] { in.readStringAfterString("zz"); }, "zz wasn't found in \n"));
    // The key is found, but its value "maybe" is neither word; the message names the key and not
    // the value.
    EXPECT_TRUE(throwsWith([&] { in.readBoolAfterString("w"); }, "w is not equal to 'true' or 'false' in \n"));
    // a failed number leaves the stream failed; the look-ups reset it
    in.readInteger();
    in.readInteger();
    EXPECT_TRUE(!in);
    EXPECT_EQ(in.readIntegerAfterString("a"), 1);
}

struct LastLineCase {
    const char *name;
    const char *text;
};

void PrintTo(const LastLineCase &c, std::ostream *os) { *os << c.name; }

class KeyLine : public ::testing::TestWithParam<LastLineCase>
{};

// The key x with the value 5 is found on whichever line it stands, with or without a line feed
// after it, in a text in memory and in a file of the same bytes.
TEST_P(KeyLine, InTextAndFile)
{
    const LastLineCase c   = GetParam();
    // Process id and case name keep test processes that run side by side from sharing a file.
    const std::string name = (std::filesystem::temp_directory_path() /
                              ("navrel_lastline_" + std::to_string(getpid()) + "_" + c.name + ".txt"))
                                 .string();
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // the reader below opens it.
    std::ofstream(name, std::ios::binary) << c.text;
    UbStringInputASCII text(c.text);
    UbFileInputASCII file(name);
    for (UbFileInputASCII *in : { (UbFileInputASCII *)&text, &file }) {
        SCOPED_TRACE(in == &file ? "file" : "text");
        EXPECT_TRUE(in->containsString("x"));
        EXPECT_EQ(in->readIntegerAfterString("x"), 5);
        EXPECT_EQ(in->readDoubleAfterString("x"), 5.0);
        EXPECT_EQ(in->readStringAfterString("x"), "5");
        EXPECT_NO_THROW(in->setPosAfterLineWithString("x"));
        EXPECT_FALSE(in->containsString("y"));
        // The expected text stops before the file name, which differs between the two inputs.
        EXPECT_TRUE(throwsWith([&] { in->readIntegerAfterString("y"); }, "y wasn't found in "));
    }
    std::filesystem::remove(name);
}

INSTANTIATE_TEST_SUITE_P(Lines, KeyLine,
                         ::testing::Values(LastLineCase{ "onlyLineNoFeed", "x 5" },
                                           LastLineCase{ "lastLineNoFeed", "a 1\nb 2\nx 5" },
                                           LastLineCase{ "lastLineWithFeed", "a 1\nx 5\n" },
                                           LastLineCase{ "firstLine", "x 5\na 1" },
                                           LastLineCase{ "middleLine", "a 1\nx 5\nb 2" }),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(UbStringInputASCII, boolWordsAreExact)
{
    UbStringInputASCII in("True");
    EXPECT_TRUE(throwsWith([&] { in.readBool(); }, ubMessage("expression is not equal to 'true' or 'false' in ")));
}
