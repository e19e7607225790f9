/*
 * Compares the other distribution storages with the split layout, which serves as the reference.
 * Random writes and swaps go to both storages in step, and after each one all reads at all nodes
 * must agree, so a difference is caught at the operation that caused it. Separate tests check
 * streaming in the structure of arrays on its own, the array sizes with their extra upper layer,
 * and the void storage, which keeps nothing.
 */
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "Data/D3Q27EsoTwist3DSoA.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/D3Q27EsoTwist3DSplittedVectorEx.h"
#include "Data/EsoTwistD3Q27System.h"
#include "Data/VoidData3D.h"
#include "LBM/D3Q27System.h"
#include "basics/utilities/UbException.h"

using namespace D3Q27System;

namespace
{
// The smallest grid with a node that has all 26 neighbours inside.
const size_t n = 3;

// Every read a caller can make, at every node.
void expectSameReads(DistributionArray3D &a, DistributionArray3D &b)
{
    // The upper nodes are included on purpose: their reads reach into the extra layer behind the
    // last node.
    for (size_t x3 = 0; x3 < n; ++x3)
        for (size_t x2 = 0; x2 < n; ++x2)
            for (size_t x1 = 0; x1 < n; ++x1) {
                LBMReal fa[27], fb[27];
                a.getDistribution(fa, x1, x2, x3);
                b.getDistribution(fb, x1, x2, x3);
                for (int d = 0; d < 27; ++d)
                    ASSERT_EQ(fa[d], fb[d]) << "get at " << x1 << x2 << x3 << " direction " << d;
                a.getDistributionInv(fa, x1, x2, x3);
                b.getDistributionInv(fb, x1, x2, x3);
                for (int d = 0; d < 27; ++d) {
                    ASSERT_EQ(fa[d], fb[d]) << "getInv at " << x1 << x2 << x3 << " direction " << d;
                    ASSERT_EQ(a.getDistributionForDirection(x1, x2, x3, d),
                              b.getDistributionForDirection(x1, x2, x3, d));
                    ASSERT_EQ(a.getDistributionInvForDirection(x1, x2, x3, d),
                              b.getDistributionInvForDirection(x1, x2, x3, d));
                }
            }
}

// The same random sequence of writes and swaps on both layouts; after each step every read agrees.
void expectSameBehaviour(DistributionArray3D &a, DistributionArray3D &b, unsigned seed)
{
    // A fixed seed repeats the same sequence on every run, so the step named in a failure can be
    // found again.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_int_distribution<size_t> node(0, n - 1);
    std::uniform_int_distribution<int> dir(0, 26), op(0, 6);
    // Covers every subset of the 27 directions, from the empty mask 0 to all bits set.
    std::uniform_int_distribution<unsigned long> mask(0, (1ul << 27) - 1);
    for (int step = 0; step < 300; ++step) {
        const size_t x1 = node(gen), x2 = node(gen), x3 = node(gen);
        LBMReal f[27];
        for (double &v : f) v = value(gen);
        const int o = op(gen);
        SCOPED_TRACE(::testing::Message() << "step " << step << " operation " << o);
        // Drawn before the inner loop, even for operations that use neither, so that both storages
        // get identical arguments.
        const int d           = dir(gen);
        const unsigned long m = mask(gen);
        for (DistributionArray3D *s : { &a, &b }) {
            switch (o) {
                case 0: s->setDistribution(f, x1, x2, x3); break;
                case 1: s->setDistributionInv(f, x1, x2, x3); break;
                // Passing the array f selects the overload with a mask, while passing the single
                // value f[0] selects the one with a direction number.
                case 2: s->setDistributionForDirection(f, x1, x2, x3, m); break;
                case 3: s->setDistributionForDirection(f[0], x1, x2, x3, d); break;
                case 4: s->setDistributionInvForDirection(f, x1, x2, x3, m); break;
                case 5: s->setDistributionInvForDirection(f[0], x1, x2, x3, static_cast<unsigned long>(d)); break;
                default: s->swap();
            }
        }
        expectSameReads(a, b);
        // A failed ASSERT leaves only expectSameReads, so without this check the loop would go on
        // and report the same difference at each further step.
        if (::testing::Test::HasFatalFailure()) return;
    }
}
} // namespace

// Both layouts serve every read and write of the split layout alike, swap included, which
// makes their streaming the same on a 3^3 grid.
TEST(DistributionLayouts, BehaveLikeTheSplitLayout)
{
    // Each comparison changes its reference, so the second one needs a fresh storage that starts
    // from the same fill value as its partner.
    D3Q27EsoTwist3DSplittedVector ref(n, n, n, 0.25), ref2(n, n, n, 0.25);
    D3Q27EsoTwist3DSoA soa(n, n, n, 0.25);
    D3Q27EsoTwist3DSplittedVectorEx ex(static_cast<int>(n), static_cast<int>(n), static_cast<int>(n), 0.25);
    {
        SCOPED_TRACE("structure of arrays");
        expectSameBehaviour(ref, soa, 7u);
    }
    {
        SCOPED_TRACE("split vector from signed counts");
        expectSameBehaviour(ref2, ex, 11u);
    }
}

