// Steady flow around a cylinder in a square channel at Re 20 (Schäfer and Turek 1996, case 3D-1Z):
// channel 0.41 x 0.41 x 2.5 m along x1, cylinder of diameter 0.1 m across the channel along x3
// with its axis at x1 = 0.5, x2 = 0.2 (off the centre line), parabolic inflow of peak 0.45 m/s
// (mean 0.2 m/s), no-slip walls, fixed density at the outflow, nu = 1e-3 m^2/s, rho = 1 kg/m^3.
// Prints the drag and lift coefficients and the pressure difference across the cylinder beside
// the benchmark's bands.
//
//   mpiexec -n 4 dfg_cylinder [--resolution N] [--time T] [--steps S] [--refine]
//
// N nodes across the cylinder (default 10), T seconds of flow (default 8), or S time steps;
// --refine adds one level of half the spacing around the cylinder.

#include <mpi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <muParser.h>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCFunction.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/DensityBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/NonEqDensityBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAdapter.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "CoProcessors/CoProcessor.h"
#include "CoProcessors/ForceCalculator.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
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
#include "Visitors/RefineCrossAndInsideGbObjectHelper.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "Visitors/SetUndefinedNodesBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbTuple.h"
#include "basics/utilities/Vector3D.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbCylinder3D.h"

namespace
{
// the benchmark in world units
const double H = 0.41, L = 2.5, D = 0.1, cx = 0.5, cy = 0.2;
const double uMax = 0.45, uMean = 0.2, nu = 1e-3;

struct Options {
    int resolution = 10; // nodes across the cylinder on level 0
    double time    = 8.0;
    int steps      = 0; // 0: from time
    bool refine    = false;
};

Options parseOptions(int argc, char *argv[])
{
    Options o;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--resolution" && hasValue)
            o.resolution = std::atoi(argv[++i]);
        else if (a == "--time" && hasValue)
            o.time = std::atof(argv[++i]);
        else if (a == "--steps" && hasValue)
            o.steps = std::atoi(argv[++i]);
        else if (a == "--refine")
            o.refine = true;
        else
            throw UbException(UB_EXARGS,
                              "unknown option " + a + " (use --resolution N, --time T, --steps S, --refine)");
    }
    if (o.resolution < 2) throw UbException(UB_EXARGS, "--resolution must be at least 2");
    if (o.steps < 0 || !(o.time > 0.0)) throw UbException(UB_EXARGS, "--steps and --time must be positive");
    return o;
}

//! Lattice values: spacing dx, peak inflow velocity uLB (0.06 in lattice units at every
//! resolution: acoustic scaling), the time step and the viscosity that follow.
struct Lattice {
    double dx, uLB, dt, nuLB;
};

Lattice lattice(const Options &o)
{
    Lattice l;
    l.dx   = D / o.resolution;
    l.uLB  = 0.06;
    l.dt   = l.dx * l.uLB / uMax;
    l.nuLB = nu * l.dt / (l.dx * l.dx);
    return l;
}

