#include "Utilities/MemoryUtil.h"

#include <fstream>
#include <sstream>
#include <string>

namespace Utilities
{
long long getPhysMemUsedByMe()
{
    std::ifstream in("/proc/self/status");
    if (!in) return 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 6, "VmRSS:") == 0) {
            std::istringstream is(line.substr(6));
            long long kb = 0;
            if (is >> kb) return kb * 1024;
            return 0;
        }
    }
    return 0;
}
} // namespace Utilities
