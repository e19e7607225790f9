/*
 * Finds where the lattice links of grid nodes cut a triangle mesh, and marks nodes inside the mesh
 * as solid. Both setups, setQs and initInteractor2, run on one traversal, forEachTriangleBlock,
 * which pairs triangles with nearby blocks of each grid level, and on setLinkQs, which tests one
 * node against one triangle and writes to the block's BC array and to the maps keyed by block ID.
 * initInteractor records the crossed blocks, runs the base setup and then setQs, while
 * initInteractor2 does its own wall distance pass followed by a solid phase. With
 * reinitWithStoredQsFlag set, accepted distances are also kept in storedQsByBlock, and a later
 * setup replays them without visiting the triangles. Blocks need their kernel and BC array
 * beforehand, since bcArrayOf throws without them. A separate entry point refines the block grid
 * in a band around the surface.
 */
#include "Interactors/D3Q27TriFaceMeshInteractor.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iostream>
#include <sstream>

#include "BoundaryConditions/BCAdapter.h"
#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbMath.h"
#include "basics/utilities/UbTimer.h"
#include "numerics/geometry3d/CoordinateTransformation3D.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbHalfSpace3D.h"
#include "numerics/geometry3d/GbMeshTools3D.h"
#include "numerics/geometry3d/GbTriFaceMesh3D.h"

using namespace D3Q27System;

namespace
{
const char *const SOURCE = "Interactors/D3Q27TriFaceMeshInteractor";

//! text with line breaks as one log line per text line
void logLines(LogLevel level, const std::string &text)
{
    // A text that starts with a line break yields an empty first line, so the log gets an empty
    // entry before the message.
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) UBLOG(level, line);
}

// Throws instead of returning null, so the node loops use the result unchecked. The
// POINT_IN_OBJECT case of initInteractor2 tests the same chain itself, because there a block
// without an array is passed over.
SPtr<BCArray3D> bcArrayOf(const SPtr<Block3D> &block)
{
    SPtr<LBMKernel> kernel = block->getKernel();
    if (!kernel || !kernel->getBCProcessor() || !kernel->getBCProcessor()->getBCArray())
        throw UbException(UB_EXARGS, "no kernel, BC processor or BC array in " + block->toString() +
                                         ": the kernels come first (grid->accept(SetKernelBlockVisitor) after "
                                         "InteractorsHelper::selectBlocks, before InteractorsHelper::setBC)");
    return kernel->getBCProcessor()->getBCArray();
}

//! blocks in the order of their global IDs
struct BlockIdLess {
    // Ordering by ID and not by address gives the same iteration order in each run. Two pointers
    // with equal IDs count as one key, and a null pointer must not be inserted.
    bool operator()(const SPtr<Block3D> &a, const SPtr<Block3D> &b) const
    {
        return a->getGlobalID() < b->getGlobalID();
    }
};

//! Moeller-Trumbore test of the line p + t r against the triangle (v1, e1, e2);
//! returns the distance along r to the plane n.x = nv1, or -1 when there is no hit
inline double rayTriangleDistance(const double p[3], const double r[3], const double v1[3], const double e1[3],
                                  const double e2[3], const double n[3], double nv1)
{
    // P is the cross product r x e2, and det = e1.P is the common divisor of the barycentric
    // coordinates u and v of the hit point.
    const double P[3] = { r[1] * e2[2] - r[2] * e2[1], r[2] * e2[0] - r[0] * e2[2], r[0] * e2[1] - r[1] * e2[0] };
    const double det  = e1[0] * P[0] + e1[1] * P[1] + e1[2] * P[2];
    // A determinant near zero means that the line runs parallel to the triangle or that the
    // triangle has no area; dividing by it would make u and v meaningless.
    if (std::fabs(det) < 1.E-10) return -1.0;
    const double s[3] = { p[0] - v1[0], p[1] - v1[1], p[2] - v1[2] };
    const double u    = (s[0] * P[0] + s[1] * P[1] + s[2] * P[2]) / det;
    // The range of u, and below that of v and u + v, is widened by 1e-10, so that rounding does
    // not let a line through an edge shared by two triangles slip between them.
    if (u < -1.E-10 || u > 1.0000000001) return -1.0;
    const double Q[3] = { s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0] };
    const double v    = (r[0] * Q[0] + r[1] * Q[1] + r[2] * Q[2]) / det;
    if (v < -1.E-10 || u + v > 1.0000000001) return -1.0;
    const double rn = r[0] * n[0] + r[1] * n[1] + r[2] * n[2];
    // Only a direction that runs against the normal counts as a hit, so the result depends on
    // which way n points; that is why setQs turns the normals for an inverse solid.
    if (rn > -1.E-10) return -1.0;
    // hit point of the line with the plane
    const double t = (nv1 - (n[0] * p[0] + n[1] * p[1] + n[2] * p[2])) / rn;
    // The absolute value makes the result a length, which keeps -1 free as the mark for no hit.
    // With the plane z = 0, n = (0,0,1), p at z = 0.3 and r = (0,0,-1), rn is -1 and t is (0 -
    // 0.3) / -1 = 0.3.
    return std::fabs(t);
}

//! the point test of GbCuboid3D (bounds widened by 1e-11), without a virtual call per node
struct BoxBounds {
    explicit BoxBounds(GbCuboid3D &box)
        : lo{ box.getX1Minimum() - 1.E-11, box.getX2Minimum() - 1.E-11, box.getX3Minimum() - 1.E-11 }, hi{
              box.getX1Maximum() + 1.E-11, box.getX2Maximum() + 1.E-11, box.getX3Maximum() + 1.E-11
          }
    {}
    // A point exactly on a widened bound counts as inside, since only strict comparisons reject.
    bool contains(const double p[3]) const
    {
        return !(p[0] < lo[0] || p[1] < lo[1] || p[2] < lo[2] || p[0] > hi[0] || p[1] > hi[1] || p[2] > hi[2]);
    }
    double lo[3], hi[3];
};

//! q of a hit, with the snap to 1, or -1 outside (1e-11, 1.00000000001]
inline double acceptQ(double q)
{
    // The range check comes before the snap, so a slight overshoot is kept: 1.000000000005 passes
    // and becomes 1, 0.4 stays 0.4, 1.2 gives -1. A node lying on the wall (q = 0) also gives -1
    // and so gets no link.
    if (q > 1.00000000001 || q <= 1.E-11) return -1.0;
    if (q >= 0.99999999999) return 1.0;
    return q;
}

} // namespace

//////////////////////////////////////////////////////////////////////////
D3Q27TriFaceMeshInteractor::D3Q27TriFaceMeshInteractor() : D3Q27Interactor() {}

D3Q27TriFaceMeshInteractor::D3Q27TriFaceMeshInteractor(SPtr<Grid3D> /*grid*/, std::string /*name*/) : D3Q27Interactor()
{}

D3Q27TriFaceMeshInteractor::D3Q27TriFaceMeshInteractor(SPtr<GbTriFaceMesh3D> triFaceMesh, SPtr<Grid3D> grid3D,
                                                       SPtr<BCAdapter> bcAdapter, int typeFlags)
    : D3Q27Interactor(triFaceMesh, grid3D, bcAdapter, typeFlags)
{}

D3Q27TriFaceMeshInteractor::D3Q27TriFaceMeshInteractor(SPtr<GbTriFaceMesh3D> triFaceMesh, SPtr<Grid3D> grid3D,
                                                       SPtr<BCAdapter> bcAdapter, int typeFlags,
                                                       Interactor3D::Accuracy a)
    : D3Q27Interactor(triFaceMesh, grid3D, bcAdapter, typeFlags, a)
{}

D3Q27TriFaceMeshInteractor::~D3Q27TriFaceMeshInteractor() { storedQsByBlock.clear(); }

//////////////////////////////////////////////////////////////////////////
GbTriFaceMesh3D &D3Q27TriFaceMeshInteractor::mesh() const
{
    // The cast of a null pointer is null as well, so a missing object and one of another type end
    // in the same exception. The reference belongs to geoObject and must not outlive it.
    auto *m = dynamic_cast<GbTriFaceMesh3D *>(geoObject.get());
    if (!m) throw UbException(UB_EXARGS, "the geometric object is no GbTriFaceMesh3D");
    return *m;
}

