/*
 * Tests the process-wide page pool and the containers that draw from it: alignment, reuse of freed
 * pieces, growth under churn, and the return of memory to the system. Because the pool is one
 * shared instance, tests of its totals take a usage() snapshot first and compare with that instead
 * of with zero. Each test gives back what it took, since a piece left behind would keep its chunk
 * mapped and could shift the counts of a later test.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basics/container/CbArray4D.h"
#include "basics/memory/MbPagePool.h"
#include "basics/memory/MbPoolAllocator.h"

namespace
{
using Pool = MbPagePool;

// the arrays of a block of 16^3 nodes with ghost layers: two 13-slot arrays and the rest array
const std::size_t slotBytes = 13u * 19 * 19 * 19 * 8;
// 18 * 18 * 18 * 8 = 46656 bytes, against 13 * 6859 * 8 = 713336 for a slot array, so blocks mix
// pieces of very different size.
const std::size_t restBytes = 18u * 18 * 18 * 8;

// Deallocation takes the size as well as the pointer, so the two travel together.
struct Piece {
    void *p;
    std::size_t bytes;
};

Pool &pool() { return Pool::instance(); }

std::uintptr_t address(const void *p) { return reinterpret_cast<std::uintptr_t>(p); }

//! every byte of the piece set to a value of its own, checked later: pieces do not overlap
void stamp(const Piece &piece, unsigned char v) { std::memset(piece.p, v, piece.bytes); }
bool stamped(const Piece &piece, unsigned char v)
{
    const auto *c = static_cast<const unsigned char *>(piece.p);
    return std::all_of(c, c + piece.bytes, [v](unsigned char x) { return x == v; });
}

// Appends three pieces per block, so 200 blocks give 600 pieces. The caller owns them and has to
// pass them to release().
std::vector<Piece> allocateBlocks(int count)
{
    std::vector<Piece> pieces;
    for (int i = 0; i < count; ++i)
        for (std::size_t bytes : { slotBytes, slotBytes, restBytes })
            pieces.push_back({ pool().allocate(bytes), bytes });
    return pieces;
}

void release(std::vector<Piece> &pieces)
{
    for (const Piece &piece : pieces) pool().deallocate(piece.p, piece.bytes);
    // Emptying the list keeps a second release() from freeing the same pieces again.
    pieces.clear();
}

//! resident 4 KB pages of [p, p + bytes)
std::size_t residentPages(const void *p, std::size_t bytes)
{
    // mincore needs p on a page boundary and fills one byte per page, so the length is rounded up:
    // with 4096-byte pages, 10000 bytes need 3 entries.
    const std::size_t page = (std::size_t)sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> in((bytes + page - 1) / page);
    // The largest size_t stands for failure, so that an error cannot pass for "no page resident".
    if (mincore(const_cast<void *>(p), bytes, in.data()) != 0) return (std::size_t)-1;
    // Only the lowest bit of each entry is defined; the others are masked out.
    return (std::size_t)std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; });
}

bool hugePagesOffered()
{
    // The kernel puts the active mode in brackets. If the file cannot be read, the line stays
    // empty and the answer is no.
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    std::getline(in, line);
    return !line.empty() && line.find("[never]") == std::string::npos;
}
} // namespace

TEST(MbPagePool, AlignedPiecesHugePageChunks)
{
    if (!Pool::pooled) GTEST_SKIP() << "the address sanitizer takes the arrays from the heap";
    const Pool::Usage before = pool().usage();
    std::vector<Piece> pieces;
    // Covers the smallest pooled size, a size that is no round number (100003) and the size from
    // which a piece gets a chunk of its own.
    for (std::size_t bytes : { Pool::smallBytes, slotBytes + 8, std::size_t(100003), restBytes, Pool::ownChunkBytes })
        pieces.push_back({ pool().allocate(bytes), bytes });
    for (const Piece &piece : pieces) EXPECT_EQ(address(piece.p) % Pool::grainBytes, 0u) << piece.bytes;
    // a piece of a chunk of its own starts the chunk
    EXPECT_EQ(address(pieces.back().p) % Pool::hugePageBytes, 0u);
    const Pool::Usage during = pool().usage();
    // The last piece accounts for one new chunk, and the four smaller ones share the other.
    EXPECT_EQ(during.chunks, before.chunks + 2);
    EXPECT_EQ(during.mappedBytes % Pool::hugePageBytes, 0u);
    if (hugePagesOffered()) {
        EXPECT_EQ(during.advisedBytes, during.mappedBytes);
    }
    release(pieces);
}

TEST(MbPagePool, SmallRequestsComeFromTheHeap)
{
    if (!Pool::pooled) GTEST_SKIP() << "the address sanitizer takes the arrays from the heap";
    const Pool::Usage before = pool().usage();
    // One byte below the pooled range, so the pool's used bytes must not move.
    void *p                  = pool().allocate(Pool::smallBytes - 1);
    EXPECT_EQ(pool().usage().usedBytes, before.usedBytes);
    EXPECT_EQ(address(p) % alignof(std::max_align_t), 0u);
    pool().deallocate(p, Pool::smallBytes - 1);
}

TEST(MbPagePool, ImpossibleRequestThrows)
{
    if (!Pool::pooled) GTEST_SKIP() << "the address sanitizer takes the arrays from the heap";
    const Pool::Usage before = pool().usage();
    // So close to the top of size_t that rounding up to a multiple of 16 or more would wrap to 0;
    // the pool must throw instead of handing out a tiny piece.
    EXPECT_THROW(pool().allocate(std::size_t(-1) - 8), std::bad_alloc);
    // 2^59 doubles are 2^62 bytes: the byte count still fits in size_t, but no such range can be
    // mapped.
    EXPECT_THROW(MbPoolVector<double>(std::size_t(1) << 59), std::bad_alloc);
    EXPECT_EQ(pool().usage().mappedBytes, before.mappedBytes);
}

TEST(MbPagePool, FreedPieceIsReused)
{
    if (!Pool::pooled) GTEST_SKIP() << "the address sanitizer takes the arrays from the heap";
    // Keeps the chunk in use while the other piece is freed; otherwise the chunk could be given
    // back and the same address would not be certain.
    Piece keep{ pool().allocate(restBytes), restBytes };
    Piece a{ pool().allocate(slotBytes), slotBytes };
    const Pool::Usage first = pool().usage();
    pool().deallocate(a.p, a.bytes);
    Piece b{ pool().allocate(slotBytes), slotBytes };
    EXPECT_EQ(b.p, a.p);
    EXPECT_EQ(pool().usage().mappedBytes, first.mappedBytes);
    pool().deallocate(b.p, b.bytes);
    pool().deallocate(keep.p, keep.bytes);
}

TEST(MbPagePool, ManyBlocksShareChunks)
{
    if (!Pool::pooled) GTEST_SKIP() << "the address sanitizer takes the arrays from the heap";
    const Pool::Usage before  = pool().usage();
    std::vector<Piece> pieces = allocateBlocks(200);
    // The stamps run from 1 to 251 and skip 0, so fresh zero pages cannot pass for a stamp. All
    // pieces are written before the first is checked, so a later piece that overlaps an earlier
    // one shows up.
    for (std::size_t i = 0; i < pieces.size(); ++i) stamp(pieces[i], (unsigned char)(i % 251 + 1));
    for (std::size_t i = 0; i < pieces.size(); ++i)
        ASSERT_TRUE(stamped(pieces[i], (unsigned char)(i % 251 + 1))) << "piece " << i << " was overwritten";
    const Pool::Usage during = pool().usage();
    const std::size_t used   = during.usedBytes - before.usedBytes;
    // A lower bound, not an equality, because the pool may round each piece up.
    EXPECT_GE(used, 200 * (2 * slotBytes + restBytes));
    // the pieces fill their chunks up to the end of each: at most one piece's slack per chunk
    EXPECT_LE(during.mappedBytes - before.mappedBytes,
              used + (during.chunks - before.chunks) * slotBytes + Pool::chunkBytes);
    release(pieces);
    EXPECT_EQ(pool().usage().usedBytes, before.usedBytes);
    EXPECT_EQ(pool().usage().mappedBytes, before.mappedBytes);
}

// blocks created and freed in a loop, in another order each time and half of them at a time (as
// blocks that migrate): the pool does not grow beyond the first round, and gives all back
TEST(MbPagePool, CreateDestroyLoopDoesNotGrow)
{
    if (!Pool::pooled) GTEST_SKIP() << "the address sanitizer takes the arrays from the heap";
    const Pool::Usage before = pool().usage();
    // The fixed seed makes the random numbers the same in each run, so a failing round can be
    // repeated.
    std::mt19937 random(7);
    std::size_t peak = 0;
    for (int round = 0; round < 30; ++round) {
        std::vector<Piece> pieces = allocateBlocks(60);
        std::shuffle(pieces.begin(), pieces.end(), random);
        std::vector<Piece> half(pieces.begin(), pieces.begin() + (std::ptrdiff_t)pieces.size() / 2);
        // The same front range is removed here, so each piece is held by one list and is freed
        // once.
        pieces.erase(pieces.begin(), pieces.begin() + (std::ptrdiff_t)half.size());
        release(half);
        // 60 blocks are 180 pieces; 90 went back and 30 blocks bring 90 new ones. The sizes in the
        // freed half vary with the shuffle, so the new pieces must fit into differently shaped
        // gaps.
        std::vector<Piece> again = allocateBlocks(30);
        const std::size_t mapped = pool().usage().mappedBytes;
        // Taken after the refill, so later rounds are measured at the same point of the cycle.
        if (round == 0) peak = mapped;
        EXPECT_LE(mapped, peak) << "round " << round;
        release(pieces);
        release(again);
        ASSERT_EQ(pool().usage().mappedBytes, before.mappedBytes) << "round " << round;
        ASSERT_EQ(pool().usage().usedBytes, before.usedBytes) << "round " << round;
    }
}

TEST(MbPagePool, FreedHugePagesGoBackToTheSystem)
{
    if (!Pool::pooled) GTEST_SKIP() << "the address sanitizer takes the arrays from the heap";
    Piece keep{ pool().allocate(restBytes), restBytes };
    // A range of three huge pages contains at least two whole ones wherever it starts, so the page
    // examined below lies within the piece.
    const std::size_t bytes = 3 * Pool::hugePageBytes;
    Piece big{ pool().allocate(bytes), bytes };
    // Writing makes the pages resident; untouched ones would not be counted.
    stamp(big, 1);
    // Rounds up to the next huge page boundary: with a unit of 8, address 13 gives (13 + 7) / 8 *
    // 8 = 16.
    const std::uintptr_t from = (address(big.p) + Pool::hugePageBytes - 1) / Pool::hugePageBytes * Pool::hugePageBytes;
    void *inner               = reinterpret_cast<void *>(from);
    // Full residency before the free shows that the later zero comes from deallocate().
    ASSERT_EQ(residentPages(inner, Pool::hugePageBytes), Pool::hugePageBytes / (std::size_t)sysconf(_SC_PAGESIZE));
    pool().deallocate(big.p, big.bytes);
    // the chunk stays (keep), the whole huge pages of the freed piece do not
    EXPECT_EQ(residentPages(inner, Pool::hugePageBytes), 0u);
    pool().deallocate(keep.p, keep.bytes);
}

TEST(MbPagePool, GrowingVectorKeepsItsValues)
{
    if (!Pool::pooled) GTEST_SKIP() << "the address sanitizer takes the arrays from the heap";
    const Pool::Usage before = pool().usage();
    {
        MbPoolVector<double> v;
        // Grows to 2^21 doubles, 16 MiB, through many reallocations, each of which has to carry
        // the old values over.
        for (int i = 0; i < (1 << 21); ++i) v.push_back(0.5 * i);
        for (int i = 0; i < (1 << 21); i += 4099) ASSERT_EQ(v[(std::size_t)i], 0.5 * i);
        v.resize(1000);
        v.shrink_to_fit();
        EXPECT_EQ(v[999], 499.5);
        // 1000 doubles take 8000 bytes, and rounding may add up to one grain.
        EXPECT_LE(pool().usage().usedBytes, before.usedBytes + 8000 + Pool::grainBytes);
    }
    EXPECT_EQ(pool().usage().usedBytes, before.usedBytes);
    EXPECT_EQ(pool().usage().mappedBytes, before.mappedBytes);
}

TEST(MbPagePool, ArraysOfBlocksLieInThePool)
{
    if (!Pool::pooled) GTEST_SKIP() << "the address sanitizer takes the arrays from the heap";
    const Pool::Usage before = pool().usage();
    {
        CbArray4D<double> a(13, 19, 19, 19, 0.25);
        const Pool::Usage during = pool().usage();
        // 13 * 19^3 doubles are exactly slotBytes, rounded up here to whole grains.
        EXPECT_EQ(during.usedBytes - before.usedBytes,
                  (slotBytes + Pool::grainBytes - 1) / Pool::grainBytes * Pool::grainBytes);
        CbArray4D<double> copy = a;
        // The last element of the copy, so a copy that stops short is noticed.
        EXPECT_EQ(copy(12, 18, 18, 18), 0.25);
    }
    EXPECT_EQ(pool().usage().usedBytes, before.usedBytes);
}
