/*
 * Implements an axis-parallel box that keeps its geometry in two corner points alone and derives
 * minimum, maximum and centroid from them on each call, so the corners may lie in any order. The
 * box observes both points: a change in a point arrives in objectChanged and is passed on to the
 * box's own observers. The cell queries build on one another, from the overlap test up to the
 * clipped volume. finalize() releases the points and serves the destructor as well as read();
 * after it, new points must be set before any geometry is asked for.
 */
#include "numerics/geometry3d/GbCuboid3D.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInput.h"
#include "basics/utilities/UbFileOutput.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbSystem3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"
#include "numerics/geometry3d/creator/GbCuboid3DCreator.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"

GbCuboid3D::GbCuboid3D() : p1(new GbPoint3D(0.0, 0.0, 0.0)), p2(new GbPoint3D(0.0, 0.0, 0.0))
{
    name = "cuboid";
    p1->addObserver(this);
    p2->addObserver(this);
}

GbCuboid3D::GbCuboid3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b, const double &x2b,
                       const double &x3b)
    : p1(new GbPoint3D(x1a, x2a, x3a)), p2(new GbPoint3D(x1b, x2b, x3b))
{
    name = "cuboid";
    p1->addObserver(this);
    p2->addObserver(this);
}

GbCuboid3D::GbCuboid3D(GbPoint3D *point1, GbPoint3D *point2)
{
    // Checked before anything is taken over, so after the throw the points still belong to the
    // caller. The two must be separate objects, because finalize() deletes each of them.
    if (!point1 || !point2)
        throw UbException(__FILE__, __LINE__, "GbCuboid3D::GbCuboid3D(GbPoint3D *, GbPoint3D *)", "one point ==NULL");
    name = "cuboid";
    p1   = point1;
    p2   = point2;
    p1->addObserver(this);
    p2->addObserver(this);
}

GbCuboid3D::GbCuboid3D(GbCuboid3D *cuboid)
{
    // A source whose points are gone, for example after finalize(), cannot be cloned. Cloning
    // gives each box its own points, so moving one box does not move the other.
    if (!cuboid->p1 || !cuboid->p2)
        throw UbException(__FILE__, __LINE__, "GbCuboid3D::GbCuboid3D(GbCuboid3D *)", "cuboid ==NULL");
    name = "cuboid";
    p1   = cuboid->p1->clone();
    p2   = cuboid->p2->clone();
    p1->addObserver(this);
    p2->addObserver(this);
}

GbCuboid3D::~GbCuboid3D() { GbCuboid3D::finalize(); }

// Detaching comes before deleting, so a dying point no longer reports back to this box. The
// pointers are cleared, which makes a second call, such as the destructor after an explicit
// finalize(), do nothing.
void GbCuboid3D::finalize()
{
    if (p1) {
        p1->removeObserver(this);
        p1->finalize();
        delete p1;
        p1 = nullptr;
    }
    if (p2) {
        p2->removeObserver(this);
        p2->finalize();
        delete p2;
        p2 = nullptr;
    }
}

// Takes over the new point, which must not be null. The previous point is only detached, not
// deleted, so a caller who wants to free it has to keep a pointer to it.
void GbCuboid3D::setPoint1(GbPoint3D *point1)
{
    if (p1) p1->removeObserver(this);
    p1 = point1;
    p1->addObserver(this);
    notifyObserversObjectChanged();
}

void GbCuboid3D::setPoint2(GbPoint3D *point2)
{
    if (p2) p2->removeObserver(this);
    p2 = point2;
    p2->addObserver(this);
    notifyObserversObjectChanged();
}

void GbCuboid3D::setPoints(GbPoint3D *point1, GbPoint3D *point2)
{
    // Both old points are detached before either new one is attached. That way setPoints(p2, p1),
    // which swaps the corners, leaves both observed.
    if (p1) p1->removeObserver(this);
    if (p2) p2->removeObserver(this);
    p1 = point1;
    p2 = point2;
    p1->addObserver(this);
    p2->addObserver(this);
    notifyObserversObjectChanged();
}

