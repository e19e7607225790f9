/*
 * Pooled requests are rounded up to whole grains and cut from mapped chunks, which are kept in a
 * map ordered by start address. allocate searches the chunks with take and calls map when none has
 * room; deallocate finds the chunk by address and hands the piece to give, which merges free
 * ranges and unmaps the chunk once nothing in it is used. No size is stored with a piece, so
 * deallocate derives both the route and the rounded length from the caller's byte count. map,
 * unmap, take and give do not lock; they run under the mutex held by their callers.
 */
#include "basics/memory/MbPagePool.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace
{
// Integer division drops the remainder: roundUp(100, 64) is 163 / 64 * 64 = 128. The sum n + to -
// 1 must not overflow.
constexpr std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }
} // namespace

MbPagePool &MbPagePool::instance()
{
    static MbPagePool *const pool = new MbPagePool();
    return *pool;
}

void *MbPagePool::allocate(std::size_t bytes)
{
    if (!pooled || bytes < smallBytes) return ::operator new(bytes);
    // Keeps the additions in roundUp and the extra huge page in map from wrapping around.
    if (bytes > std::size_t(-1) / 2) throw std::bad_alloc();
    const std::size_t need = roundUp(bytes, grainBytes);
    std::lock_guard<std::mutex> lock(mutex);
    if (need < ownChunkBytes)
        for (auto &chunk : chunks)
            if (void *p = take(chunk, need)) return p;
    // A request of 9 MB maps 10 MB; the 1 MB left over stays free and can serve smaller requests
    // later.
    Chunks::iterator chunk = map(need < ownChunkBytes ? chunkBytes : roundUp(need, hugePageBytes));
    return take(*chunk, need);
}

void MbPagePool::deallocate(void *p, std::size_t bytes) noexcept
{
    if (!p) return;
    if (!pooled || bytes < smallBytes) {
        ::operator delete(p);
        return;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    std::lock_guard<std::mutex> lock(mutex);
    // upper_bound yields the first chunk starting beyond the address, so only its predecessor can
    // contain it.
    auto chunk = chunks.upper_bound(address);
    if (chunk == chunks.begin()) std::abort();
    --chunk;
    if (address >= chunk->first + chunk->second.bytes) std::abort(); // not a piece of this pool
    give(chunk, address - chunk->first, roundUp(bytes, grainBytes));
}

MbPagePool::Usage MbPagePool::usage() const
{
    std::lock_guard<std::mutex> lock(mutex);
    Usage u;
    for (const auto &chunk : chunks) {
        u.chunks++;
        u.mappedBytes += chunk.second.bytes;
        u.usedBytes += chunk.second.used;
        if (chunk.second.advised) u.advisedBytes += chunk.second.bytes;
    }
    return u;
}

// 2 MB-aligned: a mapping one huge page longer, trimmed at both ends
MbPagePool::Chunks::iterator MbPagePool::map(std::size_t bytes)
{
    // For 32 MB mapped at address 3 MB the span is 34 MB: a becomes 4 MB, and head and tail are 1
    // MB each.
    const std::size_t span = bytes + hugePageBytes;
    void *raw              = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start       = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t a = roundUp(start, hugePageBytes);
    const std::size_t head = a - start;
    const std::size_t tail = span - head - bytes;
    if (head) munmap(raw, head);
    if (tail) munmap(reinterpret_cast<void *>(a + bytes), tail);
    Chunk chunk;
    chunk.bytes = bytes;
#ifdef MADV_HUGEPAGE
    chunk.advised = madvise(reinterpret_cast<void *>(a), bytes, MADV_HUGEPAGE) == 0;
#endif
    // Until the map holds the chunk nothing else records the mapping, so a failed insertion has to
    // unmap it here.
    try {
        chunk.free.emplace(0, bytes);
        return chunks.emplace(a, std::move(chunk)).first;
    } catch (...) {
        munmap(reinterpret_cast<void *>(a), bytes);
        throw;
    }
}

void MbPagePool::unmap(Chunks::iterator chunk) noexcept
{
    munmap(reinterpret_cast<void *>(chunk->first), chunk->second.bytes);
    chunks.erase(chunk);
}

void *MbPagePool::take(Chunks::value_type &chunk, std::size_t bytes)
{
    Chunk &c = chunk.second;
    for (auto range = c.free.begin(); range != c.free.end(); ++range) {
        if (range->second < bytes) continue;
        const std::size_t offset = range->first;
        const std::size_t rest   = range->second - bytes;
        // Erasing invalidates range, hence offset and rest are copied before.
        c.free.erase(range);
        if (rest) c.free.emplace(offset + bytes, rest);
        c.used += bytes;
        return reinterpret_cast<void *>(chunk.first + offset);
    }
    return nullptr;
}

void MbPagePool::give(Chunks::iterator chunk, std::size_t offset, std::size_t bytes) noexcept
{
    Chunk &c = chunk->second;
    c.used -= bytes;
    // unmap erases the chunk, so neither c nor the iterator may be used afterwards.
    if (c.used == 0) {
        unmap(chunk);
        return;
    }
    // joined with the free ranges before and after it
    auto next = c.free.lower_bound(offset);
    // With free ranges 0..64 and 192..256, returning 64..192 first absorbs the later range, then
    // the earlier one, leaving 0..256.
    if (next != c.free.end() && offset + bytes == next->first) {
        bytes += next->second;
        next = c.free.erase(next);
    }
    if (next != c.free.begin()) {
        auto before = std::prev(next);
        if (before->first + before->second == offset) {
            offset = before->first;
            bytes += before->second;
            c.free.erase(before);
        }
    }
    c.free.emplace(offset, bytes);
    // the huge pages wholly inside the range back to the system; touched again, they come back zero
    const std::uintptr_t from = roundUp(chunk->first + offset, hugePageBytes);
    // Rounding inwards spares huge pages shared with pieces in use: a free range from 1 MB to 5 MB
    // releases only 2 MB to 4 MB.
    const std::uintptr_t to   = (chunk->first + offset + bytes) / hugePageBytes * hugePageBytes;
    if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
}
