/*
 * Does arithmetic on triples of doubles held in comp: sums, products, normalisation, barycentric
 * weights and orthonormal frames. The binary operators and cross products return new vectors,
 * while the compound assignments, Normalize and the two basis builders overwrite their operands.
 * Degenerate input is answered with fixed values, not exceptions: a zero divisor gives DBL_MAX
 * components and a very short vector normalises to zero. UnitCross and Orthonormalize rest on
 * Normalize and so pass that zero vector on to their callers.
 */
#include "numerics/geometry3d/GbVector3D.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <sstream>

#include "numerics/geometry3d/GbPoint3D.h"

const GbVector3D GbVector3D::ZERO(0.0, 0.0, 0.0);
const GbVector3D GbVector3D::UNIT_X1(1.0, 0.0, 0.0);
const GbVector3D GbVector3D::UNIT_X2(0.0, 1.0, 0.0);
const GbVector3D GbVector3D::UNIT_X3(0.0, 0.0, 1.0);

// Absolute limit shared by different quantities: a length in Normalize, but a determinant, squared
// areas and a squared length in GetBarycentrics. Changing it shifts all of these decisions at
// once.
static const double normTolerance = 1.E-11;

GbVector3D::GbVector3D(const GbPoint3D &point)
    : comp{ point.getX1Coordinate(), point.getX2Coordinate(), point.getX3Coordinate() }
{}

// Compares the raw bytes of the three doubles, so equality is exact to the bit, without tolerance,
// and 0.0 differs from -0.0. The relational operators inherit a byte order, which is consistent
// for sorting but need not follow numeric size.
int GbVector3D::CompareArrays(const GbVector3D &v) const { return std::memcmp(comp, v.comp, 3 * sizeof(double)); }
bool GbVector3D::operator==(const GbVector3D &v) const { return CompareArrays(v) == 0; }
bool GbVector3D::operator!=(const GbVector3D &v) const { return CompareArrays(v) != 0; }
bool GbVector3D::operator<(const GbVector3D &v) const { return CompareArrays(v) < 0; }
bool GbVector3D::operator<=(const GbVector3D &v) const { return CompareArrays(v) <= 0; }
bool GbVector3D::operator>(const GbVector3D &v) const { return CompareArrays(v) > 0; }
bool GbVector3D::operator>=(const GbVector3D &v) const { return CompareArrays(v) >= 0; }

GbVector3D GbVector3D::operator+(const GbVector3D &v) const
{
    return GbVector3D(comp[0] + v.comp[0], comp[1] + v.comp[1], comp[2] + v.comp[2]);
}
GbVector3D GbVector3D::Add(GbVector3D &vector) { return *this + vector; }
GbVector3D GbVector3D::operator-(const GbVector3D &v) const
{
    return GbVector3D(comp[0] - v.comp[0], comp[1] - v.comp[1], comp[2] - v.comp[2]);
}
GbVector3D GbVector3D::Subtract(GbVector3D &vector) { return *this - vector; }
GbVector3D GbVector3D::operator*(const double &s) const { return GbVector3D(s * comp[0], s * comp[1], s * comp[2]); }
GbVector3D GbVector3D::Scale(const double &x) { return *this * x; }
GbVector3D operator*(const double &s, const GbVector3D &v) { return v * s; }

GbVector3D GbVector3D::operator/(const double &s) const
{
    // Guards the reciprocal. Only an exact zero takes the DBL_MAX result, and operator/= gets the
    // same result because it is built on this operator.
    if (s != 0.0) {
        const double inv = 1.0 / s;
        return GbVector3D(inv * comp[0], inv * comp[1], inv * comp[2]);
    }
    return GbVector3D(DBL_MAX, DBL_MAX, DBL_MAX);
}

GbVector3D GbVector3D::operator-() const { return GbVector3D(-comp[0], -comp[1], -comp[2]); }

GbVector3D &GbVector3D::operator+=(const GbVector3D &v)
{
    comp[0] += v.comp[0];
    comp[1] += v.comp[1];
    comp[2] += v.comp[2];
    return *this;
}
GbVector3D &GbVector3D::operator-=(const GbVector3D &v)
{
    comp[0] -= v.comp[0];
    comp[1] -= v.comp[1];
    comp[2] -= v.comp[2];
    return *this;
}
GbVector3D &GbVector3D::operator*=(const double &s)
{
    comp[0] *= s;
    comp[1] *= s;
    comp[2] *= s;
    return *this;
}
GbVector3D &GbVector3D::operator/=(const double &s)
{
    *this = *this / s;
    return *this;
}

