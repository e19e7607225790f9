/*
 * Implements a vector of three doubles with arithmetic, products, normalisation, barycentric
 * coordinates and orthonormal bases. The components lie in one array, which the accessors, the
 * pointer conversions and the byte-wise comparisons share. The larger algorithms rest on the small
 * operations: Orthonormalize and UnitCross rely on Normalize turning a vanishing vector into zero,
 * and GetBarycentrics works with Cross, Dot and SquaredLength. Lengths, determinants and squared
 * sizes are tested against one absolute tolerance.
 */
#include "basics/utilities/Vector3D.h"

#include "basics/utilities/UbAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace
{
const double ZERO_TOLERANCE = 1e-11;
} // namespace

// Initialisers of static objects in other source files must not rely on these constants, since the
// order across files is not specified.
const Vector3D Vector3D::ZERO(0.0, 0.0, 0.0);
const Vector3D Vector3D::UNIT_X1(1.0, 0.0, 0.0);
const Vector3D Vector3D::UNIT_X2(0.0, 1.0, 0.0);
const Vector3D Vector3D::UNIT_X3(0.0, 0.0, 1.0);

Vector3D::Vector3D() : m_afTuple{ 0.0, 0.0, 0.0 } {}

Vector3D::Vector3D(const double &fX1, const double &fX2, const double &fX3) : m_afTuple{ fX1, fX2, fX3 } {}

std::string Vector3D::toString() const
{
    std::stringstream os;
    os << "Vector3D[" << m_afTuple[0] << "," << m_afTuple[1] << "," << m_afTuple[2] << "]";
    return os.str();
}

// Gives direct access to the three consecutive doubles without an index check; the pointer is
// valid only as long as the vector lives.
Vector3D::operator const double *() const { return m_afTuple; }
Vector3D::operator double *() { return m_afTuple; }

double Vector3D::operator[](int i) const
{
    UB_REQUIRE(i >= 0 && i <= 2);
    return m_afTuple[i];
}

double &Vector3D::operator[](int i)
{
    UB_REQUIRE(i >= 0 && i <= 2);
    return m_afTuple[i];
}

double Vector3D::X1() const { return m_afTuple[0]; }
double &Vector3D::X1() { return m_afTuple[0]; }
double Vector3D::X2() const { return m_afTuple[1]; }
double &Vector3D::X2() { return m_afTuple[1]; }
double Vector3D::X3() const { return m_afTuple[2]; }
double &Vector3D::X3() { return m_afTuple[2]; }

// Compares the bytes, not the numbers: 0.0 and -0.0 count as different, and equal NaN patterns
// count as equal. The sign gives a consistent order for sorting, which need not follow numerical
// size.
int Vector3D::CompareArrays(const Vector3D &rkV) const
{
    return std::memcmp(m_afTuple, rkV.m_afTuple, 3 * sizeof(double));
}

bool Vector3D::operator==(const Vector3D &rkV) const { return CompareArrays(rkV) == 0; }
bool Vector3D::operator!=(const Vector3D &rkV) const { return CompareArrays(rkV) != 0; }
bool Vector3D::operator<(const Vector3D &rkV) const { return CompareArrays(rkV) < 0; }
bool Vector3D::operator<=(const Vector3D &rkV) const { return CompareArrays(rkV) <= 0; }
bool Vector3D::operator>(const Vector3D &rkV) const { return CompareArrays(rkV) > 0; }
bool Vector3D::operator>=(const Vector3D &rkV) const { return CompareArrays(rkV) >= 0; }

Vector3D Vector3D::operator+(const Vector3D &rkV) const
{
    return Vector3D(m_afTuple[0] + rkV.m_afTuple[0], m_afTuple[1] + rkV.m_afTuple[1], m_afTuple[2] + rkV.m_afTuple[2]);
}

Vector3D Vector3D::Add(const Vector3D &vector) const { return *this + vector; }

