#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "Interactors/D3Q27Interactor.h"
#include "Interactors/InteractorsHelper.h"
#include "InteractorTestUtils.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/MetisPartitioningGridVisitor.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbSphere3D.h"

namespace
{
// 4 x 4 x 2 blocks of 4 nodes, dx = 1: domain [0, 16] x [0, 16] x [0, 8]
SPtr<Grid3D> helperGrid()
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    auto grid               = std::make_shared<Grid3D>(comm);
    grid->setDeltaX(1.0);
    grid->setBlockNX(4, 4, 4);
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 16.0, 16.0, 8.0));
    grid->accept(gen);
    grid->renumberBlockIDs();
    return grid;
}

SPtr<Grid3DVisitor> metis()
{
    return std::make_shared<MetisPartitioningGridVisitor>(MPICommunicator::getInstance(),
                                                          MetisPartitioningGridVisitor::LevelBased, D3Q27System::B,
                                                          MetisPartitioner::KWAY);
}

std::vector<int> blockIDs(SPtr<Grid3D> grid)
{
    std::vector<int> ids;
    for (const auto &entry : grid->getBlockIDs()) ids.push_back(entry.first);
    return ids;
}

//! every process holds what the root holds
void expectSameOnAllProcesses(const std::vector<int> &mine)
{
    std::vector<int> roots = mine;
    MPICommunicator::getInstance()->broadcast(roots);
    EXPECT_EQ(mine, roots);
}

//! ids of the local solid blocks, gathered from all processes
std::vector<int> gathered(const std::vector<SPtr<Block3D>> &blocks)
{
    std::vector<int> ids, all;
    for (const auto &b : blocks) ids.push_back(b->getGlobalID());
    MPICommunicator::getInstance()->allGather(ids, all);
    std::sort(all.begin(), all.end());
    return all;
}
} // namespace

TEST(InteractorsHelper, SolidBlocksLeaveEveryProcessAndBoundaryBlocksAreSelected)
{
    SPtr<Grid3D> grid = helperGrid();
    // solid for x1 < 4.2: the first layer of 8 blocks; a sphere in two blocks
    auto wall = std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 4.2, 17.0, 9.0), grid,
                                                  Interactor3D::SOLID);
    auto sphere = std::make_shared<D3Q27Interactor>(std::make_shared<GbSphere3D>(10.0, 10.0, 4.0, 1.3), grid,
                                                    Interactor3D::SOLID);
    InteractorsHelper helper(grid, metis());
    helper.addInteractor(wall);
    helper.addInteractor(sphere);
    helper.selectBlocks();

    std::vector<int> ids = blockIDs(grid);
    EXPECT_EQ(ids.size(), 24u);
    expectSameOnAllProcesses(ids);
    for (const SPtr<Block3D> &b : allBlocks(grid)) {
        EXPECT_TRUE(b->isActive());
        EXPECT_GE(b->getX1(), 1);
    }
    EXPECT_TRUE(wall->getSolidBlockSet().empty());

    // boundary blocks: the next layer for the wall, the two blocks around the sphere
    std::vector<int> wallBC = gathered(wall->getBcBlocks());
    EXPECT_EQ(wallBC.size(), 8u);
    std::vector<int> sphereBC = gathered(sphere->getBcBlocks());
    EXPECT_EQ(sphereBC.size(), 2u); // (2, 2, 0) and (2, 2, 1)
    for (const SPtr<Block3D> &b : sphere->getBcBlocks()) EXPECT_EQ(b->getRank(), grid->getRank());
}

namespace
{
//! Keeps the vertex weights of the graphs that reach METIS.
class WeightRecordingVisitor : public MetisPartitioningGridVisitor
{
public:
    WeightRecordingVisitor()
        : MetisPartitioningGridVisitor(MPICommunicator::getInstance(), MetisPartitioningGridVisitor::LevelBased,
                                       D3Q27System::B, MetisPartitioner::KWAY)
    {}
    std::vector<std::vector<idx_t>> weights;

protected:
    void partition(MetisPartitioner &metis, int nofParts) override
    {
        weights.push_back(metis.vwgt);
        MetisPartitioningGridVisitor::partition(metis, nofParts);
    }
};
} // namespace

// Work of a block: fluid nodes, boundary nodes twice. The wall makes the nodes x1 < 4.2 solid:
// the blocks of the second layer have 16 boundary nodes each, the others none.
TEST(InteractorsHelper, BlocksWeighTheirFluidAndBoundaryNodes)
{
    SPtr<Grid3D> grid = helperGrid();
    auto wall = std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 4.2, 17.0, 9.0), grid,
                                                  Interactor3D::SOLID);
    auto pipe = std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 17.0, 17.0, 9.0), grid,
                                                  Interactor3D::INVERSESOLID);
    auto visitor = std::make_shared<WeightRecordingVisitor>();
    InteractorsHelper helper(grid, visitor);
    helper.addInteractor(wall);
    helper.addInteractor(pipe);
    EXPECT_EQ(helper.blockWork(grid->getBlock(0, 1, 1, 0)), 0);
    EXPECT_EQ(helper.blockWork(grid->getBlock(1, 2, 0, 0)), 64 + 16);
    EXPECT_EQ(helper.blockWork(grid->getBlock(3, 3, 1, 0)), 64);

    helper.selectBlocks();
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    if (!comm->isRoot() || comm->getNumberOfProcesses() == 1) return; // only the root partitions
    // unweighted before the solid blocks go, by work after
    ASSERT_EQ(visitor->weights.size(), 2u);
    EXPECT_EQ(visitor->weights[0], std::vector<idx_t>(32, 1));
    std::vector<idx_t> work = visitor->weights[1];
    std::sort(work.begin(), work.end());
    std::vector<idx_t> expected(16, 64);
    expected.insert(expected.end(), 8, 80);
    EXPECT_EQ(work, expected);
}

