#pragma once

#include <ostream>
#include <string>

/// Vector of three doubles x1, x2, x3, stored contiguously. Plain value type.
class Vector3D
{
public:
    static const Vector3D ZERO;
    static const Vector3D UNIT_X1;
    static const Vector3D UNIT_X2;
    static const Vector3D UNIT_X3;

    Vector3D();
    Vector3D(const double &fX1, const double &fX2, const double &fX3);
    Vector3D(const Vector3D &rkV)            = default;
    Vector3D &operator=(const Vector3D &rkV) = default;

    std::string toString() const;

    // component access; an index outside 0..2 stops the process
    operator const double *() const;
    operator double *();
    double operator[](int i) const;
    double &operator[](int i);
    double X1() const;
    double &X1();
    double X2() const;
    double &X2();
    double X3() const;
    double &X3();

    // comparison of the stored bytes: equality of bit patterns, and a fixed total order
    bool operator==(const Vector3D &rkV) const;
    bool operator!=(const Vector3D &rkV) const;
    bool operator<(const Vector3D &rkV) const;
    bool operator<=(const Vector3D &rkV) const;
    bool operator>(const Vector3D &rkV) const;
    bool operator>=(const Vector3D &rkV) const;
    int CompareArrays(const Vector3D &rkV) const;

    Vector3D operator+(const Vector3D &rkV) const;
    Vector3D Add(const Vector3D &vector) const;
    Vector3D operator-(const Vector3D &rkV) const;
    Vector3D Subtract(const Vector3D &vector) const;
    Vector3D operator*(const double &fScalar) const;
    Vector3D operator/(const double &fScalar) const;
    Vector3D operator-() const;
    Vector3D Scale(const double &x) const;

    Vector3D &operator+=(const Vector3D &rkV);
    Vector3D &operator-=(const Vector3D &rkV);
    Vector3D &operator*=(const double &fScalar);
    Vector3D &operator/=(const double &fScalar);

    double Length() const;
    double SquaredLength() const;
    double Dot(const Vector3D &rkV) const;
    /// Scales to unit length and returns the former length; a length below 1e-11 gives the zero vector and 0.
    double Normalize();

    Vector3D Cross(const Vector3D &rkV) const;
    Vector3D UnitCross(const Vector3D &rkV) const;

    /// Barycentric coordinates of this point in the tetrahedron (rkV0, rkV1, rkV2, rkV3).
    void GetBarycentrics(const Vector3D &rkV0, const Vector3D &rkV1, const Vector3D &rkV2, const Vector3D &rkV3,
                         double afBary[4]) const;

    /// Gram-Schmidt in place.
    static void Orthonormalize(Vector3D &rkU, Vector3D &rkV, Vector3D &rkW);
    static void Orthonormalize(Vector3D *akV);
    /// u and v such that u, v, w are orthonormal and right-handed.
    static void GenerateOrthonormalBasis(Vector3D &rkU, Vector3D &rkV, Vector3D &rkW, bool bUnitLengthW);

private:
    double m_afTuple[3];
};

Vector3D operator*(const double &fScalar, const Vector3D &rkV);
std::ostream &operator<<(std::ostream &os, const Vector3D &rkV);
