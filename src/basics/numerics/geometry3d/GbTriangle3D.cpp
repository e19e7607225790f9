/*
 * Models a triangle on three corner points that it holds by pointer and observes. Centroid, bounds
 * and area are cached: a changed corner only clears the consistent flag, and the next getter runs
 * calculateValues. The normal is not covered by that flag, so getNormal works it out when asked.
 * The intersection, 3D distance and ray queries bypass the cache and read the corners directly, so
 * they need three non-null corners. The destructor leaves the corners alive; deletePoints releases
 * them, and a corner deleted elsewhere is dropped through objectWillBeDeleted.
 */
#include "numerics/geometry3d/GbTriangle3D.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInput.h"
#include "basics/utilities/UbFileOutput.h"
#include "basics/utilities/UbSystem.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbPolygon3D.h"
#include "numerics/geometry3d/GbSystem3D.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "numerics/geometry3d/creator/GbTriangle3DCreator.h"

namespace
{
GbVector3D vec(GbPoint3D *p) { return GbVector3D(p->getX1Coordinate(), p->getX2Coordinate(), p->getX3Coordinate()); }
} // namespace

GbTriangle3D::GbTriangle3D() { init(); }

// Stores the pointers themselves, not copies, so later moves of a point reach this triangle
// through the observer link. Bounds and area are left for the first getter.
GbTriangle3D::GbTriangle3D(GbPoint3D *point1, GbPoint3D *point2, GbPoint3D *point3)
{
    init();
    points[0] = point1;
    points[1] = point2;
    points[2] = point3;
    calculateNormal();
    consistent = false;
    for (GbPoint3D *p : points)
        if (p) p->addObserver(this);
}

// The clones make the new triangle independent: moving a corner of one does not move the other.
// Values are calculated at once here, which needs all three corners to be set.
GbTriangle3D::GbTriangle3D(GbTriangle3D *triangle)
{
    init();
    for (int i = 0; i < 3; i++) {
        GbPoint3D *p = triangle->points[i];
        points[i]    = p ? p->clone() : nullptr;
    }
    calculateNormal();
    calculateValues();
    for (GbPoint3D *p : points)
        if (p) p->addObserver(this);
}

GbTriangle3D::~GbTriangle3D()
{
    // Deregistering keeps points that outlive the triangle from notifying a destroyed observer.
    for (GbPoint3D *p : points)
        if (p) p->removeObserver(this);
}

void GbTriangle3D::init()
{
    x1s = x2s = x3s = 0.0;
    x1min = x1max = x2min = x2max = x3min = x3max = 0.0;
    area                                          = 0.0;
    consistent                                    = false;
    // resize only appends missing entries, so calling init on a triangle that already has three
    // corners keeps them and resets just the cached numbers.
    points.resize(3, nullptr);
}

GbPoint3D *GbTriangle3D::getPoint(const int &index)
{
    // The cast turns a negative index into a huge unsigned value (-1 becomes 4294967295 with 32
    // bits), so one comparison rejects both ends of the range.
    if (static_cast<unsigned>(index) > 2u)
        throw UbException(UB_EXARGS, "invalid index specified: " + UbSystem::toString(index));
    return points[index];
}

std::vector<GbPoint3D> GbTriangle3D::getPoints()
{
    std::vector<GbPoint3D> copies;
    copies.reserve(3);
    for (GbPoint3D *p : points) copies.emplace_back(p);
    return copies;
}

void GbTriangle3D::setPoint(GbPoint3D *point, int index)
{
    if (static_cast<unsigned>(index) > 2u)
        throw UbException(UB_EXARGS, "invalid index specified: " + UbSystem::toString(index));
    // The old corner is only released from observation, not deleted; whoever replaces a corner
    // must take care of the old object.
    if (points[index]) points[index]->removeObserver(this);
    points[index] = point;
    if (point) point->addObserver(this);
    consistent = false;
    calculateNormal();
}