//! Density deviation at a world point, linear between the fluid nodes of the finest block of this
//! process around it (NaN when none of them is here); the sum over processes picks the owner.
double densityAt(Grid3D &grid, int rank, double x1, double x2, double x3)
{
    for (int level = grid.getFinestInitializedLevel(); level >= grid.getCoarsestInitializedLevel(); level--) {
        const UbTupleInt3 b = grid.getBlockIndexes(x1, x2, x3, level);
        SPtr<Block3D> block = grid.getBlock(val<1>(b), val<2>(b), val<3>(b), level);
        if (!block || !block->isActive() || block->liesUnderFinerBlocks()) continue;
        if (block->getRank() != rank) return std::nan("");
        SPtr<DistributionArray3D> f = block->getKernel()->getDataSet()->getFdistributions();
        SPtr<BCArray3D> codes       = block->getKernel()->getBCProcessor()->getBCArray();
        const double dx             = grid.getDeltaX(block);
        const Vector3D origin       = grid.getNodeCoordinates(block, 0, 0, 0);
        const double p[3]           = { (x1 - origin[0]) / dx, (x2 - origin[1]) / dx, (x3 - origin[2]) / dx };
        int i[3];
        double w[3];
        for (int a = 0; a < 3; a++) {
            i[a] = (int)std::floor(p[a]);
            w[a] = p[a] - i[a];
        }
        double sum = 0.0, weights = 0.0;
        for (int c = 0; c < 8; c++) {
            const int n[3] = { i[0] + (c & 1), i[1] + ((c >> 1) & 1), i[2] + ((c >> 2) & 1) };
            if (codes->isSolid(n[0], n[1], n[2]) || codes->isUndefined(n[0], n[1], n[2])) continue;
            const double weight = ((c & 1) ? w[0] : 1.0 - w[0]) * (((c >> 1) & 1) ? w[1] : 1.0 - w[1]) *
                                  (((c >> 2) & 1) ? w[2] : 1.0 - w[2]);
            LBMReal values[27], drho, vx1, vx2, vx3;
            f->getDistribution(values, n[0], n[1], n[2]);
            D3Q27System::calcCompMacroscopicValues(values, drho, vx1, vx2, vx3);
            sum += weight * drho;
            weights += weight;
        }
        return weights > 0.0 ? sum / weights : std::nan("");
    }
    return std::nan("");
}

//! Drag and lift coefficients from the force on the cylinder, the pressure difference between
//! the points in front of and behind it; the root prints them at due steps.
class BenchmarkValues final : public CoProcessor
{
public:
    BenchmarkValues(SPtr<Grid3D> g, SPtr<UbScheduler> s, SPtr<D3Q27Interactor> c, const Lattice &lattice)
        : CoProcessor(g, s), cylinder(c), l(lattice), comm(MPICommunicator::getInstance())
    {}

    void process(double step) override
    {
        if (dueAt(step)) measure(step);
    }
    //! the pressure probes read ghost nodes
    bool readsGhostLayersAt(double step) override { return dueAt(step); }