double GbCuboid3D::getX1Centroid() { return 0.5 * (p1->x1 + p2->x1); }
double GbCuboid3D::getX1Minimum() { return std::min(p1->x1, p2->x1); }
double GbCuboid3D::getX1Maximum() { return std::max(p1->x1, p2->x1); }
double GbCuboid3D::getX2Centroid() { return 0.5 * (p1->x2 + p2->x2); }
double GbCuboid3D::getX2Minimum() { return std::min(p1->x2, p2->x2); }
double GbCuboid3D::getX2Maximum() { return std::max(p1->x2, p2->x2); }
double GbCuboid3D::getX3Centroid() { return 0.5 * (p1->x3 + p2->x3); }
double GbCuboid3D::getX3Minimum() { return std::min(p1->x3, p2->x3); }
double GbCuboid3D::getX3Maximum() { return std::max(p1->x3, p2->x3); }

void GbCuboid3D::setCenterCoordinates(const double &x1, const double &x2, const double &x3)
{
    // Shifts by the distance between the wanted and the current centre: a box from 0 to 2 asked
    // for centre 5 moves by 5 - 1 = 4 and then spans 4 to 6.
    translate(x1 - getX1Centroid(), x2 - getX2Centroid(), x3 - getX3Centroid());
}

void GbCuboid3D::rotate(const double & /*rx1*/, const double & /*rx2*/, const double & /*rx3*/) {}

void GbCuboid3D::translate(const double &x1, const double &x2, const double &x3)
{
    p1->translate(x1, x2, x3);
    p2->translate(x1, x2, x3);
    notifyObserversObjectChanged();
}

// Stretches one axis about its centre; the corners need not be ordered.
static void scaleAxis(double &a, double &b, const double &s)
{
    // d is half the growth in length. For a = 4, b = 0 and s = 1.5 the length 4 becomes 6, so d =
    // 1; a is the upper end and moves to 5, b moves to -1, and the centre stays at 2.
    const double lower = std::min(a, b);
    const double d     = ((std::max(a, b) - lower) * s - (std::max(a, b) - lower)) * 0.5;
    if (a <= b) {
        a -= d;
        b += d;
    } else {
        a += d;
        b -= d;
    }
}

void GbCuboid3D::scale(const double &sx1, const double &sx2, const double &sx3)
{
    scaleAxis(p1->x1, p2->x1, sx1);
    scaleAxis(p1->x2, p2->x2, sx2);
    scaleAxis(p1->x3, p2->x3, sx3);
    // scaleAxis writes the coordinates through references, so no point has reported the change
    // yet. Notifying through the points also reaches other observers of a corner; this box hears
    // it in objectChanged and passes it on.
    p1->notifyObserversObjectChanged();
    p2->notifyObserversObjectChanged();
}

bool GbCuboid3D::isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p)
{
    // The box is widened by 1e-11 on every side, so points off a face by rounding alone still
    // count as inside. The margin is absolute and does not grow with the box.
    if (x1p < getX1Minimum() - 1.E-11) return false;
    if (x2p < getX2Minimum() - 1.E-11) return false;
    if (x3p < getX3Minimum() - 1.E-11) return false;
    if (x1p > getX1Maximum() + 1.E-11) return false;
    if (x2p > getX2Maximum() + 1.E-11) return false;
    if (x3p > getX3Maximum() + 1.E-11) return false;
    return true;
}

bool GbCuboid3D::isPointInGbObject3D(const double &x1p, const double &x2p, const double &x3p, bool &pointIsOnBoundary)
{
    pointIsOnBoundary = false;
    // Points outside leave with the flag still false. With a face at x1 = 1, a point at 1 + 5e-12
    // is inside and on the boundary.
    if (!isPointInGbObject3D(x1p, x2p, x3p)) return false;
    pointIsOnBoundary = std::fabs(x1p - getX1Minimum()) < 1.E-11 || std::fabs(x2p - getX2Minimum()) < 1.E-11 ||
                        std::fabs(x3p - getX3Minimum()) < 1.E-11 || std::fabs(x1p - getX1Maximum()) < 1.E-11 ||
                        std::fabs(x2p - getX2Maximum()) < 1.E-11 || std::fabs(x3p - getX3Maximum()) < 1.E-11;
    return true;
}

