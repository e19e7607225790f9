/*
 * Keeps a triangulated surface as lists of nodes, edges and triangles, which the destructor
 * releases together with their contents. The nodes give a cached bounding box, while area, volume,
 * centre of gravity and inertia are summed over the triangles. A point test first checks a widened
 * box and then, depending on ptInObjTest, counts ray crossings or compares half spaces. The ray
 * path runs from InPolyhedron through BoxTest and SegTriInt to small sign tests that answer with
 * one-character codes. Volume and half-space results rely on triangles whose normals point
 * outwards, and the crossing count on a closed surface.
 */
#include "numerics/geometry3d/GbTriangularMesh3D.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <unordered_set>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInput.h"
#include "basics/utilities/UbFileOutput.h"
#include "basics/utilities/UbMath.h"
#include "basics/utilities/UbSystem.h"
#include "basics/writer/WbWriter.h"
#include "numerics/geometry3d/CoordinateTransformation3D.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "numerics/geometry3d/creator/GbTriangularMesh3DCreator.h"

GbTriangularMesh3D::GbTriangularMesh3D()
{
    name      = "new GbMesh";
    nodes     = new std::vector<GbPoint3D *>;
    edges     = new std::vector<GbLine3D *>;
    triangles = new std::vector<GbTriangle3D *>;
}

// The mesh keeps the vectors themselves, and its destructor deletes them, so they must come from
// new and must not be released by the caller. The checks run before anything is stored: after an
// exception the caller still owns both.
GbTriangularMesh3D::GbTriangularMesh3D(std::string meshName, std::vector<GbPoint3D *> *points,
                                       std::vector<GbTriangle3D *> *tris)
{
    if (meshName.empty()) throw UbException(UB_EXARGS, "no name specified");
    if (!points) throw UbException(UB_EXARGS, "no nodes specified");
    if (!tris) throw UbException(UB_EXARGS, "no triangles specified");
    name      = meshName;
    nodes     = points;
    triangles = tris;
    edges     = new std::vector<GbLine3D *>;
}

// Takes over the triangles but not the vector tris, which stays with the caller. Entries of
// triangles that were dropped for lack of area are set to null in it; the remaining ones point to
// objects that now belong to the mesh.
GbTriangularMesh3D::GbTriangularMesh3D(std::string meshName, std::vector<GbTriangle3D *> *tris)
{
    std::cout << "Das Teil erzeugt seinen KnotenVector aus den Dreiecken ..." << std::endl;
    std::cout << " Es sollte deleteRedundantNodes() aufgerufen werden " << std::endl;
    if (meshName.empty()) throw UbException(UB_EXARGS, "no name specified");
    if (!tris) throw UbException(UB_EXARGS, "no triangles specified");
    name      = meshName;
    nodes     = new std::vector<GbPoint3D *>;
    triangles = new std::vector<GbTriangle3D *>;
    edges     = new std::vector<GbLine3D *>;

    // corners of kept triangles, each object once (shared corners must not be deleted twice)
    std::unordered_set<GbPoint3D *> listed;
    // Dropped triangles are only noted in this pass. Their corners can be judged once all kept
    // triangles are known, because a later one may still use them.
    std::vector<std::size_t> dropped;
    for (std::size_t i = 0; i < tris->size(); ++i) {
        GbTriangle3D *t = (*tris)[i];
        if (!t) continue;
        if (std::fabs(t->getArea()) < 1e-11) {
            dropped.push_back(i);
            continue;
        }
        triangles->push_back(t);
        for (int k = 0; k < 3; ++k) {
            GbPoint3D *p = t->getPoint(k);
            if (p && listed.insert(p).second) nodes->push_back(p);
        }
    }
    // a dropped triangle's corners go with it unless a kept triangle uses them
    std::unordered_set<GbPoint3D *> deleted;
    for (std::size_t i : dropped) {
        GbTriangle3D *t = (*tris)[i];
        for (int k = 0; k < 3; ++k) {
            GbPoint3D *p = t->getPoint(k);
            if (!p || listed.count(p) || !deleted.insert(p).second) continue;
            delete p; // the triangle is told and forgets the corner
        }
        // The destructor deregisters the triangle from corners that live on in kept triangles, so
        // these do not notify a deleted object later.
        delete t;
        (*tris)[i] = nullptr;
    }
}

// Takes over all three vectors and their contents under the same ownership rule as the constructor
// without edges. The lists are not checked against each other.
GbTriangularMesh3D::GbTriangularMesh3D(std::string meshName, std::vector<GbPoint3D *> *points,
                                       std::vector<GbLine3D *> *lines, std::vector<GbTriangle3D *> *tris)
{
    if (meshName.empty()) throw UbException(UB_EXARGS, "no name specified");
    if (!points) throw UbException(UB_EXARGS, "no nodes specified");
    if (!tris) throw UbException(UB_EXARGS, "no triangles specified");
    if (!lines) throw UbException(UB_EXARGS, "no edges specified");
    name      = meshName;
    nodes     = points;
    edges     = lines;
    triangles = tris;
}