void D3Q27TriFaceMeshInteractor::initInteractor(const double &timeStep)
{
    // The crossed blocks must be in bcBlocks before the base setup runs. setQs comes last because
    // it skips nodes that are already solid, and because setDifferencesToGbObject3D clears the
    // node and link maps of its block, which would throw away links set earlier.
    addCrossedBcBlocks();
    Interactor3D::initInteractor(timeStep);
    setQs(timeStep);
}

// Goes from cheap to costly tests: the box against the bounds of the whole mesh, then against the
// bounds of each triangle, then the exact overlap test, returning at the first hit. Only the
// surface counts, so a box lying wholly inside a closed mesh gives false.
bool D3Q27TriFaceMeshInteractor::surfaceCrossesBox(double minX1, double minX2, double minX3, double maxX1, double maxX2,
                                                   double maxX3) const
{
    GbTriFaceMesh3D &triMesh = mesh();
    const double lo[3] = { minX1, minX2, minX3 }, hi[3] = { maxX1, maxX2, maxX3 };
    if (maxX1 < triMesh.getX1Minimum() || minX1 > triMesh.getX1Maximum() || maxX2 < triMesh.getX2Minimum() ||
        minX2 > triMesh.getX2Maximum() || maxX3 < triMesh.getX3Minimum() || minX3 > triMesh.getX3Maximum())
        return false;
    // triBoxOverlap takes a centre and half widths in float: bounds 2 and 6 become centre 4 and
    // half width 2.
    float centre[3], half[3];
    for (int a = 0; a < 3; a++) {
        centre[a] = (float)(0.5 * (lo[a] + hi[a]));
        half[a]   = (float)(0.5 * (hi[a] - lo[a]));
    }
    const std::vector<GbTriFaceMesh3D::Vertex> &nodes = *triMesh.getNodes();
    for (const GbTriFaceMesh3D::TriFace &triangle : *triMesh.getTriangles()) {
        const GbTriFaceMesh3D::Vertex *v[3] = { &nodes[triangle.node1], &nodes[triangle.node2],
                                                &nodes[triangle.node3] };
        const float points[3][3]            = { { v[0]->x, v[0]->y, v[0]->z },
                                                { v[1]->x, v[1]->y, v[1]->z },
                                                { v[2]->x, v[2]->y, v[2]->z } };
        bool apart                          = false;
        // One axis along which the triangle lies wholly below or above the box is enough to rule
        // it out, so the loop stops there and the overlap test is spared.
        for (int a = 0; a < 3 && !apart; a++)
            apart = std::max(points[0][a], std::max(points[1][a], points[2][a])) < lo[a] ||
                    std::min(points[0][a], std::min(points[1][a], points[2][a])) > hi[a];
        if (!apart && GbMeshTools3D::triBoxOverlap(centre, half, points)) return true;
    }
    return false;
}

// Uses the triangle traversal only to learn which blocks the surface touches, and appends to
// bcBlocks those not yet recorded. It has to run before anything that works through bcBlocks.
void D3Q27TriFaceMeshInteractor::addCrossedBcBlocks()
{
    SPtr<Grid3D> grid3D = grid.lock();
    if (!grid3D) return;
    int minLevel = 0;
    // a margin of one node spacing takes in the ghost layers
    const std::vector<LevelTable> tables = buildLevelTables(grid3D, minLevel, 1.0, true);
    // A block is visited once for each triangle that touches it; the set reduces this to one entry
    // and keeps the order of the IDs, so the blocks are appended in a repeatable order.
    std::set<SPtr<Block3D>, BlockIdLess> crossed;
    // The visitor below never looks at the plane, so zeros stand in for the normal and its offset,
    // and no half space is built per triangle.
    auto noPlane = [](const GbTriFaceMesh3D::TriFace &, const GbTriFaceMesh3D::Vertex &,
                      const GbTriFaceMesh3D::Vertex &, const GbTriFaceMesh3D::Vertex &, double n[3],
                      double &nv1) { n[0] = n[1] = n[2] = nv1 = 0.0; };
    forEachTriangleBlock(*grid3D, tables, minLevel, noPlane,
                         [&](const Triangle &, const LevelTable &, const SPtr<Block3D> &block, const BoxBounds &,
                             const UbTupleDouble3 &) {
                             if (block->isActive()) crossed.insert(block);
                         });
    // The set compares by ID, so a block that bcBlocks already holds is dropped here and does not
    // end up in the list twice.
    for (const SPtr<Block3D> &block : bcBlocks) crossed.erase(block);
    bcBlocks.insert(bcBlocks.end(), crossed.begin(), crossed.end());
}

void D3Q27TriFaceMeshInteractor::updateInteractor(const double & /*timeStep*/)
{
    throw UbException("D3Q27TriFaceMeshInteractor::updateInteractor - toDo");
}

void D3Q27TriFaceMeshInteractor::updateMovedGeometry(const double & /*timeStep*/) {}

UbTupleDouble3 D3Q27TriFaceMeshInteractor::getForces() { return UbTupleDouble3(0.0, 0.0, 0.0); }

UbTupleDouble3 D3Q27TriFaceMeshInteractor::getForcesTriangle() { return UbTupleDouble3(0.0, 0.0, 0.0); }

void D3Q27TriFaceMeshInteractor::calculateForces() {}

std::string D3Q27TriFaceMeshInteractor::toString()
{
    std::stringstream ss;
    ss << "D3Q27TriFaceMeshInteractor[label=D3Q27TriFaceMeshInteractor";
    // type is a bit mask, so more than one of these words can appear.
    if ((type & SOLID) == SOLID) ss << ", solid";
    if ((type & INVERSESOLID) == INVERSESOLID) ss << ", inversesolid";
    if ((type & TIMEDEPENDENT) == TIMEDEPENDENT) ss << ", timedependent";
    if (geoObject) ss << ", AMR3DInteractor: " << geoObject->toString();
    ss << "]";
    return ss.str();
}

//////////////////////////////////////////////////////////////////////////
void D3Q27TriFaceMeshInteractor::initAdapters(const double &timeStep)
{
    // Having no adapter is not treated as an error: a warning is printed, time dependence is
    // switched off and the setup goes on.
    if (bcAdapters.empty()) {
        std::cout << "WARNING - D3Q27TriFaceMeshInteractor::initInteractor Warning - no nodeAdapter available for "
                  << std::endl;
        unsetTimeDependent();
        return;
    }
    // Both setup passes call this method before they set a link, because setLink and adaptNode
    // hand the nodes to these adapters.
    for (const SPtr<BCAdapter> &adapter : bcAdapters) adapter->init(this, timeStep);
    updateTimeDependence();
}

