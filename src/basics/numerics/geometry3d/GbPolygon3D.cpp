/*
 * Holds an ordered point list in a heap-allocated point set and forwards the list operations to
 * it. Centroid, bounds and getPoints are meant to be computed on demand: a change to the list
 * clears the consistent flag, and a getter that finds it cleared calls calculateValues. That
 * method throws, so these getters pass the exception on instead of returning placeholder numbers.
 * Code that needs the points goes through size and getPoint, which do not depend on the flag.
 */
#include "numerics/geometry3d/GbPolygon3D.h"

#include <iostream>
#include <sstream>

#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "numerics/geometry3d/creator/GbPolygon3DCreator.h"

GbPolygon3D::GbPolygon3D()
{
    // init has to run before the allocation, because it sets ps to null and would otherwise lose
    // the new set.
    init();
    ps = new GbSystem3D::PointSet3(0);
}

GbPolygon3D::GbPolygon3D(int capacity)
{
    init();
    ps = new GbSystem3D::PointSet3(capacity);
}

GbPolygon3D::GbPolygon3D(std::vector<GbPoint3D> &points)
{
    init();
    ps = new GbSystem3D::PointSet3(static_cast<int>(points.size()));
    ps->add(points);
}

// getPoints throws before ps is allocated, so the aborted construction leaves no point set behind.
GbPolygon3D::GbPolygon3D(GbPolygon3D *polygon)
{
    init();
    // copying needs the derived values, which are not available: this throws
    std::vector<GbPoint3D> points = polygon->getPoints();
    ps                            = new GbSystem3D::PointSet3(static_cast<int>(points.size()));
    ps->add(points);
}

// The point set belongs to this polygon alone; pointers obtained from getPoint end with it.
GbPolygon3D::~GbPolygon3D() { delete ps; }

// Overwrites ps without deleting it, so it is fit only for constructors, before a set exists.
void GbPolygon3D::init()
{
    x1s = x2s = x3s = 0.0;
    x1min = x1max = x2min = x2max = x3min = x3max = 0.0;
    consistent                                    = false;
    ps                                            = nullptr;
}

// Goes through the copying constructor and therefore ends in the same exception.
GbPolygon3D *GbPolygon3D::clone() { return new GbPolygon3D(this); }

void GbPolygon3D::calculateValues()
{
    x1s = x2s = x3s = 0.0;
    x1min = x1max = x2min = x2max = x3min = x3max = 0.0;
    // The exception leaves consistent false, so the next getter call tries again and throws again.
    throw UbException(__FILE__, __LINE__, "should be implemented");
}

void GbPolygon3D::addPoint(GbPoint3D *point)
{
    // The pointer is dereferenced here and must not be null.
    ps->add(*point);
    consistent = false;
}

void GbPolygon3D::addPoints(std::vector<GbPoint3D> &points)
{
    ps->add(points);
    consistent = false;
}

void GbPolygon3D::clear()
{
    ps->clearAndTrim();
    consistent = false;
}

int GbPolygon3D::size() { return ps->size(); }

GbPoint3D *GbPolygon3D::getPoint(const int &index)
{
    // With 3 points the indices 0 to 2 pass, while -1 and 3 throw.
    if (index < 0 || index >= ps->size())
        throw UbException(__FILE__, __LINE__, "ArrayIndexOutOfBoundsException-GbPolygon3D.getPoint()");
    return ps->getPoint(index);
}

GbPoint3D *GbPolygon3D::getFirstPoint() { return ps->getFirstPoint(); }
GbPoint3D *GbPolygon3D::getLastPoint() { return ps->getLastPoint(); }
int GbPolygon3D::contains(GbPoint3D *point) { return ps->contains(point); }
// Searches with a temporary point built from the coordinates, whereas contains hands on the
// caller's pointer itself. The argument must not be null here.
int GbPolygon3D::containsEqual(GbPoint3D *point) { return ps->containsEqual(GbPoint3D(point)); }
bool GbPolygon3D::containsLine(GbPoint3D *point1, GbPoint3D *point2) { return ps->containsLine(point1, point2); }
bool GbPolygon3D::containsLine(GbLine3D *line) { return ps->containsLine(line->getPoint1(), line->getPoint2()); }

