// Force-driven channel between two walls that interactors make from cuboids, with the
// boundary algorithms attached by the visitor: the steady profile is the parabola between the
// exact wall positions, on one process and spread over several.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/BasicCalculator.h"
#include "Interactors/D3Q27Interactor.h"
#include "Interactors/InteractorsHelper.h"
#include "InteractorTestUtils.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "Visitors/InitDistributionsBlockVisitor.h"
#include "Visitors/MetisPartitioningGridVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "basics/utilities/UbScheduler.h"

TEST(ChannelSetUp, PoiseuilleProfileBetweenInteractorWalls)
{
    const double nu = 0.1, force = 1.0e-5;
    // The first fluid node lies at 1.5, 0.2 above the lower wall, and the last at 14.5, 0.4 below
    // the upper one.
    const double y0 = 1.3, y1 = 14.9; // walls between the nodes (nodes at 0.5, 1.5, ...)
    // Long enough for a steady profile: the slowest part of the start-up decays like exp(-pi^2 nu
    // t / H^2), and with H = 13.6 the exponent is about 16 after 3000 steps.
    const int steps = 3000;

    SPtr<Communicator> comm = MPICommunicator::getInstance();
    auto grid               = std::make_shared<Grid3D>(comm);
    grid->setDeltaX(1.0);
    grid->setBlockNX(8, 8, 8);
    grid->setPeriodicX1(true);
    // Periodic across the walls as well, but the nodes next to that boundary, at 0.5 and 15.5, lie
    // inside the wall cuboids.
    grid->setPeriodicX2(true);
    grid->setPeriodicX3(true);
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 16.0, 16.0, 8.0));
    grid->accept(gen);
    grid->renumberBlockIDs();

    auto noSlip = std::make_shared<NoSlipBCAdapter>();
    noSlip->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
    // Both cuboids reach 1 beyond the grid in x1 and x3, so that the faces at y0 and y1 are the
    // ones that bound the fluid.
    auto lower = std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 17.0, y0, 9.0), grid,
                                                   noSlip, Interactor3D::SOLID);
    auto upper = std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(-1.0, y1, -1.0, 17.0, 17.0, 9.0), grid,
                                                   noSlip, Interactor3D::SOLID);
    InteractorsHelper helper(
        grid, std::make_shared<MetisPartitioningGridVisitor>(comm, MetisPartitioningGridVisitor::LevelBased,
                                                             D3Q27System::B, MetisPartitioner::KWAY));
    helper.addInteractor(lower);
    helper.addInteractor(upper);
    // The order from here on matters: select the blocks, give them kernels, call setBC, and only
    // then let the visitor attach the algorithms.
    helper.selectBlocks();

    auto prototype = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    prototype->setBCProcessor(std::make_shared<BCProcessor>());
    prototype->setBulkViscosity(3700.0 * nu);
    prototype->setWithForcing(true);
    prototype->setForcingX1(force);
    SetKernelBlockVisitor kernels(prototype, nu, 1.0e12, 0.0);
    grid->accept(kernels);

    helper.setBC();
    BoundaryConditionsBlockVisitor bcVisitor;
    bcVisitor.addBC(noSlip);
    grid->accept(bcVisitor);

    InitDistributionsBlockVisitor init;
    grid->accept(init);
    // Nothing in this test refines the grid, so a null interpolation processor is passed.
    SetConnectorsBlockVisitor connectors(comm, true, D3Q27System::FENDDIR + 1, nu, SPtr<InterpolationProcessor>());
    grid->accept(connectors);

    BasicCalculator calculator(grid, std::make_shared<UbScheduler>(1e9, 1e9), steps);
    calculator.calculate();

    // Peak of the parabola, halfway between the walls: 1e-5 / 0.8 * 13.6^2, about 0.0023. Both
    // errors are taken relative to it.
    const double umax = force / (8.0 * nu) * (y1 - y0) * (y1 - y0);
    std::vector<double> local(2, 0.0), all;
    for (const SPtr<Block3D> &b : allBlocks(grid)) {
        // A process without any block of its own keeps the pair (0, 0), which cannot raise the
        // maximum taken over all processes.
        if (b->getRank() != grid->getRank() || !b->isActive()) continue;
        SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
        SPtr<BCArray3D> bca         = b->getKernel()->getBCProcessor()->getBCArray();
        // Indices 1 to 8 are the interior nodes; 0 and 9 belong to the ghost layers.
        for (int x3 = 1; x3 <= 8; x3++)
            for (int x2 = 1; x2 <= 8; x2++)
                for (int x1 = 1; x1 <= 8; x1++) {
                    if (bca->isSolid(x1, x2, x3)) continue;
                    Vector3D p = grid->getNodeCoordinates(b, x1, x2, x3);
                    LBMReal d[27], rho, vx1, vx2, vx3;
                    f->getDistribution(d, x1, x2, x3);
                    D3Q27System::calcCompMacroscopicValues(d, rho, vx1, vx2, vx3);
                    // With a body force, the flow velocity is the first moment plus half the force
                    // of a step over the density. rho is the deviation from 1, hence 1 + rho. The
                    // term is about 0.2 % of umax.
                    vx1 += 0.5 * force / (1.0 + rho);
                    const double exact = force / (2.0 * nu) * (p[1] - y0) * (y1 - p[1]);
                    local[0]           = std::max(local[0], std::fabs(vx1 - exact) / umax);
                    local[1]           = std::max(local[1], std::fabs(vx2) / umax);
                }
    }
    // all holds one pair per process, profile error first, so the loop below advances by two.
    // Every process ends with the same maxima and reaches the same verdict.
    comm->allGather(local, all);
    double err = 0.0, cross = 0.0;
    for (size_t i = 0; i < all.size(); i += 2) {
        err   = std::max(err, all[i]);
        cross = std::max(cross, all[i + 1]);
    }
    // the interpolated bounce-back leaves a slip of about 1 % for these wall distances (0.2 and
    // 0.4); a wall distance measured from the wrong side would move a wall by 0.2 to 0.6 spacings
    // and the profile by several per cent
    EXPECT_LT(err, 0.02) << "largest deviation from the parabola, relative to its maximum";
    EXPECT_LT(cross, 1e-3);
}
