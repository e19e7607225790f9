#pragma once

#include <sys/time.h>

#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "basics/utilities/UbException.h"

enum LogLevel {
    logERROR   = 0,
    logWARNING = 1,
    logINFO    = 2,
    logDEBUG   = 3,
    logDEBUG1  = 4,
    logDEBUG2  = 5,
    logDEBUG3  = 6,
    logDEBUG4  = 7,
    logDEBUG5  = 8
};

/// One log line: get() writes the head and returns the line's stream, the
/// destructor hands the finished line to the output policy.
template <typename OutputPolicy>
class UbLogger
{
public:
    UbLogger()                            = default;
    UbLogger(const UbLogger &)            = delete;
    UbLogger &operator=(const UbLogger &) = delete;
    virtual ~UbLogger();

    std::ostringstream &get(const LogLevel &level = logINFO);

    static LogLevel &reportingLevel();
    static std::string logTimeString();
    static std::string logLevelToString(const LogLevel &level);

protected:
    std::ostringstream os;
    LogLevel lineLevel{ logINFO };
};

template <typename OutputPolicy>
UbLogger<OutputPolicy>::~UbLogger()
{
    os << std::endl;
    OutputPolicy::writeText(os.str(), lineLevel);
}

template <typename OutputPolicy>
std::ostringstream &UbLogger<OutputPolicy>::get(const LogLevel &level)
{
    lineLevel        = level;
    std::string name = logLevelToString(level);
    if (name.size() < 8) name.append(8 - name.size(), ' ');
    os << logTimeString() << " " << name << ": ";
    if (level > logDEBUG) os << std::string(3 * (level - logDEBUG), ' ');
    return os;
}

template <typename OutputPolicy>
LogLevel &UbLogger<OutputPolicy>::reportingLevel()
{
    static LogLevel level = logINFO;
    return level;
}

template <typename OutputPolicy>
std::string UbLogger<OutputPolicy>::logTimeString()
{
    // seconds and milliseconds of one reading of the clock
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const time_t t = tv.tv_sec;
    tm r{};
    localtime_r(&t, &r);
    char buffer[11];
    if (std::strftime(buffer, sizeof(buffer), "%X", &r) == 0) buffer[0] = '\0';
    char result[100];
    std::snprintf(result, sizeof(result), "%s.%03ld", buffer, static_cast<long>(tv.tv_usec) / 1000);
    return result;
}

template <typename OutputPolicy>
std::string UbLogger<OutputPolicy>::logLevelToString(const LogLevel &level)
{
    static const char *const names[] = { "ERROR",  "WARNING", "INFO",   "DEBUG", "DEBUG1",
                                         "DEBUG2", "DEBUG3",  "DEBUG4", "DEBUG5" };
    return names[level];
}

/// Output policy: the process-wide log stream, std::clog unless redirected.
class Output2Stream
{
public:
    static std::ostream *&getStream()
    {
        static std::ostream *stream = &std::clog;
        return stream;
    }

    static void setStream(std::ostream *pStream, const bool &ownStream)
    {
        std::ostream *&stream = getStream();
        if (ownership() && stream) delete stream;
        ownership() = ownStream;
        stream      = pStream;
        fileName().clear();
    }

    static void setStream(const std::string &filename);

    /// Ends the log in a file of setStream(filename); the log goes to std::clog again. Throws
    /// UbException "couldn't write file <name>" when a line could not be written (a full disk).
    static void closeFile();

    /// Lines of level WARNING and ERROR go also to std::cerr (for a log in a file, so that the
    /// console shows them); off by default.
    static bool &copyWarningsToConsole()
    {
        static bool copy = false;
        return copy;
    }

    static void writeText(const std::string &text, LogLevel level = logINFO)
    {
        std::ostream *stream = getStream();
        if (!stream) return;
        (*stream) << text;
        stream->flush();
        if (copyWarningsToConsole() && level <= logWARNING && stream != &std::cerr && stream != &std::clog)
            std::cerr << text << std::flush;
    }

private:
    static bool &ownership()
    {
        static bool owned = false;
        return owned;
    }

    static std::string &fileName()
    {
        static std::string name;
        return name;
    }
};

/// The logger of all logging statements.
class UbLog final : public UbLogger<Output2Stream>
{};

/// Logging statement; below the report level (or without a stream) nothing
/// of the message is evaluated.
#define UBLOG(level, ...)                                                                                              \
    do {                                                                                                               \
        if ((level) <= UbLog::reportingLevel() && Output2Stream::getStream()) {                                        \
            UbLog().get(level) << __VA_ARGS__;                                                                         \
        }                                                                                                              \
    } while (0)

inline void Output2Stream::setStream(const std::string &filename)
{
    std::ofstream *file = new std::ofstream(filename.c_str());
    if (!(*file)) {
        delete file;
        setStream(&std::cerr, false);
        UbLog().get(logERROR) << " Output2Stream::setStream(const std::string& filename) could not open file "
                              << filename << " -> std::cerr is used instead " << std::endl;
        return;
    }
    std::cout << "UbLog writes to " << filename << std::endl;
    setStream(file, true);
    fileName() = filename;
}

inline void Output2Stream::closeFile()
{
    if (fileName().empty()) return;
    auto *file = static_cast<std::ofstream *>(getStream());
    file->close();
    const bool written     = !file->fail();
    const std::string name = fileName();
    setStream(&std::clog, false);
    if (!written) throw UbException(UB_EXARGS, "couldn't write file " + name);
}
