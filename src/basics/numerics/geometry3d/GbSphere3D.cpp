/*
 * Models a sphere as a heap-allocated centre point plus a radius, answers distance, containment,
 * cell overlap, ray and clipping queries, and builds triangle surfaces. The sphere deletes its
 * centre, and change notices from an observed centre are passed on to the sphere's own observers.
 * Cell volumes build on the cell tests, which settle boxes inside or outside before cutting
 * geometry is worked out. Cube-based surfaces build on clipping: projectFaceGrids() clips lines
 * from the centre, and both triangulation methods join the resulting points. The geometric queries
 * read the centre directly and need it to exist.
 */
#include "numerics/geometry3d/GbSphere3D.h"

#include <cfloat>
#include <cmath>
#include <sstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInput.h"
#include "basics/utilities/UbFileOutput.h"
#include "basics/utilities/UbMath.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"
#include "numerics/geometry3d/GbVector3D.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "numerics/geometry3d/creator/GbSphere3DCreator.h"

namespace
{
// Absolute tolerance, applied to lengths, squared lengths, angles and unit vector components
// alike, so its relative weight depends on the size of the sphere.
const double TOL = 1e-11;
}

GbSphere3D::GbSphere3D()
{
    name     = "sphere";
    midPoint = new GbPoint3D(0.0, 0.0, 0.0);
}

GbSphere3D::GbSphere3D(const double &x1, const double &x2, const double &x3, const double &rad)
{
    name     = "sphere";
    midPoint = new GbPoint3D(x1, x2, x3);
    midPoint->addObserver(this);
    radius = rad;
}

// Clones the centre so that both spheres can move independently, and observes the clone. The name
// is reset to the default; the pointer constructor then restores the source's name.
GbSphere3D::GbSphere3D(const GbSphere3D &sphere) : GbObject3D(sphere), UbObserver()
{
    name     = "sphere";
    midPoint = sphere.midPoint->clone();
    midPoint->addObserver(this);
    radius = sphere.radius;
}

GbSphere3D::GbSphere3D(GbSphere3D *sphere) : GbSphere3D(*sphere) { name = sphere->getName(); }

GbSphere3D::~GbSphere3D() { GbSphere3D::finalize(); }

// Stops observing before the centre is deleted, so the deletion is not reported back to this
// sphere. The null left at the end makes a second call, such as the destructor's, return at once.
void GbSphere3D::finalize()
{
    if (!midPoint) return;
    midPoint->removeObserver(this);
    midPoint->finalize();
    delete midPoint;
    midPoint = nullptr;
}

double GbSphere3D::getX1Centroid() { return midPoint->getX1Coordinate(); }
double GbSphere3D::getX1Minimum() { return midPoint->getX1Coordinate() - radius; }
double GbSphere3D::getX1Maximum() { return midPoint->getX1Coordinate() + radius; }
double GbSphere3D::getX2Centroid() { return midPoint->getX2Coordinate(); }
double GbSphere3D::getX2Minimum() { return midPoint->getX2Coordinate() - radius; }
double GbSphere3D::getX2Maximum() { return midPoint->getX2Coordinate() + radius; }
double GbSphere3D::getX3Centroid() { return midPoint->getX3Coordinate(); }
double GbSphere3D::getX3Minimum() { return midPoint->getX3Coordinate() - radius; }
double GbSphere3D::getX3Maximum() { return midPoint->getX3Coordinate() + radius; }

void GbSphere3D::setCenterX1Coordinate(const double &value)
{
    if (!midPoint) throw UbException(UB_EXARGS, "Sphere has no midPoint");
    midPoint->setCoordinates(value, midPoint->getX2Coordinate(), midPoint->getX3Coordinate());
}

void GbSphere3D::setCenterX2Coordinate(const double &value)
{
    if (!midPoint) throw UbException(UB_EXARGS, "Sphere has no midPoint");
    midPoint->setCoordinates(midPoint->getX1Coordinate(), value, midPoint->getX3Coordinate());
}

void GbSphere3D::setCenterX3Coordinate(const double &value)
{
    if (!midPoint) throw UbException(UB_EXARGS, "sphere has no midPoint");
    midPoint->setCoordinates(midPoint->getX1Coordinate(), midPoint->getX2Coordinate(), value);
}

