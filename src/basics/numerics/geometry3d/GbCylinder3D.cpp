/*
 * Implements a cylinder whose axis must run along x1, x2 or x3, described by an observed line, a
 * radius and values cached from both. calculateValues() finds the axis direction and refreshes
 * centre and bounds; constructors and mutating methods call it after changing line or radius. The
 * point, cell, clipping, ray and triangle methods find the axial coordinate through axialIndex()
 * and treat the other two as the circular cross-section. The line belongs to the cylinder and is
 * deleted by finalize().
 */
#include "numerics/geometry3d/GbCylinder3D.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInput.h"
#include "basics/utilities/UbFileOutput.h"
#include "basics/utilities/UbMath.h"
#include "numerics/geometry3d/GbTriangle3D.h"
#include "numerics/geometry3d/creator/GbCylinder3DCreator.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"

namespace
{
// An absolute margin, not scaled with the radius. It is also set against squared lengths such as
// DD, q and n2.
const double TOL = 1e-11;
const char *const NOT_PARALLEL_MESSAGE =
    "derzeit nur zu Achsen orthogonale Zylinder erlaubt... isPointInObject3D funzt sonst ned";

void coordinates(GbPoint3D *p, double c[3])
{
    c[0] = p->getX1Coordinate();
    c[1] = p->getX2Coordinate();
    c[2] = p->getX3Coordinate();
}

/// Cross-section coordinates (u, v) of the axial index.
void crossIndices(int ia, int &iu, int &iv)
{
    // Axis 0 gives (1, 2), axis 1 gives (0, 2) and axis 2 gives (0, 1).
    iu = (ia == 0) ? 1 : 0;
    iv = (ia == 2) ? 1 : 2;
}
} // namespace

GbCylinder3D::GbCylinder3D()
{
    name = "cylinder";
    line = new GbLine3D(new GbPoint3D(0.0, 0.0, 0.0), new GbPoint3D(0.0, 0.0, 0.0));
    line->addObserver(this);
    // A line of zero length counts as parallel to x1, so the default cylinder passes the axis
    // check.
    calculateValues();
}

GbCylinder3D::GbCylinder3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                           const double &x2b, const double &x3b, const double &rad)
{
    name        = "cylinder";
    radius      = std::fabs(rad);
    double a[3] = { x1a, x2a, x3a };
    double b[3] = { x1b, x2b, x3b };
    double lo[3], hi[3];
    // Orders the ends so that the line runs upwards: 5 to 2 along x1 becomes 2 to 5. In a valid
    // cylinder at most one coordinate differs, so sorting the axes separately cannot build a
    // different line.
    for (int i = 0; i < 3; i++) {
        if (a[i] < b[i]) {
            lo[i] = a[i];
            hi[i] = b[i];
        } else if (a[i] > b[i]) {
            lo[i] = b[i];
            hi[i] = a[i];
        } else {
            lo[i] = hi[i] = a[i];
        }
    }
    line = new GbLine3D(new GbPoint3D(lo[0], lo[1], lo[2]), new GbPoint3D(hi[0], hi[1], hi[2]));
    line->addObserver(this);
    calculateValuesOrRelease(true);
}

GbCylinder3D::GbCylinder3D(GbPoint3D *p1, GbPoint3D *p2, const double &rad)
{
    name   = "cylinder";
    radius = rad;
    line   = new GbLine3D(p1, p2);
    line->addObserver(this);
    calculateValuesOrRelease(true);
}

GbCylinder3D::GbCylinder3D(GbLine3D *axis, const double &rad)
{
    name   = "cylinder";
    radius = rad;
    line   = axis;
    line->addObserver(this);
    // On success the cylinder owns the line, and finalize() will delete it.
    calculateValuesOrRelease(false);
}

GbCylinder3D::GbCylinder3D(GbCylinder3D *cylinder) : GbObject3D(), UbObserver()
{
    name         = "cylinder";
    radius       = cylinder->radius;
    cylinderType = cylinder->cylinderType;
    line         = cylinder->line->clone();
    line->addObserver(this);
    calculateValuesOrRelease(true);
}

GbCylinder3D::~GbCylinder3D() { GbCylinder3D::finalize(); }

void GbCylinder3D::finalize()
{
    if (!line) return;
    line->removeObserver(this);
    line->finalize();
    delete line;
    line = nullptr;
}

