/*
 * Separates how a vector's elements are stored from the vector itself. CbVector calls alloc,
 * resize and dealloc on the allocator it owns, and implementations write the resulting pointer and
 * size back through the two protected accessors.
 */
#pragma once

#include "basics/container/CbVector.h"
#include "basics/utilities/UbException.h"

/// Storage strategy of a CbVector: allocates, resizes and frees its element array.
template <typename T>
class CbVectorAllocator
{
public:
    using value_type = T;
    using size_type  = typename CbVector<T>::size_type;
    using pointer    = typename CbVector<T>::pointer;

    // Lets CbVector call the protected moved() after it has transferred pointer, size and
    // allocator to the new vector object.
    friend class CbVector<T>;

    virtual ~CbVectorAllocator()                                                                       = default;
    virtual bool alloc(CbVector<value_type> &vec, const size_type &dataSize, const value_type &value)  = 0;
    virtual bool resize(CbVector<value_type> &vec, const size_type &dataSize, const value_type &value) = 0;
    virtual bool dealloc(CbVector<value_type> &vec)                                                    = 0;

protected:
    /// The vector's storage was moved from one vector object to another.
    virtual void moved(CbVector<value_type> & /*from*/, CbVector<value_type> & /*to*/) {}

    // Derived allocators are not friends of CbVector, as friendship is not inherited, so they
    // reach its fields through here. An allocator that vec does not own gets an exception.
    inline size_type &dataSizeOf(CbVector<value_type> &vec) const
    {
        if (vec.allocator != this) UB_THROW(UbException(UB_EXARGS, "allocator is not member of vec!"));
        return vec.dataSize;
    }

    inline pointer &ptrDataOf(CbVector<value_type> &vec) const
    {
        if (vec.allocator != this) UB_THROW(UbException(UB_EXARGS, "allocator is not member of vec!"));
        return vec.ptrData;
    }
};
