#pragma once

#include <cstddef>

#include "Data/EsoTwistD3Q27System.h"
#include "LBM/D3Q27System.h"

//! The nodes that a same-level connector reads or writes for one send direction, as a
//! start node and up to two free axes (inner, outer), each running from 1 to max - 1, and
//! the linear positions of these nodes in the esoteric-twist arrays of given extents.
struct D3Q27ETNodeRange {
    //! Which layer of an axis a direction component picks.
    enum Side { SOURCE, GHOST_OF_NEIGHBOUR, GHOST_OF_OWN };

    int start[3]{ 0, 0, 0 };
    int innerAxis{ -1 };
    int outerAxis{ -1 };
    int nInner{ 1 };
    int nOuter{ 1 };

    //! side SOURCE: a positive component takes max - 1, a negative one 1; GHOST_OF_NEIGHBOUR:
    //! positive 0, negative max; GHOST_OF_OWN: positive max, negative 0.
    D3Q27ETNodeRange(int dir, const int max[3], Side side)
    {
        const int comp[3] = { D3Q27System::DX1[dir], D3Q27System::DX2[dir], D3Q27System::DX3[dir] };
        for (int a = 0; a < 3; ++a) {
            if (comp[a] == 0) {
                start[a] = 1;
                if (innerAxis < 0)
                    innerAxis = a;
                else
                    outerAxis = a;
                continue;
            }
            const bool positive = comp[a] > 0;
            switch (side) {
                case SOURCE:
                    start[a] = positive ? max[a] - 1 : 1;
                    break;
                case GHOST_OF_NEIGHBOUR:
                    start[a] = positive ? 0 : max[a];
                    break;
                case GHOST_OF_OWN:
                    start[a] = positive ? max[a] : 0;
                    break;
            }
        }
        if (innerAxis >= 0) nInner = max[innerAxis] - 1 > 0 ? max[innerAxis] - 1 : 0;
        if (outerAxis >= 0) nOuter = max[outerAxis] - 1 > 0 ? max[outerAxis] - 1 : 0;
        if (nInner == 0) nOuter = 0;
    }

    int numberOfNodes() const { return nInner * nOuter; }

    //! Strides of the three axes in an array whose axes hold n[0], n[1], n[2] nodes.
    static void strides(const size_t n[3], size_t s[3])
    {
        s[0] = 1;
        s[1] = n[0];
        s[2] = n[0] * n[1];
    }

    //! Positions of the 13 local and 13 non-local places of a node relative to 13 * node
    //! position, for arrays of node strides s (from the esoteric-twist slot table).
    static void placeOffsets(const size_t s[3], size_t offLocal[13], size_t offNonLocal[13])
    {
        using namespace EsoTwistD3Q27System;
        const std::ptrdiff_t v[3] = { 13 * (std::ptrdiff_t)s[0], 13 * (std::ptrdiff_t)s[1], 13 * (std::ptrdiff_t)s[2] };
        for (int k = 0; k < 13; ++k) {
            offLocal[k]    = (size_t)etOffset(etSLOT_DIR.local[k], v[0], v[1], v[2]);
            offNonLocal[k] = (size_t)etOffset(etSLOT_DIR.nonLocal[k], v[0], v[1], v[2]);
        }
    }

    size_t startIndex(const size_t s[3]) const { return start[0] * s[0] + start[1] * s[1] + start[2] * s[2]; }
    size_t innerStride(const size_t s[3]) const { return innerAxis >= 0 ? s[innerAxis] : 0; }
    size_t outerStride(const size_t s[3]) const { return outerAxis >= 0 ? s[outerAxis] : 0; }
};
