#pragma once

// Time loop, checkpoints and own blocks of the channel fixtures of the co-processor tests.

#include <memory>
#include <string>
#include <vector>

#include "BoundaryConditions/BCProcessor.h"
#include "CoProcessors/MPIIOMigrationCoProcessor.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "basics/utilities/UbScheduler.h"

namespace channel_run
{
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
} // namespace channel_run
