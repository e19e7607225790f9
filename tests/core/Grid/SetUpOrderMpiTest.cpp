/*
 * Builds a small channel simulation from a list of stages, so that a test can drop or shift one
 * stage and look at the exception that follows. setUpAndRun creates the shared objects (grid,
 * adapters, helper, kernel) before its loop, and the stages then act on them in the order given. A
 * table pairs altered orders with the expected message text, and a parameterised test runs one
 * entry at a time. A further test runs the unaltered order and expects no message. When
 * NAVREL_SETUP_MISTAKE is set, the named entry runs without the message check and its exception
 * goes to abortOnFailure.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BoundaryConditions/BCFunction.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/DensityBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/NonEqDensityBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAdapter.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Grid3D.h"
#include "Interactors/D3Q27Interactor.h"
#include "Interactors/InteractorsHelper.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/D3Q27System.h"
#include "Parallel/FailurePolicy.h"
#include "Parallel/MPICommunicator.h"
#include "Parallel/MetisPartitioner.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/InitDistributionsBlockVisitor.h"
#include "Visitors/MetisPartitioningGridVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbScheduler.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "support/ThrownMessage.h"

// A channel with a cube, velocity inflow and density outflow, set up in the order of the
// examples; one stage left out or moved must be refused with the call to make.
namespace
{
// The order of a run comes from the vector handed to setUpAndRun, not from the enumerator values.
enum Stage { Grid, Blocks, Interactors, Select, Kernels, Records, Algorithms, Initial, Connectors, Steps };

// nu goes to both the kernel visitor and the connector visitor. u is the inflow velocity and the
// initial velocity, so the run starts from the velocity that the inflow prescribes.
const double nu = 0.02, u = 0.02;

//! Runs the stages in `order` (each once) and 20 steps.
void setUpAndRun(const std::vector<Stage> &order)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    // A new grid for each call: a run that was refused halfway leaves no blocks behind for the
    // next one.
    auto grid               = std::make_shared<Grid3D>(comm);
    auto box                = std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 32.0, 16.0, 16.0);
    // The three adapters are used twice: the Interactors stage hands them to the interactors, and
    // the Algorithms stage adds the same objects to the visitor.
    auto noSlip             = std::make_shared<NoSlipBCAdapter>();
    noSlip->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
    auto inflow = std::make_shared<VelocityBCAdapter>(u, 0.0, BCFunction::INFCONST, 0.0, 0.0, BCFunction::INFCONST, 0.0,
                                                      0.0, BCFunction::INFCONST);
    inflow->attachAlgorithm(std::make_shared<VelocityBCAlgorithm>());
    auto outflow = std::make_shared<DensityBCAdapter>(0.0, 0.0, BCFunction::INFCONST);
    outflow->attachAlgorithm(std::make_shared<NonEqDensityBCAlgorithm>());
    SPtr<Grid3DVisitor> metis = std::make_shared<MetisPartitioningGridVisitor>(
        comm, MetisPartitioningGridVisitor::LevelBased, D3Q27System::B, MetisPartitioner::KWAY, false, 0);
    // Interactors, Select and Records all work on this one helper, so it has to live outside the
    // loop.
    InteractorsHelper helper(grid, metis, true);
    auto kernel = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    kernel->setBCProcessor(std::make_shared<BCProcessor>());

    // Nothing here checks the order. A refusal has to come out of the library calls made by a
    // stage, and a stage that is not in the list is simply not run.
    for (Stage stage : order) switch (stage) {
            case Grid:
                grid->setDeltaX(1.0);
                grid->setBlockNX(8, 8, 8);
                // Only x3 is periodic: inflow and outflow close x1, and the two walls close x2.
                grid->setPeriodicX3(true);
                break;
            case Blocks: {
                // With spacing 1 and 8 nodes per block side, the box of 32 x 16 x 16 gives 4 x 2 x
                // 2 = 16 blocks.
                GenBlocksGridVisitor blocks(box);
                grid->accept(blocks);
                break;
            }
            case Interactors: {
                const double e                                                          = 4.0;
                // The outer cuboids reach e beyond the box, so that they overlap along the channel
                // edges: the lower wall and the inflow share x1 and x2 from -4 to 0. The last
                // cuboid is the cube in the flow; it spans 5 to 9 in x2 and x3 and so crosses the
                // block boundaries at 8, which puts it into four blocks.
                const std::vector<std::pair<SPtr<GbObject3D>, SPtr<BCAdapter>>> objects = {
                    { std::make_shared<GbCuboid3D>(-e, -e, -e, 32.0 + e, 0.0, 16.0 + e), noSlip },
                    { std::make_shared<GbCuboid3D>(-e, 16.0, -e, 32.0 + e, 16.0 + e, 16.0 + e), noSlip },
                    { std::make_shared<GbCuboid3D>(-e, -e, -e, 0.0, 16.0 + e, 16.0 + e), inflow },
                    { std::make_shared<GbCuboid3D>(32.0, -e, -e, 32.0 + e, 16.0 + e, 16.0 + e), outflow },
                    { std::make_shared<GbCuboid3D>(10.0, 5.0, 5.0, 14.0, 9.0, 9.0), noSlip }
                };
                for (const auto &o : objects)
                    helper.addInteractor(
                        std::make_shared<D3Q27Interactor>(o.first, grid, o.second, Interactor3D::SOLID));
                break;
            }
            case Select: helper.selectBlocks(); break;
            case Kernels: {
                SetKernelBlockVisitor kernels(kernel, nu, 1e12, 0.0);
                grid->accept(kernels);
                break;
            }
            // Has its place after Kernels and before Algorithms; the table below expects a refusal
            // when it trades places with either.
            case Records: helper.setBC(); break;
            case Algorithms: {
                BoundaryConditionsBlockVisitor bcVisitor;
                bcVisitor.addBC(noSlip);
                bcVisitor.addBC(inflow);
                bcVisitor.addBC(outflow);
                grid->accept(bcVisitor);
                break;
            }
            case Initial: {
                InitDistributionsBlockVisitor init;
                init.setVx1(u);
                grid->accept(init);
                break;
            }
            case Connectors: {
                auto iProcessor = std::make_shared<CompressibleOffsetMomentsInterpolationProcessor>();
                SetConnectorsBlockVisitor connectors(comm, false, D3Q27System::FENDDIR + 1, nu, iProcessor);
                grid->accept(connectors);
                break;
            }
            case Steps: {
                BasicCalculator calculator(grid, std::make_shared<UbScheduler>(1e9, 1e9), 20);
                calculator.calculate();
                break;
            }
        }
}

// Has to stay above the mistakes table: without and moved read this vector while the table is
// being initialised, and objects of one source file are initialised in the order of their
// definitions.
const std::vector<Stage> inOrder = { Grid,    Blocks,     Interactors, Select,     Kernels,
                                     Records, Algorithms, Initial,     Connectors, Steps };

std::vector<Stage> without(Stage s)
{
    std::vector<Stage> order;
    for (Stage t : inOrder)
        if (t != s) order.push_back(t);
    return order;
}

//! `s` moved to just before `before`
std::vector<Stage> moved(Stage s, Stage before)
{
    std::vector<Stage> order;
    for (Stage t : inOrder) {
        // Inserting before copying puts s directly ahead of before, and the next line drops s from
        // its old place. moved(Algorithms, Records) gives Kernels, Algorithms, Records, Initial.
        // With s equal to before the order stays as it was.
        if (t == before) order.push_back(s);
        if (t != s) order.push_back(t);
    }
    return order;
}

// name also becomes part of the test name, so it has to be unique and made of letters and digits.
struct Mistake {
    const char *name;
    std::vector<Stage> order;
    const char *message;
    int processes = 1; //! the least number of processes that shows the mistake
};

// the first four ran to the end with every field and force 0 or stopped at the density check,
// the others stopped with a symptom of the missing stage
const Mistake mistakes[] = {
    { "NoAlgorithms", without(Algorithms), "call grid->accept(bcVisitor)" },
    { "AlgorithmsBeforeRecords", moved(Algorithms, Records), "call grid->accept(bcVisitor)" },
    { "NoRecords", without(Records), "call InteractorsHelper::setBC()" },
    { "NoSelection", without(Select), "call InteractorsHelper::selectBlocks()" },
    { "SelectionBeforeInteractors", moved(Select, Interactors), "call InteractorsHelper::selectBlocks()" },
    { "NoInitialisation", without(Initial), "call grid->accept(initVisitor)" },
    { "BlocksBeforeGrid", moved(Blocks, Grid), "call grid->setDeltaX(dx) and grid->setBlockNX(nx1, nx2, nx3)" },
    { "RecordsBeforeKernels", moved(Records, Kernels), "grid->accept(SetKernelBlockVisitor) after" },
    { "AlgorithmsBeforeKernels", moved(Algorithms, Kernels), "Call grid->accept(SetKernelBlockVisitor)" },
    { "InitialisationBeforeKernels", moved(Initial, Kernels), "call grid->accept(SetKernelBlockVisitor) before" },
    // on one process the kernels of the removed blocks go with them; on more, blocks move away
    { "KernelsBeforeSelection", moved(Kernels, Select), "grid->accept(SetKernelBlockVisitor) after", 2 },
};

class SetUpOrder : public ::testing::TestWithParam<Mistake>
{};

TEST_P(SetUpOrder, IsRefusedNamingTheCall)
{
    const Mistake &m = GetParam();
    // the run that the abort test starts is named in the environment: that one really runs
    const char *only = std::getenv("NAVREL_SETUP_MISTAKE");
    // The variable picks a single entry and the others skip. The comparison goes through
    // std::string because two char pointers would be compared by address.
    if (only && m.name != std::string(only)) GTEST_SKIP();
    if (only) {
        // as a program does: a failure on one process ends the job
        try {
            setUpAndRun(m.order);
        } catch (...) {
            Parallel::abortOnFailure(std::current_exception());
        }
        // Reached when the set-up ran through, so that an order that is accepted counts as a
        // failure.
        FAIL() << "no refusal";
    }
    // Entries that need more processes than the job has are skipped: on one process that is
    // KernelsBeforeSelection, which asks for two.
    if (MPICommunicator::getInstance()->getNumberOfProcesses() < m.processes) GTEST_SKIP();
    EXPECT_TRUE(throwsWith([&] { setUpAndRun(m.order); }, m.message));
}

// The generator replaces the running index by the entry's name, as in
// Mistakes/SetUpOrder.IsRefusedNamingTheCall/NoRecords.
INSTANTIATE_TEST_SUITE_P(Mistakes, SetUpOrder, ::testing::ValuesIn(mistakes),
                         [](const auto &p) { return std::string(p.param.name); });

// The control for the table: since the same stages run through in this order, a refusal above is
// due to the change in the order.
TEST(SetUpOrder, TheExampleOrderRuns)
{
    EXPECT_EQ(thrownMessage([] { setUpAndRun(inOrder); }), "");
}
} // namespace
