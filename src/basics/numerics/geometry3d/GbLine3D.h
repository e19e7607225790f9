#pragma once

#include <string>
#include <vector>

#include "basics/objects/UbObserver.h"
#include "numerics/geometry3d/GbObject3D.h"
#include "numerics/geometry3d/GbPoint3D.h"

class GbCuboid3D;

/// Segment between two owned and observed points; caches its length.
class GbLine3D final : public GbObject3D, public UbObserver
{
public:
    GbLine3D();
    /// Takes both points over and observes them.
    GbLine3D(GbPoint3D *point1, GbPoint3D *point2);
    /// Clones both points of the other line.
    explicit GbLine3D(GbLine3D *line);
    GbLine3D(const GbLine3D &)            = delete;
    GbLine3D &operator=(const GbLine3D &) = delete;
    /// Stops observing the points without deleting them (finalize deletes them).
    ~GbLine3D() override;

    GbLine3D *clone() override { return new GbLine3D(this); }
    void finalize() override;

    GbPoint3D *getPoint1() { return p1; }
    GbPoint3D *getPoint2() { return p2; }
    double getLength() const { return length; }

    void setPoint1(GbPoint3D *point1);
    void setPoint2(GbPoint3D *point2);
    void setPoints(GbPoint3D *point1, GbPoint3D *point2);
    void calculateValues();

    /// Distance from the infinite straight line through both points.
    double getDistance(const GbPoint3D &point);
    double getDistance(const double &x1, const double &x2, const double &x3);

    GbLine3D *createClippedLine3D(GbCuboid3D *cuboid);
    GbLine3D *createClippedLine3D(GbPoint3D *pA, GbPoint3D *pE);
    GbPoint3D *calculateIntersectionPoint3D(GbLine3D *line);

    double getX1Centroid() override;
    double getX1Minimum() override;
    double getX1Maximum() override;
    double getX2Centroid() override;
    double getX2Minimum() override;
    double getX2Maximum() override;
    double getX3Centroid() override;
    double getX3Minimum() override;
    double getX3Maximum() override;

    void translate(const double &x1, const double &x2, const double &x3) override;
    /// Stretches about the centre, axis by axis.
    void scale(const double &sx1, const double &sx2, const double &sx3) override;

    using GbObject3D::isPointInGbObject3D;
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3) override;
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3, bool &pointIsOnBoundary) override;
    bool isCellInsideGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                const double &x2b, const double &x3b) override;

    using GbObject3D::createClippedLine3D;
    GbLine3D *createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2) override;
    /// One degenerate triangle along the diagonal of the bounding box.
    std::vector<GbTriangle3D *> getSurfaceTriangleSet() override;

    std::string toString() override;
    GbObject3DCreator *getCreator() override;
    void write(UbFileOutput *out) override;
    void read(UbFileInput *in) override;

    void objectChanged(UbObservable *changedObject) override;
    void objectWillBeDeleted(UbObservable *objectForDeletion) override;

private:
    GbPoint3D *p1{ nullptr };
    GbPoint3D *p2{ nullptr };
    double length{ 0.0 };
};