// Returns one entry per level, coarsest first: entry li belongs to level minLevel + li, and
// callers index by that rule. minLevel is an output. Each entry holds the link length per
// direction, the margin added around a triangle and the largest distance from a triangle's plane
// at which a node is still tested.
std::vector<D3Q27TriFaceMeshInteractor::LevelTable>
D3Q27TriFaceMeshInteractor::buildLevelTables(SPtr<Grid3D> grid3D, int &minLevel, double enlargement, bool axisSpacings)
{
    std::vector<LevelTable> tables;
    minLevel            = grid3D->getCoarsestInitializedLevel();
    const int maxLevel  = grid3D->getFinestInitializedLevel();
    UbTupleInt3 blockNX = grid3D->getBlockNX();
    const double nx1    = (double)val<1>(blockNX);
    const double nx2    = (double)val<2>(blockNX);
    const double nx3    = (double)val<3>(blockNX);
    // An empty table makes the loops over it do nothing. Leaving here also keeps a negative level
    // away from the shift below, which would be undefined.
    if (minLevel < 0) return tables;

    SPtr<CoordinateTransformation3D> trafo = grid3D->getCoordinateTransformator();
    // The coordinate scaling, or 1 without a transformation, is halved once per level: a scaling
    // of 8 with minLevel 1 gives a block edge of 4.
    const double shift                     = (double)(1 << minLevel);
    const double cblockDeltaX1             = (trafo ? trafo->getX1CoordinateScaling() : 1.0) / shift;
    const double cblockDeltaX2             = (trafo ? trafo->getX2CoordinateScaling() : 1.0) / shift;
    const double cblockDeltaX3             = (trafo ? trafo->getX3CoordinateScaling() : 1.0) / shift;

    // The node spacing must agree along the three axes within 1e-11. The margin is taken from dx1
    // alone, and without axisSpacings dx1 also stands for the other two spacings.
    if (!(std::fabs(cblockDeltaX1 / nx1 - cblockDeltaX2 / nx2) < 1.E-11))
        throw UbException(UB_EXARGS, "UbMath::equal(cblockDeltaX1/(double)blocknx1, cblockDeltaX2/(double)blocknx2 )");
    if (!(std::fabs(cblockDeltaX1 / nx1 - cblockDeltaX3 / nx3) < 1.E-11))
        throw UbException(UB_EXARGS, "UbMath::equal(cblockDeltaX1/(double)blocknx1, cblockDeltaX3/(double)blocknx3 )");

    for (int level = minLevel; level <= maxLevel; level++) {
        // The spacing halves with each finer level: a block edge of 4 with 8 nodes gives 0.5 at
        // minLevel and 0.25 one level up.
        const double f   = (double)(1 << (level - minLevel));
        const double dx1 = cblockDeltaX1 / (nx1 * f);
        const double dx2 = axisSpacings ? cblockDeltaX2 / (nx2 * f) : dx1;
        const double dx3 = axisSpacings ? cblockDeltaX3 / (nx3 * f) : dx1;
        LevelTable t;
        for (int d = FSTARTDIR; d <= FENDDIR; d++) {
            // n counts the axes along which the direction moves: 1 for an axis link, 2 for a face
            // diagonal, 3 for a space diagonal. A spacing of 0.5 gives link lengths of 0.5, about
            // 0.707 and about 0.866.
            const int n = DX1[d] * DX1[d] + DX2[d] * DX2[d] + DX3[d] * DX3[d];
            if (axisSpacings) {
                const double a  = DX1[d] != 0 ? dx1 * dx1 : 0.0;
                const double b  = DX2[d] != 0 ? dx2 * dx2 : 0.0;
                const double c  = DX3[d] != 0 ? dx3 * dx3 : 0.0;
                t.linkLength[d] = n == 1 ? (DX1[d] != 0 ? dx1 : (DX2[d] != 0 ? dx2 : dx3)) : std::sqrt(a + b + c);
            } else
                t.linkLength[d] = n == 1 ? dx1 : (n == 2 ? dx1 * UbMath::sqrt2 : dx1 * UbMath::sqrt3);
        }
        // Slot 26 lies past the 26 link directions; it is set so that the copied table holds no
        // undefined value.
        t.linkLength[26] = 0.0;
        t.margin         = (float)(enlargement * dx1);
        const double d0 = t.linkLength[E], d2 = t.linkLength[N], d4 = t.linkLength[T];
        // No link is longer than the space diagonal, so a node farther than this from the plane
        // cannot reach the triangle. The factor 1.1 leaves room for rounding: a spacing of 0.5
        // gives about 0.866 * 1.1 = 0.953.
        t.radius = 1.1 * std::sqrt(d0 * d0 + d2 * d2 + d4 * d4) + 1.E-11;
        tables.push_back(t);
    }
    return tables;
}

// Keeps an accepted wall distance for reinitWithStoredQs. A node has 29 floats: its q per
// direction in slots 0 to 25, with -1 for no link, and its coordinates in slots 26 to 28. A later
// call for the same direction replaces the value; setLinkQs calls this only after setLink has
// accepted the link, so the entry follows the wall that holds it.
void D3Q27TriFaceMeshInteractor::storeQ(int blockID, int x1, int x2, int x3, int dir, float q, double px1, double px2,
                                        double px3)
{
    std::vector<float> &v = storedQsByBlock[blockID][UbTupleInt3(x1, x2, x3)];
    // Only a new entry is filled with -1; on a node stored before, the size is already 29 and the
    // distances of the other directions stay.
    v.resize(29, -1.0f);
    v[dir] = q;
    v[26]  = (float)px1;
    v[27]  = (float)px2;
    v[28]  = (float)px3;
}

// Calls plane once per triangle, then visit for each block, on each level of the tables, that the
// triangle overlaps once the block is grown by the margin. A block comes up again for each further
// triangle near it, so a visitor must cope with repeats. Returns how many candidate blocks the
// overlap test turned down.
template <class Plane, class Visit>
int D3Q27TriFaceMeshInteractor::forEachTriangleBlock(Grid3D &grid3D, const std::vector<LevelTable> &tables,
                                                     int minLevel, Plane &&plane, Visit &&visit)
{
    GbTriFaceMesh3D &triMesh                         = mesh();
    std::vector<GbTriFaceMesh3D::Vertex> &nodes      = *triMesh.getNodes();
    std::vector<GbTriFaceMesh3D::TriFace> &triangles = *triMesh.getTriangles();
    // Declared outside the loops so that its memory is reused for each triangle and level; it has
    // to be cleared before each query.
    std::vector<SPtr<Block3D>> blocks;
    int rejected = 0;

    for (const GbTriFaceMesh3D::TriFace &triangle : triangles) {
        const GbTriFaceMesh3D::Vertex &va = nodes[triangle.node1];
        const GbTriFaceMesh3D::Vertex &vb = nodes[triangle.node2];
        const GbTriFaceMesh3D::Vertex &vc = nodes[triangle.node3];

        Triangle tri;
        plane(triangle, va, vb, vc, tri.n, tri.nv1);
        const double v1[3] = { va.x, va.y, va.z };
        // The first operand is widened to double, so the subtraction is done in double and not in
        // float.
        const double e1[3] = { (double)vb.x - va.x, (double)vb.y - va.y, (double)vb.z - va.z };
        const double e2[3] = { (double)vc.x - va.x, (double)vc.y - va.y, (double)vc.z - va.z };
        for (int a = 0; a < 3; a++) {
            tri.v1[a] = v1[a];
            tri.e1[a] = e1[a];
            tri.e2[a] = e2[a];
        }
        // planeD is the plane offset in double, used by the visitors for the distance of a node.
        // nv1 comes from the plane function and serves the hit test in rayTriangleDistance.
        tri.planeD = tri.n[0] * v1[0] + tri.n[1] * v1[1] + tri.n[2] * v1[2];

        const float triPoints[3][3] = { { va.x, va.y, va.z }, { vb.x, vb.y, vb.z }, { vc.x, vc.y, vc.z } };
        for (int a = 0; a < 3; a++) {
            for (int k = 0; k < 3; k++) tri.points[k][a] = triPoints[k][a];
            tri.minX[a] = std::min(triPoints[0][a], std::min(triPoints[1][a], triPoints[2][a]));
            tri.maxX[a] = std::max(triPoints[0][a], std::max(triPoints[1][a], triPoints[2][a]));
        }

        for (int li = 0; li < (int)tables.size(); li++) {
            const int level       = minLevel + li;
            const LevelTable &tab = tables[li];
            const float m         = tab.margin;
            // The triangle's bounds grown by the margin give the first, rough choice of blocks.
            // The same box goes to the visitor, which uses it to drop single nodes.
            GbCuboid3D box(tri.minX[0] - m, tri.minX[1] - m, tri.minX[2] - m, tri.maxX[0] + m, tri.maxX[1] + m,
                           tri.maxX[2] + m);

            blocks.clear();
            grid3D.getBlocksByCuboid(level, box.getX1Minimum(), box.getX2Minimum(), box.getX3Minimum(),
                                     box.getX1Maximum(), box.getX2Maximum(), box.getX3Maximum(), blocks);
            const BoxBounds bounds(box);

            for (const SPtr<Block3D> &block : blocks) {
                UbTupleDouble3 org    = grid3D.getBlockWorldCoordinates(block);
                UbTupleDouble3 len    = grid3D.getBlockLengths(block);
                const float centre[3] = { (float)(val<1>(org) + 0.5 * val<1>(len)),
                                          (float)(val<2>(org) + 0.5 * val<2>(len)),
                                          (float)(val<3>(org) + 0.5 * val<3>(len)) };
                // Growing the block by the margin also catches a triangle just outside it, which
                // links of the block's outer nodes can still reach: an edge of 4 with a margin of
                // 0.6 gives a half width of 2.6.
                const float half[3]   = { (float)(0.5 * val<1>(len) + m), (float)(0.5 * val<2>(len) + m),
                                          (float)(0.5 * val<3>(len) + m) };
                // The box of a slanted triangle covers much space the triangle never enters, so
                // many candidates are turned down only here.
                if (!GbMeshTools3D::triBoxOverlap(centre, half, tri.points)) {
                    rejected++;
                    continue;
                }
                visit(tri, tab, block, bounds, org);
            }
        }
    }
    return rejected;
}

