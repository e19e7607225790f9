/*
 * Checks how a pair of blocks becomes a sender and a receiver, first as plain strings and numbers,
 * then as live transmitters backed by MPI pools. The key and tag functions decide which links
 * share a pool and which remote pool answers it, so most expectations are exact keys and tags. The
 * pools sit in the static map Pool::poolMap, which outlives a single test. Two tests therefore end
 * by checking that the map is empty, and transmitters must be released before the same pool names
 * are used afresh. The exchange test needs a partner process; the others exchange no link data.
 */
#include <gtest/gtest.h>
#include <mpi.h>

#include <set>
#include <string>
#include <vector>

#include "Grid/Block3D.h"
#include "LBM/D3Q27System.h"
#include "Parallel/CreateTransmittersHelper.h"
#include "Parallel/MPICommunicator.h"
#include "basics/transmitter/TbTransmitterMpiPool.h"

using Pool   = TbCbVectorMpiPool<double>;
using Helper = CreateTransmittersHelper;

namespace
{
// The rank is set here because the helper builds the pool keys from the ranks and levels of both
// blocks.
SPtr<Block3D> block(int x1, int x2, int x3, int level, int rank)
{
    SPtr<Block3D> b(new Block3D(x1, x2, x3, level));
    b->setRank(rank);
    return b;
}
// Tries the sender type first, then the receiver type, and gives null for anything else, an empty
// pointer included. The result owns nothing, so use it only while a transmitter still holds the
// pool.
Pool *poolOf(const VectorTransmitterPtr &t)
{
    if (auto s = std::dynamic_pointer_cast<TbCbVectorSenderMpiPool<double>>(t)) return s->getPool();
    if (auto r = std::dynamic_pointer_cast<TbCbVectorReceiverMpiPool<double>>(t)) return r->getPool();
    return nullptr;
}
} // namespace

TEST(CreateTransmittersHelper, KeysAndTags)
{
    // The arguments come as rank, level, rank, level, but the key puts both levels before both
    // ranks: (1, 0, 3, 2) gives levels 0 and 2, then ranks 1 and 3.
    EXPECT_EQ(Helper::generatePoolKey(1, 0, 3, 2), "0#2#1#3");
    // A vector key is x1, x2, x3, direction and the number of the IBlock value, here 3 for FineNE.
    // A negative coordinate keeps its sign.
    EXPECT_EQ(Helper::generateVectorKey(-1, 0, 7, 25, Helper::FineNE), "-1#0#7#25#3");
    // For two different levels the tag is level + 1 of both sides written one after the other: (0,
    // 1) gives 12 and (9, 10) gives 1011. Swapping the levels gives another tag, so the two
    // directions of a coarse/fine link stay apart.
    const int tags[][3] = { { 0, 0, 0 },  { 3, 3, 3 },  { 2, 2, 2 },     { 0, 1, 12 },
                            { 1, 0, 21 }, { 1, 2, 23 }, { 9, 10, 1011 }, { 10, 9, 1110 } };
    for (const auto &t : tags) EXPECT_EQ(Helper::generateMPITag(t[0], t[1]), t[2]) << t[0] << " " << t[1];

    // no same-level tag equals a level-pair tag
    std::set<int> pairTags;
    // Collects both orders of neighbouring levels up to (24, 25). The rows above map equal levels
    // 0, 2 and 3 to the level itself, but that cannot hold up to 25: level 12 would meet the tag
    // of (0, 1) and level 23 that of (1, 2).
    for (int level = 0; level < 25; ++level) {
        pairTags.insert(Helper::generateMPITag(level, level + 1));
        pairTags.insert(Helper::generateMPITag(level + 1, level));
    }
    for (int level = 0; level <= 25; ++level) {
        const int tag = Helper::generateMPITag(level, level);
        EXPECT_EQ(pairTags.count(tag), 0u) << level;
        EXPECT_LE(tag, 32767) << "beyond the smallest tag bound MPI guarantees";
    }
}

// One call of createTransmitters and what it must produce, seen from the process that owns block
// s.
struct LinkCase {
    const char *name;
    int s[5]; // x1, x2, x3, level, rank of the own block
    int t[5]; // the same of the partner block
    // A same-level link is described with opposite directions on its two sides, a coarse/fine link
    // with the same direction on both. The rows below follow this rule.
    int dir;
    Helper::IBlock ib;
    // The receive names must equal the names the partner uses for sending; otherwise the two
    // processes would not agree on which pool and vector belong together.
    const char *sendPool, *recvPool, *sendKey, *recvKey;
    int sendTag, recvTag, remote;
};

