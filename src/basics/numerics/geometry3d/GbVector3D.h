#pragma once

#include <string>

#include "basics/utilities/UbAssert.h"

class GbPoint3D;

/// Three-component double vector of the geometry (a plain value type).
class GbVector3D final
{
public:
    static const GbVector3D ZERO;
    static const GbVector3D UNIT_X1;
    static const GbVector3D UNIT_X2;
    static const GbVector3D UNIT_X3;

    constexpr GbVector3D() : comp{ 0.0, 0.0, 0.0 } {}
    constexpr GbVector3D(const double &x1, const double &x2, const double &x3) : comp{ x1, x2, x3 } {}
    constexpr GbVector3D(const GbVector3D &v) = default;
    explicit GbVector3D(const GbPoint3D &point);

    operator const double *() const { return comp; }
    operator double *() { return comp; }
    /// Any index outside 0..2 stops the program, also in release builds.
    double operator[](int i) const
    {
        UB_REQUIRE(0 <= i && i <= 2);
        return comp[i];
    }
    double &operator[](int i)
    {
        UB_REQUIRE(0 <= i && i <= 2);
        return comp[i];
    }
    double X1() const { return comp[0]; }
    double &X1() { return comp[0]; }
    double X2() const { return comp[1]; }
    double &X2() { return comp[1]; }
    double X3() const { return comp[2]; }
    double &X3() { return comp[2]; }

    GbVector3D &operator=(const GbVector3D &v) = default;

    /// Byte-wise comparison of the three components (sign as memcmp).
    int CompareArrays(const GbVector3D &v) const;
    bool operator==(const GbVector3D &v) const;
    bool operator!=(const GbVector3D &v) const;
    bool operator<(const GbVector3D &v) const;
    bool operator<=(const GbVector3D &v) const;
    bool operator>(const GbVector3D &v) const;
    bool operator>=(const GbVector3D &v) const;

    GbVector3D operator+(const GbVector3D &v) const;
    GbVector3D Add(GbVector3D &vector);
    GbVector3D operator-(const GbVector3D &v) const;
    GbVector3D Subtract(GbVector3D &vector);
    GbVector3D operator*(const double &s) const;
    /// Division by exactly 0 gives the largest finite double in every component.
    GbVector3D operator/(const double &s) const;
    GbVector3D operator-() const;
    GbVector3D &operator+=(const GbVector3D &v);
    GbVector3D &operator-=(const GbVector3D &v);
    GbVector3D &operator*=(const double &s);
    GbVector3D &operator/=(const double &s);
    GbVector3D Scale(const double &x);

    double Length() const;
    double SquaredLength() const;
    double Dot(const GbVector3D &v) const;
    /// Divides by the length when it exceeds 1e-11 and returns it; otherwise zero and 0.
    double Normalize();
    GbVector3D Cross(const GbVector3D &v) const;
    GbVector3D UnitCross(const GbVector3D &v) const;

    /// Barycentric coordinates of this point in the tetrahedron A, B, C, D.
    void GetBarycentrics(const GbVector3D &a, const GbVector3D &b, const GbVector3D &c, const GbVector3D &d,
                         double bary[4]) const;

    static void Orthonormalize(GbVector3D &u, GbVector3D &v, GbVector3D &w);
    static void Orthonormalize(GbVector3D *vectors);
    /// Completes w to a right-handed orthonormal basis (u, v, w).
    static void GenerateOrthonormalBasis(GbVector3D &u, GbVector3D &v, GbVector3D &w, bool unitLengthW);

    std::string toString();

private:
    double comp[3];
};

GbVector3D operator*(const double &s, const GbVector3D &v);
