#include <gtest/gtest.h>

#include "BoundaryConditions/BCProcessor.h"
#include "TestConnector.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "Parallel/MPICommunicator.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbScheduler.h"

namespace
{
class FailingKernel : public LBMKernel
{
public:
    explicit FailingKernel(bool fails) : failing(fails) {}
    void calculate(int step) override
    {
        if (failing && step == 2) throw UbException(UB_EXARGS, "mass check failed");
    }
    double getCalculationTime() override { return 0.0; }
    void swapDistributions() override {}
    SPtr<LBMKernel> clone() override { return SPtr<LBMKernel>(); }
    void initDataSet() override {}

private:
    bool failing;
};
} // namespace

// Registered as a test that must fail: the last process fails in its time loop while the
// others wait for it; the job has to end with a non-zero status instead of hanging.
TEST(CalculatorAbortTest, aFailureOnOneProcessEndsTheWholeJob)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const int rank          = comm->getProcessID();
    auto grid               = std::make_shared<Grid3D>(comm);
    grid->setNX1(comm->getNumberOfProcesses());
    grid->setNX2(1);
    grid->setNX3(1);
    for (int r = 0; r < comm->getNumberOfProcesses(); r++) {
        auto block = std::make_shared<Block3D>(r, 0, 0, 0);
        block->setRank(r);
        auto kernel = std::make_shared<FailingKernel>(r == comm->getNumberOfProcesses() - 1);
        kernel->setBCProcessor(std::make_shared<BCProcessor>());
        if (r == rank) block->setKernel(kernel);
        grid->addBlock(block);
    }

    BasicCalculator calculator(grid, std::make_shared<UbScheduler>(1e9, 1e9), 3);
    calculator.calculate();
    comm->barrier();
    SUCCEED();
}

// A connector that fails while the calculator sets up its connectors on one process: the other
// processes go on into a collective; the job has to end instead of waiting.
class FailingInitConnector : public TestConnector
{
public:
    explicit FailingInitConnector(int dir) : TestConnector(dir, localKind) {}
    void init() override { throw UbException(UB_EXARGS, "connector init failed"); }
};

TEST(CalculatorAbortTest, aConnectorFailingAtSetUpEndsTheWholeJob)
{
    if (::testing::GTEST_FLAG(filter) != "*SetUp*") GTEST_SKIP() << "run on its own";
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const int rank          = comm->getProcessID();
    auto grid               = std::make_shared<Grid3D>(comm);
    for (int r = 0; r < comm->getNumberOfProcesses(); r++) {
        auto block = std::make_shared<Block3D>(r, 0, 0, 0);
        block->setRank(r);
        auto kernel = std::make_shared<FailingKernel>(false);
        kernel->setBCProcessor(std::make_shared<BCProcessor>());
        if (r == rank) block->setKernel(kernel);
        if (r == rank && r == comm->getNumberOfProcesses() - 1)
            block->setConnector(std::make_shared<FailingInitConnector>(0));
        grid->addBlock(block);
    }
    BasicCalculator calculator(grid, std::make_shared<UbScheduler>(1e9, 1e9), 3);
    comm->barrier();
    SUCCEED();
}
