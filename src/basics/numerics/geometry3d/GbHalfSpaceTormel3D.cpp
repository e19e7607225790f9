/*
 * Models the half space on the side of a plane that its unit normal points away from, and clips
 * cells and lines against it. The constructors here pass their normal through setNormal, which
 * rejects a vanishing one, and then set the distance, which has to be measured along the
 * normalised vector. Point tests, cell volumes and line clipping all rest on signedDistance:
 * negative inside, positive outside. The cell volume comes from a closed formula, chosen by how
 * many components of the normal are practically zero.
 */
#include "numerics/geometry3d/GbHalfSpaceTormel3D.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <utility>

#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"

namespace
{
// Absolute tolerance, not scaled with the geometry. It widens the half space slightly, so points
// on the plane count as inside despite rounding.
constexpr double eps = 1e-11;

GbVector3D coordinatesOf(GbPoint3D *p) { return { p->getX1Coordinate(), p->getX2Coordinate(), p->getX3Coordinate() }; }
} // namespace

GbHalfSpaceTormel3D::GbHalfSpaceTormel3D(GbTriangle3D *triangle)
    : GbHalfSpaceTormel3D(triangle->getPoint1(), triangle->getPoint2(), triangle->getPoint3())
{}

GbHalfSpaceTormel3D::GbHalfSpaceTormel3D(GbPoint3D *point1, GbPoint3D *point2, GbPoint3D *point3)
{
    initThroughPoints(coordinatesOf(point1), coordinatesOf(point2), coordinatesOf(point3));
}

// The plane contains both points and runs parallel to x3. An edge (1, 0, 0) gives the cross
// product (0, -0.99, 0) and so the normal (0, -1, 0): inside is where x2 is at least that of
// point1. Swapping the points swaps the sides. Coincident points, or an edge along x3, make
// setNormal throw.
GbHalfSpaceTormel3D::GbHalfSpaceTormel3D(GbPoint3D *point1, GbPoint3D *point2)
{
    const GbVector3D p1   = coordinatesOf(point1);
    const GbVector3D edge = coordinatesOf(point2) - p1;
    const GbVector3D axis(0.0, 0.0, 0.99);
    setNormal(edge.Cross(axis), edge.Length() * axis.Length());
    distance = normal.Dot(p1);
}

GbHalfSpaceTormel3D::GbHalfSpaceTormel3D(const double &p1x, const double &p1y, const double &p1z, const double &p2x,
                                         const double &p2y, const double &p2z, const double &p3x, const double &p3y,
                                         const double &p3z)
{
    initThroughPoints({ p1x, p1y, p1z }, { p2x, p2y, p2z }, { p3x, p3y, p3z });
}

GbHalfSpaceTormel3D::GbHalfSpaceTormel3D(const double &a, const double &b, const double &c, const double &d)
{
    // Scale 0 switches the relative test off, as there are no edges to compare with; just a zero
    // or non-finite vector is rejected.
    setNormal({ a, b, c }, 0.0);
    distance = d;
}

// The order of the points decides which side is inside, since exchanging p1 and p2 reverses the
// cross product.
void GbHalfSpaceTormel3D::initThroughPoints(const GbVector3D &p0, const GbVector3D &p1, const GbVector3D &p2)
{
    const GbVector3D e1 = p1 - p0;
    const GbVector3D e2 = p2 - p0;
    setNormal(e1.Cross(e2), e1.Length() * e2.Length());
    distance = normal.Dot(p0);
}

void GbHalfSpaceTormel3D::setNormal(const GbVector3D &n, const double &scale)
{
    // collinear points give a cross product that vanishes against the edge lengths
    const double length = n.Length();
    // The cross product's length is the product of the edge lengths times the sine of their angle,
    // so comparing with scale tests the angle and not the size. Two perpendicular edges of 1e-3
    // give length 1e-6 and scale 1e-6 and pass. The finite check comes first because NaN would
    // slip through the comparisons.
    if (!std::isfinite(length) || length <= 1e-12 * scale || length == 0.0)
        throw UbException(UB_EXARGS, "the points do not span a plane: the normal vanishes");
    normal = n / length;
}

