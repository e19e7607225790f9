#pragma once

#include <string>
#include <vector>

#include "basics/objects/UbObserver.h"
#include "numerics/geometry3d/GbObject3D.h"
#include "numerics/geometry3d/GbVector3D.h"

class GbPoint3D;
class GbTriangle3D;

/// Closed half-space n . p <= d with unit normal n; computes the exact volume of an
/// axis-parallel cell inside it (the fill level of a cut cell). Unbounded, no creator.
/// Constructors refuse planes whose normal vanishes (coinciding or collinear points).
class GbHalfSpaceTormel3D final : public GbObject3D, public UbObserver
{
public:
    /// Through the triangle's corners P0, P1, P2: n = unit((P1 - P0) x (P2 - P0)).
    explicit GbHalfSpaceTormel3D(GbTriangle3D *triangle);
    GbHalfSpaceTormel3D(GbPoint3D *point1, GbPoint3D *point2, GbPoint3D *point3);
    /// Through both points, parallel to the x3 axis.
    GbHalfSpaceTormel3D(GbPoint3D *point1, GbPoint3D *point2);
    GbHalfSpaceTormel3D(const double &p1x, const double &p1y, const double &p1z, const double &p2x, const double &p2y,
                        const double &p2z, const double &p3x, const double &p3y, const double &p3z);
    /// n = unit((a, b, c)); the distance d is taken as given.
    GbHalfSpaceTormel3D(const double &a, const double &b, const double &c, const double &d);
    ~GbHalfSpaceTormel3D() override = default;

    std::string toString() override;
    GbHalfSpaceTormel3D *clone() override { return nullptr; }
    std::string getTypeID() override { return "GbHalfSpaceTormel3D"; }
    GbObject3DCreator *getCreator() override { return nullptr; }
    void finalize() override {}

    const GbVector3D &getNormal() const { return normal; }
    double getDistance() const { return distance; }

    double getX1Centroid() override { return 0.0; }
    double getX1Minimum() override { return -99999.0; }
    double getX1Maximum() override { return 99999.0; }
    double getX2Centroid() override { return 0.0; }
    double getX2Minimum() override { return -99999.0; }
    double getX2Maximum() override { return 99999.0; }
    double getX3Centroid() override { return 0.0; }
    double getX3Minimum() override { return -99999.0; }
    double getX3Maximum() override { return 99999.0; }

    void write(UbFileOutput *) override {}
    void read(UbFileInput *) override {}

    using GbObject3D::isPointInGbObject3D;
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3) override;
    /// As above; the flag is left untouched.
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3, bool &pointIsOnBoundary) override;

    /// Exact volume of the cell below the plane; throws when the fill level leaves [-0.01, 1.01].
    double getCellVolumeInsideGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                         const double &x2b, const double &x3b) override;

    /// The part of the segment inside, on new points; nullptr when the segment is outside.
    GbLine3D *createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2) override;

    /// One placeholder triangle (0,0,0), (1,0,0), (0,1,0), whatever the plane.
    std::vector<GbTriangle3D *> getSurfaceTriangleSet() override;
    void addSurfaceTriangleSet(std::vector<UbTupleFloat3> &nodes, std::vector<UbTupleInt3> &triangles) override;

    void objectChanged(UbObservable *) override {}
    void objectWillBeDeleted(UbObservable *) override {}

private:
    void initThroughPoints(const GbVector3D &p0, const GbVector3D &p1, const GbVector3D &p2);
    /// Takes the normal's direction; refuses a normal that vanishes against the given scale.
    void setNormal(const GbVector3D &n, const double &scale);
    double signedDistance(const double &x1, const double &x2, const double &x3) const;

    GbVector3D normal;
    double distance{ 0.0 };
};
