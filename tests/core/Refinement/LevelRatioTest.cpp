// Level-ratio enforcement and its check on small hand-made grids and on a grid
// refined around a sphere, with and without periodic wrap.
#include <gtest/gtest.h>

#include <vector>

#include "RefinementTestHelpers.h"
#include "Visitors/CheckRatioBlockVisitor.h"
#include "Visitors/RatioBlockVisitor.h"
#include "Visitors/RatioSmoothBlockVisitor.h"
#include "Visitors/RefineCrossAndInsideGbObjectBlockVisitor.h"
#include "numerics/geometry3d/GbSphere3D.h"

using namespace refinement_test;

namespace
{
//! two level-0 blocks along x1; the east one split down to `depth` at its
//! lower corner, so that block (0,0,0,0) touches blocks of level `depth`
SPtr<Grid3D> stepGrid(int depth)
{
    auto grid = makeGrid(2, 1, 1);
    int x1    = 1;
    for (int level = 0; level < depth; level++) {
        grid->expandBlock(x1, 0, 0, level);
        x1 *= 2;
    }
    return grid;
}

// the neighbour search descends into every missing block down to the level depth:
// keep it small
bool check(const SPtr<Grid3D> &grid, int levelDepth = 5)
{
    CheckRatioBlockVisitor visitor(levelDepth, true);
    grid->accept(visitor);
    return visitor.getState();
}

TEST(RatioVisitor, OneLevelGridIsLeftUnchanged)
{
    auto grid = makeGrid(3, 3, 3, true);
    RatioBlockVisitor ratio(5);
    grid->accept(ratio);
    EXPECT_EQ(grid->getNumberOfBlocks(), 27);
    EXPECT_TRUE(check(grid));
}

TEST(RatioVisitor, SplitsCoarseNeighbours)
{
    struct Case {
        int depth;      // levels of the step
        int levelDepth; // of the ratio visitor
        std::vector<int> expected;
    };
    const Case cases[] = {
        { 2, 2, { 0, 15, 8 } },     // split once, the children are one level coarser
        { 3, 3, { 0, 14, 15, 8 } }, // split on level 0 and the touching child on level 1
        { 3, 1, { 1, 7, 7, 8 } },   // the level-3 blocks are not found
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.depth * 10 + c.levelDepth);
        auto grid = stepGrid(c.depth);
        EXPECT_FALSE(check(grid));
        EXPECT_FALSE(levelJumps(grid).empty());
        RatioBlockVisitor ratio(c.levelDepth);
        grid->accept(ratio);
        EXPECT_EQ(countsPerLevel(grid, c.depth), c.expected);
        EXPECT_EQ(check(grid, c.levelDepth), true);
        EXPECT_EQ(check(grid), levelJumps(grid).empty());
    }
}

TEST(RatioVisitor, LevelRatioTwoToleratesTwoLevels)
{
    auto grid = stepGrid(2);
    RatioBlockVisitor ratio(2);
    EXPECT_NE(thrownMessage([&] { ratio.setLevelRatio(0); }).find("illegal ratio specified"), std::string::npos);
    ratio.setLevelRatio(2);
    grid->accept(ratio);
    EXPECT_EQ(countsPerLevel(grid, 2), (std::vector<int>{ 1, 7, 8 }));

    // the check demands exactly one level and names the coarser block
    CheckRatioBlockVisitor checkRatio(2);
    EXPECT_EQ(checkRatio.getStateString(), "");
    grid->accept(checkRatio);
    EXPECT_FALSE(checkRatio.getState());
    EXPECT_NE(checkRatio.getStateString().find("(0, 0, 0, 0)"), std::string::npos) << checkRatio.getStateString();
    checkRatio.resetState();
    EXPECT_TRUE(checkRatio.getState());

    // the refused ratio 0 left ratio 1 in place
    auto grid1 = stepGrid(2);
    RatioBlockVisitor ratio1(2);
    EXPECT_THROW(ratio1.setLevelRatio(0), UbException);
    grid1->accept(ratio1);
    EXPECT_EQ(countsPerLevel(grid1, 2), (std::vector<int>{ 0, 15, 8 }));
}

TEST(RatioVisitor, InactiveSplitOnlyIfIncluded)
{
    for (bool include : { false, true }) {
        auto grid = stepGrid(3);
        grid->getBlock(0, 0, 0, 0)->setActive(false);
        RatioBlockVisitor ratio(3, include);
        grid->accept(ratio);
        EXPECT_EQ(grid->getBlock(0, 0, 0, 0) == nullptr, include);
        // the check examines the inactive block in any case
        CheckRatioBlockVisitor checkRatio(3, false);
        grid->accept(checkRatio);
        EXPECT_EQ(checkRatio.getState(), include);
    }
}

