/*
 * Checks the local transmitter and the MPI pools that bundle several vectors for one partner rank
 * into a single message. The sending side first announces an order with the layout of its vectors,
 * then sends one data message per exchange; the receiving side takes over that layout and reads
 * the values back by key. Some tests put a pool at both ends, others replace one end by raw MPI
 * calls to check or forge the messages. Ranks work in pairs, the even one sending, except in the
 * ring test. Tests use different tags, so messages of one do not reach another.
 */
#include <gtest/gtest.h>
#include <mpi.h>

#include <string>
#include <vector>

#include "basics/transmitter/TbLocalTransmitter.h"
#include "basics/transmitter/TbTransmitterMpiPool.h"
#include "support/ThrownMessage.h"

using Pool     = TbCbVectorMpiPool<double>;
using Sender   = TbCbVectorSenderMpiPool<double>;
using Receiver = TbCbVectorReceiverMpiPool<double>;

namespace
{
int rank()
{
    int r = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &r);
    return r;
}
int size()
{
    int s = 0;
    MPI_Comm_size(MPI_COMM_WORLD, &s);
    return s;
}
//! Partner in the pairs (0,1), (2,3); -1 for a rank without partner.
int partner()
{
    // Flipping the lowest bit pairs 0 with 1 and 2 with 3. With 3 ranks, rank 2 computes 3, which
    // does not exist, and gets -1.
    int p = rank() ^ 1;
    return p < size() ? p : -1;
}
bool hasMessage(int source, int tag)
{
    int flag = 0;
    // Returns at once and leaves the message in the queue, so false only means that nothing has
    // arrived so far.
    MPI_Iprobe(source, tag, MPI_COMM_WORLD, &flag, MPI_STATUS_IGNORE);
    return flag != 0;
}
// The direction is part of the key: pairKey(0, 1) is 0#0#0#1. Both ends of a pair build it from
// the sender to the receiver.
std::string pairKey(int from, int to) { return "0#0#" + std::to_string(from) + "#" + std::to_string(to); }
} // namespace

TEST(TbLocalTransmitter, SharesOneVectorBetweenSenderAndReceiverSide)
{
    SPtr<TbTransmitter<CbVector<double>>> t(new TbLocalTransmitter<CbVector<double>>());
    EXPECT_TRUE(t->isLocalTransmitter());
    EXPECT_FALSE(t->isRemoteTransmitter());
    EXPECT_EQ(t->getSendToRank(), -1);
    EXPECT_EQ(t->getSendToTag(), -1);
    EXPECT_EQ(t->getRecvFromRank(), -1);
    EXPECT_EQ(t->getRecvFromTag(), -1);
    EXPECT_EQ(t->toString().rfind("TbLocalTransmitter", 0), 0u);

    t->getData().resize(3);
    t->sendDataSize();
    t->receiveDataSize();
    t->prepareForReceive();
    t->prepareForSend();
    // Written after the prepare calls and read back through receiveData() without any send,
    // because both sides are the same vector.
    t->getData()[2]            = 4.5;
    CbVector<double> &received = t->receiveData();
    EXPECT_EQ(&received, &t->getData());
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2], 4.5);
    // Resizing through the received reference must show on the sending side as well.
    received.resize(5);
    EXPECT_EQ(t->getData().size(), 5u);
}

TEST(TbCbVectorMpiPool, KeysAreUniqueUntilTheLastTransmitterIsGone)
{
    // Contains the own rank twice; no message is exchanged in this test, so it also runs on a
    // single rank.
    const std::string key = "9#9#" + std::to_string(rank()) + "#" + std::to_string(rank());
    Pool::MpiPoolPtr pool = Pool::createTbCbVectorMpiPool(key, rank(), 50, MPI_COMM_WORLD, 20000);
    EXPECT_TRUE(throwsWith([&] { Pool::createTbCbVectorMpiPool(key, rank(), 50, MPI_COMM_WORLD, 10); },
                           "es ist bereits ein Pool mit dem key vorhanden!!!"));
    {
        Sender a("a", pool.get());
        Receiver b("b", pool.get());
        // Drops only the local pointer. The two transmitters keep the pool registered, so the map
        // still holds the key.
        pool.reset();
        EXPECT_EQ(Pool::poolMap.count(key), 1u);
        // A vector key can be given once per pool. The lookup with [] relies on the entry checked
        // just above; for a missing key it would insert an empty one.
        EXPECT_TRUE(throwsWith([&] { Sender c("a", Pool::poolMap[key].get()); }, "vector-key=a bereits vergeben!"));
    }
    // With the last transmitter gone the entry goes too, and the key can be used again.
    EXPECT_EQ(Pool::poolMap.count(key), 0u);
    pool = Pool::createTbCbVectorMpiPool(key, rank(), 50, MPI_COMM_WORLD, 10);
    Pool::deleteTbCbVectorMpiPool(key);
    // The first deletion removed the entry although pool still points to the object, so the second
    // one finds no key.
    EXPECT_TRUE(throwsWith([&] { Pool::deleteTbCbVectorMpiPool(key); }, "kein Pool mit dem key vorhanden"));
    EXPECT_TRUE(throwsWith([] { TbCbVectorMpiPool<char>::createTbCbVectorMpiPool("c", 0, 0, MPI_COMM_WORLD, 1); },
                           "no MpiDataType for T"));
}

