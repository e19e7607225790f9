/*
 * Pins down how the split esoteric-twist storage places the 27 values of a node, and how a swap of
 * its two 4D arrays streams them without copying. Values written by one family of setters are read
 * back by the opposite family of getters until a swap; after it they appear at the neighbours. The
 * later tests cover the direction masks behind the partial writes, the holder of a block's arrays,
 * and the return of array memory to the page pool once blocks are dropped.
 */
#include <unistd.h>

#include <fstream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Data/EsoTwistD3Q27System.h"
#include "LBM/D3Q27System.h"
#include "basics/memory/MbPagePool.h"
#include "basics/utilities/UbException.h"
#include "support/ThrownMessage.h"

using namespace D3Q27System;

namespace
{
// 27 distinct values, recognisable by node and direction
void fillValues(LBMReal *f, double base)
{
    // With a base above zero no value equals the 0.0 the storages are filled with, so an unwritten
    // cell shows up.
    for (int d = 0; d < 27; ++d) f[d] = base + d;
}

} // namespace

TEST(EsoTwist, NewStorageHoldsFillValueEverywhere)
{
    D3Q27EsoTwist3DSplittedVector s(3, 4, 5, -999.9);
    EXPECT_EQ(s.getNX1(), 3u);
    EXPECT_EQ(s.getNX2(), 4u);
    EXPECT_EQ(s.getNX3(), 5u);
    // The 26 moving directions are split into two arrays of 13 slots. The slot is the first index,
    // so NX2 to NX4 belong to x1 to x3, each one longer than the node count: 3 + 1 = 4 and 5 + 1 =
    // 6.
    EXPECT_EQ(s.getLocalDistributions()->getNX1(), 13u);
    EXPECT_EQ(s.getLocalDistributions()->getNX2(), 4u);
    EXPECT_EQ(s.getLocalDistributions()->getNX4(), 6u);
    LBMReal f[27];
    for (size_t x3 = 0; x3 < 5; ++x3)
        for (size_t x2 = 0; x2 < 4; ++x2)
            for (size_t x1 = 0; x1 < 3; ++x1) {
                s.getDistribution(f, x1, x2, x3);
                for (int d = 0; d < 27; ++d) ASSERT_EQ(f[d], -999.9);
            }
}

TEST(EsoTwist, CellLayoutFollowsSlotTable)
{
    // E in local slot 0 at the node, W in non-local slot 0 at x1+1, TSW in local slot 12 at (x1+1, x2+1)
    D3Q27EsoTwist3DSplittedVector s(4, 4, 4, 0.0);
    LBMReal f[27];
    fillValues(f, 100.0);
    s.setDistributionInv(f, 1, 2, 1);
    // A direction with a negative component is stored one node further along that axis. TSW points
    // to -x1 and -x2, so for node (1, 2, 1) it lies at (2, 3, 1); BNE points to -x3 and lies at
    // (1, 2, 2). Opposite directions share a slot number in different arrays, as E and W do with
    // slot 0.
    EXPECT_EQ((*s.getLocalDistributions())(0, 1, 2, 1), f[E]);
    EXPECT_EQ((*s.getNonLocalDistributions())(0, 2, 2, 1), f[W]);
    EXPECT_EQ((*s.getLocalDistributions())(12, 2, 3, 1), f[TSW]);
    EXPECT_EQ((*s.getNonLocalDistributions())(12, 1, 2, 2), f[BNE]);
    EXPECT_EQ((*s.getNonLocalDistributions())(9, 2, 3, 2), f[BSW]);
    EXPECT_EQ((*s.getZeroDistributions())(1, 2, 1), f[ZERO]);
}

TEST(EsoTwist, RoundTripsOfTheTwoFamilies)
{
    D3Q27EsoTwist3DSplittedVector s(3, 3, 3, 0.0);
    LBMReal f[27], g[27];
    fillValues(f, 1.0);
    // The Inv setter pairs with the plain getter, and the plain setter with the Inv getter. Mixing
    // them up before a swap would return each value under the opposite direction.
    s.setDistributionInv(f, 1, 1, 1);
    s.getDistribution(g, 1, 1, 1);
    for (int d = 0; d < 27; ++d) EXPECT_EQ(g[d], f[d]) << d;
    fillValues(f, 50.0);
    s.setDistribution(f, 1, 1, 1);
    s.getDistributionInv(g, 1, 1, 1);
    for (int d = 0; d < 27; ++d) EXPECT_EQ(g[d], f[d]) << d;
    // single-direction accessors address the same cells
    for (int d = 0; d < 27; ++d) EXPECT_EQ(s.getDistributionInvForDirection(1, 1, 1, d), f[d]) << d;
    // Here the last argument is a direction number, whereas in the overload that takes an array it
    // is a bit mask.
    for (int d = 0; d < 27; ++d) s.setDistributionInvForDirection(1000.0 + d, 1, 1, 1, (unsigned long)d);
    for (int d = 0; d < 27; ++d) EXPECT_EQ(s.getDistributionForDirection(1, 1, 1, d), 1000.0 + d) << d;
    for (int d = 0; d < 27; ++d) s.setDistributionForDirection(2000.0 + d, 1, 1, 1, d);
    for (int d = 0; d < 27; ++d) EXPECT_EQ(s.getDistributionInvForDirection(1, 1, 1, d), 2000.0 + d) << d;
}