// C++ runs no destructor for an object whose constructor throws, so a line that is already
// attached has to be dealt with here. Without detaching, a line that lives on would keep a pointer
// to a cylinder that never came into being.
void GbCylinder3D::calculateValuesOrRelease(bool ownLine)
{
    try {
        calculateValues();
    } catch (...) {
        // the constructor fails: a line made here goes with it, a given line stays with the caller
        line->removeObserver(this);
        if (ownLine) {
            line->finalize();
            delete line;
        }
        line = nullptr;
        throw;
    }
}

int GbCylinder3D::axialIndex() const
{
    // The directions are tested in the order x1, x2, x3. A result of -1 means that none matches;
    // callers then throw or, in the cell overlap test, return false.
    if ((cylinderType & X1PARALLEL) == X1PARALLEL) return 0;
    if ((cylinderType & X2PARALLEL) == X2PARALLEL) return 1;
    if ((cylinderType & X3PARALLEL) == X3PARALLEL) return 2;
    return -1;
}

// Has to run after a change to line or radius, since the queries read the cached results.
// Coordinates are compared exactly, without tolerance: ends that differ by only 1e-15 in a second
// coordinate already make the axis slanted.
void GbCylinder3D::calculateValues()
{
    double p1[3], p2[3];
    coordinates(line->getPoint1(), p1);
    coordinates(line->getPoint2(), p2);

    // a comparison with NaN counts as different
    bool d1 = !(p1[0] == p2[0]);
    bool d2 = !(p1[1] == p2[1]);
    bool d3 = !(p1[2] == p2[2]);

    if (d1 && !d2 && !d3)
        cylinderType = X1PARALLEL;
    else if (!d1 && d2 && !d3)
        cylinderType = X2PARALLEL;
    else if (!d1 && !d2 && d3)
        cylinderType = X3PARALLEL;
    else if (!d1 && !d2 && !d3)
        cylinderType = X1PARALLEL;
    else {
        // Stored before the throw, while centre and bounds keep their former values.
        cylinderType = NOTPARALLELTOAXIS;
        throw UbException(UB_EXARGS, NOT_PARALLEL_MESSAGE);
    }

    centerX1 = line->getX1Centroid();
    centerX2 = line->getX2Centroid();
    centerX3 = line->getX3Centroid();

    // All three axes first get centre plus and minus radius; the axial one is then replaced by the
    // ends of the line. Line (0,0,0) to (0,0,5) with radius 2: x1 and x2 span -2 to 2, x3 is first
    // 0.5 to 4.5 and finally 0 to 5.
    minX1 = centerX1 - radius;
    maxX1 = centerX1 + radius;
    minX2 = centerX2 - radius;
    maxX2 = centerX2 + radius;
    minX3 = centerX3 - radius;
    maxX3 = centerX3 + radius;

    if (cylinderType == X1PARALLEL) {
        minX1 = line->getX1Minimum();
        maxX1 = line->getX1Maximum();
    } else if (cylinderType == X2PARALLEL) {
        minX2 = line->getX2Minimum();
        maxX2 = line->getX2Maximum();
    } else {
        minX3 = line->getX3Minimum();
        maxX3 = line->getX3Maximum();
    }
}

// The null checks here and in the two getters cover the time after finalize() or after the line's
// deletion.
double GbCylinder3D::getHeight() { return line ? line->getLength() : 0.0; }

GbPoint3D *GbCylinder3D::getPoint1() { return line ? line->getPoint1() : nullptr; }

GbPoint3D *GbCylinder3D::getPoint2() { return line ? line->getPoint2() : nullptr; }

void GbCylinder3D::setRadius(const double &rad)
{
    // The sign is dropped. Bounds are refreshed before the notification, so observers read the new
    // ones.
    radius = std::fabs(rad);
    calculateValues();
    notifyObserversObjectChanged();
}

void GbCylinder3D::setLine(GbLine3D *newLine)
{
    // The former line is detached but not deleted. The new one must lie along an axis; otherwise
    // calculateValues() throws, when the line has already been taken.
    if (line) line->removeObserver(this);
    line = newLine;
    line->addObserver(this);
    calculateValues();
    notifyObserversObjectChanged();
}