TEST(RatioVisitor, CollapseMergesFarFinerBlocks)
{
    auto grid = stepGrid(2);
    RatioBlockVisitor ratio(2);
    ratio.setExpandByAdaptation(false);
    grid->accept(ratio);
    EXPECT_EQ(countsPerLevel(grid, 2), (std::vector<int>{ 1, 8, 0 }));
    EXPECT_TRUE(check(grid));
}

TEST(RatioVisitor, LevelAccessorsFollowTheMode)
{
    RatioBlockVisitor ratio(3);
    Block3DVisitor &base = ratio;
    EXPECT_EQ(base.getStartLevel(), 0);
    EXPECT_EQ(base.getStopLevel(), 25);
    EXPECT_EQ(ratio.getStartLevel(), 25);
    EXPECT_EQ(ratio.getStopLevel(), 0);
    ratio.setExpandByAdaptation(false);
    EXPECT_EQ(ratio.getStartLevel(), 0);
    ratio.setExpandByAdaptation(true);
    EXPECT_EQ(base.getStartLevel(), 25);
    EXPECT_EQ(base.getStopLevel(), 0);
    EXPECT_EQ(ratio.getSpecificDescription(), "Ratio:");

    RatioSmoothBlockVisitor smooth(3);
    smooth.setStartLevel(10);
    EXPECT_EQ(smooth.getStartLevel(), 10);
    smooth.setStartLevel(-1);
    EXPECT_EQ(smooth.getStartLevel(), 10);
    smooth.setStopLevel(11);
    EXPECT_EQ(smooth.getStopLevel(), 0);
    smooth.setStopLevel(4);
    EXPECT_EQ(smooth.getStopLevel(), 4);
    EXPECT_NE(thrownMessage([&] { smooth.setLevelRatio(-3); }).find("illegal ratio specified"), std::string::npos);
}

TEST(RatioSmoothBlockVisitor, SplitsTheSecondLayer)
{
    // A (0,0,0) and C (2,0,0) around B (1,0,0), whose east children are split once more
    auto grid = makeGrid(3, 1, 1);
    grid->expandBlock(1, 0, 0, 0);
    for (int x3 = 0; x3 < 2; x3++)
        for (int x2 = 0; x2 < 2; x2++) grid->expandBlock(3, x2, x3, 1);
    RatioSmoothBlockVisitor smooth(2);
    grid->accept(smooth);
    EXPECT_EQ(countsPerLevel(grid, 2), (std::vector<int>{ 0, 8 + 4 + 8, 32 }));

    // merging is not implemented
    auto step = stepGrid(2);
    RatioSmoothBlockVisitor collapse(2);
    collapse.setExpandByAdaptation(false);
    EXPECT_NE(thrownMessage([&] { step->accept(collapse); }).find(" not implemented till now"), std::string::npos);
}

class RatioSphere : public ::testing::TestWithParam<bool>
{};

TEST_P(RatioSphere, NoLevelJump)
{
    const bool periodic = GetParam();
    auto grid           = makeGrid(4, 4, 4, periodic);
    // at the domain corner, graded by itself but not across the periodic boundaries
    RefineCrossAndInsideGbObjectBlockVisitor corner(std::make_shared<GbSphere3D>(0.05, 0.05, 0.05, 0.02), 4);
    grid->accept(corner);
    // just below the face between two level-1 blocks: level 4 next to level 1
    RefineCrossAndInsideGbObjectBlockVisitor inner(std::make_shared<GbSphere3D>(2.49, 2.3, 1.3, 0.005), 4);
    grid->accept(inner);
    EXPECT_FALSE(check(grid, 4));
    EXPECT_FALSE(levelJumps(grid).empty());

    RatioBlockVisitor ratio(4);
    CheckRatioBlockVisitor checkRatio(4, true);
    int passes = 0;
    do {
        ASSERT_LT(passes, 10);
        grid->accept(ratio);
        checkRatio.resetState();
        grid->accept(checkRatio);
        EXPECT_EQ(checkRatio.getState(), levelJumps(grid).empty());
        passes++;
    } while (!checkRatio.getState());

    const std::vector<std::string> jumps = levelJumps(grid);
    EXPECT_TRUE(jumps.empty()) << jumps.front();
    EXPECT_EQ(grid->getNumberOfBlocks(4), 16);
    // across the periodic boundary the far corner block had to be split too
    EXPECT_EQ(grid->getBlock(3, 3, 3, 0) == nullptr, periodic);
    EXPECT_EQ(grid->getBlock(3, 0, 0, 0) == nullptr, periodic);
}

INSTANTIATE_TEST_SUITE_P(Wrap, RatioSphere, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &p) { return p.param ? "Periodic" : "NotPeriodic"; });
} // namespace
