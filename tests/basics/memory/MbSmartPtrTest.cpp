/*
 * Checks a reference-counting pointer whose counts are kept per address in a table common to all
 * holders. For this reason a separate MbSmartPtrBase object in a test can read the counts that
 * MbSmartPtr objects produce. Deletions are observed through a counter that the deleted object
 * increments.
 */
#include <vector>

#include <gtest/gtest.h>

#include "basics/memory/MbSmartPtr.h"

namespace
{
/// Counts how often objects of this type are deleted.
struct Tracked {
    explicit Tracked(int &counter) : deletions(counter) {}
    ~Tracked() { ++deletions; }
    // A reference, since the count must still be readable after the object is gone.
    int &deletions;
};
} // namespace

TEST(MbSmartPtr, TwoHoldersOfOnePointerDeleteOnce)
{
    int deletions = 0;
    auto *raw     = new Tracked(deletions);
    MbSmartPtrBase table;
    {
        MbSmartPtr<Tracked> first(raw);
        {
            // Built from the raw pointer, not from the first holder; the count is found by
            // address, so the two still share it.
            MbSmartPtr<Tracked> second(raw);
            EXPECT_EQ(table.ref_count(raw), 2);
        }
        EXPECT_EQ(deletions, 0);
        EXPECT_EQ(table.ref_count(raw), 1);
    }
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(table.ref_count(raw), 0);
}

TEST(MbSmartPtr, CopiesAndAssignmentShareTheCount)
{
    int deletions = 0;
    auto *one     = new Tracked(deletions);
    auto *two     = new Tracked(deletions);
    MbSmartPtrBase table;
    MbSmartPtr<Tracked> a(one);
    MbSmartPtr<Tracked> b(a);
    EXPECT_EQ(table.ref_count(one), 2);

    b = two; // releases one, holds two
    EXPECT_EQ(table.ref_count(one), 1);
    EXPECT_EQ(table.ref_count(two), 1);
    EXPECT_EQ(deletions, 0);

    a = b; // last reference to one goes
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(table.ref_count(two), 2);
    // Self-assignment must neither drop nor add a reference.
    a = a;
    EXPECT_EQ(table.ref_count(two), 2);

    a = nullptr;
    b = nullptr;
    EXPECT_EQ(deletions, 2);
    EXPECT_TRUE(a.isNull());
}

TEST(MbSmartPtr, TableOperations)
{
    MbSmartPtrBase table;
    int dummy = 0;
    EXPECT_FALSE(table.releaseRef(&dummy));
    EXPECT_EQ(table.ref_count(&dummy), 0);
    EXPECT_FALSE(table.removeFromGC(&dummy));

    EXPECT_TRUE(table.addRef(&dummy));
    EXPECT_TRUE(table.addRef(&dummy));
    // True is returned by the release that takes the count to zero, here the second; a release of
    // an unknown address gives false.
    EXPECT_FALSE(table.releaseRef(&dummy));
    EXPECT_TRUE(table.releaseRef(&dummy));
    EXPECT_EQ(table.ref_count(&dummy), 0);
    EXPECT_FALSE(table.releaseRef(&dummy));
}

TEST(MbSmartPtr, RemovedFromCollectionIsNotDeleted)
{
    int deletions = 0;
    auto *raw     = new Tracked(deletions);
    MbSmartPtrBase table;
    {
        MbSmartPtr<Tracked> a(raw);
        MbSmartPtr<Tracked> b(raw);
        // Both holders still point to the object, but their destructors find no count and leave it
        // alone. The test therefore deletes it itself.
        EXPECT_TRUE(table.removeFromGC(raw));
        EXPECT_EQ(table.ref_count(raw), 0);
    }
    EXPECT_EQ(deletions, 0);
    delete raw;
}

TEST(MbSmartPtr, NullIsHeldWithoutCounting)
{
    MbSmartPtrBase table;
    MbSmartPtr<std::vector<int>> empty;
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(table.ref_count(nullptr), 0);
    empty = new std::vector<int>(3, 1);
    EXPECT_EQ(empty->size(), 3u);
    EXPECT_EQ(table.ref_count(empty.get()), 1);
}