void GbCylinder3D::setPoint1(const double &x1, const double &x2, const double &x3)
{
    if (!line || !line->getPoint1()) throw UbException(UB_EXARGS, "line has no point1");
    // Only the axial coordinate may differ from point 2. Moving a cylinder with height sideways
    // one end at a time passes through a slanted axis and throws; translate() moves both ends
    // together.
    line->getPoint1()->setCoordinates(x1, x2, x3);
    calculateValues();
}

void GbCylinder3D::setPoint2(const double &x1, const double &x2, const double &x3)
{
    if (!line || !line->getPoint2()) throw UbException(UB_EXARGS, "line has no point2");
    line->getPoint2()->setCoordinates(x1, x2, x3);
    calculateValues();
}

void GbCylinder3D::translate(const double &x1, const double &x2, const double &x3)
{
    line->translate(x1, x2, x3);
    calculateValues();
}

void GbCylinder3D::scale(const double &sx1, const double &sx2, const double &sx3)
{
    double factor;
    // The two factors across the axis must agree within TOL, or the circular section would become
    // an ellipse. Along x1, factors (3, 2, 2) turn radius 1 into 2, while the 3 acts on the line
    // only. The check throws before radius or line are touched.
    if ((cylinderType & X1PARALLEL) == X1PARALLEL) {
        if (std::fabs(sx2 - sx3) >= TOL)
            throw UbException(UB_EXARGS, "|| to x1 -> different scaling sx2 and sx3 not possible");
        factor = sx2;
    } else if ((cylinderType & X2PARALLEL) == X2PARALLEL) {
        if (std::fabs(sx1 - sx3) >= TOL)
            throw UbException(UB_EXARGS, "|| to x2 -> different scaling sx1 and sx3 not possible");
        factor = sx1;
    } else if ((cylinderType & X3PARALLEL) == X3PARALLEL) {
        if (std::fabs(sx1 - sx2) >= TOL)
            throw UbException(UB_EXARGS, "|| to x3 -> different scaling sx1 and sx2 not possible");
        factor = sx1;
    } else {
        throw UbException(UB_EXARGS, "unknown direction");
    }
    radius *= factor;
    line->scale(sx1, sx2, sx3);
    calculateValues();
}

void GbCylinder3D::write(UbFileOutput *out)
{
    out->writeString(getCreator()->getTypeID());
    line->write(out);
    out->writeDouble(radius);
    out->writeInteger(cylinderType);
}

void GbCylinder3D::read(UbFileInput *in)
{
    in->readString();
    GbLine3D *newLine = new GbLine3D();
    newLine->read(in);
    radius       = in->readDouble();
    // Read to keep the stream in step; calculateValues() below works the type out again from the
    // line.
    cylinderType = in->readInteger();

    if (line) {
        line->removeObserver(this);
        line->finalize();
        delete line;
    }
    line = newLine;
    line->addObserver(this);
    calculateValues();
}

bool GbCylinder3D::isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p, bool &pointIsOnBoundary)
{
    pointIsOnBoundary = false;

    const int ia = axialIndex();
    if (ia < 0) throw UbException(UB_EXARGS, NOT_PARALLEL_MESSAGE);
    const double p[3] = { x1p, x2p, x3p };
    const double amin = (ia == 0) ? minX1 : (ia == 1) ? minX2 : minX3;
    const double amax = (ia == 0) ? maxX1 : (ia == 1) ? maxX2 : maxX3;
    const double a    = p[ia];
    if (a < amin - TOL || a > amax + TOL) return false;

    // Between the cap planes the distance to the axis is purely radial. With the axis from 0 to 5
    // on x3 and radius 2, the point (2, 0, 1) has distance 2 and lies on the mantle, while (0, 0,
    // 5) is on the boundary through its cap.
    double dist = line->getDistance(x1p, x2p, x3p);
    if (std::fabs(dist - radius) < TOL) pointIsOnBoundary = true;
    if (std::fabs(a - amin) < TOL || std::fabs(a - amax) < TOL) pointIsOnBoundary = true;

    return radius + TOL >= dist;
}

