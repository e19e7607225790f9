/*
 * Writes small text files, compares their exact bytes with the expected text, and reads them back
 * token by token or by key lookup. Output objects live in inner blocks where the same file is read
 * afterwards, so that they are destroyed, and the text is on disk, before the check. Errors are
 * compared by complete message text through throwsWith and ubMessage, so a change of wording in
 * the classes under test breaks these tests. The lookup tests share one prepared file and one open
 * reader, set up anew for each test.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "FileTestDirectory.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileOutputASCII.h"
#include "support/ThrownMessage.h"

namespace fs = std::filesystem;

namespace
{
// Binary mode keeps "\r\n" and null characters as given. The temporary stream is destroyed at the
// end of the statement, so the file is complete when the function returns.
void writeFile(const std::string &name, const std::string &text) { std::ofstream(name, std::ios::binary) << text; }

class UbFile : public FileTestDirectory
{};
} // namespace

TEST_F(UbFile, tokenRoundTrip)
{
    const std::string name = path("tokens.txt");
    {
        // The block ends the life of out before readFile looks at the file.
        UbFileOutputASCII out(name);
        out.writeInteger(7);
        out.writeDouble(2.5);
        out.writeBool(true);
        out.writeLine();
        // This is 2^64 - 1, the largest 64-bit value; a detour through a signed or floating-point
        // type would change it.
        out.writeSize_t(18446744073709551615ull);
        // Characters go out as numbers: 'A' becomes 65 and the next one -1, so they can't be
        // confused with separators or neighbouring text.
        out.writeChar('A');
        out.writeChar(static_cast<char>(-1));
        out.writeFloat(0.25f);
        out.writeBool(false);
        out.writeString("two words");
        // The string holds five characters with a null in the middle; the file gets "ab" and
        // nothing from behind the null.
        out.writeString(std::string("ab\0cd", 5));
        // No blank follows this text, so the next writeLine joins on to it and the file shows
        // "onlyend".
        out.writeStringOnly("only");
        out.writeLine("end");
        // Without a character of its own the comment line starts with 'C'.
        out.writeCommentLine("note");
        out.writeCommentLine('#', "hash");
        // The second argument is the field width: -3 is padded to four characters, and the
        // separating blank comes after that.
        out.writeInteger(-3, 4);
        EXPECT_EQ(out.getFileType(), UbFileOutput::ASCII);
    }
    EXPECT_EQ(readFile(name), "7 2.5 true \n"
                              "18446744073709551615 65 -1 0.25 false two words ab onlyend\n"
                              "Cnote\n"
                              "#hash\n"
                              "  -3 ");

    UbFileInputASCII in(name);
    ASSERT_TRUE(in.isOpen());
    EXPECT_EQ(in.readInteger(), 7);
    EXPECT_EQ(in.readDouble(), 2.5);
    EXPECT_TRUE(in.readBool());
    EXPECT_EQ(in.readSize_t(), 18446744073709551615ull);
    EXPECT_EQ(in.readChar(), 'A');
    EXPECT_EQ(in.readChar(), static_cast<char>(-1));
    EXPECT_EQ(in.readFloat(), 0.25f);
    EXPECT_FALSE(in.readBool());
    EXPECT_EQ(in.readString(), "two");
    // readString stops in front of the blank after "two". parseString doesn't skip leading blanks,
    // so it returns an empty string for that blank and delivers "words" on the second call.
    EXPECT_EQ(in.parseString(), "");
    EXPECT_EQ(in.parseString(), "words");
    // The stop character is consumed but not returned: from "ab onlyend" this takes "ab " and the
    // 'o', which leaves "nlyend" for the next read.
    EXPECT_EQ(in.readLineTill('o'), "ab ");
    EXPECT_EQ(in.readStringLine(), "nlyend");
    in.skipLine();
    EXPECT_EQ(in.readStringLine(), "#hash");
    EXPECT_EQ(in.readInteger(), -3);
    EXPECT_FALSE(!in);
    // Just the trailing blank is left, so this read fails and sets both the error and the
    // end-of-file state, without an exception.
    in.readInteger();
    EXPECT_TRUE(!in);
    EXPECT_TRUE(in.eof());
}

TEST_F(UbFile, largestValuesKeepAllDigits)
{
    const std::string name = path("largest.txt");
    {
        UbFileOutputASCII out(name, UbFileOutput::OVERWRITEFILE);
        // Rounded to 15 digits this would be 1.79769313486232e+308, which is above the largest
        // double and couldn't be read back. The expected text therefore has 17 digits although the
        // precision stays at 15.
        out.writeDouble(std::numeric_limits<double>::max());
        out.writeDouble(0.1);
        out.writeFloat(std::numeric_limits<float>::max());
        // Written with 15 digits, 1/3 doesn't come back as the same double, so it is checked as
        // text and not read again below.
        out.writeDouble(1.0 / 3.0);
        EXPECT_EQ(out.getPrecision(), 15);
    }
    EXPECT_EQ(readFile(name), "1.7976931348623157e+308 0.1 3.4028235e+38 0.333333333333333 ");
    UbFileInputASCII in(name);
    EXPECT_EQ(in.readDouble(), std::numeric_limits<double>::max());
    EXPECT_EQ(in.readDouble(), 0.1);
    EXPECT_EQ(in.readFloat(), std::numeric_limits<float>::max());
    EXPECT_FALSE(!in);
}

TEST_F(UbFile, readLongLongAndBadBool)
{
    const std::string name = path("words.txt");
    // 9000000000 doesn't fit into 32 bits, and "yes" is a word that readBool has to refuse.
    writeFile(name, "9000000000 yes\n");
    UbFileInputASCII in(name);
    EXPECT_EQ(in.readLongLong(), 9000000000LL);
    EXPECT_TRUE(throwsWith([&] { in.readBool(); },
                           ubMessage("error at reading in file \"" + name +
                                     "\" -> expression=\"yes\" is not equal to 'true' or 'false' in " + name)));
}

TEST_F(UbFile, fileExtension)
{
    struct Case {
        const char *name;
        const char *extension;
    };
    // A dot counts when it is in the last path component: "a/b.c/d" has no extension. The last dot
    // wins, so "x.tar.gz" gives "gz". A dot at the very start of the name gives none, while
    // "dir/.hidden" gives "hidden".
    const Case cases[] = { { "a/b.c/d", "" },           { "a/b/c.vtk", "vtk" }, { ".txt", "" },
                           { "dir/.hidden", "hidden" }, { "name.", "" },        { "x.tar.gz", "gz" } };
    for (const Case &c : cases) {
        // The test creates none of these files; name and extension have to be available whether or
        // not the file could be opened.
        UbFileInputASCII in(c.name);
        EXPECT_EQ(in.getFileExtension(), c.extension) << c.name;
        EXPECT_EQ(in.getFileName(), c.name);
    }
    UbFileOutputASCII out(path("out.dat"));
    EXPECT_EQ(out.getFileExtension(), "dat");
}

TEST_F(UbFile, outputDirsOnlyWhenAllowed)
{
    // The test doesn't create x and y itself; opening for output does it by default.
    const std::string deep = path("x/y/z.txt");
    {
        UbFileOutputASCII out(deep);
        out.writeInteger(1);
    }
    EXPECT_EQ(readFile(deep), "1 ");

    const std::string other = path("p/q/r.txt");
    // With false as last argument missing directories are not created and the constructor throws.
    // The check after it makes sure that the failed attempt left no directory behind.
    EXPECT_TRUE(throwsWith([&] { UbFileOutputASCII out(other, false); }, ubMessage("couldn't open file:\n " + other)));
    EXPECT_FALSE(fs::exists(dir / "p"));
    EXPECT_THROW(UbFileOutputASCII(other, UbFileOutput::APPENDTOFILE, false), UbException);

    const std::string viaOption = path("m/n.txt");
    // With a create option but no flag, directories are created as well, and appending to a file
    // that doesn't exist yet starts a new one.
    UbFileOutputASCII out(viaOption, UbFileOutput::APPENDTOFILE);
    EXPECT_TRUE(out.isOpen());
    EXPECT_TRUE(fs::exists(viaOption));
}

TEST_F(UbFile, createOptions)
{
    const std::string name = path("opt.txt");
    UbFileOutputASCII out;
    // A failed open is reported by the return value and the stream state, not by an exception. The
    // same object must then be usable for the next open.
    EXPECT_FALSE(out.open(name, UbFileOutput::INANDOUTFILE)); // file does not exist
    EXPECT_TRUE(!out);

    ASSERT_TRUE(out.open(name, UbFileOutput::OVERWRITEFILE));
    out.writeString("abcdef");
    out.close();
    // Appending continues behind the blank that writeString left, which gives "abcdef 1 ".
    ASSERT_TRUE(out.open(name, UbFileOutput::APPENDTOFILE));
    out.writeInteger(1);
    out.close();
    EXPECT_EQ(readFile(name), "abcdef 1 ");

    // This mode keeps the old content and writes from its beginning: "XY" replaces "ab" and the
    // rest stays as it was.
    ASSERT_TRUE(out.open(name, UbFileOutput::INANDOUTFILE));
    out.writeStringOnly("XY");
    out.close();
    EXPECT_EQ(readFile(name), "XYcdef 1 ");

    // Opening for overwriting empties the file even if nothing is written afterwards.
    ASSERT_TRUE(out.open(name, UbFileOutput::OVERWRITEFILE));
    out.close();
    EXPECT_EQ(readFile(name), "");

    // A value outside the enumeration throws, unlike a file that can't be opened, which makes open
    // return false.
    EXPECT_TRUE(throwsWith([&] { out.open(name, static_cast<UbFileOutput::CREATEOPTION>(3)); },
                           ubMessage("undefined CREATEOPTION")));
}

TEST_F(UbFile, copyOfFile)
{
    const std::string source  = path("source.bin");
    // Tab, "\r\n" and a null character show that the copy is made byte by byte. The content has no
    // newline at its end, so "after" must follow "tail" directly.
    const std::string content = std::string("line 1\n\tline 2\r\n") + std::string(1, '\0') + "tail";
    writeFile(source, content);
    const std::string target = path("target.txt");
    {
        UbFileOutputASCII out(target);
        out.writeInteger(5);
        out.writeCopyOfFile(source);
        out.writeLine("after");
    }
    EXPECT_EQ(readFile(target), "5 " + content + "after\n");

    UbFileOutputASCII out(path("t2.txt"));
    const std::string missing = path("missing.txt");
    // The message names the source that is missing, not the output file.
    EXPECT_TRUE(throwsWith([&] { out.writeCopyOfFile(missing); }, ubMessage("couldn't open file:\n " + missing)));
}

TEST_F(UbFile, missingInputFileReportsItsState)
{
    // The constructor for input doesn't throw on a missing file; the caller has to check the
    // state, and a read in that state leaves it failed.
    UbFileInputASCII in(path("missing.txt"));
    EXPECT_TRUE(!in);
    EXPECT_FALSE(in.isOpen());
    in.readInteger();
    EXPECT_TRUE(!in);

    writeFile(path("there.txt"), "3");
    // Opening an existing file on the same object must clear the earlier failure. The number is
    // followed directly by the end of the file and still counts as read.
    EXPECT_TRUE(in.open(path("there.txt")));
    EXPECT_EQ(in.readInteger(), 3);
}

/// Key lookups on a small file with a line far beyond 511 characters.
class UbFileLookup : public UbFile
{
protected:
    void SetUp() override
    {
        UbFile::SetUp();
        name = path("keys.txt");
        // The lines vary what follows the key: a tab, several blanks, letters directly after a
        // number, or nothing but white space. "flag" is also the beginning of "flag2", and the
        // last line has no newline.
        writeFile(name, "# header\n"
                        "nx\t12\n"
                        "ny   -3abc\n"
                        "dx 0.125 rest\n"
                        "name  first second\n"
                        "flag true\n"
                        "flag2 \tfalse\n"
                        "bad yes\n"
                        "empty \t \n" +
                            std::string("long ") + std::string(2000, 'x') + "\n" +
                            "after 99\n"
                            "last 5");
        in = std::make_unique<UbFileInputASCII>(name);
    }
    std::string notFound(const std::string &key) const
    {
        return "error at reading in file \"" + name + "\" -> " + key + " wasn't found in " + name;
    }
    std::string name;
    // Created after the file has been written, since it opens the file at once.
    std::unique_ptr<UbFileInputASCII> in;
};

TEST_F(UbFileLookup, valuesAfterKeys)
{
    EXPECT_EQ(in->readIntegerAfterString("nx"), 12);
    // The number ends at the first character that doesn't belong to it, so "-3abc" gives -3.
    EXPECT_EQ(in->readIntegerAfterString("ny"), -3);
    EXPECT_EQ(in->readDoubleAfterString("dx"), 0.125);
    // A key that is found but has no number behind it gives 0; an exception is kept for keys that
    // are missing.
    EXPECT_EQ(in->readIntegerAfterString("name"), 0);
    EXPECT_EQ(in->readStringAfterString("name"), "first");
    EXPECT_TRUE(in->readBoolAfterString("flag"));
    EXPECT_FALSE(in->readBoolAfterString("flag2"));
    EXPECT_EQ(in->readStringAfterString("empty"), "");
    // the line before is over-long; the search neither stalls nor misses it
    EXPECT_EQ(in->readIntegerAfterString("after"), 99);
    EXPECT_TRUE(in->containsString("long xxx"));
    // "long" stands before "after", which was looked up earlier, so a lookup isn't bound to the
    // current position. The value must come back in full length.
    EXPECT_EQ(in->readStringAfterString("long").size(), 2000u);
}

TEST_F(UbFileLookup, missingKeysAndBadBool)
{
    EXPECT_FALSE(in->containsString("missing"));
    EXPECT_TRUE(throwsWith([&] { in->readIntegerAfterString("missing"); }, ubMessage(notFound("missing"))));
    EXPECT_TRUE(throwsWith([&] { in->readDoubleAfterString("missing"); }, ubMessage(notFound("missing"))));
    EXPECT_TRUE(throwsWith([&] { in->readStringAfterString("missing"); }, ubMessage(notFound("missing"))));
    // a last line without newline counts like any other
    EXPECT_TRUE(in->containsString("last"));
    EXPECT_EQ(in->readIntegerAfterString("last"), 5);
    EXPECT_TRUE(throwsWith([&] { in->readBoolAfterString("bad"); },
                           ubMessage("error at reading in file \"" + name +
                                     "\" -> expression after bad is not equal to 'true' or 'false' in " + name)));
    EXPECT_TRUE(
        throwsWith([&] { in->setPosAfterLineWithString("missing"); },
                   ubMessage("error at reading in file \"" + name + "\" -> string missing wasn't found in " + name)));
}

TEST_F(UbFileLookup, positionAfterKeyStateCleared)
{
    // The position is the start of the line after the match, so "0.125 rest" is skipped and "name"
    // is the next token.
    in->setPosAfterLineWithString("dx");
    EXPECT_EQ(in->readString(), "name");
    // containsString moves the position too: after the line "flag true" the next token is "flag2".
    EXPECT_TRUE(in->containsString("flag"));
    EXPECT_EQ(in->readString(), "flag2");

    // a failed token read is cleared by the next lookup
    in->readInteger();
    ASSERT_TRUE(!(*in));
    EXPECT_EQ(in->readIntegerAfterString("nx"), 12);
    EXPECT_FALSE(!(*in));
}
