// Exchanges that move only what streaming reads between the readings of the ghost layers: the
// pipe flow with walls, velocity inflow and density outflow must hold, at every step a
// co-processor reads, the very distributions (ghost layers included, bit for bit) of a run whose
// exchanges give the readers all they need at every step; on one and on several processes.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "CoProcessors/CoProcessor.h"
#include "PipeFlowCase.h"

namespace
{
const bool quiet = (UbLog::reportingLevel() = logWARNING, true);

using namespace PipeFlowCase;

//! all values of the own blocks by global ID: local, non-local and rest arrays one after another
using Arrays = std::map<int, std::vector<double>>;

Arrays arraysOf(const Grid3D &grid)
{
    Arrays arrays;
    std::vector<SPtr<Block3D>> blocks;
    grid.getBlocks(0, worldRank(), true, blocks);
    for (const SPtr<Block3D> &b : blocks) {
        auto f =
            std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(b->getKernel()->getDataSet()->getFdistributions());
        std::vector<double> &v = arrays[b->getGlobalID()];
        for (const std::vector<double> *a :
             { &f->getLocalDistributions()->getDataVector(), &f->getNonLocalDistributions()->getDataVector(),
               &f->getZeroDistributions()->getDataVector() })
            v.insert(v.end(), a->begin(), a->end());
    }
    return arrays;
}

//! Keeps the arrays at its due steps; says it reads the ghost layers there, or (peeking) never.
class Snapshots final : public CoProcessor
{
public:
    Snapshots(SPtr<Grid3D> g, SPtr<UbScheduler> s, bool peeking) : CoProcessor(g, s), peek(peeking) {}
    void process(double step) override
    {
        if (scheduler->isDue(step)) taken[(int)step] = arraysOf(*grid);
    }
    bool readsGhostLayersAt(double step) override { return !peek && dueAt(step); }

    std::map<int, Arrays> taken;

private:
    bool peek;
};

//! A co-processor that tells nothing about its readings: every step's exchange serves the readers.
class Unknown final : public CoProcessor
{
public:
    void process(double) override {}
};

struct Outcome {
    std::map<int, Arrays> read, peeked;
    Arrays last;
};

Outcome runPipe(bool everyStepForReaders)
{
    PipeFlow flow;
    flow.freshStart();
    auto reads = std::make_shared<Snapshots>(flow.grid, std::make_shared<UbScheduler>(7, 7), false);
    auto peeks = std::make_shared<Snapshots>(flow.grid, std::make_shared<UbScheduler>(1, 1), true);
    std::vector<SPtr<CoProcessor>> coProcessors{ reads, peeks };
    if (everyStepForReaders) coProcessors.push_back(std::make_shared<Unknown>());
    flow.run(2 * N + 3, coProcessors, false);
    return { reads->taken, peeks->taken, arraysOf(*flow.grid) };
}

int onAnyProcess(int count)
{
    int total = 0;
    MPI_Allreduce(&count, &total, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    return total;
}
} // namespace

TEST(StreamingExchange, GhostLayersAreWholeWhereverTheyAreRead)
{
    const Outcome streaming = runPipe(false);
    const Outcome readers   = runPipe(true);

    ASSERT_EQ(streaming.read.size(), 3u); // steps 7, 14, 21
    EXPECT_EQ(onAnyProcess(streaming.read != readers.read), 0);
    EXPECT_EQ(onAnyProcess(streaming.last != readers.last), 0);
    EXPECT_FALSE(streaming.last.empty() && worldSize() == 1);

    // the steps between hold less in the ghost layers: the streaming exchanges did run
    ASSERT_EQ(streaming.peeked.size(), readers.peeked.size());
    int differing = 0;
    for (const auto &entry : streaming.peeked) differing += entry.second != readers.peeked.at(entry.first);
    EXPECT_GT(onAnyProcess(differing), 0);
}
