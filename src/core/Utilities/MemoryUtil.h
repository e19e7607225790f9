#pragma once

#include <string>

namespace Utilities
{
/// Resident memory of this process in bytes (VmRSS of /proc/self/status);
/// -1024 when the file cannot be read or has no VmRSS line.
long long getPhysMemUsedByMe();

/// The same, read from the given status file.
long long getPhysMemUsedByMe(const std::string &statusFile);
} // namespace Utilities