void GbSphere3D::setCenterCoordinates(const double &x1, const double &x2, const double &x3)
{
    translate(x1 - getX1Centroid(), x2 - getX2Centroid(), x3 - getX3Centroid());
}

void GbSphere3D::setCenterCoordinates(const UbTupleDouble3 &position)
{
    setCenterCoordinates(val<1>(position), val<2>(position), val<3>(position));
}

void GbSphere3D::setRadius(const double &rad)
{
    if (!(rad == radius)) {
        radius = rad;
        notifyObserversObjectChanged();
    }
}

void GbSphere3D::translate(const double &x1, const double &x2, const double &x3)
{
    midPoint->translate(x1, x2, x3);
    notifyObserversObjectChanged();
}

void GbSphere3D::rotate(const double &, const double &, const double &) {}

void GbSphere3D::scale(const double &sx1, const double &, const double &)
{
    radius *= sx1;
    notifyObserversObjectChanged();
}

void GbSphere3D::transform(const double matrix[4][4])
{
    midPoint->transform(matrix);
    double newRadius = matrix[0][0] * radius;
    if (!(newRadius == radius)) {
        radius = newRadius;
        notifyObserversObjectChanged();
    }
    notifyObserversObjectChanged();
}

double GbSphere3D::getDistance(GbPoint3D *p)
{
    return getDistance(p->getX1Coordinate(), p->getX2Coordinate(), p->getX3Coordinate());
}

// Signed distance to the surface, negative inside: with radius 2 a point 5 away from the centre
// gives 3, and the centre itself gives -2.
double GbSphere3D::getDistance(const double &x1, const double &x2, const double &x3)
{
    double d1 = x1 - midPoint->getX1Coordinate();
    double d2 = x2 - midPoint->getX2Coordinate();
    double d3 = x3 - midPoint->getX3Coordinate();
    return std::sqrt(d1 * d1 + d2 * d2 + d3 * d3) - radius;
}

// Strict comparison: spheres of radius 1 and 2 whose centres are 3 apart merely touch and do not
// count as intersecting.
bool GbSphere3D::intersects(std::shared_ptr<GbSphere3D> sphere)
{
    return midPoint->getDistance(sphere->midPoint) < radius + sphere->radius;
}

// Puts origin + t * direction into the sphere equation and looks for a root t ahead of the origin.
// From (-5, 0, 0) along (1, 0, 0) towards a unit sphere at zero, a = 1, b = -10, c = 24, the
// discriminant is 4 and t1 = 4, a hit. The direction need not have length 1; t counts in multiples
// of it.
bool GbSphere3D::hasIntersectionWithDirectedLine(GbPoint3D origin, GbPoint3D direction)
{
    GbVector3D L(origin.getX1Coordinate() - midPoint->getX1Coordinate(),
                 origin.getX2Coordinate() - midPoint->getX2Coordinate(),
                 origin.getX3Coordinate() - midPoint->getX3Coordinate());
    GbVector3D D(direction.getX1Coordinate(), direction.getX2Coordinate(), direction.getX3Coordinate());

    float a = static_cast<float>(D.Dot(D));
    float b = static_cast<float>(2.0 * D.Dot(L));
    float c = static_cast<float>(L.Dot(L) - radius * radius);

    float disc = static_cast<float>(c * (-4.0 * a) + b * b);
    if (disc < 0.0f) return false;

    float s  = std::sqrt(disc);
    float t1 = static_cast<float>((-b - s) / (2.0 * a));
    // A zero direction makes t1 NaN. Comparisons with NaN are false, here and below, so the method
    // ends with false.
    if (std::fabs(static_cast<double>(t1)) > DBL_MAX) return false;
    // Roots below 1e-4 are ignored, so a start point on the surface does not hit itself. From
    // inside the sphere t1 is negative, and t2, the exit, decides.
    if (t1 >= 1e-4) return true;

    float t2 = static_cast<float>((s - b) / (2.0 * a));
    return 1e-4 <= t2 && std::isfinite(t2);
}

// Compares squares to avoid the root, so TOL widens the squared distance and not the distance.
// Points on the surface count as inside.
bool GbSphere3D::isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p)
{
    double d1 = x1p - midPoint->getX1Coordinate();
    double d2 = x2p - midPoint->getX2Coordinate();
    double d3 = x3p - midPoint->getX3Coordinate();
    return d1 * d1 + d2 * d2 + d3 * d3 <= radius * radius + TOL;
}