// The worked examples, each side on its own.
TEST(CreateTransmittersHelper, WorkedExamples)
{
    // Rows one and two are the two ends of one link, as are rows three and four, so their send and
    // receive columns are swapped. For the coarse side, levels 0 and 1 with ranks 0 and 2 give
    // send pool "0#1#0#2" with tag 12 and receive pool "1#0#2#0" with tag 21.
    const LinkCase cases[] = {
        { "rank 0 east",
          { 2, 1, 1, 0, 0 },
          { 3, 1, 1, 0, 1 },
          D3Q27System::E,
          Helper::SameLevel,
          "0#0#0#1",
          "0#0#1#0",
          "2#1#1#0#0",
          "3#1#1#1#0",
          0,
          0,
          1 },
        { "rank 1 west",
          { 3, 1, 1, 0, 1 },
          { 2, 1, 1, 0, 0 },
          D3Q27System::W,
          Helper::SameLevel,
          "0#0#1#0",
          "0#0#0#1",
          "3#1#1#1#0",
          "2#1#1#0#0",
          0,
          0,
          0 },
        { "coarse side",
          { 1, 0, 0, 0, 0 },
          { 4, 0, 0, 1, 2 },
          D3Q27System::E,
          Helper::FineSW,
          "0#1#0#2",
          "1#0#2#0",
          "1#0#0#0#1",
          "4#0#0#0#1",
          12,
          21,
          2 },
        { "fine side",
          { 4, 0, 0, 1, 2 },
          { 1, 0, 0, 0, 0 },
          D3Q27System::E,
          Helper::FineSW,
          "1#0#2#0",
          "0#1#0#2",
          "4#0#0#0#1",
          "1#0#0#0#1",
          21,
          12,
          0 },
        { "corner",
          { 5, 5, 5, 3, 0 },
          { 6, 6, 6, 3, 1 },
          D3Q27System::TNE,
          Helper::SameLevel,
          "3#3#0#1",
          "3#3#1#0",
          "5#5#5#18#0",
          "6#6#6#25#0",
          3,
          3,
          1 },
    };
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that both transmitters die before the next case. The first
        // two cases use the same pool names, and a surviving pool would carry over into the
        // second.
        VectorTransmitterPtr sender, receiver;
        Helper().createTransmitters(block(c.s[0], c.s[1], c.s[2], c.s[3], c.s[4]),
                                    block(c.t[0], c.t[1], c.t[2], c.t[3], c.t[4]), c.dir, c.ib, sender, receiver, comm,
                                    Helper::MpiPool);
        // These two checks end the test on a wrong type, because poolOf could then return null and
        // the lines below dereference its result.
        ASSERT_TRUE(std::dynamic_pointer_cast<TbCbVectorSenderMpiPool<double>>(sender));
        ASSERT_TRUE(std::dynamic_pointer_cast<TbCbVectorReceiverMpiPool<double>>(receiver));
        Pool *sp = poolOf(sender), *rp = poolOf(receiver);
        EXPECT_EQ(sp->getPoolKey(), c.sendPool);
        EXPECT_EQ(rp->getPoolKey(), c.recvPool);
        EXPECT_EQ(sp->getRemoteTag(), c.sendTag);
        EXPECT_EQ(rp->getRemoteTag(), c.recvTag);
        EXPECT_EQ(sp->getRemoteRank(), c.remote);
        EXPECT_EQ(rp->getRemoteRank(), c.remote);
        EXPECT_EQ(sp->getVectorKeys(), std::vector<std::string>{ c.sendKey });
        EXPECT_EQ(rp->getVectorKeys(), std::vector<std::string>{ c.recvKey });
        // The map must hold the very pool object the sender uses, registered under the expected
        // name.
        EXPECT_EQ(Pool::poolMap[c.sendPool].get(), sp);
    }
    // The transmitters of the last case are gone here, and their pools must have left the map with
    // them.
    EXPECT_TRUE(Pool::poolMap.empty());
}

// Two links between the same ranks and levels must share one send pool and one receive pool, and
// these must live until the last transmitter using them is released.
TEST(CreateTransmittersHelper, SecondLinkReusesBothPools)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    VectorTransmitterPtr s1, r1, s2, r2, untouched;
    Helper().createTransmitters(block(2, 1, 1, 0, 0), block(3, 1, 1, 0, 1), D3Q27System::E, Helper::SameLevel, s1, r1,
                                comm, Helper::MpiPool);
    Helper().createTransmitters(block(2, 2, 1, 0, 0), block(2, 3, 1, 0, 1), D3Q27System::N, Helper::SameLevel, s2, r2,
                                comm, Helper::MpiPool);
    // Four transmitters but two pools, one for each direction of travel.
    EXPECT_EQ(Pool::poolMap.size(), 2u);
    EXPECT_EQ(poolOf(s1), poolOf(s2));
    EXPECT_EQ(poolOf(r1), poolOf(r2));
    EXPECT_EQ(poolOf(s1)->getVectorKeys(), (std::vector<std::string>{ "2#1#1#0#0", "2#2#1#2#0" }));
    // The keys come in string order, not in order of creation: "2#3#1#3#0" belongs to the second
    // link yet stands first. Both processes can thus reach the same vector order even if they
    // create their links in a different order.
    EXPECT_EQ(poolOf(r1)->getVectorKeys(), (std::vector<std::string>{ "2#3#1#3#0", "3#1#1#1#0" }));

    // With a transmitter type the helper does not handle, the pointers stay null and no pool is
    // added.
    Helper().createTransmitters(block(2, 1, 1, 0, 0), block(3, 1, 1, 0, 1), D3Q27System::E, Helper::SameLevel,
                                untouched, untouched, comm, static_cast<Helper::TransmitterType>(1));
    EXPECT_FALSE(untouched);
    s1.reset();
    r1.reset();
    // The second link still uses both pools, so releasing the first must not remove them.
    EXPECT_EQ(Pool::poolMap.size(), 2u);
    s2.reset();
    r2.reset();
    EXPECT_TRUE(Pool::poolMap.empty());
}

