#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/D3Q27System.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/MetisPartitioningGridVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/transmitter/TbTransmitterMpiPool.h"
#include "basics/utilities/UbScheduler.h"

// A periodic box of nodes split into blocks must run bit for bit like one block, on any number
// of processes: every value that crosses a block or process boundary goes through a connector.
namespace
{
const int NX[3]    = { 12, 8, 8 };
const double nu    = 0.02;
const int steps    = 25;
const double twoPi = 2.0 * 3.141592653589793;

//! Initial state of global node g (any integer, wrapped periodically): equilibrium of a
//! three-dimensional velocity and density field.
void initialState(const int g[3], LBMReal f[27])
{
    const double x = twoPi * g[0] / NX[0], y = twoPi * g[1] / NX[1], z = twoPi * g[2] / NX[2];
    const double vx1  = 0.03 * std::sin(y) * std::cos(z);
    const double vx2  = 0.02 * std::sin(z + x);
    const double vx3  = 0.025 * std::cos(x) * std::sin(2.0 * y);
    const double drho = 0.01 * std::sin(x) * std::cos(y + z);
    D3Q27System::calcCompFeq(f, drho, vx1, vx2, vx3);
}

using Field = std::map<std::vector<int>, std::vector<double>>;

struct RunResult {
    Field field;
    //! block index followed by node index: the nodes the output cells read (0 .. block nodes)
    Field outputNodes;
    int remoteConnectors{ 0 };
    int localConnectors{ 0 };
};

enum Distribution { OwnProcess, Metis, RoundRobin };

//! Runs the box split into k[0] x k[1] x k[2] blocks, all on this process, partitioned with
//! METIS, or dealt out to the processes by global ID; fullConnector as the connector set-up
//! takes it. With ghostRecords the blocks at x1 index 0 carry a boundary record (without rule) in
//! their upper x1 ghost layer, which their neighbours do not see. Returns the whole field on every
//! process.
RunResult run(const int k[3], Distribution distribution, bool fullConnector = true, bool ghostRecords = false)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    RunResult result;
    {
        const int bnx[3] = { NX[0] / k[0], NX[1] / k[1], NX[2] / k[2] };
        SPtr<Grid3D> grid(new Grid3D(comm, bnx[0], bnx[1], bnx[2], k[0], k[1], k[2]));
        grid->setPeriodicX1(true);
        grid->setPeriodicX2(true);
        grid->setPeriodicX3(true);
        grid->renumberBlockIDs();
        if (distribution == Metis) {
            SPtr<Grid3DVisitor> metis(new MetisPartitioningGridVisitor(comm, MetisPartitioningGridVisitor::LevelBased,
                                                                       25, MetisPartitioner::KWAY));
            grid->accept(metis);
        } else {
            for (auto &entry : grid->getBlockIDs())
                entry.second->setRank(distribution == OwnProcess ? comm->getProcessID()
                                                                 : entry.first % comm->getNumberOfProcesses());
        }

        SPtr<CompressibleCumulant4thOrderViscosityLBMKernel> prototype(
            new CompressibleCumulant4thOrderViscosityLBMKernel());
        prototype->setBCProcessor(SPtr<BCProcessor>(new BCProcessor()));
        SetKernelBlockVisitor kernels(prototype, nu, 1e12, 0.0);
        grid->accept(kernels);

        std::vector<SPtr<Block3D>> blocks;
        grid->getBlocks(0, comm->getProcessID(), true, blocks);
        for (const SPtr<Block3D> &b : blocks)
            if (ghostRecords && b->getX1() == 0)
                b->getKernel()->getBCProcessor()->getBCArray()->setBC(bnx[0] + 1, 2, 2,
                                                                      std::make_shared<BoundaryConditions>());
        for (const SPtr<Block3D> &b : blocks) {
            SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
            LBMReal values[27];
            // ghost nodes too, so that the first step reads the same values everywhere
            for (int x3 = 0; x3 <= bnx[2] + 1; ++x3)
                for (int x2 = 0; x2 <= bnx[1] + 1; ++x2)
                    for (int x1 = 0; x1 <= bnx[0] + 1; ++x1) {
                        const int g[3] = { b->getX1() * bnx[0] + x1 - 1, b->getX2() * bnx[1] + x2 - 1,
                                           b->getX3() * bnx[2] + x3 - 1 };
                        initialState(g, values);
                        f->setDistributionInv(values, x1, x2, x3);
                    }
        }

        SetConnectorsBlockVisitor connectors(comm, fullConnector, 26, nu, nullptr);
        grid->accept(connectors);
        for (const SPtr<Block3D> &b : blocks) {
            result.remoteConnectors += b->getNumberOfRemoteConnectors();
            result.localConnectors += b->getNumberOfLocalConnectors();
        }

        {
            BasicCalculator calculator(grid, SPtr<UbScheduler>(new UbScheduler(1e9, 1e9)), steps);
            calculator.calculate();
        }

        // global index followed by the 27 values of every interior node of this process
        std::vector<double> mine, all, mineOut, allOut;
        for (const SPtr<Block3D> &b : blocks) {
            SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
            LBMReal values[27];
            for (int x3 = 1; x3 <= bnx[2]; ++x3)
                for (int x2 = 1; x2 <= bnx[1]; ++x2)
                    for (int x1 = 1; x1 <= bnx[0]; ++x1) {
                        f->getDistribution(values, x1, x2, x3);
                        mine.push_back(b->getX1() * bnx[0] + x1 - 1);
                        mine.push_back(b->getX2() * bnx[1] + x2 - 1);
                        mine.push_back(b->getX3() * bnx[2] + x3 - 1);
                        mine.insert(mine.end(), values, values + 27);
                    }
        }
        for (const SPtr<Block3D> &b : blocks) {
            SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
            LBMReal values[27];
            for (int x3 = 0; x3 <= bnx[2]; ++x3)
                for (int x2 = 0; x2 <= bnx[1]; ++x2)
                    for (int x1 = 0; x1 <= bnx[0]; ++x1) {
                        f->getDistribution(values, x1, x2, x3);
                        const int key[6] = { b->getX1(), b->getX2(), b->getX3(), x1, x2, x3 };
                        mineOut.insert(mineOut.end(), key, key + 6);
                        mineOut.insert(mineOut.end(), values, values + 27);
                    }
        }
        comm->allGather(mineOut, allOut);
        for (size_t i = 0; i + 33 <= allOut.size(); i += 33) {
            std::vector<int> key(allOut.begin() + i, allOut.begin() + i + 6);
            result.outputNodes[key] = std::vector<double>(allOut.begin() + i + 6, allOut.begin() + i + 33);
        }
        comm->allGather(mine, all);
        for (size_t i = 0; i + 30 <= all.size(); i += 30) {
            std::vector<int> key{ (int)all[i], (int)all[i + 1], (int)all[i + 2] };
            result.field[key] = std::vector<double>(all.begin() + i + 3, all.begin() + i + 30);
        }
    }
    EXPECT_TRUE(TbCbVectorMpiPool<double>::poolMap.empty());
    return result;
}

