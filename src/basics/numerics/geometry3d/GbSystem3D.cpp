/*
 * Clips segments, boxes and polygons against axis-parallel boxes and tests pairs of segments for
 * crossing or parallel direction, using one absolute tolerance for its own comparisons. Segment
 * and polygon clipping share a list of six planes and cut the shape one plane after another, each
 * step working on what the previous one left. PointSet3 holds the polygon outline between those
 * steps; its bounding box is computed on demand and discarded when points are added or removed,
 * which lets planes the outline does not cross be skipped. Clipped shapes are new objects for the
 * caller, and a null pointer means that nothing remains.
 */
#include "numerics/geometry3d/GbSystem3D.h"

#include <cmath>
#include <utility>

#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbPolygon3D.h"

// Absolute, not scaled with the size of the coordinates. Near 1e6 neighbouring doubles are about
// 1.2e-10 apart, so there the tolerance no longer changes a bound and comparisons become exact.
static constexpr double tol = 1.E-11;

static double coord(const GbPoint3D &p, int axis)
{
    return axis == 0 ? p.getX1Coordinate() : (axis == 1 ? p.getX2Coordinate() : p.getX3Coordinate());
}

// a becomes the lower and b the upper bound unless a exceeds b by at most tol
static void orderBounds(double &a, double &b)
{
    // Bounds 5 and 2 are swapped to 2 and 5, while a pair inverted by rounding alone, such as 2 +
    // 5e-12 and 2, stays as given. Later tests therefore have to tolerate a lower bound that
    // exceeds the upper one by up to tol.
    if (a > b + tol) std::swap(a, b);
}

/*====================================================================================*/
// PointSet3

GbSystem3D::PointSet3::PointSet3(int n) { points.reserve(static_cast<std::size_t>(n)); }

// The flag consistent keeps its default of false, so the first bound query computes the box.
GbSystem3D::PointSet3::PointSet3(const std::vector<GbPoint3D> &pointVector) : points(pointVector) {}

void GbSystem3D::PointSet3::add(const GbPoint3D &point)
{
    // Compares with the last point only, so a point equal to an earlier one is still appended.
    // Polygon clipping relies on this to drop a crossing that coincides with the corner next to
    // it.
    if (!points.empty() && points.back().equals(&point)) return;
    points.push_back(point);
    consistent = false;
}

void GbSystem3D::PointSet3::add(const std::vector<GbPoint3D> &pointVector)
{
    points.insert(points.end(), pointVector.begin(), pointVector.end());
    consistent = false;
}

void GbSystem3D::PointSet3::addUnequal(const GbPoint3D &point)
{
    if (containsEqual(point) > 0) return;
    points.push_back(point);
    consistent = false;
}

void GbSystem3D::PointSet3::insert(const GbPoint3D &point, int index)
{
    // An index equal to size() is refused too, so insert cannot append; add does that.
    if (index < 0 || index >= size()) throw UbException(UB_EXARGS, "index out of range");
    points.insert(points.begin() + index, point);
    consistent = false;
}

void GbSystem3D::PointSet3::clear()
{
    points.clear();
    consistent = false;
}

void GbSystem3D::PointSet3::clearAndTrim() { clear(); }

GbPoint3D *GbSystem3D::PointSet3::getPoint(int index)
{
    if (index < 0 || index >= size()) throw UbException(UB_EXARGS, "index out of range");
    // The pointer leads into the vector, so adding, inserting or clearing points can invalidate
    // it. Moving the point through it does not reset consistent; calculateValues must then be
    // called directly to refresh the box.
    return &points[static_cast<std::size_t>(index)];
}

int GbSystem3D::PointSet3::contains(GbPoint3D *point)
{
    // Compares addresses. The set stores copies, so only pointers obtained from the set itself can
    // match, not the object once passed to add.
    int n = 0;
    for (GbPoint3D &p : points)
        if (&p == point) ++n;
    return n;
}

int GbSystem3D::PointSet3::containsEqual(const GbPoint3D &point)
{
    int n = 0;
    for (const GbPoint3D &p : points)
        if (p.equals(&point)) ++n;
    return n;
}

bool GbSystem3D::PointSet3::containsLine(GbPoint3D *point1, GbPoint3D *point2)
{
    // Writing i + 1 < size() instead of i < size() - 1 keeps the loop from running on an empty
    // set, where the unsigned subtraction would wrap. The pair of last and first point is not
    // tested.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const GbPoint3D *a = &points[i];
        const GbPoint3D *b = &points[i + 1];
        if ((a == point1 && b == point2) || (a == point2 && b == point1)) return true;
    }
    return false;
}