double GbVector3D::Length() const { return std::sqrt(SquaredLength()); }
double GbVector3D::SquaredLength() const { return comp[0] * comp[0] + comp[1] * comp[1] + comp[2] * comp[2]; }
double GbVector3D::Dot(const GbVector3D &v) const
{
    return comp[0] * v.comp[0] + comp[1] * v.comp[1] + comp[2] * v.comp[2];
}

// Returns the length from before scaling, so 0.0 tells the caller that the vector had no usable
// direction and has been set to zero.
double GbVector3D::Normalize()
{
    const double length = Length();
    if (length > normTolerance) {
        const double inv = 1.0 / length;
        comp[0] *= inv;
        comp[1] *= inv;
        comp[2] *= inv;
        return length;
    }
    comp[0] = comp[1] = comp[2] = 0.0;
    return 0.0;
}

GbVector3D GbVector3D::Cross(const GbVector3D &v) const
{
    return GbVector3D(comp[1] * v.comp[2] - comp[2] * v.comp[1], comp[2] * v.comp[0] - comp[0] * v.comp[2],
                      comp[0] * v.comp[1] - comp[1] * v.comp[0]);
}

// Parallel or zero operands give the zero vector, so the result is not always of unit length.
GbVector3D GbVector3D::UnitCross(const GbVector3D &v) const
{
    GbVector3D cross = Cross(v);
    cross.Normalize();
    return cross;
}

// Finds weights that sum to 1 and rebuild this point from a, b, c and d, using Cramer's rule on
// the edges from d. Flat input falls back to the largest face, then to the longest edge, then to
// equal weights. Weights are not clamped: a point outside gets negative ones.
void GbVector3D::GetBarycentrics(const GbVector3D &a, const GbVector3D &b, const GbVector3D &c, const GbVector3D &d,
                                 double bary[4]) const
{
    // edges from the fourth vertex
    GbVector3D e[3] = { a - d, b - d, c - d };
    GbVector3D q    = *this - d;

    double maxAbs = 0.0;
    for (const GbVector3D &edge : e)
        for (int j = 0; j < 3; ++j) maxAbs = std::fmax(maxAbs, std::fabs(edge.comp[j]));
    // Dividing edges and point by the same factor leaves the weights unchanged but keeps the
    // determinant in a range where the tolerance is meaningful. With d at the origin, corners at 2
    // on each axis and the point (0.5,0.5,0.5), the edges become unit vectors, q becomes 0.25 in
    // each component, det is 1 and all four weights are 0.25.
    if (maxAbs > 1.0) {
        const double inv = 1.0 / maxAbs;
        for (GbVector3D &edge : e) edge *= inv;
        q *= inv;
    }

    const GbVector3D bc = e[1].Cross(e[2]);
    const GbVector3D ca = e[2].Cross(e[0]);
    const GbVector3D ab = e[0].Cross(e[1]);
    const double det    = e[0].Dot(bc);
    if (std::fabs(det) > normTolerance) {
        const double inv = 1.0 / det;
        bary[0]          = q.Dot(bc) * inv;
        bary[1]          = q.Dot(ca) * inv;
        bary[2]          = q.Dot(ab) * inv;
        bary[3]          = 1.0 - bary[0] - bary[1] - bary[2];
        return;
    }

    // flat tetrahedron: the face of largest area, in scaled coordinates relative to D
    const GbVector3D pa(e[0]), pb(e[1]), pc(e[2]), pd(0.0, 0.0, 0.0);
    const GbVector3D abcNormal = (pa - pc).Cross(pb - pc);
    // Squared lengths of the face normals, in the same order as the rows of faces below; the two
    // tables must be changed together.
    const double area[4] = { ab.SquaredLength(), bc.SquaredLength(), ca.SquaredLength(), abcNormal.SquaredLength() };
    // faces: ABD, BCD, CAD, ABC as vertex indexes (0=A, 1=B, 2=C, 3=D)
    static const int faces[4][3] = { { 0, 1, 3 }, { 1, 2, 3 }, { 2, 0, 3 }, { 0, 1, 2 } };
    const GbVector3D *vert[4]    = { &pa, &pb, &pc, &pd };
    int maxFace                  = 0;
    for (int i = 1; i < 4; ++i)
        if (area[i] > area[maxFace]) maxFace = i;

    // Vertices outside the chosen face or edge keep weight zero.
    bary[0] = bary[1] = bary[2] = bary[3] = 0.0;
    if (area[maxFace] > normTolerance) {
        const int i0 = faces[maxFace][0], i1 = faces[maxFace][1], i2 = faces[maxFace][2];
        const GbVector3D &v0 = *vert[i0];
        const GbVector3D &v1 = *vert[i1];
        const GbVector3D &v2 = *vert[i2];
        const GbVector3D n   = (v1 - v0).Cross(v2 - v0);
        const double inv     = 1.0 / n.SquaredLength();
        // area ratios of the sub-triangles opposite each vertex, projected onto the face normal
        const double w0 = (v1 - q).Cross(v2 - q).Dot(n) * inv;
        const double w1 = (v2 - q).Cross(v0 - q).Dot(n) * inv;
        bary[i0]        = w0;
        bary[i1]        = w1;
        bary[i2]        = 1.0 - w0 - w1;
        return;
    }

    // collinear: the longest edge
    static const int edges[6][2] = { { 0, 1 }, { 0, 2 }, { 0, 3 }, { 1, 2 }, { 1, 3 }, { 2, 3 } };
    int maxEdge                  = 0;
    double maxLength             = -1.0;
    for (int i = 0; i < 6; ++i) {
        const double l = (*vert[edges[i][1]] - *vert[edges[i][0]]).SquaredLength();
        if (l > maxLength) {
            maxLength = l;
            maxEdge   = i;
        }
    }
    if (maxLength > normTolerance) {
        const int iF        = edges[maxEdge][0];
        const int iE        = edges[maxEdge][1];
        const GbVector3D fe = *vert[iE] - *vert[iF];
        // Position of the point's projection along the edge: 0 at iF, 1 at iE. maxLength is
        // already squared, so no root is needed.
        const double t      = (q - *vert[iF]).Dot(fe) / maxLength;
        bary[iE]            = t;
        bary[iF]            = 1.0 - t;
        return;
    }

    // All four vertices practically coincide, so no direction is left to measure along.
    bary[0] = bary[1] = bary[2] = bary[3] = 0.25;
}