// A full step of post-collision writes and the swap streams each value to its neighbour.
TEST(EsoTwistSoA, SwapStreamsToTheNeighbours)
{
    D3Q27EsoTwist3DSoA s(n, n, n, 0.0);
    // Coordinates stay below 3, so each has its own decimal digit and a wrong value reveals the
    // node and direction it came from.
    auto value = [](size_t x1, size_t x2, size_t x3, int d) { return 1000.0 * d + 100.0 * x1 + 10.0 * x2 + x3; };
    for (size_t x3 = 0; x3 < n; ++x3)
        for (size_t x2 = 0; x2 < n; ++x2)
            for (size_t x1 = 0; x1 < n; ++x1) {
                LBMReal f[27];
                for (int d = 0; d < 27; ++d) f[d] = value(x1, x2, x3, d);
                s.setDistribution(f, x1, x2, x3);
                LBMReal g[27];
                s.getDistributionInv(g, x1, x2, x3);
                for (int d = 0; d < 27; ++d) EXPECT_EQ(g[d], f[d]);
            }
    // Must follow the writes of all nodes, since one swap streams the whole grid at once.
    s.swap();
    const size_t x1 = 1, x2 = 1, x3 = 1;
    LBMReal f[27];
    s.getDistribution(f, x1, x2, x3);
    // Streaming brings direction d from the node at x - c(d): E at (1, 1, 1) comes from (0, 1, 1)
    // and is 1000 * E + 11. For a component of -1 the unsigned subtraction wraps round to 2, the
    // intended neighbour.
    for (int d = 0; d < 27; ++d) EXPECT_EQ(f[d], value(x1 - DX1[d], x2 - DX2[d], x3 - DX3[d], d)) << "direction " << d;
}

TEST(EsoTwistSoA, ArraysHoldTheUpperNeighbourLayer)
{
    D3Q27EsoTwist3DSoA s(2, 2, 2, 0.5);
    const auto d = s.getDistributions();
    for (int dir = 0; dir < 27; ++dir) {
        const auto &v = d.f[dir]->getDataVector();
        // Rest values never move and need no extra layer: 2^3 = 8 values against 3^3 = 27.
        EXPECT_EQ(v.size(), dir == ZERO ? 8u : 27u) << "direction " << dir;
        for (double x : v) EXPECT_EQ(x, 0.5);
    }
    EXPECT_THROW(s.getDistributionForDirection(0, 0, 0, 27), UbException);
    EXPECT_THROW(s.setDistributionInvForDirection(1.0, 0, 0, 0, 27ul), UbException);
}

TEST(EsoTwistEx, ArraysHoldTheUpperNeighbourLayer)
{
    D3Q27EsoTwist3DSplittedVectorEx s(4, 4, 4, 0.5);
    EXPECT_EQ(s.getNX1(), 4u);
    // 13 slots times 5^3 cells are 1625 values, against 4^3 = 64 for the rest direction.
    EXPECT_EQ(s.getLocalDistributions()->getDataVector().size(), 13u * 5 * 5 * 5);
    EXPECT_EQ(s.getNonLocalDistributions()->getDataVector().size(), 13u * 5 * 5 * 5);
    EXPECT_EQ(s.getZeroDistributions()->getDataVector().size(), 4u * 4 * 4);
    // The counts are signed here, so a negative one can be recognised instead of turning into a
    // huge size.
    EXPECT_THROW(D3Q27EsoTwist3DSplittedVectorEx(-1, 4, 4, 0.0), UbException);
}

TEST(VoidData3D, ReadsGiveZerosAndWritesAreDropped)
{
    VoidData3D v(5, 6, 7);
    EXPECT_EQ(v.getNX1(), 5u);
    EXPECT_EQ(v.getNX2(), 6u);
    EXPECT_EQ(v.getNX3(), 7u);
    LBMReal f[27];
    // Filled with 3.0 so that the zeros below must come from the getter; the array is refilled
    // before the second read for the same reason.
    std::fill(f, f + 27, 3.0);
    v.setDistribution(f, 1, 1, 1);
    v.getDistribution(f, 1, 1, 1);
    for (double x : f) EXPECT_EQ(x, 0.0);
    std::fill(f, f + 27, 3.0);
    v.getDistributionInv(f, 1, 1, 1);
    for (double x : f) EXPECT_EQ(x, 0.0);
    EXPECT_EQ(v.getDistributionForDirection(1, 1, 1, E), 0.0);
    EXPECT_EQ(v.getDistributionInvForDirection(1, 1, 1, E), 0.0);
}
