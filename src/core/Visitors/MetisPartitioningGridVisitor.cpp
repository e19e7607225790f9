/*
 * Splits the blocks of a grid among bundles, then among the processes of each bundle, then among
 * threads, by handing METIS a weighted graph of neighbouring blocks. One root process builds the
 * bundle and process graphs and broadcasts the result; every process then writes it into its own
 * copy of the grid, while the thread split is computed locally. The stages must run in this order,
 * since each selects blocks by the marks the previous one left. Between graph building and
 * distribution the result lives in two parallel member vectors, block IDs and part numbers.
 */
#include "Visitors/MetisPartitioningGridVisitor.h"

#include <algorithm>
#include <exception>

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Parallel/Communicator.h"
#include "Parallel/FailurePolicy.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

// The communicator is used at once and must not be null. The value of dirs is the highest
// direction index, not a count: the loops run from 0 to dirs inclusive, so 17 visits 18
// directions.
MetisPartitioningGridVisitor::MetisPartitioningGridVisitor(SPtr<Communicator> communicator, GraphType graph, int dirs,
                                                           MetisPartitioner::PartType type, bool withThreads,
                                                           int nofThreads)
    : numOfDirs(dirs), comm(communicator), numberOfThreads(nofThreads), threads(withThreads), graphType(graph),
      partType(type)
{
    numberOfProcesses = comm->getNumberOfProcesses();
}

void MetisPartitioningGridVisitor::visit(SPtr<Grid3D> grid)
{
    UBLOG(logDEBUG1, "MetisPartitioningGridVisitor::visit() - start");
    // every process holds the same blocks, so all of them stop here together
    if (grid->getCoarsestInitializedLevel() < 0) throw UbException(UB_EXARGS, "grid has no blocks");
    clear();

    bundleRoot      = comm->getBundleRoot();
    bundleID        = comm->getBundleID();
    numberOfBundles = comm->getNumberOfBundles();
    processRoot     = comm->getProcessRoot();
    processID       = comm->getProcessID();

    const bool isPartitioningRoot = bundleID == bundleRoot && processID == processRoot;

    // An exception on the root must not leave the others waiting in the broadcast.
    auto onRoot = [&](auto &&work) {
        try {
            work();
        } catch (...) {
            Parallel::abortOnFailure(std::current_exception(), Parallel::FailureReport(), comm.get());
        }
    };

    // Bundles come first because the process stage reads each block's bundle, both to select
    // blocks and to compute ranks.
    if (numberOfBundles > 1) {
        if (isPartitioningRoot) onRoot([&] { collectData(grid, numberOfBundles, BUNDLE); });
        comm->broadcast(blockID);
        comm->broadcast(parts);
        distributePartitionData(grid, BUNDLE);
        clear();
    }

    if (numberOfProcesses > 1 && numberOfBundles > 0) {
        // Every process passes through this loop for every bundle, not just for its own, so the
        // broadcasts match up and all grid copies end with the same ranks.
        for (int b = 0; b < numberOfBundles; ++b) {
            if (isPartitioningRoot) {
                const int savedBundleID = bundleID;
                // getPartitionCondition() compares blocks with this member, so the root poses as a
                // member of bundle b while it collects. The own ID must be back before the thread
                // stage, which selects by it too.
                bundleID                = b;
                onRoot([&] { collectData(grid, numberOfProcesses, PROCESS); });
                bundleID = savedBundleID;
            }
            comm->broadcast(blockID);
            comm->broadcast(parts);
            distributePartitionData(grid, PROCESS);
        }
    }

    // One part: every block belongs to the one process, also blocks restored with the ranks
    // of a run on more processes.
    if (numberOfProcesses == 1 && numberOfBundles == 1) {
        for (auto &entry : grid->getBlockIDs()) {
            entry.second->setBundle(bundleID);
            entry.second->setRank(processRoot);
            entry.second->setPart(0);
        }
    }

    // Needs the final ranks, since only blocks of this process are selected. Nothing is broadcast:
    // blocks of other processes keep the part they had in this grid copy.
    if (threads && numberOfThreads > 1) {
        collectData(grid, numberOfThreads, THREAD);
        distributePartitionData(grid, THREAD);
    }
    UBLOG(logDEBUG1, "MetisPartitioningGridVisitor::visit() - end");
}

// The two vectors are matched by index, so they are emptied together.
void MetisPartitioningGridVisitor::clear()
{
    blockID.clear();
    parts.clear();
}

