/*
 * Tests a pool that keeps the values of many vectors in one contiguous buffer, where growing,
 * shrinking or freeing one vector shifts the ones behind it. InspectablePool opens the protected
 * state, and its invariantsHold is the central check, called after the changes under test.
 * pooledVector ties a vector to the pool under a key, and fill gives it recognisable values that
 * show whether its data followed a shift. Later tests cover moved buffers, refused keys and pools,
 * and vectors that outlive their pool.
 */
#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "basics/container/CbVector.h"
#include "basics/container/CbVectorAllocatorPool.h"
#include "basics/container/CbVectorPool.h"
#include "support/ThrownMessage.h"

namespace
{
using Vec        = CbVector<double>;
using DoublePool = CbVectorPool<double>;

/// Opens the pool's bookkeeping for inspection.
class InspectablePool : public DoublePool
{
public:
    explicit InspectablePool(size_type startSize) : DoublePool(startSize) {}

    // This is the live buffer, not a copy. Its data() address can change when a vector grows, so
    // an address taken earlier serves for comparison only.
    const std::vector<double> &buffer() const { return poolData; }
    size_type next() const { return nextStartIndex; }
    bool hasKey(const std::string &key) const { return vectorMap.count(key) == 1; }
    size_type nofVectors() const { return getNofStoredVectors(); }
    static size_type startOf(Vec &v) { return startIndexInPoolOf(v); }
    const CbVectorMap &map() const { return vectorMap; }

    /// Every registered vector points at its run, runs tile the buffer, the
    /// next start index equals the buffer length.
    ::testing::AssertionResult invariantsHold()
    {
        struct Run {
            size_type start, size;
            std::string key;
        };
        // The runs are collected first and sorted by start, because the map is arranged by key and
        // says nothing about positions in the buffer.
        std::vector<Run> runs;
        size_type total = 0;
        for (auto &entry : vectorMap) {
            Vec &v = *entry.second;
            if (keyOf(v) != entry.first)
                return ::testing::AssertionFailure() << "key of allocator differs from map key " << entry.first;
            const size_type start = startIndexInPoolOf(v);
            // An empty vector owns no run: its data pointer has to be null and its start 0, and it
            // stays out of the tiling check.
            if (v.size() == 0) {
                if (v.data() != nullptr || start != 0)
                    return ::testing::AssertionFailure() << entry.first << ": empty vector with data or start";
                continue;
            }
            // Catches a vector whose pointer was not renewed after the buffer moved or its run was
            // shifted.
            if (v.data() != poolData.data() + start)
                return ::testing::AssertionFailure() << entry.first << ": data pointer is not buffer + start";
            runs.push_back({ start, v.size(), entry.first });
            total += v.size();
        }
        std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.start < b.start; });
        size_type expectedStart = 0;
        // Each run has to begin where the previous one ended, so a gap and an overlap both fail.
        // Sizes 3, 2 and 4 require the starts 0, 3 and 5 and a buffer of 9 values.
        for (const Run &r : runs) {
            if (r.start != expectedStart)
                return ::testing::AssertionFailure()
                       << r.key << " starts at " << r.start << ", expected " << expectedStart;
            expectedStart += r.size;
        }
        if (total != poolData.size() || expectedStart != poolData.size())
            return ::testing::AssertionFailure() << "runs cover " << total << " of " << poolData.size() << " values";
        // The next appended run begins here, so a stale value would put it inside another run or
        // past the end.
        if (nextStartIndex != poolData.size())
            return ::testing::AssertionFailure() << "nextStartIndex " << nextStartIndex << " != " << poolData.size();
        return ::testing::AssertionSuccess();
    }
};

// setAllocator registers the key at once, even while the vector is empty, and the vector owns the
// allocator from then on. The pool's map holds the address of the vector itself, which the
// unique_ptr keeps fixed while ownership moves around.
std::unique_ptr<Vec> pooledVector(const std::string &key, InspectablePool &pool)
{
    auto v = std::make_unique<Vec>();
    v->setAllocator(new CbVectorAllocatorPool<double>(key, &pool));
    return v;
}

std::vector<double> valuesOf(const Vec &v) { return std::vector<double>(v.data(), v.data() + v.size()); }

// Consecutive values from a distinct start show whose data a run holds and whether its order
// survived.
void fill(Vec &v, double first)
{
    for (Vec::size_type i = 0; i < v.size(); ++i) v[i] = first + double(i);
}

