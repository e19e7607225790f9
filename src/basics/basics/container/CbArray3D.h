/*
 * Stores a three-dimensional field in one linear container. Constructors and resize set three
 * extents and bring the store to their product, and both access operators pass these extents to
 * the indexer to find an element. Extents and store therefore have to change together.
 */
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "basics/memory/MbPoolAllocator.h"
#include "basics/utilities/UbAssert.h"
#include "basics/container/IndexerX3X2X1.h"

/// Dense three-dimensional array over one contiguous store; the indexer maps
/// (x1, x2, x3) to the linear position. Element access is not range checked.
template <typename T, typename IndexClass = IndexerX3X2X1>
class CbArray3D
{
public:
    using value_type      = T;
    using indexer_type    = IndexClass;
    using size_type       = std::uint64_t;
    using store_type      = MbPoolVector<T>;
    using reference       = typename store_type::reference;
    using const_reference = typename store_type::const_reference;

    CbArray3D() = default;

    // The extents are declared before data and so are initialised first, which lets the product
    // read the members. Sizes 2, 3 and 4 give 24 elements.
    CbArray3D(const size_type &n1, const size_type &n2, const size_type &n3)
        : nx1(n1), nx2(n2), nx3(n3), data(nx1 * nx2 * nx3)
    {}

    CbArray3D(const size_type &n1, const size_type &n2, const size_type &n3, const value_type &val)
        : nx1(n1), nx2(n2), nx3(n3), data(nx1 * nx2 * nx3, val)
    {}

    /// Takes over the contents of vec without copying; vec is left empty.
    CbArray3D(store_type &vec, const size_type &n1, const size_type &n2, const size_type &n3)
        : nx1(n1), nx2(n2), nx3(n3)
    {
        UB_REQUIRE((nx1 * nx2 * nx3) == vec.size());
        // data is still default-constructed here, so the exchange hands vec an empty store.
        data.swap(vec);
        store_type().swap(vec);
    }

    CbArray3D(const CbArray3D &)            = default;
    // The declared destructor would suppress the implicit moves; without this line a move would
    // fall back to copying the store.
    CbArray3D(CbArray3D &&)                 = default;
    CbArray3D &operator=(const CbArray3D &) = default;
    CbArray3D &operator=(CbArray3D &&)      = default;
    virtual ~CbArray3D()                    = default;

    /// New sizes; the store keeps its linear contents, added elements are value-initialised.
    void resize(const size_type &n1, const size_type &n2, const size_type &n3)
    {
        nx1 = n1;
        nx2 = n2;
        nx3 = n3;
        data.resize(nx1 * nx2 * nx3);
    }

    // val reaches added elements only. Going from 2 x 3 x 4 to 4 x 3 x 2 keeps 24 elements, so
    // nothing is written and just the index mapping changes.
    void resize(const size_type &n1, const size_type &n2, const size_type &n3, const value_type &val)
    {
        nx1 = n1;
        nx2 = n2;
        nx3 = n3;
        data.resize(nx1 * nx2 * nx3, val);
    }

    inline reference operator()(const size_type &x1, const size_type &x2, const size_type &x3)
    {
        // Each index is compared with its own extent, since a too large x2 could still yield a
        // linear position inside the store. Indices are unsigned, so a negative argument turns
        // huge and fails too.
        UB_ASSERT(x1 < nx1 && x2 < nx2 && x3 < nx3);
        return data[IndexClass::getIndex(x1, x2, x3, nx1, nx2, nx3)];
    }

    inline const_reference operator()(const size_type &x1, const size_type &x2, const size_type &x3) const
    {
        UB_ASSERT(x1 < nx1 && x2 < nx2 && x3 < nx3);
        return data[IndexClass::getIndex(x1, x2, x3, nx1, nx2, nx3)];
    }

    inline size_type getNX1() const { return nx1; }
    inline size_type getNX2() const { return nx2; }
    inline size_type getNX3() const { return nx3; }

    // Callers may change values through this reference, but changing the length would break the
    // match with the extents.
    inline store_type &getDataVector() { return data; }
    inline const store_type &getDataVector() const { return data; }

private:
    size_type nx1{ 0 };
    size_type nx2{ 0 };
    size_type nx3{ 0 };
    IndexClass indexer;
    store_type data;
};
