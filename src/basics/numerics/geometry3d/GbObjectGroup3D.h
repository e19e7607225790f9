#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "basics/objects/UbObserver.h"
#include "numerics/geometry3d/GbObject3D.h"

class GbPoint3D;

/// A list of geometric objects (not owned, observed) offered as one surface, for example to
/// write several bodies into one file. The geometric queries answer fixed values; the bounds
/// are those of a sphere of centre and radius given at construction. No creator.
class GbObjectGroup3D final : public GbObject3D, public UbObserver
{
public:
    /// Named "ObjectGroup", no members, no centre (bounds, translate and toString need one).
    GbObjectGroup3D();
    GbObjectGroup3D(const double &x1, const double &x2, const double &x3, const double &radius);
    ~GbObjectGroup3D() override;
    GbObjectGroup3D(const GbObjectGroup3D &)            = delete;
    GbObjectGroup3D &operator=(const GbObjectGroup3D &) = delete;

    /// Appends a member once; false when it is held already.
    bool addGbObject3D(GbObject3D *object);
    bool removeGbObject3D(GbObject3D *object);
    const std::list<GbObject3D *> &getGbObject3DList() const { return objectList; }

    /// A new empty group: no members, no centre, the default name.
    GbObjectGroup3D *clone() override { return new GbObjectGroup3D(); }
    std::string getTypeID() override { return "GbObjectGroup3D"; }
    GbObject3DCreator *getCreator() override { return nullptr; }
    void finalize() override;

    double getX1Centroid() override;
    double getX1Minimum() override;
    double getX1Maximum() override;
    double getX2Centroid() override;
    double getX2Minimum() override;
    double getX2Maximum() override;
    double getX3Centroid() override;
    double getX3Minimum() override;
    double getX3Maximum() override;

    void setCenterX1Coordinate(const double &value) override;
    void setCenterX2Coordinate(const double &value) override;
    void setCenterX3Coordinate(const double &value) override;
    void setCenterCoordinates(const double &x1, const double &x2, const double &x3) override;
    using GbObject3D::setCenterCoordinates;
    void setRadius(const double &radius);
    double getDistance(GbPoint3D *point);
    double getDistance(const double &x1, const double &x2, const double &x3);

    void translate(const double &x1, const double &x2, const double &x3) override;
    /// Multiplies the radius by sx1.
    void scale(const double &sx1, const double &sx2, const double &sx3) override;
    void rotate(const double &, const double &, const double &) override {}

    using GbObject3D::isPointInGbObject3D;
    bool isPointInGbObject3D(const double &, const double &, const double &) override { return false; }
    bool isPointInGbObject3D(const double &, const double &, const double &, bool &) override { return false; }
    bool isCellCuttingGbObject3D(const double &, const double &, const double &, const double &, const double &,
                                 const double &) override
    {
        return false;
    }
    bool isCellInsideOrCuttingGbObject3D(const double &, const double &, const double &, const double &, const double &,
                                         const double &) override
    {
        return false;
    }
    double getCellVolumeInsideGbObject3D(const double &, const double &, const double &, const double &, const double &,
                                         const double &) override
    {
        return 0.0;
    }
    bool hasIntersectionWithDirectedLine(GbPoint3D &, GbPoint3D &) { return false; }
    GbLine3D *createClippedLine3D(GbPoint3D &, GbPoint3D &) override { return nullptr; }

    bool hasRaytracing() override { return true; }
    double getIntersectionRaytraceFactor(const double &, const double &, const double &, const double &, const double &,
                                         const double &) override
    {
        return 0.0;
    }

    /// The members' surface triangles, in member order.
    std::vector<GbTriangle3D *> getSurfaceTriangleSet() override;
    void addSurfaceTriangleSet(std::vector<UbTupleFloat3> &, std::vector<UbTupleInt3> &) override {}

    /// The group has no creator to name its type in a file: nothing is written or read.
    void write(UbFileOutput *) override {}
    void read(UbFileInput *) override {}

    std::string toString() override;

    /// A member changed: the group's observers hear of it.
    void objectChanged(UbObservable *changedObject) override;
    /// A member is going away: it leaves the list.
    void objectWillBeDeleted(UbObservable *objectForDeletion) override;

private:
    GbPoint3D &centre();

    std::list<GbObject3D *> objectList;
    std::unique_ptr<GbPoint3D> midPoint;
    double radius{ 0.0 };
};
