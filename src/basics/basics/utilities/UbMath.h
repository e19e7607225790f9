#pragma once

namespace UbMath
{
constexpr double sqrt2          = 1.4142135623730951;
constexpr double sqrt3          = 1.7320508075688772;
constexpr double one_over_sqrt2 = 0.7071067811865475;
constexpr double one_over_sqrt3 = 0.5773502691896258;
/// 4*atan(1), fixed at compile time so it is set before any static initialiser runs.
constexpr double PI = 3.141592653589793;
} // namespace UbMath
