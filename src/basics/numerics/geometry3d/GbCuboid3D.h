/*
 * Declares an axis-parallel box for the geometry object interface. Two corner points are its whole
 * geometry, and it registers as their observer, so changes a point reports reach the box's
 * observers. Extents, lengths and containment tests are computed from the points on demand: there
 * is nothing to refresh after a change, but both points have to exist.
 */
#pragma once

#include <string>
#include <vector>

#include "basics/objects/UbObserver.h"
#include "numerics/geometry3d/GbObject3D.h"
#include "numerics/geometry3d/GbPoint3D.h"

/// Axis-parallel box spanned by two owned and observed corner points (not ordered).
class GbCuboid3D final : public GbObject3D, public UbObserver
{
public:
    GbCuboid3D();
    GbCuboid3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b, const double &x2b,
               const double &x3b);
    /// Takes both points over.
    GbCuboid3D(GbPoint3D *p1, GbPoint3D *p2);
    /// Clones the other cuboid's points.
    explicit GbCuboid3D(GbCuboid3D *cuboid);
    // A member-wise copy would leave two boxes deleting the same points; clone() is the way to
    // duplicate one.
    GbCuboid3D(const GbCuboid3D &)            = delete;
    GbCuboid3D &operator=(const GbCuboid3D &) = delete;
    /// Deletes the two points it owns.
    ~GbCuboid3D() override;

    // The new box belongs to the caller.
    GbCuboid3D *clone() override { return new GbCuboid3D(this); }
    void finalize() override;

    // The box stays the owner of the returned point; moving that point changes the box.
    GbPoint3D *getPoint1() { return p1; }
    GbPoint3D *getPoint2() { return p2; }
    void setPoint1(GbPoint3D *point1);
    void setPoint2(GbPoint3D *point2);
    void setPoints(GbPoint3D *point1, GbPoint3D *point2);

    // Not negative, whichever corner holds the larger coordinate.
    double getLengthX1() { return getX1Maximum() - getX1Minimum(); }
    double getLengthX2() { return getX2Maximum() - getX2Minimum(); }
    double getLengthX3() { return getX3Maximum() - getX3Minimum(); }

    double getX1Centroid() override;
    double getX1Minimum() override;
    double getX1Maximum() override;
    double getX2Centroid() override;
    double getX2Minimum() override;
    double getX2Maximum() override;
    double getX3Centroid() override;
    double getX3Minimum() override;
    double getX3Maximum() override;

    using GbObject3D::setCenterCoordinates;
    void setCenterCoordinates(const double &x1, const double &x2, const double &x3) override;
    /// No effect.
    void rotate(const double &rx1, const double &rx2, const double &rx3) override;
    void translate(const double &x1, const double &x2, const double &x3) override;
    /// About the centroid.
    void scale(const double &sx1, const double &sx2, const double &sx3) override;

    using GbObject3D::isPointInGbObject3D;
    bool isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p) override;
    bool isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p, bool &pointIsOnBoundary) override;
    // The a-corner is the lower end of the cell on each axis, the b-corner the upper.
    bool isCellInsideGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                const double &x2b, const double &x3b) override;
    // True also for cells that only touch the box from outside.
    bool isCellCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                 const double &x2b, const double &x3b) override;
    bool isCellInsideOrCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                         const double &x2b, const double &x3b) override;
    // Ranges from 0 for a cell apart to the full cell volume for one inside.
    double getCellVolumeInsideGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                         const double &x2b, const double &x3b) override;

    GbPoint3D *calculateInterSectionPoint3D(GbPoint3D &point1, GbPoint3D &point2);
    GbLine3D *createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2) override;

    /// 24 new triangles (four per face) with outward normals.
    std::vector<GbTriangle3D *> getSurfaceTriangleSet() override;
    /// Appends 8 nodes and 12 triangles.
    void addSurfaceTriangleSet(std::vector<UbTupleFloat3> &nodes, std::vector<UbTupleInt3> &triangles) override;

    bool hasRaytracing() override { return true; }
    // Gives 0 when the start lies in or on the box, -1 when the ray misses it, otherwise the
    // multiple of (rx1, rx2, rx3) that leads to the entry point.
    double getIntersectionRaytraceFactor(const double &x1, const double &x2, const double &x3, const double &rx1,
                                         const double &rx2, const double &rx3) override;

    std::string toString() override;
    GbObject3DCreator *getCreator() override;
    void write(UbFileOutput *out) override;
    void read(UbFileInput *in) override;

    void objectChanged(UbObservable *changedObject) override;
    void objectWillBeDeleted(UbObservable *objectForDeletion) override;

private:
    // Null after finalize() or once the point has announced its deletion.
    GbPoint3D *p1{ nullptr };
    GbPoint3D *p2{ nullptr };
};
