/*
 * Replaces the global allocation functions with counting ones and shows that queries on a
 * cylinder, a sphere and a triangle take no heap memory.
 */
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "numerics/geometry3d/GbCylinder3D.h"
#include "numerics/geometry3d/GbSphere3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"

// Counts every allocation of this test program.
static std::atomic<long> allocations{ 0 };

// Operator new must not return null, so a size of 0 is raised to 1, for which malloc can't return
// null as a regular answer, and a real failure becomes bad_alloc.
void *operator new(std::size_t size)
{
    ++allocations;
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
// Memory from malloc has to go back through free in the sized form as well.
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

// The interactors ask point tests, block tests and ray factors for every node and direction.
TEST(AllocationFree, CylinderSphereTriangleQueries)
{
    GbCylinder3D pipe(0.0, 0.5, 0.5, 2.0, 0.5, 0.5, 0.4);
    GbSphere3D sphere(1.0, 0.5, 0.5, 0.3);
    GbTriangle3D triangle(new GbPoint3D(0, 0, 0), new GbPoint3D(1, 0, 0), new GbPoint3D(0, 1, 0));
    GbObject3D *objects[3] = { &pipe, &sphere, &triangle };

    // Writing each result to a volatile keeps the compiler from dropping the queries.
    volatile double sink = 0.0;
    bool onBoundary      = false;
    // Read after the objects are built, since their construction may allocate.
    const long before    = allocations.load();
    for (GbObject3D *object : objects) {
        for (double x = -0.5; x <= 2.5; x += 0.25) {
            sink = sink + object->isPointInGbObject3D(x, 0.6, 0.5);
            sink = sink + object->isPointInGbObject3D(x, 0.6, 0.5, onBoundary);
            sink = sink + object->isCellInsideGbObject3D(x, 0.0, 0.0, x + 0.5, 0.5, 0.5);
            sink = sink + object->isCellInsideOrCuttingGbObject3D(x, 0.0, 0.0, x + 0.5, 0.5, 0.5);
        }
        for (int dir = 0; dir < 27; ++dir) {
            // The three base-3 digits of dir, each less 1, give the direction: 5 becomes (1,0,-1),
            // and 13 becomes (0,0,0), so the zero direction is asked too.
            const double r[3] = { double(dir % 3 - 1), double(dir / 3 % 3 - 1), double(dir / 9 - 1) };
            sink              = sink + object->getIntersectionRaytraceFactor(1.0, 0.6, 0.5, r[0], r[1], r[2]);
        }
    }
    EXPECT_EQ(allocations.load() - before, 0);
    pipe.finalize();
    sphere.finalize();
    triangle.finalize();
    (void)sink;
}