bool GbSphere3D::isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p, bool &pointIsOnBoundary)
{
    double d1         = x1p - midPoint->getX1Coordinate();
    double d2         = x2p - midPoint->getX2Coordinate();
    double d3         = x3p - midPoint->getX3Coordinate();
    double dd         = d1 * d1 + d2 * d2 + d3 * d3;
    double rr         = radius * radius;
    // The band reaches TOL to both sides of the squared radius, so a boundary point may lie
    // slightly outside and is still reported as inside.
    pointIsOnBoundary = std::fabs(dd - rr) < TOL;
    return dd <= rr + TOL;
}

// True when the surface passes through or touches the box: its nearest point must be no farther
// than the radius and its farthest corner no nearer. For a unit sphere at zero, the box from 0 to
// 1 on each axis has squared distances 0 and 3 and is cut; from 0 to 0.5 they are 0 and 0.75, so
// it lies inside and the answer is false.
bool GbSphere3D::isCellCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                         const double &x2b, const double &x3b)
{
    const double m[3] = { midPoint->getX1Coordinate(), midPoint->getX2Coordinate(), midPoint->getX3Coordinate() };
    const double a[3] = { x1a, x2a, x3a };
    const double b[3] = { x1b, x2b, x3b };

    double farthest = 0.0;
    double nearest  = 0.0;
    for (int k = 0; k < 3; k++) {
        // Corners may come in any order here, since each axis is sorted first.
        double lo = std::min(a[k], b[k]);
        double hi = std::max(a[k], b[k]);
        farthest += std::max((m[k] - lo) * (m[k] - lo), (m[k] - hi) * (m[k] - hi));
        if (m[k] < lo - TOL)
            nearest += (m[k] - lo) * (m[k] - lo);
        else if (m[k] > hi + TOL)
            nearest += (m[k] - hi) * (m[k] - hi);
    }
    double rr = radius * radius;
    return nearest <= rr + TOL && farthest + TOL >= rr;
}

// Needs just the nearest point, as a box wholly inside passes too. Unlike the cutting test it does
// not sort the corners: the first must hold the lower coordinates.
bool GbSphere3D::isCellInsideOrCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a,
                                                 const double &x1b, const double &x2b, const double &x3b)
{
    const double m[3]  = { midPoint->getX1Coordinate(), midPoint->getX2Coordinate(), midPoint->getX3Coordinate() };
    const double lo[3] = { x1a, x2a, x3a };
    const double hi[3] = { x1b, x2b, x3b };

    double nearest = 0.0;
    for (int k = 0; k < 3; k++) {
        if (m[k] < lo[k] - TOL)
            nearest += (m[k] - lo[k]) * (m[k] - lo[k]);
        else if (m[k] > hi[k] + TOL)
            nearest += (m[k] - hi[k]) * (m[k] - hi[k]);
    }
    return nearest <= radius * radius + TOL;
}

// Gives the full volume for a box inside and 0 for one outside; a cut box is split into 10 x 10 x
// 10 parts whose volumes are summed. Edges are plain differences, so the first corner must be the
// lower one.
double GbSphere3D::getCellVolumeInsideGbObject3D(const double &x1a, const double &x2a, const double &x3a,
                                                 const double &x1b, const double &x2b, const double &x3b)
{
    const double dx = x1b - x1a;
    const double dy = x2b - x2a;
    const double dz = x3b - x3a;

    if (isCellInsideGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b)) return dx * dy * dz;
    if (!isCellCuttingGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b)) return 0.0;

    const int n   = 10;
    double volume = 0.0;
    for (int i = 0; i < n; i++) {
        // ya and yb bound the part along x1, za and zb along x2, wa and wb along x3. Neighbouring
        // parts evaluate the same expression for their shared bound, so no gap opens between them.
        const double ya = (dx * i) / n + x1a;
        const double yb = (dx * (i + 1)) / n + x1a;
        for (int j = 0; j < n; j++) {
            const double za = (dy * j) / n + x2a;
            const double zb = (dy * (j + 1)) / n + x2a;
            for (int k = 0; k < n; k++) {
                const double wa = (dz * k) / n + x3a;
                const double wb = (dz * (k + 1)) / n + x3a;
                volume += getCellVolumeInsideGbObject3DHelperFunction(ya, za, wa, yb, zb, wb);
            }
        }
    }
    return volume;
}

