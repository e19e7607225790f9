/*
 * Reads values as raw bytes and words up to their terminator. The data carries no type marks, so
 * reads must follow the types and order of the writes exactly. Methods that search text or split
 * it at a chosen character throw instead.
 */
#include "basics/utilities/UbFileInputBinary.h"

#include <cstdint>
#include <limits>

#include "basics/utilities/UbException.h"

namespace
{
// Being noreturn lets the refusing methods below have no return statement.
[[noreturn]] void refuseTextLookUp(const char *function)
{
    throw UbException(__FILE__, __LINE__, function, "method makes no sense for binary streams");
}
} // namespace

UbFileInputBinary::UbFileInputBinary(const std::string &name) : UbFileInput(name)
{
    infile.open(filename.c_str(), std::ios::in | std::ios::binary);
}

bool UbFileInputBinary::open(const std::string &name)
{
    infile.close();
    infile.clear();
    filename = name;
    infile.open(filename.c_str(), std::ios::in | std::ios::binary);
    return infile.is_open();
}

// A byte 10 inside a raw number also counts as line feed, and the integer 10 contains one, so call
// this only when text lies ahead.
void UbFileInputBinary::skipLine() { infile.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

void UbFileInputBinary::readLine() { skipLine(); }

std::string UbFileInputBinary::readStringLine()
{
    std::string line;
    std::getline(infile, line);
    return line;
}

// Four bytes, as writeInteger() stores them.
int UbFileInputBinary::readInteger() { return readRaw<std::int32_t>(); }

// Takes eight bytes whatever the size of std::size_t, matching writeSize_t().
std::size_t UbFileInputBinary::readSize_t() { return static_cast<std::size_t>(readRaw<std::uint64_t>()); }

double UbFileInputBinary::readDouble() { return readRaw<double>(); }

float UbFileInputBinary::readFloat() { return readRaw<float>(); }

bool UbFileInputBinary::readBool() { return readRaw<char>() != 0; }

char UbFileInputBinary::readChar() { return readRaw<char>(); }

// Returns one word per call: "ab cd" is stored as two terminated words and needs two calls. After
// writeLine() data the line feed is still unread; readLine() must consume it, or it starts the
// next word.
std::string UbFileInputBinary::readString()
{
    std::string word;
    char c = 0;
    while (infile.get(c) && (c == ' ' || c == '\t')) {}
    // The end came before any word, so the result is empty and the stream failed.
    if (!infile) return word;
    word += c; // the first byte after the blanks starts the word, whatever it is
    while (infile.get(c) && c != '\0' && c != '\t' && c != '\n' && c != ' ') word += c;
    return word;
}

std::string UbFileInputBinary::readLineTill(const char) { refuseTextLookUp(__PRETTY_FUNCTION__); }

std::string UbFileInputBinary::parseString() { refuseTextLookUp(__PRETTY_FUNCTION__); }

bool UbFileInputBinary::containsString(const std::string &) { refuseTextLookUp(__PRETTY_FUNCTION__); }

void UbFileInputBinary::setPosAfterLineWithString(const std::string &) { refuseTextLookUp(__PRETTY_FUNCTION__); }

int UbFileInputBinary::readIntegerAfterString(const std::string &) { refuseTextLookUp(__PRETTY_FUNCTION__); }

double UbFileInputBinary::readDoubleAfterString(const std::string &) { refuseTextLookUp(__PRETTY_FUNCTION__); }

bool UbFileInputBinary::readBoolAfterString(const std::string &) { refuseTextLookUp(__PRETTY_FUNCTION__); }

std::string UbFileInputBinary::readStringAfterString(const std::string &) { refuseTextLookUp(__PRETTY_FUNCTION__); }
