/*
 * Backs a vector with a separate new[] array that is replaced on every change of size. Allocation
 * is a resize from the empty state, and dealloc returns the vector to that state.
 */
#pragma once

#include <algorithm>

#include "basics/container/CbVectorAllocator.h"

/// Gives each vector an array of its own on the heap.
template <typename T>
class CbVectorAllocatorStd : public CbVectorAllocator<T>
{
public:
    using value_type = T;
    using size_type  = typename CbVectorAllocator<T>::size_type;
    using pointer    = typename CbVectorAllocator<T>::pointer;

    bool alloc(CbVector<value_type> &vec, const size_type &dataSize, const value_type &value) override
    {
        return this->resize(vec, dataSize, value);
    }

    bool resize(CbVector<value_type> &vec, const size_type &dataSize, const value_type &value) override
    {
        size_type &size = this->dataSizeOf(vec);
        pointer &ptr    = this->ptrDataOf(vec);
        if (dataSize == size) return false;

        // Allocated before the old array is released, so a failed allocation leaves the vector as
        // it was.
        pointer newData = new value_type[dataSize];
        if (ptr) {
            std::copy(ptr, ptr + std::min(size, dataSize), newData);
            delete[] ptr;
        }
        ptr = newData;
        // size still holds the old length here. Growing from 3 to 5 fills indices 3 and 4;
        // shrinking from 5 to 2 skips the loop.
        for (size_type i = size; i < dataSize; ++i) ptr[i] = value;
        size = dataSize;
        return true;
    }

    bool dealloc(CbVector<value_type> &vec) override
    {
        pointer &ptr = this->ptrDataOf(vec);
        delete[] ptr;
        ptr                   = nullptr;
        this->dataSizeOf(vec) = 0;
        return true;
    }
};