// Both processes create their own side of the same links; the pools pair up and carry the data.
TEST(CreateTransmittersHelper, BothSidesOfLinksMatchAcrossProcesses)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const int me = comm->getProcessID(), n = comm->getNumberOfProcesses();
    // Flipping the lowest bit pairs ranks 0 and 1, 2 and 3, and so on. With three processes rank 2
    // would need partner 3, so it skips.
    const int p = me ^ 1;
    if (p >= n) GTEST_SKIP();
    // Ordering the two ranks lets both partners build the same list of links, so index i means the
    // same link on both sides.
    const int lo = std::min(me, p), hi = std::max(me, p);

    // links between a block of rank lo and blocks of rank hi: a face, a corner and a coarse/fine link
    struct Link {
        SPtr<Block3D> a, b;
        int dirAB;
        Helper::IBlock ib;
    };
    // The first two links share a pool in each direction, being level 0 to level 0; the third
    // joins levels 0 and 1 and gets pools of its own.
    std::vector<Link> links{ { block(2, 1, 1, 0, lo), block(3, 1, 1, 0, hi), D3Q27System::E, Helper::SameLevel },
                             { block(2, 1, 1, 0, lo), block(3, 2, 2, 0, hi), D3Q27System::TNE, Helper::SameLevel },
                             { block(1, 0, 0, 0, lo), block(4, 0, 0, 1, hi), D3Q27System::E, Helper::FineNW } };
    std::vector<VectorTransmitterPtr> senders, receivers;
    for (const Link &l : links) {
        VectorTransmitterPtr s, r;
        // Seen from hi, a same-level link runs the opposite way, so the direction is inverted. A
        // coarse/fine link keeps its direction, or the vector keys of the two sides would differ.
        const bool sameLevel = l.a->getLevel() == l.b->getLevel();
        if (me == lo)
            Helper().createTransmitters(l.a, l.b, l.dirAB, l.ib, s, r, comm, Helper::MpiPool);
        else
            Helper().createTransmitters(l.b, l.a, sameLevel ? D3Q27System::INVDIR[l.dirAB] : l.dirAB, l.ib, s, r, comm,
                                        Helper::MpiPool);
        // Sizes 5, 6 and 7 differ so that swapped vectors show up. The receivers are not resized
        // here; they learn their size from the partner.
        s->getData().resize(5 + senders.size());
        senders.push_back(s);
        receivers.push_back(r);
    }
    // The order matters: sizes travel first, then the buffers are prepared, then the data moves.
    // Each phase runs over all links before the next starts, because links can share a pool.
    for (auto &s : senders) s->sendDataSize();
    for (auto &r : receivers) r->receiveDataSize();
    for (auto &r : receivers) r->prepareForReceive();
    for (auto &s : senders) s->prepareForSend();
    for (size_t i = 0; i < senders.size(); ++i) {
        // The value names its origin: rank 1, link 2, element 3 gives 123. Elements stay below 10,
        // so the digits never mix.
        for (size_t k = 0; k < senders[i]->getData().size(); ++k) senders[i]->getData()[k] = 100 * me + 10 * i + k;
        senders[i]->sendData();
    }
    for (size_t i = 0; i < receivers.size(); ++i) {
        CbVector<double> &v = receivers[i]->receiveData();
        ASSERT_EQ(v.size(), 5 + i);
        for (size_t k = 0; k < v.size(); ++k) EXPECT_EQ(v[k], 100 * p + 10 * i + k);
    }
    // Finishes pending sends while the senders still exist; they are released at the end of the
    // test.
    Pool::completeSends();
}

// The pools talk on a duplicate of the world communicator: their tags never meet those of the
// communicator's own messages or the checkpoints'.
TEST(CreateTransmittersHelper, PoolsHaveACommunicatorOfTheirOwn)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    VectorTransmitterPtr s, r;
    Helper().createTransmitters(block(2, 1, 1, 0, 0), block(3, 1, 1, 0, 1), D3Q27System::E, Helper::SameLevel, s, r,
                                comm, Helper::MpiPool);
    const MPI_Comm world = *static_cast<MPI_Comm *>(comm->getNativeCommunicator());
    for (Pool *pool : { poolOf(s), poolOf(r) }) {
        // Starts with the value that would fail the check, so the result has to come from the
        // comparison.
        int result = MPI_IDENT;
        MPI_Comm_compare(pool->getCommunicator(), world, &result);
        // Congruent means the same processes in the same order but a separate communication
        // context; the world communicator itself would compare as identical.
        EXPECT_EQ(result, MPI_CONGRUENT);
    }
}
