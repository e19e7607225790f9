/*
 * Keeps a segment as two points plus a cached length, and refreshes that cache through the
 * observer link to the points. Points come in through a constructor, the setters or read, which
 * register the line as their observer; a later notification from a point reaches objectChanged,
 * which measures again. Bounds and centroids are read from the points on demand, while the
 * distance query divides by the cached length. Clipping against a box is handed to GbSystem3D.
 * Both points must be set before a geometric query, since those methods dereference them
 * unchecked.
 */
#include "numerics/geometry3d/GbLine3D.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInput.h"
#include "basics/utilities/UbFileOutput.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbSystem3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"
#include "numerics/geometry3d/creator/GbLine3DCreator.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"

GbLine3D::GbLine3D() = default;

GbLine3D::GbLine3D(GbPoint3D *point1, GbPoint3D *point2) : p1(point1), p2(point2)
{
    p1->addObserver(this);
    p2->addObserver(this);
    calculateValues();
}

// Both points of the source must be set, as they are cloned unchecked. This line registers with
// the clones, not with the source's points.
GbLine3D::GbLine3D(GbLine3D *line) : p1(line->p1->clone()), p2(line->p2->clone())
{
    p1->addObserver(this);
    p2->addObserver(this);
    calculateValues();
}

GbLine3D::~GbLine3D()
{
    if (p1) p1->removeObserver(this);
    if (p2) p2->removeObserver(this);
}

// Unregistering comes before the delete so that this line gets no notification from a point being
// destroyed. The pointers are reset to null, which makes a second call, and the destructor
// afterwards, skip them.
void GbLine3D::finalize()
{
    if (p1) {
        p1->removeObserver(this);
        p1->finalize();
        delete p1;
        p1 = nullptr;
    }
    if (p2) {
        p2->removeObserver(this);
        p2->finalize();
        delete p2;
        p2 = nullptr;
    }
}

// The former point is unregistered but not deleted, so whoever replaces it must still hold it to
// free it. The length is computed once both ends are present, which lets an empty line be filled
// one point at a time.
void GbLine3D::setPoint1(GbPoint3D *point1)
{
    if (p1) p1->removeObserver(this);
    p1 = point1;
    if (p1) p1->addObserver(this);
    if (p1 && p2) calculateValues();
}

void GbLine3D::setPoint2(GbPoint3D *point2)
{
    if (p2) p2->removeObserver(this);
    p2 = point2;
    if (p2) p2->addObserver(this);
    if (p1 && p2) calculateValues();
}

// Unlike the single setters, this needs two non-null points. The old ones are unregistered before
// the new ones are registered, so handing in a current point again, for instance to swap the ends,
// leaves it observed.
void GbLine3D::setPoints(GbPoint3D *point1, GbPoint3D *point2)
{
    if (p1) p1->removeObserver(this);
    if (p2) p2->removeObserver(this);
    p1 = point1;
    p2 = point2;
    p1->addObserver(this);
    p2->addObserver(this);
    calculateValues();
}

void GbLine3D::calculateValues() { length = p1->getDistance(p2); }

double GbLine3D::getDistance(const GbPoint3D &point)
{
    return getDistance(point.getX1Coordinate(), point.getX2Coordinate(), point.getX3Coordinate());
}

// Divides the length of the cross product d x q by the segment length, where d runs from p1 to p2
// and q from p1 to the given point. With p1 = (0,0,0), p2 = (2,0,0) and the point (5,3,0), the
// product is (0,0,6) and the result 6 / 2 = 3, although x1 = 5 lies past the end. The two ends
// must not coincide, as length is the divisor.
double GbLine3D::getDistance(const double &x1, const double &x2, const double &x3)
{
    const double d1 = p2->getX1Coordinate() - p1->getX1Coordinate();
    const double d2 = p2->getX2Coordinate() - p1->getX2Coordinate();
    const double d3 = p2->getX3Coordinate() - p1->getX3Coordinate();
    const double q1 = x1 - p1->getX1Coordinate();
    const double q2 = x2 - p1->getX2Coordinate();
    const double q3 = x3 - p1->getX3Coordinate();
    const double c1 = d2 * q3 - d3 * q2;
    const double c2 = d3 * q1 - d1 * q3;
    const double c3 = d1 * q2 - d2 * q1;
    return std::sqrt(c1 * c1 + c2 * c2 + c3 * c3) / length;
}

