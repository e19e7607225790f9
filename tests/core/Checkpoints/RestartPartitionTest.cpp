// The partition of a restart: the blocks weigh the work they carry, read from the node codes of
// the checkpoint, as the blocks of a fresh start weigh theirs; a channel with an obstacle that
// leaves the blocks very different amounts of work.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "CheckpointTestHelpers.h"
#include "Visitors/RenumberGridVisitor.h"
#include "CoProcessors/MPIIOMigrationBECoProcessor.h"
#include "ObstacleBox.h"
#include "basics/utilities/UbLogger.h"

namespace
{
const bool quiet = (UbLog::reportingLevel() = logWARNING, true);

const double nu = 0.02;

//! The obstacle box with an obstacle in its first half.
struct ObstacleBox : checkpoint_test::ObstacleBox {
    ObstacleBox() : checkpoint_test::ObstacleBox({ -1.0, -1.0, -1.0, 10.5, 6.5, 9.0 }) {}

    void freshStart()
    {
        InitDistributionsBlockVisitor init;
        build(nu, init, [&] { return interactors(); });
    }

    //! the work a fresh start gives each block, by global ID
    std::map<int, int> geometricWorks() const
    {
        InteractorsHelper helper(grid, nullptr, false);
        for (const SPtr<D3Q27Interactor> &i : interactors()) helper.addInteractor(i);
        std::map<int, int> works;
        for (const auto &entry : grid->getBlockIDs()) works[entry.first] = helper.blockWork(entry.second);
        return works;
    }

    std::map<int, int> ranks() const
    {
        std::map<int, int> r;
        for (const auto &entry : grid->getBlockIDs()) r[entry.first] = entry.second->getRank();
        return r;
    }

    //! the ranks METIS gives the blocks as a restart partitions them, with or without weights
    std::map<int, int> restartPartition(const std::map<int, int> *works)
    {
        MetisPartitioningGridVisitor metis(MPICommunicator::getInstance(), MetisPartitioningGridVisitor::LevelBased, 25,
                                           MetisPartitioner::KWAY, false, 0);
        if (works) metis.setBlockWeight([works](const SPtr<Block3D> &b) { return works->at(b->getGlobalID()); });
        const std::map<int, int> before = ranks();
        grid->accept(metis);
        const std::map<int, int> after = ranks();
        for (const auto &entry : before) grid->getBlock(entry.first)->setRank(entry.second);
        return after;
    }
};

template <class Checkpoints>
void restartWeighsTheWork(const std::string &name)
{
    const std::string dir = freshDir(name);
    ObstacleBox fresh;
    fresh.freshStart();
    auto writer = std::make_shared<Checkpoints>(fresh.grid, std::make_shared<UbScheduler>(10, 10), dir,
                                                MPICommunicator::getInstance());
    writer->setLBMKernel(fresh.kernel);
    writer->setBCProcessor(fresh.bcProcessor);
    // the running grid numbered as the checkpoint numbers its files, so that the IDs agree
    if constexpr (std::is_same_v<Checkpoints, MPIIOMigrationBECoProcessor>) {
        fresh.grid->deleteBlockIDs();
        RenumberGridVisitor renumber(MPICommunicator::getInstance());
        fresh.grid->accept(renumber);
    } else
        fresh.grid->renumberBlockIDs();
    writer->writeCheckpoint(10);
    // by the IDs the checkpoint gave the blocks
    const std::map<int, int> works = fresh.geometricWorks();
    int least = works.begin()->second, most = least;
    for (const auto &w : works) {
        least = std::min(least, w.second);
        most  = std::max(most, w.second);
    }
    ASSERT_LT(3 * least, 2 * most) << "the blocks must carry different work";

    ObstacleBox restarted;
    auto reader = std::make_shared<Checkpoints>(restarted.grid, std::make_shared<UbScheduler>(10, 10), dir,
                                                MPICommunicator::getInstance());
    reader->setLBMKernel(restarted.kernel);
    reader->setBCProcessor(restarted.bcProcessor);
    reader->setBCVisitor(restarted.bcVisitor);
    if constexpr (std::is_same_v<Checkpoints, MPIIOMigrationBECoProcessor>) reader->setNu(nu);
    reader->restart(10);

    // the checkpoint tells each block's work as the geometry did
    const std::vector<int> read = reader->readBlockWorks(10);
    ASSERT_EQ(read.size(), works.size());
    for (const auto &w : works) EXPECT_EQ(read[(size_t)w.first], w.second) << "block " << w.first;
    EXPECT_EQ(restarted.geometricWorks(), works);

    // the restart's partition is that of the weighted graph, which the unweighted one is not
    const std::map<int, int> ranks = restarted.ranks();
    EXPECT_EQ(restarted.restartPartition(&works), ranks);
    if (worldSize() > 1) {
        EXPECT_NE(restarted.restartPartition(nullptr), ranks);
    }
}
} // namespace

TEST(RestartPartition, MigrationCheckpointsWeighTheBlocksWork)
{
    restartWeighsTheWork<MPIIOMigrationCoProcessor>("partition");
}

TEST(RestartPartition, MigrationBECheckpointsWeighTheBlocksWork)
{
    restartWeighsTheWork<MPIIOMigrationBECoProcessor>("partition_be");
}
