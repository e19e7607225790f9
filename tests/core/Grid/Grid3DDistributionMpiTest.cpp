/*
 * Checks that a grid's block set becomes equal on all processes, and how the constructor with
 * block counts fills a grid. Root and the other processes start from different contents, all call
 * updateDistributedBlocks, and the root's set is then expected everywhere. Run on a single
 * process, only the root branches are exercised.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Parallel/MPICommunicator.h"

TEST(Grid3DDistributionTest, everyProcessEndsWithTheRootsBlocks)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    auto grid               = std::make_shared<Grid3D>(comm);
    grid->setNX1(4);
    grid->setNX2(4);
    grid->setNX3(4);

    if (comm->isRoot()) {
        std::vector<SPtr<Block3D>> blocks = { std::make_shared<Block3D>(2, 0, 0, 0),
                                              std::make_shared<Block3D>(0, 1, 0, 0),
                                              std::make_shared<Block3D>(3, 1, 0, 1) };
        // IDs follow the list order, so (0,1,0) on level 0 gets 101. Rank 1 differs from the
        // default 0, which makes it visible below that the other processes do not take over the
        // rank.
        int id                            = 100;
        for (auto &b : blocks) {
            b->setGlobalID(id++);
            b->setRank(1);
            grid->addBlock(b);
        }
    } else {
        // other blocks than the root's, and a different ID for a common position
        grid->fillExtentWithBlocks(UbTupleInt3(0, 0, 0), UbTupleInt3(2, 2, 1));
        grid->addBlock(std::make_shared<Block3D>(5, 5, 5, 3));
    }
    SPtr<Block3D> rootBlock = grid->getBlock(0, 1, 0, 0);

    grid->updateDistributedBlocks(comm);

    ASSERT_EQ(grid->getNumberOfBlocks(), 3);
    EXPECT_EQ(grid->getNumberOfBlocks(0), 2);
    EXPECT_EQ(grid->getNumberOfBlocks(1), 1);
    EXPECT_EQ(grid->getBlockIDs().size(), 3u);
    // The columns are x1, x2, x3, level and global ID.
    const int expected[3][5] = { { 0, 1, 0, 0, 101 }, { 2, 0, 0, 0, 100 }, { 3, 1, 0, 1, 102 } };
    for (const auto &e : expected) {
        SPtr<Block3D> block = grid->getBlock(e[0], e[1], e[2], e[3]);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->getGlobalID(), e[4]);
        EXPECT_EQ(grid->getBlock(e[4]), block);
        // the root keeps its blocks, the others start with block defaults
        EXPECT_EQ(block->getRank(), comm->isRoot() ? 1 : 0);
    }
    // The pointer comparison shows that root keeps its own block objects; on the other processes
    // the local block on level 3 must be gone.
    if (comm->isRoot())
        EXPECT_EQ(grid->getBlock(0, 1, 0, 0), rootBlock);
    else
        EXPECT_FALSE(grid->hasLevel(3));
}

TEST(Grid3DDistributionTest, anEmptyRootGridEmptiesEveryGrid)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    auto grid               = std::make_shared<Grid3D>(comm);
    grid->setNX1(2);
    grid->setNX2(2);
    grid->setNX3(2);
    // The other processes start with eight blocks, so the update has to remove blocks, not only
    // add them.
    if (!comm->isRoot()) grid->fillExtentWithBlocks(UbTupleInt3(0, 0, 0), UbTupleInt3(2, 2, 2));
    grid->updateDistributedBlocks(comm);
    EXPECT_EQ(grid->getNumberOfBlocks(), 0);
    EXPECT_TRUE(grid->getBlockIDs().empty());
}

TEST(Grid3DDistributionTest, gridWithBlockCountsIsFilledAndKnowsItsProcess)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    // Blocks have 8 x 4 x 2 nodes, and 2 x 3 x 1 of them make six. With x1 running fastest,
    // (1,0,0) is the second block and (0,1,0) the third.
    auto grid               = std::make_shared<Grid3D>(comm, 8, 4, 2, 2, 3, 1);
    EXPECT_EQ(grid->getRank(), comm->getProcessID());
    EXPECT_EQ(grid->getBundle(), 0);
    EXPECT_EQ(grid->getNumberOfBlocks(0), 6);
    SPtr<Block3D> first = grid->getBlock(0, 0, 0, 0);
    EXPECT_EQ(grid->getBlock(1, 0, 0, 0)->getGlobalID(), first->getGlobalID() + 1);
    EXPECT_EQ(grid->getBlock(0, 1, 0, 0)->getGlobalID(), first->getGlobalID() + 2);
    // one world unit is one node spacing: a level-1 block is half the node counts long
    UbTupleDouble3 lengths = grid->getBlockLengths(std::make_shared<Block3D>(0, 0, 0, 1));
    EXPECT_DOUBLE_EQ(val<1>(lengths), 4.0);
    EXPECT_DOUBLE_EQ(val<2>(lengths), 2.0);
    EXPECT_DOUBLE_EQ(val<3>(lengths), 1.0);
    // 15.9 / 8 = 1.99, 11.5 / 4 = 2.875 and 0.5 / 2 = 0.25 are cut to 1, 2 and 0.
    UbTupleInt3 index = grid->getBlockIndexes(15.9, 11.5, 0.5);
    EXPECT_EQ(val<1>(index), 1);
    EXPECT_EQ(val<2>(index), 2);
    EXPECT_EQ(val<3>(index), 0);
}
