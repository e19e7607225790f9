#pragma once

#include <cstdint>

#include "basics/utilities/UbTuple.h"

/// Node indexes of a cell tuple, in tuple order or in VTK pixel/voxel order.
namespace WbWriterCells
{
inline void tupleOrder(const UbTupleInt2 &c, int32_t *o) { o[0] = val<1>(c); o[1] = val<2>(c); }
inline void tupleOrder(const UbTupleInt3 &c, int32_t *o) { o[0] = val<1>(c); o[1] = val<2>(c); o[2] = val<3>(c); }
inline void tupleOrder(const UbTupleInt4 &c, int32_t *o)
{
    o[0] = val<1>(c); o[1] = val<2>(c); o[2] = val<3>(c); o[3] = val<4>(c);
}
inline void tupleOrder(const UbTupleInt8 &c, int32_t *o)
{
    o[0] = val<1>(c); o[1] = val<2>(c); o[2] = val<3>(c); o[3] = val<4>(c);
    o[4] = val<5>(c); o[5] = val<6>(c); o[6] = val<7>(c); o[7] = val<8>(c);
}

template <class Cell>
struct Vtk;
template <>
struct Vtk<UbTupleInt2> {
    static constexpr int K = 2, type = 3;
    static void order(const UbTupleInt2 &c, int32_t *o) { tupleOrder(c, o); }
};
template <>
struct Vtk<UbTupleInt3> {
    static constexpr int K = 3, type = 5;
    static void order(const UbTupleInt3 &c, int32_t *o) { tupleOrder(c, o); }
};
template <>
struct Vtk<UbTupleInt4> {
    static constexpr int K = 4, type = 8;
    static void order(const UbTupleInt4 &c, int32_t *o)
    {
        o[0] = val<1>(c); o[1] = val<2>(c); o[2] = val<4>(c); o[3] = val<3>(c);
    }
};
template <>
struct Vtk<UbTupleInt8> {
    static constexpr int K = 8, type = 11;
    static void order(const UbTupleInt8 &c, int32_t *o)
    {
        o[0] = val<1>(c); o[1] = val<2>(c); o[2] = val<4>(c); o[3] = val<3>(c);
        o[4] = val<5>(c); o[5] = val<6>(c); o[6] = val<8>(c); o[7] = val<7>(c);
    }
};
} // namespace WbWriterCells
