#pragma once

#include <string>
#include <vector>

#include "basics/objects/UbObserver.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbObject3D.h"
#include "numerics/geometry3d/GbPoint3D.h"

/// Finite circular cylinder around an owned and observed axis line. Only axes parallel
/// to x1, x2 or x3 are supported; the operations work in the frame of that axis.
class GbCylinder3D final : public GbObject3D, public UbObserver
{
public:
    static constexpr int NOTPARALLELTOAXIS = 1;
    static constexpr int X1PARALLEL        = 2;
    static constexpr int X2PARALLEL        = 4;
    static constexpr int X3PARALLEL        = 8;

    GbCylinder3D();
    /// Axis from the componentwise minimum to the maximum of the two corners; radius |radius|.
    GbCylinder3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b, const double &x2b,
                 const double &x3b, const double &radius);
    /// Axis from p1 to p2 (the line takes the points over).
    GbCylinder3D(GbPoint3D *p1, GbPoint3D *p2, const double &radius);
    /// Takes the line over as axis.
    GbCylinder3D(GbLine3D *line, const double &rad);
    /// Clones the other's axis line.
    explicit GbCylinder3D(GbCylinder3D *cylinder);
    /// Deletes the axis line it holds, with the line's points.
    ~GbCylinder3D() override;
    GbCylinder3D(const GbCylinder3D &)            = delete;
    GbCylinder3D &operator=(const GbCylinder3D &) = delete;

    GbCylinder3D *clone() override { return new GbCylinder3D(this); }
    void finalize() override;

    /// Derives orientation code, bounding box and centroid from axis and radius.
    void calculateValues();

    double getRadius() const { return radius; }
    int getCylinderType() const { return cylinderType; }
    GbLine3D *getLine() { return line; }
    double getHeight();
    GbPoint3D *getPoint1();
    GbPoint3D *getPoint2();

    void setRadius(const double &radius);
    void setLine(GbLine3D *line);
    void setPoint1(const double &x1, const double &x2, const double &x3);
    void setPoint2(const double &x1, const double &x2, const double &x3);

    double getX1Centroid() override { return centerX1; }
    double getX1Minimum() override { return minX1; }
    double getX1Maximum() override { return maxX1; }
    double getX2Centroid() override { return centerX2; }
    double getX2Minimum() override { return minX2; }
    double getX2Maximum() override { return maxX2; }
    double getX3Centroid() override { return centerX3; }
    double getX3Minimum() override { return minX3; }
    double getX3Maximum() override { return maxX3; }

    void translate(const double &x1, const double &x2, const double &x3) override;
    /// Scales the radius by the common cross factor and the axis about its midpoint.
    void scale(const double &sx1, const double &sx2, const double &sx3) override;

    void write(UbFileOutput *out) override;
    void read(UbFileInput *in) override;

    using GbObject3D::isPointInGbObject3D;
    bool isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p, bool &pointIsOnBoundary) override;
    bool isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p) override;
    bool isCellInsideGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                const double &x2b, const double &x3b) override;
    bool isCellCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                 const double &x2b, const double &x3b) override;
    bool isCellInsideOrCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                         const double &x2b, const double &x3b) override;

    GbLine3D *createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2) override;

    std::vector<GbTriangle3D *> getSurfaceTriangleSet() override;
    void addSurfaceTriangleSet(std::vector<UbTupleFloat3> &nodes, std::vector<UbTupleInt3> &triangles) override;
    /// As addSurfaceTriangleSet with 2*halfCircleSegments segments around and axialSegments bands along the axis.
    void addSurfaceTriangleSetSegments(std::vector<UbTupleFloat3> &nodes, std::vector<UbTupleInt3> &triangles,
                                       int halfCircleSegments, int axialSegments);

    bool hasRaytracing() override { return false; }
    bool raytracingSupportsPointsInside() override { return true; }
    double getIntersectionRaytraceFactor(const double &x1, const double &x2, const double &x3, const double &rx1,
                                         const double &rx2, const double &rx3) override;

    std::string toString() override;
    GbObject3DCreator *getCreator() override;

    void objectChanged(UbObservable *changedObject) override;
    void objectWillBeDeleted(UbObservable *objectForDeletion) override;

private:
    /// Index of the axial coordinate (0, 1, 2), or -1 for an unsupported axis.
    int axialIndex() const;
    void calculateValuesOrRelease(bool ownLine);
    void addTriangles(std::vector<UbTupleFloat3> &nodes, std::vector<UbTupleInt3> &triangles,
                      const std::vector<double> &angles, double dphi, int bands);

    GbLine3D *line{ nullptr };
    double radius{ 0.0 };
    double minX1{ 0.0 };
    double minX2{ 0.0 };
    double minX3{ 0.0 };
    double maxX1{ 0.0 };
    double maxX2{ 0.0 };
    double maxX3{ 0.0 };
    double centerX1{ 0.0 };
    double centerX2{ 0.0 };
    double centerX3{ 0.0 };
    int cylinderType{ X1PARALLEL };
};
