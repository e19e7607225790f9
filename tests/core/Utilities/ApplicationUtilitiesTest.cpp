// Voxel matrix as a no-slip wall and randomised wall distances, on the blocks of one process.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "CoProcessors/IntegrateValuesHelper.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/D3Q27System.h"
#include "Parallel/MPICommunicator.h"
#include "Utilities/ChangeRandomQs.h"
#include "Utilities/VoxelMatrixUtil.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbSystem.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbVoxelMatrix3D.h"

using namespace D3Q27System;

namespace
{
/// One block of 8^3 nodes, spacing 1, with kernels.
SPtr<Grid3D> oneBlockGrid()
{
    auto grid = std::make_shared<Grid3D>();
    grid->setDeltaX(1.0);
    // Eight nodes of spacing 1 span 8 units per axis, exactly the edge of the cuboid below, so a
    // single block fills it.
    grid->setBlockNX(8, 8, 8);
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 8.0, 8.0, 8.0));
    grid->accept(gen);
    auto prototype = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    prototype->setBCProcessor(std::make_shared<BCProcessor>());
    SetKernelBlockVisitor kernels(prototype, 0.01, 1.0e12, 0.0);
    grid->accept(kernels);
    return grid;
}

SPtr<Block3D> theBlock(SPtr<Grid3D> grid)
{
    std::vector<SPtr<Block3D>> blocks;
    grid->getBlocks(0, blocks);
    // at() throws if level 0 has no block, instead of handing back an invalid pointer.
    return blocks.at(0);
}

SPtr<BCArray3D> bcArrayOf(SPtr<Grid3D> grid) { return theBlock(grid)->getKernel()->getBCProcessor()->getBCArray(); }

/// 8^3 voxels on the block's nodes with a solid 2^3 cube at voxels 3..4.
SPtr<GbVoxelMatrix3D> cubeMatrix(SPtr<Grid3D> grid, int ghost)
{
    auto vm               = std::make_shared<GbVoxelMatrix3D>(8, 8, 8, GbVoxelMatrix3D::FLUID);
    // The matrix starts at the first node behind the ghost layer, so voxel (i, j, k) lies on node
    // (ghost + i, ghost + j, ghost + k). The tests add the same offset when they look at nodes.
    const Vector3D origin = grid->getNodeCoordinates(theBlock(grid), ghost, ghost, ghost);
    vm->setVoxelMatrixMininum(origin[0], origin[1], origin[2]);
    for (int k = 3; k <= 4; ++k)
        for (int j = 3; j <= 4; ++j)
            for (int i = 3; i <= 4; ++i) (*vm)(i, j, k) = GbVoxelMatrix3D::SOLID;
    return vm;
}

bool exists(const std::string &f) { return std::ifstream(f).good(); }

using QKey = std::tuple<int, int, int, int>;

/// Wall distances of every link of every boundary node.
std::map<QKey, float> allQs(SPtr<BCArray3D> bc)
{
    std::map<QKey, float> qs;
    for (std::size_t z = 0; z < bc->getNX3(); ++z)
        for (std::size_t y = 0; y < bc->getNX2(); ++y)
            for (std::size_t x = 0; x < bc->getNX1(); ++x) {
                SPtr<BoundaryConditions> b = bc->getBC(x, y, z);
                if (!b) continue;
                // Slots without a wall flag are recorded too, so that a comparison of two maps
                // also reveals a write to a link that should have been left alone.
                for (int d = FSTARTDIR; d <= FENDDIR; ++d) qs[QKey(int(x), int(y), int(z), d)] = b->getQ(d);
            }
    return qs;
}
} // namespace