GbTriangularMesh3D::~GbTriangularMesh3D()
{
    // edges only observe their points: release them first, then points before triangles
    if (edges) {
        for (GbLine3D *e : *edges) delete e;
        delete edges;
    }
    if (nodes) {
        // The set guards against a point that is listed twice, which would otherwise be deleted
        // twice.
        std::unordered_set<GbPoint3D *> deleted;
        for (GbPoint3D *p : *nodes)
            if (p && deleted.insert(p).second) delete p;
        delete nodes;
    }
    if (triangles) {
        // Deleted points have cleared their slots in the triangles by now, so each triangle
        // destructor deregisters only from corners that still exist.
        for (GbTriangle3D *t : *triangles) delete t;
        delete triangles;
    }
}

GbTriangularMesh3D *GbTriangularMesh3D::clone() { throw UbException(UB_EXARGS, "not implemented"); }

// Throws, unlike the finalize of a single triangle; the contents of a mesh are released by its
// destructor.
void GbTriangularMesh3D::finalize() { throw UbException("GbTriangularMesh3D::finalize() - toDo"); }

GbObject3DCreator *GbTriangularMesh3D::getCreator() { return GbTriangularMesh3DCreator::getInstance(); }

std::string GbTriangularMesh3D::toString()
{
    std::stringstream ss;
    ss << "GbTriangularMesh3D[";
    ss << triangles->size() << "-Triangles, " << nodes->size() << "-Nodes, " << edges->size() << "-Edges" << std::endl;
    ss << "]";
    return ss.str();
}

// ---------------------------------------------------------------------------------------------
// extent

void GbTriangularMesh3D::calculateValues()
{
    // Without nodes the extent collapses to zero instead of staying undefined.
    if (nodes->empty()) {
        x1min = x1max = x2min = x2max = x3min = x3max = 0.0;
    } else {
        // The first node seeds all six bounds and must not be null; later null entries are
        // skipped.
        GbPoint3D *p0 = (*nodes)[0];
        x1min = x1max = p0->getX1Coordinate();
        x2min = x2max = p0->getX2Coordinate();
        x3min = x3max = p0->getX3Coordinate();
        for (std::size_t i = 1; i < nodes->size(); ++i) {
            GbPoint3D *p = (*nodes)[i];
            if (!p) continue;
            const double x1 = p->getX1Coordinate(), x2 = p->getX2Coordinate(), x3 = p->getX3Coordinate();
            if (x1 < x1min) x1min = x1;
            if (x1 > x1max) x1max = x1;
            if (x2 < x2min) x2min = x2;
            if (x2 > x2max) x2max = x2;
            if (x3 < x3min) x3min = x3;
            if (x3 > x3max) x3max = x3;
        }
    }
    valuesConsistent = true;
}

double GbTriangularMesh3D::getX1Centroid()
{
    if (!valuesConsistent) calculateValues();
    // This is the middle of the bounding box, not the centre of gravity: with x1 between 0 and 4
    // it is 2, however the nodes are spread. calculateCenterOfGravity weighs by volume.
    return 0.5 * (x1min + x1max);
}
double GbTriangularMesh3D::getX1Minimum()
{
    if (!valuesConsistent) calculateValues();
    return x1min;
}
double GbTriangularMesh3D::getX1Maximum()
{
    if (!valuesConsistent) calculateValues();
    return x1max;
}
double GbTriangularMesh3D::getX2Centroid()
{
    if (!valuesConsistent) calculateValues();
    return 0.5 * (x2min + x2max);
}
double GbTriangularMesh3D::getX2Minimum()
{
    if (!valuesConsistent) calculateValues();
    return x2min;
}
double GbTriangularMesh3D::getX2Maximum()
{
    if (!valuesConsistent) calculateValues();
    return x2max;
}
double GbTriangularMesh3D::getX3Centroid()
{
    if (!valuesConsistent) calculateValues();
    return 0.5 * (x3min + x3max);
}
double GbTriangularMesh3D::getX3Minimum()
{
    if (!valuesConsistent) calculateValues();
    return x3min;
}
double GbTriangularMesh3D::getX3Maximum()
{
    if (!valuesConsistent) calculateValues();
    return x3max;
}

// ---------------------------------------------------------------------------------------------
// transformations

void GbTriangularMesh3D::translate(const double &x1, const double &x2, const double &x3)
{
    // Moves the listed nodes only; the triangles share these point objects and are told of the
    // change. A node listed twice would be moved twice, and a corner missing from the list would
    // stay behind.
    for (GbPoint3D *p : *nodes) {
        if (!p) continue;
        p->setCoordinates(p->getX1Coordinate() + x1, p->getX2Coordinate(), p->getX3Coordinate());
        p->setCoordinates(p->getX1Coordinate(), p->getX2Coordinate() + x2, p->getX3Coordinate());
        p->setCoordinates(p->getX1Coordinate(), p->getX2Coordinate(), p->getX3Coordinate() + x3);
    }
    valuesConsistent = false;
}