/// The three vectors a (3 values), b (2) and c (4), appended in this order.
class PoolScenario : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a = pooledVector("a", pool);
        b = pooledVector("b", pool);
        c = pooledVector("c", pool);
        ASSERT_TRUE(pool.invariantsHold());
        // A vector gets its run when it is first resized above 0, so the order of these calls
        // fixes the order a, b, c in the buffer.
        a->resize(3);
        ASSERT_TRUE(pool.invariantsHold());
        b->resize(2);
        ASSERT_TRUE(pool.invariantsHold());
        c->resize(4);
        ASSERT_TRUE(pool.invariantsHold());
        fill(*a, 10);
        fill(*b, 20);
        fill(*c, 30);
    }

    // Declared before the vectors and so destroyed after them: their allocators can still sign off
    // from a living pool.
    InspectablePool pool{ 20000 };
    std::unique_ptr<Vec> a, b, c;
};
} // namespace

TEST_F(PoolScenario, AppendedVectorsTileBufferInOrder)
{
    EXPECT_EQ(InspectablePool::startOf(*a), 0u);
    EXPECT_EQ(InspectablePool::startOf(*b), 3u);
    EXPECT_EQ(InspectablePool::startOf(*c), 5u);
    EXPECT_EQ(pool.buffer(), (std::vector<double>{ 10, 11, 12, 20, 21, 30, 31, 32, 33 }));
    EXPECT_EQ(pool.nofVectors(), 3u);
}

TEST_F(PoolScenario, GrowingMakesRoomAtEndOfOwnRun)
{
    // Two values are inserted at positions 3 and 4, directly behind a's own, so b moves from 3 to
    // 5 and c from 5 to 7.
    EXPECT_TRUE(a->resize(5, 1.0));
    EXPECT_TRUE(pool.invariantsHold());
    EXPECT_EQ(valuesOf(*a), (std::vector<double>{ 10, 11, 12, 1, 1 }));
    EXPECT_EQ(InspectablePool::startOf(*b), 5u);
    EXPECT_EQ(InspectablePool::startOf(*c), 7u);
    EXPECT_EQ(valuesOf(*b), (std::vector<double>{ 20, 21 }));
    EXPECT_EQ(valuesOf(*c), (std::vector<double>{ 30, 31, 32, 33 }));
    EXPECT_EQ(pool.buffer().size(), 11u);
}

TEST_F(PoolScenario, ShrinkingMovesSuccessorsDown)
{
    // Only the last value of b is dropped; c closes the gap by moving from 5 to 4.
    b->resize(1);
    EXPECT_TRUE(pool.invariantsHold());
    EXPECT_EQ(valuesOf(*b), (std::vector<double>{ 20 }));
    EXPECT_EQ(InspectablePool::startOf(*c), 4u);
    EXPECT_EQ(valuesOf(*c), (std::vector<double>{ 30, 31, 32, 33 }));
    EXPECT_EQ(valuesOf(*a), (std::vector<double>{ 10, 11, 12 }));
}

TEST_F(PoolScenario, FreedVectorsSuccessorsMoveDown)
{
    // Destroying the vector removes its key and its two values, so c moves from 5 to 3 and 7 of
    // the 9 values remain.
    b.reset();
    EXPECT_TRUE(pool.invariantsHold());
    EXPECT_FALSE(pool.hasKey("b"));
    EXPECT_EQ(InspectablePool::startOf(*c), 3u);
    EXPECT_EQ(valuesOf(*c), (std::vector<double>{ 30, 31, 32, 33 }));
    EXPECT_EQ(valuesOf(*a), (std::vector<double>{ 10, 11, 12 }));
    EXPECT_EQ(pool.buffer().size(), 7u);

    a.reset();
    EXPECT_TRUE(pool.invariantsHold());
    EXPECT_EQ(InspectablePool::startOf(*c), 0u);
    EXPECT_EQ(valuesOf(*c), (std::vector<double>{ 30, 31, 32, 33 }));

    c.reset();
    EXPECT_TRUE(pool.invariantsHold());
    EXPECT_TRUE(pool.buffer().empty());
    EXPECT_EQ(pool.nofVectors(), 0u);
}

TEST_F(PoolScenario, NewAllocatorTakesVectorOutOfPool)
{
    // Changing the allocator discards the values instead of carrying them over, and the pool has
    // to close the gap as if b had been freed.
    b->setAllocator(new CbVectorAllocatorStd<double>());
    EXPECT_EQ(b->size(), 0u);
    EXPECT_FALSE(pool.hasKey("b"));
    EXPECT_TRUE(pool.invariantsHold());
    EXPECT_EQ(valuesOf(*c), (std::vector<double>{ 30, 31, 32, 33 }));
}

