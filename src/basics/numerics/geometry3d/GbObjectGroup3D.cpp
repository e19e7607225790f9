/*
 * Bundles geometric objects so that their surface triangles can be fetched in one call. The group
 * observes its members without owning them: adding registers it, removing or destroying it
 * deregisters it, and a member's deletion notice drops that member from the list. Change notices
 * are passed on to the group's own observers. Bounds come from a separate centre and radius, not
 * from the members, and the centre is absent in a default-constructed group.
 */
#include "numerics/geometry3d/GbObjectGroup3D.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"

GbObjectGroup3D::GbObjectGroup3D() { name = "ObjectGroup"; }

GbObjectGroup3D::GbObjectGroup3D(const double &x1, const double &x2, const double &x3, const double &r)
    : midPoint(std::make_unique<GbPoint3D>(x1, x2, x3)), radius(r)
{
    name = "ObjectGroup";
}

GbObjectGroup3D::~GbObjectGroup3D()
{
    // Members may outlive the group; one still holding it as observer would later notify a
    // destroyed object.
    for (GbObject3D *object : objectList) object->removeObserver(this);
}

bool GbObjectGroup3D::addGbObject3D(GbObject3D *object)
{
    // Null and repeated members are refused. A duplicate would deliver its triangles twice and
    // leave one copy behind after removeGbObject3D.
    if (!object || std::find(objectList.begin(), objectList.end(), object) != objectList.end()) return false;
    objectList.push_back(object);
    object->addObserver(this);
    return true;
}

bool GbObjectGroup3D::removeGbObject3D(GbObject3D *object)
{
    auto it = std::find(objectList.begin(), objectList.end(), object);
    // An unknown or null pointer ends here and is not dereferenced.
    if (it == objectList.end()) return false;
    object->removeObserver(this);
    objectList.erase(it);
    return true;
}

GbPoint3D &GbObjectGroup3D::centre()
{
    // Bounds, translate and toString all reach the centre through this check, so a group without
    // one throws instead of dereferencing null.
    if (!midPoint) throw UbException(UB_EXARGS, "the group has no centre point");
    return *midPoint;
}

// GbObject3DManager's Release catches this exception and goes on to delete the object.
void GbObjectGroup3D::finalize() { throw UbException(UB_EXARGS, "not implemented."); }

double GbObjectGroup3D::getX1Centroid() { return centre().getX1Coordinate(); }
// With a centre x1 of 2 and a radius of 0.5 the extent runs from 1.5 to 2.5; the other axes work
// alike.
double GbObjectGroup3D::getX1Minimum() { return centre().getX1Coordinate() - radius; }
double GbObjectGroup3D::getX1Maximum() { return centre().getX1Coordinate() + radius; }
double GbObjectGroup3D::getX2Centroid() { return centre().getX2Coordinate(); }
double GbObjectGroup3D::getX2Minimum() { return centre().getX2Coordinate() - radius; }
double GbObjectGroup3D::getX2Maximum() { return centre().getX2Coordinate() + radius; }
double GbObjectGroup3D::getX3Centroid() { return centre().getX3Coordinate(); }
double GbObjectGroup3D::getX3Minimum() { return centre().getX3Coordinate() - radius; }
double GbObjectGroup3D::getX3Maximum() { return centre().getX3Coordinate() + radius; }

void GbObjectGroup3D::setCenterX1Coordinate(const double &) { throw UbException(UB_EXARGS, "not implemented."); }
void GbObjectGroup3D::setCenterX2Coordinate(const double &) { throw UbException(UB_EXARGS, "not implemented."); }
void GbObjectGroup3D::setCenterX3Coordinate(const double &) { throw UbException(UB_EXARGS, "not implemented."); }
void GbObjectGroup3D::setCenterCoordinates(const double &, const double &, const double &)
{
    throw UbException(UB_EXARGS, "not implemented.");
}
void GbObjectGroup3D::setRadius(const double &) { throw UbException(UB_EXARGS, "not implemented."); }
double GbObjectGroup3D::getDistance(GbPoint3D *) { throw UbException(UB_EXARGS, "not implemented."); }
double GbObjectGroup3D::getDistance(const double &, const double &, const double &)
{
    throw UbException(UB_EXARGS, "not implemented.");
}

void GbObjectGroup3D::translate(const double &x1, const double &x2, const double &x3)
{
    // Shifts the centre and thereby the bounds; the members keep their coordinates.
    centre().translate(x1, x2, x3);
}

// A radius of 2 with sx1 = 1.5 becomes 3. The centre is not touched, so this also works without
// one.
void GbObjectGroup3D::scale(const double &sx1, const double &, const double &) { radius *= sx1; }

std::vector<GbTriangle3D *> GbObjectGroup3D::getSurfaceTriangleSet()
{
    std::vector<GbTriangle3D *> triangles;
    for (GbObject3D *object : objectList) {
        // A member that is itself a group collects its own members here in turn; an empty group
        // adds nothing.
        std::vector<GbTriangle3D *> part = object->getSurfaceTriangleSet();
        triangles.insert(triangles.end(), part.begin(), part.end());
    }
    return triangles;
}

std::string GbObjectGroup3D::toString()
{
    std::stringstream text;
    text << "GbObjectGroup3D["
         << "mid=" << centre().toString() << ", r=" << radius << "]";
    return text.str();
}

// Observers learn that the group changed, but not which member caused it.
void GbObjectGroup3D::objectChanged(UbObservable *) { notifyObserversObjectChanged(); }

// Only addresses are compared, so the departing object is not accessed. Once it is off the list,
// the destructor no longer calls removeObserver on it.
void GbObjectGroup3D::objectWillBeDeleted(UbObservable *objectForDeletion)
{
    // a deleted member must not stay in the list
    objectList.remove_if([objectForDeletion](GbObject3D *object) { return object == objectForDeletion; });
}
