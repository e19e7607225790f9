/*
 * Tests a vector whose storage is managed by an exchangeable allocator that it owns. The tests
 * follow the values through resizing, allocator changes and moves, comparing data addresses where
 * storage must stay or be handed over. CountingAllocator makes the ownership visible by counting
 * its deletions, and tries to reach a vector that belongs to another allocator.
 */
#include <vector>

#include <gtest/gtest.h>

#include "basics/container/CbVector.h"
#include "basics/container/CbVectorAllocatorStd.h"
#include "support/ThrownMessage.h"

namespace
{
std::vector<double> valuesOf(const CbVector<double> &v) { return std::vector<double>(v.data(), v.data() + v.size()); }

/// Standard storage that counts its deletions and tries to touch a foreign vector.
class CountingAllocator : public CbVectorAllocatorStd<double>
{
public:
    // The counter is held by reference and has to outlive the allocator, whose destructor still
    // writes to it.
    explicit CountingAllocator(int &counter) : deleted(counter) {}
    ~CountingAllocator() override { ++deleted; }
    // The accessor has to throw before it returns a reference; otherwise the size would be
    // overwritten without any matching storage.
    void touch(CbVector<double> &vec) { this->dataSizeOf(vec) = 99; }
    void touchPointer(CbVector<double> &vec) { this->ptrDataOf(vec) = nullptr; }

private:
    int &deleted;
};
} // namespace

TEST(CbVector, NewVectorIsEmptyWithStandardStorage)
{
    CbVector<double> v;
    EXPECT_EQ(v.size(), 0u);
    EXPECT_NE(dynamic_cast<CbVectorAllocatorStd<double> *>(v.getAllocator()), nullptr);
}

TEST(CbVector, ResizeKeepsValuesAndFillsNewOnes)
{
    CbVector<double> v;
    EXPECT_TRUE(v.resize(3));
    EXPECT_EQ(valuesOf(v), (std::vector<double>{ 0, 0, 0 }));
    v[0] = 1;
    v[1] = 2;
    v[2] = 3;
    EXPECT_TRUE(v.resize(5, 7.0));
    EXPECT_EQ(valuesOf(v), (std::vector<double>{ 1, 2, 3, 7, 7 }));
    EXPECT_TRUE(v.resize(2));
    EXPECT_EQ(valuesOf(v), (std::vector<double>{ 1, 2 }));

    const double *array = v.data();
    // An unchanged size returns false, keeps the array and ignores the fill value.
    EXPECT_FALSE(v.resize(2, 5.0));
    EXPECT_EQ(v.data(), array);
    EXPECT_EQ(valuesOf(v), (std::vector<double>{ 1, 2 }));
}

TEST(CbVector, NewAllocatorEmptiesAndFreesOld)
{
    int deleted = 0;
    {
        CbVector<double> v;
        v.resize(4, 1.0);
        auto *first = new CountingAllocator(deleted);
        v.setAllocator(first);
        EXPECT_EQ(v.size(), 0u);
        EXPECT_EQ(v.getAllocator(), first);
        v.setAllocator(first); // same allocator: nothing happens
        EXPECT_EQ(deleted, 0);
        v.resize(2, 3.0);
        // Replacing the allocator deletes the first one, so the count becomes 1; leaving the scope
        // deletes the second.
        v.setAllocator(new CountingAllocator(deleted));
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(v.size(), 0u);
        v.resize(1);
    }
    EXPECT_EQ(deleted, 2); // the destructor deletes the allocator
}

TEST(CbVector, AccessorsRefuseAForeignAllocator)
{
    int deleted = 0;
    // Lives on the stack and is not handed to v, which would delete it.
    CountingAllocator stranger(deleted);
    CbVector<double> v;
    v.resize(2, 4.0);
    EXPECT_TRUE(throwsWith([&] { stranger.touch(v); }, ubMessage("allocator is not member of vec!")));
    EXPECT_TRUE(throwsWith([&] { stranger.touchPointer(v); }, ubMessage("allocator is not member of vec!")));
    EXPECT_EQ(valuesOf(v), (std::vector<double>{ 4, 4 }));
}

TEST(CbVector, MoveTakesStorageAndLeavesSourceEmpty)
{
    CbVector<double> v;
    v.resize(3, 2.0);
    const double *array = v.data();
    CbVector<double> w(std::move(v));
    EXPECT_EQ(w.data(), array);
    EXPECT_EQ(w.size(), 3u);
    EXPECT_EQ(v.size(), 0u);
    // A vector that was moved from can be used again, here as the source of the move assignment
    // that replaces w's three values by one.
    v.resize(1, 1.0);
    w = std::move(v);
    EXPECT_EQ(valuesOf(w), (std::vector<double>{ 1 }));
    EXPECT_EQ(v.size(), 0u);
}