// Turns the mesh about the centre of its bounding box. That centre can differ after a rotation, so
// successive calls may turn about different points.
void GbTriangularMesh3D::rotate(const double &alpha, const double &beta, const double &gamma)
{
    if (!valuesConsistent) calculateValues();
    const double c1 = getX1Centroid(), c2 = getX2Centroid(), c3 = getX3Centroid();
    // Both transformations share the origin. t0 has zero angles and turns a node into its offset
    // from the centre; the way back through t1 brings in the angles.
    const CoordinateTransformation3D t0(c1, c2, c3, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0);
    const CoordinateTransformation3D t1(c1, c2, c3, 1.0, 1.0, 1.0, alpha, beta, gamma);
    for (GbPoint3D *p : *nodes) {
        if (!p) continue;
        const double x = p->getX1Coordinate(), y = p->getX2Coordinate(), z = p->getX3Coordinate();
        const double u = t0.transformForwardToX1Coordinate(x, y, z);
        const double v = t0.transformForwardToX2Coordinate(x, y, z);
        const double w = t0.transformForwardToX3Coordinate(x, y, z);
        p->setCoordinates(t1.transformBackwardToX1Coordinate(u, v, w), t1.transformBackwardToX2Coordinate(u, v, w),
                          t1.transformBackwardToX3Coordinate(u, v, w));
    }
    // Nothing in this method clears valuesConsistent, so the getters would keep returning the old
    // box without this direct call.
    calculateValues();
}

// Merges nodes that compare equal: the earliest entry survives, triangles on the others are
// redirected to it, and the others are deleted. Two triangles that share an edge but have their
// own corners go from 6 nodes to 4. Every pair is compared, so the time grows with the square of
// the node count. No triangle is removed, even if its corners fall together.
void GbTriangularMesh3D::deleteRedundantNodes()
{
    // every triangle that uses a point object (a corner object may be shared)
    std::map<GbPoint3D *, std::vector<GbTriangle3D *>> users;
    for (GbTriangle3D *t : *triangles)
        for (int k = 0; k < 3; ++k) users[t->getPoint(k)].push_back(t);

    std::cout << "Nodes before deleting redundant:" << nodes->size() << std::endl;

    for (std::size_t j = 0; j < nodes->size(); ++j) {
        GbPoint3D *a = (*nodes)[j];
        if (!a) continue;
        for (std::size_t k = j + 1; k < nodes->size(); ++k) {
            GbPoint3D *b = (*nodes)[k];
            // The same object listed again must lose its second entry without a delete, because
            // the entry at j still needs it.
            if (!b || b == a || !a->equals(b)) {
                if (b == a) (*nodes)[k] = nullptr; // listed twice: keep one entry
                continue;
            }
            // A duplicate that belongs to no triangle stops the method here, after earlier
            // duplicates may already have been merged.
            auto it = users.find(b);
            if (it == users.end()) throw UbException(UB_EXARGS, "triangle not found");
            for (GbTriangle3D *t : it->second) {
                // A triangle that uses b for two corners appears twice in the user list, and each
                // pass redirects the first corner still pointing to b.
                int corner = -1;
                for (int c = 0; c < 3; ++c)
                    if (t->getPoint(c) == b) {
                        corner = c;
                        break;
                    }
                if (corner < 0) throw UbException(UB_EXARGS, "node should be there");
                // setPoint also ends the triangle's observation of b, which has to happen before b
                // is deleted below.
                t->setPoint(a, corner);
                // users[a] may add a key, but insertion into a std::map leaves the iterator it
                // valid, and since a is not b, the list being walked does not grow.
                users[a].push_back(t);
            }
            users.erase(b);
            delete b;
            (*nodes)[k] = nullptr;
        }
    }

    // Null entries are squeezed out with the order kept. The swap changes the contents of the
    // vector and leaves the nodes pointer itself as it was.
    std::vector<GbPoint3D *> kept;
    for (GbPoint3D *p : *nodes)
        if (p) kept.push_back(p);
    nodes->swap(kept);

    std::cout << "Nodes after deleting redundant:" << nodes->size() << std::endl;

    // Final check that each remaining node is the corner of some triangle. A loose node therefore
    // raises an exception, although the merging is already complete by then.
    std::set<GbPoint3D *> used;
    for (GbTriangle3D *t : *triangles)
        for (int k = 0; k < 3; ++k) used.insert(t->getPoint(k));
    for (GbPoint3D *p : *nodes) {
        if (!p) throw UbException(UB_EXARGS, "sollte kein NULL pointer sein ...");
        if (!used.count(p)) throw UbException(UB_EXARGS, "triangle not found");
    }
    valuesConsistent = false;
}

// ---------------------------------------------------------------------------------------------
// mass properties

namespace
{
// Tetrahedron between the coordinate origin and the three corners of a triangle. Summed with their
// signs over a closed surface, these tetrahedra fill the enclosed body.
struct Tet {
    double x1, y1, z1, x2, y2, z2, x3, y3, z3;
    // Determinant of the corners, six times the signed volume: (1,0,0), (0,1,0), (0,0,1) gives 1,
    // which means a volume of 1/6. Swapping two corners changes the sign.
    double J() const { return x1 * (y2 * z3 - z2 * y3) + y1 * (z2 * x3 - x2 * z3) + z1 * (x2 * y3 - y2 * x3); }
};

Tet tetOf(GbTriangle3D *t)
{
    GbPoint3D *a = t->getPoint(0), *b = t->getPoint(1), *c = t->getPoint(2);
    return Tet{ a->getX1Coordinate(), a->getX2Coordinate(), a->getX3Coordinate(),
                b->getX1Coordinate(), b->getX2Coordinate(), b->getX3Coordinate(),
                c->getX1Coordinate(), c->getX2Coordinate(), c->getX3Coordinate() };
}
} // namespace

double GbTriangularMesh3D::getArea()
{
    double area = 0.0;
    for (GbTriangle3D *t : *triangles) area += t->getArea();
    return area;
}