std::vector<GbPoint3D> GbPolygon3D::getPoints()
{
    if (!consistent) calculateValues();
    return cachedPoints;
}

// Takes the same path as getPoints(); the two points do not narrow the result.
std::vector<GbPoint3D> GbPolygon3D::getPoints(GbPoint3D * /*p1*/, GbPoint3D * /*p2*/)
{
    if (!consistent) calculateValues();
    return cachedPoints;
}

std::vector<GbPoint3D> GbPolygon3D::getPoints(const double & /*x1a*/, const double & /*x2a*/, const double & /*x3a*/,
                                              const double & /*x1b*/, const double & /*x2b*/, const double & /*x3b*/)
{
    if (!consistent) calculateValues();
    return cachedPoints;
}

// The flag is tested before the field is read, so the zeros set by init are never mistaken for a
// real centroid. The other centroid and bound getters follow the same pattern.
double GbPolygon3D::getX1Centroid()
{
    if (!consistent) calculateValues();
    return x1s;
}
double GbPolygon3D::getX1Minimum()
{
    if (!consistent) calculateValues();
    return x1min;
}
double GbPolygon3D::getX1Maximum()
{
    if (!consistent) calculateValues();
    return x1max;
}
double GbPolygon3D::getX2Centroid()
{
    if (!consistent) calculateValues();
    return x2s;
}
double GbPolygon3D::getX2Minimum()
{
    if (!consistent) calculateValues();
    return x2min;
}
double GbPolygon3D::getX2Maximum()
{
    if (!consistent) calculateValues();
    return x2max;
}
double GbPolygon3D::getX3Centroid()
{
    if (!consistent) calculateValues();
    return x3s;
}
double GbPolygon3D::getX3Minimum()
{
    if (!consistent) calculateValues();
    return x3min;
}
double GbPolygon3D::getX3Maximum()
{
    if (!consistent) calculateValues();
    return x3max;
}

// An owner that calls finalize before deleting must be ready for this exception, as
// GbObject3DManager's Release is.
void GbPolygon3D::finalize() { throw UbException(__FILE__, __LINE__, "toDo"); }

bool GbPolygon3D::isPointInGbObject3D(const double & /*x1*/, const double & /*x2*/, const double & /*x3*/)
{
    throw UbException(__FILE__, __LINE__, "GbPolygon3D::isPointInObject3D- not implemented");
}

bool GbPolygon3D::isPointInGbObject3D(const double & /*x1*/, const double & /*x2*/, const double & /*x3*/,
                                      bool & /*pointIsOnBoundary*/)
{
    throw UbException(__FILE__, __LINE__, "GbPolygon3D::isPointInObject3D- not implemented");
}

GbLine3D *GbPolygon3D::createClippedLine3D(GbPoint3D & /*point1*/, GbPoint3D & /*point2*/)
{
    throw UbException(__FILE__, __LINE__, "GbPolygon3D::createClippedLine3D - not implemented");
}

std::vector<GbTriangle3D *> GbPolygon3D::getSurfaceTriangleSet()
{
    // Reports and returns an empty set rather than throwing, so a GbObjectGroup3D with a polygon
    // among its members still delivers the triangles of the others.
    std::cout << "GbPolygon3D::getSurfaceTriangleSet() - not implemented" << std::endl;
    return {};
}

std::string GbPolygon3D::toString()
{
    std::stringstream ss;
    ss << "GbPolygon3D[" << size() << " points"
       << "]" << std::endl;
    // Each point gets its own line after the heading; an empty polygon prints only "GbPolygon3D[0
    // points]". The loop bound keeps i valid, so the checked getPoint is not needed.
    for (int i = 0; i < size(); ++i) ss << ps->getPoint(i)->toString() << std::endl;
    return ss.str();
}

GbObject3DCreator *GbPolygon3D::getCreator() { return GbPolygon3DCreator::getInstance(); }

// The exception also ends GbObject3DManager::write at this object, after the count and the earlier
// objects have been written.
void GbPolygon3D::write(UbFileOutput * /*out*/) { throw UbException(__FILE__, __LINE__, "not implemented"); }

void GbPolygon3D::read(UbFileInput * /*in*/) { throw UbException(__FILE__, __LINE__, "not implemented"); }