// Replaces the sphere's surface inside a small box by a plane and works out the volume on the
// inner side. The plane's normal is the direction from the sphere's centre to the box centre, and
// its depth h is measured from the deepest corner.
double GbSphere3D::getCellVolumeInsideGbObject3DHelperFunction(const double &x1a, const double &x2a, const double &x3a,
                                                               const double &x1b, const double &x2b, const double &x3b)
{
    const double dx = x1b - x1a;
    const double dy = x2b - x2a;
    const double dz = x3b - x3a;
    const double V  = dx * dy * dz;

    if (isCellInsideGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b)) return V;
    if (!isCellCuttingGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b)) return 0.0;

    const double m1 = midPoint->getX1Coordinate();
    const double m2 = midPoint->getX2Coordinate();
    const double m3 = midPoint->getX3Coordinate();

    // depth of the deepest corner below the surface
    double e = 0.0;
    for (double x1 : { x1a, x1b }) {
        const double yz[4][2] = { { x2a, x3a }, { x2a, x3b }, { x2b, x3a }, { x2b, x3b } };
        for (const auto &c : yz) {
            double d1 = x1 - m1;
            double d2 = c[0] - m2;
            double d3 = c[1] - m3;
            double s  = std::sqrt(d1 * d1 + d2 * d2 + d3 * d3) - radius;
            if (e + TOL >= s) e = s;
        }
    }
    const double h = -e;

    // direction from the centre to the box centre, component magnitudes
    double g1  = (x1a + x1b) * 0.5 - m1;
    double g2  = (x2a + x2b) * 0.5 - m2;
    double g3  = (x3a + x3b) * 0.5 - m3;
    double len = std::sqrt(g1 * g1 + g2 * g2 + g3 * g3);
    if (len > 0.0) {
        g1 /= len;
        g2 /= len;
        g3 /= len;
    } else {
        // centre at the box centre: no direction, take the x3 axis
        g1 = 0.0;
        g2 = 0.0;
        g3 = 1.0;
    }
    // The box is symmetric, so just the size of the components matters. One between -TOL and 0
    // keeps its sign and is caught later by the comparisons with small.
    if (g1 < -TOL) g1 = -g1;
    if (g2 < -TOL) g2 = -g2;
    if (g3 < -TOL) g3 = -g3;

    // Three compare steps sort the components: 0.48, 0.8, 0.36 first give p = 0.48 and q = 0.8,
    // then nmax = 0.8 and t = 0.36, and last nmin = 0.36 and nmid = 0.48.
    double p, q;
    if (g1 > g2 + TOL) {
        p = g2;
        q = g1;
    } else {
        p = g1;
        q = g2;
    }
    double nmax, t;
    if (q > g3 + TOL) {
        nmax = q;
        t    = g3;
    } else {
        nmax = g3;
        t    = q;
    }
    double nmin, nmid;
    if (p > t + TOL) {
        nmin = t;
        nmid = p;
    } else {
        nmin = p;
        nmid = t;
    }

    if (V <= 1.00001e-6) return 0.0;

    const double X = dx * nmin;
    const double Y = dy * nmid;
    const double Z = dz * nmax;

    const double small = 0.00100000001;
    // With two components near zero the plane is nearly parallel to a face, and the part inside is
    // taken as a slab of thickness h.
    if (nmin <= small && nmid <= small) return dy * (dx * h);

    // With one component near zero the cut is a prism of length dx over the area S, which avoids
    // dividing by nmin. For unit edges, nmid = 0.6, nmax = 0.8 and h = 0.5, S is 0.25 / 0.96 =
    // 0.2604. The corrections take off what sticks out past either edge and add back what was
    // removed twice.
    if (nmin <= small) {
        const double W = 2.0 * nmid * nmax;
        double S       = h * h / W;
        if (h > Y + TOL) S -= (h - Y) * (h - Y) / W;
        if (h > Z + TOL) S -= (h - Z) * (h - Z) / W;
        if (h > Y + Z + TOL) S += (h - Y - Z) * (h - Y - Z) / W;
        return dx * S;
    }

    // General case by inclusion and exclusion: the tetrahedron cut from the corner, less the parts
    // past each edge, plus those past two, less the part past all three. For a unit cube with
    // equal components 0.57735, h = 0.57735 gives T = 0.19245 and the volume 1/6; h = 1.73205
    // gives T = 1.1547 and the full volume 1.
    auto cube = [](double v) { return v * v * v; };
    double T  = cube(h);
    for (double U : { X, Y, Z })
        if (h >= U - TOL) T -= cube(h - U);
    for (double U : { X + Y, Z + X, Y + Z })
        if (h >= U - TOL) T += cube(h - U);
    if (h >= X + Y + Z - TOL) T -= cube(h - X - Y - Z);
    return T / (6.0 * nmin * nmid * nmax);
}

