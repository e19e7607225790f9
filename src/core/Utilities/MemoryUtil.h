#pragma once

namespace Utilities
{
/// Resident memory of this process in bytes (VmRSS of /proc/self/status); 0 when unknown.
long long getPhysMemUsedByMe();
} // namespace Utilities