void MetisPartitioningGridVisitor::collectData(SPtr<Grid3D> grid, int nofParts, PartLevel level)
{
    clear();
    switch (graphType) {
        case LevelBased: buildMetisGraphLevelBased(grid, nofParts, level); break;
        case LevelIntersected: buildMetisGraphLevelIntersected(grid, nofParts, level); break;
        // Another graph type leaves both vectors empty, and the distribution then changes nothing.
        default: break;
    }
}

// Entry i of parts belongs to the block with ID blockID[i]; IDs unknown to this grid are skipped.
void MetisPartitioningGridVisitor::distributePartitionData(SPtr<Grid3D> grid, PartLevel level)
{
    for (size_t i = 0; i < parts.size(); ++i) {
        SPtr<Block3D> block = grid->getBlock(blockID[i]);
        if (!block) continue;
        switch (level) {
            case BUNDLE: block->setBundle(parts[i]); break;
            case PROCESS:
                if (numberOfBundles == 1) {
                    block->setRank(parts[i]);
                } else {
                    block->setLocalRank(parts[i]);
                    // With several bundles the part number counts only within the block's bundle,
                    // so the communicator translates the pair of bundle and part into the rank.
                    block->setRank(comm->getProcessID(block->getBundle(), parts[i]));
                }
                break;
            case THREAD: block->setPart(parts[i]); break;
        }
    }
}

// Partitions each level as a graph of its own, which balances the levels separately instead of
// only their sum. Edges between levels are not considered.
void MetisPartitioningGridVisitor::buildMetisGraphLevelBased(SPtr<Grid3D> grid, int nofParts, PartLevel level)
{
    const int minInitLevel = grid->getCoarsestInitializedLevel();
    const int maxInitLevel = grid->getFinestInitializedLevel();

    for (int l = minInitLevel; l <= maxInitLevel; ++l) {
        std::vector<SPtr<Block3D>> blockVector;
        grid->getBlocks(l, blockVector);
        if (blockVector.empty()) throw UbException(UB_EXARGS, "Blocks for decomposition don't exist!");

        std::vector<SPtr<Block3D>> selected;
        for (const SPtr<Block3D> &block : blockVector) {
            if (!getPartitionCondition(block, level)) continue;
            // The local ID is the vertex number in this level's graph and restarts at 0 on each
            // level. All IDs must be set before the edge loop below, which reads those of
            // neighbours.
            block->setLocalID(static_cast<int>(selected.size()));
            blockID.push_back(block->getGlobalID());
            selected.push_back(block);
        }
        if (selected.empty()) throw UbException(UB_EXARGS, "Blocks for decomposition don't exist!");

        MetisPartitioner metis;
        for (const SPtr<Block3D> &block : selected) {
            const idx_t vertexStart = static_cast<idx_t>(metis.adjncy.size());
            metis.xadj.push_back(vertexStart);
            metis.vwgt.push_back(vertexWeight(block));
            for (int dir = 0; dir <= numOfDirs; ++dir) {
                SPtr<Block3D> neighbour =
                    grid->getNeighborBlock(dir, block->getX1(), block->getX2(), block->getX3(), l);
                // A neighbour outside the selection has no vertex here and its local ID may be
                // left from another graph. A block that is its own neighbour, as periodicity can
                // cause, would give a self-loop.
                if (!neighbour || neighbour == block || !getPartitionCondition(neighbour, level)) continue;
                addEdge(metis, vertexStart, neighbour->getLocalID(), getEdgeWeight(dir));
            }
        }
        // Closing entry: the edges of vertex i lie in adjncy from xadj[i] up to, not including,
        // xadj[i + 1], so n vertices need n + 1 entries.
        metis.xadj.push_back(static_cast<idx_t>(metis.adjncy.size()));

        // Each undirected edge is stored once from either end, so an odd total proves that a
        // reverse entry is absent. An even total proves nothing.
        if (metis.adjncy.size() % 2 != 0)
            throw UbException(UB_EXARGS, "number of edges is odd - probable adjncy-vector doesn't contain all pairs "
                                         "(A->B) and (B->A)!!!");

        partition(metis, std::min(nofParts, grid->getNumberOfBlocks(l)));
        // Levels are appended in the order in which their IDs went into blockID, which keeps the
        // indices aligned.
        parts.insert(parts.end(), metis.part.begin(), metis.part.end());
    }
}