double GbTriangularMesh3D::getVolume()
{
    double volume = 0.0;
    // Triangles facing the origin contribute negatively and cancel what lies between origin and
    // body. Outward normals give a positive total, inward ones a negative total; on an open
    // surface the result depends on where the origin lies.
    for (GbTriangle3D *t : *triangles) volume += tetOf(t).J() / 6.0;
    return volume;
}

UbTupleDouble3 GbTriangularMesh3D::calculateCenterOfGravity()
{
    double sumJ = 0.0, sx = 0.0, sy = 0.0, sz = 0.0;
    for (GbTriangle3D *t : *triangles) {
        const Tet c    = tetOf(t);
        const double J = c.J();
        sumJ += J;
        // The centroid of a tetrahedron is a quarter of its corner sum, as the origin adds
        // nothing, and its volume is J / 6; this explains the 24 below. For the corners (1,0,0),
        // (0,1,0), (0,0,1), sx = 1 and V = 1/6 give 0.25.
        sx += J * (c.x1 + c.x2 + c.x3);
        sy += J * (c.y1 + c.y2 + c.y3);
        sz += J * (c.z1 + c.z2 + c.z3);
    }
    const double V = sumJ / 6.0;
    // Reversed orientation flips both numerator and V, so the centre comes out the same. The
    // volume must not be zero.
    return makeUbTuple(sx / (24.0 * V), sy / (24.0 * V), sz / (24.0 * V));
}

// Integrates about the coordinate origin for the constant density rhoP and then shifts the result
// to the centre of gravity. The tuple is ordered I11, I22, I33, I12, I23, I13, and the values are
// printed as well.
UbTupleDouble6 GbTriangularMesh3D::calculateMomentOfInertia(double rhoP)
{
    const double V           = getVolume();
    const UbTupleDouble3 cog = calculateCenterOfGravity();
    const double c1 = val<1>(cog), c2 = val<2>(cog), c3 = val<3>(cog);
    double I11 = 0.0, I22 = 0.0, I33 = 0.0, I12 = 0.0, I23 = 0.0, I13 = 0.0;
    for (GbTriangle3D *t : *triangles) {
        const Tet c      = tetOf(t);
        const double J   = c.J();
        // J * Sx / 60 is the integral of x squared over the tetrahedron, and J * Pxy / 120 that of
        // x times y. For the corners (1,0,0), (0,1,0), (0,0,1) these are 1/60 and 1/120.
        const double Sx  = c.x1 * c.x1 + c.x2 * c.x2 + c.x3 * c.x3 + c.x1 * c.x2 + c.x1 * c.x3 + c.x2 * c.x3;
        const double Sy  = c.y1 * c.y1 + c.y2 * c.y2 + c.y3 * c.y3 + c.y1 * c.y2 + c.y1 * c.y3 + c.y2 * c.y3;
        const double Sz  = c.z1 * c.z1 + c.z2 * c.z2 + c.z3 * c.z3 + c.z1 * c.z2 + c.z1 * c.z3 + c.z2 * c.z3;
        const double Pxy = 2.0 * (c.x1 * c.y1 + c.x2 * c.y2 + c.x3 * c.y3) + c.x1 * c.y2 + c.x1 * c.y3 + c.x2 * c.y1 +
                           c.x2 * c.y3 + c.x3 * c.y1 + c.x3 * c.y2;
        const double Pyz = 2.0 * (c.y1 * c.z1 + c.y2 * c.z2 + c.y3 * c.z3) + c.y1 * c.z2 + c.y1 * c.z3 + c.y2 * c.z1 +
                           c.y2 * c.z3 + c.y3 * c.z1 + c.y3 * c.z2;
        const double Pxz = 2.0 * (c.x1 * c.z1 + c.x2 * c.z2 + c.x3 * c.z3) + c.x1 * c.z2 + c.x1 * c.z3 + c.x2 * c.z1 +
                           c.x2 * c.z3 + c.x3 * c.z1 + c.x3 * c.z2;
        I11 += rhoP * J * (Sy + Sz) / 60.0;
        I22 += rhoP * J * (Sx + Sz) / 60.0;
        I33 += rhoP * J * (Sx + Sy) / 60.0;
        // The mixed terms are stored with a negative sign, as entries of the inertia tensor. That
        // is why the shift below subtracts from the diagonal but adds to these.
        I12 -= rhoP * J * Pxy / 120.0;
        I23 -= rhoP * J * Pyz / 120.0;
        I13 -= rhoP * J * Pxz / 120.0;
    }
    const double m = rhoP * V;
    // Parallel axis theorem. For the same tetrahedron with density 1, I11 is 2/60 about the
    // origin; the mass 1/6 times (0.0625 + 0.0625) takes off 1/48 and leaves 0.0125.
    I11 -= m * (c2 * c2 + c3 * c3);
    I22 -= m * (c1 * c1 + c3 * c3);
    I33 -= m * (c1 * c1 + c2 * c2);
    I12 += m * c1 * c2;
    I23 += m * c2 * c3;
    I13 += m * c1 * c3;
    std::cout << "Volume:" << V << "\n Traegheitsmomente:\n";
    std::cout << " top11:" << I11 << " top22:" << I22 << " top33:" << I33 << std::endl;
    std::cout << " top12:" << I12 << " top23:" << I23 << " top13:" << I13 << std::endl;
    return makeUbTuple(I11, I22, I33, I12, I23, I13);
}

