#pragma once

#include <cmath>

namespace Kd
{
/// Ray with unit direction, its component-wise inverse and the sign of the inverse per axis.
template <typename T>
class Ray
{
public:
    Ray() = default;
    /// Direction (d1, d2, d3) need not be normalised.
    Ray(const T &x1, const T &x2, const T &x3, const T &d1, const T &d2, const T &d3) { set(x1, x2, x3, d1, d2, d3); }

    void set(const T &x1, const T &x2, const T &x3, const T &d1, const T &d2, const T &d3)
    {
        originX1        = x1;
        originX2        = x2;
        originX3        = x3;
        const T length  = std::sqrt(d1 * d1 + d2 * d2 + d3 * d3);
        directionX1     = d1 / length;
        directionX2     = d2 / length;
        directionX3     = d3 / length;
        inv_directionX1 = T(1) / directionX1;
        inv_directionX2 = T(1) / directionX2;
        inv_directionX3 = T(1) / directionX3;
        signX1          = inv_directionX1 < 0 ? 1 : 0;
        signX2          = inv_directionX2 < 0 ? 1 : 0;
        signX3          = inv_directionX3 < 0 ? 1 : 0;
    }

    T originX1{ 0 }, originX2{ 0 }, originX3{ 0 };
    T directionX1{ 0 }, directionX2{ 0 }, directionX3{ 0 };
    T inv_directionX1{ 0 }, inv_directionX2{ 0 }, inv_directionX3{ 0 };
    int signX1{ 0 }, signX2{ 0 }, signX3{ 0 };
};
} // namespace Kd
