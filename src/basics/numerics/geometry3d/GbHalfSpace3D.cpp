/*
 * Stores a plane as a normal and the offset d = normal . point. The constructors that take corner
 * points or a triangle build the normal from a cross product of edges, and the last one takes it
 * as given. They all end in init, which writes the four public fields, so normal and d always
 * belong to the same scaling.
 */
#include "numerics/geometry3d/GbHalfSpace3D.h"

#include <cmath>

#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"
#include "numerics/geometry3d/GbVector3D.h"

namespace
{
GbVector3D crossOfEdges(GbPoint3D *p0, GbPoint3D *p1, GbPoint3D *p2)
{
    GbVector3D a(p0->getX1Coordinate(), p0->getX2Coordinate(), p0->getX3Coordinate());
    GbVector3D b(p1->getX1Coordinate(), p1->getX2Coordinate(), p1->getX3Coordinate());
    GbVector3D c(p2->getX1Coordinate(), p2->getX2Coordinate(), p2->getX3Coordinate());
    return (b - a).Cross(c - a);
}
} // namespace

// d is computed after the optional normalising, because it must use the normal that is stored.
// Normal (0, 0, 2) through (0, 0, 3), left unnormalised, gives d = 6, which is still the plane x3
// = 3.
void GbHalfSpace3D::init(const double &p0x, const double &p0y, const double &p0z, double nx, double ny, double nz,
                         bool normalise)
{
    if (normalise) {
        GbVector3D n(nx, ny, nz);
        n.Normalize();
        nx = n.X1();
        ny = n.X2();
        nz = n.X3();
    }
    normalX1 = nx;
    normalX2 = ny;
    normalX3 = nz;
    d        = nx * p0x + ny * p0y + nz * p0z;
}

GbHalfSpace3D::GbHalfSpace3D(GbTriangle3D *triangle)
    : GbHalfSpace3D(triangle->getPoint(0), triangle->getPoint(1), triangle->getPoint(2))
{}

GbHalfSpace3D::GbHalfSpace3D(GbPoint3D *point1, GbPoint3D *point2, GbPoint3D *point3)
{
    GbVector3D n = crossOfEdges(point1, point2, point3);
    init(point1->getX1Coordinate(), point1->getX2Coordinate(), point1->getX3Coordinate(), n.X1(), n.X2(), n.X3(), true);
}

// Crossing with a vector along x3 leaves the normal without an x3 component. Its length 0.99 drops
// out when init normalises. Swapping the points flips the normal.
GbHalfSpace3D::GbHalfSpace3D(GbPoint3D *point1, GbPoint3D *point2)
{
    GbVector3D edge(point2->getX1Coordinate() - point1->getX1Coordinate(),
                    point2->getX2Coordinate() - point1->getX2Coordinate(),
                    point2->getX3Coordinate() - point1->getX3Coordinate());
    GbVector3D n = edge.Cross(GbVector3D(0.0, 0.0, 0.99));
    init(point1->getX1Coordinate(), point1->getX2Coordinate(), point1->getX3Coordinate(), n.X1(), n.X2(), n.X3(), true);
}

GbHalfSpace3D::GbHalfSpace3D(const double &p1x, const double &p1y, const double &p1z, const double &p2x,
                             const double &p2y, const double &p2z, const double &p3x, const double &p3y,
                             const double &p3z)
{
    // Already divided by its length here, so init is told not to normalise again.
    GbVector3D n = GbVector3D(p2x - p1x, p2y - p1y, p2z - p1z).Cross(GbVector3D(p3x - p1x, p3y - p1y, p3z - p1z));
    double len   = n.Length();
    init(p1x, p1y, p1z, n.X1() / len, n.X2() / len, n.X3() / len, false);
}

GbHalfSpace3D::GbHalfSpace3D(const double &p1x, const double &p1y, const double &p1z, const double &nx,
                             const double &ny, const double &nz)
{
    init(p1x, p1y, p1z, nx, ny, nz, false);
}
