#pragma once

/// Reference counts of objects by address, kept in one process-wide table.
/// An address is in the table only while its count is at least 1. Not thread-safe.
class MbSmartPtrBase
{
public:
    MbSmartPtrBase()          = default;
    virtual ~MbSmartPtrBase() = default;

    /// Counts one more reference to p; always true.
    bool addRef(void *p);
    /// Counts one reference less; true when it was the last one (the caller deletes the object).
    bool releaseRef(void *p);
    /// Drops p from the table whatever its count; true when an entry was removed.
    bool removeFromGC(void *p) const;
    /// The count of p, 0 when p is not counted.
    int ref_count(void *p) const;
};