Vector3D Vector3D::operator-(const Vector3D &rkV) const
{
    return Vector3D(m_afTuple[0] - rkV.m_afTuple[0], m_afTuple[1] - rkV.m_afTuple[1], m_afTuple[2] - rkV.m_afTuple[2]);
}

Vector3D Vector3D::Subtract(const Vector3D &vector) const { return *this - vector; }

Vector3D Vector3D::operator*(const double &fScalar) const
{
    return Vector3D(fScalar * m_afTuple[0], fScalar * m_afTuple[1], fScalar * m_afTuple[2]);
}

Vector3D Vector3D::Scale(const double &x) const { return *this * x; }

Vector3D Vector3D::operator/(const double &fScalar) const
{
    // Just an exact zero leads here; the result is the largest finite double in each component
    // rather than infinity or NaN.
    if (fScalar == 0.0) {
        const double big = std::numeric_limits<double>::max();
        return Vector3D(big, big, big);
    }
    const double fInvScalar = 1.0 / fScalar;
    return Vector3D(fInvScalar * m_afTuple[0], fInvScalar * m_afTuple[1], fInvScalar * m_afTuple[2]);
}

Vector3D Vector3D::operator-() const { return Vector3D(-m_afTuple[0], -m_afTuple[1], -m_afTuple[2]); }

// Lets the factor stand on the left, as Orthonormalize writes it.
Vector3D operator*(const double &fScalar, const Vector3D &rkV) { return rkV * fScalar; }

Vector3D &Vector3D::operator+=(const Vector3D &rkV)
{
    m_afTuple[0] += rkV.m_afTuple[0];
    m_afTuple[1] += rkV.m_afTuple[1];
    m_afTuple[2] += rkV.m_afTuple[2];
    return *this;
}

Vector3D &Vector3D::operator-=(const Vector3D &rkV)
{
    m_afTuple[0] -= rkV.m_afTuple[0];
    m_afTuple[1] -= rkV.m_afTuple[1];
    m_afTuple[2] -= rkV.m_afTuple[2];
    return *this;
}

Vector3D &Vector3D::operator*=(const double &fScalar)
{
    m_afTuple[0] *= fScalar;
    m_afTuple[1] *= fScalar;
    m_afTuple[2] *= fScalar;
    return *this;
}

Vector3D &Vector3D::operator/=(const double &fScalar)
{
    // Divisors of magnitude below 1e-11 count as zero here, negative ones included.
    if (std::fabs(fScalar) < ZERO_TOLERANCE) {
        const double big = std::numeric_limits<double>::max();
        m_afTuple[0] = m_afTuple[1] = m_afTuple[2] = big;
        return *this;
    }
    const double fInvScalar = 1.0 / fScalar;
    m_afTuple[0] *= fInvScalar;
    m_afTuple[1] *= fInvScalar;
    m_afTuple[2] *= fInvScalar;
    return *this;
}

double Vector3D::Length() const { return std::sqrt(SquaredLength()); }

double Vector3D::SquaredLength() const
{
    return m_afTuple[0] * m_afTuple[0] + m_afTuple[1] * m_afTuple[1] + m_afTuple[2] * m_afTuple[2];
}

double Vector3D::Dot(const Vector3D &rkV) const
{
    return m_afTuple[0] * rkV.m_afTuple[0] + m_afTuple[1] * rkV.m_afTuple[1] + m_afTuple[2] * rkV.m_afTuple[2];
}

// Returns the length the vector had before: (3, 0, 4) becomes about (0.6, 0, 0.8) and 5 is
// returned. A vector shorter than the tolerance becomes zero and 0 is returned, so callers can
// tell the two cases apart.
double Vector3D::Normalize()
{
    const double fLength = Length();
    if (std::fabs(fLength) < ZERO_TOLERANCE) {
        m_afTuple[0] = m_afTuple[1] = m_afTuple[2] = 0.0;
        return 0.0;
    }
    const double fInvLength = 1.0 / fLength;
    m_afTuple[0] *= fInvLength;
    m_afTuple[1] *= fInvLength;
    m_afTuple[2] *= fInvLength;
    return fLength;
}

