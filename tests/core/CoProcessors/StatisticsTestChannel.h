#pragma once

// A channel between two walls, periodic along the walls: blocks of 8^3 nodes, 1 x 1 x 4 blocks
// (walls normal to x3) or 1 x 4 x 1 (normal to x2), the walls on block faces, so that every wall
// link is cut halfway. The flow runs along a unit vector t in the wall plane; either a body force
// between resting walls or an upper wall moving with t * U.

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "BoundaryConditions/BCProcessor.h"
#include "support/FlowCase.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAdapter.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "CoProcessors/MPIIOMigrationCoProcessor.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Interactors/D3Q27Interactor.h"
#include "Interactors/InteractorsHelper.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/D3Q27System.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/InitDistributionsBlockVisitor.h"
#include "Visitors/MetisPartitioningGridVisitor.h"
#include "Visitors/SetBcBlocksBlockVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "numerics/geometry3d/GbCuboid3D.h"

namespace stats_test
{
inline SPtr<Communicator> comm() { return MPICommunicator::getInstance(); }

//! An empty directory of this test and process count, below the working directory.
inline std::string freshDir(const std::string &name)
{
    const std::string d =
        (std::filesystem::current_path() / ("stats_out_np" + std::to_string(comm()->getNumberOfProcesses())) / name)
            .string();
    if (comm()->isRoot()) std::filesystem::remove_all(d);
    comm()->barrier();
    return d;
}

struct ChannelSetup {
    int normal;   //!< 1: walls normal to x2, 2: normal to x3
    double t[3];  //!< flow direction in the wall plane
    bool couette; //!< moving upper wall instead of a body force
    double dx;    //!< node spacing in world units
    double nu;
};

const int wallNodes = 8;  // along the walls
const int height    = 32; // nodes between the walls

struct Channel {
    ChannelSetup setup;
    double H; //!< wall distance in world units
    double U{ 0.01 };
    SPtr<BCAdapter> noSlip = std::make_shared<NoSlipBCAdapter>();
    SPtr<BCAdapter> moving;
    SPtr<BoundaryConditionsBlockVisitor> bcVisitor = std::make_shared<BoundaryConditionsBlockVisitor>();
    SPtr<Grid3D> grid                              = std::make_shared<Grid3D>(comm());
    SPtr<BCProcessor> bcProcessor                  = std::make_shared<BCProcessor>();
    SPtr<CompressibleCumulant4thOrderViscosityLBMKernel> kernel =
        std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    SPtr<D3Q27Interactor> lower, upper;
    bool connected = false;

    explicit Channel(const ChannelSetup &s) : setup(s), H(height * s.dx)
    {
        noSlip->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
        bcVisitor->addBC(noSlip);
        if (setup.couette) {
            mu::Parser fct;
            fct.SetExpr("U");
            // one function for all flagged components: t has equal non-zero components
            double c = 0.0;
            for (double v : setup.t) c = std::max(c, std::fabs(v));
            fct.DefineConst("U", U * c);
            moving = std::make_shared<VelocityBCAdapter>(setup.t[0] != 0.0, setup.t[1] != 0.0, setup.t[2] != 0.0, fct,
                                                         0.0, BCFunction::INFCONST);
            moving->attachAlgorithm(std::make_shared<VelocityBCAlgorithm>());
            bcVisitor->addBC(moving);
        }
        kernel->setBulkViscosity(10.0 * setup.nu);
        kernel->setBCProcessor(bcProcessor);
        if (!setup.couette) {
            kernel->setWithForcing(true);
            kernel->setForcingX1(force() * setup.t[0]);
            kernel->setForcingX2(force() * setup.t[1]);
            kernel->setForcingX3(force() * setup.t[2]);
        }
    }

    //! body force of a centre speed U (lattice units)
    double force() const { return 8.0 * setup.nu * U / double(height * height); }