// Tests the links of one node against one triangle. Of the returned flags, onSurface means that
// the node lies on the triangle and the work was broken off, reached puts the node into the
// block's boundary set, and qSet tells that this object took at least one link. Results of several
// triangles add up in the same record and link entry.
D3Q27TriFaceMeshInteractor::NodeHits
D3Q27TriFaceMeshInteractor::setLinkQs(BCArray3D &bcArray, BcNodeIndicesSet &bcNodes, BcNodeLinksOfBlock &bcLinks,
                                      int blockID, int x1, int x2, int x3, const double p[3], const Triangle &tri,
                                      const LevelTable &tab, bool surfaceIsSolid)
{
    NodeHits hits;
    // May be null: the record is made only at the first accepted distance, so nodes whose links
    // miss the mesh stay without one.
    SPtr<BoundaryConditions> bc = bcArray.getBC(x1, x2, x3);
    BcNodeLinks *links          = nullptr;
    for (int k = FSTARTDIR; k <= FENDDIR; k++) {
        const double r[3] = { rayX1[k], rayX2[k], rayX3[k] };
        const double t    = rayTriangleDistance(p, r, tri.v1, tri.e1, tri.e2, tri.n, tri.nv1);
        if (t < 0.0) continue;
        // The return comes in the middle of the loop, so links set for earlier directions or by
        // earlier triangles are still in the maps. The caller has to erase the node there, as
        // initInteractor2 does.
        if (surfaceIsSolid && t / tab.linkLength[k] < 1.E-11) {
            hits.onSurface = true;
            return hits;
        }
        // Turns the distance into a fraction of the link: 0.2 along a link of length 0.5 gives q =
        // 0.4. A hit beyond the neighbour node gives more than 1 and is dropped.
        const double q = acceptQ(t / tab.linkLength[k]);
        if (q < 0.0) continue;

        if (!bc) {
            bc = std::make_shared<BoundaryConditions>();
            bcArray.setBC(x1, x2, x3, bc);
        } else
            hits.reached = true;
        // a node reached keeps an entry, with no link where other objects hold the nearer walls
        if (!links) links = &bcLinks[std::vector<int>{ x1, x2, x3 }];
        // the wall velocity stays: it is the adapters' and other objects' at the node
        if (!setLink(bc, *links, p[0], p[1], p[2], q, k)) continue;
        hits.reached = true;
        hits.qSet    = true;
        // Stored only for a link this object has taken, so a replay does not offer links that lost
        // to a nearer wall in this pass.
        if (reinitWithStoredQsFlag) storeQ(blockID, x1, x2, x3, k, (float)q, p[0], p[1], p[2]);
    }

    if (hits.reached) bcNodes.insert(std::vector<int>{ x1, x2, x3 });
    // a node whose links other objects hold keeps their kind of boundary
    if (hits.qSet) adaptNode(bc, p[0], p[1], p[2]);
    return hits;
}

//////////////////////////////////////////////////////////////////////////
void D3Q27TriFaceMeshInteractor::setQs(const double &timeStep)
{
    logLines(logDEBUG1, "\nLBMTriFaceMeshInteractor - setQs start ");

    // The grid is held only weakly by this object; the shared pointer keeps it alive for the
    // length of the pass.
    SPtr<Grid3D> grid3D = grid.lock();
    if (!grid3D)
        throw UbException(SOURCE, __LINE__, "void D3Q27TriFaceMeshInteractor::setQs(const double &)",
                          "ups, no grid.lock()!!");

    // The first pass with the flag set finds the store empty, searches the triangles and fills it;
    // later calls replay it and return here.
    if (reinitWithStoredQsFlag && !storedQsByBlock.empty()) {
        reinitWithStoredQs(timeStep);
        return;
    }

    initAdapters(timeStep);

    int minLevel                   = 0;
    // A link reaches at most one node spacing along each axis, so a margin of 5 spacings keeps
    // each node that could touch the triangle inside the box test.
    std::vector<LevelTable> tables = buildLevelTables(grid3D, minLevel, 5.0, true);
    UBLOG(logDEBUG3, " - setQs for " << mesh().getTriangles()->size() << " triangles");

    // an inverse solid sees the mesh from inside: its normals turned, the mesh left as it is
    const bool inverse = (type & INVERSESOLID) == INVERSESOLID;
    // The sign takes effect twice: rayTriangleDistance accepts only directions against the normal,
    // and positiveSideOnly drops nodes behind it. Turning the normal thus moves the boundary nodes
    // to the other side of the surface.
    const float sign   = inverse ? -1.0f : 1.0f;
    auto plane         = [sign](const GbTriFaceMesh3D::TriFace &triangle, const GbTriFaceMesh3D::Vertex &va,
                        const GbTriFaceMesh3D::Vertex &, const GbTriFaceMesh3D::Vertex &, double n[3], double &nv1) {
        const float tnx = sign * triangle.nx, tny = sign * triangle.ny, tnz = sign * triangle.nz;
        GbHalfSpace3D halfSpace(va.x, va.y, va.z, tnx, tny, tnz);
        n[0] = halfSpace.normalX1;
        n[1] = halfSpace.normalX2;
        n[2] = halfSpace.normalX3;
        // Summed in float and widened afterwards, whereas planeD is computed in double, so the two
        // offsets can differ by rounding.
        nv1  = (double)(tnx * va.x + tny * va.y + tnz * va.z);
    };
    forEachTriangleBlock(*grid3D, tables, minLevel, plane,
                         [&](const Triangle &tri, const LevelTable &tab, const SPtr<Block3D> &block,
                             const BoxBounds &bounds, const UbTupleDouble3 &) {
                             SPtr<BCArray3D> bcArray     = bcArrayOf(block);
                             const int blockID           = block->getGlobalID();
                             // The index operator creates the entries, so a block near the surface
                             // appears in both maps even if none of its nodes gets a link.
                             BcNodeIndicesSet &bcNodes   = bcNodeIndicesMap[blockID];
                             BcNodeLinksOfBlock &bcLinks = bcNodeLinksMap[blockID];
                             const int nx1               = (int)bcArray->getNX1();
                             const int nx2               = (int)bcArray->getNX2();
                             const int nx3               = (int)bcArray->getNX3();

                             for (int x3 = 0; x3 < nx3; x3++)
                                 for (int x2 = 0; x2 < nx2; x2++)
                                     for (int x1 = 0; x1 < nx1; x1++) {
                                         const int code = bcArray->getCode(x1, x2, x3);
                                         // Solid and undefined nodes take no wall distance. This
                                         // is why the solid nodes have to be marked before this
                                         // pass.
                                         if (code == BCArray3D::SOLID || code == BCArray3D::UNDEFINED) continue;

                                         Vector3D c        = grid3D->getNodeCoordinates(block, x1, x2, x3);
                                         const double p[3] = { c[0], c[1], c[2] };
                                         if (!bounds.contains(p)) continue;

                                         const double dist =
                                             tri.n[0] * p[0] + tri.n[1] * p[1] + tri.n[2] * p[2] - tri.planeD;
                                         // The tolerance keeps nodes that lie in the plane itself.
                                         // The tests run from cheap to costly, so that few nodes
                                         // reach the test of their links.
                                         if (positiveSideOnly && dist < -1.E-11) continue;
                                         if (std::fabs(dist) > tab.radius) continue;

                                         // With false, a node on the surface is not reported for
                                         // turning solid; acceptQ merely refuses its zero
                                         // distance.
                                         setLinkQs(*bcArray, bcNodes, bcLinks, blockID, x1, x2, x3, p, tri, tab, false);
                                     }
                         });

    logLines(logDEBUG1, "\nLBMTriFaceMeshInteractor - setQs end ");
}