// ---------------------------------------------------------------------------------------------
// refused operations

double GbTriangularMesh3D::getVolumeForRectangle(GbPoint3D *, GbPoint3D *)
{
    throw UbException(UB_EXARGS, "not yet implemented");
}
std::vector<GbTriangle3D *> GbTriangularMesh3D::getTrianglesForRectangle(GbPoint3D *, GbPoint3D *)
{
    throw UbException(UB_EXARGS, "not yet implemented");
}
std::vector<GbPoint3D *> GbTriangularMesh3D::getNodesForRectangle(GbPoint3D *, GbPoint3D *)
{
    throw UbException(UB_EXARGS, "not implemented");
}
UbTupleDouble2 GbTriangularMesh3D::getX3RangeForRectangle(GbPoint3D *, GbPoint3D *)
{
    throw UbException(UB_EXARGS, "not implemented");
}
double GbTriangularMesh3D::getX3MinimumForRectangle(GbPoint3D *, GbPoint3D *)
{
    throw UbException(UB_EXARGS, "not implemented");
}
double GbTriangularMesh3D::getX3MaximumForRectangle(GbPoint3D *, GbPoint3D *)
{
    throw UbException(UB_EXARGS, "not implemented");
}
bool GbTriangularMesh3D::isPointInGbObject3D(const double &, const double &, const double &, bool &)
{
    // Only the variant with the boundary flag is refused; the one with three coordinates works.
    throw UbException(UB_EXARGS, "not implemented");
}
GbLine3D *GbTriangularMesh3D::createClippedLine3D(GbPoint3D &, GbPoint3D &)
{
    throw UbException(UB_EXARGS, "not implemented");
}

void GbTriangularMesh3D::write(UbFileOutput *)
{
    // Prints a notice and returns normally, in contrast to the operations above that throw. The
    // output receives nothing, and read likewise leaves the mesh unchanged.
    std::cout << "GbTriangularMesh3D::write - sorry not implemented" << std::endl;
}
void GbTriangularMesh3D::read(UbFileInput *)
{
    std::cout << "GbTriangularMesh3D::read  - sorry not implemented" << std::endl;
}

// ---------------------------------------------------------------------------------------------
// surface

std::vector<GbTriangle3D *> GbTriangularMesh3D::getSurfaceTriangleSet()
{
    // The result is independent of the mesh: the caller owns the triangles and their corners.
    // Corners shared in the mesh become separate points, three for each triangle.
    std::vector<GbTriangle3D *> result;
    result.reserve(triangles->size());
    for (GbTriangle3D *t : *triangles)
        result.push_back(new GbTriangle3D(new GbPoint3D(t->getPoint(0)), new GbPoint3D(t->getPoint(1)),
                                          new GbPoint3D(t->getPoint(2))));
    return result;
}

// Corners are written per triangle without sharing, so the points can be numbered without a
// lookup. Coordinates are narrowed to float.
void GbTriangularMesh3D::writeMesh(std::string filename, WbWriter *writer, bool writeNormals)
{
    const std::size_t N = triangles->size();
    std::vector<UbTupleFloat3> pts;
    std::vector<UbTupleInt3> tris;
    pts.reserve(3 * N);
    tris.reserve(N);
    for (std::size_t i = 0; i < N; ++i) {
        GbTriangle3D *t = (*triangles)[i];
        for (int k = 0; k < 3; ++k) {
            GbPoint3D *p = t->getPoint(k);
            pts.push_back(makeUbTuple(static_cast<float>(p->getX1Coordinate()),
                                      static_cast<float>(p->getX2Coordinate()),
                                      static_cast<float>(p->getX3Coordinate())));
        }
        // Indices start at 0: triangle 2 uses the points 6, 7 and 8.
        const int b = static_cast<int>(3 * i);
        tris.push_back(makeUbTuple(b, b + 1, b + 2));
    }
    writer->writeTriangles(filename, pts, tris);

    if (!writeNormals) return;
    std::vector<UbTupleFloat3> lineNodes;
    std::vector<UbTupleInt2> lines;
    lineNodes.reserve(2 * N);
    lines.reserve(N);
    for (std::size_t i = 0; i < N; ++i) {
        GbTriangle3D *t    = (*triangles)[i];
        const GbVector3D n = t->getNormal();
        const double c1 = t->getX1Centroid(), c2 = t->getX2Centroid(), c3 = t->getX3Centroid();
        // Each normal becomes a line from the centroid to the centroid plus the unit normal. Its
        // length is 1 whatever the triangle's size, so on a very fine mesh the lines look long.
        lineNodes.push_back(makeUbTuple(static_cast<float>(c1), static_cast<float>(c2), static_cast<float>(c3)));
        lineNodes.push_back(
            makeUbTuple(static_cast<float>(c1 + n[0]), static_cast<float>(c2 + n[1]), static_cast<float>(c3 + n[2])));
        const int b = static_cast<int>(2 * i);
        lines.push_back(makeUbTuple(b, b + 1));
    }
    // The normals go to a second output whose name is derived from the first, leaving the triangle
    // output free of lines.
    writer->writeLines(filename + "_normals", lineNodes, lines);
}

