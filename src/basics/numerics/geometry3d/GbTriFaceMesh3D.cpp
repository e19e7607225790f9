/*
 * Holds a triangle mesh as a vertex vector plus triangles that refer to vertices by index, and
 * answers geometric queries on it. Loading and editing methods change these vectors and then run
 * calculateValues, which refreshes bounds, centre and normals and discards the kd-tree. Point and
 * line queries build the tree again on demand and decide inside or outside from the number of
 * surface crossings along rays. Volume, centre of gravity and moments of inertia are sums over
 * signed tetrahedra, so they need a closed mesh with uniformly oriented triangles. The mesh is
 * read from and written to several file formats.
 */
#include "numerics/geometry3d/GbTriFaceMesh3D.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInput.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileOutput.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbTimer.h"
#include "basics/utilities/Vector3D.h"
#include "basics/writer/WbWriter.h"
#include "basics/writer/WbWriterVtkXmlBinary.h"
#include "numerics/geometry3d/CoordinateTransformation3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"
#include "numerics/geometry3d/KdTree/KdCountLineIntersectionHandler.h"
#include "numerics/geometry3d/KdTree/KdCountRayIntersectionHandler.h"
#include "numerics/geometry3d/KdTree/KdRay.h"
#include "numerics/geometry3d/KdTree/KdTree.h"
#include "numerics/geometry3d/KdTree/splitalgorithms/KdSAHSplit.h"
#include "numerics/geometry3d/KdTree/splitalgorithms/KdSpatiallMedianSplit.h"
#include "numerics/geometry3d/creator/GbObject3DFactory.h"
#include "numerics/geometry3d/creator/GbTriFaceMesh3DCreator.h"

