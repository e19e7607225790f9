/*
 * Replaces the global operator new with a counting one and shows that point tests, cell tests and
 * ray factors of a cuboid and a point allocate nothing. The count is read before and after the
 * calls, and a deliberate allocation at the end proves that the counter works.
 */
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbPoint3D.h"

// Counts every allocation of this test program.
static std::atomic<long> allocations{ 0 };

void *operator new(std::size_t size)
{
    ++allocations;
    // malloc(0) may return null, which would look like a failure, so at least one byte is
    // requested.
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

// Point tests and ray factors run for every node and direction during set-up.
TEST(AllocationFree, CuboidPointTestsRayFactors)
{
    GbCuboid3D cuboid(1.0, 1.0, 1.0, 0.0, 0.0, 0.0);
    GbPoint3D point(0.5, 0.5, 0.5);
    GbObject3D *objects[2] = { &cuboid, &point };

    // Volatile, so the compiler cannot drop the calls whose results go unused.
    volatile double sink = 0.0;
    bool onBoundary      = false;
    // Read after the objects are built, since building them may allocate.
    const long before    = allocations.load();
    for (GbObject3D *object : objects) {
        for (double x = -0.5; x <= 1.5; x += 0.25) {
            sink = sink + object->isPointInGbObject3D(x, 0.5, 0.5);
            sink = sink + object->isPointInGbObject3D(x, 0.5, 0.5, onBoundary);
            sink = sink + object->isCellInsideGbObject3D(x, 0.0, 0.0, x + 0.5, 0.5, 0.5);
            sink = sink + object->isCellCuttingGbObject3D(x, 0.0, 0.0, x + 0.5, 0.5, 0.5);
            sink = sink + object->isCellInsideOrCuttingGbObject3D(x, 0.0, 0.0, x + 0.5, 0.5, 0.5);
        }
    }
    for (int dir = 0; dir < 27; ++dir) {
        // The digits of dir in base 3 give each direction once: dir = 5 yields (1, 0, -1), and dir
        // = 13 the zero vector.
        const double r[3] = { double(dir % 3 - 1), double(dir / 3 % 3 - 1), double(dir / 9 - 1) };
        sink              = sink + cuboid.getIntersectionRaytraceFactor(-0.5, 0.5, 0.5, r[0], r[1], r[2]);
        sink              = sink + cuboid.getIntersectionRaytraceFactor(0.5, 0.5, 0.5, r[0], r[1], r[2]);
    }
    sink = sink + cuboid.getCellVolumeInsideGbObject3D(0.25, 0.25, 0.25, 0.75, 0.75, 0.75);
    EXPECT_EQ(allocations.load() - before, 0);
    const long probe = allocations.load();
    delete new GbPoint3D(1.0, 2.0, 3.0);
    EXPECT_GT(allocations.load() - probe, 0); // the counter sees allocations
    cuboid.finalize();
    (void)sink;
}