TEST(VoxelMatrixDiscretisation, SolidVoxelsBecomeANoSlipWall)
{
    SPtr<Grid3D> grid        = oneBlockGrid();
    const int ghost          = theBlock(grid)->getKernel()->getGhostLayerWidth();
    SPtr<GbVoxelMatrix3D> vm = cubeMatrix(grid, ghost);
    std::string path         = "utilities_files/solid";
    // Here 0 is the rank and 3 the number that appears in the output file names; the last argument
    // asks for the voxel file instead of the bounding box.
    Utilities::voxelMatrixDiscretisation(vm, path, 0, 3, grid, 0, true);

    SPtr<BCArray3D> bc = bcArrayOf(grid);
    const int o        = ghost;
    for (int k = 3; k <= 4; ++k)
        for (int j = 3; j <= 4; ++j)
            for (int i = 3; i <= 4; ++i) EXPECT_TRUE(bc->isSolid(o + i, o + j, o + k)) << i << j << k;
    EXPECT_FALSE(bc->isSolid(o + 2, o + 3, o + 3));

    // the fluid node west of the cube: its east link meets the wall halfway
    SPtr<BoundaryConditions> west = bc->getBC(o + 2, o + 3, o + 3);
    ASSERT_TRUE(west);
    // The flag is stored under the inverse of the link that hits the wall, while the distance read
    // next is stored under the link itself.
    EXPECT_TRUE(west->hasNoSlipBoundaryFlag(INVDIR[E]));
    EXPECT_FLOAT_EQ(0.5f, west->getQ(E));
    // The neighbour on the other side, voxel 1, is fluid, so the west link has no wall.
    EXPECT_FALSE(west->hasNoSlipBoundaryFlag(INVDIR[W]));
    // a diagonal link: half the diagonal, in units of the link
    SPtr<BoundaryConditions> corner = bc->getBC(o + 2, o + 2, o + 2);
    ASSERT_TRUE(corner);
    // Node (2, 2, 2) meets solid voxel (3, 3, 3) along TNE. The wall is about 0.87 away, half of
    // the link length sqrt(3), which is stored as 0.5.
    EXPECT_FLOAT_EQ(0.5f, corner->getQ(TNE));

    EXPECT_TRUE(exists(path + "/geo/vmatrix3.ascii.vti"));
    EXPECT_FALSE(exists(path + "/geo/vmbox3.ascii.vtu"));
}

TEST(VoxelMatrixDiscretisation, OutputByFlagAndRank)
{
    // Rank 0 without the voxel flag writes just the box, and rank 1 writes neither file even with
    // the flag set. Each case has its own directory, so the files of one can't affect the checks
    // of another.
    const struct {
        int rank;
        bool vmFile;
        const char *dir;
        bool vti, box;
    } cases[] = { { 0, false, "utilities_files/box", false, true },
                  { 1, true, "utilities_files/rank1", false, false } };
    for (const auto &c : cases) {
        // A new grid per case makes sure that the solid node checked at the end was marked by this
        // call.
        SPtr<Grid3D> grid = oneBlockGrid();
        const int ghost   = theBlock(grid)->getKernel()->getGhostLayerWidth();
        std::string path  = c.dir;
        Utilities::voxelMatrixDiscretisation(cubeMatrix(grid, ghost), path, c.rank, 7, grid, 0, c.vmFile);
        EXPECT_EQ(c.vti, exists(path + "/geo/vmatrix7.ascii.vti")) << c.dir;
        EXPECT_EQ(c.box, exists(path + "/geo/vmbox7.ascii.vtu")) << c.dir;
        EXPECT_TRUE(bcArrayOf(grid)->isSolid(ghost + 3, ghost + 3, ghost + 3)) << c.dir; // marked on every rank
    }
}

