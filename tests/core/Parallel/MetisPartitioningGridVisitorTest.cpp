/*
 * Checks how a block grid is turned into graphs for METIS and how the resulting parts return to
 * the blocks as ranks. A recording subclass captures each graph on its way to the partitioner, so
 * vertex weights, edges and part counts can be compared exactly. In visit the root builds and
 * partitions the graph and the other processes receive the outcome, which is why graph checks are
 * guarded by isRoot. Tests that call collectData directly get a graph on every process. The last
 * test covers the grid's own distribution of blocks from the root.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/MetisPartitioningGridVisitor.h"

namespace
{
//! Records every graph that reaches METIS.
class RecordingVisitor : public MetisPartitioningGridVisitor
{
public:
    using MetisPartitioningGridVisitor::MetisPartitioningGridVisitor;
    // Holds copies of the arrays, so a graph stays readable after the partitioner is gone.
    struct Graph {
        std::vector<idx_t> xadj, adjncy, vwgt, adjwgt;
        int nofParts;
    };
    std::vector<Graph> graphs;

protected:
    // Records the input first and then calls the base class, so the blocks still receive real
    // parts.
    void partition(MetisPartitioner &metis, int nofParts) override
    {
        graphs.push_back({ metis.xadj, metis.adjncy, metis.vwgt, metis.adjwgt, nofParts });
        MetisPartitioningGridVisitor::partition(metis, nofParts);
    }
};

// Builds nx1 x nx2 x nx3 blocks on level 0 and numbers them. The tests rely on the global IDs,
// which order the blocks and the graph vertices.
SPtr<Grid3D> boxGrid(int nx1, int nx2, int nx3, bool periodic = false)
{
    SPtr<Grid3D> grid(new Grid3D(MPICommunicator::getInstance(), 4, 4, 4, nx1, nx2, nx3));
    grid->setPeriodicX1(periodic);
    grid->setPeriodicX2(periodic);
    grid->setPeriodicX3(periodic);
    grid->renumberBlockIDs();
    return grid;
}

//! Ranks of all blocks in global-ID order.
std::vector<int> ranksOf(SPtr<Grid3D> grid)
{
    std::vector<int> ranks;
    for (auto &entry : grid->getBlockIDs()) ranks.push_back(entry.second->getRank());
    return ranks;
}

//! Every process holds the root's assignment.
void expectAllAgree(const std::vector<int> &mine)
{
    // The broadcast overwrites this copy on all processes but the root, so comparing it with mine
    // compares with the root. It is collective: every process has to get here.
    std::vector<int> roots = mine;
    MPICommunicator::getInstance()->broadcast(roots);
    EXPECT_EQ(mine, roots);
}

// Adds up the weights per neighbour. Repeated edges would disappear in the sum, so a test that
// cares must also check the number of edges.
std::map<int, int> neighbourWeights(const RecordingVisitor::Graph &g, int v)
{
    std::map<int, int> w;
    for (idx_t e = g.xadj[v]; e < g.xadj[v + 1]; ++e) w[g.adjncy[e]] += g.adjwgt[e];
    return w;
}
} // namespace

TEST(MetisPartitioningGridVisitor, EdgeWeights)
{
    // Directions 0 to 5 are faces and weigh 100, 6 to 17 are edges and weigh 10, and the rest
    // weigh 1.
    for (int dir = 0; dir <= 26; ++dir)
        EXPECT_EQ(MetisPartitioningGridVisitor::getEdgeWeight(dir), dir <= 5 ? 100 : (dir <= 17 ? 10 : 1)) << dir;
}

TEST(MetisPartitioningGridVisitor, CubeOfEightBlocksOnTwoProcesses)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    // The value is the last direction that is followed: 5 stops after the faces, 25 includes edges
    // and corners.
    for (int dirs : { 5, 25 }) {
        SCOPED_TRACE(dirs);
        SPtr<Grid3D> grid = boxGrid(2, 2, 2);
        RecordingVisitor visitor(comm, MetisPartitioningGridVisitor::LevelBased, dirs, MetisPartitioner::KWAY);
        // The number of parts is set by hand, so the test does not depend on how many processes
        // run it.
        visitor.setNumberOfProcesses(2);
        visitor.visit(grid);

        if (comm->isRoot()) {
            ASSERT_EQ(visitor.graphs.size(), 1u);
            const auto &g = visitor.graphs[0];
            EXPECT_EQ(g.nofParts, 2);
            EXPECT_EQ(g.xadj.size(), 9u);
            EXPECT_EQ(g.vwgt, std::vector<idx_t>(8, 1));
            // With faces only, 8 blocks have 3 neighbours each, 24 entries. With all directions
            // each block touches the other 7, giving 56: 24 faces, 24 edges and 8 corners.
            EXPECT_EQ(g.adjncy.size(), dirs == 5 ? 24u : 56u);
            std::multiset<idx_t> weights(g.adjwgt.begin(), g.adjwgt.end());
            EXPECT_EQ(weights.count(100), 24u);
            EXPECT_EQ(weights.count(10), dirs == 5 ? 0u : 24u);
            EXPECT_EQ(weights.count(1), dirs == 5 ? 0u : 8u);
        } else {
            EXPECT_TRUE(visitor.graphs.empty());
        }
        EXPECT_EQ(visitor.getParts().size(), 8u);
        std::vector<int> ranks = ranksOf(grid);
        EXPECT_EQ(std::set<int>(ranks.begin(), ranks.end()), (std::set<int>{ 0, 1 }));
        expectAllAgree(ranks);
    }
}

TEST(MetisPartitioningGridVisitor, LevelWithFewerBlocksThanProcesses)
{
    SPtr<Grid3D> grid = boxGrid(2, 1, 1);
    RecordingVisitor visitor(MPICommunicator::getInstance(), MetisPartitioningGridVisitor::LevelBased, 5);
    visitor.setNumberOfProcesses(4);
    visitor.visit(grid);
    if (MPICommunicator::getInstance()->isRoot()) {
        // Two blocks cannot fill four parts, so the part count is cut down to the number of
        // blocks.
        EXPECT_EQ(visitor.graphs.at(0).nofParts, 2);
    }
    // which of the two parts METIS fills is its own business
    std::vector<int> ranks = ranksOf(grid);
    for (int r : ranks) EXPECT_TRUE(r == 0 || r == 1) << r;
    expectAllAgree(ranks);
}

TEST(MetisPartitioningGridVisitor, SingleBlockGetsPartZero)
{
    SPtr<Grid3D> grid = boxGrid(1, 1, 1, true);
    // A rank left from before, outside the two processes used here; the visitor must replace it.
    grid->getBlock(0, 0, 0, 0)->setRank(3);
    RecordingVisitor visitor(MPICommunicator::getInstance(), MetisPartitioningGridVisitor::LevelBased, 25);
    visitor.setNumberOfProcesses(2);
    visitor.visit(grid);
    if (MPICommunicator::getInstance()->isRoot()) {
        ASSERT_EQ(visitor.graphs.size(), 1u);
        // One block for two processes still goes through partition, but with a single part.
        EXPECT_EQ(visitor.graphs[0].nofParts, 1);
        EXPECT_TRUE(visitor.graphs[0].adjncy.empty()); // no edge to itself across the periodic faces
    }
    EXPECT_EQ(ranksOf(grid), std::vector<int>{ 0 });
}

// One or two blocks along periodic axes: no self edges, repeated edges merged.
TEST(MetisPartitioningGridVisitor, PeriodicAxesGiveASimpleGraph)
{
    SPtr<Grid3D> grid = boxGrid(1, 2, 1, true);
    RecordingVisitor visitor(MPICommunicator::getInstance(), MetisPartitioningGridVisitor::LevelBased, 25);
    visitor.setNumberOfProcesses(2);
    visitor.visit(grid);
    if (MPICommunicator::getInstance()->isRoot()) {
        const auto &g = visitor.graphs.at(0);
        // N, S; four x2 edges in the x1-x2 plane and four in the x2-x3 plane; eight corners
        const std::map<int, int> expected0{ { 1, 2 * 100 + 8 * 10 + 8 * 1 } };
        // Of the 26 directions, 18 step along x2 and reach the other block: 2 faces, 8 edges and 8
        // corners, 200 + 80 + 8 = 288. The other 8 lead back to the block itself and are dropped.
        const std::map<int, int> expected1{ { 0, 2 * 100 + 8 * 10 + 8 * 1 } };
        // One entry per block. This catches repeated edges, which neighbourWeights would add up
        // unnoticed.
        EXPECT_EQ(g.adjncy.size(), 2u);
        EXPECT_EQ(neighbourWeights(g, 0), expected0);
        EXPECT_EQ(neighbourWeights(g, 1), expected1);
    }
    std::vector<int> ranks = ranksOf(grid);
    for (int r : ranks) EXPECT_TRUE(r == 0 || r == 1) << r;
    expectAllAgree(ranks);
}

// One part: blocks that still carry the ranks of a run on more processes (a restart) all go
// to the one process.
TEST(MetisPartitioningGridVisitor, OneProcessOwnsEveryBlock)
{
    SPtr<Grid3D> grid = boxGrid(2, 2, 2);
    for (auto &entry : grid->getBlockIDs()) {
        // Ranks 0 to 3 in turn and part 3, so that a block the visitor passes over would show.
        entry.second->setRank(entry.first % 4);
        entry.second->setPart(3);
    }
    RecordingVisitor visitor(MPICommunicator::getInstance(), MetisPartitioningGridVisitor::LevelBased, 5);
    visitor.setNumberOfProcesses(1);
    visitor.visit(grid);
    // With one process no graph is built, not even on the root, unlike a single block with two
    // processes. The blocks must still be reset.
    EXPECT_TRUE(visitor.graphs.empty());
    EXPECT_EQ(ranksOf(grid), std::vector<int>(8, 0));
    for (auto &entry : grid->getBlockIDs()) {
        EXPECT_EQ(entry.second->getPart(), 0);
        EXPECT_EQ(entry.second->getBundle(), 0);
    }
}

TEST(MetisPartitioningGridVisitor, LevelBetweenInitialisedLevelsWithoutBlocksIsRefused)
{
    SPtr<Grid3D> grid = boxGrid(1, 1, 1);
    // Level 2 now holds a block while level 1 has none.
    grid->addBlock(SPtr<Block3D>(new Block3D(4, 0, 0, 2)));
    MetisPartitioningGridVisitor visitor(MPICommunicator::getInstance(), MetisPartitioningGridVisitor::LevelBased, 5);
    try {
        // Called directly instead of through visit, so every process meets the exception itself
        // and none is left waiting in a broadcast.
        visitor.collectData(grid, 2, MetisPartitioningGridVisitor::PROCESS);
        ADD_FAILURE() << "no exception";
    } catch (const UbException &e) {
        EXPECT_NE(std::string(e.what()).find("Blocks for decomposition don't exist!"), std::string::npos);
    }
}

// One graph over two levels: level-1 blocks weigh 2, coarse-fine edges weigh 8 both ways.
TEST(MetisPartitioningGridVisitor, LevelIntersectedGraphWeighsByLevel)
{
    SPtr<Grid3D> grid = boxGrid(2, 1, 1);
    for (int x3 = 0; x3 < 2; ++x3)
        for (int x2 = 0; x2 < 2; ++x2)
            for (int x1 = 2; x1 < 4; ++x1) grid->addBlock(SPtr<Block3D>(new Block3D(x1, x2, x3, 1)));
    // Numbers the added blocks too: the level-0 blocks become vertices 0 and 1, the level-1 blocks
    // 2 to 9 with x1 running fastest.
    grid->renumberBlockIDs();
    RecordingVisitor visitor(MPICommunicator::getInstance(), MetisPartitioningGridVisitor::LevelIntersected, 5);
    visitor.collectData(grid, 2, MetisPartitioningGridVisitor::BUNDLE);
    ASSERT_EQ(visitor.graphs.size(), 1u);
    const auto &g = visitor.graphs[0];
    std::vector<idx_t> expectedWeights{ 1, 1, 2, 2, 2, 2, 2, 2, 2, 2 };
    EXPECT_EQ(g.vwgt, expectedWeights);
    // block (1,0,0) of level 0 holds the eight level-1 blocks
    EXPECT_EQ(neighbourWeights(g, 1),
              (std::map<int, int>{
                  { 0, 1 }, { 2, 8 }, { 3, 8 }, { 4, 8 }, { 5, 8 }, { 6, 8 }, { 7, 8 }, { 8, 8 }, { 9, 8 } }));
    // Vertex 2 is block (2,0,0) of level 1. Its neighbours along x1, x2 and x3 are 3, 4 and 6 with
    // weight 1, and its parent is 1 with weight 8. It has no edge to vertex 0, though that block
    // lies to its west.
    EXPECT_EQ(neighbourWeights(g, 2), (std::map<int, int>{ { 1, 8 }, { 3, 1 }, { 4, 1 }, { 6, 1 } }));
    EXPECT_EQ(visitor.getParts().size(), 10u);
}

// A block weight becomes the vertex weight (at least 1), times 2^level in the graph over all levels.
TEST(MetisPartitioningGridVisitor, BlockWeightsBecomeVertexWeights)
{
    SPtr<Grid3D> grid = boxGrid(2, 1, 1);
    grid->addBlock(SPtr<Block3D>(new Block3D(2, 0, 0, 1)));
    grid->renumberBlockIDs();
    // Global IDs 0, 1 and 2 give -5, 5 and 15; the first is negative on purpose to reach the lower
    // limit.
    auto weight = [](const SPtr<Block3D> &b) { return 10 * b->getGlobalID() - 5; };

    RecordingVisitor perLevel(MPICommunicator::getInstance(), MetisPartitioningGridVisitor::LevelBased, 5);
    perLevel.setBlockWeight(weight);
    perLevel.collectData(grid, 2, MetisPartitioningGridVisitor::BUNDLE);
    ASSERT_EQ(perLevel.graphs.size(), 2u);
    // The -5 is raised to 1. Each level has its own graph here, so the 15 of level 1 stays as it
    // is.
    EXPECT_EQ(perLevel.graphs[0].vwgt, (std::vector<idx_t>{ 1, 5 }));
    EXPECT_EQ(perLevel.graphs[1].vwgt, (std::vector<idx_t>{ 15 }));

    RecordingVisitor overAll(MPICommunicator::getInstance(), MetisPartitioningGridVisitor::LevelIntersected, 5);
    overAll.setBlockWeight(weight);
    overAll.collectData(grid, 2, MetisPartitioningGridVisitor::BUNDLE);
    ASSERT_EQ(overAll.graphs.size(), 1u);
    // In the common graph the level-1 block counts twice, 15 * 2 = 30.
    EXPECT_EQ(overAll.graphs[0].vwgt, (std::vector<idx_t>{ 1, 5, 30 }));

    // Without a weight function a block counts 1, times 2 on level 1.
    overAll.setBlockWeight(nullptr);
    // The recorder appends on every call, so index 0 would otherwise still be the previous graph.
    overAll.graphs.clear();
    overAll.collectData(grid, 2, MetisPartitioningGridVisitor::BUNDLE);
    EXPECT_EQ(overAll.graphs[0].vwgt, (std::vector<idx_t>{ 1, 1, 2 }));
}

// After the call every process must hold exactly the root's blocks, with coordinates, level and
// global ID, whatever it held before. An empty root must empty the others as well.
TEST(Grid3DDistribution, UpdateDistributedBlocksGivesEveryProcessTheRootsBlocks)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    for (bool emptyRoot : { false, true }) {
        SPtr<Grid3D> grid(new Grid3D(comm));
        grid->setNX1(8);
        grid->setNX2(8);
        grid->setNX3(8);
        if (comm->isRoot()) {
            if (!emptyRoot) {
                // Columns are x1, x2, x3, level and global ID. The IDs have gaps and are out of
                // order, so renumbering on the way would be noticed.
                const int blocks[3][5] = { { 0, 0, 0, 0, 7 }, { 1, 0, 0, 0, 3 }, { 4, 2, 1, 1, 11 } };
                for (const auto &b : blocks) {
                    SPtr<Block3D> block(new Block3D(b[0], b[1], b[2], b[3]));
                    block->setGlobalID(b[4]);
                    grid->addBlock(block);
                }
            }
        } else {
            // Blocks the root does not have, on a level it does not use; they must vanish.
            for (int i = 0; i < 5; ++i) grid->addBlock(SPtr<Block3D>(new Block3D(i, 1, 1, 2)));
        }
        grid->updateDistributedBlocks(comm);

        std::vector<int> mine;
        for (auto &entry : grid->getBlockIDs())
            for (int v : { entry.second->getX1(), entry.second->getX2(), entry.second->getX3(),
                           entry.second->getLevel(), entry.second->getGlobalID() })
                mine.push_back(v);
        if (emptyRoot) {
            EXPECT_TRUE(mine.empty());
            EXPECT_EQ(grid->getNumberOfBlocks(), 0);
        } else {
            // The blocks are read in ID order 3, 7, 11, so the root's second block comes first.
            EXPECT_EQ(mine, (std::vector<int>{ 1, 0, 0, 0, 3, 0, 0, 0, 0, 7, 4, 2, 1, 1, 11 }));
            EXPECT_EQ(grid->getNumberOfBlocks(), 3);
            EXPECT_EQ(grid->getNumberOfBlocks(2), 0);
            // The lookup by coordinates must work too, not just the list by ID; the next line
            // needs a block to exist.
            ASSERT_TRUE(grid->getBlock(4, 2, 1, 1));
            EXPECT_EQ(grid->getBlock(4, 2, 1, 1)->getGlobalID(), 11);
        }
    }
}
