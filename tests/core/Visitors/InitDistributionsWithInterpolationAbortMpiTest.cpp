#include <gtest/gtest.h>
#include <mpi.h>

#include "BoundaryConditions/BCProcessor.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/CompressibleOffsetInterpolationProcessor.h"
#include "Visitors/InitDistributionsWithInterpolationGridVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"

// Registered as a test that must fail: in a pair sent from process 0 to process 1 the new block
// has no kernel on process 1; the job has to end with a non-zero status instead of leaving
// process 0 in its send.
TEST(InitDistributionsWithInterpolationAbortTest, aMissingKernelOnTheReceiverEndsTheWholeJob)
{
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    auto makeGrid = [rank](int owner) {
        auto grid = std::make_shared<Grid3D>();
        grid->setRank(rank);
        grid->setBlockNX(8, 8, 8);
        grid->setNX1(1);
        grid->setNX2(1);
        grid->setNX3(1);
        auto block = std::make_shared<Block3D>(0, 0, 0, 0);
        block->setRank(owner);
        grid->addBlock(block);
        return grid;
    };
    SPtr<Grid3D> oldGrid = makeGrid(0), newGrid = makeGrid(1);
    auto prototype = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    prototype->setBCProcessor(std::make_shared<BCProcessor>());
    SetKernelBlockVisitor kernels(prototype, 0.01, 1.0, 0.0);
    oldGrid->accept(kernels);

    InitDistributionsWithInterpolationGridVisitor visitor(
        oldGrid, std::make_shared<CompressibleOffsetInterpolationProcessor>(), 0.01);
    newGrid->accept(visitor);
    MPI_Barrier(MPI_COMM_WORLD);
    SUCCEED();
}
