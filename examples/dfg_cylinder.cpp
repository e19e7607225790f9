// Steady flow around a cylinder in a channel at Re 20 (Schäfer and Turek 1996). Case 3D-1Z:
// channel 0.41 x 0.41 x 2.5 m along x1, cylinder of diameter 0.1 m across the channel along x3
// with its axis at x1 = 0.5, x2 = 0.2 (off the centre line), parabolic inflow of peak 0.45 m/s
// (mean 0.2 m/s), no-slip walls, fixed density at the outflow, nu = 1e-3 m^2/s, rho = 1 kg/m^3.
// Case 2D-1 (--slab): channel 0.41 x 2.2 m, axis at x1 = x2 = 0.2, parabolic inflow of peak
// 0.3 m/s (mean 0.2 m/s), in a slab a few nodes thick, periodic along x3.
// Prints the drag and lift coefficients and the pressure difference across the cylinder beside
// the benchmark's bands.
//
//   mpiexec -n 4 dfg_cylinder [--resolution N] [--time T] [--steps S] [--refine] [--slab Z]
//                             [--umax U] [--bulk B] [--ramp R]
//
// N nodes across the cylinder (default 10), T seconds of flow (default 8), or S time steps;
// --refine adds one level of half the spacing around the cylinder, from the inflow to two
// diameters behind it; --slab Z the 2D case with Z nodes along x3; U the peak inflow velocity in
// lattice units (default 0.025); B the bulk viscosity over the shear viscosity (default 10, 0: the
// bulk rate 1); R seconds over which the inflow rises smoothly from rest (default three periods of
// the channel's slowest acoustic mode, 0: the inflow profile everywhere from the start).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <muParser.h>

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
#include "CoProcessors/IntegrateValuesHelper.h"
#include "CoProcessors/TimeDependentBCCoProcessor.h"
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
#include "basics/utilities/Vector3D.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbCylinder3D.h"

#include "SurfaceDensity.h"

namespace
{
// the benchmark in world units
const double H = 0.41, D = 0.1, cy = 0.2, uMean = 0.2, nu = 1e-3;

struct Options {
    int resolution = 10; // nodes across the cylinder on level 0
    double time    = 8.0;
    int steps      = 0; // 0: from time
    bool refine    = false;
    int slab       = 0; // nodes along x3 of the 2D case, 0: the 3D case
    double uLB     = 0.025;
    double bulk    = 10.0; // bulk viscosity over the shear viscosity, 0: the bulk rate 1
    double ramp    = -1.0; // seconds of the smooth start from rest, 0: the profile everywhere at once,
                           // -1: three acoustic periods
};

//! The case's lengths, peak inflow velocity and benchmark bands.
struct Case {
    double L, cx, uMax;
    const char *name, *cDBand, *cLBand, *dpBand;
};

Case benchmark(const Options &o)
{
    if (o.slab > 0)
        return { 2.2, 0.2, 0.3, "2D-1", "[5.57, 5.59], reference 5.5795", "[0.0104, 0.0110]", "[0.1172, 0.1176]" };
    return { 2.5, 0.5, 0.45, "3D-1Z", "[6.05, 6.25], reference 6.185", "[0.008, 0.010]", "[0.165, 0.175]" };
}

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
        else if (a == "--slab" && hasValue)
            o.slab = std::atoi(argv[++i]);
        else if (a == "--umax" && hasValue)
            o.uLB = std::atof(argv[++i]);
        else if (a == "--bulk" && hasValue)
            o.bulk = std::atof(argv[++i]);
        else if (a == "--ramp" && hasValue) {
            o.ramp = std::atof(argv[++i]);
            if (!(o.ramp >= 0.0)) throw UbException(UB_EXARGS, "--ramp must not be negative");
        } else
            throw UbException(
                UB_EXARGS,
                "unknown option " + a +
                    " (use --resolution N, --time T, --steps S, --refine, --slab Z, --umax U, --bulk B, --ramp R)");
    }
    if (o.resolution < 2) throw UbException(UB_EXARGS, "--resolution must be at least 2");
    if (o.slab < 0 || !(o.uLB > 0.0 && o.uLB < 0.3))
        throw UbException(UB_EXARGS, "--slab must not be negative, --umax within (0, 0.3)");
    if (o.steps < 0 || !(o.time > 0.0)) throw UbException(UB_EXARGS, "--steps and --time must be positive");
    if (!(o.bulk >= 0.0)) throw UbException(UB_EXARGS, "--bulk must not be negative");
    return o;
}

