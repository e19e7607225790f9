/*
 * Writes values as text tokens that the ASCII input can extract again. The constructors try to
 * open the file first, create its directory only if that fails and it is allowed, and throw if the
 * file still cannot be opened. Precision is state of the stream and survives reopening, whereas a
 * width holds for one output only and is set anew before each value.
 */
#include "basics/utilities/UbFileOutputASCII.h"

#include <cmath>
#include <exception>
#include <limits>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"

namespace
{
void createDirectoryOf(const std::string &name)
{
    const std::string path = UbSystem::getPathFromString(name);
    // A name without a directory part leaves nothing to create.
    if (!path.empty()) UbSystem::makeDirectory(path, 3);
}
} // namespace

UbFileOutputASCII::UbFileOutputASCII(const std::string &name, const bool &createPath, const int &precision)
    : UbFileOutput(name)
{
    outfile.precision(precision);
    outfile.open(filename.c_str(), std::ios::out);
    if (!outfile && createPath) {
        // The failed first attempt left the failbit set; it is reset before the retry.
        outfile.clear();
        createDirectoryOf(filename);
        outfile.open(filename.c_str(), std::ios::out);
    }
    if (!outfile.is_open()) throw UbException(UB_EXARGS, "couldn't open file:\n " + filename);
}

UbFileOutputASCII::UbFileOutputASCII(const std::string &name, CREATEOPTION opt, const bool &createPath,
                                     const int &precision)
    : UbFileOutput(name)
{
    outfile.precision(precision);
    if (!this->open(name, opt) && createPath) {
        outfile.clear();
        createDirectoryOf(name);
        this->open(name, opt);
    }
    if (!outfile) throw UbException(UB_EXARGS, "couldn't open file:\n " + filename);
}

UbFileOutputASCII::~UbFileOutputASCII()
{
    if (outfile.is_open()) {
        outfile.flush();
        outfile.close();
    }
}

bool UbFileOutputASCII::open(const std::string &name, CREATEOPTION opt)
{
    outfile.close();
    outfile.clear();
    // Replaced before the attempt, so messages and getFileName() give the new name even when
    // opening fails.
    filename = name;
    switch (opt) {
        case OVERWRITEFILE: outfile.open(filename.c_str(), std::ios::out); break;
        // Does not create a file: opening fails if none exists, even when the directory does.
        case INANDOUTFILE: outfile.open(filename.c_str(), std::ios::in | std::ios::out); break;
        case APPENDTOFILE: outfile.open(filename.c_str(), std::ios::out | std::ios::app); break;
        default: throw UbException(UB_EXARGS, "undefined CREATEOPTION");
    }
    return outfile.is_open();
}

void UbFileOutputASCII::writeInteger(const int &value, const int &width)
{
    // Applies to the value only, not to the blank after it: 42 with width 6 gives four blanks,
    // "42" and the separator.
    outfile.width(width);
    outfile << value << " ";
}

void UbFileOutputASCII::writeDouble(const double &value, const int &width)
{
    outfile.width(width);
    // With 15 digits the largest double would be rounded up to 1.79769313486232e+308, beyond the
    // range, and could not be read back. 17 digits give 1.7976931348623157e+308. Neighbouring
    // doubles lie far more than 1.0E-11 away, so this matches the maximum alone.
    if (std::fabs(value - std::numeric_limits<double>::max()) < 1.0E-11) {
        const std::streamsize old = outfile.precision(17);
        outfile << value << " ";
        outfile.precision(old);
    } else {
        outfile << value << " ";
    }
}

void UbFileOutputASCII::writeFloat(const float &value, const int &width)
{
    outfile.width(width);
    const double v = value;
    // Eight digits give 3.4028235e+38, which reads back as exactly the largest float whatever
    // precision the caller has set.
    if (std::fabs(v - static_cast<double>(std::numeric_limits<float>::max())) < 1.0E-7) {
        const std::streamsize old = outfile.precision(8);
        outfile << v << " ";
        outfile.precision(old);
    } else {
        outfile << v << " ";
    }
}

void UbFileOutputASCII::writeBool(const bool &value, const int &width)
{
    outfile.width(width);
    // Here the blank is part of the padded text: width 6 gives one leading blank before "true ".
    outfile << (value ? "true " : "false ");
}

void UbFileOutputASCII::writeSize_t(const std::size_t &value, const int &width)
{
    outfile.width(width);
    outfile << value << " ";
}

void UbFileOutputASCII::writeChar(const char &value, const int &width)
{
    outfile.width(width);
    // Written as a number so that blanks and line feeds survive token reading: ' ' becomes 32,
    // byte 0xE4 becomes -28.
    outfile << static_cast<int>(static_cast<signed char>(value)) << " ";
}

void UbFileOutputASCII::writeString(const std::string &value, const int &width)
{
    outfile.width(width);
    // The text ends at its first 0 byte. Inner blanks are kept, so "a b" comes back as two words
    // from readString().
    outfile << value.c_str() << " ";
}

// Without a separator the next value joins the text: "a" followed by the integer 5 gives "a5 ".
void UbFileOutputASCII::writeStringOnly(const std::string &value) { outfile << value.c_str(); }

void UbFileOutputASCII::writeLine(const std::string &value, const int &width)
{
    outfile.width(width);
    // std::endl also flushes, so each finished line is handed on at once.
    outfile << value.c_str() << std::endl;
}

void UbFileOutputASCII::writeLine() { outfile << std::endl; }

void UbFileOutputASCII::writeCommentLine(const std::string &line) { writeCommentLine(commentindicator, line); }

void UbFileOutputASCII::writeCommentLine(char indicator, const std::string &line)
{
    // The ASCII input does not recognise comment lines; a reader has to pass them with skipLine().
    outfile << indicator << line << std::endl;
}

void UbFileOutputASCII::writeCopyOfFile(const std::string &sourceFileName)
{
    std::ifstream source(sourceFileName.c_str());
    // Checked before anything is written, so a missing source leaves the output as it was.
    if (!source) throw UbException(UB_EXARGS, "couldn't open file:\n " + sourceFileName);
    try {
        char c;
        while (source.get(c)) outfile.put(c);
        outfile.flush();
        source.close();
    } catch (std::exception &e) {
        throw UbException(UB_EXARGS, "catched std::exception, error: " + std::string(e.what()));
    } catch (...) {
        throw UbException(UB_EXARGS, "unknown error");
    }
}

void UbFileOutputASCII::setPrecision(const int &precision) { outfile.precision(precision); }
