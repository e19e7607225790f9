#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>

/// Process-wide store of the block arrays. Pieces of chunks of 2 MB-aligned anonymous memory,
/// advised as huge pages (madvise MADV_HUGEPAGE; where the system refuses, the chunk stays on
/// normal pages), so that the arrays of many small blocks share huge pages and a copy across a
/// block's layers misses the TLB once per 2 MB instead of once per 4 KB.
///
/// Requests below smallBytes come from the heap. Larger ones get a piece of a shared chunk
/// (first fit, in address order, multiples of grainBytes, aligned to grainBytes), from
/// ownChunkBytes on a chunk of their own. A freed piece joins its free neighbours; the whole huge
/// pages of a free range go back to the system, and so does a chunk without pieces. Thread-safe;
/// not for per-node use.
class MbPagePool final
{
public:
    static constexpr std::size_t hugePageBytes = std::size_t(2) << 20;
    static constexpr std::size_t chunkBytes    = 16 * hugePageBytes;
    static constexpr std::size_t ownChunkBytes = chunkBytes / 4;
    static constexpr std::size_t smallBytes    = 4096;
    static constexpr std::size_t grainBytes    = 64;
#if defined(__SANITIZE_ADDRESS__)
    //! under the address sanitizer every request comes from the heap, whose bounds it checks
    static constexpr bool pooled = false;
#else
    static constexpr bool pooled = true;
#endif

    /// The pool of the process (never destroyed, so that static arrays may outlive any order).
    static MbPagePool &instance();

    /// bytes of memory aligned to grainBytes (to alignof(max_align_t) below smallBytes); throws
    /// std::bad_alloc when the system gives no memory
    void *allocate(std::size_t bytes);
    /// p from allocate(bytes) with the same bytes
    void deallocate(void *p, std::size_t bytes) noexcept;

    struct Usage {
        std::size_t chunks{ 0 };
        std::size_t mappedBytes{ 0 };  ///< chunks, whole
        std::size_t usedBytes{ 0 };    ///< pieces handed out, rounded to grainBytes
        std::size_t advisedBytes{ 0 }; ///< chunks the system took the huge-page advice for
    };
    Usage usage() const;

    MbPagePool(const MbPagePool &)            = delete;
    MbPagePool &operator=(const MbPagePool &) = delete;

private:
    MbPagePool() = default;

    struct Chunk {
        std::size_t bytes{ 0 };
        std::size_t used{ 0 };
        bool advised{ false };
        std::map<std::size_t, std::size_t> free; ///< offset -> length
    };
    using Chunks = std::map<std::uintptr_t, Chunk>;

    Chunks::iterator map(std::size_t bytes);
    void unmap(Chunks::iterator chunk) noexcept;
    static void *take(Chunks::value_type &chunk, std::size_t bytes);
    void give(Chunks::iterator chunk, std::size_t offset, std::size_t bytes) noexcept;

    Chunks chunks;
    mutable std::mutex mutex;
};