TEST_F(PoolScenario, ResizedToZeroStaysRegistered)
{
    a->resize(0);
    EXPECT_TRUE(pool.invariantsHold());
    EXPECT_TRUE(pool.hasKey("a"));
    EXPECT_EQ(a->data(), nullptr);
    EXPECT_EQ(InspectablePool::startOf(*b), 0u);

    // With its size at 0, a lost its place at the front. It returns behind b (2 values) and c (4
    // values), at start 6.
    a->resize(2, 7.0);
    EXPECT_TRUE(pool.invariantsHold());
    EXPECT_EQ(InspectablePool::startOf(*a), 6u);
    EXPECT_EQ(valuesOf(*a), (std::vector<double>{ 7, 7 }));
    EXPECT_EQ(valuesOf(*b), (std::vector<double>{ 20, 21 }));
}

TEST_F(PoolScenario, EmptyRegisteredVectorGoesLast)
{
    auto d = pooledVector("d", pool);
    EXPECT_TRUE(pool.hasKey("d"));
    EXPECT_EQ(d->size(), 0u);
    EXPECT_TRUE(pool.invariantsHold());

    // The first real size puts d behind the existing 3 + 2 + 4 = 9 values.
    d->resize(4, 5.0);
    EXPECT_TRUE(pool.invariantsHold());
    EXPECT_EQ(InspectablePool::startOf(*d), 9u);
    EXPECT_EQ(valuesOf(*d), (std::vector<double>{ 5, 5, 5, 5 }));
}

TEST_F(PoolScenario, MovedVectorKeepsItsKey)
{
    // The map has to point at the new object after the move; otherwise the pool would renew the
    // pointer of the emptied b at the next shift.
    Vec moved(std::move(*b));
    EXPECT_EQ(b->size(), 0u);
    EXPECT_EQ(pool.map().at("b"), &moved);
    EXPECT_TRUE(pool.invariantsHold());
    EXPECT_EQ(valuesOf(moved), (std::vector<double>{ 20, 21 }));
    // Growing a by one shifts the run of the moved vector from 3 to 4, which works only if the
    // pool knows its new address.
    a->resize(4, 0.0);
    EXPECT_TRUE(pool.invariantsHold());
    EXPECT_EQ(valuesOf(moved), (std::vector<double>{ 20, 21 }));
}

TEST(CbVectorPool, GrowthPastReserveRepointsAll)
{
    InspectablePool pool(4);
    auto a = pooledVector("a", pool);
    auto b = pooledVector("b", pool);
    a->resize(2);
    b->resize(2);
    fill(*a, 1);
    fill(*b, 3);
    const double *before = pool.buffer().data();

    // an append that moves the buffer
    auto c = pooledVector("c", pool);
    // The pool was created with a start size of 4, which a and b fill, so 100 more values force a
    // larger buffer and every pointer has to be renewed.
    c->resize(100, 9.0);
    EXPECT_NE(pool.buffer().data(), before);
    EXPECT_TRUE(pool.invariantsHold());
    EXPECT_EQ(valuesOf(*a), (std::vector<double>{ 1, 2 }));
    EXPECT_EQ(valuesOf(*b), (std::vector<double>{ 3, 4 }));

    // an in-place growth that moves the buffer
    before = pool.buffer().data();
    // Asking for the full capacity while b and c hold 102 values exceeds it, whatever spare room
    // the last growth left.
    a->resize(pool.buffer().capacity(), 8.0);
    EXPECT_NE(pool.buffer().data(), before);
    EXPECT_TRUE(pool.invariantsHold());
    EXPECT_EQ(valuesOf(*b), (std::vector<double>{ 3, 4 }));
    EXPECT_EQ(valuesOf(*c), std::vector<double>(100, 9.0));
    // Index 0 still has its old value, and index 2 is the first one added by the growth.
    EXPECT_EQ((*a)[0], 1.0);
    EXPECT_EQ((*a)[2], 8.0);
}