bool GbSystem3D::PointSet3::containsEqualLine(const GbPoint3D &point1, const GbPoint3D &point2)
{
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const GbPoint3D &a = points[i];
        const GbPoint3D &b = points[i + 1];
        if ((a.equals(&point1) && b.equals(&point2)) || (a.equals(&point2) && b.equals(&point1))) return true;
    }
    return false;
}

void GbSystem3D::PointSet3::calculateValues()
{
    // An empty set gets a box of zeros, which cannot be told from a single point at the origin;
    // callers that care test size() first.
    x1min = x1max = x2min = x2max = x3min = x3max = 0.0;
    if (!points.empty()) {
        x1min = x1max = points[0].getX1Coordinate();
        x2min = x2max = points[0].getX2Coordinate();
        x3min = x3max = points[0].getX3Coordinate();
        for (std::size_t i = 1; i < points.size(); ++i) {
            const double a = points[i].getX1Coordinate();
            const double b = points[i].getX2Coordinate();
            const double c = points[i].getX3Coordinate();
            if (a < x1min) x1min = a;
            if (a > x1max) x1max = a;
            if (b < x2min) x2min = b;
            if (b > x2max) x2max = b;
            if (c < x3min) x3min = c;
            if (c > x3max) x3max = c;
        }
    }
    consistent = true;
}

double GbSystem3D::PointSet3::getX1Minimum()
{
    if (!consistent) calculateValues();
    return x1min;
}
double GbSystem3D::PointSet3::getX1Maximum()
{
    if (!consistent) calculateValues();
    return x1max;
}
double GbSystem3D::PointSet3::getX2Minimum()
{
    if (!consistent) calculateValues();
    return x2min;
}
double GbSystem3D::PointSet3::getX2Maximum()
{
    if (!consistent) calculateValues();
    return x2max;
}
double GbSystem3D::PointSet3::getX3Minimum()
{
    if (!consistent) calculateValues();
    return x3min;
}
double GbSystem3D::PointSet3::getX3Maximum()
{
    if (!consistent) calculateValues();
    return x3max;
}

/*====================================================================================*/

double GbSystem3D::getDistance(const GbPoint3D &p11, const GbPoint3D &p12)
{
    const double dx1 = p11.getX1Coordinate() - p12.getX1Coordinate();
    const double dx2 = p11.getX2Coordinate() - p12.getX2Coordinate();
    const double dx3 = p11.getX3Coordinate() - p12.getX3Coordinate();
    return std::sqrt(dx1 * dx1 + dx2 * dx2 + dx3 * dx3);
}

// Crossing of two segments; false when there is none (x receives the point otherwise).
static bool intersectSegments(const GbPoint3D &p11, const GbPoint3D &p12, const GbPoint3D &p21, const GbPoint3D &p22,
                              double x[3])
{
    // Quick rejection: if both ends of the first segment lie below the second one on some axis
    // they cannot meet. The next loop does the same for the upper side.
    for (int a = 0; a < 3; ++a) {
        const double lo2 = std::fmin(coord(p21, a), coord(p22, a));
        if (coord(p11, a) < lo2 - tol && coord(p12, a) < lo2 - tol) return false;
    }
    for (int a = 0; a < 3; ++a) {
        const double hi2 = std::fmax(coord(p21, a), coord(p22, a));
        if (coord(p11, a) > hi2 + tol && coord(p12, a) > hi2 + tol) return false;
    }

    double d[3], e[3], r[3];
    for (int a = 0; a < 3; ++a) {
        d[a] = coord(p12, a) - coord(p11, a);
        e[a] = coord(p21, a) - coord(p22, a);
        r[a] = coord(p21, a) - coord(p11, a);
    }
    const double I = e[1] * d[0] - e[0] * d[1];
    const double J = e[2] * d[0] - e[0] * d[2];
    const double K = e[2] * d[1] - e[1] * d[2];
    const bool zI = std::fabs(I) < tol, zJ = std::fabs(J) < tol, zK = std::fabs(K) < tol;

    double s;
    if (zI && zJ && zK)
        return false;
    else if (zI && !zJ)
        s = (r[0] * e[2] - r[2] * e[0]) / J;
    else if (zI && zJ)
        s = (r[1] * e[2] - r[2] * e[1]) / K;
    else if (zJ || zK)
        s = (r[0] * e[1] - r[1] * e[0]) / I;
    else
        return false;

    // s belongs to the infinite line, so the point must also lie in the bounding boxes of both
    // segments, each widened by tol; touching ends thus count as a crossing.
    for (int a = 0; a < 3; ++a) {
        x[a]             = coord(p11, a) + s * d[a];
        const double lo1 = std::fmin(coord(p11, a), coord(p12, a)) - tol;
        const double hi1 = std::fmax(coord(p11, a), coord(p12, a)) + tol;
        const double lo2 = std::fmin(coord(p21, a), coord(p22, a)) - tol;
        const double hi2 = std::fmax(coord(p21, a), coord(p22, a)) + tol;
        if (x[a] < lo1 || x[a] > hi1 || x[a] < lo2 || x[a] > hi2) return false;
    }
    return true;
}