void GbTriangle3D::deletePoints()
{
    for (GbPoint3D *&p : points) {
        if (!p) continue;
        // The slot is emptied and the observer link cut before the delete, so the dying point no
        // longer calls back into this triangle.
        GbPoint3D *doomed = p;
        doomed->removeObserver(this);
        p = nullptr;
        delete doomed;
    }
}

// The result runs from 0 to 3. It exceeds 1 when corners coincide, so a value of 2 or 3 for one of
// the triangle's own corners reveals a collapsed triangle.
int GbTriangle3D::contains(GbPoint3D *point)
{
    int count = 0;
    for (GbPoint3D *p : points)
        if (p && p->equals(point)) count++;
    return count;
}

int GbTriangle3D::containsEqual(GbPoint3D *point) { return contains(point); }

double GbTriangle3D::getArea()
{
    if (!consistent) calculateValues();
    return area;
}

GbVector3D GbTriangle3D::getNormal()
{
    // Recalculated on every call because objectChanged clears only the consistent flag; a stored
    // normal could be out of date after a corner has moved.
    calculateNormal();
    return normal;
}

void GbTriangle3D::calculateNormal()
{
    // With a corner missing, the normal keeps its previous value.
    if (!points[0] || !points[1] || !points[2]) return;
    GbVector3D p0 = vec(points[0]);
    // The corner order fixes the direction: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), and swapping
    // two corners flips it. The volume and point tests of a mesh depend on this orientation.
    normal        = (vec(points[1]) - p0).Cross(vec(points[2]) - p0);
    normal.Normalize();
}

// Refreshes all cached values in one pass, so a single flag can cover them. All three corners must
// be non-null.
void GbTriangle3D::calculateValues()
{
    GbPoint3D *p0 = points[0];
    GbPoint3D *p1 = points[1];
    GbPoint3D *p2 = points[2];

    // Starting from corner 0 instead of zero keeps the origin out of the bounds of a triangle that
    // lies away from it.
    x1min = x1max = p0->getX1Coordinate();
    x2min = x2max = p0->getX2Coordinate();
    x3min = x3max = p0->getX3Coordinate();
    for (GbPoint3D *p : { p1, p2 }) {
        if (p->getX1Coordinate() < x1min) x1min = p->getX1Coordinate();
        if (p->getX1Coordinate() > x1max) x1max = p->getX1Coordinate();
        if (p->getX2Coordinate() < x2min) x2min = p->getX2Coordinate();
        if (p->getX2Coordinate() > x2max) x2max = p->getX2Coordinate();
        if (p->getX3Coordinate() < x3min) x3min = p->getX3Coordinate();
        if (p->getX3Coordinate() > x3max) x3max = p->getX3Coordinate();
    }
    x1s = (p2->getX1Coordinate() + (p1->getX1Coordinate() + p0->getX1Coordinate())) / 3.0;
    x2s = (p2->getX2Coordinate() + (p1->getX2Coordinate() + p0->getX2Coordinate())) / 3.0;
    x3s = (p2->getX3Coordinate() + (p1->getX3Coordinate() + p0->getX3Coordinate())) / 3.0;

    GbVector3D v0 = vec(p0);
    // The cross product's length is the area of the parallelogram, hence the half: legs of length
    // 3 and 4 at a right angle give 0.5 * 12 = 6.
    area          = 0.5 * (vec(p1) - v0).Cross(vec(p2) - v0).Length();
    consistent    = true;
}

double GbTriangle3D::getX1Centroid()
{
    if (!consistent) calculateValues();
    return x1s;
}
double GbTriangle3D::getX1Minimum()
{
    if (!consistent) calculateValues();
    return x1min;
}
double GbTriangle3D::getX1Maximum()
{
    if (!consistent) calculateValues();
    return x1max;
}
double GbTriangle3D::getX2Centroid()
{
    if (!consistent) calculateValues();
    return x2s;
}
double GbTriangle3D::getX2Minimum()
{
    if (!consistent) calculateValues();
    return x2min;
}
double GbTriangle3D::getX2Maximum()
{
    if (!consistent) calculateValues();
    return x2max;
}
double GbTriangle3D::getX3Centroid()
{
    if (!consistent) calculateValues();
    return x3s;
}
double GbTriangle3D::getX3Minimum()
{
    if (!consistent) calculateValues();
    return x3min;
}
double GbTriangle3D::getX3Maximum()
{
    if (!consistent) calculateValues();
    return x3max;
}