    //! wall-normal velocity gradient at the lower wall, lattice units
    double wallGradient() const { return setup.couette ? U / height : force() * height / (2.0 * setup.nu); }

    //! speed along t as an expression of the world coordinate y across the channel
    std::string profile(const std::string &y, const std::string &disturbance) const
    {
        const std::string eta   = "(" + y + "/" + std::to_string(setup.dx) + ")";
        const std::string speed = setup.couette ? std::to_string(U / height) + "*" + eta
                                                : std::to_string(force() / (2.0 * setup.nu)) + "*" + eta + "*(" +
                                                      std::to_string(height) + "-" + eta + ")";
        return speed + disturbance;
    }

    std::vector<double> box(double lo, double hi) const
    {
        const double L = wallNodes * setup.dx, m = 4.0 * setup.dx;
        std::vector<double> b{ -m, -m, -m, L + m, L + m, L + m };
        b[setup.normal]     = lo;
        b[setup.normal + 3] = hi;
        return b;
    }

    void freshStart(const std::string &disturbance = "")
    {
        std::vector<double> d = box(0.0, H);
        for (int k : { 0, 1, 2 })
            if (k != setup.normal) d[k] = 0.0, d[k + 3] = wallNodes * setup.dx;
        const std::string y = setup.normal == 1 ? "x2" : "x3";
        InitDistributionsBlockVisitor init;
        const std::string u = profile(y, disturbance);
        if (setup.t[0] != 0.0) init.setVx1(std::to_string(setup.t[0]) + "*(" + u + ")");
        if (setup.t[1] != 0.0) init.setVx2(std::to_string(setup.t[1]) + "*(" + u + ")");
        if (setup.t[2] != 0.0) init.setVx3(std::to_string(setup.t[2]) + "*(" + u + ")");
        flow_case::build(
            grid,
            { setup.dx,
              8,
              { true, setup.normal != 1, setup.normal != 2 },
              std::make_shared<GbCuboid3D>(d[0], d[1], d[2], d[3], d[4], d[5]) },
            [&] {
                makeWalls();
                return std::vector<SPtr<D3Q27Interactor>>{ lower, upper };
            },
            kernel, setup.nu, *bcVisitor, init);
    }

    void makeWalls()
    {
        const std::vector<double> lo = box(-4.0 * setup.dx, 0.0), hi = box(H, H + 4.0 * setup.dx);
        lower = std::make_shared<D3Q27Interactor>(
            std::make_shared<GbCuboid3D>(lo[0], lo[1], lo[2], lo[3], lo[4], lo[5]), grid, noSlip, Interactor3D::SOLID);
        upper =
            std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(hi[0], hi[1], hi[2], hi[3], hi[4], hi[5]),
                                              grid, setup.couette ? moving : noSlip, Interactor3D::SOLID);
    }

    //! After a restart: walls with their node maps on the restored grid; the records are reused.
    void wallsAfterRestart()
    {
        makeWalls();
        for (const SPtr<D3Q27Interactor> &w : { lower, upper }) {
            SetBcBlocksBlockVisitor v(w);
            grid->accept(v);
            w->initInteractor(0.0);
        }
        grid->accept(*bcVisitor);
    }

    SPtr<MPIIOMigrationCoProcessor> checkpoints(const std::string &path, double step)
    {
        return flow_case::checkpoints(grid, kernel, bcProcessor, path, step);
    }

    void restart(const std::string &path, int step)
    {
        SPtr<MPIIOMigrationCoProcessor> reader = checkpoints(path, step);
        reader->setBCVisitor(bcVisitor);
        reader->restart(step);
        wallsAfterRestart();
    }

    void run(int lastStep, const std::vector<SPtr<CoProcessor>> &coProcessors)
    {
        flow_case::run(grid, connected, setup.nu, lastStep, coProcessors);
    }

    std::vector<SPtr<Block3D>> ownBlocks() const { return flow_case::ownBlocks(*grid); }
};
} // namespace stats_test