void GbTriangularMesh3D::writeAVSMesh(UbFileOutput *out, bool normals)
{
    std::cout << " - write_ucd (" << out->getFileName() << ") -> ";
    const int N = static_cast<int>(triangles->size());

    out->writeLine("# UCD-File created by GbTriangularMesh3D");
    // Normals add two points and one line cell per triangle: with N = 2 there are 10 points
    // instead of 6, and 4 cells instead of 2. These totals must match what the loops below write.
    out->writeInteger(normals ? 5 * N : 3 * N);
    out->writeInteger(normals ? 2 * N : N);
    out->writeInteger(0);
    out->writeInteger(0);
    out->writeInteger(0);
    out->writeLine();

    // Numbering starts at 1 and runs on from the corners into the normal points. The cell formulas
    // further down rely on this order, with all corners first.
    int number = 1;
    for (GbTriangle3D *t : *triangles)
        for (int k = 0; k < 3; ++k) {
            GbPoint3D *p = t->getPoint(k);
            out->writeInteger(number++);
            out->writeDouble(p->getX1Coordinate());
            out->writeDouble(p->getX2Coordinate());
            out->writeDouble(p->getX3Coordinate());
            out->writeLine();
        }
    if (normals)
        for (GbTriangle3D *t : *triangles) {
            const GbVector3D n = t->getNormal();
            const double c1 = t->getX1Centroid(), c2 = t->getX2Centroid(), c3 = t->getX3Centroid();
            out->writeInteger(number++);
            out->writeDouble(c1);
            out->writeDouble(c2);
            out->writeDouble(c3);
            out->writeLine();
            out->writeInteger(number++);
            out->writeDouble(c1 + n[0]);
            out->writeDouble(c2 + n[1]);
            out->writeDouble(c3 + n[2]);
            out->writeLine();
        }

    for (int i = 0; i < N; ++i) {
        out->writeInteger(i + 1);
        out->writeInteger(2);
        out->writeString("tri");
        out->writeInteger(3 * i + 1);
        out->writeInteger(3 * i + 2);
        out->writeInteger(3 * i + 3);
        out->writeLine();
    }
    if (normals)
        for (int i = 0; i < N; ++i) {
            // Line cells continue after the N triangle cells, and their points after the 3 * N
            // corners. For N = 2 and i = 1 this is cell 4 with the points 9 and 10.
            out->writeInteger(N + i + 1);
            out->writeInteger(2);
            out->writeString("line");
            out->writeInteger(3 * N + 2 * i + 1);
            out->writeInteger(3 * N + 2 * i + 2);
            out->writeLine();
        }
    std::cout << "done\n";
}

// ---------------------------------------------------------------------------------------------
// point tests

bool GbTriangularMesh3D::isPointInObject3DHalfSpace(const double &xp, const double &yp, const double &zp)
{
    // The point must lie behind the plane of every triangle, which describes the inside only for a
    // convex mesh with outward normals. An empty mesh rejects nothing and yields true.
    for (GbTriangle3D *t : *triangles) {
        const GbVector3D n = t->getNormal();
        GbPoint3D *p1      = t->getPoint(0);
        const double d     = n[0] * p1->getX1Coordinate() + n[1] * p1->getX2Coordinate() + n[2] * p1->getX3Coordinate();
        // The tolerance counts points on the surface as outside: for a face x1 = 1 with normal
        // (1,0,0), d is 1, and xp = 1 already returns false.
        if (n[0] * xp + n[1] * yp + n[2] * zp >= d - 1e-11) return false;
    }
    return true;
}

bool GbTriangularMesh3D::isPointInGbObject3D(const double &x1, const double &x2, const double &x3)
{
    // widened extent box (the cuboid test of the box, without building one)
    const double d1    = 0.01 * (getX1Maximum() - getX1Minimum());
    const double d2    = 0.01 * (getX2Maximum() - getX2Minimum());
    const double d3    = 0.01 * (getX3Maximum() - getX3Minimum());
    // Reading the fields directly is possible because the getters above have refreshed the cache.
    // An extent from 0 to 10 is widened to -0.1 to 10.1.
    const double lo[3] = { x1min - d1, x2min - d2, x3min - d3 };
    const double hi[3] = { x1max + d1, x2max + d2, x3max + d3 };
    const double p[3]  = { x1, x2, x3 };
    for (int a = 0; a < 3; ++a)
        if (p[a] < lo[a] - 1e-11 || p[a] > hi[a] + 1e-11) return false;

    const double diag = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                  (hi[2] - lo[2]) * (hi[2] - lo[2]));
    // Longer than the diagonal of the widened box, so a ray of this length ends outside the mesh
    // wherever it starts in the box. A diagonal of 17.3 gives 18 + 1 = 19.
    const int radius  = static_cast<int>(diag + 1.0) + 1;

    // Ray crossing also handles concave closed meshes; the half-space test is simpler but needs a
    // convex one. Other values of ptInObjTest are refused, though only for points that have passed
    // the box check.
    if (ptInObjTest == 0)
        return isPointInObject3DRayCrossing(x1, x2, x3, radius, 0, static_cast<int>(triangles->size()));
    if (ptInObjTest == 1) return isPointInObject3DHalfSpace(x1, x2, x3);
    throw UbException(UB_EXARGS, "no ptInObjTest");
}

bool GbTriangularMesh3D::isPointInObject3DRayCrossing(const double &xp, const double &yp, const double &zp, int radius,
                                                      int /*numVertices*/, int numTriangles)
{
    GbVector3D q(xp, yp, zp);
    return InPolyhedron(numTriangles, q, radius);
}

