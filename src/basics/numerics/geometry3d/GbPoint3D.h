#pragma once

#include <string>
#include <vector>

#include "numerics/geometry3d/GbObject3D.h"

class GbCuboid3D;

/// A point in world coordinates; moving it notifies its observers.
class GbPoint3D final : public GbObject3D
{
public:
    GbPoint3D();
    GbPoint3D(const double &x1, const double &x2, const double &x3);
    /// Copies the coordinates only (no name, no observers).
    explicit GbPoint3D(GbPoint3D *point);
    GbPoint3D(const GbPoint3D &)            = default;
    GbPoint3D &operator=(const GbPoint3D &) = default;
    ~GbPoint3D() override                   = default;

    GbPoint3D *clone() override { return new GbPoint3D(x1, x2, x3); }
    void finalize() override {}

    double getX1Coordinate() const { return x1; }
    double getX2Coordinate() const { return x2; }
    double getX3Coordinate() const { return x3; }

    /// Stores the coordinates and notifies the observers.
    void setCoordinates(const double &x1, const double &x2, const double &x3);

    double getDistance(GbPoint3D *p) const;
    /// Every coordinate within 1e-10.
    bool equals(const GbPoint3D *point) const;
    /// Affine image by the upper three rows of m; observers are not notified.
    void transform(const double matrix[4][4]);

    double getX1Centroid() override { return x1; }
    double getX1Minimum() override { return x1; }
    double getX1Maximum() override { return x1; }
    double getX2Centroid() override { return x2; }
    double getX2Minimum() override { return x2; }
    double getX2Maximum() override { return x2; }
    double getX3Centroid() override { return x3; }
    double getX3Minimum() override { return x3; }
    double getX3Maximum() override { return x3; }

    void translate(const double &x1, const double &x2, const double &x3) override;
    /// Rotation about the world origin, angles in radians: Rz(rx3)*Ry(rx2)*Rx(rx1).
    void rotate(const double &rx1, const double &rx2, const double &rx3) override;
    /// Scaling about the world origin.
    void scale(const double &sx1, const double &sx2, const double &sx3) override;

    using GbObject3D::isPointInGbObject3D;
    /// True when (x1, x2, x3) coincides with the point within 1e-11 on every axis.
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3) override;
    /// As above; the point's whole extent is its boundary.
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3, bool &pointIsOnBoundary) override;
    bool isCellInsideGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                const double &x2b, const double &x3b) override;

    GbLine3D *createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2) override;
    std::vector<GbTriangle3D *> getSurfaceTriangleSet() override;

    std::string toString() override;
    GbObject3DCreator *getCreator() override;
    void write(UbFileOutput *out) override;
    void read(UbFileInput *in) override;

private:
    friend class GbCuboid3D; // scales its corners without intermediate notification

    double x1{ 0.0 };
    double x2{ 0.0 };
    double x3{ 0.0 };
};