GbPoint3D *GbTriangle3D::calculateIntersectionPoints3D(GbLine3D *line)
{
    return calculateIntersectionPoints3D(line->getPoint1(), line->getPoint2());
}

// Intersects the segment with the triangle's plane and then checks that the hit lies inside the
// corners. The caller owns the returned point.
GbPoint3D *GbTriangle3D::calculateIntersectionPoints3D(GbPoint3D *linePoint1, GbPoint3D *linePoint2)
{
    GbVector3D p0 = vec(points[0]);
    GbVector3D p1 = vec(points[1]);
    GbVector3D p2 = vec(points[2]);
    GbVector3D n  = (p1 - p0).Cross(p2 - p0);
    n.Normalize();

    GbVector3D a = vec(linePoint1);
    GbVector3D b = vec(linePoint2);

    // Since n has unit length, denom is the segment's extent along the normal. Close to zero the
    // segment runs parallel to the plane, and the division below would blow up; a segment lying in
    // the plane therefore also yields nullptr.
    double denom = n.Dot(b - a);
    if (std::fabs(denom) < 1e-11) return nullptr;

    // t is the position along the segment, 0 at a and 1 at b. For the plane x3 = 0 with a at
    // height 1 and b at height -1, denom is -2 and t is -1 / -2 = 0.5.
    double t = -(n.Dot(a) - n.Dot(p0)) / denom;
    if (t < 0.0 || t > 1.0) return nullptr;
    GbVector3D P = a + (b - a) * t;

    GbVector3D A  = p0 - P;
    GbVector3D B  = p1 - P;
    GbVector3D C  = p2 - P;
    // a1, a2 and a3 are the area vectors of the triangles that P forms with the three edges.
    // Inside, they point the same way as their sum S; outside, at least one opposes it. For
    // corners (0,0), (1,0), (0,1) and P = (0.2,0.2) the areas are 0.1, 0.3 and 0.1, adding up to
    // 0.5. The small tolerance keeps hits on an edge.
    GbVector3D a1 = A.Cross(B) * 0.5;
    GbVector3D a2 = B.Cross(C) * 0.5;
    GbVector3D a3 = C.Cross(A) * 0.5;
    GbVector3D S  = a1 + a2 + a3;
    if (S.Dot(a1) < -1e-11 || S.Dot(a2) < -1e-11 || S.Dot(a3) < -1e-11) return nullptr;

    return new GbPoint3D(P.X1(), P.X2(), P.X3());
}

GbLine3D *GbTriangle3D::createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2)
{
    GbPoint3D *result = calculateIntersectionPoints3D(&point1, &point2);
    if (!result) return nullptr;
    // The new line takes the freshly created hit as its start, and point2 is copied so that the
    // line does not refer to the caller's object.
    return new GbLine3D(result, new GbPoint3D(point2));
}

GbPolygon3D *GbTriangle3D::createClippedPolygon3D(GbCuboid3D *cube)
{
    return GbSystem3D::clipPolygon3D(getPoints(), cube->getPoint1()->getX1Coordinate(),
                                     cube->getPoint1()->getX2Coordinate(), cube->getPoint1()->getX3Coordinate(),
                                     cube->getPoint2()->getX1Coordinate(), cube->getPoint2()->getX2Coordinate(),
                                     cube->getPoint2()->getX3Coordinate());
}

GbPolygon3D *GbTriangle3D::createClippedPolygon3D(const double &x1a, const double &x2a, const double &x3a,
                                                  const double &x1b, const double &x2b, const double &x3b)
{
    return GbSystem3D::clipPolygon3D(getPoints(), x1a, x2a, x3a, x1b, x2b, x3b);
}

double GbTriangle3D::calculateDistanceToPoint3D(GbPoint3D *point)
{
    return calculateDistanceToPoint3D(point->getX1Coordinate(), point->getX2Coordinate(), point->getX3Coordinate());
}

