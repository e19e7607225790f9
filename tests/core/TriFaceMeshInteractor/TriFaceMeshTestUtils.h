/*
 * Builds triangle surfaces, block grids and comparable records of wall nodes for tests that run an
 * interactor on a triangle mesh. Triangles from the cube or sphere generator go through an ASCII
 * STL file into a mesh, while the grid is made separately and then given kernels. After the
 * interactor has run, the boundary arrays of the local blocks are condensed into an ordered map,
 * so that two runs can be compared with ==. setKernels has to come before bcArrayOf and snapshot,
 * since both reach the boundary array through a block's kernel.
 */
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/D3Q27System.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbTriFaceMesh3D.h"

using Vec3 = std::array<double, 3>;
using Tri  = std::array<Vec3, 3>;

//! writes the triangles (counter-clockwise seen from outside) as an ASCII STL file
inline void writeStl(const std::string &file, const std::vector<Tri> &tris)
{
    FILE *f = std::fopen(file.c_str(), "w");
    if (!f) throw UbException(UB_EXARGS, "cannot write " + file);
    std::fprintf(f, "solid test\n");
    for (const Tri &t : tris) {
        // The normal is written as zero, so the orientation of a facet is carried by the order of
        // its vertices alone.
        std::fprintf(f, "facet normal 0 0 0\n outer loop\n");
        // Nine significant digits bring every float back unchanged but not every double, so the
        // mesh can differ from the input triangles in the last digits.
        for (const Vec3 &v : t) std::fprintf(f, "  vertex %.9g %.9g %.9g\n", v[0], v[1], v[2]);
        std::fprintf(f, " endloop\nendfacet\n");
    }
    std::fprintf(f, "endsolid test\n");
    std::fclose(f);
}

inline std::vector<Tri> cubeTriangles(const Vec3 &lo, const Vec3 &hi)
{
    // Picks lo or hi for each axis without arithmetic, so faces that meet in a corner get bitwise
    // equal coordinates. With lo = {0, 0, 0} and hi = {2, 3, 4}, P(1, 0, 1) is {2, 0, 4}.
    auto P = [&](int i, int j, int k) { return Vec3{ i ? hi[0] : lo[0], j ? hi[1] : lo[1], k ? hi[2] : lo[2] }; };
    // each face as two triangles, outward normal by the right-hand rule
    const int quads[6][4][3] = { { { 0, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 }, { 1, 0, 0 } },   // bottom
                                 { { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } },   // top
                                 { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 1 }, { 0, 0, 1 } },   // south
                                 { { 0, 1, 0 }, { 0, 1, 1 }, { 1, 1, 1 }, { 1, 1, 0 } },   // north
                                 { { 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 1 }, { 0, 1, 0 } },   // west
                                 { { 1, 0, 0 }, { 1, 1, 0 }, { 1, 1, 1 }, { 1, 0, 1 } } }; // east
    std::vector<Tri> tris;
    for (const auto &q : quads) {
        const Vec3 a = P(q[0][0], q[0][1], q[0][2]), b = P(q[1][0], q[1][1], q[1][2]);
        const Vec3 c = P(q[2][0], q[2][1], q[2][2]), d = P(q[3][0], q[3][1], q[3][2]);
        // The quad is cut along the diagonal a-c, and both halves keep its turning sense, so both
        // normals point outward.
        tris.push_back({ a, b, c });
        tris.push_back({ a, c, d });
    }
    return tris;
}

//! subdivided icosahedron with its vertices on the sphere
inline std::vector<Tri> icosphereTriangles(const Vec3 &centre, double radius, int subdivisions)
{
    // With the golden ratio t, the twelve points made of 0, 1 and t below are the corners of a
    // regular icosahedron.
    const double t      = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<Vec3> v = { { -1, t, 0 },  { 1, t, 0 },  { -1, -t, 0 }, { 1, -t, 0 }, { 0, -1, t },  { 0, 1, t },
                            { 0, -1, -t }, { 0, 1, -t }, { t, 0, -1 },  { t, 0, 1 },  { -t, 0, -1 }, { -t, 0, 1 } };
    const int f[20][3]  = { { 0, 11, 5 }, { 0, 5, 1 },  { 0, 1, 7 },   { 0, 7, 10 }, { 0, 10, 11 },
                            { 1, 5, 9 },  { 5, 11, 4 }, { 11, 10, 2 }, { 10, 7, 6 }, { 7, 1, 8 },
                            { 3, 9, 4 },  { 3, 4, 2 },  { 3, 2, 6 },   { 3, 6, 8 },  { 3, 8, 9 },
                            { 4, 9, 5 },  { 2, 4, 11 }, { 6, 2, 10 },  { 8, 6, 7 },  { 9, 8, 1 } };
    auto unit           = [](Vec3 a) {
        const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        return Vec3{ a[0] / l, a[1] / l, a[2] / l };
    };
    std::vector<Tri> tris;
    for (const auto &face : f) tris.push_back({ unit(v[face[0]]), unit(v[face[1]]), unit(v[face[2]]) });
    // Each round replaces a triangle by four, giving 20 * 4^s triangles: 320 after two rounds.
    // Zero subdivisions leave the plain icosahedron.
    for (int s = 0; s < subdivisions; s++) {
        std::vector<Tri> finer;
        for (const Tri &tr : tris) {
            // The sum needn't be halved because unit() discards its length. Two triangles sharing
            // an edge add the same corners in either order and get identical midpoints, which
            // keeps the surface closed.
            auto mid = [&](int i, int j) {
                return unit(Vec3{ tr[i][0] + tr[j][0], tr[i][1] + tr[j][1], tr[i][2] + tr[j][2] });
            };
            const Vec3 a = mid(0, 1), b = mid(1, 2), c = mid(2, 0);
            // The three corner triangles and the middle one keep the turning sense of tr, so the
            // normals stay outward.
            finer.push_back({ tr[0], a, c });
            finer.push_back({ tr[1], b, a });
            finer.push_back({ tr[2], c, b });
            finer.push_back({ a, b, c });
        }
        tris.swap(finer);
    }
    // Scaling and shifting come last because unit() projects about the origin. As only the
    // vertices lie on the sphere, the flat facets run slightly inside it.
    for (Tri &tr : tris)
        for (Vec3 &p : tr)
            for (int k = 0; k < 3; k++) p[k] = centre[k] + radius * p[k];
    return tris;
}

