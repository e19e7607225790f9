/*
 * Copies the node indexes of a cell tuple into a plain array, so writers can loop over corners
 * without knowing the tuple type. tupleOrder keeps the order of the tuple, while Vtk<Cell>::order
 * gives the order VTK expects and adds the matching constants. Indexes are passed on unchanged,
 * and the caller provides an array with room for every corner.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "basics/utilities/UbTuple.h"

/// Node indexes of a cell tuple, in tuple order or in VTK pixel/voxel order.
namespace WbWriterCells
{
inline void tupleOrder(const UbTupleInt2 &c, int32_t *o)
{
    o[0] = val<1>(c);
    o[1] = val<2>(c);
}
inline void tupleOrder(const UbTupleInt3 &c, int32_t *o)
{
    o[0] = val<1>(c);
    o[1] = val<2>(c);
    o[2] = val<3>(c);
}
inline void tupleOrder(const UbTupleInt4 &c, int32_t *o)
{
    o[0] = val<1>(c);
    o[1] = val<2>(c);
    o[2] = val<3>(c);
    o[3] = val<4>(c);
}
inline void tupleOrder(const UbTupleInt8 &c, int32_t *o)
{
    o[0] = val<1>(c);
    o[1] = val<2>(c);
    o[2] = val<3>(c);
    o[3] = val<4>(c);
    o[4] = val<5>(c);
    o[5] = val<6>(c);
    o[6] = val<7>(c);
    o[7] = val<8>(c);
}

/// VTK cell kind of a cell tuple: nodes per cell K, cell type, index type and the node
/// indexes in VTK order. std::size_t stands for the vertex cell of node i.
template <class Cell>
struct Vtk;
// The general template has no definition, so a cell type without a specialization fails to
// compile.
template <>
struct Vtk<std::size_t> {
    static constexpr int K = 1, type = 1;
    using Index = int32_t;
    // The index is narrowed to int32_t, so i has to fit in that range.
    static void order(std::size_t i, int32_t *o) { o[0] = static_cast<int32_t>(i); }
};
template <>
struct Vtk<UbTupleInt2> {
    using Index            = int32_t;
    static constexpr int K = 2, type = 3;
    static void order(const UbTupleInt2 &c, int32_t *o) { tupleOrder(c, o); }
};
template <>
struct Vtk<UbTupleInt3> {
    using Index            = int32_t;
    static constexpr int K = 3, type = 5;
    static void order(const UbTupleInt3 &c, int32_t *o) { tupleOrder(c, o); }
};
template <>
struct Vtk<UbTupleInt4> {
    using Index            = int32_t;
    static constexpr int K = 4, type = 8;
    static void order(const UbTupleInt4 &c, int32_t *o)
    {
        // A VTK pixel lists its corners row by row, while the tuple runs around the quad, so the
        // last two are swapped: (10, 11, 12, 13) becomes 10, 11, 13, 12.
        o[0] = val<1>(c);
        o[1] = val<2>(c);
        o[2] = val<4>(c);
        o[3] = val<3>(c);
    }
};
template <>
struct Vtk<UbTupleInt8> {
    using Index            = int32_t;
    static constexpr int K = 8, type = 11;
    static void order(const UbTupleInt8 &c, int32_t *o)
    {
        // The pixel swap applied to both faces of the voxel: corners 0 to 7 come out as 0, 1, 3,
        // 2, 4, 5, 7, 6.
        o[0] = val<1>(c);
        o[1] = val<2>(c);
        o[2] = val<4>(c);
        o[3] = val<3>(c);
        o[4] = val<5>(c);
        o[5] = val<6>(c);
        o[6] = val<8>(c);
        o[7] = val<7>(c);
    }
};
template <>
struct Vtk<UbTupleUInt8> {
    // Same order as the signed oct, but the indexes stay unsigned.
    static constexpr int K = 8, type = 11;
    using Index = uint32_t;
    static void order(const UbTupleUInt8 &c, uint32_t *o)
    {
        o[0] = val<1>(c);
        o[1] = val<2>(c);
        o[2] = val<4>(c);
        o[3] = val<3>(c);
        o[4] = val<5>(c);
        o[5] = val<6>(c);
        o[6] = val<8>(c);
        o[7] = val<7>(c);
    }
};
} // namespace WbWriterCells