// A true length, because setNormal leaves normal with length one.
double GbHalfSpaceTormel3D::signedDistance(const double &x1, const double &x2, const double &x3) const
{
    return normal.X1() * x1 + normal.X2() * x2 + normal.X3() * x3 - distance;
}

bool GbHalfSpaceTormel3D::isPointInGbObject3D(const double &x1, const double &x2, const double &x3)
{
    return signedDistance(x1, x2, x3) <= eps;
}

bool GbHalfSpaceTormel3D::isPointInGbObject3D(const double &x1, const double &x2, const double &x3, bool &)
{
    return isPointInGbObject3D(x1, x2, x3);
}

double GbHalfSpaceTormel3D::getCellVolumeInsideGbObject3D(const double &x1a, const double &x2a, const double &x3a,
                                                          const double &x1b, const double &x2b, const double &x3b)
{
    const double l1 = x1b - x1a, l2 = x2b - x2a, l3 = x3b - x3a;
    // The formulas further down hold for a cell the plane really cuts, so full and untouched cells
    // leave here.
    if (isCellInsideGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b)) return l1 * l2 * l3;
    if (!isCellCuttingGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b)) return 0.0;

    // depth of the deepest corner below the plane
    const double x1s[2] = { x1a, x1b };
    // x2s and x3s are read with the same index k, which yields the four corners of one x1 face.
    const double x2s[4] = { x2a, x2a, x2b, x2b };
    const double x3s[4] = { x3a, x3b, x3a, x3b };
    double e            = 0.0;
    for (const double x1 : x1s)
        for (int k = 0; k < 4; ++k) {
            const double s = signedDistance(x1, x2s[k], x3s[k]);
            if (s <= e + eps) e = s;
        }
    // Depth is counted from the deepest corner, whichever of the eight it is. By mirroring, that
    // corner can serve as origin, so the absolute normal components are enough below.
    const double alpha = -e;

    // |normal components| ascending, each paired with the cell edge along its own axis
    const double length             = normal.Length();
    std::pair<double, double> kl[3] = { { std::fabs(normal.X1() / length), l1 },
                                        { std::fabs(normal.X2() / length), l2 },
                                        { std::fabs(normal.X3() / length), l3 } };
    // Ascending order lets the branches test one value each: if k1 is above the threshold, k2 and
    // k3 are too, and no division uses a nearly zero component.
    std::sort(std::begin(kl), std::end(kl),
              [](const std::pair<double, double> &a, const std::pair<double, double> &b) { return a.first < b.first; });
    const double k1 = kl[0].first, k2 = kl[1].first, k3 = kl[2].first;
    const double a1 = kl[0].second * k1, a2 = kl[1].second * k2, a3 = kl[2].second * k3;

    // the part of the corner simplex beyond an offset, taken only where alpha exceeds it
    auto beyond = [alpha](double offset, int power) {
        return alpha > offset + eps ? std::pow(alpha - offset, power) : 0.0;
    };

    double volume = 0.0;
    if (k1 > 1e-5 + eps) {
        // The first term is a tetrahedron at the deepest corner with legs alpha / k. Where a leg
        // is longer than its cell edge, the tip outside the cell is subtracted; where two tips
        // overlap, that part was subtracted twice and is added back.
        volume = (alpha * alpha * alpha - beyond(a1, 3) - beyond(a2, 3) - beyond(a3, 3) + beyond(a1 + a2, 3) +
                  beyond(a1 + a3, 3) + beyond(a2 + a3, 3) - beyond(a1 + a2 + a3, 3)) /
                 (6.0 * k1 * k2 * k3);
    } else if (k2 > 1e-5 + eps) {
        // Plane parallel to the edge of k1, so a cut area times that edge. Unit cell, k2 = 0.6, k3
        // = 0.8, alpha = 0.7: (0.49 - 0.01 - 0 + 0) / 0.96 = 0.5, half the cell.
        volume = kl[0].second * (alpha * alpha - beyond(a2, 2) - beyond(a3, 2) + beyond(a2 + a3, 2)) / (2.0 * k2 * k3);
    } else {
        // Plane perpendicular to the edge of k3, which is then about 1: a slab of thickness alpha
        // over the other two edges.
        volume = kl[0].second * alpha * kl[1].second;
    }

    const double fill = volume / (l1 * l2 * l3);
    // One percent of slack absorbs rounding. The volume is returned unclamped, so it may slightly
    // exceed the cell's.
    if (fill >= -0.01 - eps && fill <= 1.01 + eps) return volume;

    std::stringstream text;
    text << "Danger...Fuellstand " << fill << " nicht im Interfall [0.0..1.0]" << std::endl;
    text << "NormVec: " << k1 << " " << k2 << " " << k3 << std::endl;
    text << "Cell:    " << l1 << " " << l2 << " " << l3 << std::endl;
    text << "Alpha:   " << alpha << std::endl;
    throw UbException(UB_EXARGS, text.str());
}

