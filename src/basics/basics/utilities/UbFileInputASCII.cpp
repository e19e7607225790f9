/*
 * Parses values from text with stream extraction and finds values by a key at the start of a line.
 * Opening works on the file stream of the base, while reads go through the input pointer. The
 * look-ups by key share one line search that moves the read position, so sequential reads after a
 * look-up continue behind the line it found.
 */
#include "basics/utilities/UbFileInputASCII.h"

#include <cstdlib>
#include <limits>

#include "basics/utilities/UbException.h"

UbFileInputASCII::UbFileInputASCII(const std::string &name) : UbFileInput(name) { infile.open(filename.c_str()); }

bool UbFileInputASCII::open(const std::string &name)
{
    infile.close();
    // Drops the failbit that close() sets when no file was open, and flags left by the previous
    // file.
    infile.clear();
    filename = name;
    infile.open(filename.c_str());
    return infile.is_open();
}

// The maximum count means no limit: everything up to and including the line feed is dropped.
void UbFileInputASCII::skipLine() { input->ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

void UbFileInputASCII::readLine() { skipLine(); }

std::string UbFileInputASCII::readStringLine()
{
    std::string line;
    // Returns what is left of the current line: after readInteger() on "5 abc" this is " abc".
    std::getline(*input, line);
    return line;
}

int UbFileInputASCII::readInteger()
{
    // Stays 0 if the stream had already failed, so a 0 alone does not prove that a number was
    // read.
    int value = 0;
    *input >> value;
    return value;
}

long long UbFileInputASCII::readLongLong()
{
    long long value = 0;
    *input >> value;
    return value;
}

std::size_t UbFileInputASCII::readSize_t()
{
    std::size_t value = 0;
    *input >> value;
    return value;
}

double UbFileInputASCII::readDouble()
{
    double value = 0.0;
    *input >> value;
    return value;
}

float UbFileInputASCII::readFloat()
{
    float value = 0.0f;
    *input >> value;
    return value;
}

bool UbFileInputASCII::readBool()
{
    // At the end of the text the word is empty, which also ends in the exception.
    const std::string word = readString();
    if (word == "true") return true;
    if (word == "false") return false;
    throw UbException(UB_EXARGS, "error at reading in file \"" + filename + "\" -> expression=\"" + word +
                                     "\" is not equal to 'true' or 'false' in " + filename);
}

char UbFileInputASCII::readChar()
{
    int code = 0;
    *input >> code;
    // The output writes a character as its signed code. Byte 0xE4 is stored as -28; -28 & 0xFF is
    // 228, which becomes byte 0xE4 again.
    return static_cast<char>(code & 0xFF);
}

std::string UbFileInputASCII::readString()
{
    std::string word;
    *input >> word;
    return word;
}

std::string UbFileInputASCII::readLineTill(const char stop)
{
    std::string text;
    // The stop character is consumed but not returned; if it never comes, the rest of the text is.
    std::getline(*input, text, stop);
    return text;
}

// Unlike readString(), this skips no leading blanks, so two blanks in a row yield an empty string.
std::string UbFileInputASCII::parseString() { return readLineTill(' '); }

// Compares only the beginning of the line: key "dt" also matches "dtMax 5", so keys must not be
// prefixes of other line starts.
bool UbFileInputASCII::findLineWithString(const std::string &var, std::string &line)
{
    input->seekg(0, std::ios::beg);
    // whole lines, so a long line never stalls the search; the last line counts
    // with or without a line feed
    while (std::getline(*input, line))
        if (line.compare(0, var.size(), var) == 0) return true;
    return false;
}

bool UbFileInputASCII::containsString(const std::string &var)
{
    // An earlier read past the end leaves the failbit set, and seekg() does nothing on a failed
    // stream.
    input->clear();
    std::string line;
    return findLineWithString(var, line);
}

void UbFileInputASCII::setPosAfterLineWithString(const std::string &var)
{
    std::string line;
    if (!findLineWithString(var, line))
        throw UbException(UB_EXARGS, "error at reading in file \"" + filename + "\" -> string " + var +
                                         " wasn't found in " + filename);
}

std::string UbFileInputASCII::restOfLineAfterString(const std::string &var)
{
    input->clear();
    std::string line;
    if (!findLineWithString(var, line))
        throw UbException(UB_EXARGS,
                          "error at reading in file \"" + filename + "\" -> " + var + " wasn't found in " + filename);
    // For key "dt" and line "dt  0.5" the search starts at index 2 and the result is "0.5".
    const std::size_t start = line.find_first_not_of(" \t", var.size());
    if (start == std::string::npos) return "";
    return line.substr(start);
}

int UbFileInputASCII::readIntegerAfterString(const std::string &var)
{
    // Trailing text is ignored, so "12 cells" gives 12; text without a leading number gives 0.
    return static_cast<int>(std::strtol(restOfLineAfterString(var).c_str(), nullptr, 10));
}

double UbFileInputASCII::readDoubleAfterString(const std::string &var)
{
    return std::strtod(restOfLineAfterString(var).c_str(), nullptr);
}

std::string UbFileInputASCII::readStringAfterString(const std::string &var)
{
    const std::string rest = restOfLineAfterString(var);
    // Without a further blank the search returns npos, and substr() then takes the whole rest.
    return rest.substr(0, rest.find_first_of(" \t"));
}

bool UbFileInputASCII::readBoolAfterString(const std::string &var)
{
    const std::string word = readStringAfterString(var);
    if (word == "true") return true;
    if (word == "false") return false;
    throw UbException(UB_EXARGS, "error at reading in file \"" + filename + "\" -> expression after " + var +
                                     " is not equal to 'true' or 'false' in " + filename);
}
