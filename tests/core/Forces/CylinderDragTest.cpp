// Drag on a cylinder in a channel converges to the benchmark (Schäfer and Turek 1996, case 2D-1,
// Re 20: c_D = 5.5795): a slab one node thick, periodic along x3, at two resolutions; no-slip
// walls and cylinder with wall distances, parabolic velocity inflow, density outflow, force by
// momentum exchange.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <muParser.h>

#include "BoundaryConditions/BCFunction.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/DensityBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/NonEqDensityBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAdapter.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "CoProcessors/ForceCalculator.h"
#include "Grid/BasicCalculator.h"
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
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbScheduler.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbCylinder3D.h"

namespace
{
// the benchmark in world units
const double H = 0.41, L = 2.2, D = 0.1, cx = 0.2, cy = 0.2;
const double uMax = 0.3, uMean = 0.2, nu = 1e-3, reference = 5.5795;

//! c_D after `time` seconds with n nodes across the cylinder and the peak lattice velocity uLB
double dragCoefficient(int n, double uLB, double time)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const double dx = D / n, dt = dx * uLB / uMax, nuLB = nu * dt / (dx * dx);
    const int across = (int)std::ceil(H / dx / 3.0 - 1e-9), along = (int)std::ceil(L / dx / 10.0 - 1e-9);

    SPtr<Grid3D> grid(new Grid3D(comm));
    grid->setDeltaX(dx);
    grid->setBlockNX(along, across, 1);
    grid->setPeriodicX1(false);
    grid->setPeriodicX2(false);
    grid->setPeriodicX3(true);
    GenBlocksGridVisitor genBlocks(SPtr<GbObject3D>(new GbCuboid3D(0.0, 0.0, 0.0, L, H, dx)));
    grid->accept(genBlocks);

    SPtr<BCAdapter> noSlip(new NoSlipBCAdapter());
    noSlip->attachAlgorithm(SPtr<BCAlgorithm>(new NoSlipBCAlgorithm()));
    mu::Parser profile;
    profile.SetExpr("4*u*x2*(h-x2)/h^2");
    profile.DefineConst("u", uLB);
    profile.DefineConst("h", H);
    SPtr<BCAdapter> inflow(new VelocityBCAdapter(true, false, false, profile, 0.0, BCFunction::INFCONST));
    inflow->attachAlgorithm(SPtr<BCAlgorithm>(new VelocityBCAlgorithm()));
    SPtr<BCAdapter> outflow(new DensityBCAdapter(0.0, 0.0, BCFunction::INFCONST));
    outflow->attachAlgorithm(SPtr<BCAlgorithm>(new NonEqDensityBCAlgorithm()));

    const double e = (along + across) * dx; // the outer objects reach past the blocks
    auto box       = [&](double a1, double a2, double b1, double b2, SPtr<BCAdapter> adapter) {
        return SPtr<D3Q27Interactor>(new D3Q27Interactor(SPtr<GbObject3D>(new GbCuboid3D(a1, a2, -e, b1, b2, e)), grid,
                                                               adapter, Interactor3D::SOLID));
    };
    SPtr<D3Q27Interactor> cylinder(new D3Q27Interactor(
        SPtr<GbObject3D>(new GbCylinder3D(cx, cy, -e, cx, cy, e, D / 2.0)), grid, noSlip, Interactor3D::SOLID));
    SPtr<Grid3DVisitor> metis(new MetisPartitioningGridVisitor(comm, MetisPartitioningGridVisitor::LevelBased,
                                                               D3Q27System::B, MetisPartitioner::KWAY, false, 0));
    InteractorsHelper helper(grid, metis, true);
    for (const SPtr<D3Q27Interactor> &i : { cylinder, box(-e, -e, L + e, 0.0, noSlip), box(-e, H, L + e, H + e, noSlip),
                                            box(-e, -e, 0.0, H + e, inflow), box(L, -e, L + e, H + e, outflow) })
        helper.addInteractor(i);
    helper.selectBlocks();

    SPtr<CompressibleCumulant4thOrderViscosityLBMKernel> kernel(new CompressibleCumulant4thOrderViscosityLBMKernel());
    kernel->setBCProcessor(SPtr<BCProcessor>(new BCProcessor()));
    kernel->setBulkViscosity(3700.0 * nuLB);
    SetKernelBlockVisitor kernelVisitor(kernel, nuLB, 1e12, 0.0);
    grid->accept(kernelVisitor);
    helper.setBC();
    BoundaryConditionsBlockVisitor bcVisitor;
    bcVisitor.addBC(noSlip);
    bcVisitor.addBC(inflow);
    bcVisitor.addBC(outflow);
    grid->accept(bcVisitor);
    InitDistributionsBlockVisitor init;
    init.setVx1(profile);
    grid->accept(init);
    SPtr<CompressibleOffsetMomentsInterpolationProcessor> iProcessor(
        new CompressibleOffsetMomentsInterpolationProcessor());
    iProcessor->setBulkViscosity(nuLB, 3700.0 * nuLB);
    SetConnectorsBlockVisitor connectors(comm, true, D3Q27System::FENDDIR + 1, nuLB, iProcessor);
    grid->accept(connectors);

    BasicCalculator calculator(grid, SPtr<UbScheduler>(new UbScheduler(1e9, 1e9)), (int)std::ceil(time / dt));
    calculator.calculate();

    ForceCalculator forces(comm);
    forces.calculateForces({ cylinder });
    // lattice units: rho = 1, the cylinder one spacing long
    const double uMeanLB = uLB * uMean / uMax;
    double cD            = 2.0 * forces.getGlobalForces()[0] / (uMeanLB * uMeanLB * n);
    comm->broadcast(cD);
    return cD;
}
} // namespace

// 6 and 12 nodes across the cylinder at the peak lattice velocities 0.08 and 0.04 (diffusive
// scaling: the relaxation time stays at 0.548, the error of the weakly compressible flow, about
// 18 u_max^2 in c_D, falls with the square of the spacing as well), 7 s of flow: errors of about
// 8 % (swinging by 0.6 %) and 2.5 %, an order of about 1.7 (1.6 without the compressible part).
TEST(CylDrag, ConvergesToBenchmark)
{
    const double coarse = std::fabs(dragCoefficient(6, 0.08, 7.0) / reference - 1.0);
    const double fine   = std::fabs(dragCoefficient(12, 0.04, 7.0) / reference - 1.0);
    const double order  = std::log2(coarse / fine);
    if (MPICommunicator::getInstance()->isRoot())
        std::printf("c_D error: %.4f at 6, %.4f at 12 nodes per diameter, order %.2f\n", coarse, fine, order);
    EXPECT_LT(coarse, 0.10);
    EXPECT_LT(fine, 0.03);
    EXPECT_GT(order, 1.4);
}
