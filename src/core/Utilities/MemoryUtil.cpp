/*
 * Turns the first VmRSS line of a status file into a byte count; the overload without argument
 * passes the file of the calling process to the one that scans.
 */
#include "Utilities/MemoryUtil.h"

#include <cctype>
#include <fstream>
#include <string>

namespace Utilities
{
long long getPhysMemUsedByMe() { return getPhysMemUsedByMe("/proc/self/status"); }

long long getPhysMemUsedByMe(const std::string &statusFile)
{
    std::ifstream in(statusFile.c_str());
    if (!in) return -1024;
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 6, "VmRSS:") != 0) continue;
        std::size_t first = 0;
        while (first < line.size() && !std::isdigit(static_cast<unsigned char>(line[first]))) ++first;
        std::size_t last = first;
        while (last < line.size() && std::isdigit(static_cast<unsigned char>(line[last]))) ++last;
        // A VmRSS line without digits gives 0, not -1024; "VmRSS:   5124 kB" gives 5124 * 1024 =
        // 5246976.
        const long long kb = (last > first) ? std::stoll(line.substr(first, last - first)) : 0;
        return kb * 1024;
    }
    return -1024;
}
} // namespace Utilities
