/*
 * Each count is an entry in one function-local map, created on the first call and shared by all
 * smart pointers.
 */
#include "basics/memory/MbSmartPtrBase.h"

#include <map>

namespace
{
std::map<void *, int> &refTable()
{
    static std::map<void *, int> table;
    return table;
}
} // namespace

bool MbSmartPtrBase::addRef(void *p)
{
    // operator[] inserts a new address with count 0, so the first reference gives 1.
    ++refTable()[p];
    return true;
}

bool MbSmartPtrBase::releaseRef(void *p)
{
    auto &table = refTable();
    auto it     = table.find(p);
    // An uncounted address reports false, so the caller deletes nothing.
    if (it == table.end()) return false;
    if (--it->second == 0) {
        table.erase(it);
        return true;
    }
    return false;
}

bool MbSmartPtrBase::removeFromGC(void *p) const { return refTable().erase(p) == 1; }

int MbSmartPtrBase::ref_count(void *p) const
{
    auto &table = refTable();
    auto it     = table.find(p);
    return it == table.end() ? 0 : it->second;
}
