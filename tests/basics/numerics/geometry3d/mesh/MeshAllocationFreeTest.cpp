/*
 * Replaces the global allocation functions with counting ones and uses the counter to show that
 * geometry queries do not allocate once their set-up is done. Each test builds its objects, runs
 * warm-up queries where state is created on first use, reads the counter, repeats the queries and
 * expects no difference. Code placed between the two readings must not allocate itself.
 */
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include <gtest/gtest.h>

#include "MeshTestShapes.h"
#include "basics/utilities/UbMath.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbTriFaceMesh3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"
#include "numerics/geometry3d/GbTriangularMesh3D.h"
#include "numerics/geometry3d/GbVoxelMatrix3D.h"

// Counts every allocation of this test program.
static std::atomic<long> allocations{ 0 };

// malloc(0) may return null, which would look like a failure, so a zero size asks for one byte.
// The array form of new reaches this function by default and is counted too.
void *operator new(std::size_t size)
{
    ++allocations;
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory comes from malloc, so both the plain and the sized delete have to hand it to free.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

using namespace meshtest;

// The interactors ask point tests and ray factors for every node during set-up.
TEST(MeshAllocationFree, PointQueriesAfterTreeBuilt)
{
    const IcoSphere ico(3, 1.0, { { 0.0, 0.0, 0.0 } });
    for (auto alg : { GbTriFaceMesh3D::KDTREE_SAH, GbTriFaceMesh3D::KDTREE_SPATIAL_MEDIAN }) {
        std::unique_ptr<GbTriFaceMesh3D> mesh(makeMesh(ico, alg));
        bool onBoundary = false;
        // warm-up: builds the tree and sizes the tested-triangle set
        for (double x = -1.2; x <= 1.2; x += 0.05) {
            mesh->isPointInGbObject3D(x, 0.013, 0.021);
            mesh->isPointInGbObject3D(x, 0.013, 0.021, onBoundary);
            // The literal 0 cannot bind to a bool reference, so this call picks a different
            // overload from the one above.
            mesh->isPointInGbObject3D(x, 0.013, 0.021, 0);
            mesh->intersectLine(x, 0.013, 0.021, x + 0.05, 0.02, 0.03);
        }
        // Writing each result to a volatile keeps the optimiser from dropping the queries.
        volatile int sink = 0;
        const long before = allocations.load();
        // Repeats the warm-up points exactly, so anything that grows with the queries has already
        // reached its size. Change both loops together.
        for (double x = -1.2; x <= 1.2; x += 0.05) {
            sink = sink + mesh->isPointInGbObject3D(x, 0.013, 0.021);
            sink = sink + mesh->isPointInGbObject3D(x, 0.013, 0.021, onBoundary);
            sink = sink + mesh->isPointInGbObject3D(x, 0.013, 0.021, 0);
            sink = sink + mesh->intersectLine(x, 0.013, 0.021, x + 0.05, 0.02, 0.03);
        }
        EXPECT_EQ(0, allocations.load() - before);
        (void)sink;
    }
}

TEST(MeshAllocationFree, VoxelAndTriangleQueries)
{
    GbVoxelMatrix3D vm(8, 8, 8, GbVoxelMatrix3D::FLUID);
    vm(4, 4, 4) = GbVoxelMatrix3D::SOLID;
    std::unique_ptr<GbTriFaceMesh3D> indexed(makeMesh(unitCube(), 1));
    auto *tris = new std::vector<GbTriangle3D *>;
    for (const auto &t : *indexed->getTriangles()) {
        const auto &a = (*indexed->getNodes())[t.node1], &b = (*indexed->getNodes())[t.node2],
                   &c = (*indexed->getNodes())[t.node3];
        tris->push_back(
            new GbTriangle3D(new GbPoint3D(a.x, a.y, a.z), new GbPoint3D(b.x, b.y, b.z), new GbPoint3D(c.x, c.y, c.z)));
    }
    GbTriangularMesh3D objects("cube", tris);
    // Frees just the vector of pointers; the triangles themselves stay alive for the mesh.
    delete tris;
    objects.isPointInGbObject3D(0.5, 0.5, 0.5); // extent cached

    volatile double sink = 0.0;
    const long before    = allocations.load();
    for (int dir = 0; dir < 27; ++dir) {
        // Reads dir as three base-3 digits shifted to -1, 0 or 1: dir = 5 gives (1, 0, -1). dir =
        // 13 gives the zero vector, skipped below because it cannot be normalised.
        double r[3]    = { double(dir % 3 - 1), double(dir / 3 % 3 - 1), double(dir / 9 - 1) };
        const double n = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        if (n == 0.0) continue;
        sink = sink + vm.getIntersectionRaytraceFactor(3.0, 3.0, 3.0, r[0] / n, r[1] / n, r[2] / n);
        sink = sink + vm.isPointInGbObject3D(3.0 + r[0], 3.0 + r[1], 3.0 + r[2]);
        // Points with r[2] = 0 fall inside the unit cube, while 0.5 + 0.61 = 1.11 and 0.5 - 0.61 =
        // -0.11 fall outside, so both outcomes are covered.
        sink = sink + objects.isPointInGbObject3D(0.5 + 0.3 * r[0], 0.5 + 0.3 * r[1], 0.5 + 0.61 * r[2]);
    }
    EXPECT_EQ(0, allocations.load() - before);
    (void)sink;
}
