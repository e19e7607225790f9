#pragma once

#include <cstddef>

#include "LBM/D3Q27System.h"

// Direction bit masks of the esoteric-twist storage (mask of direction d is 1 << (d + 1)).
namespace EsoTwistD3Q27System
{
static const unsigned long etZERO = 1;
static const unsigned long etE    = 2;
static const unsigned long etW    = 4;
static const unsigned long etN    = 8;
static const unsigned long etS    = 16;
static const unsigned long etT    = 32;
static const unsigned long etB    = 64;
static const unsigned long etNE   = 128;
static const unsigned long etSW   = 256;
static const unsigned long etSE   = 512;
static const unsigned long etNW   = 1024;
static const unsigned long etTE   = 2048;
static const unsigned long etBW   = 4096;
static const unsigned long etBE   = 8192;
static const unsigned long etTW   = 16384;
static const unsigned long etTN   = 32768;
static const unsigned long etBS   = 65536;
static const unsigned long etBN   = 131072;
static const unsigned long etTS   = 262144;
static const unsigned long etTNE  = 524288;
static const unsigned long etTNW  = 1048576;
static const unsigned long etTSE  = 2097152;
static const unsigned long etTSW  = 4194304;
static const unsigned long etBNE  = 8388608;
static const unsigned long etBNW  = 16777216;
static const unsigned long etBSE  = 33554432;
static const unsigned long etBSW  = 67108864;

// masks by direction, entry 26 is etZERO; filled at static initialisation
extern unsigned long etDIR[27];
// inverse directions, 26 for the rest direction
extern const int etINVDIR[27];

//! Arrays of the split esoteric-twist storage.
enum EtArray : int { etLOCAL = 0, etNON_LOCAL = 1, etREST = 2 };

//! Where the storage keeps the value of direction d that node x reads: array, slot among the
//! 13 values of a node, and the node offset along x1, x2, x3 (1 where c_d is negative). The
//! collision writes its post-collision value of d into the place of INVDIR[d], which the swap
//! of the two 13-slot arrays turns into the place that node x + c_d reads.
struct EtSlot {
    int array;
    int slot;
    int dx1, dx2, dx3;
};

// clang-format off
constexpr EtSlot etSLOT[27] = {
   { etLOCAL, 0, 0, 0, 0 },      { etNON_LOCAL, 0, 1, 0, 0 },  // E   W
   { etLOCAL, 1, 0, 0, 0 },      { etNON_LOCAL, 1, 0, 1, 0 },  // N   S
   { etLOCAL, 2, 0, 0, 0 },      { etNON_LOCAL, 2, 0, 0, 1 },  // T   B
   { etLOCAL, 3, 0, 0, 0 },      { etNON_LOCAL, 3, 1, 1, 0 },  // NE  SW
   { etNON_LOCAL, 4, 0, 1, 0 },  { etLOCAL, 4, 1, 0, 0 },      // SE  NW
   { etLOCAL, 5, 0, 0, 0 },      { etNON_LOCAL, 5, 1, 0, 1 },  // TE  BW
   { etNON_LOCAL, 6, 0, 0, 1 },  { etLOCAL, 6, 1, 0, 0 },      // BE  TW
   { etLOCAL, 7, 0, 0, 0 },      { etNON_LOCAL, 7, 0, 1, 1 },  // TN  BS
   { etNON_LOCAL, 8, 0, 0, 1 },  { etLOCAL, 8, 0, 1, 0 },      // BN  TS
   { etLOCAL, 9, 0, 0, 0 },      { etLOCAL, 10, 1, 0, 0 },     // TNE TNW
   { etLOCAL, 11, 0, 1, 0 },     { etLOCAL, 12, 1, 1, 0 },     // TSE TSW
   { etNON_LOCAL, 12, 0, 0, 1 }, { etNON_LOCAL, 11, 1, 0, 1 }, // BNE BNW
   { etNON_LOCAL, 10, 0, 1, 1 }, { etNON_LOCAL, 9, 1, 1, 1 },  // BSE BSW
   { etREST, 0, 0, 0, 0 }                                      // ZERO
};
// clang-format on

//! Position of direction d's value relative to the node's first value, for value strides
//! s1, s2, s3 of the arrays along x1, x2, x3 (in the rest array s1 = 1 and the slot is 0).
constexpr std::ptrdiff_t etOffset(int d, std::ptrdiff_t s1, std::ptrdiff_t s2, std::ptrdiff_t s3)
{
    return etSLOT[d].slot + etSLOT[d].dx1 * s1 + etSLOT[d].dx2 * s2 + etSLOT[d].dx3 * s3;
}

//! Directions held by the 13 slots of the local and of the non-local array.
struct EtSlotDirections {
    int local[13];
    int nonLocal[13];
};
constexpr EtSlotDirections etSlotDirections()
{
    EtSlotDirections r{};
    for (int d = D3Q27System::FSTARTDIR; d <= D3Q27System::FENDDIR; ++d) {
        int *const dirs      = etSLOT[d].array == etLOCAL ? r.local : r.nonLocal;
        dirs[etSLOT[d].slot] = d;
    }
    return r;
}
constexpr EtSlotDirections etSLOT_DIR = etSlotDirections();

//! The table against the lattice: every slot used once, offsets the negative components, the
//! opposite direction in the same slot of the other array.
constexpr bool etSlotTableIsConsistent()
{
    using namespace D3Q27System;
    int used[2][13] = {};
    for (int d = FSTARTDIR; d <= FENDDIR; ++d) {
        const EtSlot s = etSLOT[d], o = etSLOT[INVDIR[d]];
        if (s.array == etREST || s.slot < 0 || s.slot > 12 || ++used[s.array][s.slot] != 1) return false;
        if (s.dx1 != (DX1[d] < 0) || s.dx2 != (DX2[d] < 0) || s.dx3 != (DX3[d] < 0)) return false;
        if (o.slot != s.slot || o.array == s.array) return false;
    }
    return etSLOT[ZERO].array == etREST;
}
static_assert(etSlotTableIsConsistent(), "esoteric-twist slot table does not match the lattice");
} // namespace EsoTwistD3Q27System