// Returns how far along the ray the surface is met, or -1 for a miss. The ray vector must have
// length 1, because s is used as a distance. From (-3, 0, 0) along (1, 0, 0) to a unit sphere at
// zero, s = 3, M2 = 0 and Q = 1, so the result is 2.
double GbSphere3D::getIntersectionRaytraceFactor(const double &x1, const double &x2, const double &x3,
                                                 const double &rx1, const double &rx2, const double &rx3)
{
    const double L1 = midPoint->getX1Coordinate() - x1;
    const double L2 = midPoint->getX2Coordinate() - x2;
    const double L3 = midPoint->getX3Coordinate() - x3;
    const double D2 = L1 * L1 + L2 * L2 + L3 * L3;
    const double s  = L1 * rx1 + L2 * rx2 + L3 * rx3;
    const double r2 = radius * radius;

    if (s < -1e-10 && D2 > r2 + 1e-10) return -1.0; // outside and pointing away
    const double M2 = D2 - s * s;
    if (M2 > r2 + 1e-10) return -1.0;
    const double Q2 = r2 - M2;
    // A ray that passes the sphere within the 1e-10 margin counts as touching at s; the root of a
    // negative Q2 would be NaN.
    if (Q2 < 0.0) return s;
    const double Q = std::sqrt(Q2);
    // From outside the entry comes first; from inside or on the surface the exit is returned.
    return (D2 > r2) ? s - Q : s + Q;
}

// Clips the segment to the ball and returns a new line, or null when no part lies inside. It
// computes in coordinates scaled by 100, which pointAt() scales back, with t running from -1 at
// point1 to 1 at point2. From the centre of a unit sphere at zero to (2, 0, 0), t1 = 0 and t2 =
// -2, which leaves one crossing at (1, 0, 0).
GbLine3D *GbSphere3D::createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2)
{
    const double a[3] = { point1.getX1Coordinate() * 100.0, point1.getX2Coordinate() * 100.0,
                          point1.getX3Coordinate() * 100.0 };
    const double b[3] = { point2.getX1Coordinate() * 100.0, point2.getX2Coordinate() * 100.0,
                          point2.getX3Coordinate() * 100.0 };
    const double C[3] = { midPoint->getX1Coordinate() * 100.0, midPoint->getX2Coordinate() * 100.0,
                          midPoint->getX3Coordinate() * 100.0 };
    const double rho  = radius * 100.0;

    auto pointAt = [&a, &b](double t) {
        return new GbPoint3D((b[0] * (0.5 + 0.5 * t) + a[0] * (0.5 - 0.5 * t)) / 100.0,
                             (b[1] * (0.5 + 0.5 * t) + a[1] * (0.5 - 0.5 * t)) / 100.0,
                             (b[2] * (0.5 + 0.5 * t) + a[2] * (0.5 - 0.5 * t)) / 100.0);
    };
    auto onSegment = [](double t) { return -1.00000000001 <= t && t <= 1.00000000001; };

    std::vector<GbPoint3D *> crossings;
    double d[3], hc[3];
    for (int k = 0; k < 3; k++) {
        d[k]  = b[k] - a[k];
        hc[k] = 0.5 * (a[k] + b[k]) - C[k];
    }
    const double A = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // Coinciding end points would divide by zero; they skip the root search, and the inside test
    // at the end decides.
    if (A > 1e-13) {
        const double dh = d[0] * hc[0] + d[1] * hc[1] + d[2] * hc[2];
        const double hh = hc[0] * hc[0] + hc[1] * hc[1] + hc[2] * hc[2];
        double R        = dh * dh - A * (hh - rho * rho);
        if (R >= -1e-11) {
            if (R < 0.0) R = 0.0; // touching line
            const double B  = -2.0 * dh;
            const double t1 = (B + 2.0 * std::sqrt(R)) / A;
            // A is positive, so t1 >= t2 and the crossing nearer to point2 is stored first. Equal
            // roots are one touching point, stored once.
            const double t2 = (B - 2.0 * std::sqrt(R)) / A;
            if (onSegment(t1)) crossings.push_back(pointAt(t1));
            if (onSegment(t2) && std::fabs(t2 - t1) > 1e-13) crossings.push_back(pointAt(t2));
        }
    }

    if (crossings.size() == 2) return new GbLine3D(crossings[0], crossings[1]);
    if (crossings.size() == 1) {
        GbPoint3D *P = crossings[0];
        // The crossing becomes the line's first point and the inside end the second.
        // projectFaceGrids() relies on this order when it reads getPoint1().
        if (isPointInGbObject3D(&point1)) return new GbLine3D(P, new GbPoint3D(point1));
        if (isPointInGbObject3D(&point2)) return new GbLine3D(P, new GbPoint3D(point2));
        // With both ends outside, a lone crossing has to be a touching point. P is deleted before
        // the throw because no line has taken it yet.
        if (std::fabs(midPoint->getDistance(P) - radius) >= 1e-13) {
            delete P;
            throw UbException(UB_EXARGS, "Beide LinenPunkte ausserhalb des Kreises, der berechnete Punkt ist jedoch "
                                         "KEIN Beruhrungspunkt der Sphere...");
        }
        return new GbLine3D(P, new GbPoint3D(P));
    }
    if (isPointInGbObject3D(&point1) && isPointInGbObject3D(&point2))
        return new GbLine3D(new GbPoint3D(point1), new GbPoint3D(point2));
    return nullptr;
}

