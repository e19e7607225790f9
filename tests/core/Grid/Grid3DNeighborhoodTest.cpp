/*
 * Checks which blocks a grid reports next to or inside a given position, using small grids that
 * need no coordinates. The tests fill level 0, refine chosen blocks with expandBlock and compare
 * the positions found, mostly with the list order included. A neighbour search that finds nothing
 * on its own level goes down into children or up to coarser blocks, and a depth argument limits
 * the way down.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "basics/utilities/UbException.h"

namespace
{
using Blocks = std::vector<SPtr<Block3D>>;

// Indexes and level of a block; equality and the stream operator let EXPECT_EQ compare whole lists
// and print them on a mismatch.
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

SPtr<Grid3D> makeGrid(int nx1, int nx2, int nx3, bool periodicX1 = false)
{
    auto grid = std::make_shared<Grid3D>();
    // Counts and blocks are set separately: a periodic index is wrapped with the count, while the
    // fill creates the blocks from 0 up to, but not including, the count.
    grid->setNX1(nx1);
    grid->setNX2(nx2);
    grid->setNX3(nx3);
    grid->setPeriodicX1(periodicX1);
    grid->fillExtentWithBlocks(UbTupleInt3(0, 0, 0), UbTupleInt3(nx1, nx2, nx3));
    return grid;
}
} // namespace

TEST(Neighbours, cornerBlockHasSevenNeighbours)
{
    SPtr<Grid3D> grid = makeGrid(3, 3, 3);
    Blocks neighbours;
    grid->getAllNeighbors(grid->getBlock(0, 0, 0, 0), 0, 0, neighbours);
    // The order is part of the check: three face neighbours, then three across edges, then the one
    // across the corner.
    EXPECT_EQ(positions(neighbours), (std::vector<Pos>{ { 1, 0, 0, 0 },
                                                        { 0, 1, 0, 0 },
                                                        { 0, 0, 1, 0 },
                                                        { 1, 1, 0, 0 },
                                                        { 1, 0, 1, 0 },
                                                        { 0, 1, 1, 0 },
                                                        { 1, 1, 1, 0 } }));

    neighbours.clear();
    grid->getAllNeighbors(1, 1, 1, 0, 0, neighbours);
    EXPECT_EQ(neighbours.size(), 26u);

    // Block 2 is the last along x1 and the grid is not periodic, so nothing lies east of it.
    // Direction 7 steps by -1 in both x1 and x2.
    EXPECT_EQ(grid->getNeighborBlock(0, 2, 0, 0, 0), nullptr);
    EXPECT_EQ(grid->getNeighborBlock(7, grid->getBlock(1, 1, 0, 0)), grid->getBlock(0, 0, 0, 0));
}

TEST(Neighbours, periodicNeighbourAndSubBlocksWrap)
{
    SPtr<Grid3D> grid = makeGrid(3, 1, 1, true);
    EXPECT_EQ(grid->getNeighborBlock(0, 2, 0, 0, 0), grid->getBlock(0, 0, 0, 0));

    grid->expandBlock(0, 0, 0, 0);
    Blocks westOfPositionCount;
    // Index 3 equals the block count and wraps to 0, so both calls find the four children with x1
    // = 0.
    grid->getSubBlocksWest(3, 0, 0, 0, westOfPositionCount, 0);
    Blocks westOfZero;
    grid->getSubBlocksWest(0, 0, 0, 0, westOfZero, 0);
    EXPECT_EQ(westOfPositionCount, westOfZero);
    EXPECT_EQ(westOfZero.size(), 4u);

    // the east neighbours of block 2 are the west children of block 0
    Blocks east;
    grid->getNeighborsEast(2, 0, 0, 0, 0, east);
    EXPECT_EQ(east, westOfZero);
}

TEST(Neighbours, refinedEastGivesWestChildren)
{
    SPtr<Grid3D> grid = makeGrid(2, 1, 1);
    grid->expandBlock(1, 0, 0, 0);

    Blocks east;
    // Block 1 was replaced by children at x1 = 2 and 3 on level 1; those touching block 0 have x1
    // = 2.
    grid->getNeighborBlocksForDirection(0, 0, 0, 0, 0, 0, east);
    EXPECT_EQ(positions(east), (std::vector<Pos>{ { 2, 0, 0, 1 }, { 2, 1, 0, 1 }, { 2, 0, 1, 1 }, { 2, 1, 1, 1 } }));

    // refined twice: the missing child is searched one level further, depth first
    grid->expandBlock(2, 0, 0, 1);
    east.clear();
    grid->getNeighborsEast(0, 0, 0, 0, 2, east);
    EXPECT_EQ(positions(east), (std::vector<Pos>{ { 4, 0, 0, 2 },
                                                  { 4, 1, 0, 2 },
                                                  { 4, 0, 1, 2 },
                                                  { 4, 1, 1, 2 },
                                                  { 2, 1, 0, 1 },
                                                  { 2, 0, 1, 1 },
                                                  { 2, 1, 1, 1 } }));
    // without the depth the missing child is skipped
    east.clear();
    grid->getNeighborsEast(0, 0, 0, 0, 1, east);
    EXPECT_EQ(east.size(), 3u);

    // the opposite look from a fine block finds the coarse one through the super-block step
    Blocks west;
    // West of (2,1,0) is (1,1,0), which does not exist on level 1; halving its indexes gives
    // (0,0,0) on level 0.
    grid->getNeighborsWest(2, 1, 0, 1, 1, west);
    EXPECT_EQ(positions(west), (std::vector<Pos>{ { 0, 0, 0, 0 } }));
}

TEST(Neighbours, neighbourTwoLevelsCoarserIsFound)
{
    SPtr<Grid3D> grid = makeGrid(2, 1, 1);
    grid->expandBlock(0, 0, 0, 0);
    grid->expandBlock(1, 0, 0, 1);

    Blocks east;
    // The step east gives (4,0,0) on level 2. Halving leads to (2,0,0), absent on level 1, and
    // then to (1,0,0) on level 0.
    grid->getNeighborsEast(3, 0, 0, 2, 2, east);
    EXPECT_EQ(positions(east), (std::vector<Pos>{ { 1, 0, 0, 0 } }));

    Blocks corner;
    // Here the target is (4,2,2), and halving gives (2,1,1) and then (1,0,0).
    grid->getNeighborBlocksForDirection(18, 3, 1, 1, 2, 2, corner); // TNE
    EXPECT_EQ(positions(corner), (std::vector<Pos>{ { 1, 0, 0, 0 } }));
}

TEST(Neighbours, cornerEdgeSubBlocksFollowTables)
{
    SPtr<Grid3D> grid = makeGrid(1, 1, 1);
    grid->expandBlock(0, 0, 0, 0);
    struct Case {
        // The pointer to member function lets one loop run all lookups of this signature. The
        // expected order matters: the bottom children come with x2 = 1 first, the full set of
        // eight with x1 = 1 first.
        void (Grid3D::*lookup)(int, int, int, int, std::vector<SPtr<Block3D>> &, int);
        std::vector<Pos> expected;
    };
    const Case cases[] = {
        { &Grid3D::getSubBlocksBottom, { { 0, 1, 0, 1 }, { 1, 1, 0, 1 }, { 0, 0, 0, 1 }, { 1, 0, 0, 1 } } },
        { &Grid3D::getSubBlocksTopEast, { { 1, 1, 1, 1 }, { 1, 0, 1, 1 } } },
        { &Grid3D::getSubBlocksBottomNorth, { { 0, 1, 0, 1 }, { 1, 1, 0, 1 } } },
        { &Grid3D::getSubBlocksTopNorthWest, { { 0, 1, 1, 1 } } },
        { &Grid3D::getSubBlocksZero,
          { { 1, 0, 0, 1 },
            { 1, 1, 0, 1 },
            { 1, 0, 1, 1 },
            { 1, 1, 1, 1 },
            { 0, 0, 0, 1 },
            { 0, 1, 0, 1 },
            { 0, 0, 1, 1 },
            { 0, 1, 1, 1 } } },
    };
    for (const Case &c : cases) {
        Blocks found;
        (grid.get()->*c.lookup)(0, 0, 0, 0, found, 0);
        EXPECT_EQ(positions(found), c.expected);
    }
}

TEST(Neighbours, dispatchersRefuseUnknownDirections)
{
    SPtr<Grid3D> grid = makeGrid(1, 1, 1);
    Blocks blocks;
    try {
        // Direction 26 means the block itself and is accepted only by the WithDirZero dispatcher
        // below. FAIL returns from the test, so after a missing exception the remaining checks do
        // not run.
        grid->getNeighborBlocksForDirection(26, 0, 0, 0, 0, 0, blocks);
        FAIL() << "nothing thrown";
    } catch (const UbException &e) {
        const std::string record = e.getInfo().front();
        // The text sought contains the number 1088 and the spelled-out signature, so a change to
        // either in the record breaks this check.
        EXPECT_NE(record.find(", 1088, void Grid3D::getNeighborBlocksForDirection(int, int, int, int, int, int, "
                              "std::vector<SPtr<Block3D> > &), direction 26 is not exist"),
                  std::string::npos)
            << record;
    }

    // The single entry also shows that the refused call above left the list empty.
    grid->getNeighborBlocksForDirectionWithDirZero(26, 0, 0, 0, 0, 0, blocks);
    EXPECT_EQ(positions(blocks), (std::vector<Pos>{ { 0, 0, 0, 0 } }));
    try {
        grid->getNeighborBlocksForDirectionWithDirZero(27, 0, 0, 0, 0, 0, blocks);
        FAIL() << "nothing thrown";
    } catch (const UbException &e) {
        EXPECT_NE(e.getInfo().front().find(", 1180, "), std::string::npos);
        EXPECT_NE(e.getInfo().front().find("direction 27 is not exist"), std::string::npos);
    }
    EXPECT_THROW(grid->getNeighborBlocksForDirection(-1, 0, 0, 0, 0, 0, blocks), UbException);
}
