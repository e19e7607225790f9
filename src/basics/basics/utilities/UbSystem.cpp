/*
 * Offers helpers for time stamps, directories and path texts. makeDirectory and getPathFromString
 * both turn backslashes into slashes through replaceInString before they look at a path.
 */
#include "basics/utilities/UbSystem.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "basics/utilities/UbLogger.h"

namespace UbSystem
{
std::string getTimeStamp()
{
    time_t t = std::time(nullptr);
    tm *lt   = std::localtime(&t);
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%d.%02d.%02d@%02d.%02d.%02d", lt->tm_year + 1900, lt->tm_mon + 1,
                  lt->tm_mday, lt->tm_hour, lt->tm_min, lt->tm_sec);
    return buffer;
}

bool makeDirectory(const std::string &dir, const unsigned int &attemptions)
{
    UBLOG(logDEBUG5, "UbSystem::makeDirectory - start, dir=" << dir << " #attemptions=" << attemptions);

    if (dir.empty()) throw UbException(UB_EXARGS, "dir is empty");
    const std::string path = replaceInString(dir, "\\", "/");

    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    std::error_code ec2;
    // The outcome is taken from this check because create_directories also reports false when the
    // directory already exists.
    bool result = std::filesystem::is_directory(path, ec2);

    if (!result) {
        UBLOG(logDEBUG5, "UbSystem::makeDirectory-  dir=\"" << path << "\" doesn't exit or makedir failed");
        // The count drops by one per recursion, so 3 gives at most three tries with two pauses; 0
        // and 1 both give a single try.
        if (attemptions >= 2) {
            UBLOG(logDEBUG5, "UbSystem::makeDirectory - internal call of UbSystem::makeDirectory");
            usleep(500000);
            result = makeDirectory(path, attemptions - 1);
        }
    }

    UBLOG(logDEBUG5, "UbSystem::makeDirectory - end (success=" << result << ", attemptions = " << attemptions << ")");
    return result;
}

std::string getPathFromString(const std::string &fileStringWithPath)
{
    const std::string tmp  = replaceInString(fileStringWithPath, "\\", "/");
    const std::size_t last = tmp.rfind('/');
    // "a/b.txt" gives "a", while "/x" gives an empty text, just as a name without a slash does.
    if (last == std::string::npos) return "";
    return tmp.substr(0, last);
}

std::string replaceInString(std::string original, const std::string &toFind, const std::string &replaceWith)
{
    if (toFind.empty()) return original;
    std::size_t pos = original.find(toFind);
    while (pos != std::string::npos) {
        original.replace(pos, toFind.size(), replaceWith);
        // Going on behind the inserted text makes replacing "a" by "aa" come to an end.
        pos = original.find(toFind, pos + replaceWith.size());
    }
    return original;
}
} // namespace UbSystem