TEST(ChangeRandomQs, PerturbsTheDistanceTheNoSlipRuleReads)
{
    SPtr<Grid3D> grid = oneBlockGrid();
    const int ghost   = theBlock(grid)->getKernel()->getGhostLayerWidth();
    std::string path  = "utilities_files/random";
    // Rank 1 keeps this call from writing files; only its effect on the boundary array matters
    // here.
    Utilities::voxelMatrixDiscretisation(cubeMatrix(grid, ghost), path, 1, 0, grid, 0, false);
    SPtr<BCArray3D> bc                 = bcArrayOf(grid);
    const std::map<QKey, float> before = allQs(bc);
    // An empty map would let the comparisons below pass without checking anything.
    ASSERT_FALSE(before.empty());

    // a box away from the cube's neighbourhood changes nothing
    auto far =
        std::make_shared<IntegrateValuesHelper>(grid, MPICommunicator::getInstance(), -1.0, -1.0, -1.0, 0.9, 0.9, 0.9);
    Utilities::ChangeRandomQs(far);
    EXPECT_EQ(before, allQs(bc));

    // The values a distance of 0.5 can take: r = 2 gives 0.75, r = -10 gives 0.45, and r = 1 and r
    // = -1 give the limits 1 and 0 without clamping. The value 0.5 itself isn't among them. They
    // are computed in float because the lookup below is exact.
    std::set<float> allowed;
    for (int r = -10; r <= 10; ++r) {
        // r = 0 would divide by zero.
        if (r == 0) continue;
        float v = 0.5f + 0.5f / static_cast<float>(r);
        allowed.insert(v < 0.0f ? 0.0001f : (v > 1.0f ? 0.9999f : v));
    }
    // This box reaches from -10 to 20 on each axis and so encloses the whole block with all links
    // of the cube.
    auto all = std::make_shared<IntegrateValuesHelper>(grid, MPICommunicator::getInstance(), -10.0, -10.0, -10.0, 20.0,
                                                       20.0, 20.0);
    Utilities::ChangeRandomQs(all);
    const std::map<QKey, float> after = allQs(bc);
    int changedLinks                  = 0;
    for (const auto &[key, q] : before) {
        // Not null, since the keys in before come from nodes that have boundary conditions.
        SPtr<BoundaryConditions> b = bc->getBC(std::get<0>(key), std::get<1>(key), std::get<2>(key));
        const int d                = std::get<3>(key);
        if (b->hasNoSlipBoundaryFlag(INVDIR[d])) {
            EXPECT_EQ(1u, allowed.count(after.at(key))) << after.at(key);
            // Counts the flagged links examined. As 0.5 isn't an allowed value, a link that
            // started at 0.5 and passes the check has really changed.
            ++changedLinks;
        } else
            EXPECT_EQ(q, after.at(key)); // other slots stay as they were
    }
    // Guards against a loop that found hardly any wall links. The six faces of the cube with four
    // voxels each already give 24 along the axes.
    EXPECT_GT(changedLinks, 20);
}

TEST(ChangeRandomQs, MissingWallDistanceIsClamped)
{
    SPtr<Grid3D> grid  = oneBlockGrid();
    SPtr<BCArray3D> bc = bcArrayOf(grid);
    const int ghost    = theBlock(grid)->getKernel()->getGhostLayerWidth();
    auto b             = std::make_shared<BoundaryConditions>(); // distances -999
    // Only the link N gets a wall, so S serves as the untouched slot in the check below.
    b->setNoSlipBoundaryFlag(INVDIR[N]);
    bc->setBC(ghost + 4, ghost + 4, ghost + 4, b);
    auto all = std::make_shared<IntegrateValuesHelper>(grid, MPICommunicator::getInstance(), -10.0, -10.0, -10.0, 20.0,
                                                       20.0, 20.0);
    // The change is random, so one round would show a single outcome; twenty rounds make it likely
    // that several are seen.
    for (int i = 0; i < 20; ++i) {
        // The previous round left a clamped value behind, so the missing distance is put back
        // before each call. The array was given this same object, and the result is read through b
        // as well.
        b->setQ(-999.0f, N);
        Utilities::ChangeRandomQs(all);
        const float q = b->getQ(N);
        EXPECT_TRUE(q == 0.0001f || q == 0.0f) << q; // r = -1 gives exactly 0
        EXPECT_EQ(-999.0f, b->getQ(S));
    }
}