double GbTriangle3D::calculateDistanceToPoint3D(const double &x1, const double &x2, const double &x3)
{
    std::cout << "??? ch glaub GbTriangle3D::calculateDistanceToPoint3D(...) kann man so nicht nehmen,jedenfalls "
                 "nicht fuer die q's"
              << std::endl;

    GbVector3D P(x1, x2, x3);
    GbVector3D A = vec(points[0]);
    GbVector3D B = vec(points[1]);
    GbVector3D C = vec(points[2]);

    GbVector3D n = (A - B).Cross(A - C);
    n.Normalize();

    double planeDistance = std::fabs((P - A).Dot(n));

    // P need not be projected first: its offset along n only adds cross product parts
    // perpendicular to n, which vanish in the dot product. The three signs therefore tell whether
    // the foot of P lies within the edges.
    bool inside =
        (A - P).Cross(B - P).Dot(n) >= 0.0 && (B - P).Cross(C - P).Dot(n) >= 0.0 && (C - P).Cross(A - P).Dot(n) >= 0.0;
    if (inside) return planeDistance;

    auto lineDistance = [&P](const GbVector3D &X, const GbVector3D &Y) {
        GbVector3D e = Y - X;
        double t     = (P - X).Dot(e) / e.Dot(e);
        return (X + e * t - P).Length();
    };

    double d = (P - A).Length();
    d        = std::min(d, (P - B).Length());
    d        = std::min(d, (P - C).Length());
    d        = std::min(d, lineDistance(A, B));
    d        = std::min(d, lineDistance(B, C));
    d        = std::min(d, lineDistance(C, A));
    return d;
}

double GbTriangle3D::calculateNormalizedDistanceToPoint3D(const double &x1a, const double &y1a, const double &z1a,
                                                          const double &x1b, const double &y1b, const double &z1b)
{
    // X(s) = (1-s)/2 a + (1+s)/2 b meets p0 + l1 e1 + l2 e2; reference corners
    // (-1,0), (1,0), (0,sqrt3) of corners 0, 1, 2: eta = sqrt3 l2, xi = 2 l1 + l2 - 1.
    const double sqrt3 = std::sqrt(3.0);
    GbVector3D a(x1a, y1a, z1a);
    GbVector3D b(x1b, y1b, z1b);
    GbVector3D p0 = vec(points[0]);
    GbVector3D e1 = vec(points[1]) - p0;
    GbVector3D e2 = vec(points[2]) - p0;

    // s * (b-a)/2 - l1 e1 - l2 e2 = p0 - (a+b)/2
    GbVector3D c0  = (b - a) * 0.5;
    // Cramer's rule for three unknowns: s along the segment, l1 and l2 along the triangle's edges
    // from corner 0. The minus signs come from moving the edge terms to the left-hand side.
    GbVector3D c1  = -e1;
    GbVector3D c2  = -e2;
    GbVector3D rhs = p0 - (a + b) * 0.5;

    double det = c0.Dot(c1.Cross(c2));
    // A vanishing determinant means that the segment is parallel to the plane or that the triangle
    // has no area. The marker -999.0 cannot be mistaken for a distance, as distances are not
    // negative.
    if (std::fabs(det) <= 1e-11) return -999.0;

    double s  = rhs.Dot(c1.Cross(c2)) / det;
    double l1 = c0.Dot(rhs.Cross(c2)) / det;
    double l2 = c0.Dot(c1.Cross(rhs)) / det;

    double eta = sqrt3 * l2;
    double xi  = 2.0 * l1 + l2 - 1.0;

    // In edge terms the checks read: s between -1 (at a) and 1 (at b), l2 between 0 and 1, l1 >=
    // 0, and l1 + l2 <= 1. For corners (0,0,0), (1,0,0), (0,1,0) and a segment from (0.25,0.25,1)
    // to (0.25,0.25,-1), s is 0 and l1 = l2 = 0.25, so xi = -0.25 passes and the distance is 1.
    if (s < -1.00000000001 || s > 1.0) return -999.0;
    if (eta < -1e-11 || eta > sqrt3 + 1e-11) return -999.0;
    if (xi < eta / sqrt3 - 1.0 - 1e-11 || xi > 1.0 - eta / sqrt3 + 1e-11) return -999.0;

    GbVector3D X = a * (0.5 * (1.0 - s)) + b * (0.5 * (1.0 + s));
    return (X - a).Length();
}