//////////////////////////////////////////////////////////////////////////
bool D3Q27TriFaceMeshInteractor::setDifferencesToGbObject3D(SPtr<Block3D> block)
{
    if (!block) return false;

    const int blockID = block->getGlobalID();
    // Results of an earlier call are dropped, so the method can be repeated for a block. It
    // happens before the type is checked, so the maps are emptied even when no solid nodes are
    // sought.
    solidNodeIndicesMap[blockID].clear();
    bcNodeIndicesMap[blockID].clear();
    bcNodeLinksMap[blockID].clear();
    SolidNodeIndicesSet &solidNodes = solidNodeIndicesMap[blockID];

    SPtr<Grid3D> grid3D      = grid.lock();
    SPtr<BCArray3D> bcArray  = bcArrayOf(block);
    GbTriFaceMesh3D &triMesh = mesh();

    const int nx1 = (int)bcArray->getNX1();
    const int nx2 = (int)bcArray->getNX2();
    const int nx3 = (int)bcArray->getNX3();

    const bool solidType   = (type & SOLID) == SOLID;
    const bool inverseType = (type & INVERSESOLID) == INVERSESOLID;
    if (!solidType && !inverseType) return false;

    bool onBoundary = false;
    for (int x3 = 0; x3 < nx3; x3++)
        for (int x2 = 0; x2 < nx2; x2++)
            for (int x1 = 0; x1 < nx1; x1++) {
                Vector3D c = grid3D->getNodeCoordinates(block, x1, x2, x3);
                bool solid;
                // For a solid the nodes inside the mesh turn solid. For an inverse solid only
                // nodes strictly inside stay fluid: a node on the surface counts as inside, but
                // onBoundary makes it solid.
                if (solidType)
                    solid = triMesh.isPointInGbObject3D(c[0], c[1], c[2]);
                else
                    solid = !(triMesh.isPointInGbObject3D(c[0], c[1], c[2], onBoundary) && !onBoundary);
                if (!solid) continue;
                const int code = bcArray->getCode(x1, x2, x3);
                // Only nodes with a non-negative code or the FLUID code are claimed; a node with
                // another code keeps it and is not entered as this object's.
                if (code >= 0 || code == BCArray3D::FLUID) {
                    solidNodes.insert(UbTupleInt3(x1, x2, x3));
                    bcArray->setSolid(x1, x2, x3);
                }
            }
    // Solid nodes alone are found here, and the links follow in setQs, so there are no boundary
    // conditions to report.
    return false;
}

//////////////////////////////////////////////////////////////////////////
void D3Q27TriFaceMeshInteractor::iterativeGridFill(FlagField &flagfield, const short &xs, const short &ys,
                                                   const short &zs, const FLAGS &type)
{
    using Index        = UbTupleInt3;
    // Fills the region connected to the start node through its six axis neighbours, as far as
    // nodes are undecided; any other flag stops it. The start index is not checked and must lie
    // inside the field. type must differ from UNDECIDED_NODE, or the loop would never end.
    const unsigned nx1 = (unsigned)flagfield.getNX1();
    const unsigned nx2 = (unsigned)flagfield.getNX2();
    const unsigned nx3 = (unsigned)flagfield.getNX3();

    // Used as a stack in place of recursive calls, so the size of a region does not strain the
    // call stack.
    std::deque<Index> stack;
    stack.emplace_back((int)xs, (int)ys, (int)zs);

    auto push = [&](int x1, int x2, int x3) {
        // As an unsigned number -1 becomes very large, so one comparison per axis covers both ends
        // of the range.
        if ((unsigned)x1 < nx1 && (unsigned)x2 < nx2 && (unsigned)x3 < nx3) stack.emplace_back(x1, x2, x3);
    };

    while (!stack.empty()) {
        const Index top = stack.back();
        stack.pop_back();
        const int x1 = val<1>(top), x2 = val<2>(top), x3 = val<3>(top);
        FLAGS &entry = flagfield(x1, x2, x3);
        // Several neighbours can push the same node before it is taken from the stack; the repeats
        // end here, as do nodes that were decided before.
        if (entry != UNDECIDED_NODE) continue;
        entry = type;
        push(x1 + 1, x2, x3);
        push(x1, x2 + 1, x3);
        push(x1, x2, x3 + 1);
        push(x1 - 1, x2, x3);
        push(x1, x2 - 1, x3);
        push(x1, x2, x3 - 1);
    }
}

// Reaches the same region as iterativeGridFill, but marks a node when it is found and not when it
// is taken from the stack. Each node therefore gets at most one frame, and the stack never holds
// more frames than the field has nodes.
void D3Q27TriFaceMeshInteractor::recursiveGridFill(FlagField &flagfield, const short &xs, const short &ys,
                                                   const short &zs, const FLAGS &type)
{
    // depth-first in the order of the recursion: a frame holds a node and its next neighbour
    struct Frame {
        short x1, x2, x3;
        // Index into step of the neighbour to look at next; 6 means that all have been tried and
        // the frame can go.
        int next;
    };
    const unsigned nx1          = (unsigned)flagfield.getNX1();
    const unsigned nx2          = (unsigned)flagfield.getNX2();
    const unsigned nx3          = (unsigned)flagfield.getNX3();
    static const int step[6][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { -1, 0, 0 }, { 0, -1, 0 }, { 0, 0, -1 } };

    if (flagfield(xs, ys, zs) != UNDECIDED_NODE) return;
    flagfield(xs, ys, zs) = type;
    std::vector<Frame> frames;
    frames.push_back({ xs, ys, zs, 0 });
    while (!frames.empty()) {
        Frame &f = frames.back();
        if (f.next == 6) {
            frames.pop_back();
            continue;
        }
        const short n1 = (short)(f.x1 + step[f.next][0]);
        const short n2 = (short)(f.x2 + step[f.next][1]);
        const short n3 = (short)(f.x3 + step[f.next][2]);
        // Must be advanced before the push_back below, which can move the frames in memory and
        // leave f dangling. The neighbour's indices were copied for the same reason.
        f.next++;
        if ((unsigned)n1 >= nx1 || (unsigned)n2 >= nx2 || (unsigned)n3 >= nx3) continue;
        if (flagfield(n1, n2, n3) != UNDECIDED_NODE) continue;
        flagfield(n1, n2, n3) = type;
        frames.push_back({ n1, n2, n3, 0 });
    }
}

