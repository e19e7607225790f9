/*
 * Holds a whole pipe-flow simulation in one struct and runs it. The constructor wires boundary
 * adapters, boundary processor and kernel together. The empty grid is then filled either by
 * freshStart or by restarting through a co-processor from checkpoints, and run comes after that
 * because it connects blocks that must already exist. Both routes share the same kernel and
 * boundary processor objects. The free functions at the end attach optional arrays to blocks that
 * already have kernels, with values that reveal their block and position.
 */
#pragma once
// A pipe flow with walls, velocity inflow and density outflow on 4x4x4-node blocks of one level,
// shared by the restart tests of the checkpoint co-processors.

#include <muParser.h>

#include "BoundaryConditions/BCFunction.h"
#include "BoundaryConditions/DensityBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/NonEqDensityBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAdapter.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "CheckpointTestHelpers.h"
#include "support/FlowCase.h"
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

namespace PipeFlowCase
{
// Serves checkpoints as both the interval and the first due step, so checkpoints fall on steps 10,
// 20, 30 and so on.
constexpr int N               = 10;
constexpr int writerProcesses = 4;
constexpr double uLB          = 0.02;
constexpr double nuLB         = 0.01;
// At a spacing of 1 and 4 nodes per block this gives 4 x 2 x 2 blocks. The x2 and x3 extents are
// centred on the pipe's axis, which lies at zero.
constexpr double length[3]    = { 16.0, 8.0, 8.0 };

//! Everything of the case that a fresh start and a restart share.
struct PipeFlow {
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
        // The expression is just the constant's name, so it evaluates to uLB = 0.02. The flags
        // true, false, false below apply it to the x1 component alone.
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

    // Works for any co-processor type with this four-argument constructor and the two setters. A
    // restart gets the same kernel and boundary processor that freshStart builds with, so both
    // have the same settings.
    template <class CheckpointCoProcessor = MPIIOMigrationCoProcessor>
    SPtr<CheckpointCoProcessor> checkpoints(const std::string &path)
    {
        auto cp = std::make_shared<CheckpointCoProcessor>(grid, std::make_shared<UbScheduler>(N, N), path, comm);
        cp->setLBMKernel(kernel);
        cp->setBCProcessor(bcProcessor);
        return cp;
    }

    void freshStart()
    {
        // With the lengths above h1 = h2 = 4, the pipe's radius. L is one block's width, the
        // thickness of the inflow and outflow boxes.
        const double h1 = length[1] / 2.0, h2 = length[2] / 2.0, L = 4.0;
        InitDistributionsBlockVisitor init;
        flow_case::build(
            grid, { 1.0, 4, { false, true, false }, std::make_shared<GbCuboid3D>(0.0, -h1, -h2, length[0], h1, h2) },
            [&] {
                // The cylinder runs from x1 = -2 to 18, past both ends of the 0 to 16 box, so its
                // end caps stay out of the flow. It is INVERSESOLID below because the fluid is
                // inside it.
                auto pipe    = std::make_shared<GbCylinder3D>(-2.0, 0.0, 0.0, length[0] + 2.0, 0.0, 0.0, h1);
                auto inflow  = std::make_shared<GbCuboid3D>(-L, -h1 - L, -h2 - L, 0.0, h1 + L, h2 + L);
                auto outflow = std::make_shared<GbCuboid3D>(length[0], -h1 - L, -h2 - L, length[0] + L, h1 + L, h2 + L);
                return std::vector<SPtr<D3Q27Interactor>>{
                    std::make_shared<D3Q27Interactor>(pipe, grid, noSlip, Interactor3D::INVERSESOLID),
                    std::make_shared<D3Q27Interactor>(inflow, grid, velocity, Interactor3D::SOLID),
                    std::make_shared<D3Q27Interactor>(outflow, grid, density, Interactor3D::SOLID)
                };
            },
            kernel, nuLB, *bcVisitor, init);
    }

    void run(int lastStep, SPtr<CoProcessor> coProcessor)
    {
        // Naming the vector type selects the overload below. A bare brace list could also
        // initialise this overload's own single pointer.
        run(lastStep, std::vector<SPtr<CoProcessor>>{ coProcessor });
    }

    //! fullConnector as the connector set-up takes it
    void run(int lastStep, const std::vector<SPtr<CoProcessor>> &coProcessors, bool fullConnector = true)
    {
        // The connectors are set on every call, so the grid must already have its blocks and
        // kernels.
        auto iProcessor = std::make_shared<CompressibleOffsetMomentsInterpolationProcessor>();
        iProcessor->setBulkViscosity(nuLB, 10.0 * nuLB);
        SetConnectorsBlockVisitor connectors(comm, fullConnector, D3Q27System::FENDDIR + 1, nuLB, iProcessor);
        grid->accept(connectors);
        // This scheduler first comes due at step 1e9, far beyond the lastStep of a test run.
        BasicCalculator calculator(grid, std::make_shared<UbScheduler>(1e9, 1e9), lastStep);
        for (const SPtr<CoProcessor> &c : coProcessors) calculator.addCoProcessor(c);
        calculator.calculate();
    }
};

// Packs position into decimal digits: block (1, 0, 1) with j = 5 gives 101.005. Values stay
// distinct while x2 and x3 are below 10 and j is below 1000.
inline double arrayValue(const Block3D &b, size_t j)
{
    return 100.0 * b.getX1() + 10.0 * b.getX2() + b.getX3() + 0.001 * j;
}

//! two of the optional arrays, untouched by the kernel, with values of the block's position
inline void addArrays(SPtr<Grid3D> grid)
{
    std::vector<SPtr<Block3D>> blocks;
    // Picks the blocks of level 0 that this process owns, whose kernels are dereferenced below
    // without a check.
    grid->getBlocks(0, worldRank(), blocks);
    for (const auto &b : blocks) {
        auto density = std::make_shared<AverageValuesArray3D>(2, 3, 4, 5);
        auto relax   = std::make_shared<RelaxationFactorArray3D>(3, 2, 2);
        for (size_t j = 0; j < density->getDataVector().size(); j++) density->getDataVector()[j] = arrayValue(*b, j);
        // The minus sign tells the two arrays apart, so a mix-up of density and relaxation values
        // shows in a comparison.
        for (size_t j = 0; j < relax->getDataVector().size(); j++) relax->getDataVector()[j] = -arrayValue(*b, j);
        b->getKernel()->getDataSet()->setAverageDensityArray(density);
        b->getKernel()->getDataSet()->setRelaxationFactor(relax);
    }
}
} // namespace PipeFlowCase