size_t bitDifferences(const Field &a, const Field &b)
{
    size_t n = 0;
    for (const auto &entry : a) {
        auto it = b.find(entry.first);
        if (it == b.end()) {
            n += 27;
            continue;
        }
        for (int d = 0; d < 27; ++d)
            if (std::memcmp(&entry.second[d], &it->second[d], sizeof(double)) != 0) ++n;
    }
    return n;
}
} // namespace

struct Split {
    int k[3];
};

class PeriodicBox : public ::testing::TestWithParam<Split>
{};

TEST_P(PeriodicBox, ManyBlocksOnAnyNumberOfProcessesRunLikeOneBlock)
{
    static const int one[3]          = { 1, 1, 1 };
    static const RunResult reference = run(one, OwnProcess);
    ASSERT_EQ(reference.field.size(), size_t(NX[0] * NX[1] * NX[2]));
    EXPECT_EQ(reference.localConnectors, 26);

    // the flow must have moved, or the comparison proves nothing
    LBMReal rest[27];
    const int origin[3] = { 0, 0, 0 };
    initialState(origin, rest);
    EXPECT_NE(reference.field.at({ 0, 0, 0 })[D3Q27System::E], rest[D3Q27System::E]);

    const Split split       = GetParam();
    SPtr<Communicator> comm = MPICommunicator::getInstance();

    const RunResult local = run(split.k, OwnProcess);
    EXPECT_EQ(local.remoteConnectors, 0);
    EXPECT_EQ(local.field.size(), reference.field.size());
    EXPECT_EQ(bitDifferences(reference.field, local.field), 0u) << "blocks of one process";

    for (Distribution distribution : { Metis, RoundRobin }) {
        const RunResult distributed = run(split.k, distribution);
        EXPECT_EQ(distributed.field.size(), reference.field.size());
        EXPECT_EQ(bitDifferences(reference.field, distributed.field), 0u)
            << (distribution == Metis ? "METIS" : "round robin") << " on " << comm->getNumberOfProcesses()
            << " processes";
        if (distribution == RoundRobin) {
            std::vector<int> counts{ distributed.remoteConnectors }, allCounts;
            comm->allGather(counts, allCounts);
            int total = 0;
            for (int c : allCounts) total += c;
            if (comm->getNumberOfProcesses() > 1) {
                EXPECT_GT(total, 0) << "no link crossed a process boundary";
            }
        }
    }
}