//////////////////////////////////////////////////////////////////////////
void D3Q27TriFaceMeshInteractor::reinitWithStoredQs(const double & /*timeStep*/)
{
    // Restores the state in a fixed order: solid blocks are switched off, solid nodes are marked,
    // then links are set. The link loop skips solid nodes and so depends on the marks made before
    // it. The adapters are used as they are and not initialised again.
    for (const SPtr<Block3D> &block : getSolidBlockSet()) block->setActive(false);

    SPtr<Grid3D> grid3D = grid.lock();
    if (!grid3D) return;

    for (const auto &entry : solidNodeIndicesMap) {
        SPtr<Block3D> block = grid3D->getBlock(entry.first);
        // A stored ID for which the grid returns no block is passed over; the entry stays in the
        // store.
        if (!block) continue;
        SPtr<BCArray3D> bcArray = bcArrayOf(block);
        for (const UbTupleInt3 &node : entry.second) bcArray->setSolid(val<1>(node), val<2>(node), val<3>(node));
    }

    // the links as setQs took them: a link goes to the nearer wall, and the maps of the boundary
    // nodes and of their links are filled again
    for (auto &entry : storedQsByBlock) {
        SPtr<Block3D> block = grid3D->getBlock(entry.first);
        if (!block) continue;
        SPtr<BCArray3D> bcArray     = bcArrayOf(block);
        BcNodeIndicesSet &bcNodes   = bcNodeIndicesMap[entry.first];
        BcNodeLinksOfBlock &bcLinks = bcNodeLinksMap[entry.first];
        for (auto &node : entry.second) {
            const int x1 = val<1>(node.first), x2 = val<2>(node.first), x3 = val<3>(node.first);
            if (bcArray->isSolid(x1, x2, x3)) continue;

            std::vector<float> &stored = node.second;
            // Guarantees that the slots read below exist, and gives slots missing from a shorter
            // entry the mark for no link.
            stored.resize(29, -1.0f);

            SPtr<BoundaryConditions> bc = bcArray->getBC(x1, x2, x3);
            if (!bc) {
                bc = std::make_shared<BoundaryConditions>();
                bcArray->setBC(x1, x2, x3, bc);
            }
            const double px1 = stored[26], px2 = stored[27], px3 = stored[28];
            const std::vector<int> index{ x1, x2, x3 };
            BcNodeLinks &links = bcLinks[index];
            // Entered before it is known whether a link is taken: as in setLinkQs, a node whose
            // links all belong to nearer walls still counts as a boundary node.
            bcNodes.insert(index);

            bool applied = false;
            for (int d = FSTARTDIR; d <= FENDDIR; d++) {
                const float s = stored[d];
                // The mark -1 fails this test and is skipped, while a stored 0.4 passes. In the
                // negated form a value that is not a number is skipped too.
                if (!(s > -0.99999999999)) continue;
                // Setting each link through setLink, as the first pass does, lets a nearer wall of
                // another object win again.
                if (setLink(bc, links, px1, px2, px3, (double)s, d)) applied = true;
            }
            if (applied) adaptNode(bc, px1, px2, px3);
        }
    }
}

