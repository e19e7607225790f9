/*
 * Checks the triangles that getSurfaceTriangleSet() returns for a cuboid and for a line. Each test
 * builds the object, takes the vector of triangle pointers, checks corners, order and direction,
 * and then gives the triangles back through deleteTriangles() before it finalizes the object
 * itself. The caller owns the returned triangles.
 */
#include <vector>

#include <gtest/gtest.h>

#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbTriangle3D.h"
#include "numerics/geometry3d/GbVector3D.h"

static void deleteTriangles(std::vector<GbTriangle3D *> &triangles)
{
    // The deleted pointers stay in the vector, so the caller must not read it after this call.
    for (GbTriangle3D *t : triangles) {
        t->finalize();
        delete t;
    }
}

TEST(GbSurfaceTriangles, CuboidFacesOutwardCovering)
{
    for (bool reversed : { false, true }) {
        SCOPED_TRACE(reversed ? "reversed corners" : "ordered corners");
        GbCuboid3D box = reversed ? GbCuboid3D(3, 2, 1, 1, -1, 0) : GbCuboid3D(1, -1, 0, 3, 2, 1);
        const GbVector3D centre(box.getX1Centroid(), box.getX2Centroid(), box.getX3Centroid());
        std::vector<GbTriangle3D *> triangles = box.getSurfaceTriangleSet();
        ASSERT_EQ(triangles.size(), 24u);

        double area = 0.0;
        std::vector<GbPoint3D *> seen;
        for (GbTriangle3D *t : triangles) {
            const GbVector3D a(*t->getPoint1()), b(*t->getPoint2()), c(*t->getPoint3());
            const GbVector3D normal = (b - a).Cross(c - a);
            const GbVector3D mid    = (a + b + c) * (1.0 / 3.0);
            // The normal has to point away from the centre. For the first triangle it is
            // (-1,1.5,0) x (0,3,0) = (0,0,-3), and its product with mid - centre, whose x3 part is
            // -0.5, is 1.5.
            EXPECT_GT(normal.Dot(mid - centre), 0.0);
            area += 0.5 * normal.Length();
            for (GbPoint3D *p : { t->getPoint1(), t->getPoint2(), t->getPoint3() }) {
                for (GbPoint3D *q : seen) EXPECT_NE(p, q); // no point shared between triangles
                seen.push_back(p);
            }
        }
        // The edges are 2, 3 and 1 long, so the faces add up to 22; a gap or an overlap would
        // change the sum.
        EXPECT_DOUBLE_EQ(area, 2.0 * (2.0 * 3.0 + 2.0 * 1.0 + 3.0 * 1.0));
        // the first triangle of the x3 = min face: corner 1, centre B, corner 2
        EXPECT_EQ(triangles[0]->getPoint1()->toString(), "GbPoint3D[3,-1,0]");
        EXPECT_EQ(triangles[0]->getPoint2()->toString(), "GbPoint3D[2,0.5,0]");
        EXPECT_EQ(triangles[0]->getPoint3()->toString(), "GbPoint3D[3,2,0]");
        deleteTriangles(triangles);
        box.finalize();
    }
}

TEST(GbSurfaceTriangles, LineGivesBoxDiagonal)
{
    GbLine3D line(new GbPoint3D(0.0, 1.0, 0.0), new GbPoint3D(1.0, 0.0, 0.0));
    std::vector<GbTriangle3D *> triangles = line.getSurfaceTriangleSet();
    ASSERT_EQ(triangles.size(), 1u);
    // The corners are the minimum, centre and maximum of the line's bounding box, not the line's
    // own ends, and they form a triangle without area.
    EXPECT_EQ(triangles[0]->getPoint1()->toString(), "GbPoint3D[0,0,0]");
    EXPECT_EQ(triangles[0]->getPoint2()->toString(), "GbPoint3D[0.5,0.5,0]");
    EXPECT_EQ(triangles[0]->getPoint3()->toString(), "GbPoint3D[1,1,0]");
    deleteTriangles(triangles);
    line.finalize();
}
