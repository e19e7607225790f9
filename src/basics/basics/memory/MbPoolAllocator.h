/*
 * Stateless adapter that turns element counts into byte counts and forwards them to the
 * process-wide pool.
 */
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "basics/memory/MbPagePool.h"

/// Standard allocator over the process's MbPagePool: the stores of the block arrays.
template <typename T>
class MbPoolAllocator
{
public:
    using value_type = T;

    MbPoolAllocator() noexcept = default;
    // Containers rebind their allocator to other element types; there is no state to carry over.
    template <typename U>
    MbPoolAllocator(const MbPoolAllocator<U> &) noexcept
    {}

    T *allocate(std::size_t n)
    {
        // Without this check n * sizeof(T) could wrap and yield too small a block.
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T *>(MbPagePool::instance().allocate(n * sizeof(T)));
    }
    void deallocate(T *p, std::size_t n) noexcept { MbPagePool::instance().deallocate(p, n * sizeof(T)); }

    // Equal allocators may free each other's memory, so containers can move by taking over the
    // storage.
    template <typename U>
    bool operator==(const MbPoolAllocator<U> &) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const MbPoolAllocator<U> &) const noexcept
    {
        return false;
    }
};

/// The store of a block array.
template <typename T>
using MbPoolVector = std::vector<T, MbPoolAllocator<T>>;