    //! collective
    void measure(double step)
    {
        ForceCalculator forces(comm);
        forces.calculateForces({ cylinder });
        const Vector3D F = forces.getGlobalForces();
        // lattice units: rho = 1, mean velocity 4/9 uLB, lengths in spacings
        const double uMeanLB = l.uLB * uMean / uMax;
        const double scale   = 2.0 / (uMeanLB * uMeanLB * (D / l.dx) * (H / l.dx));
        cD                   = F[0] * scale;
        cL                   = F[1] * scale;

        const int rank  = comm->getProcessID();
        double mine[2]  = { densityAt(*grid, rank, cx - D / 2.0, cy, H / 2.0),
                            densityAt(*grid, rank, cx + D / 2.0, cy, H / 2.0) };
        double found[2] = { 0.0, 0.0 };
        for (double &v : mine) v = std::isnan(v) ? 0.0 : v;
        MPI_Allreduce(mine, found, 2, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
        const double c = l.dx / l.dt; // lattice to world velocity
        dp             = (found[0] - found[1]) / 3.0 * c * c;

        if (comm->isRoot())
            std::printf("t = %7.3f s (step %6d): c_D = %.4f  c_L = %.5f  dp = %.4f Pa\n", step * l.dt, (int)step, cD,
                        cL, dp);
    }

    double cD = 0.0, cL = 0.0, dp = 0.0;

private:
    SPtr<D3Q27Interactor> cylinder;
    Lattice l;
    SPtr<Communicator> comm;
};

void run(const Options &o)
{
    // 1. lattice values
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const bool root         = comm->isRoot();
    const Lattice l         = lattice(o);
    const int steps         = o.steps > 0 ? o.steps : (int)std::ceil(o.time / l.dt);

    // 2. the grid: spacing, nodes per block (three blocks across the channel), no periodic axis
    const int across = (int)std::ceil(H / l.dx / 3.0 - 1e-9);
    const int along  = (int)std::ceil(L / l.dx / 10.0 - 1e-9);
    SPtr<Grid3D> grid(new Grid3D(comm));
    grid->setDeltaX(l.dx);
    grid->setBlockNX(along, across, across);
    grid->setPeriodicX1(false);
    grid->setPeriodicX2(false);
    grid->setPeriodicX3(false);

    // 3. geometry and blocks over the domain box
    SPtr<GbObject3D> domain(new GbCuboid3D(0.0, 0.0, 0.0, L, H, H));
    GenBlocksGridVisitor genBlocks(domain);
    grid->accept(genBlocks);
    const double e = (along + across) * l.dx; // the outer objects reach past the blocks
    SPtr<GbObject3D> cylinderGeo(new GbCylinder3D(cx, cy, -e, cx, cy, H + e, D / 2.0));
    SPtr<GbObject3D> walls[4] = { SPtr<GbObject3D>(new GbCuboid3D(-e, -e, -e, L + e, 0.0, H + e)),
                                  SPtr<GbObject3D>(new GbCuboid3D(-e, H, -e, L + e, H + e, H + e)),
                                  SPtr<GbObject3D>(new GbCuboid3D(-e, -e, -e, L + e, H + e, 0.0)),
                                  SPtr<GbObject3D>(new GbCuboid3D(-e, -e, H, L + e, H + e, H + e)) };
    SPtr<GbObject3D> inflowGeo(new GbCuboid3D(-e, -e, -e, 0.0, H + e, H + e));
    SPtr<GbObject3D> outflowGeo(new GbCuboid3D(L, -e, -e, L + e, H + e, H + e));

    // 4. refinement: the blocks around the cylinder one level finer
    if (o.refine) {
        RefineCrossAndInsideGbObjectHelper refineHelper(grid, 1, comm);
        refineHelper.addGbObject(SPtr<GbObject3D>(new GbCuboid3D(cx - D, cy - D, -e, cx + 2.0 * D, cy + D, H + e)), 1);
        refineHelper.refine();
    }

    // 5. boundary conditions: adapters with their algorithms
    SPtr<BCAdapter> noSlip(new NoSlipBCAdapter());
    noSlip->attachAlgorithm(SPtr<BCAlgorithm>(new NoSlipBCAlgorithm()));
    mu::Parser inflowProfile;
    inflowProfile.SetExpr("16*u*x2*x3*(h-x2)*(h-x3)/h^4");
    inflowProfile.DefineConst("u", l.uLB);
    inflowProfile.DefineConst("h", H);
    SPtr<BCAdapter> inflow(new VelocityBCAdapter(true, false, false, inflowProfile, 0.0, BCFunction::INFCONST));
    inflow->attachAlgorithm(SPtr<BCAlgorithm>(new VelocityBCAlgorithm()));
    SPtr<BCAdapter> outflow(new DensityBCAdapter(0.0, 0.0, BCFunction::INFCONST));
    outflow->attachAlgorithm(SPtr<BCAlgorithm>(new NonEqDensityBCAlgorithm()));

    // 6. interactors: an object, the grid, its adapter; solid inside the object
    SPtr<D3Q27Interactor> cylinder(new D3Q27Interactor(cylinderGeo, grid, noSlip, Interactor3D::SOLID));
    std::vector<SPtr<D3Q27Interactor>> interactors = { cylinder };
    for (const SPtr<GbObject3D> &wall : walls)
        interactors.push_back(SPtr<D3Q27Interactor>(new D3Q27Interactor(wall, grid, noSlip, Interactor3D::SOLID)));
    interactors.push_back(SPtr<D3Q27Interactor>(new D3Q27Interactor(inflowGeo, grid, inflow, Interactor3D::SOLID)));
    interactors.push_back(SPtr<D3Q27Interactor>(new D3Q27Interactor(outflowGeo, grid, outflow, Interactor3D::SOLID)));

    // 7. partition, remove the solid blocks, select the boundary blocks
    SPtr<Grid3DVisitor> metis(new MetisPartitioningGridVisitor(comm, MetisPartitioningGridVisitor::LevelBased,
                                                               D3Q27System::B, MetisPartitioner::KWAY, false, 0));
    InteractorsHelper intHelper(grid, metis, true);
    for (const SPtr<D3Q27Interactor> &i : interactors) intHelper.addInteractor(i);
    intHelper.selectBlocks();

    // 8. kernels: a prototype with its boundary processor, cloned into every block
    SPtr<CompressibleCumulant4thOrderViscosityLBMKernel> kernel(new CompressibleCumulant4thOrderViscosityLBMKernel());
    kernel->setBCProcessor(SPtr<BCProcessor>(new BCProcessor()));
    kernel->setBulkViscosity(3700.0 * l.nuLB);
    SetKernelBlockVisitor kernelVisitor(kernel, l.nuLB, 1e12, 0.0);
    grid->accept(kernelVisitor);

    // 9. refined grids: the nodes under finer blocks are not computed
    if (o.refine) {
        SetUndefinedNodesBlockVisitor undefNodes;
        grid->accept(undefNodes);
    }

    // 10. the interactors set their boundary records
    intHelper.setBC();

    // 11. the boundary algorithms of the adapters join the blocks
    BoundaryConditionsBlockVisitor bcVisitor;
    bcVisitor.addBC(noSlip);
    bcVisitor.addBC(inflow);
    bcVisitor.addBC(outflow);
    grid->accept(bcVisitor);

    // 12. initial distributions: the inflow profile everywhere
    InitDistributionsBlockVisitor init;
    init.setVx1(inflowProfile);
    grid->accept(init);

    // 13. connectors between blocks, with interpolation between levels
    SPtr<CompressibleOffsetMomentsInterpolationProcessor> iProcessor(
        new CompressibleOffsetMomentsInterpolationProcessor());
    iProcessor->setBulkViscosity(l.nuLB, 3700.0 * l.nuLB);
    SetConnectorsBlockVisitor connectors(comm, true, D3Q27System::FENDDIR + 1, l.nuLB, iProcessor);
    grid->accept(connectors);

    // 14. co-processors and 15. the time loop
    const int every = std::max(1, steps / 16);
    SPtr<BenchmarkValues> values(
        new BenchmarkValues(grid, SPtr<UbScheduler>(new UbScheduler(every, every)), cylinder, l));
    if (root)
        std::printf("DFG 3D-1Z, Re 20: %d nodes across the cylinder%s, dx = %g m, dt = %g s, tau = %.4f, %d steps\n",
                    o.resolution, o.refine ? " (one refined level around it)" : "", l.dx, l.dt, 3.0 * l.nuLB + 0.5,
                    steps);
    BasicCalculator calculator(grid, SPtr<UbScheduler>(new UbScheduler(every, every)), steps);
    calculator.addCoProcessor(values);
    calculator.calculate();
    values->measure(steps);

    if (root) {
        std::printf("c_D = %.4f   band [6.05, 6.25], reference 6.185\n", values->cD);
        std::printf("c_L = %.5f  band [0.008, 0.010]\n", values->cL);
        std::printf("dp  = %.4f   band [0.165, 0.175] Pa\n", values->dp);
    }
}
} // namespace

int main(int argc, char *argv[])
{
    SPtr<Communicator> comm    = MPICommunicator::getInstance();
    const auto toStandardError = [](const std::string &text) { std::cerr << text << std::endl; };
    try {
        try {
            run(parseOptions(argc, argv));
        } catch (...) {
            Parallel::abortOnFailure(std::current_exception(), toStandardError, comm.get());
        }
    } catch (...) {
        toStandardError(Parallel::failureText(std::current_exception()));
        return 1;
    }
    return 0;
}
