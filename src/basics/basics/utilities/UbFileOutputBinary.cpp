/*
 * Writes numbers as raw bytes and texts as terminated words, the layout the binary input expects.
 * Numbers carry neither type nor separator, so the order of the writes is the file format and a
 * change here must be mirrored in the input. The constructors open first, create a missing
 * directory on request and throw if the file stays closed; options and operations that do not fit
 * binary data throw as well.
 */
#include "basics/utilities/UbFileOutputBinary.h"

#include <cstdint>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"

namespace
{
// The 0 byte counts as a break because it ends each stored word and so cannot be part of one.
bool isWordBreak(char c) { return c == ' ' || c == '\t' || c == '\0'; }
} // namespace

UbFileOutputBinary::UbFileOutputBinary(const std::string &name, const bool &createPath) : UbFileOutput(name)
{
    outfile.open(filename.c_str(), std::ios::out | std::ios::binary);
    if (!outfile && createPath) {
        const std::string path = UbSystem::getPathFromString(filename);
        // Without a directory part a retry could not help, so the failed stream goes straight to
        // the exception below.
        if (!path.empty()) {
            outfile.clear();
            UbSystem::makeDirectory(path, 3);
            outfile.open(filename.c_str(), std::ios::out | std::ios::binary);
        }
    }
    if (!outfile) throw UbException(UB_EXARGS, "couldn't open file:\n " + filename);
}

UbFileOutputBinary::UbFileOutputBinary(const std::string &name, CREATEOPTION opt, const bool &createPath)
    : UbFileOutput(name)
{
    if (!this->open(name, opt) && createPath) {
        const std::string path = UbSystem::getPathFromString(name);
        if (!path.empty()) {
            // Resets the failure of the first attempt before the directory is made and the file
            // tried again.
            outfile.clear();
            UbSystem::makeDirectory(path, 20);
            this->open(name, opt);
        }
    }
    if (!outfile) throw UbException(UB_EXARGS, "couldn't open file:\n " + filename);
}

bool UbFileOutputBinary::open(const std::string &name, CREATEOPTION opt)
{
    outfile.close();
    outfile.clear();
    // Set before the option is examined, so getFileName() returns the new name even after an
    // exception.
    filename = name;
    switch (opt) {
        case OVERWRITEFILE: outfile.open(filename.c_str(), std::ios::out | std::ios::binary); break;
        case APPENDTOFILE: outfile.open(filename.c_str(), std::ios::out | std::ios::app | std::ios::binary); break;
        case INANDOUTFILE:
            throw UbException(UB_EXARGS, "undefined CREATEOPTION - INANDOUTFILE not possible for BINARY files");
        default: throw UbException(UB_EXARGS, "undefined CREATEOPTION");
    }
    return outfile.is_open();
}

// The fixed type keeps the stored size at four bytes, which readInteger() relies on.
void UbFileOutputBinary::writeInteger(const int &value, const int &) { writeRaw(static_cast<std::int32_t>(value)); }

void UbFileOutputBinary::writeDouble(const double &value, const int &) { writeRaw(value); }

void UbFileOutputBinary::writeFloat(const float &value, const int &) { writeRaw(value); }

// One byte, 1 or 0; the input takes any other value than 0 as true.
void UbFileOutputBinary::writeBool(const bool &value, const int &) { writeRaw(static_cast<char>(value ? 1 : 0)); }

void UbFileOutputBinary::writeSize_t(const std::size_t &value, const int &)
{
    // Widened to eight bytes, so the file does not depend on the size of std::size_t.
    writeRaw(static_cast<std::uint64_t>(value));
}

void UbFileOutputBinary::writeChar(const char &value, const int &) { writeRaw(value); }

void UbFileOutputBinary::writeString(const std::string &value, const int &)
{
    // An empty or blank text gives npos and writes nothing at all, so a reader must not expect a
    // word for it.
    std::size_t pos = value.find_first_not_of(" \t");
    while (pos != std::string::npos && pos < value.size()) {
        std::size_t end = pos;
        while (end < value.size() && !isWordBreak(value[end])) ++end;
        outfile.write(value.data() + pos, static_cast<std::streamsize>(end - pos));
        outfile.put('\0');
        // For " a  bc" the first word starts at 1 and ends at 2, the breaks are skipped to 4, and
        // "bc" follows: five bytes with both terminators. The original spacing is lost.
        pos = end;
        while (pos < value.size() && isWordBreak(value[pos])) ++pos;
    }
}

void UbFileOutputBinary::writeStringOnly(const std::string &)
{
    throw UbException(UB_EXARGS, "no way... causes to many errors");
}

void UbFileOutputBinary::writeLine(const std::string &value, const int &)
{
    writeString(value, 0);
    // Ends the line for readLine(): "ab cd" becomes two terminated words and a line feed, seven
    // bytes in all.
    outfile.put('\n');
}

void UbFileOutputBinary::writeLine() { outfile.put('\n'); }

void UbFileOutputBinary::writeCommentLine(const std::string &line)
{
    try {
        writeCommentLine(commentindicator, line);
    } catch (...) {
        throw UbException(UB_EXARGS, "unknown error");
    }
}

void UbFileOutputBinary::writeCommentLine(char indicator, const std::string &line)
{
    // The indicator merges with the first word: 'C' and "a b" are stored as "Ca" and "b".
    writeLine(std::string(1, indicator) + line);
}

void UbFileOutputBinary::writeCopyOfFile(const std::string &sourceFileName)
{
    // Binary mode keeps the bytes unchanged; no terminator or line feed is added after the copy.
    std::ifstream source(sourceFileName.c_str(), std::ios::in | std::ios::binary);
    if (!source) throw UbException(UB_EXARGS, "couldn't open file:\n " + sourceFileName);
    try {
        char c;
        while (source.get(c)) outfile.put(c);
        outfile.flush();
        source.close();
    } catch (...) {
        throw UbException(UB_EXARGS, "unknown error");
    }
}

// Both precision methods throw, so code working on the base class should check getFileType()
// before using them.
void UbFileOutputBinary::setPrecision(const int &) { throw UbException(UB_EXARGS, "no way"); }

int UbFileOutputBinary::getPrecision() { throw UbException(UB_EXARGS, "no way"); }
