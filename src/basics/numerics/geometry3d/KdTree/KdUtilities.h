#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbTuple.h"
#include "numerics/geometry3d/GbTriFaceMesh3D.h"

namespace Kd
{
namespace Axis
{
const int X = 0;
const int Y = 1;
const int Z = 2;
} // namespace Axis

namespace Intersection
{
const int ON_BOUNDARY     = -2;
const int INTERSECT_EDGE  = -1;
const int INTERSECTION    = 1;
const int NO_INTERSECTION = 0;
} // namespace Intersection

/// The face's three coordinates on axis, ascending.
template <typename T>
inline void project2Axis(GbTriFaceMesh3D::TriFace &triFace, std::vector<GbTriFaceMesh3D::Vertex> &nodes,
                         const int &axis, std::vector<T> &projection)
{
    projection.resize(3);
    const GbTriFaceMesh3D::Vertex &a = triFace.getNode(0, nodes);
    const GbTriFaceMesh3D::Vertex &b = triFace.getNode(1, nodes);
    const GbTriFaceMesh3D::Vertex &c = triFace.getNode(2, nodes);
    if (axis == Axis::X) {
        projection[0] = a.x;
        projection[1] = b.x;
        projection[2] = c.x;
    } else if (axis == Axis::Y) {
        projection[0] = a.y;
        projection[1] = b.y;
        projection[2] = c.y;
    } else if (axis == Axis::Z) {
        projection[0] = a.z;
        projection[1] = b.z;
        projection[2] = c.z;
    } else
        throw UbException(UB_EXARGS, "unknown axis");
    std::sort(projection.begin(), projection.end());
}

/// Whether P lies within tolerance of the triangle's plane (along its stored normal) and on
/// the closed triangle. A point on the line through an edge but beyond the edge is not on it.
template <typename T>
inline bool isPointOnTriangle(const T &x1, const T &x2, const T &x3, const T &tolerance,
                              const GbTriFaceMesh3D::Vertex &v1, const GbTriFaceMesh3D::Vertex &v2,
                              const GbTriFaceMesh3D::Vertex &v3, const GbTriFaceMesh3D::TriFace &triFace)
{
    const T eps       = 1e-11;
    const T distPlane = triFace.nx * (x1 - v1.x) + triFace.ny * (x2 - v1.y) + triFace.nz * (x3 - v1.z);
    if (!(tolerance > std::fabs(distPlane))) return false;

    const T ax = v1.x - x1, ay = v1.y - x2, az = v1.z - x3;
    const T bx = v2.x - x1, by = v2.y - x2, bz = v2.z - x3;
    const T cx = v3.x - x1, cy = v3.y - x2, cz = v3.z - x3;
    // doubled sub-areas a x b, b x c, c x a; their sum is the doubled area vector
    const T a1x = ay * bz - az * by, a1y = az * bx - ax * bz, a1z = ax * by - ay * bx;
    const T a2x = by * cz - bz * cy, a2y = bz * cx - bx * cz, a2z = bx * cy - by * cx;
    const T a3x = cy * az - cz * ay, a3y = cz * ax - cx * az, a3z = cx * ay - cy * ax;
    const T Ax = a1x + a2x + a3x, Ay = a1y + a2y + a3y, Az = a1z + a2z + a3z;
    const T AA = Ax * Ax + Ay * Ay + Az * Az;
    if (AA <= 0.0) return false; // no area: no plane to be on
    // s_i / AA are the barycentric coordinates; all of them must be non-negative
    const T s1    = a1x * Ax + a1y * Ay + a1z * Az;
    const T s2    = a2x * Ax + a2y * Ay + a2z * Az;
    const T s3    = a3x * Ax + a3y * Ay + a3z * Az;
    const T limit = -eps * AA;
    return s1 >= limit && s2 >= limit && s3 >= limit;
}

/// Whether the segment p1-p2 crosses the triangle.
template <typename T>
inline bool intersectLine(const UbTuple<T, T, T> &p1, const UbTuple<T, T, T> &p2, GbTriFaceMesh3D::TriFace &triFace,
                          std::vector<GbTriFaceMesh3D::Vertex> &nodes)
{
    const GbTriFaceMesh3D::Vertex &v1 = triFace.getNode(0, nodes);
    const GbTriFaceMesh3D::Vertex &v2 = triFace.getNode(1, nodes);
    const GbTriFaceMesh3D::Vertex &v3 = triFace.getNode(2, nodes);

    const T p1x = val<1>(p1), p1y = val<2>(p1), p1z = val<3>(p1);
    const T dx = val<1>(p2) - p1x, dy = val<2>(p2) - p1y, dz = val<3>(p2) - p1z;

    const T denom = triFace.nx * dx + triFace.ny * dy + triFace.nz * dz;
    if (std::fabs(denom) < 1e-11) return false;
    const T t = (triFace.nx * (v1.x - p1x) + triFace.ny * (v1.y - p1y) + triFace.nz * (v1.z - p1z)) / denom;
    if (t < -1e-11 || t > 1.00000000001) return false;

    return isPointOnTriangle<T>(p1x + t * dx, p1y + t * dy, p1z + t * dz, 0.001, v1, v2, v3, triFace);
}
} // namespace Kd