GbLine3D *GbLine3D::createClippedLine3D(GbCuboid3D *cuboid)
{
    GbPoint3D *a = cuboid->getPoint1();
    GbPoint3D *b = cuboid->getPoint2();
    return GbSystem3D::createClipLine3D(*p1, *p2, a->getX1Coordinate(), a->getX2Coordinate(), a->getX3Coordinate(),
                                        b->getX1Coordinate(), b->getX2Coordinate(), b->getX3Coordinate());
}

GbLine3D *GbLine3D::createClippedLine3D(GbPoint3D *pA, GbPoint3D *pE)
{
    // The corners are forwarded in the order given, without sorting them into lower and upper
    // here.
    return GbSystem3D::createClipLine3D(*p1, *p2, pA->getX1Coordinate(), pA->getX2Coordinate(), pA->getX3Coordinate(),
                                        pE->getX1Coordinate(), pE->getX2Coordinate(), pE->getX3Coordinate());
}

GbPoint3D *GbLine3D::calculateIntersectionPoint3D(GbLine3D * /*line*/)
{
    throw UbException(UB_EXARGS, " not implemented");
}

double GbLine3D::getX1Centroid() { return 0.5 * (p1->getX1Coordinate() + p2->getX1Coordinate()); }
double GbLine3D::getX1Minimum() { return std::min(p1->getX1Coordinate(), p2->getX1Coordinate()); }
double GbLine3D::getX1Maximum() { return std::max(p1->getX1Coordinate(), p2->getX1Coordinate()); }
double GbLine3D::getX2Centroid() { return 0.5 * (p1->getX2Coordinate() + p2->getX2Coordinate()); }
double GbLine3D::getX2Minimum() { return std::min(p1->getX2Coordinate(), p2->getX2Coordinate()); }
double GbLine3D::getX2Maximum() { return std::max(p1->getX2Coordinate(), p2->getX2Coordinate()); }
double GbLine3D::getX3Centroid() { return 0.5 * (p1->getX3Coordinate() + p2->getX3Coordinate()); }
double GbLine3D::getX3Minimum() { return std::min(p1->getX3Coordinate(), p2->getX3Coordinate()); }
double GbLine3D::getX3Maximum() { return std::max(p1->getX3Coordinate(), p2->getX3Coordinate()); }

void GbLine3D::translate(const double &x1, const double &x2, const double &x3)
{
    p1->translate(x1, x2, x3);
    p2->translate(x1, x2, x3);
}

// Moves the smaller coordinate down and the larger up by (s*d - d)/2.
static void stretchAxis(double &a, double &b, const double &s)
{
    const double d     = std::fabs(a - b);
    // Half of the growth goes to each side, which keeps the centre fixed: 1 and 3 with s = 3 give
    // d = 2 and shift = 2, hence -1 and 5. A factor below 1 makes the shift negative and draws the
    // ends together. Equal coordinates match neither branch and stay as they are.
    const double shift = (s * d - d) * 0.5;
    if (a < b) {
        a -= shift;
        b += shift;
    } else if (b < a) {
        b -= shift;
        a += shift;
    }
}

void GbLine3D::scale(const double &sx1, const double &sx2, const double &sx3)
{
    // Works on local copies so that each point is set once with its three final coordinates,
    // rather than passing through half-scaled positions.
    double a1 = p1->getX1Coordinate(), a2 = p1->getX2Coordinate(), a3 = p1->getX3Coordinate();
    double b1 = p2->getX1Coordinate(), b2 = p2->getX2Coordinate(), b3 = p2->getX3Coordinate();
    stretchAxis(a1, b1, sx1);
    stretchAxis(a2, b2, sx2);
    stretchAxis(a3, b3, sx3);
    p1->setCoordinates(a1, a2, a3);
    p2->setCoordinates(b1, b2, b3);
}

