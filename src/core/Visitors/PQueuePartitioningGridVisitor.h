#pragma once

#include "Grid/Grid3DVisitor.h"
#include "PointerDefinitions.h"

class Grid3D;

//! Divides the blocks of this process into parts of about equal work without a graph
//! partitioner: a block weighs its local connectors times 2^level, and the priority-queue
//! decomposition deals the blocks, heaviest first, to the lightest part. Writes only the
//! blocks' part numbers (0 the lightest part); sends no message.
class PQueuePartitioningGridVisitor final : public Grid3DVisitor
{
public:
    explicit PQueuePartitioningGridVisitor(int numOfParts);
    ~PQueuePartitioningGridVisitor() override = default;

    void visit(SPtr<Grid3D> grid) override;

private:
    int numOfParts;
};