bool GbCylinder3D::isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p)
{
    const int ia = axialIndex();
    if (ia < 0) throw UbException(UB_EXARGS, NOT_PARALLEL_MESSAGE);
    const double p[3] = { x1p, x2p, x3p };
    const double amin = (ia == 0) ? minX1 : (ia == 1) ? minX2 : minX3;
    const double amax = (ia == 0) ? maxX1 : (ia == 1) ? maxX2 : maxX3;
    if (p[ia] < amin - TOL || p[ia] > amax + TOL) return false;

    double dist = line->getDistance(x1p, x2p, x3p);
    return std::fabs(radius) + TOL >= dist;
}

bool GbCylinder3D::isCellInsideGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                          const double &x2b, const double &x3b)
{
    // A cylinder is convex, so a cell lies inside when all eight of its corners do.
    return isPointInGbObject3D(x1a, x2a, x3a) && isPointInGbObject3D(x1b, x2a, x3a) &&
           isPointInGbObject3D(x1b, x2b, x3a) && isPointInGbObject3D(x1a, x2b, x3a) &&
           isPointInGbObject3D(x1a, x2a, x3b) && isPointInGbObject3D(x1b, x2a, x3b) &&
           isPointInGbObject3D(x1b, x2b, x3b) && isPointInGbObject3D(x1a, x2b, x3b);
}

bool GbCylinder3D::isCellCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                           const double &x2b, const double &x3b)
{
    return isCellInsideOrCuttingGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b) &&
           !isCellInsideGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b);
}

bool GbCylinder3D::isCellInsideOrCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a,
                                                   const double &x1b, const double &x2b, const double &x3b)
{
    const int ia = axialIndex();
    if (ia < 0) return false;
    int iu, iv;
    crossIndices(ia, iu, iv);

    const double lo[3] = { x1a, x2a, x3a };
    const double hi[3] = { x1b, x2b, x3b };
    const double amin  = (ia == 0) ? minX1 : (ia == 1) ? minX2 : minX3;
    const double amax  = (ia == 0) ? maxX1 : (ia == 1) ? maxX2 : maxX3;

    if (lo[ia] < amin - TOL && hi[ia] < amin - TOL) return false;
    if (lo[ia] > amax + TOL && hi[ia] > amax + TOL) return false;

    double c[3];
    // Either end of the axis would do, as both have the same cross-section coordinates.
    coordinates(line->getPoint1(), c);

    // q is the squared distance from the axis to the nearest point of the cell's rectangle; a
    // coordinate within the rectangle adds nothing. Axis at (0, 0), radius 1: a cell starting at
    // (0.5, 0.5) gives 0.25 + 0.25 = 0.5 and is hit, one starting at (0.8, 0.8) gives 1.28 and is
    // not.
    double q = 0.0;
    for (int k : { iu, iv }) {
        if (c[k] < lo[k] - TOL)
            q += (c[k] - lo[k]) * (c[k] - lo[k]);
        else if (c[k] > hi[k] + TOL)
            q += (c[k] - hi[k]) * (c[k] - hi[k]);
    }
    return q <= radius * radius + TOL;
}

