/*
 * Implements a point as the smallest geometric object: its minimum, maximum and centroid coincide.
 * The moving operations setCoordinates, translate, rotate and scale first finish all three
 * coordinates and then notify the observers once, so no observer sees a half-moved point.
 * transform and read change the coordinates silently, which leaves any notification to the caller.
 * write and read handle the coordinates in the same order.
 */
#include "numerics/geometry3d/GbPoint3D.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInput.h"
#include "basics/utilities/UbFileOutput.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "numerics/geometry3d/creator/GbPoint3DCreator.h"

GbPoint3D::GbPoint3D() = default;

GbPoint3D::GbPoint3D(const double &x1p, const double &x2p, const double &x3p) : x1(x1p), x2(x2p), x3(x3p) {}

// Reads through the pointer at once, so it must not be null.
GbPoint3D::GbPoint3D(GbPoint3D *point) : GbObject3D(), x1(point->x1), x2(point->x2), x3(point->x3) {}

void GbPoint3D::setCoordinates(const double &x1p, const double &x2p, const double &x3p)
{
    x1 = x1p;
    x2 = x2p;
    x3 = x3p;
    notifyObserversObjectChanged();
}

double GbPoint3D::getDistance(GbPoint3D *p) const
{
    const double dx1 = x1 - p->x1;
    const double dx2 = x2 - p->x2;
    const double dx3 = x3 - p->x3;
    return std::sqrt(dx1 * dx1 + dx2 * dx2 + dx3 * dx3);
}

bool GbPoint3D::equals(const GbPoint3D *point) const
{
    // The tolerance applies per axis, not to the distance, and is wider than that of
    // isPointInGbObject3D: points 5e-11 apart on one axis are equal here but do not coincide
    // there.
    return std::fabs(x1 - point->x1) <= 1.E-10 && std::fabs(x2 - point->x2) <= 1.E-10 &&
           std::fabs(x3 - point->x3) <= 1.E-10;
}

void GbPoint3D::transform(const double m[4][4])
{
    // The old values are needed by all three rows; without the copies the second row would already
    // use the new x1. The fourth column is the shift, so m[0][3] = 5 adds 5 to x1.
    const double a = x1, b = x2, c = x3;
    x1 = m[0][0] * a + m[0][1] * b + m[0][2] * c + m[0][3];
    x2 = m[1][0] * a + m[1][1] * b + m[1][2] * c + m[1][3];
    x3 = m[2][0] * a + m[2][1] * b + m[2][2] * c + m[2][3];
}

void GbPoint3D::translate(const double &dx1, const double &dx2, const double &dx3)
{
    x1 += dx1;
    x2 += dx2;
    x3 += dx3;
    notifyObserversObjectChanged();
}

void GbPoint3D::rotate(const double &rx1, const double &rx2, const double &rx3)
{
    const double c1 = std::cos(rx1), s1 = std::sin(rx1);
    const double c2 = std::cos(rx2), s2 = std::sin(rx2);
    const double c3 = std::cos(rx3), s3 = std::sin(rx3);
    // Again the unrotated values must survive until the last line. The rotation about axis 1 acts
    // first, then axis 2, then axis 3: (1,0,0) with only rx3 = pi/2 becomes (0,1,0), up to
    // rounding.
    const double a = x1, b = x2, c = x3;
    x1 = c2 * c3 * a + (c3 * s2 * s1 - s3 * c1) * b + (c3 * s2 * c1 + s3 * s1) * c;
    x2 = c2 * s3 * a + (s3 * s2 * s1 + c3 * c1) * b + (s3 * s2 * c1 - c3 * s1) * c;
    x3 = -s2 * a + c2 * s1 * b + c2 * c1 * c;
    notifyObserversObjectChanged();
}

void GbPoint3D::scale(const double &sx1, const double &sx2, const double &sx3)
{
    // Since the origin is the fixed point, scaling also moves the point: (2,0,0) with sx1 = 3
    // lands on (6,0,0).
    x1 *= sx1;
    x2 *= sx2;
    x3 *= sx3;
    notifyObserversObjectChanged();
}

bool GbPoint3D::isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p)
{
    return std::fabs(x1p - x1) < 1.E-11 && std::fabs(x2p - x2) < 1.E-11 && std::fabs(x3p - x3) < 1.E-11;
}

bool GbPoint3D::isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p, bool &pointIsOnBoundary)
{
    // Result and flag are always the same, because a hit on a point is also a hit on its boundary.
    pointIsOnBoundary = isPointInGbObject3D(x1p, x2p, x3p);
    return pointIsOnBoundary;
}

bool GbPoint3D::isCellInsideGbObject3D(const double & /*x1a*/, const double & /*x2a*/, const double & /*x3a*/,
                                       const double & /*x1b*/, const double & /*x2b*/, const double & /*x3b*/)
{
    return false;
}

GbLine3D *GbPoint3D::createClippedLine3D(GbPoint3D & /*point1*/, GbPoint3D & /*point2*/)
{
    throw UbException(UB_EXARGS, "not implemented");
}

std::vector<GbTriangle3D *> GbPoint3D::getSurfaceTriangleSet()
{
    // The empty result lets a point be a group member without contributing triangles.
    std::cout << "GbPoint3D::getSurfaceTriangleSet() - test ... if no exception occurs, everything is fine\n";
    return {};
}

std::string GbPoint3D::toString()
{
    std::stringstream ss;
    ss << "GbPoint3D[" << x1 << "," << x2 << "," << x3 << "]";
    return ss.str();
}

GbObject3DCreator *GbPoint3D::getCreator() { return GbPoint3DCreator::getInstance(); }

void GbPoint3D::write(UbFileOutput *out)
{
    // The type name goes first, but read does not consume it: whoever calls read must already have
    // taken it from the input.
    out->writeString(getCreator()->getTypeID());
    out->writeDouble(x1);
    out->writeDouble(x2);
    out->writeDouble(x3);
}

void GbPoint3D::read(UbFileInput *in)
{
    x1 = in->readDouble();
    x2 = in->readDouble();
    x3 = in->readDouble();
}