//////////////////////////////////////////////////////////////////////////
void D3Q27TriFaceMeshInteractor::initInteractor2(const double &timeStep)
{
    // Does the setup in two passes. The first sets the wall distances and notes per block in
    // blockMethods how its solid nodes are to be found; the second carries this out. The solid
    // phase needs the finished first pass, because the boundary nodes serve as the walls of its
    // flood fill.
    const char *const FUNCTION = "virtual void D3Q27TriFaceMeshInteractor::initInteractor2(const double &)";
    logLines(logDEBUG1, "\nLBMTriFaceMeshInteractor - initInteractor start ");

    SPtr<Grid3D> grid3D = grid.lock();
    if (!grid3D) throw UbException(SOURCE, __LINE__, FUNCTION, "ups, no grid.lock()!!");

    if (reinitWithStoredQsFlag && !storedQsByBlock.empty()) {
        reinitWithStoredQs(timeStep);
        return;
    }

    GbTriFaceMesh3D &triMesh = mesh();
    {
        std::ostringstream text;
        text << "\nLBMTriFaceMeshInteractor - initInteractor for \"" << triMesh.getName() << " \" t=" << timeStep;
        logLines(logDEBUG1, text.str());
    }

    // The recorded blocks are removed first, because the solid phase appends each flood-filled
    // block to bcBlocks without looking for duplicates.
    removeBcBlocks();
    removeSolidBlocks();
    initAdapters(timeStep);

    int minLevel                   = 0;
    // A margin of 1.2 spacings still exceeds the reach of a link along an axis, which is one
    // spacing, so the box test loses no node that could touch the triangle.
    std::vector<LevelTable> tables = buildLevelTables(grid3D, minLevel, 1.2, false);

    if ((type & SOLID) != SOLID && (type & MOVEABLE) != MOVEABLE)
        throw UbException(SOURCE, __LINE__, FUNCTION, "only TYPE==SOLID is implemented");

    std::map<SPtr<Block3D>, SolidCheckMethod, BlockIdLess> blockMethods;
    // Nodes that were solid when the first pass met them, including those it had made solid itself
    // for an earlier triangle.
    std::map<int, BcNodeIndicesSet> preSolidNodes;
    std::vector<SPtr<Block3D>> blocks;

    for (int li = 0; li < (int)tables.size(); li++) {
        const double m = tables[li].margin;
        blocks.clear();
        grid3D->getBlocksByCuboid(minLevel + li, triMesh.getX1Minimum() - m, triMesh.getX2Minimum() - m,
                                  triMesh.getX3Minimum() - m, triMesh.getX1Maximum() + m, triMesh.getX2Maximum() + m,
                                  triMesh.getX3Maximum() + m, blocks);
        // Each block near the bounds of the mesh starts with the cheap test of one point; it moves
        // to the flood fill once the first pass sets a link in it.
        for (const SPtr<Block3D> &block : blocks) blockMethods[block] = POINT_IN_OBJECT;
    }

    // q pass
    const std::size_t triangleCount = triMesh.getTriangles()->size();
    UbTimer qTimer;
    qTimer.start();
    UBLOG(logDEBUG3, " - setQs for " << triangleCount << " triangles");

    // These counters feed only the debug messages. A node is counted once for each triangle that
    // rejects it.
    int boxCounter = 0, halfSpaceCounter = 0, obbCounter = 0;
    auto plane = [](const GbTriFaceMesh3D::TriFace &, const GbTriFaceMesh3D::Vertex &va,
                    const GbTriFaceMesh3D::Vertex &vb, const GbTriFaceMesh3D::Vertex &vc, double n[3], double &nv1) {
        // The plane comes from the three vertices, so the order of the vertices decides which side
        // is in front; setQs takes the normal stored with the triangle instead.
        GbHalfSpace3D halfSpace(va.x, va.y, va.z, vb.x, vb.y, vb.z, vc.x, vc.y, vc.z);
        n[0] = halfSpace.normalX1;
        n[1] = halfSpace.normalX2;
        n[2] = halfSpace.normalX3;
        nv1  = (double)((float)n[0] * va.x + (float)n[1] * va.y + (float)n[2] * va.z);
    };
    const int triboxCounter = forEachTriangleBlock(
        *grid3D, tables, minLevel, plane,
        [&](const Triangle &tri, const LevelTable &tab, const SPtr<Block3D> &block, const BoxBounds &bounds,
            const UbTupleDouble3 &org) {
            SPtr<BCArray3D> bcArray         = bcArrayOf(block);
            const int blockID               = block->getGlobalID();
            BcNodeIndicesSet &bcNodes       = bcNodeIndicesMap[blockID];
            BcNodeLinksOfBlock &bcLinks     = bcNodeLinksMap[blockID];
            BcNodeIndicesSet &preSolid      = preSolidNodes[blockID];
            SolidNodeIndicesSet *solidNodes = nullptr;
            const int nx1                   = (int)bcArray->getNX1();
            const int nx2                   = (int)bcArray->getNX2();
            const int nx3                   = (int)bcArray->getNX3();
            const double d[3]               = { tab.linkLength[E], tab.linkLength[N], tab.linkLength[T] };
            bool blockGotQs                 = false;

            for (int x3 = 0; x3 < nx3; x3++)
                for (int x2 = 0; x2 < nx2; x2++)
                    for (int x1 = 0; x1 < nx1; x1++) {
                        // solid nodes of other interactors and undefined nodes are not ours
                        if (bcArray->isSolid(x1, x2, x3)) {
                            preSolid.insert(std::vector<int>{ x1, x2, x3 });
                            continue;
                        }
                        if (bcArray->isUndefined(x1, x2, x3)) continue;

                        // Node 0 lies half a spacing before the block's origin: with origin 2 and
                        // spacing 0.5 the first nodes are at 1.75 and 2.25. The solid phase places
                        // its test points by the same rule, so both passes speak of the same
                        // positions.
                        const double p[3] = { val<1>(org) + x1 * d[0] - 0.5 * d[0],
                                              val<2>(org) + x2 * d[1] - 0.5 * d[1],
                                              val<3>(org) + x3 * d[2] - 0.5 * d[2] };
                        if (!bounds.contains(p)) {
                            boxCounter++;
                            continue;
                        }
                        const double dist = tri.n[0] * p[0] + tri.n[1] * p[1] + tri.n[2] * p[2] - tri.planeD;
                        if (positiveSideOnly && dist < -1.E-11) {
                            halfSpaceCounter++;
                            continue;
                        }
                        if (std::fabs(dist) > tab.radius) {
                            obbCounter++;
                            continue;
                        }

                        const NodeHits hits =
                            setLinkQs(*bcArray, bcNodes, bcLinks, blockID, x1, x2, x3, p, tri, tab, true);
                        // Only links this object took count; a block whose links all went to other
                        // objects keeps the method it had.
                        blockGotQs = blockGotQs || hits.qSet;
                        if (hits.onSurface) {
                            // a node on the surface is solid
                            if (!solidNodes) solidNodes = &solidNodeIndicesMap[blockID];
                            solidNodes->insert(UbTupleInt3(x1, x2, x3));
                            bcArray->setSolid(x1, x2, x3);
                            // Links may have been set for this node by earlier triangles or
                            // directions. Without the removal it would be listed as both solid and
                            // boundary node.
                            bcNodes.erase(std::vector<int>{ x1, x2, x3 });
                            bcLinks.erase(std::vector<int>{ x1, x2, x3 });
                            if (reinitWithStoredQsFlag) {
                                auto stored = storedQsByBlock.find(blockID);
                                // The store is cleaned as well, so it keeps no distances for a
                                // node that is now solid.
                                if (stored != storedQsByBlock.end()) stored->second.erase(UbTupleInt3(x1, x2, x3));
                            }
                        }
                    }

            // The surface cuts the links of this block, so it can hold nodes on both sides and a
            // single point no longer decides it.
            if (blockGotQs) blockMethods[block] = FLOOD_FILL;
        });

    const double qTime = qTimer.stop();
    UBLOG(logDEBUG1, " - setQs for "
                         << " - " << triangleCount << " triangles: 100% done in " << qTime << "sec");
    UBLOG(logDEBUG1, "       * rejected blocks with tribox overlap test : " << triboxCounter);
    UBLOG(logDEBUG1, "       * rejected nodes  with AABB           test : " << boxCounter);
    UBLOG(logDEBUG1, "       * rejected nodes  with halfspace      test : " << halfSpaceCounter);
    UBLOG(logDEBUG1, "       * rejected nodes  with OBB            test : " << obbCounter);

    // Blocks are appended to bcBlocks only by the flood fill, so stopping here leaves them
    // unrecorded.
    if (!runSolidPhase) return;

    // solid phase
    UBLOG(logDEBUG1, " - setSolids for " << blockMethods.size() << " blocks");
    UbTimer solidTimer;
    solidTimer.start();
    UbTimer floodTimer;
    int pointInObjectBlocks = 0, floodFillBlocks = 0;

    for (const auto &entry : blockMethods) {
        const SPtr<Block3D> &block = entry.first;
        const int level            = block->getLevel();
        UbTupleDouble3 org         = grid3D->getBlockWorldCoordinates(block);
        const int blockID          = block->getGlobalID();

        switch (entry.second) {
            case POINT_IN_OBJECT: {
                pointInObjectBlocks++;
                // no link of the block's nodes crosses the surface, so one node decides them all
                const double dx = tables[level - minLevel].linkLength[E];
                // The point tested is node (0, 0, 0) of the block, half a spacing before the
                // origin on each axis. If it lies outside, the block is left unchanged.
                if (!triMesh.isPointInGbObject3D(val<1>(org) - 0.5 * dx, val<2>(org) - 0.5 * dx,
                                                 val<3>(org) - 0.5 * dx))
                    break;
                SPtr<LBMKernel> kernel = block->getKernel();
                if (!kernel || !kernel->getBCProcessor() || !kernel->getBCProcessor()->getBCArray()) break;
                SPtr<BCArray3D> bcArray         = kernel->getBCProcessor()->getBCArray();
                SolidNodeIndicesSet &solidNodes = solidNodeIndicesMap[blockID];
                for (int x3 = 0; x3 < (int)bcArray->getNX3(); x3++)
                    for (int x2 = 0; x2 < (int)bcArray->getNX2(); x2++)
                        for (int x1 = 0; x1 < (int)bcArray->getNX1(); x1++)
                            if (bcArray->isFluid(x1, x2, x3)) {
                                solidNodes.insert(UbTupleInt3(x1, x2, x3));
                                bcArray->setSolid(x1, x2, x3);
                            }
                break;
            }
            case FLOOD_FILL: {
                floodTimer.start();
                SPtr<LBMKernel> kernel = block->getKernel();
                if (!kernel) throw UbException(SOURCE, __LINE__, FUNCTION, "na sowas kein kernel bzw. kernel=NULL (2)");
                SPtr<BCArray3D> bcArray         = kernel->getBCProcessor()->getBCArray();
                const int nx1                   = (int)bcArray->getNX1();
                const int nx2                   = (int)bcArray->getNX2();
                const int nx3                   = (int)bcArray->getNX3();
                SolidNodeIndicesSet &solidNodes = solidNodeIndicesMap[blockID];
                const LevelTable &tab           = tables[level - minLevel];
                const float dx1 = (float)tab.linkLength[E], dx2 = (float)tab.linkLength[N],
                            dx3 = (float)tab.linkLength[T];

                FlagField flags(nx1, nx2, nx3, UNDECIDED_NODE);
                // Boundary nodes form the fence between inside and outside. They stay
                // BOUNDARY_NODE to the end and are not turned solid here.
                for (const std::vector<int> &node : bcNodeIndicesMap[blockID])
                    flags(node[0], node[1], node[2]) = BOUNDARY_NODE;
                // the q pass gave solid and undefined nodes no wall distance, so no boundary node
                // marks the surface where they lie: a fill must not pass through them
                for (int x3 = 0; x3 < nx3; x3++)
                    for (int x2 = 0; x2 < nx2; x2++)
                        for (int x1 = 0; x1 < nx1; x1++)
                            if (bcArray->isSolid(x1, x2, x3) || bcArray->isUndefined(x1, x2, x3))
                                flags(x1, x2, x3) = BOUNDARY_NODE;

                for (int x3 = 0; x3 < nx3; x3++)
                    for (int x2 = 0; x2 < nx2; x2++)
                        for (int x1 = 0; x1 < nx1; x1++) {
                            // One point test per connected region is enough, because the fence
                            // keeps a fill on its side of the surface. Testing each node against
                            // the mesh would cost far more.
                            if (flags(x1, x2, x3) == UNDECIDED_NODE) {
                                const double px1 = val<1>(org) + (double)((float)x1 * dx1) - 0.5 * dx1;
                                const double px2 = val<2>(org) + (double)((float)x2 * dx2) - 0.5 * dx2;
                                const double px3 = val<3>(org) + (double)((float)x3 * dx3) - 0.5 * dx3;
                                const FLAGS fill = triMesh.isPointInGbObject3D(px1, px2, px3) ? SOLID_NODE : FLUID_NODE;
                                // The indices are narrowed to short, so the extent of a block must
                                // fit into that type.
                                iterativeGridFill(flags, (short)x1, (short)x2, (short)x3, fill);
                            }
                            // The nodes before the start of a fill in loop order are all decided,
                            // so a fill changes only the current node and later ones. This one
                            // sweep therefore meets each node that was filled as solid.
                            if (flags(x1, x2, x3) == SOLID_NODE) {
                                solidNodes.insert(UbTupleInt3(x1, x2, x3));
                                bcArray->setSolid(x1, x2, x3);
                            }
                        }

                // These nodes are set solid once more without being added to solidNodes, since
                // they are not results of this fill.
                for (const std::vector<int> &node : preSolidNodes[blockID])
                    bcArray->setSolid(node[0], node[1], node[2]);

                // Only blocks with links of this object reach this case, so blocks decided by one
                // point are not recorded as boundary blocks.
                bcBlocks.push_back(block);
                floodTimer.stop();
                floodFillBlocks++;
                break;
            }
            default: throw UbException(SOURCE, __LINE__, FUNCTION, "unknown option for in object test");
        }
    }

    const double solidTime = solidTimer.stop();
    UBLOG(logDEBUG1, " - setSolids for " << blockMethods.size() << " blocks: 100% done in " << solidTime << "s");
    // The flood timer runs only inside the other case, so the difference is the time left for the
    // point tests.
    UBLOG(logDEBUG1, "       * pointInObject for " << pointInObjectBlocks << " blocks in "
                                                   << solidTime - floodTimer.getTotalTime() << "s");
    UBLOG(logDEBUG1,
          "       * flood fill    for " << floodFillBlocks << " blocks in " << floodTimer.getTotalTime() << " secs");
    UBLOG(logDEBUG1, "LBMTriFaceMeshInteractor::initInteractor for \"" << triMesh.getName() << "\" done in "
                                                                       << qTime + solidTime << "s");
}