//! Lattice values: spacing dx, peak inflow velocity uLB (the same in lattice units at every
//! resolution: acoustic scaling), the time step and the viscosity that follow, the mean inflow
//! velocity and the cylinder's length in lattice units.
struct Lattice {
    double dx, uLB, dt, nuLB, uMeanLB, lengthLB;
};

Lattice lattice(const Options &o, const Case &c)
{
    Lattice l;
    l.dx       = D / o.resolution;
    l.uLB      = o.uLB;
    l.dt       = l.dx * l.uLB / c.uMax;
    l.nuLB     = nu * l.dt / (l.dx * l.dx);
    l.uMeanLB  = l.uLB * uMean / c.uMax;
    l.lengthLB = o.slab > 0 ? o.slab : H / l.dx;
    return l;
}

//! Drag and lift coefficients from the force on the cylinder, the pressure difference between
//! the points in front of and behind it; the root prints them at due steps.
class BenchmarkValues final : public CoProcessor
{
public:
    BenchmarkValues(SPtr<Grid3D> g, SPtr<UbScheduler> s, SPtr<D3Q27Interactor> c, const Lattice &lattice,
                    const Case &benchmark, double probeX3)
        : CoProcessor(g, s), cylinder(c), l(lattice), b(benchmark), z(probeX3), comm(MPICommunicator::getInstance())
    {
        const double x = 0.5 * b.cx;
        inlet.reset(new IntegrateValuesHelper(g, comm, x, 0.0, 0.0, x + l.dx, H, 2.0 * z));
        around.reset(new IntegrateValuesHelper(g, comm, b.cx - D, cy - D, 0.0, b.cx + D, cy + D, 2.0 * z));
    }

    void process(double step) override
    {
        if (dueAt(step)) measure(step);
    }
    //! the force reads the neighbours of boundary nodes, also in the ghost layers
    bool readsGhostLayersAt(double step) override { return dueAt(step); }

    //! collective
    void measure(double step)
    {
        ForceCalculator forces(comm);
        forces.calculateForces({ cylinder });
        const Vector3D F = forces.getGlobalForces();
        // lattice units: rho = 1, lengths in spacings
        const double scale = 2.0 / (l.uMeanLB * l.uMeanLB * (D / l.dx) * l.lengthLB);
        cD                 = F[0] * scale;
        cL                 = F[1] * scale;

        // the pressure at the front and back points of the surface from the densities next to them
        const double front[3] = { b.cx - D / 2.0, cy, z }, back[3] = { b.cx + D / 2.0, cy, z };
        const double rhoFront = surface_density::atWall(*grid, *comm, front, -1);
        const double rhoBack  = surface_density::atWall(*grid, *comm, back, 1);
        const double c        = l.dx / l.dt; // lattice to world velocity
        dp                    = (rhoFront - rhoBack) / 3.0 * c * c;

        // mean inflow velocity on a plane upstream and mean density around the cylinder
        inlet->calculateMQ();
        around->calculateMQ();
        if (comm->isRoot())
            std::printf("t = %7.3f s (step %6d): c_D = %.4f  c_L = %.5f  dp = %.4f Pa  u_in/u_mean = %.5f  "
                        "rho_cyl-1 = %.5f\n",
                        step * l.dt, (int)step, cD, cL, dp, inlet->getVx1Sum() / inlet->getVolumeSum() / l.uMeanLB,
                        around->getRhoSum() / around->getVolumeSum());
    }

    double cD = 0.0, cL = 0.0, dp = 0.0;

private:
    SPtr<D3Q27Interactor> cylinder;
    Lattice l;
    Case b;
    double z;
    SPtr<Communicator> comm;
    SPtr<IntegrateValuesHelper> inlet, around;
};

