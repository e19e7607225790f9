#pragma once

#include <cstdint>

/// Position of element (x1, x2, x3, x4) in a four-dimensional store: x1 runs fastest, x4 slowest.
class IndexerX4X3X2X1
{
public:
    using size_type = std::uint64_t;

    static inline size_type getIndex(const size_type &x1, const size_type &x2, const size_type &x3, const size_type &x4,
                                     const size_type &nx1, const size_type &nx2, const size_type &nx3,
                                     const size_type & /*nx4*/)
    {
        return x1 + nx1 * (x2 + nx2 * (x3 + nx3 * x4));
    }
};