// After setDistribution at x and swap, direction d is read at x + c(d); the node sits next to the
// upper corner, so the upper-side cells lie in the extra layer of the 4D arrays.
TEST(EsoTwist, SwapStreamsToNeighbours)
{
    const size_t n = 5;
    D3Q27EsoTwist3DSplittedVector s(n, n, n, 0.0);
    LBMReal f[27];
    fillValues(f, 10.0);
    const size_t x = n - 2;
    s.setDistribution(f, x, x, x);
    s.swap();
    // For example, f[E] of node 3 is written to the non-local cell (0, 4, 3, 3). The swap makes
    // that array the local one, where the same cell is E of node 4.
    for (int d = FSTARTDIR; d <= FENDDIR; ++d)
        EXPECT_EQ(s.getDistributionForDirection(x + DX1[d], x + DX2[d], x + DX3[d], d), f[d]) << "direction " << d;
    EXPECT_EQ(s.getDistributionForDirection(x, x, x, ZERO), f[ZERO]);

    // the same from the lowest inner node
    D3Q27EsoTwist3DSplittedVector t(n, n, n, 0.0);
    t.setDistribution(f, 1, 1, 1);
    t.swap();
    for (int d = FSTARTDIR; d <= FENDDIR; ++d)
        EXPECT_EQ(t.getDistributionForDirection(1 + DX1[d], 1 + DX2[d], 1 + DX3[d], d), f[d]) << "direction " << d;
}

TEST(EsoTwist, TwoSwapsRestoreTheStorage)
{
    D3Q27EsoTwist3DSplittedVector s(3, 3, 3, 0.0);
    LBMReal f[27], g[27];
    fillValues(f, 3.0);
    // x2 = 2 is the last node of the axis, so directions pointing to -x2 use the extra layer at
    // index 3.
    s.setDistribution(f, 1, 2, 0);
    auto local = s.getLocalDistributions();
    s.swap();
    // A swap exchanges which array is which and leaves the values in place, so comparing pointers
    // is enough to see it.
    EXPECT_NE(s.getLocalDistributions(), local);
    s.swap();
    EXPECT_EQ(s.getLocalDistributions(), local);
    s.getDistributionInv(g, 1, 2, 0);
    for (int d = 0; d < 27; ++d) EXPECT_EQ(g[d], f[d]);
}

TEST(EsoTwist, MaskOperations)
{
    LBMReal f[27], g[27];
    fillValues(f, 7.0);
    unsigned long all = 0;
    for (int d = 0; d < 27; ++d) all |= EsoTwistD3Q27System::etDIR[d];
    // The 27 masks together fill bits 0 to 26 without a gap.
    EXPECT_EQ(all, (1ul << 27) - 1);

    struct Case {
        unsigned long mask;
        bool inv;
    };
    for (Case c : { Case{ 0, false }, Case{ 0, true }, Case{ all, false }, Case{ all, true },
                    Case{ EsoTwistD3Q27System::etZERO, false }, Case{ EsoTwistD3Q27System::etZERO, true },
                    Case{ EsoTwistD3Q27System::etE | EsoTwistD3Q27System::etBSW, false },
                    Case{ EsoTwistD3Q27System::etN | EsoTwistD3Q27System::etTS, true } }) {
        // A fresh zeroed storage for each case, so that a direction outside the mask must read 0.0
        // and cannot show a value from an earlier case.
        D3Q27EsoTwist3DSplittedVector s(3, 3, 3, 0.0);
        if (c.inv) {
            s.setDistributionInvForDirection(f, 1, 1, 1, c.mask);
            s.getDistribution(g, 1, 1, 1);
        } else {
            s.setDistributionForDirection(f, 1, 1, 1, c.mask);
            s.getDistributionInv(g, 1, 1, 1);
        }
        for (int d = 0; d < 27; ++d) {
            const bool written = (c.mask & EsoTwistD3Q27System::etDIR[d]) != 0;
            EXPECT_EQ(g[d], written ? f[d] : 0.0) << "mask " << c.mask << " direction " << d;
        }
    }
}