GbPoint3D *GbSystem3D::calculateIntersectionPoint3D(GbPoint3D &p11, GbPoint3D &p12, GbPoint3D &p21, GbPoint3D &p22)
{
    double x[3];
    if (!intersectSegments(p11, p12, p21, p22, x)) return nullptr;
    return new GbPoint3D(x[0], x[1], x[2]);
}

bool GbSystem3D::hasIntersectionPoint3D(GbPoint3D &p11, GbPoint3D &p12, GbPoint3D &p21, GbPoint3D &p22)
{
    double x[3];
    return intersectSegments(p11, p12, p21, p22, x);
}

bool GbSystem3D::isParallelIn3D(GbPoint3D &p11, GbPoint3D &p12, GbPoint3D &p21, GbPoint3D &p22)
{
    double d[3], e[3];
    for (int a = 0; a < 3; ++a) {
        d[a] = coord(p12, a) - coord(p11, a);
        e[a] = coord(p21, a) - coord(p22, a);
    }
    const double I = e[1] * d[0] - e[0] * d[1];
    const double J = e[2] * d[0] - e[0] * d[2];
    const double K = e[2] * d[1] - e[1] * d[2];
    // The cross product is not divided by the lengths, so tol limits the product of both lengths
    // and the sine of the angle. A segment of length zero counts as parallel to everything.
    return std::fabs(I) < tol && std::fabs(J) < tol && std::fabs(K) < tol;
}

/*====================================================================================*/

// A box face: the coordinate axis, whether it is a lower face, and its bound.
struct ClipPlane {
    int axis;
    bool lower;
    double bound;
    // A coordinate up to tol beyond the bound still counts as inside. With a lower bound of 0,
    // -5e-12 is inside and -2e-11 is outside.
    bool outside(const double c) const { return lower ? c < bound - tol : c > bound + tol; }
};

// Box planes in clipping order: x3min, x2min, x1max, x3max, x2max, x1min.
static void clipPlanes(double x1a, double x2a, double x3a, double x1b, double x2b, double x3b, ClipPlane planes[6])
{
    orderBounds(x1a, x1b);
    orderBounds(x2a, x2b);
    orderBounds(x3a, x3b);
    planes[0] = { 2, true, x3a };
    planes[1] = { 1, true, x2a };
    planes[2] = { 0, false, x1b };
    planes[3] = { 2, false, x3b };
    planes[4] = { 1, false, x2b };
    planes[5] = { 0, true, x1a };
}

GbLine3D *GbSystem3D::createClipLine3D(GbPoint3D &pA, GbPoint3D &pB, double x1a, double x2a, double x3a, double x1b,
                                       double x2b, double x3b)
{
    ClipPlane planes[6];
    clipPlanes(x1a, x2a, x3a, x1b, x2b, x3b, planes);

    double a[3] = { pA.getX1Coordinate(), pA.getX2Coordinate(), pA.getX3Coordinate() };
    double b[3] = { pB.getX1Coordinate(), pB.getX2Coordinate(), pB.getX3Coordinate() };

    // moves the outside point p onto the plane, toward q
    auto moveOnto = [](double *p, const double *q, const ClipPlane &plane) {
        const int c    = plane.axis;
        // The divisor cannot be zero, because p is outside the plane and q is not. With p at 4, q
        // at 0 and the bound at 1, t is -0.75, so another coordinate that runs from 8 at p to 0 at
        // q becomes 2.
        const double t = (plane.bound - p[c]) / (p[c] - q[c]);
        for (int o = 0; o < 3; ++o)
            if (o != c) p[o] = p[o] + t * (p[o] - q[o]);
        // Set directly rather than computed, so rounding cannot leave the point slightly off the
        // plane.
        p[c] = plane.bound;
    };

    for (const ClipPlane &plane : planes) {
        const bool aOut = plane.outside(a[plane.axis]);
        const bool bOut = plane.outside(b[plane.axis]);
        if (aOut) {
            // Both ends beyond the same plane means no part can be inside. A segment that passes
            // the box diagonally ends here too, once earlier planes have shortened it.
            if (bOut) return nullptr;
            moveOnto(a, b, plane);
        } else if (bOut) {
            moveOnto(b, a, plane);
        }
    }
    return new GbLine3D(new GbPoint3D(a[0], a[1], a[2]), new GbPoint3D(b[0], b[1], b[2]));
}

