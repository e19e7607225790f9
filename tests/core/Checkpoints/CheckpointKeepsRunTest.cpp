// Writing a checkpoint leaves the running job as it was: the wall force on an obstacle and the
// interactor's update are the same right after a checkpoint, and the run goes on bit for bit as
// one without the checkpoint, for the variants that renumber the blocks for their files.
#include <gtest/gtest.h>

#include <cstring>

#include "CheckpointTestHelpers.h"
#include "CoProcessors/ForceCalculator.h"
#include "CoProcessors/MPIIOMigrationBECoProcessor.h"
#include "ObstacleBox.h"
#include "basics/utilities/UbLogger.h"
#include "support/ThrownMessage.h"

namespace
{
const bool quiet = (UbLog::reportingLevel() = logWARNING, true);

const double nu = 0.02;

enum class Variant { Migration, BlockExchange };

//! The obstacle box flowing past the obstacle, which keeps its one interactor.
struct FlowPastObstacle : checkpoint_test::ObstacleBox {
    SPtr<D3Q27Interactor> obstacle;
    bool connected = false;

    FlowPastObstacle() : ObstacleBox({ 3.5, -1.0, -1.0, 12.5, 4.5, 9.0 })
    {
        obstacle = interactors()[0];
        InitDistributionsBlockVisitor init;
        init.setVx1("0.02");
        build(nu, init, [&] { return std::vector<SPtr<D3Q27Interactor>>{ obstacle }; });
    }

    void run(int lastStep) { flow_case::run(grid, connected, nu, lastStep, {}); }

    //! the force on the obstacle, the same on every process
    std::array<double, 3> force()
    {
        ForceCalculator calculator(MPICommunicator::getInstance());
        calculator.calculateForces({ obstacle });
        const Vector3D f        = calculator.getGlobalForces();
        std::array<double, 3> v = { f[0], f[1], f[2] };
        MPI_Bcast(v.data(), 3, MPI_DOUBLE, 0, MPI_COMM_WORLD);
        return v;
    }

    void checkpoint(Variant v, const std::string &dir, int step)
    {
        if (v == Variant::Migration) {
            flow_case::checkpoints(grid, kernel, bcProcessor, dir, step)->writeCheckpoint(step);
            return;
        }
        auto cp = std::make_shared<MPIIOMigrationBECoProcessor>(grid, std::make_shared<UbScheduler>(step, step), dir,
                                                                MPICommunicator::getInstance());
        cp->setLBMKernel(kernel);
        cp->setBCProcessor(bcProcessor);
        cp->setNu(nu);
        cp->writeCheckpoint(step);
    }
};

class CheckpointKeepsRun : public ::testing::TestWithParam<Variant>
{};

TEST_P(CheckpointKeepsRun, ForceAndInteractorUpdateAreUnchanged)
{
    const std::string dir = freshDir(GetParam() == Variant::Migration ? "keeps_run" : "keeps_run_be");
    // the run without a checkpoint, first: the connectors of two grids can't coexist
    std::array<double, 3> at10{}, at20{};
    {
        FlowPastObstacle reference;
        reference.run(10);
        at10 = reference.force();
        reference.obstacle->updateInteractor(10);
        reference.run(20);
        at20 = reference.force();
    }
    FlowPastObstacle checkpointed;
    checkpointed.run(10);
    EXPECT_NE(at10[0], 0.0);
    EXPECT_EQ(checkpointed.force(), at10);

    checkpointed.checkpoint(GetParam(), dir, 10);
    EXPECT_EQ(checkpointed.force(), at10) << "the force across a checkpoint without a step";
    EXPECT_EQ(thrownMessage([&] { checkpointed.obstacle->updateInteractor(10); }), "");

    checkpointed.run(20);
    EXPECT_EQ(checkpointed.force(), at20) << "the run after the checkpoint";
}

INSTANTIATE_TEST_SUITE_P(Variants, CheckpointKeepsRun, ::testing::Values(Variant::Migration, Variant::BlockExchange),
                         [](const ::testing::TestParamInfo<Variant> &p) {
                             return p.param == Variant::Migration ? std::string("migration") : "block_exchange";
                         });
} // namespace