TEST(TbCbVectorMpiPool, TransmittersRefuseTheOtherDirection)
{
    const std::string key = "8#8#" + std::to_string(rank()) + "#" + std::to_string(rank());
    // Rank 3 and tag 7 are only stored and reported here. Nothing is sent, so the rank need not
    // exist.
    Pool::MpiPoolPtr pool = Pool::createTbCbVectorMpiPool(key, 3, 7, MPI_COMM_WORLD, 10);
    Sender s("s", pool.get());
    Receiver r("r", pool.get());
    EXPECT_TRUE(s.isRemoteTransmitter());
    EXPECT_TRUE(r.isRemoteTransmitter());
    EXPECT_FALSE(s.isLocalTransmitter());
    EXPECT_TRUE(throwsWith([&] { s.receiveDataSize(); }, "TbMpiPoolSender sends only"));
    EXPECT_TRUE(throwsWith([&] { s.receiveData(); }, "TbMpiPoolSender sends only"));
    EXPECT_TRUE(throwsWith([&] { s.getRecvFromRank(); }, "TbCbVectorSenderMpiPool sends only"));
    EXPECT_TRUE(throwsWith([&] { s.getRecvFromTag(); }, "TbCbVectorSenderMpiPool sends only"));
    EXPECT_TRUE(throwsWith([&] { r.sendDataSize(); }, "TbCbVectorReceiverMpiPool receives only"));
    EXPECT_TRUE(throwsWith([&] { r.sendData(); }, "TbCbVectorReceiverMpiPool receives only"));
    EXPECT_EQ(r.getRecvFromRank(), 3);
    EXPECT_EQ(r.getRecvFromTag(), 7);
    EXPECT_EQ(s.getSendToRank(), -1);
    EXPECT_EQ(s.toString(), "TbCbVectorSenderMpiPool<" + std::string(typeid(double).name()) + " to rank (tag)3(7)");
    EXPECT_EQ(r.toString(), "TbCbVectorReceiverMpiPool<" + std::string(typeid(double).name()) + " to rank (tag)3(7)");
}

