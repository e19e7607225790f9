/*
 * Supplies default behaviour for geometric objects. The cell predicates apply the subclass's point
 * test to the eight corners of a box, so a subclass that implements that test gets them without
 * further code. Operations without a general answer throw a UbException, whereas the cell volume
 * reports this through a negative return value. The bounding-box check relies on the subclass's
 * minimum and maximum getters instead of the point test.
 */
#include "numerics/geometry3d/GbObject3D.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/GbPoint3D.h"

// Needs a creator: a class whose getCreator returns nullptr has to override this, as
// GbHalfSpaceTormel3D does.
std::string GbObject3D::getTypeID() { return getCreator()->getTypeID(); }

std::string GbObject3D::dynamicTypeName() const
{
    // Dereferencing this makes typeid report the most derived class, not GbObject3D, since the
    // class is polymorphic.
    const char *raw = typeid(*this).name();
    if (*raw == '*') ++raw;
    int status           = 0;
    // The demangler allocates its result with malloc, so it is copied into the string first and
    // then released with free. If demangling fails, the raw name is used, and free accepts the
    // null pointer.
    char *demangled      = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string typeName = (status == 0 && demangled) ? demangled : raw;
    std::free(demangled);
    return typeName;
}

void GbObject3D::setCenterX1Coordinate(const double & /*value*/)
{
    throw UbException(UB_EXARGS, "not implemented for " + dynamicTypeName());
}
void GbObject3D::setCenterX2Coordinate(const double & /*value*/)
{
    throw UbException(UB_EXARGS, "not implemented for " + dynamicTypeName());
}
void GbObject3D::setCenterX3Coordinate(const double & /*value*/)
{
    throw UbException(UB_EXARGS, "not implemented for " + dynamicTypeName());
}
void GbObject3D::setCenterCoordinates(const double & /*x1*/, const double & /*x2*/, const double & /*x3*/)
{
    throw UbException(UB_EXARGS, "not implemented for " + dynamicTypeName());
}
void GbObject3D::setCenterCoordinates(const UbTupleDouble3 & /*position*/)
{
    throw UbException(UB_EXARGS, "not implemented for " + dynamicTypeName());
}
void GbObject3D::rotate(const double & /*rx1*/, const double & /*rx2*/, const double & /*rx3*/)
{
    throw UbException(UB_EXARGS, "not implemented for " + dynamicTypeName());
}
void GbObject3D::translate(const double & /*x1*/, const double & /*x2*/, const double & /*x3*/)
{
    throw UbException(UB_EXARGS, "not implemented for " + dynamicTypeName());
}
void GbObject3D::scale(const double & /*sx1*/, const double & /*sx2*/, const double & /*sx3*/)
{
    throw UbException(UB_EXARGS, "not implemented for " + dynamicTypeName());
}

bool GbObject3D::isPointInGbObject3D(GbPoint3D *p)
{
    return isPointInGbObject3D(p->getX1Centroid(), p->getX2Coordinate(), p->getX3Coordinate());
}

// Samples the corners alone and stops at the first one outside. For a convex object this proves
// that the whole cell is inside; for one with a cavity or notch, the space between the corners is
// not examined.
bool GbObject3D::isCellInsideGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                        const double &x2b, const double &x3b)
{
    return isPointInGbObject3D(x1a, x2a, x3a) && isPointInGbObject3D(x1b, x2a, x3a) &&
           isPointInGbObject3D(x1b, x2b, x3a) && isPointInGbObject3D(x1a, x2b, x3a) &&
           isPointInGbObject3D(x1a, x2a, x3b) && isPointInGbObject3D(x1b, x2a, x3b) &&
           isPointInGbObject3D(x1b, x2b, x3b) && isPointInGbObject3D(x1a, x2b, x3b);
}

bool GbObject3D::isCellCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                         const double &x2b, const double &x3b)
{
    // Index i names one corner across the three arrays: 0 to 3 go round the x3a face, 4 to 7 round
    // the x3b face.
    const double cx1[8] = { x1a, x1b, x1b, x1a, x1a, x1b, x1b, x1a };
    const double cx2[8] = { x2a, x2a, x2b, x2b, x2a, x2a, x2b, x2b };
    const double cx3[8] = { x3a, x3a, x3a, x3a, x3b, x3b, x3b, x3b };
    // The first corner serves as reference, and one corner that disagrees means the surface passes
    // through the cell. Eight equal answers give false, also when a small object sits in the cell
    // without reaching a corner.
    const bool first    = isPointInGbObject3D(cx1[0], cx2[0], cx3[0]);
    for (int i = 1; i < 8; ++i)
        if (isPointInGbObject3D(cx1[i], cx2[i], cx3[i]) != first) return true;
    return false;
}

// One corner inside is enough, so this is true whenever the inside test or the cutting test is
// true.
bool GbObject3D::isCellInsideOrCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a,
                                                 const double &x1b, const double &x2b, const double &x3b)
{
    return isPointInGbObject3D(x1a, x2a, x3a) || isPointInGbObject3D(x1b, x2a, x3a) ||
           isPointInGbObject3D(x1b, x2b, x3a) || isPointInGbObject3D(x1a, x2b, x3a) ||
           isPointInGbObject3D(x1a, x2a, x3b) || isPointInGbObject3D(x1b, x2a, x3b) ||
           isPointInGbObject3D(x1b, x2b, x3b) || isPointInGbObject3D(x1a, x2b, x3b);
}

double GbObject3D::getCellVolumeInsideGbObject3D(const double & /*x1a*/, const double & /*x2a*/, const double & /*x3a*/,
                                                 const double & /*x1b*/, const double & /*x2b*/, const double & /*x3b*/)
{
    // A real volume cannot be negative, so callers can tell this marker from 0.0, an empty
    // intersection.
    return -1.0;
}

bool GbObject3D::isInsideCell(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                              const double &x2b, const double &x3b)
{
    // The margin of 1.E-11 is absolute and widens the box on both sides, so an object flush with a
    // face still passes despite rounding. With x1b = 1, a maximum of 1 + 5.E-12 is accepted and 1
    // + 2.E-11 is not.
    return getX1Minimum() >= x1a - 1.E-11 && getX2Minimum() >= x2a - 1.E-11 && getX3Minimum() >= x3a - 1.E-11 &&
           getX1Maximum() <= x1b + 1.E-11 && getX2Maximum() <= x2b + 1.E-11 && getX3Maximum() <= x3b + 1.E-11;
}

void GbObject3D::addSurfaceTriangleSet(std::vector<UbTupleFloat3> & /*nodes*/, std::vector<UbTupleInt3> & /*triangles*/)
{
    throw UbException("GbObject3D::addSurfaceTriangleSet - not implemented for " + dynamicTypeName());
}

// Matches hasRaytracing, which returns false by default; a subclass that turns it on has to
// override this method as well.
double GbObject3D::getIntersectionRaytraceFactor(const double & /*x1*/, const double & /*x2*/, const double & /*x3*/,
                                                 const double & /*rx1*/, const double & /*rx2*/, const double & /*rx3*/)
{
    throw UbException("GbObject3D::getIntersectionRaytraceFactor - not implemented");
}