TEST(CbVectorPool, ManyResizesKeepTheInvariants)
{
    InspectablePool pool(8);
    std::vector<std::unique_ptr<Vec>> vecs;
    for (int i = 0; i < 6; ++i) vecs.push_back(pooledVector("v" + std::to_string(i), pool));
    // Each row holds the next sizes of the six vectors. The steps include growing, shrinking,
    // going to 0 and back, and a row that empties the whole pool.
    const Vec::size_type sizes[][6] = {
        { 3, 0, 5, 1, 2, 4 }, { 0, 7, 5, 0, 9, 1 }, { 2, 2, 0, 3, 0, 12 }, { 0, 0, 0, 0, 0, 0 }, { 1, 2, 3, 4, 5, 6 }
    };
    for (const auto &step : sizes) {
        for (int i = 0; i < 6; ++i) {
            vecs[i]->resize(step[i], double(i));
            ASSERT_TRUE(pool.invariantsHold());
        }
        // All vectors are written before any is read back, so two that shared memory would
        // overwrite each other. The starts are 100 apart and no size exceeds 12, so the values of
        // different vectors cannot coincide.
        for (int i = 0; i < 6; ++i) fill(*vecs[i], 100.0 * i);
        for (int i = 0; i < 6; ++i)
            for (Vec::size_type k = 0; k < vecs[i]->size(); ++k) ASSERT_EQ((*vecs[i])[k], 100.0 * i + double(k));
    }
}

TEST(CbVectorPool, DuplicateKeyIsRefused)
{
    InspectablePool pool(10);
    auto a = pooledVector("a", pool);
    a->resize(2, 1.0);
    Vec other;
    EXPECT_TRUE(throwsWith([&] { other.setAllocator(new CbVectorAllocatorPool<double>("a", &pool)); },
                           ubMessage("vector-key=a bereits vergeben!")));
    // the refused vector falls back to its own storage, the pool is unchanged
    EXPECT_EQ(pool.map().at("a"), a.get());
    EXPECT_TRUE(pool.invariantsHold());
    // The resize works, but the buffer keeps just the two values of a.
    other.resize(3, 2.0);
    EXPECT_EQ(pool.buffer().size(), 2u);
}

TEST(CbVectorPool, VectorOfAnotherPoolIsRefused)
{
    InspectablePool pool1(10), pool2(10);
    auto a = pooledVector("a", pool1);
    a->resize(2);
    const std::string msg = "CbVectorAllocator is part of different Pool";
    // All three entry points have to compare the vector's pool with their own before changing
    // anything, as a and pool1 are expected to be untouched afterwards.
    EXPECT_TRUE(throwsWith([&] { pool2.allocVectorData(*a, 3, 0.0); }, ubMessage(msg)));
    EXPECT_TRUE(throwsWith([&] { pool2.resizeVectorData(*a, 3, 0.0); }, ubMessage(msg)));
    EXPECT_TRUE(throwsWith([&] { pool2.deallocVectorData(*a); }, ubMessage(msg)));
    EXPECT_TRUE(pool1.invariantsHold());
    EXPECT_EQ(a->size(), 2u);

    Vec plain;
    // A vector with standard storage has no pool allocator to cast to, so this fails with
    // std::bad_cast and not with the pool's own message.
    EXPECT_THROW(pool1.allocVectorData(plain, 1, 0.0), std::bad_cast);
}

TEST(CbVectorPool, NullPoolIsRefused)
{
    EXPECT_TRUE(throwsWith([] { CbVectorAllocatorPool<double>("a", nullptr); }, ubMessage("ptrVectorPool==NULL")));
}

TEST(CbVectorPool, DestroyedPoolEmptiesVectors)
{
    auto pool = std::make_unique<InspectablePool>(10);
    auto a    = pooledVector("a", *pool);
    auto b    = pooledVector("b", *pool);
    a->resize(3, 1.0);
    // The pool goes first while both vectors live on. It has to empty them and detach their
    // allocators, or their data pointers would dangle.
    pool.reset();

    EXPECT_EQ(a->size(), 0u);
    EXPECT_EQ(a->data(), nullptr);
    EXPECT_EQ(b->size(), 0u);
    const std::string msg = "vectorPool seems to be destroyed, ptrVectorPool==NULL";
    // The allocators outlive the pool without a pointer to it, so a later resize is refused with a
    // message and reaches no freed memory.
    EXPECT_TRUE(throwsWith([&] { a->resize(4); }, ubMessage(msg)));
    EXPECT_TRUE(throwsWith([&] { b->resize(1, 2.0); }, ubMessage(msg)));
    // destroying the former members touches no freed pool
    a.reset();
    b.reset();
}