//////////////////////////////////////////////////////////////////////////
void D3Q27TriFaceMeshInteractor::refineBlockGridToLevel(int level, double startDistance, double stopDistance)
{
    // Expands blocks coarser than level that lie in a band around the surface. startDistance, zero
    // or negative, is the depth behind the triangles, and stopDistance, zero or positive, the
    // reach in front of them, both measured along the normal.
    const char *const FUNCTION = "void D3Q27TriFaceMeshInteractor::refineBlockGridToLevel(int, double, double)";
    UBLOG(logDEBUG1, "D3Q27TriFaceMeshInteractor::refineBlockGridToLevel - start");

    SPtr<Grid3D> grid3D = grid.lock();
    if (!grid3D) throw UbException(SOURCE, __LINE__, FUNCTION, "Grid isn't exist!");
    if (startDistance > 1.E-11)
        throw UbException(SOURCE, __LINE__, FUNCTION, "startDistance>0.0 not supported by this interactor");
    if (stopDistance < -1.E-11)
        throw UbException(SOURCE, __LINE__, FUNCTION, "stopDistance<0.0  not supported by this interactor");

    GbTriFaceMesh3D &triMesh = dynamic_cast<GbTriFaceMesh3D &>(*geoObject);
    const int minLevel       = grid3D->getCoarsestInitializedLevel();

    std::vector<GbTriFaceMesh3D::Vertex> &nodes      = *triMesh.getNodes();
    std::vector<GbTriFaceMesh3D::TriFace> &triangles = *triMesh.getTriangles();

    // Both widths are positive and 5 percent larger than asked: a startDistance of -2 gives 2.1
    // inside, a stopDistance of 3 gives 3.15 outside.
    const double outerWidth = 1.05 * stopDistance;
    const double innerWidth = -1.05 * startDistance;
    std::vector<SPtr<Block3D>> blocks;

    for (std::size_t t = 0; t < triangles.size(); t++) {
        const GbTriFaceMesh3D::TriFace &triangle = triangles[t];
        const float nf[3]                        = { triangle.nx, triangle.ny, triangle.nz };
        // The distances are laid off along the stored normal, so without one the band would
        // collapse onto the triangle, and one longer than 1 would stretch it.
        if (std::fabs(nf[0]) < 1.E-7f && std::fabs(nf[1]) < 1.E-7f && std::fabs(nf[2]) < 1.E-7f)
            throw UbException(SOURCE, __LINE__, FUNCTION, "triangle " + std::to_string(t) + " has no normal");
        if (std::sqrt(nf[0] * nf[0] + nf[1] * nf[1] + nf[2] * nf[2]) > 1.0f + 1.E-6f)
            throw UbException(SOURCE, __LINE__, FUNCTION,
                              "the normal of triangle " + std::to_string(t) + " is longer than 1");

        const GbTriFaceMesh3D::Vertex *v[3] = { &nodes[triangle.node1], &nodes[triangle.node2],
                                                &nodes[triangle.node3] };
        const double n[3]                   = { nf[0], nf[1], nf[2] };
        double sp[3][3];
        for (int i = 0; i < 3; i++) {
            sp[i][0] = v[i]->x + startDistance * n[0];
            sp[i][1] = v[i]->y + startDistance * n[1];
            sp[i][2] = v[i]->z + startDistance * n[2];
        }
        // The triangle's plane moved by startDistance, which makes it the inner end of the band.
        GbHalfSpace3D shifted(sp[0][0], sp[0][1], sp[0][2], sp[1][0], sp[1][1], sp[1][2], sp[2][0], sp[2][1], sp[2][2]);

        const float triPoints[3][3] = { { v[0]->x, v[0]->y, v[0]->z },
                                        { v[1]->x, v[1]->y, v[1]->z },
                                        { v[2]->x, v[2]->y, v[2]->z } };
        double lo[3], hi[3];
        float g[3];
        for (int a = 0; a < 3; a++) {
            const float mn = std::min(triPoints[0][a], std::min(triPoints[1][a], triPoints[2][a]));
            const float mx = std::max(triPoints[0][a], std::max(triPoints[1][a], triPoints[2][a]));
            // The sign of the normal decides which distance lowers the box and which raises it.
            // With a flat extent at 10, distances of -2 and 3 give 7.9 to 13.15 for a normal
            // component of 1, and 6.85 to 12.1 for -1.
            if (n[a] > 1.E-8) {
                lo[a] = mn + 1.05 * n[a] * startDistance;
                hi[a] = mx + 1.05 * n[a] * stopDistance;
            } else {
                lo[a] = mn + 1.05 * n[a] * stopDistance;
                hi[a] = mx + 1.05 * n[a] * startDistance;
            }
            g[a] = (triPoints[0][a] + triPoints[1][a] + triPoints[2][a]) / 3.0f;
        }

        // Going from coarse to fine lets blocks created by expandBlock on one level be found and
        // split again on the next, up to level - 1. The candidates are gathered in a list of their
        // own before the grid is changed.
        for (int L = minLevel; L < level; L++) {
            blocks.clear();
            grid3D->getBlocksByCuboid(L, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], blocks);
            for (const SPtr<Block3D> &block : blocks) {
                if (block->getLevel() >= level) continue;
                UbTupleDouble3 o    = grid3D->getBlockWorldCoordinates(block);
                UbTupleDouble3 l    = grid3D->getBlockLengths(block);
                const double org[3] = { val<1>(o), val<2>(o), val<3>(o) };
                const double len[3] = { val<1>(l), val<2>(l), val<3>(l) };

                bool allInside = true;
                // The three bits of c pick the corner: c = 5 adds the block's length along the
                // first and third axis, but not the second.
                for (int c = 0; c < 8 && allInside; c++) {
                    const double cx    = org[0] + ((c & 1) ? len[0] : 0.0);
                    const double cy    = org[1] + ((c & 2) ? len[1] : 0.0);
                    const double cz    = org[2] + ((c & 4) ? len[2] : 0.0);
                    const double value = shifted.normalX1 * cx + shifted.normalX2 * cy + shifted.normalX3 * cz;
                    if (!(value < shifted.d - 1.E-11)) allInside = false;
                }
                // A block with all eight corners behind the moved plane lies deeper than the band
                // and stays coarse; one corner on or before the plane keeps it in the running.
                if (allInside) continue;

                const double centre[3] = { org[0] + 0.5 * len[0], org[1] + 0.5 * len[1], org[2] + 0.5 * len[2] };
                // Signed distance of the block's centre from the triangle's plane, measured at the
                // centroid. Its sign selects the inner or the outer width, so the two sides can be
                // refined to different depths.
                const double dc     = n[0] * (centre[0] - g[0]) + n[1] * (centre[1] - g[1]) + n[2] * (centre[2] - g[2]);
                const double margin = dc < 1.E-8 ? innerWidth : outerWidth;

                const float c[3] = { (float)centre[0], (float)centre[1], (float)centre[2] };
                const float h[3] = { (float)(0.5 * len[0] + margin), (float)(0.5 * len[1] + margin),
                                     (float)(0.5 * len[2] + margin) };
                // Growing the block by the width and testing the original triangle finds blocks
                // near it without moving the triangle: an edge of 4 with a width of 3.15 gives a
                // half width of 5.15.
                if (GbMeshTools3D::triBoxOverlap(c, h, triPoints))
                    grid3D->expandBlock(block->getX1(), block->getX2(), block->getX3(), block->getLevel());
            }
        }
    }
    UBLOG(logDEBUG1, " - refine done");
}
