/*
 * Checks tuples, sortable keys and bounded random integers. The tuples are pairs nested through
 * inheritance, a layout that the static assertions pin at compile time, while the tests reach the
 * elements through val with positions that start at 1.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "basics/utilities/UbKeys.h"
#include "basics/utilities/UbRandom.h"
#include "basics/utilities/UbTuple.h"

using Record = UbTuple<std::string, int, std::string, std::string>;
// The second half of a pair is the pair for the remaining elements, until two plain elements are
// left; n elements therefore need n - 1 pairs.
static_assert(std::is_base_of_v<UbDuo<std::string, UbDuo<int, UbDuo<std::string, std::string>>>, Record>,
              "four elements nest three pairs");
static_assert(std::is_base_of_v<UbDuo<int, int>, UbTupleInt2>, "two elements are one pair");

TEST(UbTupleTest, elementsByPositionSurviveCopy)
{
    Record t("file", 12, "func", "msg");
    const Record copy = t;
    EXPECT_EQ(val<1>(copy), "file");
    EXPECT_EQ(val<2>(copy), 12);
    EXPECT_EQ(val<3>(copy), "func");
    EXPECT_EQ(val<4>(copy), "msg");

    // val returns a reference, so it can stand on the left of an assignment. The copy made earlier
    // must not change with it.
    val<2>(t) = 5;
    val<4>(t) = "changed";
    EXPECT_EQ(val<2>(t), 5);
    EXPECT_EQ(val<4>(t), "changed");
    EXPECT_EQ(val<2>(copy), 12);
}

TEST(UbTupleTest, namedTuplesHoldEveryPosition)
{
    UbTupleInt8 hex(0, 1, 2, 3, 4, 5, 6, 7);
    const std::vector<int> got = { val<1>(hex), val<2>(hex), val<3>(hex), val<4>(hex),
                                   val<5>(hex), val<6>(hex), val<7>(hex), val<8>(hex) };
    EXPECT_EQ(got, (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7 }));

    UbTupleFloat3 node;
    EXPECT_EQ(val<1>(node), 0.0f);
    val<3>(node) = 1.5f;
    EXPECT_EQ(val<3>(node), 1.5f);

    // 4000000000 lies above the largest 32-bit signed value, 2147483647, and survives only in
    // unsigned elements.
    UbTupleUInt8 uhex(8u, 1u, 2u, 3u, 4u, 5u, 6u, 4000000000u);
    EXPECT_EQ(val<8>(uhex), 4000000000u);

    UbTupleDouble6 box = makeUbTuple(1.0, 2.0, 3.0, 4.0, 5.0, 6.0);
    EXPECT_EQ(val<6>(box), 6.0);

    UbDuo<int, std::string> duo(3, "x");
    EXPECT_EQ(val<1>(duo), 3);
    EXPECT_EQ(val<2>(duo), "x");
}

TEST(UbKeysTest, key3OrdersFirstThenSecondThenThird)
{
    using Key                     = UbKeys::Key3<int, int, int>;
    const std::vector<Key> sorted = { Key(0, 0, 0),  Key(0, 0, 1), Key(0, 1, -5), Key(0, 2, 0),
                                      Key(1, -3, 9), Key(1, 0, 0), Key(2, 0, 0) };
    // Inserting in reverse shows that the order comes from operator< and not from insertion. The
    // extra key below is a duplicate and must vanish, because neither of the two is less than the
    // other.
    std::set<Key> keys(sorted.rbegin(), sorted.rend());
    keys.insert(Key(0, 1, -5));
    EXPECT_EQ(std::vector<Key>(keys.begin(), keys.end()), sorted);
    EXPECT_FALSE(Key(1, 2, 3) < Key(1, 2, 3));
    EXPECT_EQ(Key(1, 2, 3).getV3(), 3);
}

TEST(UbRandom, drawsStayWithinBoundsAndCoverThem)
{
    std::set<int> seen;
    // Both bounds can be drawn, so five values are possible. With even draws the chance that 2000
    // of them miss one is below 1e-190.
    for (int i = 0; i < 2000; ++i) {
        const int r = UbRandom::rand(-2, 2);
        ASSERT_GE(r, -2);
        ASSERT_LE(r, 2);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 5u);
    for (int i = 0; i < 100; ++i) {
        // This range has RAND_MAX + 1 values, a count that overflows int where RAND_MAX equals
        // INT_MAX; a wrapped result could turn negative.
        const int r = UbRandom::rand(0, RAND_MAX);
        ASSERT_GE(r, 0);
    }
}
