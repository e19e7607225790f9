// A periodic box of 6 x 2 x 2 blocks of 4^3 nodes with a wall-bounded cuboid obstacle: it fills
// some blocks (which go) and cuts others.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "Grid/Grid3D.h"
#include "Interactors/D3Q27Interactor.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "Visitors/InitDistributionsBlockVisitor.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "support/FlowCase.h"

namespace checkpoint_test
{
struct ObstacleBox {
    SPtr<BCAdapter> noSlip                         = std::make_shared<NoSlipBCAdapter>();
    SPtr<BoundaryConditionsBlockVisitor> bcVisitor = std::make_shared<BoundaryConditionsBlockVisitor>();
    SPtr<Grid3D> grid                              = std::make_shared<Grid3D>(MPICommunicator::getInstance());
    SPtr<BCProcessor> bcProcessor                  = std::make_shared<BCProcessor>();
    SPtr<CompressibleCumulant4thOrderViscosityLBMKernel> kernel =
        std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    std::array<double, 6> corners; // of the obstacle: lowest x1, x2, x3, then highest

    //! the box, 24 x 8 x 8 at a spacing of 1, with the obstacle between the given corners
    explicit ObstacleBox(const std::array<double, 6> &obstacle) : corners(obstacle)
    {
        noSlip->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
        bcVisitor->addBC(noSlip);
        kernel->setBCProcessor(bcProcessor);
    }

    //! a new interactor of the obstacle
    std::vector<SPtr<D3Q27Interactor>> interactors() const
    {
        auto shape =
            std::make_shared<GbCuboid3D>(corners[0], corners[1], corners[2], corners[3], corners[4], corners[5]);
        return { std::make_shared<D3Q27Interactor>(shape, grid, noSlip, Interactor3D::SOLID) };
    }

    //! blocks, kernels, interactors and connectors of a fresh start, its distributions from init
    void build(double nu, InitDistributionsBlockVisitor &init,
               const std::function<std::vector<SPtr<D3Q27Interactor>>()> &makeInteractors)
    {
        flow_case::build(grid,
                         { 1.0, 4, { true, true, true }, std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 24.0, 8.0, 8.0) },
                         makeInteractors, kernel, nu, *bcVisitor, init);
    }
};
} // namespace checkpoint_test