// Right-handed: UNIT_X1 cross UNIT_X2 gives UNIT_X3, and swapping the operands flips the sign.
Vector3D Vector3D::Cross(const Vector3D &rkV) const
{
    return Vector3D(m_afTuple[1] * rkV.m_afTuple[2] - m_afTuple[2] * rkV.m_afTuple[1],
                    m_afTuple[2] * rkV.m_afTuple[0] - m_afTuple[0] * rkV.m_afTuple[2],
                    m_afTuple[0] * rkV.m_afTuple[1] - m_afTuple[1] * rkV.m_afTuple[0]);
}

// For parallel vectors the result is the zero vector, which comes from Normalize.
Vector3D Vector3D::UnitCross(const Vector3D &rkV) const
{
    Vector3D kCross = Cross(rkV);
    kCross.Normalize();
    return kCross;
}

// Finds four weights with sum 1 that express this point by the vertices; outside the tetrahedron
// some are negative. When the volume vanishes it falls back to a face, then to an edge, and at
// last to equal weights.
void Vector3D::GetBarycentrics(const Vector3D &rkV0, const Vector3D &rkV1, const Vector3D &rkV2, const Vector3D &rkV3,
                               double afBary[4]) const
{
    // differences to the fourth vertex
    Vector3D akDiff[4] = { rkV0 - rkV3, rkV1 - rkV3, rkV2 - rkV3, *this - rkV3 };

    // scale down large tetrahedra for conditioning; the result does not change
    double fMax = 0.0;
    // The point's own difference does not count for the maximum, but it is scaled with the others,
    // so the quotients below stay the same.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) fMax = std::max(fMax, std::fabs(akDiff[i].m_afTuple[j]));
    if (fMax > 1.0 + ZERO_TOLERANCE) {
        const double fInvMax = 1.0 / fMax;
        for (Vector3D &d : akDiff) d *= fInvMax;
    }

    // The determinant is six times the signed volume of the scaled tetrahedron.
    const double fDet     = akDiff[0].Dot(akDiff[1].Cross(akDiff[2]));
    const Vector3D kE1cE2 = akDiff[1].Cross(akDiff[2]);
    const Vector3D kE2cE0 = akDiff[2].Cross(akDiff[0]);
    const Vector3D kE0cE1 = akDiff[0].Cross(akDiff[1]);

    if (std::fabs(fDet) >= ZERO_TOLERANCE) {
        // Cramer's rule: the point's difference takes the place of one edge in the determinant.
        // With vertices at the three unit vectors and the origin, the point (0.2, 0.3, 0.1) gets
        // 0.2, 0.3, 0.1 and the remainder 0.4.
        afBary[0] = akDiff[3].Dot(kE1cE2) / fDet;
        afBary[1] = akDiff[3].Dot(kE2cE0) / fDet;
        afBary[2] = akDiff[3].Dot(kE0cE1) / fDet;
        afBary[3] = 1.0 - afBary[0] - afBary[1] - afBary[2];
        return;
    }

    // flat tetrahedron: coordinates in the face of largest area
    const Vector3D kE02     = rkV0 - rkV2;
    const Vector3D kE12     = rkV1 - rkV2;
    const Vector3D kE02cE12 = kE02.Cross(kE12);
    // The squared length of the cross product is four times the squared area, which saves a square
    // root. Index 3 stands for the face without p3, the lower ones for faces that contain it.
    double fMaxSqrArea      = kE02cE12.SquaredLength();
    int iMaxIndex           = 3;
    double fSqrArea         = kE0cE1.SquaredLength();
    if (fSqrArea > fMaxSqrArea) {
        iMaxIndex   = 0;
        fMaxSqrArea = fSqrArea;
    }
    fSqrArea = kE1cE2.SquaredLength();
    if (fSqrArea > fMaxSqrArea) {
        iMaxIndex   = 1;
        fMaxSqrArea = fSqrArea;
    }
    fSqrArea = kE2cE0.SquaredLength();
    if (fSqrArea > fMaxSqrArea) {
        iMaxIndex   = 2;
        fMaxSqrArea = fSqrArea;
    }

    if (fMaxSqrArea > ZERO_TOLERANCE) {
        // Each weight is a signed part-triangle area over the face area, written as a dot product
        // with the face normal over its squared length. The part of the point's offset normal to
        // the face drops out, so a point off the plane is projected onto it.
        const double fInvSqrArea = 1.0 / fMaxSqrArea;
        Vector3D kTmp;
        if (iMaxIndex == 0) { // face p0 p1 p3
            kTmp      = akDiff[3].Cross(akDiff[1]);
            afBary[0] = kE0cE1.Dot(kTmp) * fInvSqrArea;
            kTmp      = akDiff[0].Cross(akDiff[3]);
            afBary[1] = kE0cE1.Dot(kTmp) * fInvSqrArea;
            afBary[2] = 0.0;
            afBary[3] = 1.0 - afBary[0] - afBary[1];
        } else if (iMaxIndex == 1) { // face p1 p2 p3
            afBary[0] = 0.0;
            kTmp      = akDiff[3].Cross(akDiff[2]);
            afBary[1] = kE1cE2.Dot(kTmp) * fInvSqrArea;
            kTmp      = akDiff[1].Cross(akDiff[3]);
            afBary[2] = kE1cE2.Dot(kTmp) * fInvSqrArea;
            afBary[3] = 1.0 - afBary[1] - afBary[2];
        } else if (iMaxIndex == 2) { // face p2 p0 p3
            // The operand order follows kE2cE0; swapping it would flip the sign of the weight.
            kTmp      = akDiff[2].Cross(akDiff[3]);
            afBary[0] = kE2cE0.Dot(kTmp) * fInvSqrArea;
            afBary[1] = 0.0;
            kTmp      = akDiff[3].Cross(akDiff[0]);
            afBary[2] = kE2cE0.Dot(kTmp) * fInvSqrArea;
            afBary[3] = 1.0 - afBary[0] - afBary[2];
        } else { // face p0 p1 p2, unscaled
            // The normal of this face comes from unscaled vertices, so the point's offset must be
            // unscaled too for the factors to cancel.
            const Vector3D kQ = *this - rkV2;
            kTmp              = kQ.Cross(kE12);
            afBary[0]         = kE02cE12.Dot(kTmp) * fInvSqrArea;
            kTmp              = kE02.Cross(kQ);
            afBary[1]         = kE02cE12.Dot(kTmp) * fInvSqrArea;
            afBary[2]         = 1.0 - afBary[0] - afBary[1];
            afBary[3]         = 0.0;
        }
        return;
    }

    // sliver: coordinates on the longest edge
    const Vector3D kE01      = rkV0 - rkV1;
    // The order must match the table of end points below, and the three edges to p3 must come
    // first because the index test further down depends on it.
    const Vector3D *edges[6] = { &akDiff[0], &akDiff[1], &akDiff[2], &kE02, &kE12, &kE01 };
    // end points (a, b) of each edge
    const int ends[6][2] = { { 0, 3 }, { 1, 3 }, { 2, 3 }, { 0, 2 }, { 1, 2 }, { 0, 1 } };
    int iMaxEdge         = 0;
    double fMaxSqrLength = edges[0]->SquaredLength();
    for (int e = 1; e < 6; ++e) {
        const double fSqrLength = edges[e]->SquaredLength();
        if (fSqrLength > fMaxSqrLength) {
            iMaxEdge      = e;
            fMaxSqrLength = fSqrLength;
        }
    }

    if (fMaxSqrLength > ZERO_TOLERANCE) {
        const Vector3D *vertices[4] = { &rkV0, &rkV1, &rkV2, &rkV3 };
        const int a                 = ends[iMaxEdge][0];
        const int b                 = ends[iMaxEdge][1];
        // the edges to p3 use the scaled differences
        const Vector3D kDiff = iMaxEdge < 3 ? akDiff[3] : *this - *vertices[b];
        for (int k = 0; k < 4; ++k) afBary[k] = 0.0;
        // Projects the point onto the edge, measured from b. In unscaled terms, with a at (4, 0,
        // 0), b at the origin and the point at (1, 0, 0), a gets 4 / 16 = 0.25 and b gets 0.75.
        afBary[a] = kDiff.Dot(*edges[iMaxEdge]) / fMaxSqrLength;
        afBary[b] = 1.0 - afBary[a];
        return;
    }

    // the tetrahedron is a point
    afBary[0] = afBary[1] = afBary[2] = afBary[3] = 0.25;
}

