#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basics/objects/UbObserver.h"
#include "numerics/geometry3d/GbObject3D.h"
#include "numerics/geometry3d/GbPoint3D.h"

/// Sphere of an owned and observed centre point and a radius.
class GbSphere3D final : public GbObject3D, public UbObserver
{
public:
    /// Centre at the origin, radius 0; the centre is not observed until read replaces it.
    GbSphere3D();
    GbSphere3D(const double &x1, const double &x2, const double &x3, const double &radius);
    /// Clones the centre; triangulation mode 1.
    GbSphere3D(const GbSphere3D &sphere);
    /// As the copy constructor, but keeps the other's name.
    explicit GbSphere3D(GbSphere3D *sphere);
    /// Deletes the centre it owns.
    ~GbSphere3D() override;

    GbSphere3D &operator=(const GbSphere3D &) = delete;

    GbSphere3D *clone() override { return new GbSphere3D(*this); }
    void finalize() override;

    double getRadius() const { return radius; }
    GbPoint3D *getMidPoint() { return midPoint; }
    int getTriangulationMode() const { return triangulationMode; }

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
    void setCenterCoordinates(const UbTupleDouble3 &position) override;
    void setRadius(const double &radius);

    void translate(const double &x1, const double &x2, const double &x3) override;
    /// No effect.
    void rotate(const double &rx1, const double &rx2, const double &rx3) override;
    /// Multiplies the radius by sx1; the centre stays.
    void scale(const double &sx1, const double &sx2, const double &sx3) override;
    /// Affine image of the centre; the radius is scaled by m[0][0].
    void transform(const double matrix[4][4]);

    /// Signed distance from the surface (negative inside).
    double getDistance(GbPoint3D *p);
    double getDistance(const double &x1, const double &x2, const double &x3);
    bool intersects(std::shared_ptr<GbSphere3D> sphere);
    /// Whether the ray origin + t*direction meets the sphere at t >= 1e-4 (single precision).
    bool hasIntersectionWithDirectedLine(GbPoint3D origin, GbPoint3D direction);

    using GbObject3D::isPointInGbObject3D;
    bool isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p) override;
    bool isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p, bool &pointIsOnBoundary) override;
    bool isCellCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                 const double &x2b, const double &x3b) override;
    bool isCellInsideOrCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                         const double &x2b, const double &x3b) override;
    /// Estimate over 10 x 10 x 10 sub-boxes for a box cut by the surface.
    double getCellVolumeInsideGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                         const double &x2b, const double &x3b) override;
    /// Plane approximation of the surface within one small box.
    double getCellVolumeInsideGbObject3DHelperFunction(const double &x1a, const double &x2a, const double &x3a,
                                                       const double &x1b, const double &x2b, const double &x3b);

    GbLine3D *createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2) override;

    std::vector<GbTriangle3D *> getSurfaceTriangleSet() override;
    void addSurfaceTriangleSet(std::vector<UbTupleFloat3> &nodes, std::vector<UbTupleInt3> &triangles) override;

    bool hasRaytracing() override { return true; }
    double getIntersectionRaytraceFactor(const double &x1, const double &x2, const double &x3, const double &rx1,
                                         const double &rx2, const double &rx3) override;

    std::string toString() override;
    GbObject3DCreator *getCreator() override;
    void write(UbFileOutput *out) override;
    void read(UbFileInput *in) override;

    void objectChanged(UbObservable *changedObject) override;
    void objectWillBeDeleted(UbObservable *objectForDeletion) override;

private:
    /// Projections of the 20 x 20 grids on the six faces of the bounding box (mode 0), index (i*20+j)*6+f.
    std::vector<GbPoint3D *> projectFaceGrids();

    GbPoint3D *midPoint{ nullptr };
    double radius{ 0.0 };
    int triangulationMode{ 1 };
};
