/*
 * Exercises the process-wide communicator and its MPI form: access to the shared instance,
 * gathers, broadcasts, and point-to-point exchange of serialized streams. All ranks run the same
 * test bodies, and data is built from the rank number so that each receiver can compute what it
 * should hold without further communication. The gathers and broadcasts are collective, so a rank
 * must not leave a test before the calls its peers still make. Expected results are written in
 * terms of the world size, so the number of processes may vary; only the ring exchange needs at
 * least two.
 */
#include <gtest/gtest.h>
#include <mpi.h>

#include <sstream>
#include <string>
#include <vector>

#include "Parallel/MPICommunicator.h"

namespace
{
// Deriving from Communicator gives access to its static instance, so a test can empty the slot and
// put it back.
struct CommunicatorSlot : Communicator {
    static SPtr<Communicator> &slot() { return instance; }
};

// Asks MPI directly, so the expected rank does not come from the communicator being tested. MPI
// must already be initialized.
int worldRank()
{
    int r = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &r);
    return r;
}
int worldSize()
{
    int s = 0;
    MPI_Comm_size(MPI_COMM_WORLD, &s);
    return s;
}
} // namespace

TEST(Communicator, GetInstanceWithoutCommunicatorThrows)
{
    // The slot is shared by the whole process, so its content is kept here and restored at the
    // end. The checks in between are non-fatal; an ASSERT would return early and leave the slot
    // empty for later tests.
    SPtr<Communicator> saved = CommunicatorSlot::slot();
    CommunicatorSlot::slot().reset();
    try {
        Communicator::getInstance();
        ADD_FAILURE() << "no exception";
    } catch (const UbException &e) {
        EXPECT_NE(std::string(e.what()).find("Communicator isn't initialized correctly! You can not create a new "
                                             "instance of abstract Communicator class!"),
                  std::string::npos);
    }
    CommunicatorSlot::slot() = saved;
}

TEST(Communicator, InstanceIsSharedAndReportsTheWorld)
{
    // The MPI class comes first: the base getInstance only returns what is in the slot and throws
    // when that is empty.
    SPtr<Communicator> a = MPICommunicator::getInstance();
    SPtr<Communicator> b = Communicator::getInstance();
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a.get(), MPICommunicator::getInstance().get());
    EXPECT_EQ(a->getProcessID(), worldRank());
    // With a single bundle the bundle and rank arguments make no difference: the answer is still
    // the caller's world rank.
    EXPECT_EQ(a->getProcessID(3, 7), worldRank());
    EXPECT_EQ(a->getNumberOfProcesses(), worldSize());
    EXPECT_EQ(a->getNumberOfProcessesInBundle(5), worldSize());
    EXPECT_EQ(a->getRoot(), 0);
    EXPECT_EQ(a->isRoot(), worldRank() == 0);
    EXPECT_EQ(a->getBundleID(), 0);
    EXPECT_EQ(a->getNumberOfBundles(), 1);
    EXPECT_EQ(*static_cast<MPI_Comm *>(a->getNativeCommunicator()), MPI_COMM_WORLD);
}

TEST(Communicator, StringGatherKeepsRootFirstAndDropsEmptyStrings)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const int rank = comm->getProcessID(), size = comm->getNumberOfProcesses();

    // odd ranks send nothing, the root an empty string in the second round
    for (bool rootEmpty : { false, true }) {
        // With four processes the root expects "rank0", "rank2" in the first round and "", "rank2"
        // in the second: its own entry stays even when empty, while empty strings of other ranks
        // vanish.
        std::string mine             = (rank % 2 == 1 || (rank == 0 && rootEmpty)) ? "" : "rank" + std::to_string(rank);
        std::vector<std::string> all = comm->gather(mine);
        if (rank != 0) {
            EXPECT_TRUE(all.empty());
            // Goes on to the next round instead of returning, because the root's second gather
            // needs every rank to take part.
            continue;
        }
        std::vector<std::string> expected{ mine };
        for (int r = 2; r < size; r += 2) expected.push_back("rank" + std::to_string(r));
        EXPECT_EQ(all, expected);
    }
}

template <typename T>
class CommunicatorTyped : public ::testing::Test
{};
using GatherTypes = ::testing::Types<int, float, double, unsigned long long>;
TYPED_TEST_SUITE(CommunicatorTyped, GatherTypes);

TYPED_TEST(CommunicatorTyped, GatherPlacesRankValuesAtRankOffsets)
{
    using T                 = TypeParam;
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const int rank = comm->getProcessID(), size = comm->getNumberOfProcesses();
    // Three values per rank put rank r's block at index 3 * r; two processes give 0, 1, 100, 1,
    // 11, 100 on the root.
    std::vector<T> values{ T(rank), T(10 * rank + 1), T(100) };
    std::vector<T> result = comm->gather(values);
    if (rank == 0) {
        ASSERT_EQ(result.size(), size_t(3 * size));
        for (int r = 0; r < size; ++r) {
            EXPECT_EQ(result[3 * r], T(r));
            EXPECT_EQ(result[3 * r + 1], T(10 * r + 1));
            EXPECT_EQ(result[3 * r + 2], T(100));
        }
    } else {
        // Ranks other than the root get a single zero, not an empty vector.
        EXPECT_EQ(result, std::vector<T>{ T(0) });
    }
}