// Moving only the crossing populations changes no value that streaming or the output cells read:
// the same interior field and the same lower ghost layer as with whole nodes, bit for bit.
TEST_P(PeriodicBox, CrossingPopulationsLeaveFieldAndOutputNodesAlone)
{
    const Split split = GetParam();
    for (Distribution distribution : { OwnProcess, Metis, RoundRobin }) {
        SCOPED_TRACE(distribution == OwnProcess ? "one process" : distribution == Metis ? "METIS" : "round robin");
        const RunResult whole    = run(split.k, distribution, true);
        const RunResult crossing = run(split.k, distribution, false);
        ASSERT_EQ(crossing.field.size(), whole.field.size());
        EXPECT_EQ(bitDifferences(whole.field, crossing.field), 0u);
        ASSERT_EQ(crossing.outputNodes.size(), whole.outputNodes.size());
        EXPECT_EQ(bitDifferences(whole.outputNodes, crossing.outputNodes), 0u);
    }
}

// The two ends of a link see other codes at the same points (as at a periodic wrap of blocks that do
// not tile a domain): the receiving block's ghost nodes decide which records travel whole, on
// one process and across processes alike.
TEST_P(PeriodicBox, TheReceiverDecidesWhichRecordsTravelWhole)
{
    const Split split = GetParam();
    if (split.k[0] < 2) GTEST_SKIP() << "one block along x1";
    for (Distribution distribution : { OwnProcess, RoundRobin }) {
        SCOPED_TRACE(distribution == OwnProcess ? "one process" : "round robin");
        const RunResult whole    = run(split.k, distribution, true, true);
        const RunResult crossing = run(split.k, distribution, false, true);
        ASSERT_EQ(crossing.field.size(), whole.field.size());
        EXPECT_EQ(bitDifferences(whole.field, crossing.field), 0u);
        EXPECT_EQ(bitDifferences(whole.outputNodes, crossing.outputNodes), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Connectors, PeriodicBox,
                         ::testing::Values(Split{ { 3, 2, 2 } }, Split{ { 2, 1, 2 } }, Split{ { 4, 4, 1 } },
                                           Split{ { 1, 2, 4 } }),
                         [](const ::testing::TestParamInfo<Split> &p) {
                             return "split" + std::to_string(p.param.k[0]) + std::to_string(p.param.k[1]) +
                                    std::to_string(p.param.k[2]);
                         });
