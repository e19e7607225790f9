#pragma once

#include <cstdint>

template <typename T>
class CbVectorAllocator;
template <typename T>
class CbVectorAllocatorStd;

/// Vector whose element storage is managed by an exchangeable allocator.
/// The vector owns its allocator. It is not copyable; a move takes the
/// storage and the allocator along and leaves the source empty.
template <typename T>
class CbVector
{
public:
    using value_type = T;
    using pointer    = T *;
    using size_type  = std::uint64_t;

    friend class CbVectorAllocator<T>;

    CbVector() { setAllocator(new CbVectorAllocatorStd<T>()); }

    CbVector(const CbVector &)            = delete;
    CbVector &operator=(const CbVector &) = delete;

    CbVector(CbVector &&other) { takeFrom(other); }

    CbVector &operator=(CbVector &&other)
    {
        if (this != &other) {
            release();
            takeFrom(other);
        }
        return *this;
    }

    virtual ~CbVector() { release(); }

    /// Changes the storage strategy. The old allocator frees the storage and is
    /// deleted; the new one starts the vector empty. If the new one refuses the
    /// vector, it is deleted, the vector gets standard storage and the error passes on.
    void setAllocator(CbVectorAllocator<value_type> *const &newAllocator)
    {
        if (newAllocator == allocator) return;
        release();
        allocator = newAllocator;
        if (!allocator) return;
        try {
            allocator->alloc(*this, 0, value_type());
        } catch (...) {
            delete allocator;
            allocator = nullptr;
            ptrData   = nullptr;
            dataSize  = 0;
            setAllocator(new CbVectorAllocatorStd<T>());
            throw;
        }
    }

    bool resize(const size_type &newSize) { return allocator->resize(*this, newSize, value_type()); }
    bool resize(const size_type &newSize, const value_type &value) { return allocator->resize(*this, newSize, value); }

    inline value_type &operator[](const size_type &i) { return ptrData[i]; }
    inline const value_type &operator[](const size_type &i) const { return ptrData[i]; }

    inline size_type size() const { return dataSize; }
    inline pointer data() { return ptrData; }
    inline const value_type *data() const { return ptrData; }

    inline CbVectorAllocator<value_type> *getAllocator() const { return allocator; }

private:
    void release()
    {
        if (allocator) {
            allocator->dealloc(*this);
            delete allocator;
            allocator = nullptr;
        }
        ptrData  = nullptr;
        dataSize = 0;
    }

    void takeFrom(CbVector &other)
    {
        ptrData         = other.ptrData;
        dataSize        = other.dataSize;
        allocator       = other.allocator;
        other.ptrData   = nullptr;
        other.dataSize  = 0;
        other.allocator = nullptr;
        if (allocator) allocator->moved(other, *this);
        other.setAllocator(new CbVectorAllocatorStd<T>());
    }

    pointer ptrData{ nullptr };
    size_type dataSize{ 0 };
    CbVectorAllocator<value_type> *allocator{ nullptr };
};

#include "basics/container/CbVectorAllocatorStd.h"
