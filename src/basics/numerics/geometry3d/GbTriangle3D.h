#pragma once

#include <string>
#include <vector>

#include "basics/objects/UbObserver.h"
#include "numerics/geometry3d/GbObject3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbVector3D.h"

class GbCuboid3D;
class GbPolygon3D;

/// Triangle of three owned and observed corner points; caches centroid, bounds and area.
/// A surface without interior: its point tests answer false.
class GbTriangle3D final : public GbObject3D, public UbObserver
{
public:
    GbTriangle3D();
    /// Takes the three points over as corners 0, 1, 2.
    GbTriangle3D(GbPoint3D *point1, GbPoint3D *point2, GbPoint3D *point3);
    /// Clones the other triangle's corners.
    explicit GbTriangle3D(GbTriangle3D *triangle);
    /// Stops observing the corners without deleting them (finalize deletes them).
    ~GbTriangle3D() override;
    GbTriangle3D(const GbTriangle3D &)            = delete;
    GbTriangle3D &operator=(const GbTriangle3D &) = delete;

    GbTriangle3D *clone() override { return new GbTriangle3D(this); }
    void finalize() override { deletePoints(); }

    /// Resets the cached values; the point list is made exactly three long.
    void init();

    GbPoint3D *getPoint1() { return points[0]; }
    GbPoint3D *getPoint2() { return points[1]; }
    GbPoint3D *getPoint3() { return points[2]; }
    GbPoint3D *getPoint(const int &index);
    /// Copies of the three corners.
    std::vector<GbPoint3D> getPoints();
    void setPoint(GbPoint3D *point, int index);
    void deletePoints();

    /// Number of corners equal to the point (within 1e-10 per coordinate).
    int contains(GbPoint3D *point);
    int containsEqual(GbPoint3D *point);

    double getArea();
    /// Unit normal of (p1 - p0) x (p2 - p0).
    GbVector3D getNormal();
    void calculateNormal();

    double getX1Centroid() override;
    double getX1Minimum() override;
    double getX1Maximum() override;
    double getX2Centroid() override;
    double getX2Minimum() override;
    double getX2Maximum() override;
    double getX3Centroid() override;
    double getX3Minimum() override;
    double getX3Maximum() override;

    /// Point where the segment pierces the triangle (new), or nullptr.
    GbPoint3D *calculateIntersectionPoints3D(GbLine3D *line);
    GbPoint3D *calculateIntersectionPoints3D(GbPoint3D *linePoint1, GbPoint3D *linePoint2);

    GbPolygon3D *createClippedPolygon3D(GbCuboid3D *cube);
    GbPolygon3D *createClippedPolygon3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                        const double &x2b, const double &x3b);

    /// Distance to the plane where the foot lies in the triangle, else to corners and edge lines.
    double calculateDistanceToPoint3D(GbPoint3D *point);
    double calculateDistanceToPoint3D(const double &x1, const double &x2, const double &x3);
    /// Distance from a to the point where the segment a-b meets the triangle, -999.0 if none.
    double calculateNormalizedDistanceToPoint3D(const double &x1a, const double &y1a, const double &z1a,
                                                const double &x1b, const double &y1b, const double &z1b);
    /// Exact distance from p to the closed triangle.
    double getDistanceFromPoint(GbVector3D punct);
    /// Point-in-triangle test in the x1-x2 plane.
    bool enclosesPoint2D(double x1, double x2);

    using GbObject3D::isPointInGbObject3D;
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3) override;
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3, bool &pointIsOnBoundary) override;
    bool isCellInsideGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                const double &x2b, const double &x3b) override;

    /// From the piercing point of a-b to a copy of b, or nullptr.
    GbLine3D *createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2) override;
    /// One new triangle on copies of the corners.
    std::vector<GbTriangle3D *> getSurfaceTriangleSet() override;

    bool hasRaytracing() override { return true; }
    /// Moeller-Trumbore; negative factors are returned as they are.
    double getIntersectionRaytraceFactor(const double &x1, const double &x2, const double &x3, const double &rx1,
                                         const double &rx2, const double &rx3) override;

    virtual void calculateValues();

    std::string toString() override;
    GbObject3DCreator *getCreator() override;
    void write(UbFileOutput *out) override;
    void read(UbFileInput *in) override;

    void objectChanged(UbObservable *changedObject) override;
    void objectWillBeDeleted(UbObservable *objectForDeletion) override;

private:
    bool consistent{ false };
    double x1s{ 0.0 };
    double x2s{ 0.0 };
    double x3s{ 0.0 };
    double x1min{ 0.0 };
    double x1max{ 0.0 };
    double x2min{ 0.0 };
    double x2max{ 0.0 };
    double x3min{ 0.0 };
    double x3max{ 0.0 };
    double area{ 0.0 };

    GbVector3D normal;
    std::vector<GbPoint3D *> points;
};
