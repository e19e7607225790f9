// A box standing on the floor of a channel, in lattice units: the channel 96 x 32 spacings
// along x1 and x2 between no-slip walls, periodic along x3 (32 spacings); constant inflow
// velocity uLB at x1 = 0, fixed density at the outflow; the box 8 spacings wide and 12 high,
// 24 spacings behind the inflow. Prints the force on the box and its drag and lift coefficients
// (2F/(u^2 A), A the box's frontal area) every few hundred steps, and writes density and velocity
// for ParaView at the end. The start from a uniform velocity sends a pressure wave between inflow
// and outflow that decays over thousands of steps; the force normal to the floor, which takes the
// pressure on the box's top, swings with it.
//
//   mpiexec -n 2 channel_box [--steps S] [--re RE] [--output DIR]
//
// S steps (default 3000), Reynolds number RE of uLB and the box width (default 40), DIR the
// output directory (default out/channel_box).

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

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
#include "CoProcessors/WriteMacroscopicQuantitiesCoProcessor.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Grid3D.h"
#include "Interactors/D3Q27Interactor.h"
#include "Interactors/InteractorsHelper.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMUnitConverter.h"
#include "Parallel/FailurePolicy.h"
#include "Parallel/MPICommunicator.h"
#include "Parallel/MetisPartitioner.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/InitDistributionsBlockVisitor.h"
#include "Visitors/MetisPartitioningGridVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/Vector3D.h"
#include "basics/writer/WbWriterVtkXmlBinary.h"
#include "numerics/geometry3d/GbCuboid3D.h"

namespace
{
struct Options {
    int steps          = 3000;
    double Re          = 40.0;
    std::string output = "out/channel_box";
};

Options parseOptions(int argc, char *argv[])
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--steps")
            o.steps = std::atoi(argv[i + 1]);
        else if (a == "--re")
            o.Re = std::atof(argv[i + 1]);
        else if (a == "--output")
            o.output = argv[i + 1];
        else
            throw UbException(UB_EXARGS, "unknown option " + a + " (use --steps S, --re RE, --output DIR)");
    }
    if (argc % 2 == 0) throw UbException(UB_EXARGS, std::string("option ") + argv[argc - 1] + " without a value");
    if (o.steps < 1 || !(o.Re > 0.0)) throw UbException(UB_EXARGS, "--steps and --re must be positive");
    return o;
}

//! The force on the box and its coefficients, printed by the root.
class BoxForces final : public CoProcessor
{
public:
    BoxForces(SPtr<Grid3D> g, SPtr<UbScheduler> s, SPtr<D3Q27Interactor> b, double u, double area)
        : CoProcessor(g, s), box(b), scale(2.0 / (u * u * area)), comm(MPICommunicator::getInstance())
    {}

    void process(double step) override
    {
        if (!dueAt(step)) return;
        ForceCalculator forces(comm);
        forces.calculateForces({ box });
        const Vector3D F = forces.getGlobalForces();
        if (comm->isRoot())
            std::printf("step %6d: F = (%.5e, %.5e, %.5e)  c_D = %.4f  c_L = %.4f\n", (int)step, F[0], F[1], F[2],
                        F[0] * scale, F[1] * scale);
    }
    bool readsGhostLayersAt(double) override { return false; }

private:
    SPtr<D3Q27Interactor> box;
    double scale;
    SPtr<Communicator> comm;
};