// Lays a 20 x 20 grid on each face of the bounding cube and pulls the points onto the sphere
// towards its centre. Point (i, j) of face f is entry (i * 20 + j) * 6 + f, so i = 1, j = 2, f = 3
// is entry 135. The caller has to delete the 2400 points.
std::vector<GbPoint3D *> GbSphere3D::projectFaceGrids()
{
    const double x1min = getX1Minimum(), x2min = getX2Minimum(), x3min = getX3Minimum();
    const double x1max = getX1Maximum(), x2max = getX2Maximum(), x3max = getX3Maximum();
    const double d1 = (x1max - x1min) / 19.0;
    const double d2 = (x2max - x2min) / 19.0;
    const double d3 = (x3max - x3min) / 19.0;

    // grid coordinates advance by repeated addition
    double g1[20], g2[20], g3[20];
    double v1 = x1min, v2 = x2min, v3 = x3min;
    for (int i = 0; i < 20; i++) {
        g1[i] = v1;
        g2[i] = v2;
        g3[i] = v3;
        v1 += d1;
        v2 += d2;
        v3 += d3;
    }

    GbPoint3D centre(midPoint->getX1Coordinate(), midPoint->getX2Coordinate(), midPoint->getX3Coordinate());
    std::vector<GbPoint3D *> projected(20 * 20 * 6, nullptr);
    for (int i = 0; i < 20; i++) {
        for (int j = 0; j < 20; j++) {
            // On the two x1 faces i runs along x3 and j along x2. This gives even faces one
            // winding and odd faces the reverse, which the triangulations rely on.
            GbPoint3D q[6] = { GbPoint3D(g1[i], g2[j], x3max), GbPoint3D(g1[i], g2[j], x3min),
                               GbPoint3D(g1[i], x2min, g3[j]), GbPoint3D(g1[i], x2max, g3[j]),
                               GbPoint3D(x1min, g2[j], g3[i]), GbPoint3D(x1max, g2[j], g3[i]) };
            for (int f = 0; f < 6; f++) {
                // With a positive radius the centre is inside and the cube point outside, so the
                // clipped line starts with the crossing. It is copied because the line is deleted
                // right after.
                GbLine3D *clipped = createClippedLine3D(centre, q[f]);
                GbPoint3D *p      = clipped ? new GbPoint3D(clipped->getPoint1()) : new GbPoint3D(&centre);
                if (clipped) {
                    clipped->finalize();
                    delete clipped;
                }
                projected[(i * 20 + j) * 6 + f] = p;
            }
        }
    }
    return projected;
}