TEST(EsoTwist, DirectionOutOfRangeThrows)
{
    D3Q27EsoTwist3DSplittedVector s(3, 3, 3, 0.0);
    for (int d : { -1, 27 }) {
        EXPECT_TRUE(throwsWith([&] { s.getDistributionForDirection(1, 1, 1, d); }, "Direction didn't find"));
        EXPECT_TRUE(throwsWith([&] { s.getDistributionInvForDirection(1, 1, 1, d); }, "Direction didn't find"));
        EXPECT_TRUE(throwsWith([&] { s.setDistributionForDirection(1.0, 1, 1, 1, d); }, "Direction didn't find"));
        // The cast turns -1 into the largest unsigned long, which must be refused just like 27.
        EXPECT_TRUE(throwsWith([&] { s.setDistributionInvForDirection(1.0, 1, 1, 1, (unsigned long)d); },
                               "Direction didn't find"));
    }
}

TEST(EsoTwistD3Q27System, MasksAndInverseDirections)
{
    for (int d = 0; d < 26; ++d) {
        // Direction d owns bit d + 1, which leaves bit 0 to the rest direction. Thus 67108864 =
        // 2^26 belongs to direction 25 and 32768 = 2^15 to direction 14.
        EXPECT_EQ(EsoTwistD3Q27System::etDIR[d], 1ul << (d + 1));
        EXPECT_EQ(EsoTwistD3Q27System::etINVDIR[d], INVDIR[d]);
    }
    EXPECT_EQ(EsoTwistD3Q27System::etDIR[26], EsoTwistD3Q27System::etZERO);
    EXPECT_EQ(EsoTwistD3Q27System::etINVDIR[26], 26);
    EXPECT_EQ(EsoTwistD3Q27System::etBSW, 67108864ul);
    EXPECT_EQ(EsoTwistD3Q27System::etTN, 32768ul);
}

TEST(DataSet3D, NewDataSetIsEmptyAndKeepsWhatIsSet)
{
    DataSet3D ds;
    EXPECT_FALSE(ds.getDistributionArray());
    EXPECT_FALSE(ds.getAverageValues());
    EXPECT_FALSE(ds.getRelaxationFactor());
    auto d = std::make_shared<D3Q27EsoTwist3DSplittedVector>(2, 2, 2, 0.0);
    ds.setDistributionArray(d);
    EXPECT_EQ(ds.getFdistributions(), d);
    auto a = std::make_shared<AverageValuesArray3D>(1, 2, 2, 2);
    ds.setAverageDensity(a);
    EXPECT_EQ(ds.getAverageDensityArray(), a);
    // Setting one average must leave the others unset.
    EXPECT_FALSE(ds.getAverageVelocity());
}

namespace
{
//! resident bytes of the process
std::size_t residentBytes()
{
    // The first two numbers of statm are the total and the resident size, both in pages. If the
    // file cannot be read, the result is 0.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (std::size_t)sysconf(_SC_PAGESIZE);
}
} // namespace

// blocks of 16^3 nodes made and dropped again and again (restarts, migration): their arrays come
// from the page pool and go back to the system
TEST(EsoTwist, DroppedBlocksReturnMemory)
{
    if (!MbPagePool::pooled) GTEST_SKIP() << "the address sanitizer takes the arrays from the heap";
    MbPagePool &pool               = MbPagePool::instance();
    const MbPagePool::Usage before = pool.usage();
    // Bytes of one block: 16 nodes and two ghost layers give 18 per axis, and the moving
    // directions need 19 for the upper layer. That makes 1426672 + 46656 = 1473328 bytes.
    const std::size_t arrays       = 2 * 13 * 19 * 19 * 19 * 8 + 18 * 18 * 18 * 8;
    std::size_t residentAfterFirst = 0;
    for (int round = 0; round < 20; ++round) {
        std::vector<std::shared_ptr<D3Q27EsoTwist3DSplittedVector>> blocks;
        for (int b = 0; b < 48; ++b)
            blocks.push_back(std::make_shared<D3Q27EsoTwist3DSplittedVector>(18, 18, 18, 0.5 + b));
        // A lower bound, since whole pages can take more than the values need.
        ASSERT_GE(pool.usage().usedBytes - before.usedBytes, blocks.size() * arrays);
        EXPECT_EQ(blocks.back()->getDistributionForDirection(17, 17, 17, D3Q27System::ZERO), 0.5 + 47);
        // Dropping the older half while the rest lives makes the pool take back and hand out
        // memory in a mixed order, not just empty itself at once.
        blocks.erase(blocks.begin(), blocks.begin() + 24);
        for (int b = 0; b < 24; ++b) blocks.push_back(std::make_shared<D3Q27EsoTwist3DSplittedVector>(18, 18, 18, 1.0));
        blocks.clear();
        // Compared with the usage at the start and not with zero, because the pool is shared by
        // the whole process.
        ASSERT_EQ(pool.usage().usedBytes, before.usedBytes) << "round " << round;
        ASSERT_EQ(pool.usage().mappedBytes, before.mappedBytes) << "round " << round;
        // Measured after a full round, so that one-time growth of the process does not count as a
        // leak.
        if (round == 0) residentAfterFirst = residentBytes();
    }
    // 48 blocks hold 60 MB: a leak of one round would show
    EXPECT_LT(residentBytes(), residentAfterFirst + (std::size_t(16) << 20));
}
