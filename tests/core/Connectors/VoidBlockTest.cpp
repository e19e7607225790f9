#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BoundaryConditions/BCProcessor.h"
#include "Connectors/Block3DConnectorFactory.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/D3Q27System.h"
#include "LBM/VoidLBMKernel.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/ConnectorBlockVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/transmitter/TbTransmitterMpiPool.h"
#include "basics/utilities/UbScheduler.h"

// A block with the void kernel takes part in a grid beside computing blocks: it computes and
// stores nothing, and its neighbours see its empty storage, the rest state at the reference
// density (zeros in the deviation storage), in their ghost layers.
namespace
{
const int bnx   = 6;
const double nu = 0.02;

enum class Start { Rest, Wave };

struct VoidCase {
    const char *name;
    bool fullConnector;
    bool dealt;   // the void block on another process than the computing one
    bool factory; // the factory-based connector visitor instead of the main path's
};

void PrintTo(const VoidCase &c, std::ostream *os) { *os << c.name; }

//! two blocks along x1, periodic on every axis: block 0 computes, block 1 carries the void
//! kernel; returns the interior nodes of block 0 after the steps, on every process
std::vector<double> run(const VoidCase &c, Start start, int steps)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const int me = comm->getProcessID(), size = comm->getNumberOfProcesses();
    std::vector<double> mine, all;
    {
        SPtr<Grid3D> grid(new Grid3D(comm, bnx, bnx, bnx, 2, 1, 1));
        grid->setPeriodicX1(true);
        grid->setPeriodicX2(true);
        grid->setPeriodicX3(true);
        SPtr<Block3D> computing = grid->getBlock(0, 0, 0, 0), empty = grid->getBlock(1, 0, 0, 0);
        computing->setRank(c.dealt ? 0 : me);
        empty->setRank(c.dealt ? 1 % size : me);
        grid->setRank(me);

        auto prototype = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
        prototype->setBCProcessor(std::make_shared<BCProcessor>());
        SetKernelBlockVisitor kernels(prototype, nu, 1e12, 0.0);
        grid->accept(kernels);
        auto voidPrototype = std::make_shared<VoidLBMKernel>();
        voidPrototype->setBCProcessor(std::make_shared<BCProcessor>());
        SetKernelBlockVisitor voidKernel(voidPrototype, nu, 1e12, 0.0);
        voidKernel.visit(grid, empty);

        if (computing->getRank() == me) {
            SPtr<DistributionArray3D> f = computing->getKernel()->getDataSet()->getFdistributions();
            double values[27];
            for (int x3 = 0; x3 < bnx + 2; ++x3)
                for (int x2 = 0; x2 < bnx + 2; ++x2)
                    for (int x1 = 0; x1 < bnx + 2; ++x1) {
                        const double drho = start == Start::Rest ? 0.0 : 0.01 * std::sin(0.9 * x1 + 0.4 * x2);
                        const double u    = start == Start::Rest ? 0.0 : 0.02 * std::cos(0.7 * x3 + 0.3 * x1);
                        D3Q27System::calcCompFeq(values, drho, u, -0.5 * u, 0.25 * u);
                        f->setDistributionInv(values, x1, x2, x3);
                    }
        }

        if (c.factory) {
            ConnectorBlockVisitor connectors(comm, nu,
                                             std::make_shared<CompressibleOffsetMomentsInterpolationProcessor>(),
                                             std::make_shared<Block3DConnectorFactory>());
            grid->accept(connectors);
        } else {
            SetConnectorsBlockVisitor connectors(comm, c.fullConnector, 26, nu, nullptr);
            grid->accept(connectors);
        }
        {
            BasicCalculator calculator(grid, SPtr<UbScheduler>(new UbScheduler(1e9, 1e9)), steps);
            calculator.calculate();
        }
        if (computing->getRank() == me) {
            SPtr<DistributionArray3D> f = computing->getKernel()->getDataSet()->getFdistributions();
            double values[27];
            for (int x3 = 1; x3 <= bnx; ++x3)
                for (int x2 = 1; x2 <= bnx; ++x2)
                    for (int x1 = 1; x1 <= bnx; ++x1) {
                        f->getDistribution(values, x1, x2, x3);
                        mine.insert(mine.end(), values, values + 27);
                    }
        }
    }
    // every process runs its own copy of a grid that is not dealt out
    if (!c.dealt) return mine;
    comm->allGather(mine, all);
    return all;
}

class VoidBlockTest : public ::testing::TestWithParam<VoidCase>
{};
} // namespace

// The rest state at the reference density is a fixed point beside the void block, and a flow
// beside it stays finite, loses mass into it (it holds the rest state whatever flows in) and
// runs alike with the void block on another process.
TEST_P(VoidBlockTest, TakesPartInTheGridBesideAComputingBlock)
{
    const VoidCase c = GetParam();
    if (c.dealt && MPICommunicator::getInstance()->getNumberOfProcesses() < 2) GTEST_SKIP() << "one process";

    const std::vector<double> rest = run(c, Start::Rest, 10);
    ASSERT_EQ(rest.size(), (size_t)(27 * bnx * bnx * bnx));
    double worst = 0.0;
    for (double v : rest) worst = std::max(worst, std::fabs(v));
    EXPECT_EQ(worst, 0.0);

    const std::vector<double> flow = run(c, Start::Wave, 20);
    size_t notFinite               = 0;
    for (double v : flow) notFinite += !std::isfinite(v);
    EXPECT_EQ(notFinite, 0u);
    const std::vector<double> start = run(c, Start::Wave, 0);
    double moved                    = 0.0;
    for (size_t i = 0; i < flow.size(); ++i) moved = std::max(moved, std::fabs(flow[i] - start[i]));
    EXPECT_GT(moved, 1e-4);

    if (c.dealt) {
        const VoidCase local{ c.name, c.fullConnector, false, c.factory };
        EXPECT_TRUE(run(local, Start::Wave, 20) == flow) << "differs from the run on one process";
    }
    EXPECT_TRUE(TbCbVectorMpiPool<double>::poolMap.empty());
}

INSTANTIATE_TEST_SUITE_P(Connectors, VoidBlockTest,
                         ::testing::Values(VoidCase{ "wholeNodes", true, false, false },
                                           VoidCase{ "crossingPopulations", false, false, false },
                                           VoidCase{ "factoryVisitor", true, false, true },
                                           VoidCase{ "wholeNodesTwoProcesses", true, true, false },
                                           VoidCase{ "crossingPopulationsTwoProcesses", false, true, false },
                                           VoidCase{ "factoryVisitorTwoProcesses", true, true, true }),
                         [](const auto &tp) { return std::string(tp.param.name); });
