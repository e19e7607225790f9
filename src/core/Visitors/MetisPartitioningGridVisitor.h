#pragma once

#include <utility>
#include <vector>

#include "Grid/Grid3DVisitor.h"
#include "Parallel/MetisPartitioner.h"
#include "Parallel/WeightedPartitioning.h"
#include "PointerDefinitions.h"

class Block3D;
class Communicator;
class Grid3D;

//! Decides which process owns which block: the root builds a graph of the blocks (one per
//! level or one over all levels), partitions it with METIS and broadcasts the result; every
//! process writes the same ranks into its copy of the grid. Collective: every process calls
//! visit at the same point.
class MetisPartitioningGridVisitor : public Grid3DVisitor, public WeightedPartitioning
{
public:
    enum GraphType { LevelIntersected = 0, LevelBased = 1 };
    enum PartLevel { BUNDLE = 0, PROCESS = 1, THREAD = 2 };

    MetisPartitioningGridVisitor(SPtr<Communicator> comm, GraphType graphType, int numOfDirs,
                                 MetisPartitioner::PartType partType = MetisPartitioner::KWAY, bool threads = false,
                                 int numberOfThreads = 0);
    ~MetisPartitioningGridVisitor() override = default;

    void visit(SPtr<Grid3D> grid) override;

    void setNumberOfProcesses(int np) { numberOfProcesses = np; }
    //! Without a weight every block weighs the same (times 2^level in the graph over all levels).
    void setBlockWeight(BlockWeight weight) override { blockWeight = std::move(weight); }
    void clear();

    void collectData(SPtr<Grid3D> grid, int nofParts, PartLevel level);
    void distributePartitionData(SPtr<Grid3D> grid, PartLevel level);
    void buildMetisGraphLevelBased(SPtr<Grid3D> grid, int nofParts, PartLevel level);
    void buildMetisGraphLevelIntersected(SPtr<Grid3D> grid, int nofParts, PartLevel level);

    bool getPartitionCondition(SPtr<Block3D> block, PartLevel level) const;
    //! 100 for faces, 10 for edges, 1 for corners.
    static int getEdgeWeight(int dir);

    const std::vector<int> &getBlockIDs() const { return blockID; }
    const std::vector<int> &getParts() const { return parts; }

protected:
    //! Partitions one finished graph; the seam through which tests see the graphs.
    virtual void partition(MetisPartitioner &metis, int nofParts);

private:
    //! Adds an edge from the vertex under construction; repeated edges (periodic axes with
    //! one or two blocks) are merged by adding their weights.
    static void addEdge(MetisPartitioner &metis, idx_t vertexStart, idx_t neighbour, idx_t weight);
    idx_t vertexWeight(const SPtr<Block3D> &block) const;

    int numOfDirs;
    std::vector<int> blockID;
    std::vector<int> parts;
    SPtr<Communicator> comm;
    int bundleRoot{ 0 };
    int processRoot{ 0 };
    int bundleID{ 0 };
    int processID{ 0 };
    int numberOfBundles{ 1 };
    int numberOfThreads;
    bool threads;
    GraphType graphType;
    MetisPartitioner::PartType partType;
    int numberOfProcesses;
    BlockWeight blockWeight;
};