// Builds one graph over all levels, with edges between coarse and fine blocks as well, so a single
// partitioning weighs the whole load together.
void MetisPartitioningGridVisitor::buildMetisGraphLevelIntersected(SPtr<Grid3D> grid, int nofParts, PartLevel level)
{
    std::vector<SPtr<Block3D>> selected;
    for (const auto &entry : grid->getBlockIDs()) {
        const SPtr<Block3D> &block = entry.second;
        if (!block || !getPartitionCondition(block, level)) continue;
        // Vertex numbers run on across the levels here, because edges also join blocks of
        // different levels.
        block->setLocalID(static_cast<int>(selected.size()));
        blockID.push_back(block->getGlobalID());
        selected.push_back(block);
    }

    MetisPartitioner metis;
    for (const SPtr<Block3D> &block : selected) {
        const int l             = block->getLevel();
        const idx_t vertexStart = static_cast<idx_t>(metis.adjncy.size());
        metis.xadj.push_back(vertexStart);
        // The weight doubles with each level: a block of weight 3 counts 12 on level 2.
        metis.vwgt.push_back(vertexWeight(block) << l);

        for (int dir = 0; dir <= numOfDirs; ++dir) {
            SPtr<Block3D> neighbour = grid->getNeighborBlock(dir, block->getX1(), block->getX2(), block->getX3(), l);
            if (!neighbour || neighbour == block || !getPartitionCondition(neighbour, level)) continue;
            addEdge(metis, vertexStart, neighbour->getLocalID(), 1);
        }
        std::vector<SPtr<Block3D>> subBlocks;
        grid->getSubBlocks(block, 1, subBlocks);
        for (const SPtr<Block3D> &sub : subBlocks) {
            if (!sub || !getPartitionCondition(sub, level)) continue;
            // A link between levels weighs 8 against 1 for a link within a level, so cutting
            // between a coarse block and its finer ones is the costlier choice.
            addEdge(metis, vertexStart, sub->getLocalID(), 8);
        }
        // the edge back to the coarser block keeps the adjacency symmetric
        if (l > 0) {
            SPtr<Block3D> parent = grid->getSuperBlock(block);
            if (parent && parent->getLevel() == l - 1 && getPartitionCondition(parent, level))
                addEdge(metis, vertexStart, parent->getLocalID(), 8);
        }
    }
    metis.xadj.push_back(static_cast<idx_t>(metis.adjncy.size()));

    if (metis.adjncy.size() % 2 != 0)
        throw UbException(UB_EXARGS, "number of edges is odd - probable adjncy-vector doesn't contain all pairs "
                                     "(A->B) and (B->A)!!!");

    partition(metis, nofParts);
    parts.assign(metis.part.begin(), metis.part.end());
}

void MetisPartitioningGridVisitor::partition(MetisPartitioner &metis, int nofParts)
{
    metis.partition(nofParts, partType);
}

// Adds an edge to the vertex under construction, whose entries start at vertexStart and reach to
// the end of adjncy. Vertices must therefore be completed one after another.
void MetisPartitioningGridVisitor::addEdge(MetisPartitioner &metis, idx_t vertexStart, idx_t neighbour, idx_t weight)
{
    for (size_t e = static_cast<size_t>(vertexStart); e < metis.adjncy.size(); ++e)
        if (metis.adjncy[e] == neighbour) {
            // The same neighbour can be met in several directions on a small periodic grid. Two
            // hits of weight 100 become one edge of 200 rather than a duplicate entry.
            metis.adjwgt[e] += weight;
            return;
        }
    metis.adjncy.push_back(neighbour);
    metis.adjwgt.push_back(weight);
}

// Without a weight function all blocks count 1. Results below 1 are raised to 1, so 0 or -3 still
// gives a vertex that counts in the balance.
idx_t MetisPartitioningGridVisitor::vertexWeight(const SPtr<Block3D> &block) const
{
    if (!blockWeight) return 1;
    return std::max<idx_t>(1, static_cast<idx_t>(blockWeight(block)));
}

// Decides which blocks become vertices at a stage. The answer depends on the current bundleID and
// processID, not on the block alone.
bool MetisPartitioningGridVisitor::getPartitionCondition(SPtr<Block3D> block, PartLevel level) const
{
    switch (level) {
        case BUNDLE: return true;
        case PROCESS: return block->getBundle() == bundleID;
        case THREAD: return block->getBundle() == bundleID && block->getRank() == processID;
    }
    return false;
}

// Used by the level-based graph only. Cutting one link in directions 0 to 5 costs as much as
// cutting ten in directions 6 to 17, or a hundred in the higher ones.
int MetisPartitioningGridVisitor::getEdgeWeight(int dir)
{
    if (dir <= 5) return 100;
    if (dir <= 17) return 10;
    return 1;
}