void run(const Options &o)
{
    // 1. lattice values
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const bool root         = comm->isRoot();
    const Case c            = benchmark(o);
    const Lattice l         = lattice(o, c);
    const int steps         = o.steps > 0 ? o.steps : (int)std::ceil(o.time / l.dt);
    const double L = c.L, cx = c.cx;

    // 2. the grid: spacing, nodes per block (three blocks across the channel, the slab in one block
    // periodic along x3)
    const int across = (int)std::ceil(H / l.dx / 3.0 - 1e-9);
    const int along  = (int)std::ceil(L / l.dx / 10.0 - 1e-9);
    const bool slab  = o.slab > 0;
    const double Z   = slab ? o.slab * l.dx : H; // extent along x3
    SPtr<Grid3D> grid(new Grid3D(comm));
    grid->setDeltaX(l.dx);
    grid->setBlockNX(along, across, slab ? o.slab : across);
    grid->setPeriodicX1(false);
    grid->setPeriodicX2(false);
    grid->setPeriodicX3(slab);

    // 3. geometry and blocks over the domain box
    SPtr<GbObject3D> domain(new GbCuboid3D(0.0, 0.0, 0.0, L, H, Z));
    GenBlocksGridVisitor genBlocks(domain);
    grid->accept(genBlocks);
    const double e = (along + across) * l.dx; // the outer objects reach past the blocks
    SPtr<GbObject3D> cylinderGeo(new GbCylinder3D(cx, cy, -e, cx, cy, Z + e, D / 2.0));
    std::vector<SPtr<GbObject3D>> walls = { SPtr<GbObject3D>(new GbCuboid3D(-e, -e, -e, L + e, 0.0, Z + e)),
                                            SPtr<GbObject3D>(new GbCuboid3D(-e, H, -e, L + e, H + e, Z + e)) };
    if (!slab) {
        walls.push_back(SPtr<GbObject3D>(new GbCuboid3D(-e, -e, -e, L + e, H + e, 0.0)));
        walls.push_back(SPtr<GbObject3D>(new GbCuboid3D(-e, -e, H, L + e, H + e, H + e)));
    }
    SPtr<GbObject3D> inflowGeo(new GbCuboid3D(-e, -e, -e, 0.0, H + e, Z + e));
    SPtr<GbObject3D> outflowGeo(new GbCuboid3D(L, -e, -e, L + e, H + e, Z + e));

    // 4. refinement: the blocks around the cylinder one level finer, from the inflow on (with the
    // interface between, the drag of 3D-1Z stays 0.3 % above that of one level at the finer spacing)
    if (o.refine) {
        RefineCrossAndInsideGbObjectHelper refineHelper(grid, 1, comm);
        refineHelper.addGbObject(SPtr<GbObject3D>(new GbCuboid3D(-e, cy - D, -e, cx + 2.0 * D, cy + D, Z + e)), 1);
        refineHelper.refine();
    }

    // 5. boundary conditions: adapters with their algorithms
    SPtr<BCAdapter> noSlip(new NoSlipBCAdapter());
    noSlip->attachAlgorithm(SPtr<BCAlgorithm>(new NoSlipBCAlgorithm()));
    const std::string profile = slab ? "4*u*x2*(h-x2)/h^2" : "16*u*x2*x3*(h-x2)*(h-x3)/h^4";
    mu::Parser inflowProfile;
    inflowProfile.SetExpr(profile);
    inflowProfile.DefineConst("u", l.uLB);
    inflowProfile.DefineConst("h", H);
    // the smooth start: the profile times the integral of a Blackman window, rising from 0 to 1
    // over rampSteps (t counts steps). At periods of a third of the ramp and shorter its spectrum
    // stays below 1.3e-3 of a sudden start's, so a ramp of three periods hardly excites the
    // channel's acoustic modes (velocity inlet, density outlet: a quarter wave of period 4 L / c_s
    // and its odd multiples), which little but the walls damps at a low bulk viscosity.
    const double period = 4.0 * L * std::sqrt(3.0) * l.dt / l.dx;
    const int rampSteps = (int)std::ceil((o.ramp < 0.0 ? 3.0 * period : o.ramp) / l.dt);
    mu::Parser inflowVelocity(inflowProfile);
    if (rampSteps > 0) {
        inflowVelocity.SetExpr(profile +
                               "*(t<r ? (0.42*t/r - sin(2*_pi*t/r)/(4*_pi) + 0.02*sin(4*_pi*t/r)/_pi)/0.42 : 1)");
        inflowVelocity.DefineConst("r", rampSteps);
    }
    SPtr<BCAdapter> inflow(new VelocityBCAdapter(true, false, false, inflowVelocity, 0.0,
                                                 rampSteps > 0 ? BCFunction::INFTIMEDEPENDENT : BCFunction::INFCONST));
    inflow->attachAlgorithm(SPtr<BCAlgorithm>(new VelocityBCAlgorithm()));
    SPtr<BCAdapter> outflow(new DensityBCAdapter(0.0, 0.0, BCFunction::INFCONST));
    outflow->attachAlgorithm(SPtr<BCAlgorithm>(new NonEqDensityBCAlgorithm()));

    // 6. interactors: an object, the grid, its adapter; solid inside the object
    SPtr<D3Q27Interactor> cylinder(new D3Q27Interactor(cylinderGeo, grid, noSlip, Interactor3D::SOLID));
    std::vector<SPtr<D3Q27Interactor>> interactors = { cylinder };
    for (const SPtr<GbObject3D> &wall : walls)
        interactors.push_back(SPtr<D3Q27Interactor>(new D3Q27Interactor(wall, grid, noSlip, Interactor3D::SOLID)));
    SPtr<D3Q27Interactor> inlet(new D3Q27Interactor(inflowGeo, grid, inflow, Interactor3D::SOLID));
    interactors.push_back(inlet);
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
    kernel->setBulkViscosity(o.bulk * l.nuLB);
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

    // 12. initial distributions: at rest with the smooth start, else the inflow profile everywhere
    InitDistributionsBlockVisitor init;
    if (rampSteps == 0) init.setVx1(inflowProfile);
    grid->accept(init);

    // 13. connectors between blocks, with interpolation between levels
    SPtr<CompressibleOffsetMomentsInterpolationProcessor> iProcessor(
        new CompressibleOffsetMomentsInterpolationProcessor());
    iProcessor->setBulkViscosity(l.nuLB, o.bulk * l.nuLB);
    SetConnectorsBlockVisitor connectors(comm, true, D3Q27System::FENDDIR + 1, l.nuLB, iProcessor);
    grid->accept(connectors);

    // 14. co-processors and 15. the time loop
    const int every = std::max(1, steps / 16);
    SPtr<BenchmarkValues> values(
        new BenchmarkValues(grid, SPtr<UbScheduler>(new UbScheduler(every, every)), cylinder, l, c, Z / 2.0));
    if (root)
        std::printf("DFG %s, Re 20: %d nodes across the cylinder%s, u_max = %g, dx = %g m, dt = %g s, tau = %.4f, "
                    "bulk viscosity %g nu, start ramped over %g s, %d steps\n",
                    c.name, o.resolution, o.refine ? " (one refined level around it)" : "", l.uLB, l.dx, l.dt,
                    3.0 * l.nuLB + 0.5, o.bulk, rampSteps * l.dt, steps);
    BasicCalculator calculator(grid, SPtr<UbScheduler>(new UbScheduler(every, every)), steps);
    if (rampSteps > 0) {
        // the inflow's velocities follow the ramp every step until it ends
        SPtr<TimeDependentBCCoProcessor> ramp(
            new TimeDependentBCCoProcessor(grid, SPtr<UbScheduler>(new UbScheduler(1, 0, rampSteps))));
        ramp->addInteractor(inlet);
        calculator.addCoProcessor(ramp);
    }
    calculator.addCoProcessor(values);
    calculator.calculate();
    values->measure(steps);

    if (root) {
        std::printf("c_D = %.4f   band %s\n", values->cD, c.cDBand);
        std::printf("c_L = %.5f  band %s\n", values->cL, c.cLBand);
        std::printf("dp  = %.4f   band %s Pa\n", values->dp, c.dpBand);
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
