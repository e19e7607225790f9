/*
 * Tests the binary file writer and reader against real files in a directory of each test's own.
 * The writer is checked byte by byte, then by reading values back in the order they were written,
 * since the format holds no type marks. Further tests cover truncated and missing input, the
 * opening options, the text operations that both classes refuse, and copying a file. Output
 * objects mostly live in inner blocks, so that their destructors close the file before it is read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/ThrownMessage.h"
#include "FileTestDirectory.h"
#include "basics/utilities/UbFileInputBinary.h"
#include "basics/utilities/UbFileOutputBinary.h"

namespace fs = std::filesystem;

namespace
{
// Takes int values so that bytes such as 0xFE can be listed without a narrowing error; the cast
// keeps the low eight bits.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

class UbFileBinary : public FileTestDirectory
{};

// One writing operation with the exact file content it must leave; the label is shown when the
// comparison fails.
struct ByteCase {
    const char *label;
    std::function<void(UbFileOutputBinary &)> write;
    std::string expected;
};
} // namespace

TEST_F(UbFileBinary, writesExactBytesOfEachOperation)
{
    const double half                 = 0.5;   // 0x3FE0000000000000
    const float quarter               = 0.25f; // 0x3E800000
    // Numbers are expected with the lowest byte first, so these cases hold on little-endian
    // machines: -2 is 0xFFFFFFFE and starts with FE. A string is split at blanks and tabs, and a
    // zero byte ends each word, so "a b" gives a, 0, b, 0 and a blank string gives nothing. A line
    // adds the byte 10 after the last zero.
    const std::vector<ByteCase> cases = {
        { "integer 1", [](UbFileOutputBinary &o) { o.writeInteger(1, 12); }, bytes({ 1, 0, 0, 0 }) },
        { "integer -2", [](UbFileOutputBinary &o) { o.writeInteger(-2); }, bytes({ 0xFE, 0xFF, 0xFF, 0xFF }) },
        { "size_t", [](UbFileOutputBinary &o) { o.writeSize_t(0x0102030405060708ull); },
          bytes({ 8, 7, 6, 5, 4, 3, 2, 1 }) },
        { "double", [&](UbFileOutputBinary &o) { o.writeDouble(half); }, bytes({ 0, 0, 0, 0, 0, 0, 0xE0, 0x3F }) },
        { "float", [&](UbFileOutputBinary &o) { o.writeFloat(quarter); }, bytes({ 0, 0, 0x80, 0x3E }) },
        { "char", [](UbFileOutputBinary &o) { o.writeChar('A'); }, "A" },
        { "true", [](UbFileOutputBinary &o) { o.writeBool(true); }, bytes({ 1 }) },
        { "false", [](UbFileOutputBinary &o) { o.writeBool(false); }, bytes({ 0 }) },
        { "empty string", [](UbFileOutputBinary &o) { o.writeString(""); }, "" },
        { "blank string", [](UbFileOutputBinary &o) { o.writeString(" \t  "); }, "" },
        { "one letter", [](UbFileOutputBinary &o) { o.writeString("x"); }, bytes({ 'x', 0 }) },
        { "two words", [](UbFileOutputBinary &o) { o.writeString("a b"); }, bytes({ 'a', 0, 'b', 0 }) },
        { "two words, extra blanks", [](UbFileOutputBinary &o) { o.writeString(" \ta \t  b\t "); },
          bytes({ 'a', 0, 'b', 0 }) },
        { "leading 0 character", [](UbFileOutputBinary &o) { o.writeString(std::string("\0ab", 3)); },
          bytes({ 0, 'a', 'b', 0 }) },
        { "line", [](UbFileOutputBinary &o) { o.writeLine("ab cd"); }, bytes({ 'a', 'b', 0, 'c', 'd', 0, 10 }) },
        { "empty line", [](UbFileOutputBinary &o) { o.writeLine(); }, bytes({ 10 }) },
        { "comment line", [](UbFileOutputBinary &o) { o.writeCommentLine("x y"); },
          bytes({ 'C', 'x', 0, 'y', 0, 10 }) },
        { "comment line, own indicator", [](UbFileOutputBinary &o) { o.writeCommentLine('#', "z"); },
          bytes({ '#', 'z', 0, 10 }) },
    };
    for (const ByteCase &c : cases) {
        // The same file serves all cases, which works because opening with the default option
        // discards the old content.
        const std::string name = path("case.bin");
        {
            UbFileOutputBinary out(name);
            EXPECT_EQ(out.getFileType(), UbFileOutput::BINARY);
            c.write(out);
        }
        EXPECT_EQ(readFile(name), c.expected) << c.label;
    }
}

TEST_F(UbFileBinary, valuesReadBackAsWritten)
{
    const std::string name = path("values.bin");
    {
        UbFileOutputBinary out(name);
        out.writeInteger(-7);
        // The largest 64-bit value, eight bytes of 0xFF, which a narrower or signed path would
        // change.
        out.writeSize_t(18446744073709551615ull);
        // Far below the range of float, so a detour through single precision would turn it into
        // zero.
        out.writeDouble(-1.25e-300);
        out.writeFloat(3.5f);
        out.writeBool(true);
        out.writeBool(false);
        // A line feed as plain data: the single-character read must return it and not skip it as
        // white space.
        out.writeChar('\n');
        out.writeString("GbCuboid3D");
        out.writeLine("rest of line");
        out.writeString("last");
    }
    UbFileInputBinary in(name);
    ASSERT_TRUE(in.isOpen());
    EXPECT_EQ(in.getFileType(), UbFileInput::BINARY);
    EXPECT_EQ(in.readInteger(), -7);
    EXPECT_EQ(in.readSize_t(), 18446744073709551615ull);
    EXPECT_EQ(in.readDouble(), -1.25e-300);
    EXPECT_EQ(in.readFloat(), 3.5f);
    EXPECT_TRUE(in.readBool());
    EXPECT_FALSE(in.readBool());
    EXPECT_EQ(in.readChar(), '\n');
    EXPECT_EQ(in.readString(), "GbCuboid3D");
    // The zero bytes that end the words stay in the result, while the line feed is consumed but
    // left out. The length 13 is 4 + 1 + 2 + 1 + 4 + 1; without it the literal would end at its
    // first zero.
    EXPECT_EQ(in.readStringLine(), std::string("rest\0of\0line\0", 13));
    EXPECT_EQ(in.readString(), "last");
    EXPECT_TRUE(in.isOpen());
    // The data is used up, so this read fails, and isOpen reports false from then on although
    // nobody called close.
    in.readInteger();
    EXPECT_FALSE(in.isOpen());
}

TEST_F(UbFileBinary, readLineStopsAfterTheLineFeed)
{
    const std::string name = path("header.bin");
    {
        UbFileOutputBinary out(name);
        out.writeInteger(3);
        // Stored as two words, each with its own zero byte, so a single readString cannot fetch
        // the whole text.
        out.writeString("// #GbObjects");
        out.writeLine();
        out.writeInteger(42);
    }
    UbFileInputBinary in(name);
    EXPECT_EQ(in.readInteger(), 3);
    // Skips both words and the line feed, which puts the position exactly on the first byte of the
    // next integer.
    in.readLine();
    EXPECT_EQ(in.readInteger(), 42);
    // a line feed before a word starts the word
    in.open(name);
    in.readInteger();
    EXPECT_EQ(in.readString(), "//");
    EXPECT_EQ(in.readString(), "#GbObjects");
    // After the second word come the bytes 10, 42, 0, 0, 0. The read runs up to the first zero and
    // so takes the line feed together with the low byte of 42, which is '*'. This is why readLine
    // has to come between such a text and a following number.
    EXPECT_EQ(in.readString(), std::string("\n*", 2));
}

TEST_F(UbFileBinary, truncatedFileLeavesAFailedStream)
{
    const std::string name = path("short.bin");
    {
        UbFileOutputBinary out(name);
        out.writeInteger(5);
        out.writeDouble(1.0);
    }
    std::string content = readFile(name);
    // Of the 12 bytes written, 7 remain: the whole integer and three of the eight bytes of the
    // double.
    content.resize(7);
    // The temporary stream is destroyed at the end of the statement, so the short file is complete
    // before it is opened again.
    std::ofstream(name, std::ios::binary) << content;

    UbFileInputBinary in(name);
    EXPECT_EQ(in.readInteger(), 5);
    in.readDouble();
    EXPECT_TRUE(!in);
    // every read after the end returns at once
    for (int i = 0; i < 3; ++i) {
        // The values of the failed number reads are not checked; what counts is that none of these
        // calls loops or throws and that strings come back empty.
        in.readLine();
        in.skipLine();
        EXPECT_EQ(in.readString(), "");
        EXPECT_EQ(in.readStringLine(), "");
        in.readInteger();
        in.readSize_t();
        in.readFloat();
        in.readBool();
        in.readChar();
    }
    EXPECT_FALSE(in.isOpen());
}

TEST_F(UbFileBinary, missingInputOnlyFailsTheStream)
{
    UbFileInputBinary in(path("none.bin"));
    EXPECT_FALSE(in.isOpen());
    EXPECT_TRUE(!in);
    // A failed open is told by the return value, without an exception, unlike on the output side.
    EXPECT_FALSE(in.open(path("none2.bin")));
}

TEST_F(UbFileBinary, openingOptions)
{
    const std::string name = path("opt.bin");
    {
        UbFileOutputBinary out(name, UbFileOutput::OVERWRITEFILE, false);
        out.writeChar('a');
    }
    {
        // Appending keeps the 'a' of the closed file and puts 'b' behind it.
        UbFileOutputBinary out(name, UbFileOutput::APPENDTOFILE, false);
        out.writeChar('b');
    }
    EXPECT_EQ(readFile(name), "ab");

    UbFileOutputBinary out(name);
    out.writeChar('z');
    EXPECT_TRUE(throwsWith([&] { out.open(name, UbFileOutput::INANDOUTFILE); },
                           ubMessage("undefined CREATEOPTION - INANDOUTFILE not possible for BINARY files")));
    // The refused open has already closed the old file, so this character reaches no file.
    out.writeChar('y');
    EXPECT_EQ(readFile(name), "z"); // the previous file is closed
    // A value outside the enumeration is refused too, with the shorter message.
    EXPECT_TRUE(throwsWith([&] { out.open(name, static_cast<UbFileOutput::CREATEOPTION>(7)); },
                           ubMessage("undefined CREATEOPTION")));

    const std::string deep = path("a/b/c.bin");
    EXPECT_TRUE(throwsWith([&] { UbFileOutputBinary o(deep, UbFileOutput::OVERWRITEFILE, false); },
                           ubMessage("couldn't open file:\n " + deep)));
    // With path creation switched off, the failed attempt must leave no directory behind.
    EXPECT_FALSE(fs::exists(dir / "a"));
    {
        UbFileOutputBinary o(deep, UbFileOutput::OVERWRITEFILE, true);
    }
    EXPECT_TRUE(fs::exists(deep));
    const std::string deep2 = path("d/e.bin");
    {
        // Without further arguments the missing directory is created; the call below turns this
        // off through the bool argument.
        UbFileOutputBinary o(deep2);
    }
    EXPECT_TRUE(fs::exists(deep2));
    EXPECT_TRUE(throwsWith([&] { UbFileOutputBinary o(path("f/g.bin"), false); },
                           ubMessage("couldn't open file:\n " + path("f/g.bin"))));
}

TEST_F(UbFileBinary, textOperationsAreRefused)
{
    const std::string name = path("t.bin");
    UbFileOutputBinary out(name);
    EXPECT_TRUE(throwsWith([&] { out.writeStringOnly("x"); }, ubMessage("no way... causes to many errors")));
    EXPECT_TRUE(throwsWith([&] { out.setPrecision(3); }, ubMessage("no way")));
    EXPECT_TRUE(throwsWith([&] { out.getPrecision(); }, ubMessage("no way")));
    // Closes the file so that the comparison sees its final content: the refused calls wrote
    // nothing.
    out.close();
    EXPECT_EQ(readFile(name), "");

    // The file is empty, but the refusals below concern the kind of stream and not its content.
    UbFileInputBinary in(name);
    const std::string msg = "method makes no sense for binary streams";
    EXPECT_TRUE(throwsWith([&] { in.readLineTill('x'); }, ubMessage(msg)));
    EXPECT_TRUE(throwsWith([&] { in.parseString(); }, ubMessage(msg)));
    EXPECT_TRUE(throwsWith([&] { in.containsString("k"); }, ubMessage(msg)));
    EXPECT_TRUE(throwsWith([&] { in.setPosAfterLineWithString("k"); }, ubMessage(msg)));
    EXPECT_TRUE(throwsWith([&] { in.readIntegerAfterString("k"); }, ubMessage(msg)));
    EXPECT_TRUE(throwsWith([&] { in.readDoubleAfterString("k"); }, ubMessage(msg)));
    EXPECT_TRUE(throwsWith([&] { in.readBoolAfterString("k"); }, ubMessage(msg)));
    EXPECT_TRUE(throwsWith([&] { in.readStringAfterString("k"); }, ubMessage(msg)));
}

TEST_F(UbFileBinary, copyOfFile)
{
    const std::string source = path("src.bin");
    // The explicit length keeps the zero byte and what follows it. Together with the line feed and
    // 0xFF it shows that the copy is made byte for byte.
    std::ofstream(source, std::ios::binary) << std::string("a\0b\n\xff", 5);
    const std::string name = path("copy.bin");
    {
        UbFileOutputBinary out(name);
        out.writeChar('>');
        out.writeCopyOfFile(source);
        // A missing source throws, yet what was written before stays in the output, as the final
        // comparison shows.
        EXPECT_TRUE(throwsWith([&] { out.writeCopyOfFile(path("missing")); },
                               ubMessage("couldn't open file:\n " + path("missing"))));
    }
    EXPECT_EQ(readFile(name), std::string(">a\0b\n\xff", 6));
}