// Returns new triangles that the caller has to delete. Mode 1 walks angles in steps of 6 degrees,
// mode 0 joins the projected cube grids; the mode is checked before anything is allocated.
std::vector<GbTriangle3D *> GbSphere3D::getSurfaceTriangleSet()
{
    if (triangulationMode != 0 && triangulationMode != 1) throw UbException(UB_EXARGS, "undefined triangulationmode");

    std::vector<GbTriangle3D *> triangles;
    if (triangulationMode == 1) {
        const double PI   = UbMath::PI;
        const double step = PI / 30.0;
        const double m1 = midPoint->getX1Coordinate(), m2 = midPoint->getX2Coordinate(),
                     m3 = midPoint->getX3Coordinate();
        const double r  = radius;
        auto point      = [&](double a, double b) {
            return new GbPoint3D(std::cos(b) * (std::cos(a) * r) + m1, std::sin(b) * (std::cos(a) * r) + m2,
                                      std::sin(a) * r + m3);
        };
        // theta covers just half a turn while phi covers a full one, so strips with phi beyond a
        // pole have a negative cosine and land on the far side.
        for (double phi = 0.5 * PI; phi > -1.5 * PI; phi -= step) {
            const double phi2 = phi + step;
            for (double theta = 0.0; theta < PI; theta += step) {
                const double theta2 = theta + step;
                // The winding flips on the far side, so the else branch reverses the corner order
                // to keep the normals pointing outwards.
                if (phi < 0.5 * PI - TOL && phi2 > -0.5 * PI + TOL) {
                    triangles.push_back(new GbTriangle3D(point(phi, theta), point(phi, theta2), point(phi2, theta2)));
                    triangles.push_back(new GbTriangle3D(point(phi, theta), point(phi2, theta2), point(phi2, theta)));
                } else {
                    triangles.push_back(new GbTriangle3D(point(phi2, theta), point(phi2, theta2), point(phi, theta)));
                    triangles.push_back(new GbTriangle3D(point(phi2, theta2), point(phi, theta2), point(phi, theta)));
                }
            }
        }
        return triangles;
    }

    std::vector<GbPoint3D *> Q = projectFaceGrids();
    auto at                    = [&Q](int i, int j, int f) { return new GbPoint3D(Q[(i * 20 + j) * 6 + f]); };
    for (int i = 0; i < 19; i++) {
        for (int j = 0; j < 19; j++) {
            for (int f = 0; f < 6; f++) {
                // Swapping two corners on odd faces gives all six faces outward normals. The grid
                // yields 19 * 19 * 6 * 2 = 4332 triangles.
                if (f % 2 == 0) {
                    triangles.push_back(new GbTriangle3D(at(i, j + 1, f), at(i, j, f), at(i + 1, j, f)));
                    triangles.push_back(new GbTriangle3D(at(i, j + 1, f), at(i + 1, j, f), at(i + 1, j + 1, f)));
                } else {
                    triangles.push_back(new GbTriangle3D(at(i, j, f), at(i, j + 1, f), at(i + 1, j, f)));
                    triangles.push_back(new GbTriangle3D(at(i + 1, j, f), at(i, j + 1, f), at(i + 1, j + 1, f)));
                }
            }
        }
    }
    for (GbPoint3D *p : Q) delete p;
    return triangles;
}

