// Restart on another process count: a pipe flow with walls, velocity inflow and density outflow,
// checkpointed at step N by 4 processes and continued to 2N, must reach at 2N the same
// distributions, bit for bit, when restarted at N on 1, 2 or 3 processes.
#include <gtest/gtest.h>

#include <filesystem>

#include <muParser.h>

#include "BoundaryConditions/BCFunction.h"
#include "BoundaryConditions/DensityBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/NonEqDensityBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAdapter.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "CheckpointTestHelpers.h"
#include "Grid/BasicCalculator.h"
#include "Interactors/D3Q27Interactor.h"
#include "Interactors/InteractorsHelper.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/D3Q27System.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/InitDistributionsBlockVisitor.h"
#include "Visitors/MetisPartitioningGridVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbCylinder3D.h"

namespace fs = std::filesystem;

namespace
{
const bool quiet = (UbLog::reportingLevel() = logWARNING, true);

const int N                  = 10;
const int writerProcesses    = 4;
const std::string reference  = "restart_reference"; // shared by the runs of all process counts
const double uLB             = 0.02;
const double nuLB            = 0.01;
const double length[3]       = { 16.0, 8.0, 8.0 };

//! Everything of the case that a fresh start and a restart share.
struct PipeFlow
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    SPtr<BCAdapter> noSlip  = std::make_shared<NoSlipBCAdapter>();
    SPtr<BCAdapter> density = std::make_shared<DensityBCAdapter>(0.0, 0.0, BCFunction::INFCONST);
    SPtr<BCAdapter> velocity;
    SPtr<BoundaryConditionsBlockVisitor> bcVisitor = std::make_shared<BoundaryConditionsBlockVisitor>();
    SPtr<Grid3D> grid                              = std::make_shared<Grid3D>(comm);
    SPtr<BCProcessor> bcProcessor                  = std::make_shared<BCProcessor>();
    SPtr<CompressibleCumulant4thOrderViscosityLBMKernel> kernel =
        std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();

    PipeFlow()
    {
        noSlip->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
        density->attachAlgorithm(std::make_shared<NonEqDensityBCAlgorithm>());
        mu::Parser fct;
        fct.SetExpr("vx1");
        fct.DefineConst("vx1", uLB);
        velocity = std::make_shared<VelocityBCAdapter>(true, false, false, fct, 0.0, BCFunction::INFCONST);
        velocity->attachAlgorithm(std::make_shared<VelocityBCAlgorithm>());
        bcVisitor->addBC(noSlip);
        bcVisitor->addBC(density);
        bcVisitor->addBC(velocity);
        kernel->setBulkViscosity(10.0 * nuLB);
        kernel->setBCProcessor(bcProcessor);
    }

    SPtr<MPIIOMigrationCoProcessor> checkpoints(const std::string &path)
    {
        auto cp = std::make_shared<MPIIOMigrationCoProcessor>(grid, std::make_shared<UbScheduler>(N, N), path, comm);
        cp->setLBMKernel(kernel);
        cp->setBCProcessor(bcProcessor);
        return cp;
    }

    void freshStart()
    {
        const double h1 = length[1] / 2.0, h2 = length[2] / 2.0, L = 4.0;
        grid->setDeltaX(1.0);
        grid->setBlockNX(4, 4, 4);
        grid->setPeriodicX2(true);
        GenBlocksGridVisitor genBlocks(std::make_shared<GbCuboid3D>(0.0, -h1, -h2, length[0], h1, h2));
        grid->accept(genBlocks);

        auto pipe    = std::make_shared<GbCylinder3D>(-2.0, 0.0, 0.0, length[0] + 2.0, 0.0, 0.0, h1);
        auto inflow  = std::make_shared<GbCuboid3D>(-L, -h1 - L, -h2 - L, 0.0, h1 + L, h2 + L);
        auto outflow = std::make_shared<GbCuboid3D>(length[0], -h1 - L, -h2 - L, length[0] + L, h1 + L, h2 + L);
        auto pipeInt = std::make_shared<D3Q27Interactor>(pipe, grid, noSlip, Interactor3D::INVERSESOLID);
        auto inInt   = std::make_shared<D3Q27Interactor>(inflow, grid, velocity, Interactor3D::SOLID);
        auto outInt  = std::make_shared<D3Q27Interactor>(outflow, grid, density, Interactor3D::SOLID);

        SPtr<Grid3DVisitor> metis = std::make_shared<MetisPartitioningGridVisitor>(
            comm, MetisPartitioningGridVisitor::LevelBased, D3Q27System::B, MetisPartitioner::KWAY, false, 0);
        InteractorsHelper helper(grid, metis, true);
        helper.addInteractor(pipeInt);
        helper.addInteractor(inInt);
        helper.addInteractor(outInt);
        helper.selectBlocks();

        SetKernelBlockVisitor kernelVisitor(kernel, nuLB, 1e12, 1e6);
        grid->accept(kernelVisitor);
        helper.setBC();
        grid->accept(*bcVisitor);
        InitDistributionsBlockVisitor init;
        grid->accept(init);
    }

    void run(int lastStep, SPtr<CoProcessor> coProcessor)
    {
        auto iProcessor = std::make_shared<CompressibleOffsetMomentsInterpolationProcessor>();
        iProcessor->setBulkViscosity(nuLB, 10.0 * nuLB);
        SetConnectorsBlockVisitor connectors(comm, true, D3Q27System::FENDDIR + 1, nuLB, iProcessor);
        grid->accept(connectors);
        BasicCalculator calculator(grid, std::make_shared<UbScheduler>(1e9, 1e9), lastStep);
        calculator.addCoProcessor(coProcessor);
        calculator.calculate();
    }
};

