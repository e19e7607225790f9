#pragma once

#include <cstdint>

/// Position of element (x1, x2) in a two-dimensional store: x1 runs fastest.
class IndexerX2X1
{
public:
    using size_type = std::uint64_t;

    static inline size_type getIndex(const size_type &x1, const size_type &x2, const size_type &nx1,
                                     const size_type & /*nx2*/)
    {
        return x1 + nx1 * x2;
    }
};
