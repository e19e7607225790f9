#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "Data/DistributionArray3D.h"

//! What a connector's distributeReceiveVectors did to a block of 10 x 10 x 10 nodes (8 per axis and
//! the ghost layers) with a wall of solid nodes along its low x2 side, the received values all 0.25.
struct ReceivedIntoAWall {
    std::vector<double> before;
    int written{ 0 }, solidBeside{ 0 }, solidsKept{ 0 };

    explicit ReceivedIntoAWall(DistributionArray3D &f)
    {
        double values[27];
        for (int x3 = 0; x3 < 10; ++x3)
            for (int x2 = 0; x2 < 10; ++x2)
                for (int x1 = 0; x1 < 10; ++x1) {
                    f.getDistribution(values, x1, x2, x3);
                    before.insert(before.end(), values, values + 27);
                }
    }

    //! counts the written fluid nodes, those right beside the wall and the solid nodes that kept
    //! their values; a written node holds the received values
    void compare(DistributionArray3D &f, BCArray3D &bc)
    {
        double values[27];
        for (int x3 = 0; x3 < 10; ++x3)
            for (int x2 = 0; x2 < 10; ++x2)
                for (int x1 = 0; x1 < 10; ++x1) {
                    f.getDistribution(values, x1, x2, x3);
                    const double *old = &before[27 * (x1 + 10 * (x2 + 10 * x3))];
                    const bool same   = std::equal(values, values + 27, old);
                    if (bc.isSolid(x1, x2, x3)) {
                        EXPECT_TRUE(same) << "solid node " << x1 << " " << x2 << " " << x3;
                        solidsKept += same;
                        continue;
                    }
                    if (same) continue;
                    ++written;
                    for (int d = 0; d < 27; ++d) EXPECT_EQ(values[d], 0.25);
                    // the solid node below in the same layer lies in the receive range too
                    if (x2 == 3) ++solidBeside;
                }
    }
};

//! a wall of solid nodes along the low x2 side of a block of 10 x 10 x 10 nodes
inline void setLowX2Wall(BCArray3D &bc)
{
    for (size_t x3 = 0; x3 < 10; ++x3)
        for (size_t x2 = 0; x2 < 3; ++x2)
            for (size_t x1 = 0; x1 < 10; ++x1) bc.setSolid(x1, x2, x3);
}
