#pragma once

#include <vector>

#include "numerics/geometry3d/GbPoint3D.h"

class GbLine3D;
class GbCuboid3D;
class GbPolygon3D;

/// Stateless algorithms shared by the geometric objects. All comparisons use 1e-11.
/// Boxes (x1a, x2a, x3a, x1b, x2b, x3b) are ordered per axis unless a exceeds b by at most 1e-11.
class GbSystem3D final
{
public:
    /// Ordered list of point copies with a lazily computed bounding box.
    class PointSet3
    {
    public:
        explicit PointSet3(int n);
        explicit PointSet3(const std::vector<GbPoint3D> &points);

        /// Appends a copy unless it equals the last point.
        void add(const GbPoint3D &point);
        /// Appends copies of all points, without any test.
        void add(const std::vector<GbPoint3D> &points);
        /// Appends a copy unless it equals any stored point.
        void addUnequal(const GbPoint3D &point);
        /// Inserts before the point at index (0 .. size-1).
        void insert(const GbPoint3D &point, int index);
        void clear();
        void clearAndTrim();
        int size() const { return static_cast<int>(points.size()); }

        std::vector<GbPoint3D> getPoints() const { return points; }
        GbPoint3D *getPoint(int index);
        GbPoint3D *getFirstPoint() { return &points.front(); }
        GbPoint3D *getLastPoint() { return &points.back(); }

        /// Number of stored points that are this very object.
        int contains(GbPoint3D *point);
        /// Number of stored points equal to point.
        int containsEqual(const GbPoint3D &point);
        /// Both objects stored at neighbouring positions, either order.
        bool containsLine(GbPoint3D *point1, GbPoint3D *point2);
        bool containsEqualLine(const GbPoint3D &point1, const GbPoint3D &point2);

        void calculateValues();
        double getX1Minimum();
        double getX1Maximum();
        double getX2Minimum();
        double getX2Maximum();
        double getX3Minimum();
        double getX3Maximum();

    private:
        double x1min{ 0.0 };
        double x1max{ 0.0 };
        double x2min{ 0.0 };
        double x2max{ 0.0 };
        double x3min{ 0.0 };
        double x3max{ 0.0 };
        bool consistent{ false };
        std::vector<GbPoint3D> points;
    };

    static double getDistance(const GbPoint3D &p11, const GbPoint3D &p12);

    /// Crossing of segment p11-p12 with segment p21-p22 (new point), or nullptr.
    static GbPoint3D *calculateIntersectionPoint3D(GbPoint3D &p11, GbPoint3D &p12, GbPoint3D &p21, GbPoint3D &p22);
    static bool hasIntersectionPoint3D(GbPoint3D &p11, GbPoint3D &p12, GbPoint3D &p21, GbPoint3D &p22);
    static bool isParallelIn3D(GbPoint3D &p11, GbPoint3D &p12, GbPoint3D &p21, GbPoint3D &p22);

    /// Part of the segment inside the box (new line), or nullptr.
    static GbLine3D *createClipLine3D(GbPoint3D &p1, GbPoint3D &p2, double x1a, double x2a, double x3a, double x1b,
                                      double x2b, double x3b);
    /// Intersection of the box spanned by p1, p2 with the box (new cuboid), or nullptr.
    static GbCuboid3D *clipRectangle3D(GbPoint3D &p1, GbPoint3D &p2, double x1a, double x2a, double x3a, double x1b,
                                       double x2b, double x3b);
    /// Polygon clipped against the box (new polygon), or nullptr.
    static GbPolygon3D *clipPolygon3D(std::vector<GbPoint3D> points, double x1a, double x2a, double x3a, double x1b,
                                      double x2b, double x3b);
};