// Gram-Schmidt in the order U, V, W: U keeps its direction, and the later vectors lose their parts
// along the earlier ones. If less than the tolerance is left of a vector, it becomes zero.
void Vector3D::Orthonormalize(Vector3D &rkU, Vector3D &rkV, Vector3D &rkW)
{
    rkU.Normalize();

    const double fDot0 = rkU.Dot(rkV);
    // Removing the part along U by the plain dot product works only because U has unit length
    // already.
    rkV -= fDot0 * rkU;
    rkV.Normalize();

    const double fDot1 = rkV.Dot(rkW);
    const double fDot2 = rkU.Dot(rkW);
    rkW -= fDot2 * rkU;
    rkW -= fDot1 * rkV;
    rkW.Normalize();
}

// The pointer must lead to at least three vectors, which are changed in place.
void Vector3D::Orthonormalize(Vector3D *akV) { Orthonormalize(akV[0], akV[1], akV[2]); }

// U and V are pure outputs, built so that U, V, W form a right-handed set. W must not be zero, and
// passing true promises that it has unit length already.
void Vector3D::GenerateOrthonormalBasis(Vector3D &rkU, Vector3D &rkV, Vector3D &rkW, bool bUnitLengthW)
{
    if (!bUnitLengthW) rkW.Normalize();

    // Leaving out the smaller of the first two components keeps the divisor away from zero: for a
    // unit W the sum under the root is at least about one half. W = (0, 0, 1) gives U = (-1, 0, 0)
    // and V = (0, -1, 0).
    if (std::fabs(rkW.m_afTuple[0]) >= std::fabs(rkW.m_afTuple[1]) - ZERO_TOLERANCE) {
        const double fInvLength =
            1.0 / std::sqrt(rkW.m_afTuple[0] * rkW.m_afTuple[0] + rkW.m_afTuple[2] * rkW.m_afTuple[2]);
        rkU.m_afTuple[0] = -rkW.m_afTuple[2] * fInvLength;
        rkU.m_afTuple[1] = 0.0;
        rkU.m_afTuple[2] = +rkW.m_afTuple[0] * fInvLength;
    } else {
        const double fInvLength =
            1.0 / std::sqrt(rkW.m_afTuple[1] * rkW.m_afTuple[1] + rkW.m_afTuple[2] * rkW.m_afTuple[2]);
        rkU.m_afTuple[0] = 0.0;
        rkU.m_afTuple[1] = +rkW.m_afTuple[2] * fInvLength;
        rkU.m_afTuple[2] = -rkW.m_afTuple[1] * fInvLength;
    }

    // Needs no normalising, since W and U are perpendicular and of unit length.
    rkV = rkW.Cross(rkU);
}

std::ostream &operator<<(std::ostream &os, const Vector3D &rkV) { return os << rkV.toString(); }