bool GbCuboid3D::isCellInsideGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                        const double &x2b, const double &x3b)
{
    // Only the lower cell corner is held against the minimum and the upper against the maximum,
    // which is enough as long as x1a <= x1b and likewise on the other axes.
    return getX1Minimum() - 1.E-11 <= x1a && getX2Minimum() - 1.E-11 <= x2a && getX3Minimum() - 1.E-11 <= x3a &&
           x1b <= getX1Maximum() + 1.E-11 && x2b <= getX2Maximum() + 1.E-11 && x3b <= getX3Maximum() + 1.E-11;
}

bool GbCuboid3D::isCellCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a, const double &x1b,
                                         const double &x2b, const double &x3b)
{
    if (isCellInsideGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b)) return false;
    return isCellInsideOrCuttingGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b);
}

bool GbCuboid3D::isCellInsideOrCuttingGbObject3D(const double &x1a, const double &x2a, const double &x3a,
                                                 const double &x1b, const double &x2b, const double &x3b)
{
    // Two intervals overlap when their centres are no farther apart than half the sum of their
    // lengths. Box 0 to 2 and cell 1.5 to 2.5: distance 1 <= 0.5 * (1 + 2) = 1.5, so they overlap.
    // Cell 3 to 4: 2.5 > 1.5, so they do not. One separated axis rules the cell out.
    if (std::fabs(getX1Centroid() - 0.5 * (x1a + x1b)) >
        0.5 * (std::fabs(x1b - x1a) + (getX1Maximum() - getX1Minimum())) + 1.E-11)
        return false;
    if (std::fabs(getX2Centroid() - 0.5 * (x2a + x2b)) >
        0.5 * (std::fabs(x2b - x2a) + (getX2Maximum() - getX2Minimum())) + 1.E-11)
        return false;
    if (std::fabs(getX3Centroid() - 0.5 * (x3a + x3b)) >
        0.5 * (std::fabs(x3b - x3a) + (getX3Maximum() - getX3Minimum())) + 1.E-11)
        return false;
    return true;
}

double GbCuboid3D::getCellVolumeInsideGbObject3D(const double &x1a, const double &x2a, const double &x3a,
                                                 const double &x1b, const double &x2b, const double &x3b)
{
    // Cells inside and cells apart are settled without clipping, so a box is allocated only for
    // cells that cut. A box from 0 to 2 and a cell from 1 to 3 on all axes share 1 to 2, a volume
    // of 1.
    if (isCellInsideGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b)) return (x1b - x1a) * (x2b - x2a) * (x3b - x3a);
    if (!isCellCuttingGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b)) return 0.0;

    GbCuboid3D *overlap = GbSystem3D::clipRectangle3D(*p1, *p2, x1a, x2a, x3a, x1b, x2b, x3b);
    if (!overlap) return 0.0;
    const double volume = overlap->getLengthX1() * overlap->getLengthX2() * overlap->getLengthX3();
    overlap->finalize();
    delete overlap;
    return volume;
}

GbPoint3D *GbCuboid3D::calculateInterSectionPoint3D(GbPoint3D & /*point1*/, GbPoint3D & /*point2*/)
{
    throw UbException(__FILE__, __LINE__,
                      "GbPoint3D *GbCuboid3D::calculateInterSectionPoint3D(GbPoint3D &, GbPoint3D &)",
                      "not correct implemented");
}

GbLine3D *GbCuboid3D::createClippedLine3D(GbPoint3D &point1, GbPoint3D &point2)
{
    return GbSystem3D::createClipLine3D(point1, point2, p1->x1, p1->x2, p1->x3, p2->x1, p2->x2, p2->x3);
}

