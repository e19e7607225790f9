#include <gtest/gtest.h>

#include "numerics/geometry3d/GbMeshTools3D.h"

namespace
{
struct OverlapCase {
    const char *what;
    float tri[3][3];
    int expected;
};

// box centre (0, 0, 0), half sizes (1, 2, 3)
const OverlapCase overlapCases[] = {
    { "triangle through the centre", { { -5, -5, 0 }, { 5, -5, 0 }, { 0, 5, 0 } }, 1 },
    { "triangle inside", { { -0.5f, -0.5f, -0.5f }, { 0.5f, 0, 0 }, { 0, 0.5f, 0.5f } }, 1 },
    { "vertex touching the x1 face", { { 1, 0, 0 }, { 3, 1, 0 }, { 3, -1, 0 } }, 1 },
    { "just beyond the x1 face", { { 1.001f, 0, 0 }, { 3, 1, 0 }, { 3, -1, 0 } }, 0 },
    { "edge touching the x3 face", { { -1, 0, 3 }, { 1, 0, 3 }, { 0, 0, 5 } }, 1 },
    { "degenerate point inside", { { 0.2f, 1.9f, -2.9f }, { 0.2f, 1.9f, -2.9f }, { 0.2f, 1.9f, -2.9f } }, 1 },
    { "degenerate point outside", { { 0.2f, 2.1f, 0 }, { 0.2f, 2.1f, 0 }, { 0.2f, 2.1f, 0 } }, 0 },
    // plane x3 = 0 cuts the box, the triangle lies beyond it in x1
    { "far away in x1 on a cutting plane", { { 5, -1, 0 }, { 6, -1, 0 }, { 5, 1, 0 } }, 0 },
    // boxes of the coordinates overlap, only an edge x axis separates: x1 + x2 = 3.5 vs corner sum 3
    { "separated by an edge axis", { { 3.5f, 0.0f, 0 }, { 0.0f, 3.5f, 0 }, { 3.5f, 3.5f, 0 } }, 0 },
    { "cut by an edge axis", { { 2.9f, 0.0f, 0 }, { 0.0f, 2.9f, 0 }, { 3.5f, 3.5f, 0 } }, 1 },
    // plane x1/1 + x2/2 + x3/3 = 3.3 misses the box (corner value 3), with 2.9 it cuts it
    { "plane misses the box", { { 3.3f, 0, 0 }, { 0, 6.6f, 0 }, { 0, 0, 9.9f } }, 0 },
    { "plane cuts the box corner", { { 2.9f, 0, 0 }, { 0, 5.8f, 0 }, { 0, 0, 8.7f } }, 1 },
};
} // namespace

TEST(GbMeshTools3D, TriBoxOverlapTable)
{
    const float centre[3] = { 0, 0, 0 };
    const float half[3]   = { 1, 2, 3 };
    for (const OverlapCase &c : overlapCases)
        EXPECT_EQ(GbMeshTools3D::triBoxOverlap(centre, half, c.tri), c.expected) << c.what;
}

TEST(GbMeshTools3D, TriBoxOverlapShiftInvariant)
{
    const float centre[3] = { 10, -20, 30 };
    const float half[3]   = { 1, 2, 3 };
    for (const OverlapCase &c : overlapCases) {
        float tri[3][3];
        for (int v = 0; v < 3; v++)
            for (int k = 0; k < 3; k++) tri[v][k] = c.tri[v][k] + centre[k];
        float copy[3][3];
        for (int v = 0; v < 3; v++)
            for (int k = 0; k < 3; k++) copy[v][k] = tri[v][k];
        EXPECT_EQ(GbMeshTools3D::triBoxOverlap(centre, half, tri), c.expected) << c.what;
        for (int v = 0; v < 3; v++)
            for (int k = 0; k < 3; k++) EXPECT_EQ(tri[v][k], copy[v][k]);
    }
}