// Collects the points where the segment crosses mantle and caps, then joins two of them. The
// segment is written with s running from -1 at point1 to 1 at point2. The result is null when
// there is no crossing, which includes a segment that stays strictly inside.
GbLine3D *GbCylinder3D::createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2)
{
    const int ia = axialIndex();
    if (ia < 0) throw UbException(UB_EXARGS, "funktioniert derzeit nur mit achsenparallelen Zylindern");
    int iu, iv;
    crossIndices(ia, iu, iv);

    double p1[3], p2[3], e1[3], e2[3];
    coordinates(&point1, p1);
    coordinates(&point2, p2);
    coordinates(line->getPoint1(), e1);
    coordinates(line->getPoint2(), e2);

    auto onSegment = [](double s) { return -(1.0 + TOL) <= s && s <= 1.0 + TOL; };
    auto at        = [&](double s, double X[3]) {
        for (int k = 0; k < 3; k++) X[k] = p2[k] * (0.5 + 0.5 * s) + p1[k] * (0.5 - 0.5 * s);
    };

    std::vector<GbPoint3D *> crossings;
    std::vector<double> crossingsAxial;
    // Crossings that agree within TOL in all three coordinates are merged. crossingsAxial is
    // filled in step, so the cap check can compare axial values alone.
    auto append = [&](const double X[3]) {
        for (GbPoint3D *q : crossings)
            if (std::fabs(q->getX1Coordinate() - X[0]) <= TOL && std::fabs(q->getX2Coordinate() - X[1]) <= TOL &&
                std::fabs(q->getX3Coordinate() - X[2]) <= TOL)
                return;
        crossings.push_back(new GbPoint3D(X[0], X[1], X[2]));
        crossingsAxial.push_back(X[ia]);
    };

    const double amin = std::min(e1[ia], e2[ia]) - TOL;
    const double amax = std::max(e1[ia], e2[ia]) + TOL;

    // mantle
    const double Au = p1[iu], Av = p1[iv];
    const double Du = p2[iu] - Au, Dv = p2[iv] - Av;
    const double Mu = 0.5 * (Au + p2[iu]), Mv = 0.5 * (Av + p2[iv]);
    const double Cu = e1[iu], Cv = e1[iv];
    // DD is the squared length of the segment in the cross-section; near zero the segment runs
    // along the axis and has no single crossing with the mantle.
    const double DD = Du * Du + Dv * Dv;
    if (DD >= TOL) {
        // Meets the projected line with the circle; a negative K means it passes by. For (-2, 0)
        // to (2, 0) around the origin with radius 1: DD = 16, cross = 0, K = 16, b = 0 and root =
        // 8, so s is 0.5 and -0.5, the points (1, 0) and (-1, 0).
        double cross = Du * (Av - Cv) - Dv * (Au - Cu);
        double K     = radius * radius * DD - cross * cross;
        double b     = -2.0 * (Du * (Mu - Cu) + Dv * (Mv - Cv));
        if (K >= 0.0) {
            double root = 2.0 * std::sqrt(K);
            double s1   = (b + root) / DD;
            double s2   = (b - root) / DD;
            double X[3];
            if (onSegment(s1)) {
                at(s1, X);
                if (X[ia] >= amin && X[ia] <= amax) append(X);
            }
            if (onSegment(s2) && std::fabs(s2 - s1) > 1e-13) {
                at(s2, X);
                if (X[ia] >= amin && X[ia] <= amax) append(X);
            }
        }
    }

    // caps
    if (std::fabs(2.0 * radius * (p1[ia] - p2[ia])) > 1e-13) {
        for (double acap : { e1[ia], e2[ia] }) {
            // The s at which the segment reaches the cap plane: axial values 0 to 4 with a cap at
            // 1 give (0 + 4 - 2) / (0 - 4) = -0.5, a quarter of the way.
            double s = (p1[ia] + p2[ia] - 2.0 * acap) / (p1[ia] - p2[ia]);
            if (!onSegment(s)) continue;
            double X[3];
            at(s, X);
            double du = X[iu] - e2[iu];
            double dv = X[iv] - e2[iv];
            if (std::sqrt(du * du + dv * dv) > radius + TOL) continue;
            // a crossing within the tolerance of this cap plane is already the crossing through the rim
            bool known = false;
            for (double a : crossingsAxial)
                if (std::fabs(a - acap) <= TOL) known = true;
            if (!known) append(X);
        }
    }

    if (crossings.size() > 2) {
        // grazing the rim: crossings that are one within the rounding of the near-tangent roots;
        // the part inside runs between the two that lie farthest apart
        std::size_t first = 0, second = 1;
        double farthest = -1.0;
        for (std::size_t i = 0; i < crossings.size(); i++)
            for (std::size_t j = i + 1; j < crossings.size(); j++) {
                double dist = crossings[i]->getDistance(crossings[j]);
                if (dist > farthest) {
                    farthest = dist;
                    first    = i;
                    second   = j;
                }
            }
        std::vector<GbPoint3D *> kept = { crossings[first], crossings[second] };
        // The crossings left out go into no line, so they are freed here.
        for (std::size_t i = 0; i < crossings.size(); i++)
            if (i != first && i != second) delete crossings[i];
        crossings = kept;
    }

    if (crossings.empty()) return nullptr;
    // With a single crossing, the segment end that lies inside closes the line. If neither end is
    // inside, the line gets zero length, with a second point so that its two ends are separate
    // objects.
    if (crossings.size() == 1) {
        GbPoint3D *end;
        if (isPointInGbObject3D(&point1))
            end = new GbPoint3D(point1);
        else if (isPointInGbObject3D(&point2))
            end = new GbPoint3D(point2);
        else
            end = new GbPoint3D(crossings[0]);
        return new GbLine3D(crossings[0], end);
    }
    // The mantle root nearer to point2 is stored first, so the line may run against the direction
    // from point1 to point2.
    return new GbLine3D(crossings[0], crossings[1]);
}

