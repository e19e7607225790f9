/*
 * Decides whether a triangle and an axis-aligned box overlap by looking for an axis on which their
 * projections are disjoint. The triangle is first moved so that the box centre is the origin,
 * which makes the box's projection the symmetric interval [-rad, rad]. Nine edge axes, the three
 * box axes and the triangle's plane are then tried, and the first separating one ends the search
 * with 0.
 */
#include "numerics/geometry3d/GbMeshTools3D.h"

#include <cmath>

namespace
{
constexpr int X = 0;
constexpr int Y = 1;
constexpr int Z = 2;

inline void minMax(float a, float b, float &mn, float &mx)
{
    mn = a < b ? a : b;
    mx = a < b ? b : a;
}

inline void minMax3(float a, float b, float c, float &mn, float &mx)
{
    mn = a;
    mx = a;
    if (b < mn) mn = b;
    if (b > mx) mx = b;
    if (c < mn) mn = c;
    if (c > mx) mx = c;
}

// Strict comparisons make touching intervals count as overlapping: projections 2 and 3 are
// separated from rad = 1.5, but not from rad = 2.
inline bool separated(float pa, float pb, float rad)
{
    float mn, mx;
    minMax(pa, pb, mn, mx);
    return mn > rad || mx < -rad;
}

inline void cross(const float a[3], const float b[3], float r[3])
{
    r[X] = a[Y] * b[Z] - a[Z] * b[Y];
    r[Y] = a[Z] * b[X] - a[X] * b[Z];
    r[Z] = a[X] * b[Y] - a[Y] * b[X];
}

inline float dot(const float a[3], const float b[3]) { return a[X] * b[X] + a[Y] * b[Y] + a[Z] * b[Z]; }

// Edge x axis tests; each projects the two vertices that differ on the axis.
inline bool axisX(float a, float b, float fa, float fb, const float p[3], const float q[3], const float h[3])
{
    return separated(a * p[Y] - b * p[Z], a * q[Y] - b * q[Z], fa * h[Y] + fb * h[Z]);
}
inline bool axisY(float a, float b, float fa, float fb, const float p[3], const float q[3], const float h[3])
{
    return separated(-a * p[X] + b * p[Z], -a * q[X] + b * q[Z], fa * h[X] + fb * h[Z]);
}
inline bool axisZ(float a, float b, float fa, float fb, const float p[3], const float q[3], const float h[3])
{
    return separated(a * p[X] - b * p[Y], a * q[X] - b * q[Y], fa * h[X] + fb * h[Y]);
}
} // namespace

// Picks the box corners lying farthest against and along the normal, relative to a point on the
// plane; the plane cuts the box when their dot products enclose zero. With normal (0,0,1), half
// size 1 and vert at z = 2, these are -3 and -1, so there is no overlap; at z = 1 they are -2 and
// 0, which counts as contact.
int GbMeshTools3D::planeBoxOverlap(const float normal[3], const float vert[3], const float maxbox[3])
{
    float vmin[3], vmax[3];
    for (int q = X; q <= Z; q++) {
        const float v = vert[q];
        if (normal[q] > 0.0f) {
            vmin[q] = -maxbox[q] - v;
            vmax[q] = maxbox[q] - v;
        } else {
            vmin[q] = maxbox[q] - v;
            vmax[q] = -maxbox[q] - v;
        }
    }
    if (dot(normal, vmin) > 0.0f) return 0;
    if (dot(normal, vmax) >= 0.0f) return 1;
    return 0;
}

int GbMeshTools3D::triBoxOverlap(const float boxcenter[3], const float boxhalfsize[3], const float triverts[3][3])
{
    const float *h = boxhalfsize;
    float v0[3], v1[3], v2[3], e0[3], e1[3], e2[3];
    for (int i = X; i <= Z; i++) {
        v0[i] = triverts[0][i] - boxcenter[i];
        v1[i] = triverts[1][i] - boxcenter[i];
        v2[i] = triverts[2][i] - boxcenter[i];
    }
    for (int i = X; i <= Z; i++) {
        e0[i] = v1[i] - v0[i];
        e1[i] = v2[i] - v1[i];
        e2[i] = v0[i] - v2[i];
    }

    // nine edge x axis tests
    float fex = std::fabs(e0[X]), fey = std::fabs(e0[Y]), fez = std::fabs(e0[Z]);
    // Both ends of an edge project to the same value on an axis perpendicular to it, so one end
    // and the opposite vertex suffice. For e0 that permits v0 or v1, paired with v2.
    if (axisX(e0[Z], e0[Y], fez, fey, v0, v2, h)) return 0;
    if (axisY(e0[Z], e0[X], fez, fex, v0, v2, h)) return 0;
    if (axisZ(e0[Y], e0[X], fey, fex, v1, v2, h)) return 0;

    fex = std::fabs(e1[X]);
    fey = std::fabs(e1[Y]);
    fez = std::fabs(e1[Z]);
    if (axisX(e1[Z], e1[Y], fez, fey, v0, v2, h)) return 0;
    if (axisY(e1[Z], e1[X], fez, fex, v0, v2, h)) return 0;
    if (axisZ(e1[Y], e1[X], fey, fex, v0, v1, h)) return 0;

    fex = std::fabs(e2[X]);
    fey = std::fabs(e2[Y]);
    fez = std::fabs(e2[Z]);
    if (axisX(e2[Z], e2[Y], fez, fey, v0, v1, h)) return 0;
    if (axisY(e2[Z], e2[X], fez, fex, v0, v1, h)) return 0;
    if (axisZ(e2[Y], e2[X], fey, fex, v1, v2, h)) return 0;

    // the box's own axes
    float mn, mx;
    for (int i = X; i <= Z; i++) {
        minMax3(v0[i], v1[i], v2[i], mn, mx);
        if (mn > h[i] || mx < -h[i]) return 0;
    }

    // the triangle's plane
    float normal[3];
    // Collinear vertices give a zero normal, for which planeBoxOverlap returns 1; the preceding
    // axes then settle the result.
    cross(e0, e1, normal);
    return planeBoxOverlap(normal, v0, h);
}
