#include <gtest/gtest.h>

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/MetisPartitioningGridVisitor.h"

// Partitioning fails on the root (level 1 between levels 0 and 2 holds no block). The other
// processes wait in the broadcast; the job must end with a non-zero status instead of hanging.
TEST(MetisPartitioningAbort, FailureOnTheRootEndsTheJob)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    SPtr<Grid3D> grid(new Grid3D(comm, 4, 4, 4, 2, 1, 1));
    grid->addBlock(SPtr<Block3D>(new Block3D(8, 0, 0, 2)));
    SPtr<Grid3DVisitor> visitor(
        new MetisPartitioningGridVisitor(comm, MetisPartitioningGridVisitor::LevelBased, 5, MetisPartitioner::KWAY));
    grid->accept(visitor);
    ADD_FAILURE() << "partitioning went on";
}