// The sending pool of the worked example, checked against raw MPI receives.
TEST(TbCbVectorMpiPool, OrderAndDataMessagesOfTheWorkedExample)
{
    const int p = partner(), tag = 11;
    if (p < 0) GTEST_SKIP();
    if (rank() % 2 == 0) {
        Pool::MpiPoolPtr pool = Pool::createTbCbVectorMpiPool(pairKey(rank(), p), p, tag, MPI_COMM_WORLD, 20000);
        Sender first("3#1#1#10#0", pool.get());
        Sender second("3#1#1#0#0", pool.get());
        // The sizes must be set before sendDataSize(), which announces them.
        first.getData().resize(2);
        second.getData().resize(4);
        first.sendDataSize();
        // The order waits until all vectors of the pool have reported: nothing is stored after the
        // first call, both after the second.
        EXPECT_EQ(pool->getNofStoredVectorsOfOrder(), 0u);
        second.sendDataSize();
        EXPECT_EQ(pool->getNofStoredVectorsOfOrder(), 2u);
        for (int exchange = 0; exchange < 2; ++exchange) {
            first.prepareForSend();
            second.prepareForSend();
            for (int i = 0; i < 2; ++i) first.getData()[i] = 10 * exchange + i;
            for (int i = 0; i < 4; ++i) second.getData()[i] = 100 * exchange + 50 + i;
            // The two vectors travel in one message. For exchange 1 it holds 10, 11, 150, 151,
            // 152, 153.
            first.sendData();
            second.sendData();
        }
        // An empty end marker on another tag, sent after the last exchange; the receiver waits for
        // it before looking for surplus messages.
        MPI_Send(nullptr, 0, MPI_INT, p, tag + 100, MPI_COMM_WORLD);
    } else {
        // One total and three numbers for each of the two vectors: 1 + 3 * 2 = 7.
        std::vector<unsigned> order(7);
        MPI_Recv(order.data(), 7, MPI_UNSIGNED, p, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        // 6 values in all, then key length, start and size per vector, sorted by key: the 9
        // characters of 3#1#1#0#0 start at 2 with 4 values, the 10 characters of 3#1#1#10#0 start
        // at 0 with 2.
        EXPECT_EQ(order, (std::vector<unsigned>{ 6, 9, 2, 4, 10, 0, 2 }));
        unsigned keyLength = 0;
        MPI_Recv(&keyLength, 1, MPI_UNSIGNED, p, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        EXPECT_EQ(keyLength, 19u);
        std::string keys(19, ' ');
        MPI_Recv(keys.data(), 19, MPI_CHAR, p, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        // The keys follow each other without a separator; only the lengths 9 and 10 from the order
        // tell where to cut.
        EXPECT_EQ(keys, "3#1#1#0#03#1#1#10#0");
        for (int exchange = 0; exchange < 2; ++exchange) {
            MPI_Status status;
            // Probing gives the length before the receive, so a message of another size fails the
            // check instead of the MPI call.
            MPI_Probe(p, tag, MPI_COMM_WORLD, &status);
            int count = 0;
            MPI_Get_count(&status, MPI_DOUBLE, &count);
            ASSERT_EQ(count, 6);
            std::vector<double> data(6);
            MPI_Recv(data.data(), 6, MPI_DOUBLE, p, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            const double e = exchange;
            EXPECT_EQ(data, (std::vector<double>{ 10 * e, 10 * e + 1, 100 * e + 50, 100 * e + 51, 100 * e + 52,
                                                  100 * e + 53 }));
        }
        MPI_Recv(nullptr, 0, MPI_INT, p, tag + 100, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        EXPECT_FALSE(hasMessage(p, tag));
    }
}

// The data message leaves without waiting for the partner: a message far above any eager limit
// is sent before the partner posts its receive, and completeSends waits for it.
TEST(TbCbVectorMpiPool, SendDoesNotWaitForThePartnersReceive)
{
    const int p = partner(), tag = 16;
    if (p < 0) GTEST_SKIP();
    const bool sending    = rank() % 2 == 0;
    const std::string key = sending ? pairKey(rank(), p) : pairKey(p, rank());
    // 2^20 doubles, which is 8 MiB.
    const size_t n        = 1 << 20;
    Pool::MpiPoolPtr pool = Pool::createTbCbVectorMpiPool(key, p, tag, MPI_COMM_WORLD, 20000);
    int token             = 0;
    if (sending) {
        Sender s("v", pool.get());
        s.getData().resize(n);
        s.sendDataSize();
        s.prepareForSend();
        // Multiples of 0.5 are exact in double, so the receiver can compare with ==.
        for (size_t i = 0; i < n; ++i) s.getData()[i] = 0.5 * i;
        // If this call waited for the partner's receive, the token below would not be sent, while
        // the partner waits for that token before it posts the receive: the test would hang.
        s.sendData();
        EXPECT_TRUE(pool->isSending());
        // the partner posts its receive only after this message
        MPI_Send(&token, 1, MPI_INT, p, tag + 1, MPI_COMM_WORLD);
        // Called on the class, not on this pool; after it the buffer is no longer in use by a
        // send.
        Pool::completeSends();
        EXPECT_FALSE(pool->isSending());
    } else {
        Receiver r("v", pool.get());
        // Takes the order first. The token then holds back only the data receive.
        r.receiveDataSize();
        MPI_Recv(&token, 1, MPI_INT, p, tag + 1, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        r.prepareForReceive();
        CbVector<double> &v = r.receiveData();
        ASSERT_EQ(v.size(), n);
        // The last element shows that the message arrived in full length.
        EXPECT_EQ(v[n - 1], 0.5 * (n - 1));
    }
}

// Pool to pool: the receiving side takes over the sender's layout whatever its own sizes.
TEST(TbCbVectorMpiPool, ReceivingPoolTakesTheSendersLayout)
{
    const int p = partner(), tag = 12;
    if (p < 0) GTEST_SKIP();
    const bool sending    = rank() % 2 == 0;
    const std::string key = sending ? pairKey(rank(), p) : pairKey(p, rank());
    Pool::MpiPoolPtr pool = Pool::createTbCbVectorMpiPool(key, p, tag, MPI_COMM_WORLD, 20000);
    if (sending) {
        Sender first("3#1#1#10#0", pool.get());
        Sender second("3#1#1#0#0", pool.get());
        first.getData().resize(2);
        second.getData().resize(4);
        first.sendDataSize();
        second.sendDataSize();
        for (int exchange = 0; exchange < 3; ++exchange) {
            first.prepareForSend();
            second.prepareForSend();
            // second is filled only after first.sendData(). If the message left with the first
            // vector, the partner would see old values in second.
            for (int i = 0; i < 2; ++i) first.getData()[i] = exchange + 0.25 * i;
            first.sendData();
            for (int i = 0; i < 4; ++i) second.getData()[i] = -exchange - 0.5 * i;
            second.sendData();
        }
    } else {
        Receiver first("3#1#1#10#0", pool.get());
        Receiver second("3#1#1#0#0", pool.get());
        // A size and content of its own, which the received order must replace: 7 becomes 2.
        first.getData().resize(7, 3.0);
        first.receiveDataSize();
        second.receiveDataSize();
        EXPECT_EQ(pool->getBufferSize(), 6u);
        ASSERT_EQ(first.getData().size(), 2u);
        ASSERT_EQ(second.getData().size(), 4u);
        // Both vectors are views into one buffer, and second starts directly behind the 2 values
        // of first.
        EXPECT_EQ(second.getData().data() - first.getData().data(), 2);
        for (int exchange = 0; exchange < 3; ++exchange) {
            first.prepareForReceive();
            second.prepareForReceive();
            CbVector<double> &a = first.receiveData();
            CbVector<double> &b = second.receiveData();
            // Steps of 0.25 and 0.5 are exact in double, so the values can be compared without a
            // tolerance.
            for (int i = 0; i < 2; ++i) EXPECT_EQ(a[i], exchange + 0.25 * i);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], -exchange - 0.5 * i);
        }
        EXPECT_FALSE(hasMessage(p, tag));
    }
    // The transmitters went out of scope with their branch, so this pointer is the last holder and
    // the map entry disappears.
    pool.reset();
    EXPECT_EQ(Pool::poolMap.count(key), 0u);
}

TEST(TbCbVectorMpiPool, EmptyVectorsGiveAnOrderOfZeroAndEmptyDataMessages)
{
    const int p = partner(), tag = 13;
    if (p < 0) GTEST_SKIP();
    if (rank() % 2 == 0) {
        Pool::MpiPoolPtr pool = Pool::createTbCbVectorMpiPool(pairKey(rank(), p), p, tag, MPI_COMM_WORLD, 20000);
        Sender s("x", pool.get());
        s.sendDataSize();
        // An exchange without values still sends one message, so the receiver can count on one per
        // exchange.
        for (int exchange = 0; exchange < 2; ++exchange) {
            s.prepareForSend();
            s.sendData();
        }
    } else {
        // Filled with 77, so the expected zeros must have come from the message.
        std::vector<unsigned> order(4, 77);
        MPI_Recv(order.data(), 4, MPI_UNSIGNED, p, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        // No values in all, then one vector with a key of length 1, start 0 and size 0.
        EXPECT_EQ(order, (std::vector<unsigned>{ 0, 1, 0, 0 }));
        unsigned keyLength = 0;
        MPI_Recv(&keyLength, 1, MPI_UNSIGNED, p, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        char key = 0;
        MPI_Recv(&key, 1, MPI_CHAR, p, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        EXPECT_EQ(key, 'x');
        for (int exchange = 0; exchange < 2; ++exchange) {
            MPI_Status status;
            MPI_Recv(nullptr, 0, MPI_DOUBLE, p, tag, MPI_COMM_WORLD, &status);
            // Preset to a value the call does not return for an empty message.
            int count = -1;
            MPI_Get_count(&status, MPI_DOUBLE, &count);
            EXPECT_EQ(count, 0);
        }
    }
}

// Every rank sends to the next and receives from the previous one, many times, with
// buffers far beyond any eager limit: receives are posted before the blocking sends.
TEST(TbCbVectorMpiPool, RingOfManyExchangesFinishes)
{
    const int n = size(), me = rank();
    if (n < 2) GTEST_SKIP();
    // Adding n before the modulo keeps prev from becoming negative on rank 0. With two ranks next
    // and prev are the same rank, and the two pools differ only by the direction in their keys.
    const int next = (me + 1) % n, prev = (me + n - 1) % n, tag = 14;
    Pool::MpiPoolPtr sendPool =
        Pool::createTbCbVectorMpiPool("r#" + pairKey(me, next), next, tag, MPI_COMM_WORLD, 20000);
    Pool::MpiPoolPtr recvPool =
        Pool::createTbCbVectorMpiPool("r#" + pairKey(prev, me), prev, tag, MPI_COMM_WORLD, 20000);

    // Includes a single value and an empty vector: 30000 + 1 + 2187 + 0 = 32188 doubles per
    // message, about 257 kB.
    const std::vector<size_t> sizes{ 30000, 1, 27 * 81, 0 };
    std::vector<SPtr<Sender>> senders;
    std::vector<SPtr<Receiver>> receivers;
    for (size_t v = 0; v < sizes.size(); ++v) {
        // The same key on the sending and the receiving side ties a vector to its counterpart on
        // the neighbour.
        senders.emplace_back(new Sender("s" + std::to_string(v), sendPool.get()));
        senders.back()->getData().resize(sizes[v]);
        receivers.emplace_back(new Receiver("s" + std::to_string(v), recvPool.get()));
    }
    // All orders go out before any is awaited. Around a ring, ranks that waited first would wait
    // for each other.
    for (auto &s : senders) s->sendDataSize();
    for (auto &r : receivers) r->receiveDataSize();
    for (size_t v = 0; v < sizes.size(); ++v) ASSERT_EQ(receivers[v]->getData().size(), sizes[v]);

    int wrong = 0;
    for (int exchange = 0; exchange < 200; ++exchange) {
        // The receives are posted on all ranks before the sends, so no send depends on a neighbour
        // getting further.
        for (auto &r : receivers) r->prepareForReceive();
        for (auto &s : senders) s->prepareForSend();
        for (size_t v = 0; v < sizes.size(); ++v) {
            CbVector<double> &d = senders[v]->getData();
            // The value tells the sender, exchange, vector and index: rank 1, exchange 3, vector
            // 2, index 5 gives about 1003002.0005. The receiver repeats the same arithmetic with
            // prev, so exact comparison holds.
            for (size_t i = 0; i < d.size(); ++i) d[i] = me * 1e6 + exchange * 1e3 + double(v) + 1e-4 * double(i);
            senders[v]->sendData();
        }
        for (size_t v = 0; v < sizes.size(); ++v) {
            CbVector<double> &d = receivers[v]->receiveData();
            // Mismatches are counted, as a check per value would mean over six million of them.
            for (size_t i = 0; i < d.size(); ++i)
                if (d[i] != prev * 1e6 + exchange * 1e3 + double(v) + 1e-4 * double(i)) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

namespace
{
// Imitates the three messages of a pool's order, in the sequence the receiving pool reads them:
// the numbers, the length of the key text, the key text. All use one tag, so their order is kept.
void sendRawOrder(const std::vector<unsigned> &order, const std::string &keys, int dest, int tag)
{
    unsigned length = static_cast<unsigned>(keys.size());
    MPI_Send(order.data(), static_cast<int>(order.size()), MPI_UNSIGNED, dest, tag, MPI_COMM_WORLD);
    MPI_Send(&length, 1, MPI_UNSIGNED, dest, tag, MPI_COMM_WORLD);
    MPI_Send(keys.data(), static_cast<int>(length), MPI_CHAR, dest, tag, MPI_COMM_WORLD);
}
// Receives and discards exactly the given number of messages of any type, sized in bytes. It
// blocks until they have arrived, so too high a number would hang.
void drain(int source, int tag, int messages)
{
    for (int m = 0; m < messages; ++m) {
        MPI_Status status;
        MPI_Probe(source, tag, MPI_COMM_WORLD, &status);
        int bytes = 0;
        MPI_Get_count(&status, MPI_BYTE, &bytes);
        std::vector<char> sink(static_cast<size_t>(bytes));
        MPI_Recv(sink.data(), bytes, MPI_BYTE, source, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    }
}

struct BadOrder {
    const char *name;
    std::vector<unsigned> order;
    std::string keys;
    // One receiver is created per key, in this sequence.
    std::vector<std::string> receiverKeys;
    // How many of the three raw messages are still unread when the pool refuses; they are drained
    // after the check.
    int leftMessages;
    std::string message;
};
} // namespace

// A received order that does not fit the receiving pool is refused before anything is written.
TEST(TbCbVectorMpiPool, BadOrdersAreRefused)
{
    // The sound order 6, 1, 0, 3, 1, 3, 3 places a at 0 and b at 3, with 3 values each. One
    // receiver expects 1 + 3 = 4 numbers, not 7. The third case lets b end at 5 + 3 = 8, beyond 6.
    // In the fourth a covers 0 to 3 and b begins at 2. In the last the key lengths add up to 3 for
    // a text of 2 characters.
    const std::vector<BadOrder> cases{
        { "more vectors than the receiver", { 6, 1, 0, 3, 1, 3, 3 }, "ab", { "a" }, 3, "holds 7 entries, expected 4" },
        { "unknown key", { 6, 1, 0, 3, 1, 3, 3 }, "ab", { "a", "c" }, 0, "vectorKey = b nicht vorhanden it->first =c" },
        { "run beyond the buffer", { 6, 1, 0, 3, 1, 5, 3 }, "ab", { "a", "b" }, 0, "lies outside the buffer" },
        { "overlapping runs", { 6, 1, 0, 4, 1, 2, 2 }, "ab", { "a", "b" }, 0, "overlap" },
        { "key lengths", { 6, 2, 0, 3, 1, 3, 3 }, "ab", { "a", "b" }, 0, "key lengths" },
    };
    const int p = partner();
    if (p < 0) GTEST_SKIP();
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(cases[c].name);
        // A tag per case, so a message left over from one cannot be read as part of the next.
        const int tag = 20 + static_cast<int>(c);
        if (rank() % 2 == 0) {
            sendRawOrder(cases[c].order, cases[c].keys, p, tag);
        } else {
            // The key repeats in all cases, which works because pool and receivers are gone at the
            // end of each pass.
            Pool::MpiPoolPtr pool = Pool::createTbCbVectorMpiPool(pairKey(p, rank()), p, tag, MPI_COMM_WORLD, 10);
            std::vector<SPtr<Receiver>> receivers;
            for (const std::string &k : cases[c].receiverKeys) receivers.emplace_back(new Receiver(k, pool.get()));
            EXPECT_TRUE(throwsWith(
                [&] {
                    for (auto &r : receivers) r->receiveDataSize();
                },
                cases[c].message));
            drain(p, tag, cases[c].leftMessages);
            receivers.clear();
        }
    }
}

// Data messages must have the length of the order on both sides.
TEST(TbCbVectorMpiPool, DataOfAnotherLengthIsRefused)
{
    const int p = partner(), tag = 30;
    if (p < 0) GTEST_SKIP();
    if (rank() % 2 == 0) {
        // a vector grown after the order is not sent
        Pool::MpiPoolPtr pool = Pool::createTbCbVectorMpiPool(pairKey(rank(), p), p, tag, MPI_COMM_WORLD, 10);
        Sender s("a", pool.get());
        s.getData().resize(4);
        s.sendDataSize();
        s.prepareForSend();
        // The order announced 4 values, and the partner has sized its buffer by that.
        s.getData().resize(5);
        EXPECT_TRUE(throwsWith([&] { s.sendData(); }, "holds 5 values but its order announced 4"));
        // a short message after a raw order of 6 values
        sendRawOrder({ 6, 1, 0, 6 }, "a", p, tag + 1);
        double shortData[3] = { 1, 2, 3 };
        MPI_Send(shortData, 3, MPI_DOUBLE, p, tag + 1, MPI_COMM_WORLD);
    } else {
        {
            // The inner scope ends this pool before the next one is created under the same key.
            Pool::MpiPoolPtr pool = Pool::createTbCbVectorMpiPool(pairKey(p, rank()), p, tag, MPI_COMM_WORLD, 10);
            Receiver r("a", pool.get());
            r.receiveDataSize();
            EXPECT_EQ(r.getData().size(), 4u);
        }
        Pool::MpiPoolPtr pool = Pool::createTbCbVectorMpiPool(pairKey(p, rank()), p, tag + 1, MPI_COMM_WORLD, 10);
        // Its order announces one vector a at start 0 with 6 values, while the data message brings
        // 3.
        Receiver r("a", pool.get());
        r.receiveDataSize();
        r.prepareForReceive();
        EXPECT_TRUE(throwsWith([&] { r.receiveData(); },
                               "received 3 values from rank " + std::to_string(p) + " but expects 6"));
    }
}

namespace
{
//! Declared lengths of the vectors "b", "a", "c", "d" of one exchange (-1: none declared).
struct Exchange {
    const char *name;
    // Same sequence as packKeys. Values above a vector's size are allowed and move the whole
    // vector.
    std::vector<long> declared;
    // Counted in values: the sum over the vectors of the smaller of declared length and size.
    size_t messageLength;
};
// placed in the order b, a, c, d (the keys sort a, b, c, d): starts 0, 5, 9, 9
const std::vector<std::string> packKeys{ "b", "a", "c", "d" };
// 15 values in all. c is empty, so it shares its start 9 with d.
const std::vector<size_t> packSizes{ 5, 4, 0, 6 };
// For shorter b and d the message holds 2 + 4 + 0 + 3 = 9 values. A length of 9 for b is cut to
// its size 5, giving 5 + 3 + 0 + 6 = 14.
const std::vector<Exchange> packExchanges{
    { "nothing declared: the whole buffer", { -1, -1, -1, -1 }, 15 },
    { "shorter b and d", { 2, 4, 0, 3 }, 9 },
    { "b empty, a of one", { 0, 1, -1, 6 }, 7 },
    { "all whole", { 5, 4, 0, 6 }, 15 },
    { "only the first run", { 5, 0, 0, 0 }, 5 },
    { "a length beyond the vector moves it whole", { 9, 3, 0, -1 }, 14 },
    { "nothing travels", { 0, 0, 0, 0 }, 0 },
};
// Declares a length for all vectors in each exchange, with -1 replaced by the full size, so no
// length depends on the exchange before.
template <class Transmitter>
void declare(std::vector<SPtr<Transmitter>> &transmitters, const Exchange &exchange)
{
    for (size_t v = 0; v < transmitters.size(); ++v)
        transmitters[v]->setDataLengthOfExchange(exchange.declared[v] < 0 ? packSizes[v]
                                                                          : static_cast<size_t>(exchange.declared[v]));
}
// Exchange 2, vector 1, index 3 gives 2103. The parts stay apart while there are fewer than 10
// vectors of at most 100 values, and the whole numbers compare exactly.
double packValue(int exchange, size_t vector, size_t i)
{
    return 1000.0 * exchange + 100.0 * double(vector) + double(i);
}
size_t moving(const Exchange &exchange, size_t v)
{
    // The sign is tested before the cast, since -1 as size_t would be a huge number.
    return exchange.declared[v] < 0 ? packSizes[v] : std::min(packSizes[v], static_cast<size_t>(exchange.declared[v]));
}
//! the pool of the pair's even rank sending to the odd one
Pool::MpiPoolPtr pairPool(int p, int tag)
{
    // Both ranks build the key from the even to the odd one, while the pool's rank argument is the
    // respective partner.
    const std::string key = rank() % 2 == 0 ? pairKey(rank(), p) : pairKey(p, rank());
    return Pool::createTbCbVectorMpiPool(key, p, tag, MPI_COMM_WORLD, 10);
}
//! the vectors b, a, c, d in a pool, their order sent
std::vector<SPtr<Sender>> packSenders(Pool &pool)
{
    std::vector<SPtr<Sender>> senders;
    for (size_t v = 0; v < packKeys.size(); ++v) {
        senders.emplace_back(new Sender(packKeys[v], &pool));
        senders.back()->getData().resize(packSizes[v]);
    }
    // Runs after all vectors have their sizes, because the order describes them together.
    for (auto &s : senders) s->sendDataSize();
    return senders;
}
//! the vectors b, a, c, d in a pool, the partner's order received
std::vector<SPtr<Receiver>> packReceivers(Pool &pool)
{
    std::vector<SPtr<Receiver>> receivers;
    // No sizes are set here; they come with the partner's order.
    for (const std::string &k : packKeys) receivers.emplace_back(new Receiver(k, &pool));
    for (auto &r : receivers) r->receiveDataSize();
    return receivers;
}
//! exchange k with the lengths of exchange, every vector filled whole
void sendPacked(std::vector<SPtr<Sender>> &senders, const Exchange &exchange, int k)
{
    // The lengths have to be known before the vectors are prepared, and they may differ from those
    // of the exchange before.
    declare(senders, exchange);
    for (auto &s : senders) s->prepareForSend();
    for (size_t v = 0; v < senders.size(); ++v) {
        // Also writes the values beyond the declared length. Any of them that slipped into the
        // message would show up at the receiver.
        for (size_t i = 0; i < packSizes[v]; ++i) senders[v]->getData()[i] = packValue(k, v, i);
        senders[v]->sendData();
    }
}
} // namespace

// The message of an exchange with shorter vectors holds their first values one after the other
// in buffer order (not key order), and nothing else.
TEST(TbCbVectorMpiPool, ShorterVectorsAreSentPackedInBufferOrder)
{
    const int p = partner(), tag = 40;
    if (p < 0) GTEST_SKIP();
    if (rank() % 2 == 0) {
        Pool::MpiPoolPtr pool             = pairPool(p, tag);
        std::vector<SPtr<Sender>> senders = packSenders(*pool);
        for (size_t e = 0; e < packExchanges.size(); ++e) {
            sendPacked(senders, packExchanges[e], (int)e);
            EXPECT_EQ(pool->getLengthOfLastSend(), packExchanges[e].messageLength) << packExchanges[e].name;
        }
    } else {
        // Skips the order's three messages; this side reads the data with raw MPI.
        drain(p, tag, 3);
        for (size_t e = 0; e < packExchanges.size(); ++e) {
            SCOPED_TRACE(packExchanges[e].name);
            // For shorter b and d, exchange 1, this is 1000, 1001 from b, 1100 to 1103 from a and
            // 1300 to 1302 from d.
            std::vector<double> expected;
            for (size_t v = 0; v < packKeys.size(); ++v)
                for (size_t i = 0; i < moving(packExchanges[e], v); ++i) expected.push_back(packValue((int)e, v, i));
            // Checks the table's message length against moving() before the message is judged by
            // it.
            ASSERT_EQ(expected.size(), packExchanges[e].messageLength);
            // One more than the longest message of 15, so a message with one value too many is
            // received and compared.
            std::vector<double> message(16, -1.0);
            MPI_Status status;
            MPI_Recv(message.data(), 16, MPI_DOUBLE, p, tag, MPI_COMM_WORLD, &status);
            int count = -1;
            MPI_Get_count(&status, MPI_DOUBLE, &count);
            message.resize(static_cast<size_t>(count));
            EXPECT_EQ(message, expected);
        }
    }
}

// Pool to pool, both ends declaring the same lengths, which change between the exchanges: every
// vector reads its first values at its own place, and keeps its size.
TEST(TbCbVectorMpiPool, PackedValuesReturnToTheirVectors)
{
    const int p = partner(), tag = 41;
    if (p < 0) GTEST_SKIP();
    Pool::MpiPoolPtr pool = pairPool(p, tag);
    // each exchange twice in a row, then all once more backwards
    std::vector<size_t> sequence;
    // Together with the backward pass this makes 7 * 2 + 7 = 21 exchanges, with lengths that
    // repeat, grow and shrink.
    for (size_t e = 0; e < packExchanges.size(); ++e) sequence.insert(sequence.end(), { e, e });
    // The index is tested before it is decreased, so the loop runs from 6 down to 0 without
    // wrapping below zero.
    for (size_t e = packExchanges.size(); e-- > 0;) sequence.push_back(e);
    if (rank() % 2 == 0) {
        std::vector<SPtr<Sender>> senders = packSenders(*pool);
        // The values carry the position in the sequence, not the table index, so values left from
        // an earlier exchange with the same lengths would be noticed.
        for (size_t k = 0; k < sequence.size(); ++k) sendPacked(senders, packExchanges[sequence[k]], (int)k);
    } else {
        std::vector<SPtr<Receiver>> receivers = packReceivers(*pool);
        int wrong                             = 0;
        for (size_t k = 0; k < sequence.size(); ++k) {
            const Exchange &exchange = packExchanges[sequence[k]];
            declare(receivers, exchange);
            for (auto &r : receivers) r->prepareForReceive();
            for (size_t v = 0; v < receivers.size(); ++v) {
                CbVector<double> &d = receivers[v]->receiveData();
                // The size stays that of the order even when fewer values travel.
                EXPECT_EQ(d.size(), packSizes[v]);
                // Only the first values that travelled are compared; what stands behind them is
                // left open.
                for (size_t i = 0; i < moving(exchange, v); ++i) wrong += d[i] != packValue((int)k, v, i);
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_FALSE(hasMessage(p, tag));
    }
}

// A receiving pool that expects other lengths than the sender packed refuses the message at once.
TEST(TbCbVectorMpiPool, PackedMessageOfAnotherLengthIsRefused)
{
    const int p = partner(), tag = 42;
    if (p < 0) GTEST_SKIP();
    Pool::MpiPoolPtr pool = pairPool(p, tag);
    // The message is shorter than expected in the first two cases (9 for 10 and 9 for 15) and
    // longer in the third (15 for 7).
    const struct {
        Exchange sent, expected;
    } cases[] = {
        { packExchanges[1], { "b one longer", { 3, 4, 0, 3 }, 10 } },
        { packExchanges[1], packExchanges[0] },
        { packExchanges[0], packExchanges[2] },
    };
    if (rank() % 2 == 0) {
        std::vector<SPtr<Sender>> senders = packSenders(*pool);
        // The sender packs by its own lengths and does not learn of the refusal. The exchange
        // number stays 0 because only the lengths matter here.
        for (const auto &c : cases) sendPacked(senders, c.sent, 0);
    } else {
        std::vector<SPtr<Receiver>> receivers = packReceivers(*pool);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.expected.name);
            declare(receivers, c.expected);
            for (auto &r : receivers) r->prepareForReceive();
            // The first receiveData() already has to throw, before any vector is handed out.
            EXPECT_TRUE(throwsWith([&] { receivers[0]->receiveData(); },
                                   "received " + std::to_string(c.sent.messageLength) + " values from rank " +
                                       std::to_string(p) + " but expects " + std::to_string(c.expected.messageLength)));
            // the refused message is gone: a new cycle of all vectors finds nothing more to wait for
            for (auto &r : receivers) r->receiveData();
        }
        EXPECT_FALSE(hasMessage(p, tag));
    }
}
