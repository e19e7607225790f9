/*
 * Checks a block grid through its whole range of use: index lookup, storage, visiting, refinement,
 * coordinates, box queries, renumbering and interactors. Many tests take a grid from makeGrid,
 * change it with a few calls and then look blocks up both by indexes and by global ID, since the
 * two ways must stay in step. Blocks are often compared as lists, so the order in which the grid
 * returns them counts unless a test sorts first. Block3D::counter is shared by all grids, so the
 * IDs of new blocks are checked relative to it or to another block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "Grid/Block3D.h"
#include "Grid/Block3DVisitor.h"
#include "Grid/Grid3D.h"
#include "Grid/Grid3DVisitor.h"
#include "Interactors/Interactor3D.h"
#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/CoordinateTransformation3D.h"
#include "support/ThrownMessage.h"

namespace
{
using Blocks = std::vector<SPtr<Block3D>>;

struct Pos {
    int x1, x2, x3, level;
    bool operator==(const Pos &o) const { return x1 == o.x1 && x2 == o.x2 && x3 == o.x3 && level == o.level; }
};

std::ostream &operator<<(std::ostream &os, const Pos &p)
{
    return os << "(" << p.x1 << "," << p.x2 << "," << p.x3 << "," << p.level << ")";
}

std::vector<Pos> positions(const Blocks &blocks)
{
    std::vector<Pos> result;
    for (const auto &b : blocks) result.push_back({ b->getX1(), b->getX2(), b->getX3(), b->getLevel() });
    return result;
}

//! A grid of nx1 x nx2 x nx3 level-0 blocks whose world unit is one level-0 block.
SPtr<Grid3D> makeGrid(int nx1, int nx2, int nx3, bool periodicX1 = false)
{
    auto grid = std::make_shared<Grid3D>();
    grid->setNX1(nx1);
    grid->setNX2(nx2);
    grid->setNX3(nx3);
    grid->setPeriodicX1(periodicX1);
    // Four nodes with spacing 0.25 make a block 1.0 long, so block n covers n to n + 1 along an
    // axis and a level-1 block is 0.5 long.
    grid->setBlockNX(4, 4, 4);
    grid->setDeltaX(0.25);
    grid->setCoordinateTransformator(std::make_shared<CoordinateTransformation3D>(0.0, 0.0, 0.0, 1.0, 1.0, 1.0));
    grid->fillExtentWithBlocks(UbTupleInt3(0, 0, 0), UbTupleInt3(nx1, nx2, nx3));
    return grid;
}

// The statement runs inside a lambda that captures by reference, so it can use the test's locals.
// A failed check does not end the test.
#define EXPECT_THROWS_MESSAGE(statement, msg) EXPECT_TRUE(throwsWith([&] { statement; }, ubMessage(msg)))
} // namespace

//////////////////////////////////////////////////////////////////////////
// lookup by indexes

struct LookupCase {
    // ix1 may lie far outside the grid and level outside 0 to 25; a found block is expected to
    // carry the wrapped index.
    int ix1, level;
    bool periodic;
    int expectedX1; // -1: no block
};

class GridLookup : public ::testing::TestWithParam<LookupCase>
{};

TEST_P(GridLookup, wraps)
{
    const LookupCase c = GetParam();
    // four level-0 blocks along x1; level 1 filled completely as well
    SPtr<Grid3D> grid = makeGrid(4, 1, 1, c.periodic);
    // Level 1 has twice as many positions along each axis, 8 x 2 x 2 here, so its x1 indexes wrap
    // at 8 instead of 4.
    for (int ix1 = 0; ix1 < 8; ix1++)
        for (int ix2 = 0; ix2 < 2; ix2++)
            for (int ix3 = 0; ix3 < 2; ix3++) grid->addBlock(std::make_shared<Block3D>(ix1, ix2, ix3, 1));

    SPtr<Block3D> block = grid->getBlock(c.ix1, 0, 0, c.level);
    if (c.expectedX1 < 0) {
        EXPECT_EQ(block, nullptr);
    } else {
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->getX1(), c.expectedX1);
        EXPECT_EQ(block->getLevel(), c.level);
    }
}

// Negative indexes need more than a remainder: -5 % 4 is -1 in C++, while the table expects 3, and
// -9 on level 1 expects 7. Levels 2, 26 and -1 hold no blocks and give a null block, not an
// exception, even on a periodic axis.
INSTANTIATE_TEST_SUITE_P(
    Table, GridLookup,
    ::testing::Values(LookupCase{ 2, 0, false, 2 }, LookupCase{ -1, 0, true, 3 }, LookupCase{ 4, 0, true, 0 },
                      LookupCase{ -5, 0, true, 3 }, LookupCase{ -1, 0, false, -1 }, LookupCase{ 4, 0, false, -1 },
                      LookupCase{ -1, 1, true, 7 }, LookupCase{ 8, 1, true, 0 }, LookupCase{ -9, 1, true, 7 },
                      LookupCase{ 17, 1, true, 1 }, LookupCase{ -1, 1, false, -1 }, LookupCase{ 8, 1, false, -1 },
                      LookupCase{ -9, 1, false, -1 }, LookupCase{ 0, 2, true, -1 }, LookupCase{ 0, 26, true, -1 },
                      LookupCase{ 0, -1, true, -1 }),
    [](const ::testing::TestParamInfo<LookupCase> &p) {
        // Test names may contain only letters, digits and underscores, so a minus sign becomes m:
        // index -5 on level 0 of a periodic grid is named xm5_level0_periodic.
        const auto num = [](int v) { return (v < 0 ? "m" : "") + std::to_string(std::abs(v)); };
        return "x" + num(p.param.ix1) + "_level" + num(p.param.level) + (p.param.periodic ? "_periodic" : "");
    });

// a block on a level whose periodic axis was given no block count: the lookup refuses to wrap
TEST(Grid, periodicLookupWithoutCountThrows)
{
    auto grid = std::make_shared<Grid3D>();
    grid->setPeriodicX1(true);
    grid->addBlock(std::make_shared<Block3D>(0, 0, 0, 0));
    // A remainder by zero is undefined in C++, so the lookup has to stop with this message before
    // it computes one.
    EXPECT_THROWS_MESSAGE(grid->getBlock(-1, 0, 0, 0),
                          "block index -1 on a periodic axis without blocks (block count 0) cannot be wrapped");
}

TEST(Grid, blocksAndIdsStayTogether)
{
    SPtr<Grid3D> grid = makeGrid(2, 2, 1);
    Blocks level0;
    grid->getBlocks(0, level0);
    ASSERT_EQ(level0.size(), 4u);
    // fill order ix1 fastest gives consecutive IDs, lists run in key order
    SPtr<Block3D> b000 = grid->getBlock(0, 0, 0, 0), b100 = grid->getBlock(1, 0, 0, 0);
    SPtr<Block3D> b010 = grid->getBlock(0, 1, 0, 0), b110 = grid->getBlock(1, 1, 0, 0);
    EXPECT_EQ(b100->getGlobalID(), b000->getGlobalID() + 1);
    EXPECT_EQ(b010->getGlobalID(), b000->getGlobalID() + 2);
    EXPECT_EQ(b110->getGlobalID(), b000->getGlobalID() + 3);
    // Within a level the list is ordered by x1 first and then by x2, which differs from the ID
    // order: counted from the first ID, the offsets run 0, 2, 1, 3.
    EXPECT_EQ(level0, (Blocks{ b000, b010, b100, b110 }));

    // a second block at occupied indexes is not stored
    auto intruder = std::make_shared<Block3D>(0, 0, 0, 0);
    grid->addBlock(intruder);
    EXPECT_EQ(grid->getBlock(0, 0, 0, 0), b000);

    // Replacing puts the new block at the same position and must also drop the old ID, or the
    // lookup by ID would still return a block that the grid no longer holds.
    grid->replaceBlock(intruder);
    EXPECT_EQ(grid->getBlock(0, 0, 0, 0), intruder);
    EXPECT_EQ(grid->getBlock(b000->getGlobalID()), nullptr);
    EXPECT_EQ(grid->getBlock(intruder->getGlobalID()), intruder);

    EXPECT_TRUE(grid->deleteBlock(intruder));
    EXPECT_FALSE(grid->deleteBlock(0, 0, 0, 0));
    EXPECT_EQ(grid->getBlock(intruder->getGlobalID()), nullptr);

    // An ID that the grid does not hold, here 987654, is passed over without stopping the deletion
    // of the others.
    grid->deleteBlocks({ b100->getGlobalID(), 987654, b110->getGlobalID() });
    EXPECT_EQ(grid->getNumberOfBlocks(), 1);
    EXPECT_EQ(grid->getBlock(0, 1, 0, 0), b010);

    // Level 25 is the finest one accepted. The checks expect its block to outlast deleteBlocks()
    // without arguments, while b010 is removed.
    auto top = std::make_shared<Block3D>(0, 0, 0, 25);
    grid->addBlock(top);
    grid->deleteBlocks();
    EXPECT_EQ(grid->getNumberOfBlocks(), 1);
    EXPECT_EQ(grid->getBlock(0, 0, 0, 25), top);
    EXPECT_TRUE(grid->hasLevel(25));
    EXPECT_FALSE(grid->hasLevel(26));
}

TEST(Grid, blockListsByRankAndActivity)
{
    SPtr<Grid3D> grid    = makeGrid(3, 1, 1);
    SPtr<Block3D> active = grid->getBlock(0, 0, 0, 0), inactiveOwn = grid->getBlock(1, 0, 0, 0),
                  inactiveOther = grid->getBlock(2, 0, 0, 0);
    active->setRank(1);
    inactiveOwn->setRank(1);
    inactiveOwn->setActive(false);
    inactiveOther->setRank(2);
    inactiveOther->setActive(false);

    Blocks list;
    grid->getBlocks(0, 1, true, list);
    EXPECT_EQ(list, (Blocks{ active }));
    list.clear();
    // With true, rank and activity both had to match. With false, both inactive blocks are listed
    // although one has rank 2. The call without the flag goes by rank alone.
    grid->getBlocks(0, 1, false, list);
    EXPECT_EQ(list, (Blocks{ inactiveOwn, inactiveOther }));
    list.clear();
    grid->getBlocks(0, 1, list);
    EXPECT_EQ(list, (Blocks{ active, inactiveOwn }));

    auto empty = std::make_shared<Grid3D>();
    EXPECT_EQ(empty->getCoarsestInitializedLevel(), -1);
    EXPECT_EQ(empty->getFinestInitializedLevel(), -1);
    // Level 1 stays empty between levels 0 and 2, so the finest level is the highest occupied one,
    // not a count of levels.
    grid->addBlock(std::make_shared<Block3D>(0, 0, 0, 2));
    EXPECT_EQ(grid->getCoarsestInitializedLevel(), 0);
    EXPECT_EQ(grid->getFinestInitializedLevel(), 2);
    EXPECT_EQ(grid->getNumberOfBlocks(2), 1);
    EXPECT_EQ(grid->getNumberOfBlocks(), 4);
}

//////////////////////////////////////////////////////////////////////////
// visiting

namespace
{
// Records positions in visiting order and can refine level-0 blocks while the grid is still being
// visited. Expanding takes the visited block out of the grid, but block is a shared pointer passed
// by value, so it stays valid until visit returns.
class RecordingVisitor : public Block3DVisitor
{
public:
    RecordingVisitor(int start, int stop, bool expand = false) : Block3DVisitor(start, stop), expandLevel0(expand) {}
    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override
    {
        visited.push_back({ block->getX1(), block->getX2(), block->getX3(), block->getLevel() });
        if (expandLevel0 && block->getLevel() == 0)
            grid->expandBlock(block->getX1(), block->getX2(), block->getX3(), 0);
    }
    std::vector<Pos> visited;
    bool expandLevel0;
};

// Keeps the grid of the latest visit, which lets the test check that accept hands over the grid
// itself.
class CountingGridVisitor : public Grid3DVisitor
{
public:
    void visit(SPtr<Grid3D> grid) override { seen = grid; }
    SPtr<Grid3D> seen;
};
} // namespace

TEST(Grid, acceptVisitsLevelsInTheGivenDirection)
{
    SPtr<Grid3D> grid = makeGrid(2, 1, 1);
    grid->addBlock(std::make_shared<Block3D>(3, 0, 0, 1));
    grid->addBlock(std::make_shared<Block3D>(0, 0, 0, 25));

    // A start level above the stop level means visiting from fine to coarse. Levels 2 to 24 are
    // empty and add nothing to the list.
    RecordingVisitor down(25, 0);
    grid->accept(down);
    EXPECT_EQ(down.visited, (std::vector<Pos>{ { 0, 0, 0, 25 }, { 3, 0, 0, 1 }, { 0, 0, 0, 0 }, { 1, 0, 0, 0 } }));

    RecordingVisitor all(0, 25);
    grid->accept(all);
    EXPECT_EQ(all.visited.front(), (Pos{ 0, 0, 0, 0 }));
    EXPECT_EQ(all.visited.size(), 4u);

    // A level outside 0 to 25 at either end is refused, whatever the direction.
    for (auto levels : { std::pair<int, int>{ 26, 0 }, { 0, 26 }, { -1, 3 } }) {
        RecordingVisitor bad(levels.first, levels.second);
        EXPECT_THROWS_MESSAGE(grid->accept(bad), "not valid level!");
    }

    CountingGridVisitor gridVisitor;
    grid->accept(gridVisitor);
    EXPECT_EQ(gridVisitor.seen, grid);
}

TEST(Grid, expandedDuringAcceptVisitedNext)
{
    SPtr<Grid3D> grid = makeGrid(1, 1, 1);
    RecordingVisitor expander(0, 1, true);
    grid->accept(expander);
    // One block on level 0 plus its eight children. Blocks created on level 1 during the visit of
    // level 0 must still be reached, so the list for a level cannot be fixed before the visit
    // starts.
    ASSERT_EQ(expander.visited.size(), 9u);
    EXPECT_EQ(expander.visited[0], (Pos{ 0, 0, 0, 0 }));
    EXPECT_EQ(expander.visited[1], (Pos{ 0, 0, 0, 1 }));
    EXPECT_EQ(expander.visited[8], (Pos{ 1, 1, 1, 1 }));
}

//////////////////////////////////////////////////////////////////////////
// refinement and coarsening

TEST(Grid, expandAndCollapseRoundTrip)
{
    SPtr<Grid3D> grid    = makeGrid(2, 1, 1);
    SPtr<Block3D> parent = grid->getBlock(0, 0, 0, 0);
    parent->setRank(3);
    // The counter holds the next global ID. Reading it here predicts the children's IDs as
    // counterBefore + 0 to 7 and the ID of the restored block as counterBefore + 8.
    const int counterBefore = Block3D::counter;

    EXPECT_TRUE(grid->expandBlock(0, 0, 0, 0));
    EXPECT_EQ(grid->getBlock(0, 0, 0, 0), nullptr);
    EXPECT_EQ(grid->getBlock(parent->getGlobalID()), nullptr);

    // Children are created with x1 running fastest, then x2, then x3. They start with block
    // defaults, so the parent's rank 3 is not handed on.
    const std::vector<Pos> childOrder = { { 0, 0, 0, 1 }, { 1, 0, 0, 1 }, { 0, 1, 0, 1 }, { 1, 1, 0, 1 },
                                          { 0, 0, 1, 1 }, { 1, 0, 1, 1 }, { 0, 1, 1, 1 }, { 1, 1, 1, 1 } };
    for (std::size_t i = 0; i < childOrder.size(); i++) {
        const Pos &p        = childOrder[i];
        SPtr<Block3D> child = grid->getBlock(p.x1, p.x2, p.x3, 1);
        ASSERT_NE(child, nullptr) << p;
        EXPECT_EQ(child->getGlobalID(), counterBefore + (int)i) << p;
        EXPECT_EQ(grid->getBlock(child->getGlobalID()), child);
        EXPECT_TRUE(child->isActive());
        EXPECT_EQ(child->getRank(), 0);
    }

    // collapsing any of the children restores a block at the parent's place with a new ID
    SPtr<Block3D> restored = grid->collapseBlock(1, 0, 1, 1, 1);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(positions({ restored }), (std::vector<Pos>{ { 0, 0, 0, 0 } }));
    EXPECT_EQ(restored->getGlobalID(), counterBefore + 8);
    EXPECT_EQ(grid->getBlock(0, 0, 0, 0), restored);
    EXPECT_EQ(grid->getBlock(restored->getGlobalID()), restored);
    EXPECT_FALSE(grid->hasLevel(1));
    EXPECT_EQ(grid->getNumberOfBlocks(), 2);
    EXPECT_EQ(grid->getBlockIDs().size(), 2u);
}

TEST(Grid, periodicExpandWrapsToItself)
{
    SPtr<Grid3D> grid = makeGrid(2, 1, 1, true);
    // Index 2 is wrapped to 0 before the children are placed, so they lie at x1 = 0 and 1, not at
    // 4 and 5.
    EXPECT_TRUE(grid->expandBlock(2, 0, 0, 0));
    EXPECT_EQ(grid->getBlock(0, 0, 0, 0), nullptr);
    EXPECT_NE(grid->getBlock(0, 0, 0, 1), nullptr);
    EXPECT_NE(grid->getBlock(1, 1, 1, 1), nullptr);
}

TEST(Grid, refinementRefusals)
{
    SPtr<Grid3D> grid = makeGrid(2, 1, 1);
    // Level 3 is in range but holds no blocks, while -1 and 26 are out of range. Where getBlock
    // returns null for such levels, expandBlock throws, with a different text for each case.
    EXPECT_THROWS_MESSAGE(grid->expandBlock(0, 0, 0, 3), "levelMap for level(3)==NULL");
    EXPECT_THROWS_MESSAGE(grid->expandBlock(0, 0, 0, -1), "l(-1)<0");
    EXPECT_THROWS_MESSAGE(grid->expandBlock(0, 0, 0, 26), "l(26)>MAXLEVEL");
    EXPECT_THROWS_MESSAGE(grid->expandBlock(5, -1, 2, 0), "block(x1=5, x2=-1, x3=2, l=0) is not exist");

    auto top = std::make_shared<Grid3D>();
    top->setNX1(1);
    top->setNX2(1);
    top->setNX3(1);
    top->addBlock(std::make_shared<Block3D>(0, 0, 0, 25));
    // The block itself exists, but its children would need level 26.
    EXPECT_THROWS_MESSAGE(top->expandBlock(0, 0, 0, 25), "level > Grid3D::MAXLEVEL");

    EXPECT_THROWS_MESSAGE(grid->collapseBlock(0, 0, 0, 0, 0), "level of block (0,0,0,0) is < 1");
    EXPECT_THROWS_MESSAGE(grid->collapseBlock(0, 0, 0, 1, 1), "specific block(0,0,0,1) doesn't exists");

    grid->expandBlock(0, 0, 0, 0);
    grid->getBlock(1, 1, 0, 1)->setActive(false);
    EXPECT_THROWS_MESSAGE(grid->collapseBlock(1, 1, 0, 1, 1), "block(1,1,0,1) is not active");
}

TEST(Grid, collapseWithAMissingSiblingLosesNoBlock)
{
    SPtr<Grid3D> grid = makeGrid(1, 1, 1);
    grid->expandBlock(0, 0, 0, 0);
    // take the last sibling in deletion order away
    ASSERT_TRUE(grid->deleteBlock(1, 1, 1, 1));
    const int counterBefore = Block3D::counter;

    // All eight siblings have to be checked before the first is deleted. Otherwise seven would be
    // gone by the time the missing (1,1,1) is noticed, with no parent in their place. The
    // unchanged counter shows that no parent was constructed either.
    EXPECT_THROWS_MESSAGE(grid->collapseBlock(0, 0, 0, 1, 1), "could not delete block");
    EXPECT_EQ(grid->getNumberOfBlocks(1), 7);
    EXPECT_EQ(grid->getBlockIDs().size(), 7u);
    EXPECT_FALSE(grid->hasLevel(0));
    EXPECT_EQ(Block3D::counter, counterBefore);

    // an inactive sibling is refused the same way, before any change
    grid->addBlock(std::make_shared<Block3D>(1, 1, 1, 1));
    grid->getBlock(0, 1, 1, 1)->setActive(false);
    EXPECT_THROWS_MESSAGE(grid->collapseBlock(1, 0, 0, 1, 1), "block(0,1,1,1) is not active");
    EXPECT_EQ(grid->getNumberOfBlocks(1), 8);
    EXPECT_FALSE(grid->hasLevel(0));
}

TEST(Grid, superAndSubBlocks)
{
    SPtr<Grid3D> grid  = makeGrid(1, 1, 1);
    SPtr<Block3D> root = grid->getBlock(0, 0, 0, 0);
    // Halving the indexes of (3,2,1) gives (1,1,0) on level 1 and then (0,0,0) on level 0.
    grid->addBlock(std::make_shared<Block3D>(3, 2, 1, 2));
    // level-1 parent missing, level-0 grandparent found
    EXPECT_EQ(grid->getSuperBlock(3, 2, 1, 2), root);
    EXPECT_THROWS_MESSAGE(grid->getSuperBlock(0, 0, 0, 0), "level <1");
    EXPECT_EQ(grid->getSuperBlock(0, 0, 0, 3), nullptr);

    // overlapping levels: level-1 children below the level-0 block
    grid->addBlock(std::make_shared<Block3D>(1, 0, 1, 1));
    grid->addBlock(std::make_shared<Block3D>(0, 1, 0, 1));
    // The block (3,2,1) on level 2 lies within the missing child (1,1,0), yet it is not listed
    // with depth 5 either; the result is the same two children for both depths.
    for (int depth : { 1, 5 }) {
        Blocks sub;
        grid->getSubBlocks(root, depth, sub);
        EXPECT_EQ(positions(sub), (std::vector<Pos>{ { 0, 1, 0, 1 }, { 1, 0, 1, 1 } }));
    }
    Blocks none;
    grid->getSubBlocks(0, 0, 0, 1, 1, none); // no block at the position
    EXPECT_TRUE(none.empty());
}

//////////////////////////////////////////////////////////////////////////
// coordinates

TEST(Grid, nodeCoordinatesRoundTripLevel2)
{
    SPtr<Grid3D> grid = makeGrid(2, 2, 2);
    grid->setDeltaX(0.1);
    grid->setCoordinateTransformator(std::make_shared<CoordinateTransformation3D>(-1.3, 0.7, 2.1, 0.8, 0.8, 0.8));
    auto block = std::make_shared<Block3D>(5, 2, 7, 2);
    grid->addBlock(block);

    const UbTupleDouble3 corner = grid->getBlockWorldCoordinates(block);
    Vector3D first              = grid->getNodeCoordinates(block, 0, 0, 0);
    const double dx             = grid->getDeltaX(block);
    // Two levels of refinement halve the spacing twice: 0.1 / 4 = 0.025.
    EXPECT_DOUBLE_EQ(dx, 0.025);
    // Node 0 lies half a spacing outside the block corner, so node 1 is the first one inside the
    // block.
    EXPECT_NEAR(first[0], val<1>(corner) - dx / 2, 1e-12);
    EXPECT_NEAR(first[1], val<2>(corner) - dx / 2, 1e-12);
    EXPECT_NEAR(first[2], val<3>(corner) - dx / 2, 1e-12);

    // Indexes up to 9 go beyond the four nodes of a block, since the conversion does not limit
    // them to the block. The round trip must also survive rounding: a coordinate that comes out
    // slightly too small may not fall to the index below.
    for (int i3 = 0; i3 < 10; i3++)
        for (int i2 = 0; i2 < 10; i2++)
            for (int i1 = 0; i1 < 10; i1++) {
                Vector3D x        = grid->getNodeCoordinates(block, i1, i2, i3);
                UbTupleInt3 index = grid->getNodeIndexes(block, x[0], x[1], x[2]);
                ASSERT_EQ(val<1>(index), i1);
                ASSERT_EQ(val<2>(index), i2);
                ASSERT_EQ(val<3>(index), i3);
            }
}

TEST(Grid, nodeIndexRounding)
{
    SPtr<Grid3D> grid = makeGrid(1, 1, 1);
    grid->setDeltaX(1.0);
    SPtr<Block3D> block = grid->getBlock(0, 0, 0, 0);
    // world origin 0, dx 1, offset 0.5: the scaled offset of x is x + 0.5
    UbTupleInt3 justBelow = grid->getNodeIndexes(block, 2.99999999995 - 0.5, 2.9999 - 0.5, 0.0);
    // 2.99999999995 is 5e-11 short of 3 and counts as 3, while 2.9999 is cut to 2. The tolerance
    // absorbs rounding errors without moving points that really lie below a boundary.
    EXPECT_EQ(val<1>(justBelow), 3);
    EXPECT_EQ(val<2>(justBelow), 2);
    EXPECT_EQ(val<3>(justBelow), 0);
}

TEST(Grid, blockIndexesOfPoints)
{
    auto plain        = std::make_shared<Grid3D>();
    // A grid without a transformation takes coordinates as block units and truncates towards zero,
    // so -0.5 becomes 0 and not -1.
    UbTupleInt3 index = plain->getBlockIndexes(-0.5, 1.7, 2.0);
    EXPECT_EQ(val<1>(index), 0);
    EXPECT_EQ(val<2>(index), 1);
    EXPECT_EQ(val<3>(index), 2);

    SPtr<Grid3D> grid = makeGrid(4, 4, 4);
    grid->setCoordinateTransformator(std::make_shared<CoordinateTransformation3D>(1.0, 0.0, 0.0, 2.0, 2.0, 2.0));
    grid->setDeltaX(0.5); // block length 4 * 0.5 = 2 on level 0, 0.5 on level 2
    // With the origin at x1 = 1.0, (2.2 - 1.0) / 0.5 = 2.4, 1.2 / 0.5 = 2.4 and 3.9 / 0.5 = 7.8
    // are cut to 2, 2 and 7.
    index = grid->getBlockIndexes(2.2, 1.2, 3.9, 2);
    EXPECT_EQ(val<1>(index), 2);
    EXPECT_EQ(val<2>(index), 2);
    EXPECT_EQ(val<3>(index), 7);
    index = grid->getBlockIndexes(4.5, 1.2, 3.9);
    EXPECT_EQ(val<1>(index), 1);
    EXPECT_EQ(val<2>(index), 0);
    EXPECT_EQ(val<3>(index), 1);

    UbTupleDouble3 lengths = grid->getBlockLengths(std::make_shared<Block3D>(0, 0, 0, 1));
    EXPECT_DOUBLE_EQ(val<1>(lengths), 1.0);

    double x1, x2, x3, delta;
    // This block is not in the grid; its start follows from the indexes alone: 1.0 + 3 * 1.0 = 4.0
    // along x1, and the spacing on level 1 is 0.5 / 2.
    grid->calcStartCoordinatesAndDelta(std::make_shared<Block3D>(3, 1, 0, 1), x1, x2, x3, delta);
    EXPECT_DOUBLE_EQ(x1, 4.0);
    EXPECT_DOUBLE_EQ(x2, 1.0);
    EXPECT_DOUBLE_EQ(x3, 0.0);
    EXPECT_DOUBLE_EQ(delta, 0.25);

    EXPECT_THROWS_MESSAGE(grid->getBlockWorldCoordinates(SPtr<Block3D>()), "block (null) is not exist");
}

//////////////////////////////////////////////////////////////////////////
// box queries

struct BoxCase {
    // Bounds of the box along x1; in x2 and x3 the tests use the single value 0.5, the middle of
    // the only block row.
    double lower, upper;
    std::vector<int> expectedX1;
};

TEST(Grid, boxQueriesAtExactBlockFaces)
{
    // Touching a face is enough: a box starting at 2.0 includes block 1, which ends there, and one
    // ending at 3.0 includes block 3. The fourth case starts 1e-12 past a face and still includes
    // block 0, so the bounds are compared with a tolerance.
    const BoxCase cases[] = { { 2.0, 2.5, { 1, 2 } },
                              { 2.5, 2.7, { 2 } },
                              { 0.5, 3.0, { 0, 1, 2, 3 } },
                              { 1.0 + 1e-12, 1.5, { 0, 1 } },
                              { -3.0, -1.5, {} } };
    SPtr<Grid3D> grid     = makeGrid(4, 1, 1);
    // Rank 1 is not the grid's own rank, so getBlocksByCuboid leaves block 0 out while
    // getAllBlocksByCuboid still returns it.
    grid->getBlock(0, 0, 0, 0)->setRank(1);
    for (const BoxCase &c : cases) {
        Blocks all;
        grid->getAllBlocksByCuboid(c.lower, 0.5, 0.5, c.upper, 0.5, 0.5, all);
        std::vector<int> x1;
        for (const auto &b : all) x1.push_back(b->getX1());
        std::sort(x1.begin(), x1.end());
        EXPECT_EQ(x1, c.expectedX1) << c.lower << " " << c.upper;

        Blocks own{ nullptr }; // replaced, not appended
        grid->getBlocksByCuboid(c.lower, 0.5, 0.5, c.upper, 0.5, 0.5, own);
        x1.erase(std::remove(x1.begin(), x1.end(), 0), x1.end());
        EXPECT_EQ(own.size(), x1.size());
    }
}

TEST(Grid, boxQueriesOverTwoLevels)
{
    SPtr<Grid3D> grid = makeGrid(4, 1, 1);
    grid->expandBlock(3, 0, 0, 0);
    // level-1 bounds 3..6 (lower face on a level-1 boundary), level-0 bounds 1..3
    Blocks blocks;
    // Block 3 was replaced by level-1 blocks at x1 = 6 and 7, each 0.5 long. The upper bound 3.1 /
    // 0.5 = 6.2 reaches only 6, and on level 0 the lower bound 2.0 touches the end of block 1.
    grid->getAllBlocksByCuboid(2.0, 0.2, 0.2, 3.1, 0.3, 0.3, blocks);
    std::vector<Pos> found = positions(blocks);
    // Sorting by level first makes the check independent of the order in which the query returns
    // blocks.
    std::sort(found.begin(), found.end(), [](const Pos &a, const Pos &b) {
        return std::tie(a.level, a.x1, a.x2, a.x3) < std::tie(b.level, b.x1, b.x2, b.x3);
    });
    EXPECT_EQ(found, (std::vector<Pos>{ { 1, 0, 0, 0 }, { 2, 0, 0, 0 }, { 6, 0, 0, 1 } }));

    blocks.clear();
    grid->getBlocksByCuboid(1, 2.0, 0.2, 0.2, 3.1, 0.3, 0.3, blocks);
    EXPECT_EQ(positions(blocks), (std::vector<Pos>{ { 6, 0, 0, 1 } }));
}

//////////////////////////////////////////////////////////////////////////
// renumbering

TEST(Grid, renumberGivesIdsCoarsestLevelFirst)
{
    SPtr<Grid3D> grid = makeGrid(3, 1, 1);
    grid->expandBlock(0, 0, 0, 0);
    const int counterBefore = Block3D::counter;
    // Two blocks remain on level 0 and eight lie on level 1, so the new IDs run from 0 to 9. They
    // are not drawn from the counter, which has to keep its value.
    grid->renumberBlockIDs();
    EXPECT_EQ(Block3D::counter, counterBefore);

    std::vector<int> ids;
    for (int level = 0; level <= 1; level++) {
        Blocks blocks;
        grid->getBlocks(level, blocks);
        for (const auto &b : blocks) {
            ids.push_back(b->getGlobalID());
            // The lookup by ID must follow the new numbers, or it would miss blocks or return the
            // wrong ones.
            EXPECT_EQ(grid->getBlock(b->getGlobalID()), b);
        }
    }
    std::vector<int> expected(10);
    for (int i = 0; i < 10; i++) expected[i] = i;
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(grid->getBlockIDs().size(), 10u);

    auto empty = std::make_shared<Grid3D>();
    empty->renumberBlockIDs();
    EXPECT_TRUE(empty->getBlockIDs().empty());
}

namespace
{
// Stores the time of each initInteractor call, so a test can tell whether the grid initialized the
// interactor and with which value.
class CountingInteractor : public Interactor3D
{
public:
    void initInteractor(const double &timeStep) override { initTimes.push_back(timeStep); }
    void updateInteractor(const double &) override {}
    std::vector<double> initTimes;
};
} // namespace

TEST(Grid, interactorsKeepOrderInitOnAsk)
{
    auto grid   = std::make_shared<Grid3D>();
    auto first  = std::make_shared<CountingInteractor>();
    auto second = std::make_shared<CountingInteractor>();
    grid->addInteractor(first);
    // addInteractor only stores the interactor, while this call also initializes it with the given
    // time. The stored set must keep the order of the calls.
    grid->addAndInitInteractor(second, 3.0);
    EXPECT_TRUE(first->initTimes.empty());
    EXPECT_EQ(second->initTimes, std::vector<double>{ 3.0 });
    EXPECT_EQ(grid->getInteractors(), (Grid3D::Interactor3DSet{ first, second }));
}