void run(const Options &o)
{
    // 1. lattice values: spacing 1, inflow velocity uLB, the viscosity of Re
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const double L1 = 96.0, L2 = 32.0, L3 = 32.0, width = 8.0, height = 12.0, front = 24.0;
    const double uLB = 0.05, nuLB = uLB * width / o.Re;

    // 2. the grid: blocks of 16^3 nodes, periodic along x3
    SPtr<Grid3D> grid(new Grid3D(comm));
    grid->setDeltaX(1.0);
    grid->setBlockNX(16, 16, 16);
    grid->setPeriodicX1(false);
    grid->setPeriodicX2(false);
    grid->setPeriodicX3(true);

    // 3. geometry and the blocks of the domain box
    SPtr<GbObject3D> domain(new GbCuboid3D(0.0, 0.0, 0.0, L1, L2, L3));
    GenBlocksGridVisitor genBlocks(domain);
    grid->accept(genBlocks);
    const double e = 4.0;
    SPtr<GbObject3D> boxGeo(new GbCuboid3D(front, -e, 0.5 * (L3 - width), front + width, height, 0.5 * (L3 + width)));
    SPtr<GbObject3D> floor(new GbCuboid3D(-e, -e, -e, L1 + e, 0.0, L3 + e));
    SPtr<GbObject3D> ceiling(new GbCuboid3D(-e, L2, -e, L1 + e, L2 + e, L3 + e));
    SPtr<GbObject3D> inflowGeo(new GbCuboid3D(-e, -e, -e, 0.0, L2 + e, L3 + e));
    SPtr<GbObject3D> outflowGeo(new GbCuboid3D(L1, -e, -e, L1 + e, L2 + e, L3 + e));

    // 5. boundary conditions (no refinement, stage 4, here)
    SPtr<BCAdapter> noSlip(new NoSlipBCAdapter());
    noSlip->attachAlgorithm(SPtr<BCAlgorithm>(new NoSlipBCAlgorithm()));
    SPtr<BCAdapter> inflow(new VelocityBCAdapter(uLB, 0.0, BCFunction::INFCONST, 0.0, 0.0, BCFunction::INFCONST, 0.0,
                                                 0.0, BCFunction::INFCONST));
    inflow->attachAlgorithm(SPtr<BCAlgorithm>(new VelocityBCAlgorithm()));
    SPtr<BCAdapter> outflow(new DensityBCAdapter(0.0, 0.0, BCFunction::INFCONST));
    outflow->attachAlgorithm(SPtr<BCAlgorithm>(new NonEqDensityBCAlgorithm()));

    // 6. interactors; the box is added last so that its nodes take its adapter where it meets the floor
    SPtr<D3Q27Interactor> box(new D3Q27Interactor(boxGeo, grid, noSlip, Interactor3D::SOLID));
    std::vector<SPtr<D3Q27Interactor>> interactors = {
        SPtr<D3Q27Interactor>(new D3Q27Interactor(floor, grid, noSlip, Interactor3D::SOLID)),
        SPtr<D3Q27Interactor>(new D3Q27Interactor(ceiling, grid, noSlip, Interactor3D::SOLID)),
        SPtr<D3Q27Interactor>(new D3Q27Interactor(inflowGeo, grid, inflow, Interactor3D::SOLID)),
        SPtr<D3Q27Interactor>(new D3Q27Interactor(outflowGeo, grid, outflow, Interactor3D::SOLID)), box
    };

    // 7. partition and select the blocks
    SPtr<Grid3DVisitor> metis(new MetisPartitioningGridVisitor(comm, MetisPartitioningGridVisitor::LevelBased,
                                                               D3Q27System::B, MetisPartitioner::KWAY, false, 0));
    InteractorsHelper intHelper(grid, metis, true);
    for (const SPtr<D3Q27Interactor> &i : interactors) intHelper.addInteractor(i);
    intHelper.selectBlocks();

    // 8. kernels
    SPtr<LBMKernel> kernel(new CompressibleCumulant4thOrderViscosityLBMKernel());
    kernel->setBCProcessor(SPtr<BCProcessor>(new BCProcessor()));
    SetKernelBlockVisitor kernelVisitor(kernel, nuLB, 1e12, 0.0);
    grid->accept(kernelVisitor);

    // 10. boundary records, 11. boundary algorithms
    intHelper.setBC();
    BoundaryConditionsBlockVisitor bcVisitor;
    bcVisitor.addBC(noSlip);
    bcVisitor.addBC(inflow);
    bcVisitor.addBC(outflow);
    grid->accept(bcVisitor);

    // 12. initial distributions: the inflow velocity everywhere
    InitDistributionsBlockVisitor init;
    init.setVx1(uLB);
    grid->accept(init);

    // 13. connectors: one level, nothing reads whole ghost nodes but the output
    SPtr<CompressibleOffsetMomentsInterpolationProcessor> iProcessor(
        new CompressibleOffsetMomentsInterpolationProcessor());
    SetConnectorsBlockVisitor connectors(comm, false, D3Q27System::FENDDIR + 1, nuLB, iProcessor);
    grid->accept(connectors);

    // 14. co-processors: forces every 500 steps, the fields at the last step
    SPtr<UbScheduler> forceSchedule(new UbScheduler(500, 500));
    SPtr<UbScheduler> outputSchedule(new UbScheduler(o.steps, o.steps));
    SPtr<CoProcessor> forces(new BoxForces(grid, forceSchedule, box, uLB, width * height));
    SPtr<CoProcessor> output(
        new WriteMacroscopicQuantitiesCoProcessor(grid, outputSchedule, o.output, WbWriterVtkXmlBinary::getInstance(),
                                                  SPtr<LBMUnitConverter>(new LBMUnitConverter()), comm));

    // 15. the time loop
    if (comm->isRoot())
        std::printf("box in a channel: Re = %g, uLB = %g, tau = %.4f, %d steps\n", o.Re, uLB, 3.0 * nuLB + 0.5,
                    o.steps);
    BasicCalculator calculator(grid, outputSchedule, o.steps);
    calculator.addCoProcessor(forces);
    calculator.addCoProcessor(output);
    calculator.calculate();
    if (comm->isRoot()) std::printf("fields written below %s/mq\n", o.output.c_str());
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
