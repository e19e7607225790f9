/*
 * Adds, subtracts and scales float triples by value, leaving the operands unchanged; the factor
 * stands on the left.
 */
#pragma once

/// Three single-precision components.
struct Vec3 {
    float x{ 0.0f };
    float y{ 0.0f };
    float z{ 0.0f };

    Vec3() = default;
    // Not explicit, which lets the operators return plain braces.
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    Vec3 operator+(const Vec3 &other) const { return { x + other.x, y + other.y, z + other.z }; }
    Vec3 operator-(const Vec3 &other) const { return { x - other.x, y - other.y, z - other.z }; }
};

inline Vec3 operator*(float factor, const Vec3 &v) { return { factor * v.x, factor * v.y, factor * v.z }; }
