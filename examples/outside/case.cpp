// A periodic box of two blocks at rest: kernels, initial distributions, connectors and ten steps.
#include <cstdio>
#include <memory>

#include "BoundaryConditions/BCProcessor.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/D3Q27System.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/InitDistributionsBlockVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbScheduler.h"
#include "numerics/geometry3d/GbCuboid3D.h"

// The grid goes through the visitors in a fixed sequence: blocks first, then kernels, starting
// values and connectors, and only then the calculator, because the later stages work on the blocks
// that the first visitor creates.
int main()
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    auto grid               = std::make_shared<Grid3D>(comm);
    grid->setDeltaX(1.0);
    grid->setBlockNX(8, 8, 8);
    grid->setPeriodicX1(true);
    grid->setPeriodicX2(true);
    grid->setPeriodicX3(true);
    // With spacing 1.0 and 8 nodes per block in each direction, the 16 x 8 x 8 cuboid is covered
    // by 16 / 8 = 2 blocks along x1 and one each along x2 and x3.
    GenBlocksGridVisitor blocks(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 16.0, 8.0, 8.0));
    grid->accept(blocks);

    auto kernel = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    kernel->setBCProcessor(std::make_shared<BCProcessor>());
    SetKernelBlockVisitor kernels(kernel, 0.01, 1e12, 0.0);
    grid->accept(kernels);
    InitDistributionsBlockVisitor init;
    // Has to be set before the visitor runs; the starting velocity along x1 is 0.01, not zero.
    init.setVx1(0.01);
    grid->accept(init);
    SetConnectorsBlockVisitor connectors(comm, true, D3Q27System::FENDDIR + 1, 0.01,
                                         std::make_shared<CompressibleOffsetMomentsInterpolationProcessor>());
    grid->accept(connectors);

    BasicCalculator calculator(grid, std::make_shared<UbScheduler>(10, 10), 10);
    calculator.calculate();
    // The step count in this text is a literal and has to be kept equal to the calculator's last
    // argument by hand.
    std::printf("outside case: %d blocks, 10 steps\n", grid->getNumberOfBlocks());
    return 0;
}
