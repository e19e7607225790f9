// Overlap blocks and interpolation flags on a 2x2x2 grid whose block (0,0,0)
// is refined once.
#include <gtest/gtest.h>

#include <vector>

#include "Grid/Grid3DSystem.h"
#include "LBM/D3Q27System.h"
#include "RefinementTestHelpers.h"
#include "Visitors/OverlapBlockVisitor.h"
#include "Visitors/SetInterpolationDirsBlockVisitor.h"

using namespace refinement_test;

namespace
{
// Splitting removes the coarse block and puts its eight children in its place, which leaves 7
// blocks on level 0 and 8 on level 1.
SPtr<Grid3D> refinedCorner(bool periodic = false)
{
    auto grid = makeGrid(2, 2, 2, periodic);
    grid->expandBlock(0, 0, 0, 0);
    return grid;
}

// Lists the direction numbers 0 to count - 1. With 18 the corner directions, numbered 18 to 25,
// are left out.
std::vector<int> directions(int count)
{
    std::vector<int> dirs;
    for (int d = 0; d < count; d++) dirs.push_back(d);
    return dirs;
}

// Bit d stands for direction d, the same layout as the flag collections of a block: {0, 3} gives 1
// | 8 = 9.
int flagsOf(const std::vector<int> &dirs)
{
    int bits = 0;
    for (int d : dirs) bits |= 1 << d;
    return bits;
}

TEST(OverlapVisitor, RecreatesParentOnce)
{
    auto flat = makeGrid(2, 2, 2);
    OverlapBlockVisitor onFlat(3);
    flat->accept(onFlat);
    EXPECT_EQ(flat->getNumberOfBlocks(), 8);
    EXPECT_EQ(onFlat.getSpecificDescription(), "Overlap:");

    auto grid = refinedCorner();
    EXPECT_FALSE(grid->getBlock(0, 0, 0, 0));
    // Read before the visitor runs, because the next block created takes this value as its global
    // ID.
    const int firstNewId = Block3D::counter;
    OverlapBlockVisitor overlap(3);
    grid->accept(overlap);
    // The 7 remaining coarse blocks and the recreated parent make 8. The children stay, so parent
    // and children now cover the same space.
    EXPECT_EQ(countsPerLevel(grid, 1), (std::vector<int>{ 8, 8 }));
    SPtr<Block3D> parent = grid->getBlock(0, 0, 0, 0);
    ASSERT_TRUE(parent);
    EXPECT_TRUE(parent->isActive());
    EXPECT_EQ(parent->getRank(), 0);
    EXPECT_EQ(parent->getGlobalID(), firstNewId);
    // The new block must be found by its ID as well as by its position.
    EXPECT_EQ(grid->getBlock(firstNewId), parent);

    // an existing block at the parent position, active or not, stays the only one
    parent->setActive(false);
    grid->accept(overlap);
    EXPECT_EQ(grid->getNumberOfBlocks(), 16);
    EXPECT_EQ(grid->getBlock(0, 0, 0, 0), parent);
}

TEST(OverlapVisitor, InactiveCountOnlyIfIncluded)
{
    for (bool include : { false, true }) {
        auto grid = refinedCorner();
        std::vector<SPtr<Block3D>> fine;
        grid->getBlocks(1, fine);
        // With all children inactive, the parent comes back only if the visitor was told to
        // include inactive blocks.
        for (const auto &b : fine) b->setActive(false);
        OverlapBlockVisitor overlap(3, include);
        grid->accept(overlap);
        EXPECT_EQ(grid->getBlock(0, 0, 0, 0) != nullptr, include);
    }
}

TEST(OverlapVisitor, RefusesTwoLevelsNamingBlock)
{
    auto grid = makeGrid(2, 1, 1);
    // The first split yields level-1 blocks at x1 = 2 and 3, the second splits the one at x1 = 2.
    // Level-2 blocks then touch the level-0 block (0,0,0), a difference of two levels.
    grid->expandBlock(1, 0, 0, 0);
    grid->expandBlock(2, 0, 0, 1);
    OverlapBlockVisitor overlap(3);
    const std::string message = thrownMessage([&] { grid->accept(overlap); });
    EXPECT_NE(message.find("OverlapBlockVisitor::adaptBlock - leveldifferenz passt nicht, block: "), std::string::npos)
        << message;
    // The message names the coarse block of the pair, not the fine one.
    EXPECT_NE(message.find(grid->getBlock(0, 0, 0, 0)->toString()), std::string::npos) << message;
}

class InterpFlags : public ::testing::TestWithParam<bool>
{};

// The fine blocks get FC in the directions that leave the refined cube into
// the coarse region, the overlap block CF in all of them.
TEST_P(InterpFlags, FineIntoCoarse)
{
    const bool periodic = GetParam();
    for (int count : { 26, 18 }) {
        SCOPED_TRACE(count);
        auto grid = refinedCorner(periodic);
        OverlapBlockVisitor overlap(1);
        // The overlap block must exist before the directions visitor runs, since it is the one to
        // receive the CF flags.
        grid->accept(overlap);
        std::vector<int> dirs = directions(count);
        SetInterpolationDirsBlockVisitor flags(dirs);
        grid->accept(flags);

        // Collects the union of the flags expected on the eight children, which the parent must
        // carry as CF.
        int superCF = 0;
        for (int a3 = 0; a3 < 2; a3++)
            for (int a2 = 0; a2 < 2; a2++)
                for (int a1 = 0; a1 < 2; a1++) {
                    const int a[3] = { a1, a2, a3 };
                    std::vector<int> expected;
                    // A direction counts only if every nonzero component leaves the cube, whose
                    // children sit at 0 and 1 on each axis. For the child (1,0,0), direction
                    // (1,0,0) reaches 2 and counts, while (1,1,0) does not, as its second
                    // component ends at 1, still inside. Without periodic wrap the refined block
                    // lies at the domain corner, so negative components never count and the child
                    // (0,0,0) expects no flags.
                    for (int d = 0; d < count; d++) {
                        const int e[3] = { Grid3DSystem::EX1[d], Grid3DSystem::EX2[d], Grid3DSystem::EX3[d] };
                        bool leaves    = true;
                        for (int k = 0; k < 3; k++) {
                            if (e[k] == 0) continue;
                            if (!periodic && e[k] < 0) leaves = false; // no coarse block beyond
                            if (a[k] + e[k] == 0 || a[k] + e[k] == 1) leaves = false;
                        }
                        if (leaves) expected.push_back(d);
                    }
                    SPtr<Block3D> fine = grid->getBlock(a1, a2, a3, 1);
                    EXPECT_EQ(fine->getCollectionOfInterpolationFlagFC(), flagsOf(expected)) << fine->toString();
                    EXPECT_FALSE(fine->hasInterpolationFlagCF());
                    superCF |= flagsOf(expected);
                }

        SPtr<Block3D> super = grid->getBlock(0, 0, 0, 0);
        EXPECT_EQ(super->getCollectionOfInterpolationFlagCF(), superCF);
        EXPECT_FALSE(super->hasInterpolationFlagFC());
        // TNE is a corner direction, so it can be set only when all 26 directions are given.
        EXPECT_EQ(super->hasInterpolationFlagCF(D3Q27System::TNE), count == 26);
        for (const auto &b : allBlocks(grid))
            if (b->getLevel() == 0 && b != super) {
                EXPECT_FALSE(b->hasInterpolationFlag()) << b->toString();
            }

        // a second run sets nothing new
        grid->accept(flags);
        EXPECT_EQ(super->getCollectionOfInterpolationFlagCF(), superCF);
    }
}

INSTANTIATE_TEST_SUITE_P(Wrap, InterpFlags, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &p) { return p.param ? "Periodic" : "NotPeriodic"; });

TEST(InterpDirsVisitor, NoFlagsWithoutLevels)
{
    std::vector<int> dirs = directions(26);
    // On a single level there is nothing to couple, even with periodic neighbours in every
    // direction.
    SetInterpolationDirsBlockVisitor flags(dirs);

    auto flat = makeGrid(2, 2, 2, true);
    flat->accept(flags);
    for (const auto &b : allBlocks(flat)) EXPECT_FALSE(b->hasInterpolationFlag());

    // the parent was split away and no overlap block was made
    auto grid = refinedCorner();
    // The fine blocks do have coarse neighbours here, yet they get no FC flags either: both kinds
    // depend on the overlap block.
    grid->accept(flags);
    for (const auto &b : allBlocks(grid)) EXPECT_FALSE(b->hasInterpolationFlag()) << b->toString();
}
} // namespace
