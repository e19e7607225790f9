/*
 * Tests the 2D, 3D and 4D arrays that keep their elements in one linear vector. positionOf turns
 * an element's address into its place in that vector, which the layout test compares with tables
 * of expected places. The other tests cover index arithmetic with large extents, filling,
 * resizing, adopting an existing vector, and copying or moving. Several of them write or read the
 * linear vector directly, so their expected values depend on x1 running fastest.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "basics/container/CbArray2D.h"
#include "basics/container/CbArray3D.h"
#include "basics/container/CbArray4D.h"

namespace
{
using u64 = std::uint64_t;

/// Position in the store of the element at the given indexes.
template <typename Array, typename... I>
u64 positionOf(Array &a, I... idx)
{
    // Subtracting the two addresses counts elements, not bytes; this needs operator() to return a
    // reference into the store.
    return u64(&a(u64(idx)...) - a.getDataVector().data());
}

struct Case3D {
    u64 nx1, nx2, nx3, x1, x2, x3, pos;
};
struct Case4D {
    u64 nx1, nx2, nx3, nx4, x1, x2, x3, x4, pos;
};
} // namespace

TEST(CbArray, LinearLayoutOfEachIndexer)
{
    // Extents, indexes, then the expected place x1 + nx1 * (x2 + nx2 * x3). For (1, 2, 3) in 2 x 3
    // x 4 that is 1 + 2 * (2 + 3 * 3) = 23, the last of 24 elements.
    const Case3D cases3[] = {
        { 2, 3, 4, 0, 0, 0, 0 }, { 2, 3, 4, 1, 0, 0, 1 },  { 2, 3, 4, 0, 1, 0, 2 },
        { 2, 3, 4, 0, 0, 1, 6 }, { 2, 3, 4, 1, 2, 3, 23 }, { 5, 1, 7, 4, 0, 6, 34 },
    };
    for (const auto &c : cases3) {
        CbArray3D<int, IndexerX3X2X1> a(c.nx1, c.nx2, c.nx3);
        EXPECT_EQ(positionOf(a, c.x1, c.x2, c.x3), c.pos) << c.x1 << "," << c.x2 << "," << c.x3;
    }

    // The strides of x2, x3 and x4 are 13, 39 and 117, each shown by a row with a single index of
    // 1. The last row is the final element, 13 * 27 - 1 = 350.
    const Case4D cases4[] = {
        { 13, 3, 3, 3, 0, 0, 0, 0, 0 },
        { 13, 3, 3, 3, 12, 0, 0, 0, 12 },
        { 13, 3, 3, 3, 0, 1, 0, 0, 13 },
        { 13, 3, 3, 3, 0, 0, 1, 0, 39 },
        { 13, 3, 3, 3, 0, 0, 0, 1, 117 },
        { 13, 3, 3, 3, 5, 2, 1, 2, 5 + 13 * (2 + 3 * (1 + 3 * 2)) },
        { 13, 3, 3, 3, 12, 2, 2, 2, 13 * 27 - 1 },
    };
    for (const auto &c : cases4) {
        CbArray4D<double, IndexerX4X3X2X1> a(c.nx1, c.nx2, c.nx3, c.nx4);
        EXPECT_EQ(positionOf(a, c.x1, c.x2, c.x3, c.x4), c.pos) << c.x1 << "," << c.x2 << "," << c.x3 << "," << c.x4;
    }

    CbArray2D<float, IndexerX2X1> a2(4, 3);
    EXPECT_EQ(positionOf(a2, 3, 0), 3u);
    EXPECT_EQ(positionOf(a2, 0, 1), 4u);
    EXPECT_EQ(positionOf(a2, 3, 2), 11u);
}

// The static getIndex needs no array, so large extents cost no memory. The first case gives 1 +
// 70000 * 70001 = 4900070001, above 2^32 = 4294967296.
TEST(CbArray, IndexArithmeticIsSixtyFourBit)
{
    // positions beyond 2^32 must not wrap
    EXPECT_EQ(IndexerX3X2X1::getIndex(1, 1, 1, 70000, 70000, 2), u64(1) + u64(70000) * (u64(1) + u64(70000)));
    EXPECT_EQ(IndexerX4X3X2X1::getIndex(0, 0, 0, 1, 13, 2000, 2000, 2000), u64(13) * 2000 * 2000 * 2000 / 2000);
    EXPECT_GT(IndexerX2X1::getIndex(0, 5000000, 1000, 5000000), u64(1) << 32);
}

TEST(CbArray, ConstructionFillsAndSizes)
{
    CbArray3D<double> zero(2, 2, 2);
    for (double v : zero.getDataVector()) EXPECT_EQ(v, 0.0);
    CbArray4D<double> filled(13, 2, 2, 2, 0.5);
    EXPECT_EQ(filled.getDataVector().size(), 13u * 8u);
    for (double v : filled.getDataVector()) EXPECT_EQ(v, 0.5);
    EXPECT_EQ(filled.getNX1(), 13u);
    EXPECT_EQ(filled.getNX4(), 2u);

    // One extent of 0 makes the whole product 0, so the fill value 7 is stored nowhere.
    CbArray3D<int> empty(3, 0, 5, 7);
    EXPECT_TRUE(empty.getDataVector().empty());
    CbArray2D<int> none;
    EXPECT_EQ(none.getNX1(), 0u);
    EXPECT_TRUE(none.getDataVector().empty());
}

TEST(CbArray, ResizeKeepsLinearPositions)
{
    CbArray3D<double> a(2, 2, 1);
    a.getDataVector() = { 1, 2, 3, 4 };
    EXPECT_EQ(a(0, 1, 0), 3.0);
    // The store grows from 4 to 3 * 2 * 1 = 6 values, and just the two new ones get the 9.
    a.resize(3, 2, 1, 9.0);
    EXPECT_EQ(a.getDataVector(), (MbPoolVector<double>{ 1, 2, 3, 4, 9, 9 }));
    // contents are not rearranged: (0, 1, 0) is now position 3
    EXPECT_EQ(a(0, 1, 0), 4.0);
    EXPECT_EQ(a.getNX1(), 3u);

    a.resize(1, 1, 2);
    EXPECT_EQ(a.getDataVector(), (MbPoolVector<double>{ 1, 2 }));

    CbArray4D<double> b(1, 1, 1, 2, 5.0);
    // Without a fill value the new elements are 0; the 5 given at construction is not remembered.
    b.resize(1, 1, 1, 4);
    EXPECT_EQ(b.getDataVector(), (MbPoolVector<double>{ 5, 5, 0, 0 }));
    b.resize(2, 1, 1, 3, 7.0);
    EXPECT_EQ(b.getDataVector(), (MbPoolVector<double>{ 5, 5, 0, 0, 7, 7 }));

    CbArray2D<int> c(2, 2, 1);
    c.resize(1, 5);
    EXPECT_EQ(c.getDataVector(), (std::vector<int>{ 1, 1, 1, 1, 0 }));
}

TEST(CbArray, AdoptingConstructorTakesTheVector)
{
    MbPoolVector<double> v = { 1, 2, 3, 4, 5, 6 };
    const double *store    = v.data();
    // An unchanged buffer address and an emptied source show that the storage is taken over, not
    // copied. The caller's vector has to be an lvalue it can give up.
    CbArray3D<double> a(v, 1, 2, 3);
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(a.getDataVector().data(), store);
    EXPECT_EQ(a(0, 1, 2), 6.0);

    MbPoolVector<int> vi = { 7, 8 };
    CbArray3D<int> ai(vi, 2, 1, 1);
    EXPECT_TRUE(vi.empty());
    EXPECT_EQ(ai(1, 0, 0), 8);

    MbPoolVector<double> v4(13 * 8, 2.0);
    v4[13 * 8 - 1] = 3.0;
    CbArray4D<double> a4(v4, 13, 2, 2, 2);
    EXPECT_TRUE(v4.empty());
    EXPECT_EQ(a4(12, 1, 1, 1), 3.0);
}

TEST(CbArrayDeathTest, AdoptingWrongLengthStops)
{
    // Five values cannot fill 1 * 2 * 3 = 6 elements. The death test runs the statement in a child
    // process, so v still has its five values for the second check.
    MbPoolVector<double> v(5);
    // the failed condition as written in the source, whatever its spacing
    EXPECT_DEATH(CbArray3D<double>(v, 1, 2, 3), "\\(nx1 ?\\* ?nx2 ?\\* ?nx3\\) ?== ?vec\\.size\\(\\)");
    EXPECT_DEATH(CbArray4D<double>(v, 1, 2, 3, 1), "\\(nx1 ?\\* ?nx2 ?\\* ?nx3 ?\\* ?nx4\\) ?== ?vec\\.size\\(\\)");
}

TEST(CbArray, CopiesAndMovesByValue)
{
    CbArray3D<float> a(2, 2, 2, 1.5f);
    CbArray3D<float> copy = a;
    copy(1, 1, 1)         = 3.f;
    EXPECT_EQ(a(1, 1, 1), 1.5f);
    CbArray3D<float> moved = std::move(copy);
    EXPECT_EQ(moved(1, 1, 1), 3.f);
    // std::swap works through moves, so the contents and not just the extents have to change
    // places.
    std::swap(a, moved);
    EXPECT_EQ(a(1, 1, 1), 3.f);
    EXPECT_EQ(moved(1, 1, 1), 1.5f);
}
