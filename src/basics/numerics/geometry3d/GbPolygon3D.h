/*
 * Declares a polygon that owns its point set through a raw pointer and keeps derived values in
 * fields guarded by one flag. The constructors allocate the set and the destructor deletes it, so
 * the list methods can use it without a null check.
 */
#pragma once

#include <string>
#include <vector>

#include "numerics/geometry3d/GbObject3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbSystem3D.h"

/// Polygon over an ordered list of point copies. Only the point list is available;
/// derived values, geometric queries and serialisation are refused.
class GbPolygon3D final : public GbObject3D
{
public:
    GbPolygon3D();
    explicit GbPolygon3D(int capacity);
    explicit GbPolygon3D(std::vector<GbPoint3D> &points);
    // Throws, since it needs getPoints of the source; clone does too.
    explicit GbPolygon3D(GbPolygon3D *polygon);
    ~GbPolygon3D() override;

    GbPolygon3D *clone() override;

    void addPoint(GbPoint3D *point);
    void addPoints(std::vector<GbPoint3D> &points);
    void clear();
    int size();
    // Checks the index and throws when it is outside 0 to size() - 1. The pointer refers into the
    // polygon's own set, so the caller must not delete it.
    GbPoint3D *getPoint(const int &index);
    GbPoint3D *getFirstPoint();
    GbPoint3D *getLastPoint();
    int contains(GbPoint3D *point);
    int containsEqual(GbPoint3D *point);
    bool containsLine(GbPoint3D *point1, GbPoint3D *point2);
    bool containsLine(GbLine3D *line);

    std::vector<GbPoint3D> getPoints();
    std::vector<GbPoint3D> getPoints(GbPoint3D *p1, GbPoint3D *p2);
    std::vector<GbPoint3D> getPoints(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                     const double &x2b, const double &x3b);

    double getX1Centroid() override;
    double getX1Minimum() override;
    double getX1Maximum() override;
    double getX2Centroid() override;
    double getX2Minimum() override;
    double getX2Maximum() override;
    double getX3Centroid() override;
    double getX3Minimum() override;
    double getX3Maximum() override;

    void finalize() override;
    using GbObject3D::isPointInGbObject3D;
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3) override;
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3, bool &pointIsOnBoundary) override;
    GbLine3D *createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2) override;
    std::vector<GbTriangle3D *> getSurfaceTriangleSet() override;

    std::string toString() override;
    GbObject3DCreator *getCreator() override;
    void write(UbFileOutput *out) override;
    void read(UbFileInput *in) override;

private:
    void init();
    // Called by the getters while consistent is false; throws.
    void calculateValues();

    double x1s{ 0.0 }, x2s{ 0.0 }, x3s{ 0.0 };
    double x1min{ 0.0 }, x1max{ 0.0 }, x2min{ 0.0 }, x2max{ 0.0 }, x3min{ 0.0 }, x3max{ 0.0 };
    // Handed out by value, so callers cannot alter it.
    std::vector<GbPoint3D> cachedPoints;
    // Must be set to false by any method that changes the point list.
    bool consistent{ false };
    // Owned; allocated in the constructors after init.
    GbSystem3D::PointSet3 *ps{ nullptr };
};