double GbTriangle3D::getDistanceFromPoint(GbVector3D punct)
{
    // region-based closest point over p0 + s e0 + t e1
    GbVector3D p0   = vec(points[0]);
    GbVector3D e0   = vec(points[1]) - p0;
    GbVector3D e1   = vec(points[2]) - p0;
    GbVector3D diff = p0 - punct;

    double a00 = e0.SquaredLength();
    double a01 = e0.Dot(e1);
    double a11 = e1.SquaredLength();
    double b0  = diff.Dot(e0);
    double b1  = diff.Dot(e1);
    double c   = diff.SquaredLength();
    double det = std::fabs(a00 * a11 - a01 * a01);
    // s and t are still multiplied by det. Comparing s + t with det and checking signs picks the
    // region without a division, which only region 0 needs.
    double s   = a01 * b1 - a11 * b0;
    double t   = a01 * b0 - a00 * b1;
    double sqrDist;

    auto interior = [&](double ss, double tt) {
        return ss * (a00 * ss + a01 * tt + 2.0 * b0) + tt * (a01 * ss + a11 * tt + 2.0 * b1) + c;
    };
    // closest point on the edge t = 0 (s in [0,1])
    auto edgeS = [&]() {
        if (b0 >= 0.0) return c;
        if (-b0 >= a00) return a00 + 2.0 * b0 + c;
        double ss = -b0 / a00;
        // At the minimum ss = -b0 / a00 the terms a00*ss*ss + 2*b0*ss shrink to b0*ss. With e0 =
        // (2,0,0) and the point (0.5,-1,0) seen from corner 0, a00 = 4, b0 = -1 and c = 1.25, so
        // ss = 0.25 and the squared distance is 1.
        return b0 * ss + c;
    };
    // closest point on the edge s = 0 (t in [0,1])
    auto edgeT = [&]() {
        if (b1 >= 0.0) return c;
        if (-b1 >= a11) return a11 + 2.0 * b1 + c;
        double tt = -b1 / a11;
        return b1 * tt + c;
    };

    if (s + t <= det) {
        if (s < 0.0) {
            if (t < 0.0) { // region 4
                if (b0 < 0.0)
                    sqrDist = edgeS();
                else
                    sqrDist = edgeT();
            } else { // region 3
                sqrDist = edgeT();
            }
        } else if (t < 0.0) { // region 5
            sqrDist = edgeS();
        } else { // region 0
            double invDet = 1.0 / det;
            s *= invDet;
            t *= invDet;
            sqrDist = interior(s, t);
        }
    } else {
        if (s < 0.0) { // region 2
            // From region 2 the closest point lies on the edge s + t = 1 or on the edge s = 0.
            // tmp1 > tmp0 means that the distance falls when moving from corner 2 towards corner
            // 1, which selects the first of them.
            double tmp0 = a01 + b0;
            double tmp1 = a11 + b1;
            if (tmp1 > tmp0) {
                double numer = tmp1 - tmp0;
                double denom = a00 - 2.0 * a01 + a11;
                if (numer >= denom) {
                    // The three closed forms used for clamping are squared corner distances: c for
                    // corner 0, a00 + 2*b0 + c for corner 1, and a11 + 2*b1 + c for corner 2.
                    sqrDist = a00 + 2.0 * b0 + c;
                } else {
                    s       = numer / denom;
                    sqrDist = interior(s, 1.0 - s);
                }
            } else {
                if (tmp1 <= 0.0)
                    sqrDist = a11 + 2.0 * b1 + c;
                else if (b1 >= 0.0)
                    sqrDist = c;
                else
                    sqrDist = b1 * (-b1 / a11) + c;
            }
        } else if (t < 0.0) { // region 6
            // Mirror image of region 2 with s and t exchanged, so here t is the parameter along
            // the edge s + t = 1.
            double tmp0 = a01 + b1;
            double tmp1 = a00 + b0;
            if (tmp1 > tmp0) {
                double numer = tmp1 - tmp0;
                double denom = a00 - 2.0 * a01 + a11;
                if (numer >= denom) {
                    sqrDist = a11 + 2.0 * b1 + c;
                } else {
                    t       = numer / denom;
                    sqrDist = interior(1.0 - t, t);
                }
            } else {
                if (tmp1 <= 0.0)
                    sqrDist = a00 + 2.0 * b0 + c;
                else if (b0 >= 0.0)
                    sqrDist = c;
                else
                    sqrDist = b0 * (-b0 / a00) + c;
            }
        } else { // region 1
            // Only the edge s + t = 1 is left, parametrised by s and clamped to its ends. With
            // legs (2,0,0) and (0,2,0) and the point (2,2,0), numer is 4 and denom 8, so s = 0.5
            // and the squared distance is 2.
            double numer = a11 + b1 - a01 - b0;
            if (numer <= 0.0) {
                sqrDist = a11 + 2.0 * b1 + c;
            } else {
                double denom = a00 - 2.0 * a01 + a11;
                if (numer >= denom) {
                    sqrDist = a00 + 2.0 * b0 + c;
                } else {
                    s       = numer / denom;
                    sqrDist = interior(s, 1.0 - s);
                }
            }
        }
    }
    // Rounding can push a point on the triangle slightly below zero, and sqrt would then return
    // NaN.
    if (sqrDist < 0.0) sqrDist = 0.0;
    return std::sqrt(sqrDist);
}