TEST(InteractorsHelper, OneSolidBlockOnOneProcessAndNoDeletion)
{
    {
        SPtr<Grid3D> grid = helperGrid();
        auto corner = std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 4.0, 4.0, 4.0),
                                                        grid, Interactor3D::SOLID);
        InteractorsHelper helper(grid, metis());
        helper.addInteractor(corner);
        helper.selectBlocks(); // the processes without the block take part in the exchange too
        std::vector<int> ids = blockIDs(grid);
        EXPECT_EQ(ids.size(), 31u);
        expectSameOnAllProcesses(ids);
        EXPECT_FALSE(grid->getBlock(0, 0, 0, 0));
    }
    {
        SPtr<Grid3D> grid = helperGrid();
        auto corner = std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 4.0, 4.0, 4.0),
                                                        grid, Interactor3D::SOLID);
        InteractorsHelper helper(grid, metis(), false);
        helper.addInteractor(corner);
        helper.selectBlocks();
        EXPECT_EQ(blockIDs(grid).size(), 32u);
        std::vector<int> solid = gathered(corner->getSolidBlockSet());
        ASSERT_EQ(solid.size(), 1u);
        // switched off by the process that owns it
        SPtr<Block3D> block = grid->getBlock(solid[0]);
        EXPECT_EQ(block->isActive(), block->getRank() != grid->getRank());
    }
}

TEST(InteractorsHelper, SetBCInitialisesTheInteractorsOnTheirBlocks)
{
    SPtr<Grid3D> grid = helperGrid();
    auto sphere       = std::make_shared<D3Q27Interactor>(std::make_shared<GbSphere3D>(10.0, 10.0, 4.0, 1.3), grid,
                                                    Interactor3D::SOLID);
    InteractorsHelper helper(grid, metis());
    helper.addInteractor(sphere);
    helper.selectBlocks();

    auto prototype = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    prototype->setBCProcessor(std::make_shared<BCProcessor>());
    SetKernelBlockVisitor kv(prototype, 0.01, 1.0, 0.0);
    grid->accept(kv);
    helper.setBC();

    // the node maps cover exactly the local boundary blocks; solid nodes of the sphere are counted
    // over all processes
    std::vector<int> mine(1, 0), all;
    for (const auto &entry : sphere->getSolidNodeIndicesMap()) {
        SPtr<Block3D> b = grid->getBlock(entry.first);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->getRank(), grid->getRank());
        for (const UbTupleInt3 &n : entry.second) {
            // interior nodes only, ghost layers belong to the neighbours
            if (val<1>(n) >= 1 && val<1>(n) <= 4 && val<2>(n) >= 1 && val<2>(n) <= 4 && val<3>(n) >= 1 &&
                val<3>(n) <= 4)
                mine[0]++;
        }
    }
    MPICommunicator::getInstance()->allGather(mine, all);
    int total = 0;
    for (int n : all) total += n;
    // nodes (i + 0.5, j + 0.5, k + 0.5) within the sphere
    int expected = 0;
    for (int i = 0; i < 16; i++)
        for (int j = 0; j < 16; j++)
            for (int k = 0; k < 8; k++) {
                const double d2 =
                    (i + 0.5 - 10) * (i + 0.5 - 10) + (j + 0.5 - 10) * (j + 0.5 - 10) + (k + 0.5 - 4) * (k + 0.5 - 4);
                if (d2 < 1.69) expected++;
            }
    EXPECT_EQ(total, expected);
}

// The node maps are keyed by global ID; the checkpoint renumbers the IDs of the grid, which must
// not move a key onto another block.
TEST(InteractorsHelper, NodeMapsSurviveRenumberingAfterDeletion)
{
    SPtr<Grid3D> grid = helperGrid();
    auto wall = std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 4.2, 17.0, 9.0), grid,
                                                  Interactor3D::SOLID);
    auto sphere = std::make_shared<D3Q27Interactor>(std::make_shared<GbSphere3D>(10.0, 10.0, 4.0, 1.3), grid,
                                                    Interactor3D::SOLID);
    InteractorsHelper helper(grid, metis());
    helper.addInteractor(wall);
    helper.addInteractor(sphere);
    helper.selectBlocks();

    auto prototype = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    prototype->setBCProcessor(std::make_shared<BCProcessor>());
    SetKernelBlockVisitor kv(prototype, 0.01, 1.0, 0.0);
    grid->accept(kv);
    helper.setBC();

    std::map<int, std::vector<int>> before;
    for (const auto &entry : sphere->getSolidNodeIndicesMap()) {
        SPtr<Block3D> b = grid->getBlock(entry.first);
        ASSERT_TRUE(b);
        before[entry.first] = { b->getX1(), b->getX2(), b->getX3(), b->getLevel() };
    }
    for (const auto &entry : sphere->getBcNodeIndicesMap()) ASSERT_TRUE(grid->getBlock(entry.first));
    std::vector<int> mine{ static_cast<int>(before.size()) }, all;
    MPICommunicator::getInstance()->allGather(mine, all);
    int total = 0;
    for (int n : all) total += n;
    EXPECT_GT(total, 0); // the sphere has solid nodes on some process

    grid->renumberBlockIDs();
    for (const auto &entry : before) {
        SPtr<Block3D> b = grid->getBlock(entry.first);
        ASSERT_TRUE(b);
        EXPECT_EQ((std::vector<int>{ b->getX1(), b->getX2(), b->getX3(), b->getLevel() }), entry.second);
    }
}