// Appends to both vectors. Corners are not shared: a quad adds six nodes, and indices start at the
// present node count, so with 12 nodes stored an even face adds (12, 13, 14) and (15, 16, 17).
void GbSphere3D::addSurfaceTriangleSet(std::vector<UbTupleFloat3> &nodes, std::vector<UbTupleInt3> &triangles)
{
    if (triangulationMode != 0 && triangulationMode != 1) throw UbException(UB_EXARGS, "undefined triangulationmode");

    if (triangulationMode == 1) {
        const float c1 = static_cast<float>(midPoint->getX1Coordinate());
        const float c2 = static_cast<float>(midPoint->getX2Coordinate());
        const float c3 = static_cast<float>(midPoint->getX3Coordinate());
        const double r = radius;

        const float start = static_cast<float>(0.5 * UbMath::PI);
        const float end   = static_cast<float>(-1.5 * UbMath::PI);
        const float step  = static_cast<float>(UbMath::PI) / 30.0f;

        auto node = [&](float a, float b) {
            return makeUbTuple(static_cast<float>(std::cos(b) * (std::cos(a) * r)) + c1,
                               static_cast<float>(std::sin(b) * (std::cos(a) * r)) + c2,
                               static_cast<float>(std::sin(a) * r) + c3);
        };

        for (float phi = start; phi > end; phi -= step) {
            const float phi2 = phi + step;
            for (float theta = 0.0f; static_cast<double>(theta) < UbMath::PI; theta += step) {
                const float theta2     = theta + step;
                const UbTupleFloat3 P1 = node(phi, theta);
                const UbTupleFloat3 P2 = node(phi, theta2);
                const UbTupleFloat3 P3 = node(phi2, theta2);
                const UbTupleFloat3 P4 = node(phi2, theta);
                const int n            = static_cast<int>(nodes.size());
                const bool mirrored    = static_cast<double>(phi2) <= TOL - 0.5 * UbMath::PI ||
                                      0.5 * UbMath::PI - TOL <= static_cast<double>(phi);
                if (mirrored) {
                    for (const UbTupleFloat3 *p : { &P4, &P3, &P1, &P3, &P2, &P1 }) nodes.push_back(*p);
                } else {
                    for (const UbTupleFloat3 *p : { &P1, &P2, &P3, &P1, &P3, &P4 }) nodes.push_back(*p);
                }
                triangles.push_back(makeUbTuple(n, n + 1, n + 2));
                triangles.push_back(makeUbTuple(n + 3, n + 4, n + 5));
            }
        }
        return;
    }

    std::vector<GbPoint3D *> Q = projectFaceGrids();
    auto at                    = [&Q](int i, int j, int f) {
        GbPoint3D *p = Q[(i * 20 + j) * 6 + f];
        return makeUbTuple(static_cast<float>(p->getX1Coordinate()), static_cast<float>(p->getX2Coordinate()),
                                              static_cast<float>(p->getX3Coordinate()));
    };
    for (int i = 0; i < 19; i++) {
        for (int j = 0; j < 19; j++) {
            for (int f = 0; f < 6; f++) {
                const int n = static_cast<int>(nodes.size());
                nodes.push_back(at(i, j + 1, f));
                nodes.push_back(at(i, j, f));
                nodes.push_back(at(i + 1, j, f));
                nodes.push_back(at(i, j + 1, f));
                nodes.push_back(at(i + 1, j, f));
                nodes.push_back(at(i + 1, j + 1, f));
                if (f % 2 == 0) {
                    triangles.push_back(makeUbTuple(n, n + 1, n + 2));
                    triangles.push_back(makeUbTuple(n + 3, n + 4, n + 5));
                } else {
                    // Nodes are stored in one order for all faces, so odd faces swap two indices
                    // instead: with n = 12 they are (13, 12, 14) and (16, 15, 17).
                    triangles.push_back(makeUbTuple(n + 1, n, n + 2));
                    triangles.push_back(makeUbTuple(n + 4, n + 3, n + 5));
                }
            }
        }
    }
    for (GbPoint3D *p : Q) delete p;
}

std::string GbSphere3D::toString()
{
    std::stringstream ss;
    ss << "GbSphere3D[";
    ss << "mid=" << midPoint->toString() << ", r=" << radius;
    ss << "]";
    return ss.str();
}

GbObject3DCreator *GbSphere3D::getCreator() { return GbSphere3DCreator::getInstance(); }

// The order type ID, centre, radius, mode is the format read() expects, so change both together.
void GbSphere3D::write(UbFileOutput *out)
{
    out->writeString(getCreator()->getTypeID());
    midPoint->write(out);
    out->writeDouble(radius);
    out->writeInteger(triangulationMode);
}

// The new centre is observed after it has been read, so loading its coordinates does not reach
// objectChanged(). The type ID is read to move past it and is not checked.
void GbSphere3D::read(UbFileInput *in)
{
    if (midPoint) {
        midPoint->removeObserver(this);
        midPoint->finalize();
        delete midPoint;
    }
    midPoint = new GbPoint3D(0.0, 0.0, 0.0);
    in->readString();
    midPoint->read(in);
    midPoint->addObserver(this);
    radius            = in->readDouble();
    triangulationMode = in->readInteger();
}

void GbSphere3D::objectChanged(UbObservable *) { notifyObserversObjectChanged(); }

// Afterwards finalize() returns at once and the single-coordinate setters throw. Methods that read
// the centre directly must wait until read() has made a new one.
void GbSphere3D::objectWillBeDeleted(UbObservable *objectForDeletion)
{
    // forget a centre deleted elsewhere
    if (midPoint && objectForDeletion == static_cast<UbObservable *>(midPoint)) midPoint = nullptr;
}