bool GbLine3D::isPointInGbObject3D(const double & /*x1*/, const double & /*x2*/, const double & /*x3*/)
{
    throw UbException(UB_EXARGS, "not implemented");
}

bool GbLine3D::isPointInGbObject3D(const double & /*x1*/, const double & /*x2*/, const double & /*x3*/,
                                   bool & /*pointIsOnBoundary*/)
{
    throw UbException(UB_EXARGS, "not implemented");
}

// Overridden because the inherited version asks the point test about the corners, and that test
// throws for a line. A segment has no volume, so it cannot contain a cell.
bool GbLine3D::isCellInsideGbObject3D(const double & /*x1a*/, const double & /*x2a*/, const double & /*x3a*/,
                                      const double & /*x1b*/, const double & /*x2b*/, const double & /*x3b*/)
{
    return false;
}

// Differs from the overload above that takes two pointers: references select this one, which
// refuses, while pointers select clipping to a box.
GbLine3D *GbLine3D::createClippedLine3D(GbPoint3D & /*point1*/, GbPoint3D & /*point2*/)
{
    throw UbException(UB_EXARGS, "not implemented");
}

std::vector<GbTriangle3D *> GbLine3D::getSurfaceTriangleSet()
{
    std::vector<GbTriangle3D *> triangles;
    // The middle point is the average of the other two, so the corners are collinear and the area
    // is zero. Ends (0,2,0) and (4,0,0) give (0,0,0), (2,1,0) and (4,2,0). New points are made so
    // that the triangle does not share p1 or p2 with this line.
    auto *pMin = new GbPoint3D(getX1Minimum(), getX2Minimum(), getX3Minimum());
    auto *pMid = new GbPoint3D(getX1Centroid(), getX2Centroid(), getX3Centroid());
    auto *pMax = new GbPoint3D(getX1Maximum(), getX2Maximum(), getX3Maximum());
    triangles.push_back(new GbTriangle3D(pMin, pMid, pMax));
    return triangles;
}

std::string GbLine3D::toString()
{
    std::stringstream ss;
    ss << "GbLine3D[p1=" << p1->toString() << ",p2=" << p2->toString() << ",l=" << length << "]";
    return ss.str();
}

GbObject3DCreator *GbLine3D::getCreator() { return GbLine3DCreator::getInstance(); }

void GbLine3D::write(UbFileOutput *out)
{
    out->writeString(getCreator()->getTypeID());
    p1->write(out);
    p2->write(out);
}

void GbLine3D::read(UbFileInput *in)
{
    p1 = new GbPoint3D;
    // Skips the type identifier in front of the point's fields, because a read method expects it
    // to be consumed already. The line's own identifier must likewise have been taken by the
    // caller.
    in->readString();
    p1->read(in);
    p1->addObserver(this);
    p2 = new GbPoint3D;
    in->readString();
    p2->read(in);
    p2->addObserver(this);
    calculateValues();
}

void GbLine3D::objectChanged(UbObservable *changedObject)
{
    // The cast gives null for a subject that is not a GbPoint3D; such a subject, or a point that
    // is not an end of this line, is ignored.
    auto *point = dynamic_cast<GbPoint3D *>(changedObject);
    if (!point || (point != p1 && point != p2)) return;
    calculateValues();
}

void GbLine3D::objectWillBeDeleted(UbObservable *objectForDeletion)
{
    // Compares addresses without touching the dying object. Clearing the pointer keeps the
    // destructor and finalize from using it later. The two checks are independent, so one point
    // serving as both ends is dropped from both.
    if (objectForDeletion == static_cast<UbObservable *>(p1)) {
        p1     = nullptr;
        length = 0.0;
    }
    if (objectForDeletion == static_cast<UbObservable *>(p2)) {
        p2     = nullptr;
        length = 0.0;
    }
}