// Works on copies, leaving the arguments unchanged. Returns null when both ends are outside;
// otherwise the caller receives a new line.
GbLine3D *GbHalfSpaceTormel3D::createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2)
{
    auto p1          = std::make_unique<GbPoint3D>(point1);
    auto p2          = std::make_unique<GbPoint3D>(point2);
    const double v1  = point2.getX1Coordinate() - point1.getX1Coordinate();
    const double v2  = point2.getX2Coordinate() - point1.getX2Coordinate();
    const double v3  = point2.getX3Coordinate() - point1.getX3Coordinate();
    const double s1  = signedDistance(point1.getX1Coordinate(), point1.getX2Coordinate(), point1.getX3Coordinate());
    const double s2  = signedDistance(point2.getX1Coordinate(), point2.getX2Coordinate(), point2.getX3Coordinate());
    const double sum = std::fabs(s1) + std::fabs(s2);

    if (!isPointInGbObject3D(&point1)) {
        if (!isPointInGbObject3D(&point2)) return nullptr;
        if (s1 < -eps) throw UbException(UB_EXARGS, "Punkt ausserhalb, aber Distanz kleiner null???");
        // Here the ends lie on opposite sides, so sum is the whole distance across the plane. With
        // s1 = 1 and s2 = -3, t = 0.25 moves p1 a quarter of the way to point2.
        const double t = s1 / sum;
        p1->translate(t * v1, t * v2, t * v3);
    }
    if (!isPointInGbObject3D(&point2)) {
        if (!isPointInGbObject3D(p1.get())) return nullptr;
        if (s2 < -eps) throw UbException(UB_EXARGS, "Punkt ausserhalb, aber Distanz kleiner null???");
        // Negative because p2 moves back towards point1, against the direction v.
        const double t = -s2 / sum;
        p2->translate(t * v1, t * v2, t * v3);
    }
    // The points are released after the line exists, so an exception from its constructor still
    // frees them.
    auto *line = new GbLine3D(p1.get(), p2.get());
    p1.release();
    p2.release();
    return line;
}

std::vector<GbTriangle3D *> GbHalfSpaceTormel3D::getSurfaceTriangleSet()
{
    return { new GbTriangle3D(new GbPoint3D(0.0, 0.0, 0.0), new GbPoint3D(1.0, 0.0, 0.0),
                              new GbPoint3D(0.0, 1.0, 0.0)) };
}

void GbHalfSpaceTormel3D::addSurfaceTriangleSet(std::vector<UbTupleFloat3> &, std::vector<UbTupleInt3> &)
{
    std::cout << " addSurfaceTriangleSet(): TO BE DONE AND CHECKED ... " << std::endl;
}

std::string GbHalfSpaceTormel3D::toString()
{
    std::stringstream text;
    text << "GbHalfSpaceTormel3D:   "
         << " Distance   " << distance << " Norm vec   " << normal.X1() << " " << normal.X2() << " " << normal.X3();
    return text.str();
}