// Shoots a random ray from q and counts the triangles it pierces; an odd number means inside. From
// within a cube the ray crosses one face, from outside none or two. A ray that touches an edge, a
// corner or a triangle's plane edge-on cannot be counted reliably, so it is dropped for a new one,
// with at most F attempts.
bool GbTriangularMesh3D::InPolyhedron(int F, GbVector3D &q, int radius)
{
    if (F < 1) return false;
    GbVector3D r, p, ray;
    for (int k = 1; k <= F; ++k) {
        int crossings = 0;
        RandomRay(ray, radius);
        r               = q + ray;
        bool degenerate = false;
        for (int f = 0; f < F && !degenerate; ++f) {
            GbTriangle3D *T = (*triangles)[f];
            const char code = BoxTest(T, q, r) ? SegTriInt(T, q, r, p) : '0';
            switch (code) {
                case '0': break;
                case 'f': ++crossings; break;
                // Capital letters report an end point lying on the triangle itself. As r lies
                // outside the mesh, that point is q, so points on the surface count as inside
                // here, unlike in the half-space test.
                case 'V':
                case 'E':
                case 'F': return true;
                case 'p':
                case 'e':
                case 'v':
                case 'd': degenerate = true; break;
                default: throw UbException(UB_EXARGS, "Error");
            }
        }
        if (!degenerate) return (crossings % 2) == 1;
    }
    throw UbException(UB_EXARGS, "no ray without a degenerate hit after " + UbSystem::toString(F) + " rays");
}

void GbTriangularMesh3D::RandomRay(GbVector3D &ray, int radius)
{
    const double z = 2.0 * static_cast<double>(std::rand()) / 2147483647.0 - 1.0;
    const double t = 2.0 * UbMath::PI * static_cast<double>(std::rand()) / 2147483647.0;
    // w completes z to a unit vector: z = 0.6 gives w = 0.8, and 0.36 + 0.64 = 1. The result
    // therefore has the length radius for any angle t. No seed is set here, so the rays follow the
    // state of std::rand in the process.
    const double w = std::sqrt(1.0 - z * z);
    ray            = GbVector3D(w * std::cos(t) * radius, w * std::sin(t) * radius, z * radius);
}

// Cheap rejection: both end points lie beyond the same side of the triangle's box. True only means
// that a hit is possible. The strict comparisons keep segments that merely touch the box.
bool GbTriangularMesh3D::BoxTest(GbTriangle3D *T, GbVector3D &q, GbVector3D &r)
{
    const double mins[3] = { T->getX1Minimum(), T->getX2Minimum(), T->getX3Minimum() };
    const double maxs[3] = { T->getX1Maximum(), T->getX2Maximum(), T->getX3Maximum() };
    for (int a = 0; a < 3; ++a)
        if (mins[a] > q[a] && mins[a] > r[a]) return false;
    for (int a = 0; a < 3; ++a)
        if (maxs[a] < q[a] && maxs[a] < r[a]) return false;
    return true;
}

char GbTriangularMesh3D::SegTriInt(GbTriangle3D *T, GbVector3D &q, GbVector3D &r, GbVector3D &p)
{
    // m is the coordinate that the flat tests leave out. It is determined together with the plane
    // and handed on to InTri3D.
    int m           = -1;
    const char code = SegPlaneInt(T, q, r, p, &m);
    if (code == '0') return '0';
    if (code == 'q') return InTri3D(T, m, q);
    if (code == 'r') return InTri3D(T, m, r);
    if (code == 'p') return InPlane(T, m, q, r, p);
    // The segment passes through the plane between its ends; whether it does so within the
    // triangle is decided by volumes, without using the computed point p.
    if (code == '1') return SegTriCross(T, q, r);
    return code;
}

// Describes the plane as N * x = D and returns the index of the largest component of N. Leaving
// out that coordinate keeps the projected triangle as large as possible: for N = (0, 0.6, -0.8) it
// is index 2. Dropping a coordinate with component 0 would flatten the triangle to a line.
int GbTriangularMesh3D::PlaneCoeff(GbTriangle3D *T, GbVector3D &N, double *D)
{
    N              = T->getNormal();
    GbPoint3D *a   = T->getPoint(0);
    *D             = N[0] * a->getX1Coordinate() + N[1] * a->getX2Coordinate() + N[2] * a->getX3Coordinate();
    int m          = 0;
    double biggest = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double t = std::fabs(N[i]);
        if (t > biggest) {
            biggest = t;
            m       = i;
        }
    }
    return m;
}

char GbTriangularMesh3D::SegPlaneInt(GbTriangle3D *T, GbVector3D &q, GbVector3D &r, GbVector3D &p, int *m)
{
    GbVector3D N;
    double D            = 0.0;
    *m                  = PlaneCoeff(T, N, &D);
    // num is the distance from q to the plane along N, and denom the part of the segment along N.
    // With the plane x3 = 0, q at height 1 and r at height -1, num = -1 and denom = -2, so t = 0.5
    // and the code is '1'.
    double num          = D - q.Dot(N);
    const GbVector3D rq = r - q;
    const double denom  = rq.Dot(N);
    // Parallel segment: it lies either wholly in the plane or wholly beside it. Returning here
    // also avoids the division by zero.
    if (denom == 0.0) return num == 0.0 ? 'p' : '0';
    const double t = num / denom;
    p              = q + rq * t;
    if (t > 0.0 && t < 1.0) return '1';
    // num == 0 corresponds to t = 0 and num == denom to t = 1, so exactly one end point touches
    // the plane.
    if (num == 0.0) return 'q';
    if (num == denom) return 'r';
    return '0';
}

