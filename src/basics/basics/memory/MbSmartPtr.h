#pragma once

#include "basics/memory/MbSmartPtrBase.h"

/// Reference-counted pointer whose count lives in the table of MbSmartPtrBase, so
/// smart pointers made independently from one raw pointer share one count.
/// The holder that releases the last reference deletes the object.
template <class T>
class MbSmartPtr : public MbSmartPtrBase
{
public:
    MbSmartPtr(T *p = nullptr) : ptr(p)
    {
        if (ptr) addRef(address(ptr));
    }

    MbSmartPtr(const MbSmartPtr &other) : MbSmartPtrBase(), ptr(other.ptr)
    {
        if (ptr) addRef(address(ptr));
    }

    ~MbSmartPtr() override { release(); }

    /// Releases the former object as the destructor does, then holds p.
    MbSmartPtr &operator=(T *p)
    {
        if (p == ptr) return *this;
        release();
        ptr = p;
        if (ptr) addRef(address(ptr));
        return *this;
    }

    MbSmartPtr &operator=(const MbSmartPtr &other) { return *this = other.ptr; }

    T *get() const { return ptr; }
    T *operator->() const { return ptr; }
    T &operator*() const { return *ptr; }
    bool isNull() const { return ptr == nullptr; }
    explicit operator bool() const { return ptr != nullptr; }

private:
    static void *address(T *p) { return const_cast<void *>(static_cast<const void *>(p)); }

    void release()
    {
        if (ptr && releaseRef(address(ptr))) delete ptr;
        ptr = nullptr;
    }

    T *ptr{ nullptr };
};