TYPED_TEST(CommunicatorTyped, AllGatherJoinsVectorsOfDifferentLengthsInRankOrder)
{
    using T                 = TypeParam;
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const int rank = comm->getProcessID(), size = comm->getNumberOfProcesses();
    // rank r sends r values (rank 0 none)
    std::vector<T> send(static_cast<size_t>(rank), T(rank + 1));
    // Stale content that must be replaced, not appended to. Three processes must end with 2, 3, 3.
    std::vector<T> receive{ T(5), T(5), T(5), T(5), T(5), T(5), T(5), T(5), T(5), T(5), T(5) };
    comm->allGather(send, receive);
    std::vector<T> expected;
    for (int r = 0; r < size; ++r)
        for (int i = 0; i < r; ++i) expected.push_back(T(r + 1));
    // A single process sends nothing at all, and an empty total is reported as one -999.
    if (expected.empty()) expected.push_back(static_cast<T>(-999));
    EXPECT_EQ(receive, expected);
    // The call also changes its input: an empty send vector comes back holding the marker.
    if (rank == 0) {
        EXPECT_EQ(send, std::vector<T>{ static_cast<T>(-999) });
    }
}

TYPED_TEST(CommunicatorTyped, AllGatherOfEmptyVectorsGivesMinus999)
{
    using T                 = TypeParam;
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    std::vector<T> send, receive;
    comm->allGather(send, receive);
    EXPECT_EQ(receive, std::vector<T>{ static_cast<T>(-999) });
    EXPECT_EQ(send, std::vector<T>{ static_cast<T>(-999) });
}

TEST(Communicator, AllGatherMinus999OfUnsignedLongLong)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    std::vector<unsigned long long> send, receive;
    comm->allGather(send, receive);
    ASSERT_EQ(receive.size(), 1u);
    // Converting -999 to a 64-bit unsigned type wraps to 2^64 - 999. The literal pins that value
    // independently of the cast used in the typed tests.
    EXPECT_EQ(receive[0], 18446744073709550617ULL);
}

template <typename T>
class CommunicatorBroadcast : public ::testing::Test
{};
using BroadcastTypes = ::testing::Types<int, float, double, long>;
TYPED_TEST_SUITE(CommunicatorBroadcast, BroadcastTypes);

TYPED_TEST(CommunicatorBroadcast, VectorsAndValuesTakeTheRootsContent)
{
    using T                 = TypeParam;
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const int rank          = comm->getProcessID();

    // Other ranks start with seven elements, so the broadcast has to carry the length as well as
    // the values and shrink them to three.
    std::vector<T> v = rank == 0 ? std::vector<T>{ T(1), T(-2), T(3) } : std::vector<T>(7, T(rank));
    comm->broadcast(v);
    EXPECT_EQ(v, (std::vector<T>{ T(1), T(-2), T(3) }));

    std::vector<T> empty = rank == 0 ? std::vector<T>{} : std::vector<T>(4, T(9));
    comm->broadcast(empty);
    EXPECT_TRUE(empty.empty());

    T value = rank == 0 ? T(42) : T(rank + 100);
    comm->broadcast(value);
    EXPECT_EQ(value, T(42));
}

// The two type tables differ: long can be broadcast but not gathered, and unsigned long long the
// reverse.
TEST(Communicator, UnsupportedElementTypesAreRefused)
{
    EXPECT_THROW(MPICommunicator::gatherDataType<char>(), UbException);
    EXPECT_THROW(MPICommunicator::gatherDataType<long>(), UbException);
    EXPECT_THROW(MPICommunicator::broadcastDataType<unsigned long long>(), UbException);
    try {
        MPICommunicator::broadcastDataType<short>();
    } catch (const UbException &e) {
        EXPECT_NE(std::string(e.what()).find("no MpiDataType for T" + std::string(typeid(short).name())),
                  std::string::npos);
    }
    EXPECT_EQ(MPICommunicator::gatherDataType<unsigned long long>(), MPI_UNSIGNED_LONG_LONG);
    EXPECT_EQ(MPICommunicator::broadcastDataType<long>(), MPI_LONG);
}

TEST(Communicator, SerializedObjectsTravelAroundTheRing)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const int rank = comm->getProcessID(), size = comm->getNumberOfProcesses();
    if (size < 2) GTEST_SKIP() << "needs two processes";

    for (bool empty : { false, true }) {
        std::stringstream out;
        if (!empty) out << "object of " << rank << " " << 3.5;
        std::stringstream in;
        in << "old content that must vanish";
        // Adding size before subtracting keeps the operand non-negative: rank 0 of 4 gets prev 3.
        const int next = (rank + 1) % size, prev = (rank + size - 1) % size;
        // Even ranks send first and odd ranks receive first, so blocking sends cannot all wait on
        // each other. With three processes, ranks 2 and 0 both start by sending, but rank 1
        // receives from 0, which then turns to receive from 2.
        if (rank % 2 == 0) {
            comm->sendSerializedObject(out, next);
            comm->receiveSerializedObject(in, prev);
        } else {
            comm->receiveSerializedObject(in, prev);
            comm->sendSerializedObject(out, next);
        }
        if (empty) {
            EXPECT_EQ(in.str(), "");
        } else {
            EXPECT_EQ(in.str(), "object of " + std::to_string(prev) + " 3.5");
            std::string word;
            int from = -1;
            in >> word >> word >> from;
            EXPECT_EQ(from, prev);
        }
    }
}