bool GbTriangle3D::enclosesPoint2D(double x1, double x2)
{
    // Corners count as enclosed. This has to come before the strict bounds test, which would
    // reject those corners that lie on the box.
    for (GbPoint3D *p : points)
        if (p->getX1Coordinate() == x1 && p->getX2Coordinate() == x2) return true;

    if (!(getX1Minimum() < x1 && x1 < getX1Maximum() && getX2Minimum() < x2 && x2 < getX2Maximum())) return false;

    // the test segment must reach beyond the bounding box, whatever the triangle's size
    double reach = 1.0 + (getX2Maximum() - getX2Minimum()) / 3.333;
    GbPoint3D P(x1, x2, 0.0);
    // The x2 offset equals 3.333 plus the box height, so the end point lies above the box: height
    // 10 gives an offset of 13.333. The slight slant in x1 makes a hit's x1 differ from that of
    // the start point.
    GbPoint3D E(x1 + 0.333 * reach, x2 + 3.333 * reach, 0.0);

    GbPoint3D c[3];
    for (int i = 0; i < 3; i++) c[i] = GbPoint3D(points[i]->getX1Coordinate(), points[i]->getX2Coordinate(), 0.0);

    int count = 0;
    for (int i = 0; i < 3; i++) {
        // Setting x3 to 0 in all points makes this a plane problem. One edge crossed means inside;
        // two mean that the segment enters and leaves the triangle, so the point is outside. A hit
        // on the start point itself lies on an edge and counts as enclosed.
        GbPoint3D *hit = GbSystem3D::calculateIntersectionPoint3D(P, E, c[i], c[(i + 1) % 3]);
        if (!hit) continue;
        double hx1 = hit->getX1Coordinate();
        double hx2 = hit->getX2Coordinate();
        delete hit;
        if (hx1 == x1 && hx2 == x2) return true;
        count += (hx1 > x1) ? 1 : -1;
    }
    return count == 1 || count == -1;
}

bool GbTriangle3D::isPointInGbObject3D(const double &, const double &, const double &) { return false; }

bool GbTriangle3D::isPointInGbObject3D(const double &, const double &, const double &, bool &pointIsOnBoundary)
{
    pointIsOnBoundary = false;
    return false;
}

bool GbTriangle3D::isCellInsideGbObject3D(const double &, const double &, const double &, const double &,
                                          const double &, const double &)
{
    return false;
}

