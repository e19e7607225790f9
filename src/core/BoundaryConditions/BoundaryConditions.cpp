#include "BoundaryConditions/BoundaryConditions.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// programming error: stop with the failed condition and the place of the check
void checkDirection(bool ok, const char *condition, const char *file, int line, const char *function)
{
    if (!ok) {
        std::fprintf(stderr, "%s:%d: in %s: check failed: %s\n", file, line, function, condition);
        std::abort();
    }
}
} // namespace

#define CHECK_DIRECTION(condition, text) checkDirection((condition), (text), __FILE__, __LINE__, __func__)

BoundaryConditions::BoundaryConditions()
{
    for (float &v : q)
        v = -999.0f;
    for (float &v : extraValues)
        v = 0.0f;
}

BoundaryConditions::~BoundaryConditions() = default;

bool BoundaryConditions::isEmpty() const
{
    return (noSlipFlags & slipFlags & velocityFlags & densityFlags) == 0;
}

bool BoundaryConditions::hasBoundaryCondition() const
{
    return noSlipFlags || slipFlags || velocityFlags || densityFlags || extraFlags;
}

bool BoundaryConditions::hasBoundaryConditionFlag(const int &direction) const
{
    CHECK_DIRECTION(direction >= 0 && direction <= 25,
                    "direction >= D3Q27System::FSTARTDIR && direction <= D3Q27System::FENDDIR");
    return isFlagSet(noSlipFlags, direction) || isFlagSet(slipFlags, direction) ||
           isFlagSet(velocityFlags, direction) || isFlagSet(densityFlags, direction) ||
           isFlagSet(extraFlags, direction);
}

std::vector<std::string> BoundaryConditions::getBCNames() const
{
    return { "NoSlipBC", "SlipBC", "VelocityBC", "DensityBC" };
}

std::vector<long long> BoundaryConditions::getBCFlags() const
{
    return { noSlipFlags, slipFlags, velocityFlags, densityFlags };
}
