// Exchanges that move only what streaming reads between the readings of the ghost layers: the
// pipe flow with walls, velocity inflow and density outflow must hold, at every step a
// co-processor reads, the very distributions (ghost layers included, bit for bit) of a run whose
// exchanges give the readers all they need at every step; on one and on several processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "CoProcessors/CoProcessor.h"
#include "Connectors/Block3DConnector.h"
#include "Connectors/D3Q27ETSameLevelCopy.h"
#include "Parallel/CreateTransmittersHelper.h"
#include "PipeFlowCase.h"
#include "basics/transmitter/TbTransmitterMpiPool.h"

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
        for (const MbPoolVector<double> *a :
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

namespace
{
using Pool = TbCbVectorMpiPool<double>;

//! After every step the values this process sent in its same-level pools, and their buffer sizes.
class PoolMessages final : public CoProcessor
{
public:
    PoolMessages(SPtr<Grid3D> g) : CoProcessor(g, std::make_shared<UbScheduler>(1, 1)) {}
    void process(double step) override
    {
        Lengths &l = taken[(int)step];
        for (const auto &entry : Pool::poolMap) {
            const Pool &pool = *entry.second;
            if (entry.first != CreateTransmittersHelper::generatePoolKey(worldRank(), 0, pool.getRemoteRank(), 0))
                continue;
            l.sent += pool.getLengthOfLastSend();
            l.buffers += pool.getBufferSize();
        }
    }
    bool readsGhostLayersAt(double) override { return false; }

    struct Lengths {
        size_t sent{ 0 }, buffers{ 0 };
    };
    std::map<int, Lengths> taken;
};

//! The values of the records that the remote same-level connectors of this process send.
size_t remoteRecords(const Grid3D &grid, D3Q27ETSameLevelCopy::Records records)
{
    size_t values = 0;
    std::vector<SPtr<Block3D>> blocks;
    grid.getBlocks(0, worldRank(), true, blocks);
    for (const SPtr<Block3D> &b : blocks) {
        std::vector<SPtr<Block3DConnector>> remote;
        b->pushBackRemoteSameLevelConnectors(remote);
        const SPtr<EsoTwist3D> f = D3Q27ETSameLevelCopy::distributionsOf(b);
        const size_t n[3]        = { f->getNX1(), f->getNX2(), f->getNX3() };
        for (const SPtr<Block3DConnector> &c : remote)
            values += D3Q27ETSameLevelCopy(c->getSendDir(), n, D3Q27ETSameLevelCopy::CrossingPopulations,
                                           D3Q27ETSameLevelCopy::codesOf(b).get(), D3Q27ETSameLevelCopy::SourceNodes)
                          .valuesOfRecords(records);
    }
    return values;
}
} // namespace

// The pool messages of the streaming exchanges hold the streaming records alone, packed; those of
// the exchanges before a reading hold the records of the readers; the buffers hold whole records. The distributions
// where they are read are those of exchanges that serve the readers at every step.
TEST(StreamingExchange, PoolMessagesHoldOnlyTheRecordsOfTheExchange)
{
    const Outcome readers = runPipe(true);

    PipeFlow flow;
    flow.freshStart();
    auto reads     = std::make_shared<Snapshots>(flow.grid, std::make_shared<UbScheduler>(7, 7), false);
    auto messages  = std::make_shared<PoolMessages>(flow.grid);
    const int last = 2 * N + 3;
    flow.run(last, { reads, messages }, false);

    EXPECT_EQ(onAnyProcess(reads->taken != readers.read), 0);
    EXPECT_EQ(onAnyProcess(arraysOf(*flow.grid) != readers.last), 0);

    // readings after the steps 7, 14, 21 and the last: the exchanges of these steps and of the
    // steps before them serve the readers
    const std::vector<int> readerSteps{ 6, 7, 13, 14, 20, 21, 22, 23 };
    ASSERT_EQ(last, readerSteps.back());
    const size_t streaming = remoteRecords(*flow.grid, D3Q27ETSameLevelCopy::Streaming);
    const size_t whole     = remoteRecords(*flow.grid, D3Q27ETSameLevelCopy::Readers);
    const size_t buffers   = remoteRecords(*flow.grid, D3Q27ETSameLevelCopy::Whole);
    ASSERT_EQ(messages->taken.size(), (size_t)last);
    for (const auto &entry : messages->taken) {
        const bool forReaders = std::count(readerSteps.begin(), readerSteps.end(), entry.first) > 0;
        SCOPED_TRACE("step " + std::to_string(entry.first));
        EXPECT_EQ(entry.second.buffers, buffers);
        EXPECT_EQ(entry.second.sent, forReaders ? whole : streaming);
    }
    // with several processes the streaming messages are shorter on every process with pools
    EXPECT_EQ(onAnyProcess(whole > 0 && streaming >= whole), 0);
    EXPECT_EQ(onAnyProcess(whole > 0) > 0, worldSize() > 1);
}