// Looks for the factor t at which start + t * direction meets the surface; -1 reports a miss. A
// start beyond a cap plane is tried against that cap first and then against the mantle. For a
// start between the planes, limit holds the factor at which the ray leaves through a cap plane.
double GbCylinder3D::getIntersectionRaytraceFactor(const double &x1, const double &x2, const double &x3,
                                                   const double &rx1, const double &rx2, const double &rx3)
{
    const int ia = axialIndex();
    if (ia < 0) throw UbException(UB_EXARGS, "funzt nur bei achsen parallelem cylinder");

    const double P[3] = { x1, x2, x3 };
    const double R[3] = { rx1, rx2, rx3 };
    const double a    = P[ia];
    const double ra   = R[ia];
    const double amin = (ia == 0) ? minX1 : (ia == 1) ? minX2 : minX3;
    const double amax = (ia == 0) ? maxX1 : (ia == 1) ? maxX2 : maxX3;

    // leaving through a cap plane the start point lies in
    if ((ra < -TOL && std::fabs(a - amin) < TOL) || (ra > TOL && std::fabs(a - amax) < TOL)) return -1.0;

    double limit = DBL_MAX;
    if (a < amin || a > amax) {
        if (std::fabs(ra) < TOL) return -1.0;
        const double plane = (a < amin) ? amin : amax;
        const double t     = (plane - a) / ra;
        double Q[3]        = { P[0] + t * R[0], P[1] + t * R[1], P[2] + t * R[2] };
        // Set exactly, so rounding in t * R cannot shift the point off the plane.
        Q[ia]              = plane;
        if (line->getDistance(Q[0], Q[1], Q[2]) <= radius + TOL) return t;
        if (!((a < amin && ra > 0.0) || (a > amax && ra < 0.0))) return -1.0;
    } else {
        if (ra < -TOL)
            limit = (amin - a) / ra;
        else if (ra > TOL)
            limit = (amax - a) / ra;
    }

    // mantle of the infinite cylinder around the axis
    double E[3], F[3];
    coordinates(line->getPoint1(), E);
    coordinates(line->getPoint2(), F);
    const GbVector3D A(F[0] - E[0], F[1] - E[1], F[2] - E[2]);
    const GbVector3D W(P[0] - E[0], P[1] - E[1], P[2] - E[2]);
    const GbVector3D Rv(R[0], R[1], R[2]);
    const GbVector3D n = Rv.Cross(A);
    const double n2    = n.SquaredLength();

    if (n2 < TOL) {
        GbVector3D perp = W - A * W.Dot(A);
        if (perp.SquaredLength() > radius * radius + TOL) return -1.0;
        if (n2 == 0.0) return -1.0;
    }

    // nh is perpendicular to ray and axis, so |d| is the distance between the two lines, and t
    // below is the factor of closest approach. Axis along x3 through the origin, radius 1, start
    // (-3, 0, 0.5), direction (1, 0, 0): d = 0, t = 3 and s = 1, so the ray enters at 2.
    const double ln     = std::sqrt(n2);
    const GbVector3D nh = n * (1.0 / ln);
    const double d      = W.Dot(nh);
    if (std::fabs(d) > radius + TOL) return -1.0;

    const double t = -(W.Cross(A).Dot(nh)) / ln;
    GbVector3D O   = nh.Cross(A);
    O.Normalize();
    const double q = radius * radius - d * d;
    if (q < 0.0) return -1.0;
    // Half the chord through the circle, expressed in the ray's own factor; O points across the
    // axis, at right angles to nh.
    const double s = std::fabs(std::sqrt(q) / Rv.Dot(O));

    if (t > s) return std::min(t - s, limit);
    // A start within the circle leaves through mantle or cap, whichever comes first. Axis from 0
    // to 10 on x3, radius 1, start (0, 0, 9.5), direction (1, 0, 1): mantle at 1, cap at 0.5,
    // result 0.5.
    if (t + s > 0.0) return std::min(t + s, limit);
    return -1.0;
}

