#pragma once

#include "PointerDefinitions.h"

class IntegrateValuesHelper;

namespace Utilities
{
/// Moves the wall distance of every no-slip link of the helper's nodes by q / r, r drawn
/// uniformly from -10..-1, 1..10, clamped to (0, 1). The distance changed is the one the
/// no-slip rule reads: that of the link's opposite direction.
void ChangeRandomQs(SPtr<IntegrateValuesHelper> integrateValues);
} // namespace Utilities