namespace
{
// One handler of each kind serves the queries of all meshes, so no query has to build its own.
const Kd::CountRayIntersectionHandler<double> rayHandler;
const Kd::CountLineIntersectionHandler<double> lineHandler;

/// rand() seeded once per process with the time.
int seededRand()
{
    // The flag lives as long as the process, so all meshes draw from one sequence. Ray directions
    // therefore differ between runs, and srand also restarts the sequence for other users of
    // rand().
    static bool seeded = false;
    if (!seeded) {
        std::srand(static_cast<unsigned int>(std::time(nullptr)));
        seeded = true;
    }
    return std::rand();
}

bool closeTo(const GbTriFaceMesh3D::Vertex &a, const GbTriFaceMesh3D::Vertex &b, const double &tol)
{
    // Compares axis by axis, so the tolerance describes a cube and not a sphere, and a difference
    // equal to tol no longer counts as close. The subtraction is done in float before widening.
    return std::fabs(static_cast<double>(a.x - b.x)) < tol && std::fabs(static_cast<double>(a.y - b.y)) < tol &&
           std::fabs(static_cast<double>(a.z - b.z)) < tol;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// TriFace

GbTriFaceMesh3D::Vertex &GbTriFaceMesh3D::TriFace::getNode(const int &i, std::vector<Vertex> &vertices)
{
    // A triangle stores positions, so it must be paired with the vertex vector its numbers refer
    // to. Only i is checked here, not the stored number. The reference lasts until that vector
    // reallocates.
    if (i == 0) return vertices[node1];
    if (i == 1) return vertices[node2];
    if (i == 2) return vertices[node3];
    throw UbException(UB_EXARGS, "invalid i - not in range [0;2]");
}

void GbTriFaceMesh3D::TriFace::setNode(const int &i, const int &index)
{
    // Changes the index alone. Normal, bounds, vertex map and kd-tree keep describing the old
    // corner until calculateValues runs.
    if (i == 0)
        node1 = index;
    else if (i == 1)
        node2 = index;
    else if (i == 2)
        node3 = index;
    else
        throw UbException(UB_EXARGS, "invalid i - not in range [0;2]");
}

double GbTriFaceMesh3D::TriFace::getArea(const std::vector<Vertex> &vertices) const
{
    const Vertex &a = vertices[node1];
    const Vertex &b = vertices[node2];
    const Vertex &c = vertices[node3];
    const Vector3D p1(a.x, a.y, a.z);
    const Vector3D p2(b.x, b.y, b.z);
    const Vector3D p3(c.x, c.y, c.z);
    // The cross product of two edges is as long as the area of their parallelogram, hence the
    // half. Perpendicular edges of 3 and 4 give 6.
    return 0.5 * (p2 - p1).Cross(p3 - p1).Length();
}

void GbTriFaceMesh3D::TriFace::calculateNormal(const std::vector<Vertex> &vertices)
{
    const Vertex &a = vertices[node1];
    const Vertex &b = vertices[node2];
    const Vertex &c = vertices[node3];
    // The corner order fixes the direction: (0,0,0), (1,0,0), (0,1,0) gives the normal (0,0,1),
    // and swapping two corners reverses it.
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    nx                 = uy * vz - uz * vy;
    ny                 = uz * vx - ux * vz;
    nz                 = ux * vy - uy * vx;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // The length before division is twice the triangle area. At or below the limit the components
    // stay undivided, and the case is reported on stderr without an exception.
    if (static_cast<double>(length) > 1e-10) {
        nx /= length;
        ny /= length;
        nz /= length;
    } else {
        std::cerr << "GbTriFaceMesh3D::TriFace - calculateNormal: nx=ny=nz=0 -> kann nich sein "
                  << "(dreieck hat evtl knoten doppelt oder ist ne Linie)"
                  << "->removeRedunantNodes" << std::endl;
    }
}

// ---------------------------------------------------------------------------------------------
// construction

GbTriFaceMesh3D::GbTriFaceMesh3D()
{
    name      = "QEB_GbTriFaceMesh3D";
    nodes     = new std::vector<Vertex>;
    triangles = new std::vector<TriFace>;
}

GbTriFaceMesh3D::GbTriFaceMesh3D(std::string meshName, std::vector<Vertex> *vertices, std::vector<TriFace> *faces,
                                 KDTREE_SPLITAGORITHM splitAlg, bool removeRedundantNodes)
    : splitAlgorithm(splitAlg)
{
    // These checks come before the pointers are stored, so after one of these exceptions the
    // vectors still belong to the caller.
    if (meshName.empty()) throw UbException(UB_EXARGS, "no name specified");
    if (!vertices) throw UbException(UB_EXARGS, "no nodes specified");
    if (!faces) throw UbException(UB_EXARGS, "no triangles specified");

    name      = meshName;
    // From here the mesh owns both vectors: it edits them in place and the destructor deletes
    // them. They must come from new and must not be shared with another mesh.
    nodes     = vertices;
    triangles = faces;
    if (removeRedundantNodes)
        deleteRedundantNodes();
    else
        calculateValues();
}

GbTriFaceMesh3D::~GbTriFaceMesh3D()
{
    delete nodes;
    delete triangles;
    deleteKdTree();
    vertexTriangleMap.clear();
}

void GbTriFaceMesh3D::init()
{
    nodes     = nullptr;
    triangles = nullptr;
    minX1 = maxX1 = minX2 = maxX2 = minX3 = maxX3 = 0.0;
    centerX1 = centerX2 = centerX3 = 0.0;
    valuesConsistent               = false;
    buildVertexTriangleMap         = false;
    vertexTriangleMap.clear();
    deleteKdTree();
}

void GbTriFaceMesh3D::deleteKdTree()
{
    // Deleting a null pointer does nothing, so this may run when no tree exists. Resetting the
    // pointer is what makes the next query build a new tree.
    delete kdTree;
    kdTree = nullptr;
}

GbTriFaceMesh3D *GbTriFaceMesh3D::clone()
{
    auto *newNodes     = new std::vector<Vertex>;
    auto *newTriangles = new std::vector<TriFace>;
    if (nodes) *newNodes = *nodes;
    if (triangles) {
        newTriangles->reserve(triangles->size());
        // Copies just the three indices; the constructor called below computes the normals again.
        for (const TriFace &t : *triangles) newTriangles->emplace_back(t.node1, t.node2, t.node3);
    }
    UBLOG(logDEBUG1, "numberTris:" << newTriangles->size());
    UBLOG(logDEBUG1, "Tris gelesen");
    // The copy is called "no name", uses KDTREE_SAH whatever this mesh uses, and merges close
    // vertices. It can therefore have fewer vertices and triangles than its source, with different
    // numbering.
    auto *mesh = new GbTriFaceMesh3D("no name", newNodes, newTriangles, KDTREE_SAH, true);
    UBLOG(logDEBUG1, "mesh cloned ...");
    return mesh;
}

GbObject3DCreator *GbTriFaceMesh3D::getCreator() { return GbTriFaceMesh3DCreator::getInstance(); }

std::string GbTriFaceMesh3D::toString()
{
    std::stringstream ss;
    ss << "GbTriFaceMesh3D[";
    ss << (triangles ? triangles->size() : 0) << "-Triangles, " << (nodes ? nodes->size() : 0) << "-Nodes, "
       << std::endl;
    ss << "]";
    return ss.str();
}

void GbTriFaceMesh3D::setKdTreeSplitAlgorithm(KDTREE_SPLITAGORITHM mode)
{
    // A tree built with the other method is dropped here and built anew by the next query; setting
    // the same mode again keeps it.
    if (kdTree && mode != splitAlgorithm) deleteKdTree();
    splitAlgorithm = mode;
}

// ---------------------------------------------------------------------------------------------
// bounds

double GbTriFaceMesh3D::getX1Minimum()
{
    // The bound and centroid getters share this pattern: one call refreshes all nine values, and
    // later calls return the stored ones until the flag is cleared.
    if (!valuesConsistent) calculateValues();
    return minX1;
}
double GbTriFaceMesh3D::getX1Maximum()
{
    if (!valuesConsistent) calculateValues();
    return maxX1;
}
double GbTriFaceMesh3D::getX1Centroid()
{
    if (!valuesConsistent) calculateValues();
    return centerX1;
}
double GbTriFaceMesh3D::getX2Minimum()
{
    if (!valuesConsistent) calculateValues();
    return minX2;
}
double GbTriFaceMesh3D::getX2Maximum()
{
    if (!valuesConsistent) calculateValues();
    return maxX2;
}
double GbTriFaceMesh3D::getX2Centroid()
{
    if (!valuesConsistent) calculateValues();
    return centerX2;
}
double GbTriFaceMesh3D::getX3Minimum()
{
    if (!valuesConsistent) calculateValues();
    return minX3;
}
double GbTriFaceMesh3D::getX3Maximum()
{
    if (!valuesConsistent) calculateValues();
    return maxX3;
}
double GbTriFaceMesh3D::getX3Centroid()
{
    if (!valuesConsistent) calculateValues();
    return centerX3;
}

void GbTriFaceMesh3D::calculateValues()
{
    // The map holds addresses of elements of both vectors. They are worthless once a vector has
    // reallocated or been swapped, so the map is emptied first and filled again below only if
    // requested.
    vertexTriangleMap.clear();

    if (!nodes || nodes->empty()) {
        minX1 = maxX1 = minX2 = maxX2 = minX3 = maxX3 = 0.0;
    } else {
        // Starting from a real vertex instead of 0 matters for meshes away from the origin: x
        // values 5 to 7 must give a minimum of 5.
        const Vertex &v0 = (*nodes)[0];
        minX1 = maxX1 = v0.x;
        minX2 = maxX2 = v0.y;
        minX3 = maxX3 = v0.z;
        for (const Vertex &v : *nodes) {
            if (v.x < minX1) minX1 = v.x;
            if (v.x > maxX1) maxX1 = v.x;
            if (v.y < minX2) minX2 = v.y;
            if (v.y > maxX2) maxX2 = v.y;
            if (v.z < minX3) minX3 = v.z;
            if (v.z > maxX3) maxX3 = v.z;
        }
        // The centre is the middle of the bounding box, not the centre of gravity. With x values
        // 0, 0 and 6 it is 3.
        centerX1 = 0.5 * (minX1 + maxX1);
        centerX2 = 0.5 * (minX2 + maxX2);
        centerX3 = 0.5 * (minX3 + maxX3);

        if (triangles) {
            for (TriFace &t : *triangles) t.calculateNormal(*nodes);
            if (buildVertexTriangleMap) {
                for (TriFace &t : *triangles) {
                    vertexTriangleMap.emplace(&(*nodes)[t.node1], &t);
                    vertexTriangleMap.emplace(&(*nodes)[t.node2], &t);
                    vertexTriangleMap.emplace(&(*nodes)[t.node3], &t);
                }
            }
        }
    }
    // The tree was built from the previous geometry. Methods that alter vertices or triangles have
    // to end in calculateValues, otherwise queries would keep using the stale tree.
    deleteKdTree();
    valuesConsistent = true;
}

void GbTriFaceMesh3D::deleteRedundantNodes()
{
    if (!nodes || !triangles) {
        calculateValues();
        return;
    }
    UBLOG(logDEBUG1, "GbTriFaceMesh3D::deleteRedundantNodes - Nodes before deleting redundant: " << nodes->size());

    std::vector<Vertex> newNodes;
    // Maps each vertex kept so far to its index in newNodes. Vertices that no triangle refers to
    // never get here and so disappear from the mesh.
    std::map<Vertex, int, VertexLess> vertexMap;

    for (std::size_t t = 0; t < triangles->size(); ++t) {
        if (t % 100 == 0)
            UBLOG(logDEBUG5, "GbTriFaceMesh3D::deleteRedundantNodes - tri: " << t << " von " << triangles->size());
        TriFace &tri = (*triangles)[t];
        for (int corner = 0; corner < 3; ++corner) {
            // Taken from the old vector through the old index. Only afterwards does setNode store
            // the new index, which is meaningless until the vectors are swapped after the loop.
            const Vertex p = tri.getNode(corner, *nodes);
            // every match lies within 1e-5 in x: search only that window of the ordered map;
            // ascending order makes the first match the lexicographically smallest one
            auto it   = vertexMap.lower_bound(Vertex(p.x - 2e-5f, -FLT_MAX, -FLT_MAX));
            int index = -1;
            for (; it != vertexMap.end(); ++it) {
                if (static_cast<double>(it->first.x - p.x) >= 2e-5) break;
                // Merging is not transitive. For points met in the order x = 0, 8e-6 and 1.6e-5
                // with equal y and z, the second joins the first, but the third is too far from
                // the first and becomes a new vertex.
                if (closeTo(p, it->first, 1e-5)) {
                    index = it->second;
                    break;
                }
            }
            if (index < 0) {
                index = static_cast<int>(newNodes.size());
                newNodes.push_back(p);
                vertexMap.emplace(p, index);
            }
            tri.setNode(corner, index);
        }
    }
    // Swapped once all corners are renumbered; doing it earlier would let old indices read the new
    // vector.
    nodes->swap(newNodes);
    std::vector<Vertex>().swap(newNodes);

    UBLOG(logDEBUG1, "GbTriFaceMesh3D::deleteRedundantNodes - Nodes after deleting redundant:" << nodes->size());
    UBLOG(logDEBUG1, "GbTriFaceMesh3D::deleteRedundantNodes - checking for triangles that have same node several "
                     "times or are lines!!!");

    int doubleNodes = 0, lines = 0;
    std::vector<TriFace> kept;
    kept.reserve(triangles->size());
    for (TriFace &tri : *triangles) {
        const Vertex &p1 = tri.getNode(0, *nodes);
        const Vertex &p2 = tri.getNode(1, *nodes);
        const Vertex &p3 = tri.getNode(2, *nodes);
        // Vertices that survived the merge differ by about 1e-5 or more on some axis, so this much
        // smaller limit in effect finds triangles whose corners were merged into one vertex.
        if (closeTo(p1, p2, 1e-8) || closeTo(p1, p3, 1e-8) || closeTo(p2, p3, 1e-8))
            ++doubleNodes;
        else if (tri.getArea(*nodes) < 1e-8)
            ++lines;
        else
            kept.push_back(tri);
    }
    if (doubleNodes)
        UBLOG(logDEBUG1, "GbTriFaceMesh3D::deleteRedundantNodes - ### Warning ###: found and removed  "
                             << doubleNodes << " triangle with double nodes!");
    if (lines)
        UBLOG(logDEBUG1, "GbTriFaceMesh3D::deleteRedundantNodes - ### Warning ###: found and removed  "
                             << lines << " triangle that are lines!");
    // Triangles are filtered after the merge because merging is what can collapse them. The area
    // limit of 1e-8 also removes small proper triangles: perpendicular edges of 1e-4 give 5e-9 and
    // are dropped, edges of 2e-4 give 2e-8 and stay.
    if (doubleNodes || lines)
        triangles->swap(kept);
    else
        UBLOG(logDEBUG1, "GbTriFaceMesh3D::deleteRedundantNodes - alles gut... nix doppelt");

    UBLOG(logDEBUG1, "GbTriFaceMesh3D::deleteRedundantNodes - done");
    // Normals, bounds and map are computed for the final vectors only, since the swaps above
    // replaced their contents.
    calculateValues();
}

// ---------------------------------------------------------------------------------------------
// mass properties

namespace
{
struct Corners {
    double x1, y1, z1, x2, y2, z2, x3, y3, z3;
    /// Six times the signed volume of the tetrahedron (origin, P1, P2, P3).
    double d() const { return x1 * (y2 * z3 - z2 * y3) + y1 * (z2 * x3 - x2 * z3) + z1 * (x2 * y3 - y2 * x3); }
};

Corners cornersOf(GbTriFaceMesh3D::TriFace &t, std::vector<GbTriFaceMesh3D::Vertex> &nodes)
{
    const GbTriFaceMesh3D::Vertex &a = t.getNode(0, nodes);
    const GbTriFaceMesh3D::Vertex &b = t.getNode(1, nodes);
    const GbTriFaceMesh3D::Vertex &c = t.getNode(2, nodes);
    return Corners{ a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z };
}
} // namespace

double GbTriFaceMesh3D::getVolume()
{
    if (!nodes || !triangles) return 0.0;
    // Triangles facing away from the origin add volume and those facing it subtract, so a closed
    // mesh gives its volume wherever it lies, and reversed corner order gives it a negative sign.
    // For the tetrahedron of the origin and the three unit points just the slanted face counts:
    // its d is 1, the volume 1/6.
    double sum = 0.0;
    for (TriFace &t : *triangles) sum += cornersOf(t, *nodes).d();
    return sum / 6.0;
}

UbTupleDouble3 GbTriFaceMesh3D::calculateCenterOfGravity()
{
    double sumD = 0.0, sx = 0.0, sy = 0.0, sz = 0.0;
    if (nodes && triangles) {
        for (TriFace &t : *triangles) {
            const Corners c = cornersOf(t, *nodes);
            const double d  = c.d();
            sumD += d;
            sx += d * (c.x1 + c.x2 + c.x3);
            sy += d * (c.y1 + c.y2 + c.y3);
            sz += d * (c.z1 + c.z2 + c.z3);
        }
    }
    const double volume = sumD / 6.0;
    // A tetrahedron with one corner at the origin has its centroid at a quarter of the corner sum
    // and the volume d/6, which gives the factor 24. The unit tetrahedron has sx = 1 and volume
    // 1/6, so x is 0.25. A mesh without triangles divides 0 by 0 and returns NaN.
    return makeUbTuple(sx / (24.0 * volume), sy / (24.0 * volume), sz / (24.0 * volume));
}

UbTupleDouble6 GbTriFaceMesh3D::calculateMomentOfInertia(double rhoP)
{
    const double volume      = getVolume();
    const UbTupleDouble3 cog = calculateCenterOfGravity();
    const double cx = val<1>(cog), cy = val<2>(cog), cz = val<3>(cog);

    // First collects the tensor about the origin. top12, top23 and top13 are products of inertia
    // with the minus sign already included, so they can be used directly as off-diagonal tensor
    // elements.
    double top11 = 0.0, top22 = 0.0, top33 = 0.0, top12 = 0.0, top23 = 0.0, top13 = 0.0;
    if (nodes && triangles) {
        for (TriFace &t : *triangles) {
            const Corners c  = cornersOf(t, *nodes);
            const double d   = c.d();
            // The integral of x squared over one tetrahedron is d * Sx / 60 and that of x times y
            // is d * Mxy / 120. The signed d makes the pieces add up as they do for the volume.
            const double Sx  = c.x1 * c.x1 + c.x2 * c.x2 + c.x3 * c.x3 + c.x1 * c.x2 + c.x1 * c.x3 + c.x2 * c.x3;
            const double Sy  = c.y1 * c.y1 + c.y2 * c.y2 + c.y3 * c.y3 + c.y1 * c.y2 + c.y1 * c.y3 + c.y2 * c.y3;
            const double Sz  = c.z1 * c.z1 + c.z2 * c.z2 + c.z3 * c.z3 + c.z1 * c.z2 + c.z1 * c.z3 + c.z2 * c.z3;
            const double Mxy = 2.0 * (c.x1 * c.y1 + c.x2 * c.y2 + c.x3 * c.y3) + c.x1 * c.y2 + c.x1 * c.y3 +
                               c.x2 * c.y1 + c.x2 * c.y3 + c.x3 * c.y1 + c.x3 * c.y2;
            const double Myz = 2.0 * (c.y1 * c.z1 + c.y2 * c.z2 + c.y3 * c.z3) + c.y1 * c.z2 + c.y1 * c.z3 +
                               c.y2 * c.z1 + c.y2 * c.z3 + c.y3 * c.z1 + c.y3 * c.z2;
            const double Mxz = 2.0 * (c.x1 * c.z1 + c.x2 * c.z2 + c.x3 * c.z3) + c.x1 * c.z2 + c.x1 * c.z3 +
                               c.x2 * c.z1 + c.x2 * c.z3 + c.x3 * c.z1 + c.x3 * c.z2;
            top11 += rhoP * d * (Sy + Sz) / 60.0;
            top22 += rhoP * d * (Sx + Sz) / 60.0;
            top33 += rhoP * d * (Sx + Sy) / 60.0;
            top12 -= rhoP * d * Mxy / 120.0;
            top23 -= rhoP * d * Myz / 120.0;
            top13 -= rhoP * d * Mxz / 120.0;
        }
    }
    // Moves the tensor from the origin to the centre of gravity by the parallel axis theorem. For
    // the unit tetrahedron and rhoP = 1, top11 goes from 1/30 to 1/30 - 1/48 = 1/80.
    const double m = rhoP * volume;
    top11 -= m * (cy * cy + cz * cz);
    top22 -= m * (cx * cx + cz * cz);
    top33 -= m * (cx * cx + cy * cy);
    top12 += m * cx * cy;
    top23 += m * cy * cz;
    top13 += m * cx * cz;

    std::cout << "Volume:" << volume << "\n Traegheitsmomente:\n";
    std::cout << " top11:" << top11 << " top22:" << top22 << " top33:" << top33 << std::endl;
    std::cout << " top12:" << top12 << " top23:" << top23 << " top13:" << top13 << std::endl;

    return makeUbTuple(top11, top22, top33, top12, top23, top13);
}

std::vector<GbTriFaceMesh3D::TriFace *> GbTriFaceMesh3D::getTrianglesForVertex(Vertex *vertex)
{
    // The map costs memory, so it is off until the first call here. That call switches it on for
    // good and runs calculateValues, which also discards an existing kd-tree.
    if (!buildVertexTriangleMap) {
        buildVertexTriangleMap = true;
        valuesConsistent       = false;
        calculateValues();
    } else if (!valuesConsistent)
        calculateValues();

    std::vector<TriFace *> result;
    // The lookup goes by address, so vertex must point into this mesh's own vector; a copy with
    // equal coordinates finds nothing. The returned triangle pointers become invalid when the
    // triangle vector changes.
    const auto range = vertexTriangleMap.equal_range(vertex);
    for (auto it = range.first; it != range.second; ++it) result.push_back(it->second);
    return result;
}

// ---------------------------------------------------------------------------------------------
// transformations

void GbTriFaceMesh3D::translate(const double &x1, const double &x2, const double &x3)
{
    // Rounded to float once, so each vertex is moved by the same amount.
    const float dx1 = static_cast<float>(x1), dx2 = static_cast<float>(x2), dx3 = static_cast<float>(x3);
    if (nodes)
        for (Vertex &v : *nodes) {
            v.x += dx1;
            v.y += dx2;
            v.z += dx3;
        }
    calculateValues();
}

void GbTriFaceMesh3D::setCenterCoordinates(const double &x1, const double &x2, const double &x3)
{
    // Moves by the difference between target and present centre: from 2 to 5 is a shift of 3. The
    // centroid getters refresh stale values first, and float rounding can leave the new centre
    // slightly off the target.
    translate(x1 - getX1Centroid(), x2 - getX2Centroid(), x3 - getX3Centroid());
}

namespace
{
void transformVertices(std::vector<GbTriFaceMesh3D::Vertex> *nodes, const CoordinateTransformation3D &forward,
                       const CoordinateTransformation3D &backward)
{
    if (!nodes) return;
    for (GbTriFaceMesh3D::Vertex &v : *nodes) {
        const double px = v.x, py = v.y, pz = v.z;
        // All three intermediate coordinates are computed from the unchanged vertex before one is
        // written back, since each of them may depend on x, y and z.
        const double qx = forward.transformForwardToX1Coordinate(px, py, pz);
        const double qy = forward.transformForwardToX2Coordinate(px, py, pz);
        const double qz = forward.transformForwardToX3Coordinate(px, py, pz);
        v.x             = static_cast<float>(backward.transformBackwardToX1Coordinate(qx, qy, qz));
        v.y             = static_cast<float>(backward.transformBackwardToX2Coordinate(qx, qy, qz));
        v.z             = static_cast<float>(backward.transformBackwardToX3Coordinate(qx, qy, qz));
    }
}
} // namespace

void GbTriFaceMesh3D::scale(const double &sx1, const double &sx2, const double &sx3)
{
    // The centre is fetched before the vertices move, so both transformations use the same fixed
    // point.
    const double c1 = getX1Centroid(), c2 = getX2Centroid(), c3 = getX3Centroid();
    const CoordinateTransformation3D forward(c1, c2, c3, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0);
    // The two objects differ only in the scale factors: the way there goes to the frame at the
    // centre, the way back applies the factors. With factors of 1 both are built from identical
    // arguments.
    const CoordinateTransformation3D backward(c1, c2, c3, sx1, sx2, sx3, 0.0, 0.0, 0.0);
    transformVertices(nodes, forward, backward);
    calculateValues();
}

void GbTriFaceMesh3D::rotate(const double &alpha, const double &beta, const double &gamma)
{
    const double c1 = getX1Centroid(), c2 = getX2Centroid(), c3 = getX3Centroid();
    rotateAroundPoint(c1, c2, c3, alpha, beta, gamma);
}

void GbTriFaceMesh3D::rotateAroundPoint(const double &px1, const double &px2, const double &px3, const double &alpha,
                                        const double &beta, const double &gamma)
{
    const CoordinateTransformation3D forward(px1, px2, px3, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0);
    // As in scale, but the way back carries the angles instead. The point given here is the fixed
    // point of the rotation, and rotate passes the bounding box centre.
    const CoordinateTransformation3D backward(px1, px2, px3, 1.0, 1.0, 1.0, alpha, beta, gamma);
    transformVertices(nodes, forward, backward);
    calculateValues();
}

// ---------------------------------------------------------------------------------------------
// surface

std::vector<GbTriangle3D *> GbTriFaceMesh3D::getSurfaceTriangleSet()
{
    std::vector<GbTriangle3D *> result;
    if (!nodes || !triangles) return result;
    result.reserve(triangles->size());
    for (TriFace &t : *triangles) {
        const Vertex &a = t.getNode(0, *nodes);
        const Vertex &b = t.getNode(1, *nodes);
        const Vertex &c = t.getNode(2, *nodes);
        // The triangles are new objects for the caller and the mesh keeps no pointer to them. Each
        // gets three points of its own, even where neighbours share a vertex.
        result.push_back(
            new GbTriangle3D(new GbPoint3D(a.x, a.y, a.z), new GbPoint3D(b.x, b.y, b.z), new GbPoint3D(c.x, c.y, c.z)));
    }
    return result;
}

void GbTriFaceMesh3D::addSurfaceTriangleSet(std::vector<UbTupleFloat3> &pts, std::vector<UbTupleInt3> &tris)
{
    if (!nodes || !triangles) return;
    // The output may already hold other objects, so indices start behind its points. With 10
    // points present the first triangle gets 10, 11, 12 and the second 13, 14, 15; shared vertices
    // are written repeatedly.
    const int start = static_cast<int>(pts.size());
    int i           = 0;
    for (TriFace &t : *triangles) {
        for (int k = 0; k < 3; ++k) {
            const Vertex &v = t.getNode(k, *nodes);
            pts.push_back(makeUbTuple(v.x, v.y, v.z));
        }
        tris.push_back(makeUbTuple(start + 3 * i, start + 3 * i + 1, start + 3 * i + 2));
        ++i;
    }
}

GbLine3D *GbTriFaceMesh3D::createClippedLine3D(GbPoint3D & /*point1*/, GbPoint3D & /*point2*/)
{
    throw UbException(UB_EXARGS, "not implemented");
}

// ---------------------------------------------------------------------------------------------
// point and line queries

void GbTriFaceMesh3D::buildKdTreeIfNeeded(bool reportOnStdout)
{
    if (kdTree) return;
    // Must happen before the build, because calculateValues deletes the tree and would otherwise
    // throw away the new one.
    if (!valuesConsistent) calculateValues();

    UBLOG(logDEBUG3, "GbTriFaceMesh3D::calculateValues - build KdTree start");
    UbTimer timer;
    timer.start();

    // Held by a smart pointer until the build is complete. If buildTree or the unknown-algorithm
    // branch throws, nothing leaks and kdTree stays null, so a later query can try again.
    std::unique_ptr<Kd::Tree<double>> tree;
    if (splitAlgorithm == KDTREE_SPATIAL_MEDIAN) {
        UBLOG(logDEBUG3, "GbTriFaceMesh3D::calculateValues - build KdTree with SpatialMedianSplit");
        tree = std::make_unique<Kd::Tree<double>>();
        tree->buildTree(*this, Kd::SpatialMedianSplit<double>());
    } else if (splitAlgorithm == KDTREE_SAH) {
        UBLOG(logDEBUG3, "GbTriFaceMesh3D::calculateValues - build KdTree with SAHSplit");
        if (reportOnStdout) std::cout << "GbTriFaceMesh3D::calculateValues - build KdTree with SAHSplit" << std::endl;
        tree = std::make_unique<Kd::Tree<double>>();
        tree->buildTree(*this, Kd::SAHSplit<double>());
    } else
        throw UbException(UB_EXARGS, "unknown kdtree split option)");

    kdTree               = tree.release();
    const double seconds = timer.stop();
    UBLOG(logDEBUG3, "GbTriFaceMesh3D::calculateValues - built kdTree in " << seconds << "seconds");
    if (reportOnStdout)
        std::cout << "GbTriFaceMesh3D::calculateValues - built kdTree in " << seconds << "seconds" << std::endl;
}

int GbTriFaceMesh3D::rayResult(const double &x1, const double &x2, const double &x3, const double &d1, const double &d2,
                               const double &d3)
{
    // Dereferences kdTree without a test; callers run buildKdTreeIfNeeded first. The result is a
    // crossing count or one of the special codes in Kd::Intersection.
    const Kd::Ray<double> ray(x1, x2, x3, d1, d2, d3);
    return kdTree->intersectRay(ray, rayHandler, testedTriFaces);
}

void GbTriFaceMesh3D::randomDirection(const double &x1, const double &x2, const double &x3, double &d1, double &d2,
                                      double &d3)
{
    // towards the nearer side of the bounding box, one of ten steps of 0.0999
    const double p[3] = { x1, x2, x3 };
    // Reads the stored centre directly, so the values have to be current. They are, because the
    // point queries build the tree beforehand.
    const double c[3] = { centerX1, centerX2, centerX3 };
    double d[3];
    for (int i = 0; i < 3; ++i) {
        // The lower start is 0.001 and not 0, so no component is ever exactly zero. The values
        // reach from -1.0 to -0.1009 on one side and from 0.001 to 0.9001 on the other.
        const double base = c[i] > p[i] ? -1.0 : 0.001;
        d[i]              = base + std::floor(10.0 * static_cast<double>(seededRand()) / 2147483648.0) * 0.999 / 10.0;
    }
    d1 = d[0];
    d2 = d[1];
    d3 = d[2];
}

bool GbTriFaceMesh3D::isPointInGbObject3D(const double &x1, const double &x2, const double &x3)
{
    if (!nodes || nodes->empty()) return false;
    buildKdTreeIfNeeded(false);

    // A ray through an edge gives no reliable count, so another random direction is tried, ten in
    // total before the exception.
    for (int attempt = 0; attempt < 10; ++attempt) {
        double d1, d2, d3;
        randomDirection(x1, x2, x3, d1, d2, d3);
        const int r = rayResult(x1, x2, x3, d1, d2, d3);
        // The edge code is ruled out before the result is read as a count. An odd number of
        // crossings means inside: 3 is inside, 2 is outside. A point on the surface counts as
        // inside.
        if (r != Kd::Intersection::INTERSECT_EDGE) return r == Kd::Intersection::ON_BOUNDARY || (r & 1) == 1;
        UBLOG(logDEBUG3, "GbTriFaceMesh3D.isPointInGbObject3D.if  - an edge was hit ");
    }
    throw UbException(UB_EXARGS, "ups, nach 100 Strahlen immer noch kein Ergebnis");
}

bool GbTriFaceMesh3D::isPointInGbObject3D(const double &x1, const double &x2, const double &x3, bool &pointIsOnBoundary)
{
    if (!nodes || nodes->empty()) return false;
    buildKdTreeIfNeeded(false);

    for (int attempt = 0; attempt < 10; ++attempt) {
        double d1, d2, d3;
        randomDirection(x1, x2, x3, d1, d2, d3);
        const int r = rayResult(x1, x2, x3, static_cast<float>(d1), static_cast<float>(d2), static_cast<float>(d3));
        if (r == Kd::Intersection::INTERSECT_EDGE) continue;
        // Written only once a ray has given a verdict, so for an empty mesh or after the exception
        // the caller's variable keeps its earlier value.
        pointIsOnBoundary = (r == Kd::Intersection::ON_BOUNDARY);
        return pointIsOnBoundary || (r & 1) == 1;
    }
    throw UbException(UB_EXARGS, "ups, nach 100 Strahlen immer noch kein Ergebnis");
}

bool GbTriFaceMesh3D::isPointInGbObject3D(const double &x1, const double &x2, const double &x3, int counter)
{
    if (!nodes || nodes->empty()) return false;
    buildKdTreeIfNeeded(true);

    using namespace Kd::Intersection;
    // Uses fixed directions instead of random ones, so equal input takes equal steps. The caller's
    // counter selects the first direction, and each inconclusive round moves on to the next.
    for (;; ++counter) {
        // Two opposite rays are cast per round. Counter 0 gives (1,0,0) and (-1,0,0), counter 1
        // gives (1.05,0.05,0.05) and its negative, so the line tilts a little further each time.
        const double s = 0.05 * counter;
        const int rA   = rayResult(x1, x2, x3, 1.0 + s, s, s);
        const int rB   = rayResult(x1, x2, x3, -(1.0 + s), -s, -s);

        if (rA == ON_BOUNDARY || rB == ON_BOUNDARY) return true;
        // Neither ray can be counted, so the next direction is tried. Once counter exceeds 20 the
        // point is accepted as inside, which ends the loop.
        if (rA == INTERSECT_EDGE && rB == INTERSECT_EDGE) {
            if (counter > 20) return true;
            continue;
        }
        if (rA == INTERSECT_EDGE) return (rB & 1) == 1;
        if (rB == INTERSECT_EDGE) return (rA & 1) == 1;
        // Both counts must agree in parity: 1 and 3 mean inside, 1 and 2 contradict each other and
        // cause another round. Past counter 20 the first ray alone decides.
        if ((rA & 1) == (rB & 1) || counter > 20) return (rA & 1) == 1;
    }
}

bool GbTriFaceMesh3D::intersectLine(const double &p1x1, const double &p1x2, const double &p1x3, const double &p2x1,
                                    const double &p2x2, const double &p2x3)
{
    // Missing vectors mean no crossing. This check precedes the tree build, and the ends go to the
    // tree as two tuples.
    if (!nodes || !triangles) return false;
    buildKdTreeIfNeeded(false);
    return kdTree->intersectLine(makeUbTuple(p1x1, p1x2, p1x3), makeUbTuple(p2x1, p2x2, p2x3), lineHandler);
}

// ---------------------------------------------------------------------------------------------
// files

namespace
{
void expectWord(UbFileInputASCII &in, const std::string &expected, const std::string &message)
{
    const std::string word = in.readString();
    // An empty word is taken as the end of the file, which keeps this case apart from a wrong
    // keyword and its message.
    if (word.empty()) throw UbException(UB_EXARGS, "unexpected end of file");
    if (word != expected) throw UbException(UB_EXARGS, message);
}

GbTriFaceMesh3D::Vertex readVertex(UbFileInputASCII &in)
{
    expectWord(in, "vertex", "no vertex format");
    const double x = in.readDouble();
    const double y = in.readDouble();
    const double z = in.readDouble();
    // Tested once after all three numbers, before they are used. The end of the file and text that
    // is not a number get different messages.
    if (!in) {
        if (in.eof()) throw UbException(UB_EXARGS, "unexpected end of file");
        throw UbException(UB_EXARGS, "no vertex format");
    }
    return GbTriFaceMesh3D::Vertex(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}
} // namespace

void GbTriFaceMesh3D::readMeshFromSTLFile(std::string filename, bool removeRedundantNodes)
{
    UBLOG(logDEBUG1, "GbTriFaceMesh3DCreator::readMeshFromSTLFile !!! Dieses Format hat leider redundante Knoten ...");

    UbFileInputASCII in(filename);
    if (!in.isOpen()) throw UbException(UB_EXARGS, "couldn't open " + filename);
    // The first line is skipped whatever it contains, so the solid's name is not kept.
    in.readLine(); // solid line

    // the file is read completely before the mesh changes; new triangles follow the existing vertices
    if (!nodes) nodes = new std::vector<Vertex>;
    if (!triangles) triangles = new std::vector<TriFace>;
    std::vector<Vertex> newNodes;
    std::vector<TriFace> newTriangles;
    // Indices continue behind the present vertices: with 4 of them the first facet gets 4, 5, 6
    // and the next 7, 8, 9.
    int k = static_cast<int>(nodes->size());

    for (;;) {
        const std::string word = in.readString();
        // The normal way out of the loop. Anything after the first endsolid is not read.
        if (word == "endsolid") break;
        if (word.empty()) throw UbException(UB_EXARGS, "unexpected end of file");
        if (word != "facet") throw UbException(UB_EXARGS, "no facet format");
        in.readLine(); // normal, recomputed later
        expectWord(in, "outer", "no facet format");
        in.readLine();
        newNodes.push_back(readVertex(in));
        newNodes.push_back(readVertex(in));
        newNodes.push_back(readVertex(in));
        expectWord(in, "endloop", "no facet format");
        expectWord(in, "endfacet", "no facet format");
        newTriangles.emplace_back(k, k + 1, k + 2);
        k += 3;
    }

    // A format error throws before this point and leaves the geometry unchanged. The insertion may
    // reallocate, so calculateValues has to follow; both branches below reach it.
    nodes->insert(nodes->end(), newNodes.begin(), newNodes.end());
    triangles->insert(triangles->end(), newTriangles.begin(), newTriangles.end());
    if (removeRedundantNodes)
        deleteRedundantNodes();
    else
        calculateValues();
}

UbDuo<std::string, std::string> GbTriFaceMesh3D::writeMesh(std::string filename, WbWriter *writer, bool writeNormals,
                                                           std::vector<std::string> *datanames,
                                                           std::vector<std::vector<double>> *nodedata)
{
    UBLOG(logINFO, "GbTriFaceMesh3D::writeMesh ");

    std::vector<UbTupleFloat3> pts;
    std::vector<UbTupleInt3> tris;
    if (nodes) {
        pts.reserve(nodes->size());
        for (const Vertex &v : *nodes) pts.push_back(makeUbTuple(v.x, v.y, v.z));
    }
    if (triangles) {
        tris.reserve(triangles->size());
        for (const TriFace &t : *triangles) tris.push_back(makeUbTuple(t.node1, t.node2, t.node3));
    }

    // value1 receives the result for the mesh and value2 the one for the normals, which stays
    // empty when no normals are written.
    UbDuo<std::string, std::string> names;
    if (datanames && nodedata && !datanames->empty())
        names.value1 = writer->writeTrianglesWithNodeData(filename, pts, tris, *datanames, *nodedata);
    else
        names.value1 = writer->writeTriangles(filename, pts, tris);

    if (writeNormals && triangles && nodes) {
        std::vector<UbTupleFloat3> lineNodes;
        std::vector<UbTupleInt2> lines;
        lineNodes.reserve(2 * triangles->size());
        lines.reserve(triangles->size());
        int i = 0;
        for (TriFace &t : *triangles) {
            const Vertex &a   = t.getNode(0, *nodes);
            const Vertex &b   = t.getNode(1, *nodes);
            const Vertex &c   = t.getNode(2, *nodes);
            const float third = 0.33333334f;
            const float mx    = (a.x + b.x + c.x) * third;
            const float my    = (a.y + b.y + c.y) * third;
            const float mz    = (a.z + b.z + c.z) * third;
            lineNodes.push_back(makeUbTuple(mx, my, mz));
            // Each normal becomes a line of length 1 from the triangle's centroid. It uses the
            // stored nx, ny, nz, so calculateValues must have run since the last change of the
            // vertices.
            lineNodes.push_back(makeUbTuple(mx + t.nx, my + t.ny, mz + t.nz));
            // Two points are stored per triangle, so triangle 3 owns points 6 and 7.
            lines.push_back(makeUbTuple(2 * i, 2 * i + 1));
            ++i;
        }
        names.value2 = writer->writeLines(filename + "_normals", lineNodes, lines);
    }
    return names;
}

void GbTriFaceMesh3D::writeMeshPly(const std::string &filename)
{
    std::ofstream out(filename.c_str(), std::ios::out | std::ios::trunc);
    if (!out) throw UbException(UB_EXARGS, "couldn't open " + filename);

    // The header announces counts that must match the lines written below; a missing vector counts
    // as 0 and writes no lines.
    const int nofNodes = nodes ? static_cast<int>(nodes->size()) : 0;
    const int nofTris  = triangles ? static_cast<int>(triangles->size()) : 0;
    out << "ply" << std::endl;
    out << "format ascii 1.0" << std::endl;
    out << "element vertex " << nofNodes << std::endl;
    out << "property float x" << std::endl;
    out << "property float y" << std::endl;
    out << "property float z" << std::endl;
    out << "element face " << nofTris << std::endl;
    out << "property list uchar int vertex_indices" << std::endl;
    out << "end_header" << std::endl;
    if (nodes)
        for (const Vertex &v : *nodes) out << v.x << " " << v.y << " " << v.z << std::endl;
    if (triangles)
        for (const TriFace &t : *triangles) out << "3 " << t.node1 << " " << t.node2 << " " << t.node3 << std::endl;
    WbWriter::closeOutputFile(out, filename);
}

void GbTriFaceMesh3D::write(UbFileOutput *out)
{
    // read does not consume this type name but starts with the algorithm number, so the name has
    // to be taken from the input before read is called.
    out->writeString(getCreator()->getTypeID());
    out->writeInteger(static_cast<int>(splitAlgorithm));
    out->writeBool(storeAsFileReference);
    // The short form stores the file name and an offset instead of the geometry, so reading it
    // back needs that file to be present.
    if (storeAsFileReference) {
        out->writeString(sourceFileName);
        out->writeLine();
        out->writeDouble(offsetX1);
        out->writeDouble(offsetX2);
        out->writeDouble(offsetX3);
        return;
    }
    // The long form states each count ahead of its data, since read depends on it to know how many
    // lines follow. The order here has to stay in step with read.
    out->writeSize_t(nodes ? nodes->size() : 0);
    out->writeLine();
    if (nodes)
        for (const Vertex &v : *nodes) {
            out->writeFloat(v.x);
            out->writeFloat(v.y);
            out->writeFloat(v.z);
            out->writeLine();
        }
    out->writeSize_t(triangles ? triangles->size() : 0);
    out->writeLine();
    if (triangles)
        for (const TriFace &t : *triangles) {
            out->writeInteger(t.node1);
            out->writeInteger(t.node2);
            out->writeInteger(t.node3);
            out->writeLine();
        }
}

void GbTriFaceMesh3D::read(UbFileInput *in)
{
    const int algorithm    = in->readInteger();
    const bool asReference = in->readBool();
    if (!(*in).isOpen()) throw UbException(UB_EXARGS, "could not read mesh header from " + in->getFileName());
    // The number is checked before the cast, because any integer could stand in the file and the
    // tree build knows only these two methods.
    if (algorithm != KDTREE_SAH && algorithm != KDTREE_SPATIAL_MEDIAN)
        throw UbException(UB_EXARGS,
                          "unknown kd-tree split algorithm " + std::to_string(algorithm) + " in " + in->getFileName());
    splitAlgorithm       = static_cast<KDTREE_SPLITAGORITHM>(algorithm);
    storeAsFileReference = asReference;

    if (storeAsFileReference) {
        sourceFileName = in->readString();
        in->readLine();
        offsetX1 = in->readDouble();
        offsetX2 = in->readDouble();
        offsetX3 = in->readDouble();
        if (!in->isOpen()) throw UbException(UB_EXARGS, "could not read mesh reference from " + in->getFileName());
        // The offsets are read before this file is opened and applied after loading, as translate
        // works on the vertices present at that moment.
        readMeshFromSTLFile(sourceFileName, true);
        translate(offsetX1, offsetX2, offsetX3);
        return;
    }

    // counts come from the file: storage grows only with values actually read
    const std::size_t nofNodes = in->readSize_t();
    if (!in->isOpen()) throw UbException(UB_EXARGS, "could not read number of vertices from " + in->getFileName());
    in->readLine();
    std::vector<Vertex> newNodes;
    // Reserves at most 65536 elements up front. A count of one million starts with that and lets
    // the vector grow as vertices arrive, so a wrong count fails as truncated data and not as a
    // huge allocation.
    newNodes.reserve(std::min<std::size_t>(nofNodes, 65536));
    for (std::size_t i = 0; i < nofNodes; ++i) {
        const float x = in->readFloat();
        const float y = in->readFloat();
        const float z = in->readFloat();
        if (!in->isOpen()) throw UbException(UB_EXARGS, "truncated vertex data in " + in->getFileName());
        in->readLine();
        newNodes.emplace_back(x, y, z);
    }

    const std::size_t nofTris = in->readSize_t();
    if (!in->isOpen()) throw UbException(UB_EXARGS, "could not read number of triangles from " + in->getFileName());
    in->readLine();
    std::vector<TriFace> newTriangles;
    newTriangles.reserve(std::min<std::size_t>(nofTris, 65536));
    const long long n = static_cast<long long>(newNodes.size());
    for (std::size_t i = 0; i < nofTris; ++i) {
        const int a = in->readInteger();
        const int b = in->readInteger();
        const int c = in->readInteger();
        if (!in->isOpen()) throw UbException(UB_EXARGS, "truncated triangle data in " + in->getFileName());
        // Later code uses the indices without a check, so they are verified here against the
        // vertices just read: with 4 vertices only 0 to 3 pass.
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n)
            throw UbException(UB_EXARGS, "triangle index out of range in " + in->getFileName());
        in->readLine();
        newTriangles.emplace_back(a, b, c);
    }

    if (!nodes) nodes = new std::vector<Vertex>;
    if (!triangles) triangles = new std::vector<TriFace>;
    // The old geometry is replaced only after all data have passed the checks, so a damaged file
    // leaves the vertices and triangles as they were.
    nodes->swap(newNodes);
    triangles->swap(newTriangles);
    // Close vertices are not merged in this form, so the numbering from the file is kept.
    calculateValues();
}
