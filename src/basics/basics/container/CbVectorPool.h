/*
 * Packs the elements of many vectors into one std::vector and keeps each vector's pointer, size
 * and start index in step with it. New or previously empty vectors are appended at the end, while
 * vectors with elements are resized where they lie, which shifts the runs behind them. After
 * either change the affected pointers are recomputed from the buffer address and the start
 * indices. Only the pointer inside each CbVector is updated; a raw pointer a caller took earlier
 * is not.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "basics/container/CbVector.h"
#include "basics/utilities/UbException.h"

using CbVectorKey = std::string;

template <typename T>
class CbVectorAllocatorPool;

/// Keeps the elements of many CbVectors back to back in one buffer. Each vector
/// is registered under its key and occupies [startIndexInPool, startIndexInPool + size).
/// The runs tile the buffer in order of placement; every data pointer stays valid
/// when vectors are added, resized or removed and when the buffer moves.
/// The pool owns neither the vectors nor their allocators.
template <typename T>
class CbVectorPool
{
public:
    using value_type  = T;
    using size_type   = std::uint64_t;
    using pointer     = T *;
    using Pool        = std::vector<value_type>;
    using CbVectorKey = std::string;
    using CbVectorMap = std::map<CbVectorKey, CbVector<value_type> *>;

    friend class CbVectorAllocatorPool<value_type>;

    // Reserves capacity only: the pool still counts as empty, and the buffer need not move until
    // more than startPoolSize elements are stored.
    explicit CbVectorPool(const size_type &startPoolSize) { poolData.reserve(startPoolSize); }

    CbVectorPool(const CbVectorPool &)            = delete;
    CbVectorPool &operator=(const CbVectorPool &) = delete;

    /// Detaches every registered vector: it lives on empty and without pool.
    virtual ~CbVectorPool()
    {
        // The allocators belong to their vectors and may outlive the pool, so each is cut loose
        // here before the buffer goes away.
        for (auto &entry : vectorMap) {
            CbVector<value_type> &vec                    = *entry.second;
            CbVectorAllocatorPool<value_type> &allocator = poolAllocatorOf(vec);
            allocator.vectorPool                         = nullptr;
            allocator.key.clear();
            allocator.startIndexInPool = 0;
            allocator.ptrDataOf(vec)   = nullptr;
            allocator.dataSizeOf(vec)  = 0;
        }
        vectorMap.clear();
        poolData.clear();
    }

    bool allocVectorData(CbVector<value_type> &vec, const size_type &dataSize, const value_type &value = value_type())
    {
        CbVectorAllocatorPool<value_type> &allocator = checkedAllocatorOf(vec);
        // Keys must be unique within a pool; a duplicate is rejected before the buffer or the
        // vector is touched.
        if (vectorMap.find(allocator.key) != vectorMap.end())
            UB_THROW(UbException(UB_EXARGS, "vector-key=" + allocator.key + " bereits vergeben!"));
        return appendVector(vec, allocator, dataSize, value);
    }

    bool resizeVectorData(CbVector<value_type> &vec, const size_type &dataSize, const value_type &value = value_type())
    {
        CbVectorAllocatorPool<value_type> &allocator = checkedAllocatorOf(vec);
        if (vectorMap.find(allocator.key) == vectorMap.end())
            UB_THROW(UbException(
                UB_EXARGS, "vector gehoert laut allocator zum pool aber den key gibt s nicht... wie kann das sein?"));

        // A null pointer with start index 0 means the vector holds no elements and has no place in
        // the buffer. It is then appended, so a vector shrunk to 0 and grown again moves to the
        // end.
        if (allocator.startIndexInPool != 0 || allocator.ptrDataOf(vec) != nullptr)
            return resizeInPlace(vec, allocator, dataSize, value);
        return appendVector(vec, allocator, dataSize, value);
    }

    bool deallocVectorData(CbVector<value_type> &vec)
    {
        CbVectorAllocatorPool<value_type> &allocator = checkedAllocatorOf(vec);
        // Unregistering comes first, while the key is still set, and keeps the loop in
        // resizeInPlace from visiting the vector being removed.
        if (vectorMap.erase(allocator.key) == 0)
            UB_THROW(UbException(
                UB_EXARGS, "vector gehoert laut allocator zum pool aber den key gibt s nicht... wie kann das sein?"));

        // Shrinking to 0 cuts the run out of the buffer, closes the gap and clears the vector's
        // pointer and size.
        resizeInPlace(vec, allocator, 0, value_type());

        allocator.vectorPool = nullptr;
        allocator.key.clear();
        allocator.startIndexInPool = 0;
        return true;
    }

protected:
    inline size_type getNofStoredVectors() const { return vectorMap.size(); }
    inline pointer getPoolStartAdress() { return poolData.data(); }
    // Number of elements stored, not the reserved capacity.
    inline size_type getPoolSize() const { return nextStartIndex; }

    // access to the pool fields of a registered vector, for derived pools
    static CbVectorAllocatorPool<value_type> &poolAllocatorOf(CbVector<value_type> &vec)
    {
        // Dereferencing a null allocator would be undefined, so this case throws the same
        // exception type as a failed reference cast.
        if (!vec.getAllocator()) throw std::bad_cast();
        return dynamic_cast<CbVectorAllocatorPool<value_type> &>(*vec.getAllocator());
    }
    static CbVectorKey &keyOf(CbVector<value_type> &vec) { return poolAllocatorOf(vec).key; }
    static size_type &startIndexInPoolOf(CbVector<value_type> &vec) { return poolAllocatorOf(vec).startIndexInPool; }
    static size_type &dataSizeOf(CbVector<value_type> &vec) { return poolAllocatorOf(vec).dataSizeOf(vec); }
    static pointer &ptrDataOf(CbVector<value_type> &vec) { return poolAllocatorOf(vec).ptrDataOf(vec); }

    // Ordered by key, not by position in the buffer, so loops over it have to compare start
    // indices to find the runs behind a given one.
    CbVectorMap vectorMap;
    Pool poolData;
    // Buffer address from which the vectors' pointers were last computed. A difference from
    // poolData.data() shows that the buffer has moved; it is null while the pool is empty.
    pointer poolStartAddress{ nullptr };
    // Position at which the next run is appended; equals poolData.size() between calls.
    size_type nextStartIndex{ 0 };

private:
    CbVectorAllocatorPool<value_type> &checkedAllocatorOf(CbVector<value_type> &vec)
    {
        CbVectorAllocatorPool<value_type> &allocator = poolAllocatorOf(vec);
        if (allocator.vectorPool != this)
            UB_THROW(UbException(UB_EXARGS, "CbVectorAllocator is part of different Pool"));
        return allocator;
    }

    void repointIfPoolMoved()
    {
        if (poolData.data() == poolStartAddress) return;
        poolStartAddress = poolData.data();
        for (auto &entry : vectorMap) {
            CbVectorAllocatorPool<value_type> &a = poolAllocatorOf(*entry.second);
            pointer &ptr                         = a.ptrDataOf(*entry.second);
            // Empty vectors keep their null pointer, which resizeVectorData relies on to recognise
            // them.
            if (ptr) ptr = poolStartAddress + a.startIndexInPool;
        }
    }

    bool appendVector(CbVector<value_type> &vec, CbVectorAllocatorPool<value_type> &allocator,
                      const size_type &dataSize, const value_type &value)
    {
        pointer &ptrData   = allocator.ptrDataOf(vec);
        size_type &vecSize = allocator.dataSizeOf(vec);
        if (allocator.startIndexInPool != 0 || ptrData != nullptr || vecSize != 0)
            UB_THROW(UbException(UB_EXARGS, "zu allokierender vector ist nicht ganz sauber!!"));

        if (dataSize > 0) {
            poolData.resize(poolData.size() + dataSize, value);
            // Has to run before the new pointer is computed, because growing the buffer may have
            // reallocated it and left poolStartAddress stale.
            repointIfPoolMoved();

            ptrData                    = poolStartAddress + nextStartIndex;
            allocator.startIndexInPool = nextStartIndex;
            nextStartIndex += dataSize;
            if (nextStartIndex != poolData.size()) UB_THROW(UbException(UB_EXARGS, "index Problem... Annahme falsch?"));
        }
        // On regrowth of an empty vector the key is already present, and insert then leaves the
        // existing entry unchanged.
        vectorMap.insert(std::make_pair(allocator.key, &vec));
        vecSize = dataSize;
        return true;
    }

    // Inserts or erases at the end of the vector's run, then corrects the others. With runs of 4,
    // 3 and 5 elements at 0, 4 and 7, growing the second to 5 inserts two elements at position 7,
    // and the third run starts at 7 + 5 - 3 = 9.
    bool resizeInPlace(CbVector<value_type> &vec, CbVectorAllocatorPool<value_type> &allocator,
                       const size_type &newSize, const value_type &value)
    {
        const size_type oldSize = allocator.dataSizeOf(vec);
        const size_type start   = allocator.startIndexInPool;

        if (newSize < oldSize)
            poolData.erase(poolData.begin() + (start + newSize), poolData.begin() + (start + oldSize));
        else
            poolData.insert(poolData.begin() + (start + oldSize), newSize - oldSize, value);

        if (poolData.empty()) {
            poolStartAddress = nullptr;
            // An empty buffer means that no registered vector has elements left, so all start
            // indices return to 0.
            for (auto &entry : vectorMap) poolAllocatorOf(*entry.second).startIndexInPool = 0;
        } else {
            const bool moved = poolData.data() != poolStartAddress;
            if (moved) poolStartAddress = poolData.data();

            for (auto &entry : vectorMap) {
                CbVector<value_type> &v              = *entry.second;
                CbVectorAllocatorPool<value_type> &a = poolAllocatorOf(v);
                // Empty vectors own no run; giving them a pointer would make them look placed.
                if (a.dataSizeOf(v) == 0) continue;
                bool changed = false;
                if (a.startIndexInPool > start) {
                    a.startIndexInPool = a.startIndexInPool + newSize - oldSize;
                    changed            = true;
                }
                // If the buffer moved, every non-empty vector needs a new pointer, including those
                // in front of the change; otherwise only the shifted ones do.
                if (moved || changed) a.ptrDataOf(v) = poolStartAddress + a.startIndexInPool;
            }
        }

        // Written after the loop, which still needs the old size: a vector shrinking to 0 is then
        // reset to the unplaced state below.
        allocator.dataSizeOf(vec) = newSize;
        if (newSize == 0) {
            allocator.ptrDataOf(vec)   = nullptr;
            allocator.startIndexInPool = 0;
        }
        nextStartIndex = poolData.size();
        return true;
    }
};

#include "basics/container/CbVectorAllocatorPool.h"