std::string dataSetFile(const std::string &path, int step) { return stepDir(path, step) + "/cpDataSet.bin"; }

double arrayValue(const Block3D &b, size_t j) { return 100.0 * b.getX1() + 10.0 * b.getX2() + b.getX3() + 0.001 * j; }

//! two of the optional arrays, untouched by the kernel, with values of the block's position
void addArrays(SPtr<Grid3D> grid)
{
    std::vector<SPtr<Block3D>> blocks;
    grid->getBlocks(0, worldRank(), blocks);
    for (const auto &b : blocks) {
        auto density = std::make_shared<AverageValuesArray3D>(2, 3, 4, 5);
        auto relax   = std::make_shared<RelaxationFactorArray3D>(3, 2, 2);
        for (size_t j = 0; j < density->getDataVector().size(); j++) density->getDataVector()[j] = arrayValue(*b, j);
        for (size_t j = 0; j < relax->getDataVector().size(); j++) relax->getDataVector()[j] = -arrayValue(*b, j);
        b->getKernel()->getDataSet()->setAverageDensityArray(density);
        b->getKernel()->getDataSet()->setRelaxationFactor(relax);
    }
}
} // namespace

TEST(CheckpointRestart, OtherProcessCountContinuesBitForBit)
{
    if (worldSize() == writerProcesses) {
        // the uninterrupted run: checkpoints at N and 2N
        if (worldRank() == 0) fs::remove_all(reference);
        MPI_Barrier(MPI_COMM_WORLD);
        PipeFlow flow;
        flow.freshStart();
        addArrays(flow.grid);
        flow.run(2 * N, flow.checkpoints(reference));
        if (worldRank() != 0) return;
        const auto atN  = readFile(dataSetFile(reference, N));
        const auto at2N = readFile(dataSetFile(reference, 2 * N));
        ASSERT_FALSE(atN.empty());
        ASSERT_EQ(atN.size(), at2N.size());
        EXPECT_NE(atN, at2N); // the flow moves
        EXPECT_EQ(readFile(reference + "/mpi_io_cp/cp.txt"), (std::vector<std::uint8_t>{ '2', '0', ' ' }));
        return;
    }

    const std::string own = freshDir("restart");
    PipeFlow flow;
    SPtr<MPIIOMigrationCoProcessor> reader = flow.checkpoints(reference);
    reader->setBCVisitor(flow.bcVisitor);
    reader->restart(N);
    EXPECT_EQ(flow.grid->getTimeStep(), N);

    // all blocks of the checkpoint are owned by the processes of this run
    int own_blocks = 0, all_blocks = 0;
    std::vector<SPtr<Block3D>> blocks;
    flow.grid->getBlocks(0, worldRank(), blocks);
    own_blocks = (int)blocks.size();
    MPI_Allreduce(&own_blocks, &all_blocks, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_EQ(all_blocks, flow.grid->getNumberOfBlocks());
    for (const auto &b : blocks) {
        SPtr<LBMKernel> k = b->getKernel();
        if (!k || !k->getBCProcessor() || !k->getDataSet()) {
            ADD_FAILURE() << "block " << b->getGlobalID() << " not restored";
            continue;
        }
        EXPECT_EQ(k->getCollisionFactor(), 1.0 / (3.0 * nuLB + 0.5));
        EXPECT_EQ(k->getDeltaT(), 1.0);
        EXPECT_EQ(k->getGhostLayerWidth(), 1);
        const DataSet3D &ds = *k->getDataSet();
        EXPECT_FALSE(ds.getAverageVelocityArray() || ds.getAverageFluktuationsArray() || ds.getAverageTripleArray() ||
                     ds.getShearStressValArray());
        if (!ds.getAverageDensityArray() || !ds.getRelaxationFactor()) {
            ADD_FAILURE() << "block " << b->getGlobalID() << " lost its arrays";
            continue;
        }
        EXPECT_EQ(ds.getAverageDensityArray()->getNX4(), 5u);
        EXPECT_EQ(ds.getRelaxationFactor()->getNX1(), 3u);
        const auto &density = ds.getAverageDensityArray()->getDataVector();
        const auto &relax   = ds.getRelaxationFactor()->getDataVector();
        EXPECT_EQ(density.size(), 120u);
        EXPECT_EQ(relax.size(), 12u);
        for (size_t j = 0; j < density.size(); j++) EXPECT_EQ(density[j], arrayValue(*b, j));
        for (size_t j = 0; j < relax.size(); j++) EXPECT_EQ(relax[j], -arrayValue(*b, j));
    }

    flow.run(2 * N, flow.checkpoints(own));
    if (worldRank() != 0) return;
    const auto restarted = readFile(dataSetFile(own, 2 * N));
    const auto expected  = readFile(dataSetFile(reference, 2 * N));
    ASSERT_FALSE(expected.empty()) << "no reference of the " << writerProcesses << "-process run";
    EXPECT_TRUE(restarted == expected) << "distributions at step " << 2 * N << " differ";
    for (const char *name : { "/cpArrays.bin", "/cpAverageDensityArray.bin", "/cpRelaxationFactor.bin" })
        EXPECT_EQ(readFile(stepDir(own, 2 * N) + name), readFile(stepDir(reference, 2 * N) + name)) << name;
}

TEST(CheckpointRestart, RestoredBoundaryWithoutItsAlgorithmsIsRefused)
{
    if (worldSize() == writerProcesses) return;
    PipeFlow flow;
    SPtr<MPIIOMigrationCoProcessor> reader = flow.checkpoints(reference);
    std::string message;
    try {
        reader->restart(N);
    } catch (const UbException &e) {
        message = e.what();
    }
    EXPECT_NE(message.find("setBCVisitor"), std::string::npos) << message;
}