// Gram-Schmidt in the order u, v, w: u keeps its direction, and the later vectors lose their parts
// along the earlier ones. A vector that depends on those before it ends up as zero.
void GbVector3D::Orthonormalize(GbVector3D &u, GbVector3D &v, GbVector3D &w)
{
    u.Normalize();
    v -= u * u.Dot(v);
    v.Normalize();
    w -= u * u.Dot(w) + v * v.Dot(w);
    w.Normalize();
}

void GbVector3D::Orthonormalize(GbVector3D *vectors) { Orthonormalize(vectors[0], vectors[1], vectors[2]); }

// Builds u and v around w, which must be non-zero, and of unit length already if unitLengthW is
// true. For w = (0,0,1) the result is u = (-1,0,0) and v = (0,-1,0), with u x v = w.
void GbVector3D::GenerateOrthonormalBasis(GbVector3D &u, GbVector3D &v, GbVector3D &w, bool unitLengthW)
{
    if (!unitLengthW) w.Normalize();

    // Dropping the smaller of the first two components keeps the root above zero for any non-zero
    // w.
    if (std::fabs(w.comp[0]) >= std::fabs(w.comp[1])) {
        const double inv = 1.0 / std::sqrt(w.comp[0] * w.comp[0] + w.comp[2] * w.comp[2]);
        u.comp[0]        = -w.comp[2] * inv;
        u.comp[1]        = 0.0;
        u.comp[2]        = w.comp[0] * inv;
    } else {
        const double inv = 1.0 / std::sqrt(w.comp[1] * w.comp[1] + w.comp[2] * w.comp[2]);
        u.comp[0]        = 0.0;
        u.comp[1]        = w.comp[2] * inv;
        u.comp[2]        = -w.comp[1] * inv;
    }
    v = w.Cross(u);
}

std::string GbVector3D::toString()
{
    std::stringstream ss;
    ss << "GbVector3D[" << comp[0] << "," << comp[1] << "," << comp[2] << "]" << std::endl;
    return ss.str();
}