std::vector<GbTriangle3D *> GbCuboid3D::getSurfaceTriangleSet()
{
    const double mn[3] = { getX1Minimum(), getX2Minimum(), getX3Minimum() };
    const double mx[3] = { getX1Maximum(), getX2Maximum(), getX3Maximum() };
    const double c[3]  = { getX1Centroid(), getX2Centroid(), getX3Centroid() };

    // corners 0-7, then face centres B, T, W, E, S, N
    enum { B = 8, T, W, E, S, N };
    const double pts[14][3]      = { { mn[0], mn[1], mn[2] }, { mx[0], mn[1], mn[2] }, { mx[0], mx[1], mn[2] },
                                     { mn[0], mx[1], mn[2] }, { mn[0], mn[1], mx[2] }, { mx[0], mn[1], mx[2] },
                                     { mx[0], mx[1], mx[2] }, { mn[0], mx[1], mx[2] }, { c[0], c[1], mn[2] },
                                     { c[0], c[1], mx[2] },   { mn[0], c[1], c[2] },   { mx[0], c[1], c[2] },
                                     { c[0], mn[1], c[2] },   { c[0], mx[1], c[2] } };
    // The vertex order sets the normal. In a unit cube { 1, 0, B } runs through (1,0,0), (0,0,0)
    // and (0.5,0.5,0); the cross product of its edges points to -x3, out of the box. Swapping two
    // indices would turn it inward.
    static const int tris[24][3] = {
        { 1, B, 2 }, { 1, 0, B }, { 2, B, 3 }, { 0, 3, B }, // x3 = min
        { 4, 5, T }, { 5, 6, T }, { 4, T, 7 }, { T, 6, 7 }, // x3 = max
        { 3, 0, W }, { 3, W, 7 }, { 7, W, 4 }, { W, 0, 4 }, // x1 = min
        { 1, 2, E }, { E, 2, 6 }, { 1, E, 5 }, { E, 6, 5 }, // x1 = max
        { 2, 3, N }, { 2, N, 6 }, { 6, N, 7 }, { N, 3, 7 }, // x2 = max
        { 0, 1, S }, { S, 1, 5 }, { 0, S, 4 }, { S, 5, 4 }  // x2 = min
    };

    std::vector<GbTriangle3D *> triangles;
    triangles.reserve(24);
    for (const auto &t : tris) {
        auto point = [&](int i) { return new GbPoint3D(pts[i][0], pts[i][1], pts[i][2]); };
        triangles.push_back(new GbTriangle3D(point(t[0]), point(t[1]), point(t[2])));
    }
    return triangles;
}

void GbCuboid3D::addSurfaceTriangleSet(std::vector<UbTupleFloat3> &nodes, std::vector<UbTupleInt3> &triangles)
{
    const float x1min = static_cast<float>(getX1Minimum());
    const float x2min = static_cast<float>(getX2Minimum());
    const float x3min = static_cast<float>(getX3Minimum());
    const float x1max = static_cast<float>(getX1Maximum());
    const float x2max = static_cast<float>(getX2Maximum());
    const float x3max = static_cast<float>(getX3Maximum());

    // Index of the first node added here. With 5 nodes already in the list, the triangle { 0, 1, 2
    // } is stored as 5, 6, 7.
    const int n = static_cast<int>(nodes.size());
    nodes.emplace_back(x1min, x2min, x3min);
    nodes.emplace_back(x1max, x2min, x3min);
    nodes.emplace_back(x1max, x2max, x3min);
    nodes.emplace_back(x1min, x2max, x3min);
    nodes.emplace_back(x1min, x2min, x3max);
    nodes.emplace_back(x1max, x2min, x3max);
    nodes.emplace_back(x1max, x2max, x3max);
    nodes.emplace_back(x1min, x2max, x3max);

    static const int tris[12][3] = { { 0, 1, 2 }, { 0, 2, 3 }, { 4, 5, 6 }, { 4, 6, 7 }, { 0, 3, 7 }, { 0, 7, 4 },
                                     { 1, 2, 6 }, { 1, 6, 5 }, { 3, 2, 7 }, { 2, 7, 6 }, { 0, 1, 5 }, { 0, 5, 4 } };
    for (const auto &t : tris) triangles.emplace_back(n + t[0], n + t[1], n + t[2]);
}