std::vector<GbTriangle3D *> GbCylinder3D::getSurfaceTriangleSet()
{
    const int ia = axialIndex();
    if (ia < 0) throw UbException(UB_EXARGS, "cylinder not axis prallel");

    std::vector<GbTriangle3D *> triangles;

    const double m  = (ia == 0) ? minX1 : (ia == 1) ? minX2 : minX3;
    const double M  = (ia == 0) ? maxX1 : (ia == 1) ? maxX2 : maxX3;
    // cs goes with the sine and cc with the cosine: (x2, x3) for axis x1, (x1, x3) for x2 and (x2,
    // x1) for x3, matching how point() places them.
    const double cs = (ia == 1) ? centerX1 : centerX2;
    const double cc = (ia == 2) ? centerX1 : centerX3;
    const double r  = radius;
    const double H  = std::fabs(M - m);
    // Without height there is nothing to cut up, and dh would be a zero divisor below.
    if (H == 0.0) return triangles;

    const int bands   = 20;
    const double dphi = UbMath::PI / 20.0;
    std::vector<double> angles;
    for (double phi = 2.0 * UbMath::PI; phi > 0.0; phi -= dphi) angles.push_back(phi);
    const double dh = H / bands;

    auto point = [ia, cs, cc](double phi, double rho, double h) {
        double s = cs + rho * std::sin(phi);
        double c = cc + rho * std::cos(phi);
        if (ia == 0) return new GbPoint3D(h, s, c);
        if (ia == 1) return new GbPoint3D(s, h, c);
        return new GbPoint3D(c, s, h);
    };
    auto add = [&triangles](GbPoint3D *a, GbPoint3D *b, GbPoint3D *c) {
        triangles.push_back(new GbTriangle3D(a, b, c));
    };

    for (int k = 0; k < bands; k++) {
        const double h  = m + k * dh;
        const double h2 = h + dh;
        for (double phi : angles) {
            const double phi2 = phi + dphi;
            add(point(phi2, r, h2), point(phi, r, h2), point(phi, r, h));
            add(point(phi, r, h), point(phi2, r, h), point(phi2, r, h2));
        }
    }

    // Cap rings are as wide as the bands are high, and the last one takes up the rest: height 20
    // gives dh = 1, and radius 2.5 gives two rings, 0 to 1 and 1 to 2.5.
    const int rings = static_cast<int>(r / dh);
    for (int j = 0; j < rings; j++) {
        const double ri = j * dh;
        const double ro = (j == rings - 1) ? r : ri + dh;
        for (double phi : angles) {
            const double phi2 = phi + dphi;
            add(point(phi, ri, m), point(phi2, ri, m), point(phi2, ro, m));
            add(point(phi2, ro, m), point(phi, ro, m), point(phi, ri, m));
            // Wound the other way round from the cap at m, so the two caps face opposite
            // directions.
            add(point(phi2, ro, M), point(phi2, ri, M), point(phi, ri, M));
            add(point(phi, ri, M), point(phi, ro, M), point(phi2, ro, M));
        }
    }
    return triangles;
}

void GbCylinder3D::addSurfaceTriangleSet(std::vector<UbTupleFloat3> &nodes, std::vector<UbTupleInt3> &triangles)
{
    if (axialIndex() < 0) throw UbException(UB_EXARGS, "cylinder not axis prallel");

    const double dphi = UbMath::PI / 20.0;
    std::vector<double> angles;
    for (double phi = 2.0 * UbMath::PI; phi > 0.0; phi -= dphi) angles.push_back(phi);
    addTriangles(nodes, triangles, angles, dphi, 20);
}

void GbCylinder3D::addSurfaceTriangleSetSegments(std::vector<UbTupleFloat3> &nodes, std::vector<UbTupleInt3> &triangles,
                                                 int halfCircleSegments, int axialSegments)
{
    if (axialIndex() < 0) throw UbException(UB_EXARGS, "cylinder not axis prallel");
    if (halfCircleSegments <= 0 || axialSegments <= 0) return;

    const double dphi = UbMath::PI / halfCircleSegments;
    std::vector<double> angles;
    // Stops half a step short of the full circle, so accumulated rounding cannot add a segment on
    // top of the first: 4 half-circle segments give steps of pi/4 and the eight angles from 0 to
    // 7/4 pi.
    for (double phi = 0.0; phi < 2.0 * UbMath::PI - 0.5 * dphi; phi += dphi) angles.push_back(phi);
    addTriangles(nodes, triangles, angles, dphi, axialSegments);
}