std::vector<GbTriangle3D *> GbTriangle3D::getSurfaceTriangleSet()
{
    std::vector<GbTriangle3D *> triangles;
    // The caller owns the triangle and its three new points. Deleting the triangle alone leaves
    // the points behind; finalize has to run first.
    triangles.push_back(new GbTriangle3D(new GbPoint3D(points[0]), new GbPoint3D(points[1]), new GbPoint3D(points[2])));
    return triangles;
}

double GbTriangle3D::getIntersectionRaytraceFactor(const double &x1, const double &x2, const double &x3,
                                                   const double &rx1, const double &rx2, const double &rx3)
{
    GbVector3D p0 = vec(points[0]);
    GbVector3D e1 = vec(points[1]) - p0;
    GbVector3D e2 = vec(points[2]) - p0;
    GbVector3D d(rx1, rx2, rx3);
    GbVector3D o(x1, x2, x3);

    GbVector3D h = d.Cross(e2);
    double a     = e1.Dot(h);
    // The determinant is near zero when the ray runs parallel to the plane or the triangle has no
    // area.
    if (std::fabs(a) < 1e-10) return -1.0;

    double f     = 1.0 / a;
    GbVector3D s = o - p0;
    double u     = f * s.Dot(h);
    if (u < -1e-10 || u > 1.0000000001) return -1.0;

    GbVector3D q = s.Cross(e1);
    double v     = f * d.Dot(q);
    if (v < -1e-10 || u + v > 1.0000000001) return -1.0;

    // The factor is measured in lengths of the direction vector: from (0.25,0.25,1) onto corners
    // (0,0,0), (1,0,0), (0,1,0), direction (0,0,-1) gives 1 and (0,0,-2) gives 0.5. A negative
    // result covers both a miss and a plane behind the origin.
    return f * e2.Dot(q);
}

std::string GbTriangle3D::toString()
{
    if (!consistent) calculateValues();
    std::stringstream ss;
    ss << "GbTriangle3D[area=" << area << ", x1s=" << x1s << ", x2s=" << x2s << ", x3s=" << x3s << ", x1min=" << x1min
       << ", x1max=" << x1max << ", x2min=" << x2min << ", x2max=" << x2max << ", x3min=" << x3min
       << ", x3max=" << x3max;
    ss << ", points1=" << points[0]->toString() << ", points2=" << points[1]->toString()
       << ", points3=" << points[2]->toString() << "]";
    return ss.str();
}

GbObject3DCreator *GbTriangle3D::getCreator() { return GbTriangle3DCreator::getInstance(); }

void GbTriangle3D::write(UbFileOutput *out)
{
    out->writeString(getCreator()->getTypeID());
    for (GbPoint3D *p : points) {
        if (p) {
            p->write(out);
        } else {
            // A missing corner is written as a default point, so the record keeps three corners.
            // Reading it back yields a real point there, not a null.
            GbPoint3D origin;
            origin.write(out);
        }
    }
}

void GbTriangle3D::read(UbFileInput *in)
{
    // The old corners are deleted, so pointers to them held elsewhere become invalid. The
    // triangle's own type id, which write puts first, is not consumed here and must already have
    // been read.
    deletePoints();
    for (GbPoint3D *&p : points) {
        p = new GbPoint3D();
        in->readString();
        p->read(in);
        p->addObserver(this);
    }
    consistent = false;
}

void GbTriangle3D::objectChanged(UbObservable *changedObject)
{
    // Only marks the cache as stale, so several moves in a row cost a single recalculation at the
    // next getter.
    for (GbPoint3D *p : points)
        if (p && static_cast<UbObservable *>(p) == changedObject) consistent = false;
}

void GbTriangle3D::objectWillBeDeleted(UbObservable *objectForDeletion)
{
    // Clears each slot that holds the dying point, as one object may serve as several corners. The
    // cached values stay as they were.
    for (GbPoint3D *&p : points)
        if (p && static_cast<UbObservable *>(p) == objectForDeletion) p = nullptr;
}