char GbTriangularMesh3D::InTri3D(GbTriangle3D *T, int m, GbVector3D &pp)
{
    GbVector3D Tp[3];
    GbVector3D projected;
    for (int k = 0; k < 3; ++k) {
        const GbVector3D corner(*T->getPoint(k));
        int j = 0;
        // The two remaining coordinates move up into slots 0 and 1: with m = 1 these are x1 and
        // x3. The projection may reverse the corners' sense of rotation, so InTri2D has to accept
        // both signs.
        for (int i = 0; i < 3; ++i)
            if (i != m) Tp[k][j++] = corner[i];
    }
    int j = 0;
    for (int i = 0; i < 3; ++i)
        if (i != m) projected[j++] = pp[i];
    return InTri2D(Tp, projected);
}

char GbTriangularMesh3D::InTri2D(GbVector3D Tp[3], GbVector3D &pp)
{
    // Each value tells on which side of an edge the point lies. For the corners (0,0), (1,0),
    // (0,1) and the point (0.25,0.25) they are 0.25, 0.5 and 0.25, all of one sign, so the result
    // is 'F'.
    const double area0 = AreaSign(pp, Tp[0], Tp[1]);
    const double area1 = AreaSign(pp, Tp[1], Tp[2]);
    const double area2 = AreaSign(pp, Tp[2], Tp[0]);

    if ((area0 == 0 && area1 > 0 && area2 > 0) || (area1 == 0 && area0 > 0 && area2 > 0) ||
        (area2 == 0 && area0 > 0 && area1 > 0))
        return 'E';
    if ((area0 == 0 && area1 < 0 && area2 < 0) || (area1 == 0 && area0 < 0 && area2 < 0) ||
        (area2 == 0 && area0 < 0 && area1 < 0))
        return 'E';
    if ((area0 > 0 && area1 > 0 && area2 > 0) || (area0 < 0 && area1 < 0 && area2 < 0)) return 'F';
    // Must precede the corner test below, whose condition three zeros would also meet.
    if (area0 == 0 && area1 == 0 && area2 == 0) return 'd'; // triangle without projected area
    if ((area0 == 0 && area1 == 0) || (area0 == 0 && area2 == 0) || (area1 == 0 && area2 == 0)) return 'V';
    // Mixed signs end up here, including a point on the extension of an edge, where one value is
    // zero and the other two differ in sign.
    return '0';
}

double GbTriangularMesh3D::AreaSign(GbVector3D &a, GbVector3D &b, GbVector3D &c)
{
    // Twice the signed area of a, b, c, positive when they run counterclockwise. Callers compare
    // it with exactly zero.
    return (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
}

// A segment within the plane of a triangle is reported as 'p' without further tests, which makes
// InPolyhedron draw a new ray.
char GbTriangularMesh3D::InPlane(GbTriangle3D *, int, GbVector3D &, GbVector3D &, GbVector3D &) { return 'p'; }

char GbTriangularMesh3D::SegTriCross(GbTriangle3D *T, GbVector3D &q, GbVector3D &r)
{
    GbVector3D A(*T->getPoint(0)), B(*T->getPoint(1)), C(*T->getPoint(2));
    // Each volume tells on which side of one edge the line from q to r passes. Equal signs all
    // round mean that it goes through the interior. SegPlaneInt has already made sure that q and r
    // lie on opposite sides of the plane.
    const double vol0 = VolumeSign(q, A, B, r);
    const double vol1 = VolumeSign(q, B, C, r);
    const double vol2 = VolumeSign(q, C, A, r);

    if ((vol0 > 0 && vol1 > 0 && vol2 > 0) || (vol0 < 0 && vol1 < 0 && vol2 < 0)) return 'f';
    // Opposite signs settle a miss even if the third volume is zero, so this comes before the
    // tests for edge and corner hits.
    if ((vol0 > 0 || vol1 > 0 || vol2 > 0) && (vol0 < 0 || vol1 < 0 || vol2 < 0)) return '0';
    if (vol0 == 0 && vol1 == 0 && vol2 == 0) return 'd'; // segment and triangle in one plane
    if ((vol0 == 0 && vol1 == 0) || (vol0 == 0 && vol2 == 0) || (vol1 == 0 && vol2 == 0)) return 'v';
    return 'e';
}

// Six times the signed volume of the tetrahedron a, b, c, d, the same determinant as Tet::J with d
// in place of the origin. It is zero when the four points lie in one plane.
double GbTriangularMesh3D::VolumeSign(GbVector3D &a, GbVector3D &b, GbVector3D &c, GbVector3D &d)
{
    const double ax = a[0] - d[0], ay = a[1] - d[1], az = a[2] - d[2];
    const double bx = b[0] - d[0], by = b[1] - d[1], bz = b[2] - d[2];
    const double cx = c[0] - d[0], cy = c[1] - d[1], cz = c[2] - d[2];
    return ax * (by * cz - bz * cy) + ay * (bz * cx - bx * cz) + az * (bx * cy - by * cx);
}
