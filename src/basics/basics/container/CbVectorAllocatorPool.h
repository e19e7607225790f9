/*
 * Forwards a vector's storage requests to a shared pool and carries the vector's record there:
 * key, start index and pool pointer. The pool edits this record directly, and a null pool pointer
 * marks the allocator as detached.
 */
#pragma once

#include <string>

#include "basics/container/CbVectorAllocator.h"
#include "basics/container/CbVectorPool.h"
#include "basics/utilities/UbException.h"

/// Places its vector inside the buffer of a CbVectorPool under a key.
template <typename T>
class CbVectorAllocatorPool : public CbVectorAllocator<T>
{
public:
    using value_type = T;
    using size_type  = typename CbVectorAllocator<T>::size_type;

    friend class CbVectorPool<value_type>;

    CbVectorAllocatorPool(const CbVectorKey &vectorKey, CbVectorPool<value_type> *const &ptrVectorPool)
        : key(vectorKey), vectorPool(ptrVectorPool)
    {
        // Null is refused here, so a null pointer found later means that the pool has detached
        // this allocator.
        if (!vectorPool) UB_THROW(UbException(UB_EXARGS, "ptrVectorPool==NULL"));
    }

    CbVectorAllocatorPool(const CbVectorAllocatorPool &)            = delete;
    CbVectorAllocatorPool &operator=(const CbVectorAllocatorPool &) = delete;

    ~CbVectorAllocatorPool() override = default;

    bool alloc(CbVector<value_type> &vec, const size_type &dataSize, const value_type &value) override
    {
        if (!vectorPool) UB_THROW(UbException(UB_EXARGS, "vectorPool seems to be destroyed, ptrVectorPool==NULL"));
        return vectorPool->allocVectorData(vec, dataSize, value);
    }

    bool resize(CbVector<value_type> &vec, const size_type &dataSize, const value_type &value) override
    {
        if (!vectorPool) UB_THROW(UbException(UB_EXARGS, "vectorPool seems to be destroyed, ptrVectorPool==NULL"));
        return vectorPool->resizeVectorData(vec, dataSize, value);
    }

    bool dealloc(CbVector<value_type> &vec) override
    {
        // When the pool is destroyed first, it has already reset the vector's pointer and size, so
        // nothing is left to release.
        if (vectorPool) return vectorPool->deallocVectorData(vec);
        return true;
    }

protected:
    // The pool's map stores vector addresses. Without this update, the next shift of the buffer
    // would correct the pointer of the old object instead of the new one.
    void moved(CbVector<value_type> &from, CbVector<value_type> &to) override
    {
        if (!vectorPool) return;
        auto it = vectorPool->vectorMap.find(key);
        if (it != vectorPool->vectorMap.end() && it->second == &from) it->second = &to;
    }

    CbVectorKey key;
    // Offset of the first element in the pool buffer. It is 0 for an empty vector as well as for
    // the first one placed; the data pointer tells them apart.
    size_type startIndexInPool{ 0 };
    CbVectorPool<value_type> *vectorPool{ nullptr };
};
