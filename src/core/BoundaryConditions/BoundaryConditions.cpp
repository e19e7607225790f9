/*
 * Sets up a node's record and answers queries across its flag words. The single-word accessors are
 * in the header.
 */
#include "BoundaryConditions/BoundaryConditions.h"

#include "LBM/D3Q27System.h"
#include "basics/utilities/UbAssert.h"

BoundaryConditions::BoundaryConditions()
{
    // q and extraValues have no initializers in the class, so they are filled here.
    for (float &v : q) v = -999.0f;
    for (float &v : extraValues) v = 0.0f;
}

BoundaryConditions::~BoundaryConditions() = default;

bool BoundaryConditions::isEmpty() const { return (noSlipFlags & slipFlags & velocityFlags & densityFlags) == 0; }

bool BoundaryConditions::hasBoundaryCondition() const
{
    return noSlipFlags || slipFlags || velocityFlags || densityFlags || extraFlags;
}

bool BoundaryConditions::hasBoundaryConditionFlag(const int &direction) const
{
    // The direction becomes a shift count in getFlagField, so it has to lie in the direction
    // range.
    UB_REQUIRE(direction >= D3Q27System::FSTARTDIR && direction <= D3Q27System::FENDDIR);
    return isFlagSet(noSlipFlags, direction) || isFlagSet(slipFlags, direction) ||
           isFlagSet(velocityFlags, direction) || isFlagSet(densityFlags, direction) ||
           isFlagSet(extraFlags, direction);
}

std::vector<std::string> BoundaryConditions::getBCNames() const
{
    // Entry i names word i of getBCFlags, so the two lists must keep the same order. Neither
    // includes the extra flags.
    return { "NoSlipBC", "SlipBC", "VelocityBC", "DensityBC" };
}

std::vector<long long> BoundaryConditions::getBCFlags() const
{
    return { noSlipFlags, slipFlags, velocityFlags, densityFlags };
}