void GbCylinder3D::addTriangles(std::vector<UbTupleFloat3> &nodes, std::vector<UbTupleInt3> &triangles,
                                const std::vector<double> &angles, double dphi, int bands)
{
    const int ia   = axialIndex();
    // Bounds and centres are rounded to float first and the height is taken from the rounded
    // values, so a height lost in that rounding adds nothing.
    const float m  = static_cast<float>((ia == 0) ? minX1 : (ia == 1) ? minX2 : minX3);
    const float M  = static_cast<float>((ia == 0) ? maxX1 : (ia == 1) ? maxX2 : maxX3);
    const float cs = static_cast<float>((ia == 1) ? centerX1 : centerX2);
    const float cc = static_cast<float>((ia == 2) ? centerX1 : centerX3);
    const double r = radius;
    const double H = static_cast<double>(std::fabs(M - m));
    if (H == 0.0) return;
    const double dh = H / bands;

    auto node = [ia](float h, float s, float c) {
        if (ia == 0) return makeUbTuple(h, s, c);
        if (ia == 1) return makeUbTuple(s, h, c);
        return makeUbTuple(c, s, h);
    };
    // mantle: r*sin + centre in double, rounded once
    auto mantle = [&](double phi, float h) {
        return node(h, static_cast<float>(r * std::sin(phi) + cs), static_cast<float>(r * std::cos(phi) + cc));
    };
    // caps: the product is rounded first, then the centre added in single precision
    auto cap = [&](double phi, double rho, float h) {
        return node(h, static_cast<float>(rho * std::sin(phi)) + cs, static_cast<float>(rho * std::cos(phi)) + cc);
    };
    auto add = [&nodes, &triangles](const UbTupleFloat3 &a, const UbTupleFloat3 &b, const UbTupleFloat3 &c) {
        // Each triangle brings three nodes of its own, so its indices are consecutive and entries
        // already in the lists stay valid.
        const int n = static_cast<int>(nodes.size());
        nodes.push_back(a);
        nodes.push_back(b);
        nodes.push_back(c);
        triangles.push_back(makeUbTuple(n, n + 1, n + 2));
    };

    for (int k = 0; k < bands; k++) {
        const float h  = static_cast<float>(k * dh + m);
        const float h2 = static_cast<float>(h + dh);
        for (double phi : angles) {
            const double phi2 = phi + dphi;
            add(mantle(phi2, h2), mantle(phi, h2), mantle(phi, h));
            add(mantle(phi, h), mantle(phi2, h), mantle(phi2, h2));
        }
    }

    const int rings = static_cast<int>(r / dh);
    for (int j = 0; j < rings; j++) {
        const double ri = j * dh;
        const double ro = (j == rings - 1) ? r : ri + dh;
        for (double phi : angles) {
            const double phi2 = phi + dphi;
            add(cap(phi, ri, m), cap(phi2, ri, m), cap(phi2, ro, m));
            add(cap(phi2, ro, m), cap(phi, ro, m), cap(phi, ri, m));
            add(cap(phi2, ro, M), cap(phi2, ri, M), cap(phi, ri, M));
            add(cap(phi, ri, M), cap(phi, ro, M), cap(phi2, ro, M));
        }
    }
}

std::string GbCylinder3D::toString()
{
    std::stringstream ss;
    ss << "GbCylinder3D[";
    ss << "line=" << line->toString();
    ss << ", r=" << radius;
    ss << "]";
    return ss.str();
}

GbObject3DCreator *GbCylinder3D::getCreator() { return GbCylinder3DCreator::getInstance(); }

void GbCylinder3D::objectChanged(UbObservable *changedObject)
{
    // Passes on changes of the held line only; other senders are ignored.
    if (line && changedObject == static_cast<UbObservable *>(line)) notifyObserversObjectChanged();
}

void GbCylinder3D::objectWillBeDeleted(UbObservable *objectForDeletion)
{
    // The line is being deleted elsewhere; clearing the pointer keeps finalize() from deleting it
    // again.
    if (line && objectForDeletion == static_cast<UbObservable *>(line)) line = nullptr;
}