//! the mesh as read back from an STL file written below dir
inline SPtr<GbTriFaceMesh3D> meshFromStl(const std::string &dir, const std::string &name, const std::vector<Tri> &tris)
{
    // fopen doesn't create directories, so this has to come before writeStl.
    UbSystem::makeDirectory(dir);
    const std::string file = dir + "/" + name + ".stl";
    writeStl(file, tris);
    auto mesh = std::make_shared<GbTriFaceMesh3D>();
    mesh->readMeshFromSTLFile(file, true);
    return mesh;
}

//! n x n x n blocks of nx nodes from the origin with spacing dx, all with kernels
inline SPtr<Grid3D> makeMeshGrid(int n, int nx, double dx, SPtr<Communicator> comm = SPtr<Communicator>())
{
    auto grid = comm ? std::make_shared<Grid3D>(comm) : std::make_shared<Grid3D>();
    grid->setDeltaX(dx);
    grid->setBlockNX(nx, nx, nx);
    // Edge length of the whole cube: n = 2, nx = 8 and dx = 0.5 give 8.
    const double L = n * nx * dx;
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, L, L, L));
    grid->accept(gen);
    grid->renumberBlockIDs();
    return grid;
}

inline void setKernels(SPtr<Grid3D> grid)
{
    auto prototype = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    // The prototype gets its boundary processor before the visitor runs, as bcArrayOf later asks
    // each block's kernel for one.
    prototype->setBCProcessor(std::make_shared<BCProcessor>());
    SetKernelBlockVisitor kv(prototype, 0.01, 1.0, 0.0);
    grid->accept(kv);
}

inline std::vector<SPtr<Block3D>> localBlocks(SPtr<Grid3D> grid)
{
    std::vector<SPtr<Block3D>> all, blocks;
    // Collects over all levels into one vector, which relies on getBlocks appending to it.
    for (int level = 0; level <= Grid3D::MAXLEVEL; level++) grid->getBlocks(level, all);
    for (const SPtr<Block3D> &b : all)
        if (b->getRank() == grid->getRank()) blocks.push_back(b);
    return blocks;
}

inline SPtr<BCArray3D> bcArrayOf(const SPtr<Block3D> &block)
{
    // Nothing in this chain is checked for null, so the block must already have a kernel with a
    // boundary processor.
    return block->getKernel()->getBCProcessor()->getBCArray();
}

//! state of one node after an interactor ran: solid, or the q of every flagged direction (-1 otherwise)
struct NodeState {
    bool solid{ false };
    std::array<float, 26> q{};
    // The distances are compared exactly, without tolerance: two runs match only if they give the
    // same floats.
    bool operator==(const NodeState &o) const { return solid == o.solid && q == o.q; }
};
//! block indexes, level and node indexes
using NodeKey = std::tuple<int, int, int, int, int, int, int>;

inline std::map<NodeKey, NodeState> snapshot(SPtr<Grid3D> grid)
{
    std::map<NodeKey, NodeState> s;
    for (const SPtr<Block3D> &block : localBlocks(grid)) {
        SPtr<BCArray3D> bca = bcArrayOf(block);
        for (int x3 = 0; x3 < (int)bca->getNX3(); x3++)
            for (int x2 = 0; x2 < (int)bca->getNX2(); x2++)
                for (int x1 = 0; x1 < (int)bca->getNX1(); x1++) {
                    NodeState n;
                    n.solid                     = bca->isSolid(x1, x2, x3);
                    SPtr<BoundaryConditions> bc = bca->getBC(x1, x2, x3);
                    // Plain fluid nodes are left out. A key missing from one of two snapshots
                    // therefore means that the node is untouched there.
                    if (!n.solid && !bc) continue;
                    // The wall flag of link d is looked up under the inverse direction, but its
                    // distance under d itself. A solid node without boundary conditions gets -1 in
                    // all 26 slots.
                    for (int d = 0; d < 26; d++)
                        n.q[d] = (bc && bc->hasNoSlipBoundaryFlag(D3Q27System::INVDIR[d])) ? bc->getQ(d) : -1.0f;
                    s[NodeKey(block->getX1(), block->getX2(), block->getX3(), block->getLevel(), x1, x2, x3)] = n;
                }
    }
    return s;
}
