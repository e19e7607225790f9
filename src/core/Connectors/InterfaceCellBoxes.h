#pragma once

#include <string>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "Data/DistributionArray3D.h"
#include "LBM/D3Q27ICell.h"
#include "LBM/D3Q27System.h"
#include "LBM/InterpolationProcessor.h"
#include "PointerDefinitions.h"

//! Index boxes of the cells and nodes that the two node-set connectors of one
//! coarse/fine interface exchange. Both sides build their sets from these
//! rules, so that element k of a coarse set and element k of the matching fine
//! set describe the same place. With n the nodes of a block per axis and o the
//! fine block's origin in fine nodes (0 for the lower child, n for the upper):
//! - a coarse send cell (lower corner i) holds the fine nodes 2i - o and
//!   2i - o + 1: the fine receive cell 2i - o;
//! - a fine send cell (lower corner j) has its centre on the coarse node
//!   (j + 1 + o) / 2: the coarse receive node i restricts the fine cell
//!   2i - 1 - o, so on a free axis the lower half sends the odd cells 1, 3, ...
//!   and the upper half the cells of parity n + 1.
//! Along a free axis the coarse receive nodes are 1 .. nx/2 - 1 (lower half)
//! and nx/2 .. nx - 2 (upper half): every inner node exactly once, no ghost.
//! Neither side narrows its sets, so both always have the same length; the
//! coarse side only leaves unwritten the nodes whose fine cell reaches a
//! further interface of the fine block (see reachesInterface).
namespace InterfaceCellBoxes
{
using INodeSet = std::vector<std::vector<int>>;

//! Inclusive bounds per axis, walked x3 outermost and x1 innermost.
struct Box {
    int min[3];
    int max[3];
};

enum class Kind { Face, Edge, Corner };

inline Kind kindOf(int dir)
{
    return dir <= D3Q27System::B ? Kind::Face : (dir <= D3Q27System::TS ? Kind::Edge : Kind::Corner);
}

inline void components(int dir, int c[3])
{
    c[0] = D3Q27System::DX1[dir];
    c[1] = D3Q27System::DX2[dir];
    c[2] = D3Q27System::DX3[dir];
}

//! Which half of each free axis a quarter lies on: the first free axis by
//! `first`, the second by `second` (1 = upper half). `upper[a]` is set for the
//! free axes only.
inline void halves(int dir, int first, int second, bool upper[3])
{
    int c[3];
    components(dir, c);
    int n = 0;
    for (int a = 0; a < 3; ++a) {
        upper[a] = false;
        if (c[a] != 0) continue;
        upper[a] = (n == 0 ? first : second) != 0;
        ++n;
    }
}

//! Per axis: `fixed` is the layer of a slab across an axis the direction
//! contains, [spanLo, spanHi] its extent along it, [freeLo, freeHi] the range
//! of a free axis. With `crossing` an edge gives two slabs (the higher-numbered
//! axis fixed first) and a corner three (x1 fixed, then x2, then x3); otherwise
//! an edge or corner gives one box over the spans. A face always gives one box
//! across its normal axis.
inline std::vector<Box> boxes(int dir, const int fixed[3], const int spanLo[3], const int spanHi[3],
                              const int freeLo[3], const int freeHi[3], bool crossing)
{
    int c[3];
    components(dir, c);
    Box span{};
    for (int a = 0; a < 3; ++a) {
        span.min[a] = c[a] != 0 ? spanLo[a] : freeLo[a];
        span.max[a] = c[a] != 0 ? spanHi[a] : freeHi[a];
    }
    std::vector<Box> result;
    const Kind kind = kindOf(dir);
    auto slabAcross = [&](int axis) {
        Box b       = span;
        b.min[axis] = fixed[axis];
        b.max[axis] = fixed[axis];
        result.push_back(b);
    };
    if (kind == Kind::Face) {
        for (int a = 0; a < 3; ++a)
            if (c[a] != 0) slabAcross(a);
    } else if (!crossing) {
        result.push_back(span);
    } else if (kind == Kind::Edge) {
        int normal[2], n = 0;
        for (int a = 0; a < 3; ++a)
            if (c[a] != 0) normal[n++] = a;
        slabAcross(normal[1]);
        slabAcross(normal[0]);
    } else {
        for (int a = 0; a < 3; ++a) slabAcross(a);
    }
    return result;
}

//! Whether the fine cell that coarse node p restricts (lower corner 2p - 1 - o
//! per axis) reaches the four fine layers next to the fine block's side in
//! direction e: the two that an interface in e interpolates and the two it
//! leaves undefined. `upperChild[a]` tells the fine block's half of the coarse
//! block along axis a, `n` the nodes of a block per axis.
inline bool reachesInterface(int e, const int p[3], const bool upperChild[3], const int n[3])
{
    int c[3];
    components(e, c);
    for (int a = 0; a < 3; ++a) {
        if (c[a] == 0) continue;
        const int j        = 2 * p[a] - 1 - (upperChild[a] ? n[a] : 0);
        const bool reaches = c[a] > 0 ? upperChild[a] && j + 1 >= n[a] - 2 : !upperChild[a] && j <= 3;
        if (!reaches) return false;
    }
    return true;
}

//! Appends the cells of `box` (lower corners in steps of `step`) as six ints
//! {x1, x2, x3, o1, o2, o3}: a cell with some, not all, solid nodes is replaced
//! by the first solid-free neighbour the processor finds, at (x - o), the
//! offsets o leading back to it. Returns false, with the cell in `bad`, at the
//! first cell without such a neighbour.
inline bool appendCells(const Box &box, int step, const SPtr<BCArray3D> &bc, const SPtr<DistributionArray3D> &f,
                        InterpolationProcessor &ip, D3Q27ICell &scratch, const int n[3], std::vector<int> &cells,
                        int bad[3])
{
    for (int x3 = box.min[2]; x3 <= box.max[2]; x3 += step)
        for (int x2 = box.min[1]; x2 <= box.max[1]; x2 += step)
            for (int x1 = box.min[0]; x1 <= box.max[0]; x1 += step) {
                const int solids = InterpolationProcessor::iCellHowManySolids(bc, x1, x2, x3);
                double o1 = 0.0, o2 = 0.0, o3 = 0.0;
                if (solids != 0 && solids != 8 &&
                    !ip.findNeighborICell(bc, f, scratch, n[0], n[1], n[2], x1, x2, x3, o1, o2, o3)) {
                    bad[0] = x1;
                    bad[1] = x2;
                    bad[2] = x3;
                    return false;
                }
                const int i1 = (int)o1, i2 = (int)o2, i3 = (int)o3;
                cells.insert(cells.end(), { x1 - i1, x2 - i2, x3 - i3, i1, i2, i3 });
            }
    return true;
}

//! The elements of a flat set of `stride` ints each, one vector per element.
inline INodeSet unflatten(const std::vector<int> &flat, size_t stride)
{
    INodeSet result;
    for (size_t k = 0; k + stride <= flat.size(); k += stride)
        result.emplace_back(flat.begin() + k, flat.begin() + k + stride);
    return result;
}

//! The refusal of a cell that has solid nodes and no solid-free neighbour.
inline std::string noNeighbourMessage(const std::string &block, const int bad[3], const char *connector)
{
    return "For " + block + " x1=" + std::to_string(bad[0]) + ", x2=" + std::to_string(bad[1]) +
           ", x3=" + std::to_string(bad[2]) + " interpolation is not implemented for other direction" +
           " by using in: " + connector + " or maybe you have a solid on the block boundary";
}

//! The refusal of a received vector whose length does not match the set.
inline std::string lengthMessage(size_t received, size_t expected, int sendDir, const std::string &block)
{
    return "received " + std::to_string(received) + " values instead of " + std::to_string(expected) +
           " sendDir=" + std::to_string(sendDir) + " of " + block;
}
} // namespace InterfaceCellBoxes
