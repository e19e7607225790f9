#pragma once

// The set-up, time loop, checkpoints and own blocks of the multi-block flow cases of the tests.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BoundaryConditions/BCProcessor.h"
#include "CoProcessors/MPIIOMigrationCoProcessor.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Interactors/D3Q27Interactor.h"
#include "Interactors/InteractorsHelper.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/InitDistributionsBlockVisitor.h"
#include "Visitors/MetisPartitioningGridVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "numerics/geometry3d/GbObject3D.h"
#include "basics/utilities/UbScheduler.h"

namespace flow_case
{
//! The blocks of a case: spacing, nodes per block along each axis, periodic axes, the domain box.
struct Blocks {
    double dx;
    int blockNX;
    std::array<bool, 3> periodic;
    SPtr<GbObject3D> box;
};

//! A fresh start: the box's blocks, partitioned by METIS over the job's processes; the interactors
//! (made once the blocks exist) remove the solid blocks and set their records; kernels cloned
//! from `kernel` with the viscosity nu, the algorithms of bcVisitor, the distributions of init.
inline void build(const SPtr<Grid3D> &grid, const Blocks &blocks,
                  const std::function<std::vector<SPtr<D3Q27Interactor>>()> &interactors, const SPtr<LBMKernel> &kernel,
                  double nu, BoundaryConditionsBlockVisitor &bcVisitor, InitDistributionsBlockVisitor &init)
{
    grid->setDeltaX(blocks.dx);
    grid->setBlockNX(blocks.blockNX, blocks.blockNX, blocks.blockNX);
    grid->setPeriodicX1(blocks.periodic[0]);
    grid->setPeriodicX2(blocks.periodic[1]);
    grid->setPeriodicX3(blocks.periodic[2]);
    GenBlocksGridVisitor genBlocks(blocks.box);
    grid->accept(genBlocks);

    SPtr<Grid3DVisitor> metis = std::make_shared<MetisPartitioningGridVisitor>(
        MPICommunicator::getInstance(), MetisPartitioningGridVisitor::LevelBased, D3Q27System::B,
        MetisPartitioner::KWAY, false, 0);
    InteractorsHelper helper(grid, metis, true);
    for (const SPtr<D3Q27Interactor> &interactor : interactors()) helper.addInteractor(interactor);
    helper.selectBlocks();
    SetKernelBlockVisitor kernelVisitor(kernel, nu, 1e12, 1e6);
    grid->accept(kernelVisitor);
    helper.setBC();
    grid->accept(bcVisitor);
    grid->accept(init);
}

//! Connects the blocks on the first call (bulk viscosity 10 nu), then runs the calculator from
//! the grid's step + 1 to lastStep with the co-processors and sets the grid to lastStep.
inline void run(const SPtr<Grid3D> &grid, bool &connected, double nu, int lastStep,
                const std::vector<SPtr<CoProcessor>> &coProcessors)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    if (!connected) {
        auto iProcessor = std::make_shared<CompressibleOffsetMomentsInterpolationProcessor>();
        iProcessor->setBulkViscosity(nu, 10.0 * nu);
        SetConnectorsBlockVisitor connectors(comm, true, D3Q27System::FENDDIR + 1, nu, iProcessor);
        grid->accept(connectors);
        connected = true;
    }
    BasicCalculator calculator(grid, std::make_shared<UbScheduler>(1e9, 1e9), lastStep);
    for (const auto &c : coProcessors) calculator.addCoProcessor(c);
    calculator.calculate();
    grid->setTimeStep(lastStep);
}

//! Checkpoints of exactly one step.
inline SPtr<MPIIOMigrationCoProcessor> checkpoints(const SPtr<Grid3D> &grid, const SPtr<LBMKernel> &kernel,
                                                   const SPtr<BCProcessor> &bcProcessor, const std::string &path,
                                                   double step)
{
    auto cp = std::make_shared<MPIIOMigrationCoProcessor>(grid, std::make_shared<UbScheduler>(step, step, step), path,
                                                          MPICommunicator::getInstance());
    cp->setLBMKernel(kernel);
    cp->setBCProcessor(bcProcessor);
    return cp;
}

inline std::vector<SPtr<Block3D>> ownBlocks(const Grid3D &grid)
{
    std::vector<SPtr<Block3D>> blocks;
    grid.getBlocks(0, MPICommunicator::getInstance()->getProcessID(), true, blocks);
    return blocks;
}
} // namespace flow_case