GbCuboid3D *GbSystem3D::clipRectangle3D(GbPoint3D &p1, GbPoint3D &p2, double x1a, double x2a, double x3a, double x1b,
                                        double x2b, double x3b)
{
    double lo1[3] = { p1.getX1Coordinate(), p1.getX2Coordinate(), p1.getX3Coordinate() };
    double hi1[3] = { p2.getX1Coordinate(), p2.getX2Coordinate(), p2.getX3Coordinate() };
    double lo2[3] = { x1a, x2a, x3a };
    double hi2[3] = { x1b, x2b, x3b };
    double lo[3], hi[3];
    // Overlap per axis: 0 to 4 with 2 to 6 gives 2 to 4. Boxes that merely touch, such as 0 to 2
    // and 2 to 5, give a cuboid of zero thickness and not a null pointer.
    for (int a = 0; a < 3; ++a) {
        orderBounds(lo1[a], hi1[a]);
        orderBounds(lo2[a], hi2[a]);
        lo[a] = (lo2[a] > lo1[a] + tol) ? lo2[a] : lo1[a];
        hi[a] = (hi1[a] < hi2[a] - tol) ? hi1[a] : hi2[a];
    }
    for (int a = 0; a < 3; ++a)
        if (hi[a] + tol < lo[a]) return nullptr;
    return new GbCuboid3D(new GbPoint3D(lo[0], lo[1], lo[2]), new GbPoint3D(hi[0], hi[1], hi[2]));
}

GbPolygon3D *GbSystem3D::clipPolygon3D(std::vector<GbPoint3D> points, double x1a, double x2a, double x3a, double x1b,
                                       double x2b, double x3b)
{
    if (points.empty()) return nullptr;

    ClipPlane planes[6];
    clipPlanes(x1a, x2a, x3a, x1b, x2b, x3b, planes);
    // polygon planes in the order x3min, x2min, x1max, x3max, x2max, x1min: the same as for segments

    PointSet3 set(points);

    // crossing of the edge from p to q, computed from q
    auto crossing = [](const GbPoint3D &p, const GbPoint3D &q, const ClipPlane &plane) {
        const int c    = plane.axis;
        // Called just for edges with one end on each side of the plane, which keeps the divisor
        // from being zero.
        const double t = (plane.bound - coord(q, c)) / (coord(q, c) - coord(p, c));
        double x[3];
        for (int o = 0; o < 3; ++o) x[o] = (o == c) ? plane.bound : coord(q, o) + t * (coord(q, o) - coord(p, o));
        return GbPoint3D(x[0], x[1], x[2]);
    };

    for (const ClipPlane &plane : planes) {
        double extreme = 0.0;
        switch (plane.axis) {
            case 0: extreme = plane.lower ? set.getX1Minimum() : set.getX1Maximum(); break;
            case 1: extreme = plane.lower ? set.getX2Minimum() : set.getX2Maximum(); break;
            default: extreme = plane.lower ? set.getX3Minimum() : set.getX3Maximum(); break;
        }
        // The farthest point toward this plane is not outside, so the plane cuts nothing and the
        // outline stays as it is.
        if (!plane.outside(extreme)) continue;

        // The by-value parameter doubles as the input of each pass. It has to be filled before set
        // is cleared, and previous may point into it because it does not change during the pass.
        points = set.getPoints();
        set.clear();

        const GbPoint3D *previous = &points[0];
        bool previousIn           = !plane.outside(coord(*previous, plane.axis));
        if (previousIn) set.add(*previous);
        // Walks the outline and keeps its order. The square (0,0), (4,0), (4,4), (0,4) cut at an
        // upper x1 bound of 2 becomes (0,0), (2,0), (2,4), (0,4): leaving adds one crossing,
        // returning adds a crossing and then the corner.
        for (std::size_t i = 1; i < points.size(); ++i) {
            const GbPoint3D &current = points[i];
            const bool currentIn     = !plane.outside(coord(current, plane.axis));
            if (currentIn) {
                if (!previousIn) set.add(crossing(*previous, current, plane));
                set.add(current);
            } else if (previousIn) {
                set.add(crossing(*previous, current, plane));
            }
            previous   = &current;
            previousIn = currentIn;
        }
        // The closing edge from the last to the first point is not part of the loop, so its
        // crossing is added here.
        const bool firstIn = !plane.outside(coord(points[0], plane.axis));
        if (firstIn != previousIn) set.add(crossing(*previous, points[0], plane));

        // Must come before the next plane, because an empty set reports bounds of 0 and the next
        // pass would read points[0].
        if (set.size() == 0) return nullptr;
    }

    std::vector<GbPoint3D> result = set.getPoints();
    return new GbPolygon3D(result);
}