double GbCuboid3D::getIntersectionRaytraceFactor(const double &x1, const double &x2, const double &x3,
                                                 const double &rx1, const double &rx2, const double &rx3)
{
    const double origin[3] = { x1, x2, x3 };
    const double dir[3]    = { rx1, rx2, rx3 };
    const double mn[3]     = { getX1Minimum(), getX2Minimum(), getX3Minimum() };
    const double mx[3]     = { getX1Maximum(), getX2Maximum(), getX3Maximum() };

    bool inside = true;
    double candidate[3];
    bool middle[3];
    // On each axis the ray can enter only through the face on the origin's side; an axis whose
    // interval already contains the origin offers no such face.
    for (int i = 0; i < 3; ++i) {
        middle[i] = false;
        if (origin[i] < mn[i]) {
            candidate[i] = mn[i];
            inside       = false;
        } else if (origin[i] > mx[i]) {
            candidate[i] = mx[i];
            inside       = false;
        } else {
            candidate[i] = 0.0;
            middle[i]    = true;
        }
    }
    if (inside) return 0.0;

    double t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = (!middle[i] && std::fabs(dir[i]) > 1.E-10) ? (candidate[i] - origin[i]) / dir[i] : -1.0;

    // The ray is in the box only after crossing the last of these planes, hence the largest
    // factor. For the unit cube, origin (-1, -1, 0.5) and direction (2, 3, 0) give 0.5 and 1/3; at
    // 0.5 the ray has x2 = 0.5, within the face, so 0.5 is returned.
    int plane = 0;
    if (t[1] > t[plane]) plane = 1;
    if (t[2] > t[plane]) plane = 2;

    if (t[plane] < -1.E-10) return -1.0;

    for (int j = 0; j < 3; ++j) {
        if (j == plane) continue;
        const double c = origin[j] + t[plane] * dir[j];
        if (c < mn[j] || c > mx[j]) return -1.0;
    }
    return t[plane];
}

std::string GbCuboid3D::toString()
{
    std::stringstream ss;
    ss << "GbCuboid3D[";
    ss << "p1=" << p1->toString();
    ss << ", p2=" << p2->toString();
    ss << "]";
    return ss.str();
}

GbObject3DCreator *GbCuboid3D::getCreator() { return GbCuboid3DCreator::getInstance(); }

void GbCuboid3D::write(UbFileOutput *out)
{
    out->writeString(getCreator()->getTypeID());
    p1->write(out);
    p2->write(out);
}

void GbCuboid3D::read(UbFileInput *in)
{
    // Both points are read completely before the old ones are given up. The string ahead of each
    // point is read only to move past it.
    auto *point1 = new GbPoint3D;
    in->readString();
    point1->read(in);
    auto *point2 = new GbPoint3D;
    in->readString();
    point2->read(in);

    // release the points held before
    finalize();
    p1 = point1;
    p2 = point2;
    p1->addObserver(this);
    p2->addObserver(this);
}

void GbCuboid3D::objectChanged(UbObservable *changedObject)
{
    auto *point = dynamic_cast<GbPoint3D *>(changedObject);
    if (!point || (point != p1 && point != p2)) return;
    notifyObserversObjectChanged();
}

void GbCuboid3D::objectWillBeDeleted(UbObservable *objectForDeletion)
{
    // The point is being deleted elsewhere; forgetting it keeps finalize() from deleting it a
    // second time.
    if (p1 && objectForDeletion == static_cast<UbObservable *>(p1)) p1 = nullptr;
    if (p2 && objectForDeletion == static_cast<UbObservable *>(p2)) p2 = nullptr;
}
