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
//! set describe the same place:
//! - a coarse send cell (lower corner i) holds the fine nodes 2i - o and 2i - o
//! + 1, o the
//!   fine block's origin in fine nodes (0 for the lower and n for the upper
//!   half, n the nodes of a block per axis): the fine receive cell 2i - o;
//! - a fine send cell (lower corner j) has its centre on the coarse node (j + 1
//! + o) / 2, so
//!   on a free axis the lower half sends the odd cells 1, 3, ... and the upper
//!   half the cells of parity n + 1.
//! Along a free axis the coarse receive nodes are 1 .. nx/2 - 1 (lower half)
//! and nx/2 .. nx - 2 (upper half): every inner node exactly once and no ghost
//! node. Where the block has a further coarse/fine interface on a side of a
//! free axis, the two coarse nodes next to that side are computed by the coarse
//! block itself: the coarse side drops them (its CF flag of that face), the
//! fine side drops the two cells on them (its FC flag).
namespace InterfaceCellBoxes {
using INodeSet = std::vector<std::vector<int>>;

//! Inclusive bounds per axis, walked x3 outermost and x1 innermost.
struct Box {
  int min[3];
  int max[3];
};

enum class Kind { Face, Edge, Corner };

inline Kind kindOf(int dir) {
  return dir <= D3Q27System::B
             ? Kind::Face
             : (dir <= D3Q27System::TS ? Kind::Edge : Kind::Corner);
}

inline void components(int dir, int c[3]) {
  c[0] = D3Q27System::DX1[dir];
  c[1] = D3Q27System::DX2[dir];
  c[2] = D3Q27System::DX3[dir];
}

//! Face direction of one side of an axis (E/W for x1, N/S for x2, T/B for x3).
inline int faceDir(int axis, bool high) { return 2 * axis + (high ? 0 : 1); }

//! Which half of each free axis a quarter lies on: the first free axis by
//! `first`, the second by `second` (1 = upper half). `upper[a]` is set for the
//! free axes only.
inline void halves(int dir, int first, int second, bool upper[3]) {
  int c[3];
  components(dir, c);
  int n = 0;
  for (int a = 0; a < 3; ++a) {
    upper[a] = false;
    if (c[a] != 0)
      continue;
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
inline std::vector<Box> boxes(int dir, const int fixed[3], const int spanLo[3],
                              const int spanHi[3], const int freeLo[3],
                              const int freeHi[3], bool crossing) {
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
    Box b = span;
    b.min[axis] = fixed[axis];
    b.max[axis] = fixed[axis];
    result.push_back(b);
  };
  if (kind == Kind::Face) {
    for (int a = 0; a < 3; ++a)
      if (c[a] != 0)
        slabAcross(a);
  } else if (!crossing) {
    result.push_back(span);
  } else if (kind == Kind::Edge) {
    int normal[2], n = 0;
    for (int a = 0; a < 3; ++a)
      if (c[a] != 0)
        normal[n++] = a;
    slabAcross(normal[1]);
    slabAcross(normal[0]);
  } else {
    for (int a = 0; a < 3; ++a)
      slabAcross(a);
  }
  return result;
}
//! Appends the cells of `box` (lower corners in steps of `step`) as {x1, x2,
//! x3, o1, o2, o3}: a cell with some, not all, solid nodes is replaced by the
//! first solid-free neighbour the processor finds, at (x - o), the offsets o
//! leading back to it. Returns false, with the cell in `bad`, at the first cell
//! without such a neighbour.
inline bool appendCells(const Box &box, int step, const SPtr<BCArray3D> &bc,
                        const SPtr<DistributionArray3D> &f,
                        InterpolationProcessor &ip, D3Q27ICell &scratch,
                        const int n[3], INodeSet &cells, int bad[3]) {
  for (int x3 = box.min[2]; x3 <= box.max[2]; x3 += step)
    for (int x2 = box.min[1]; x2 <= box.max[1]; x2 += step)
      for (int x1 = box.min[0]; x1 <= box.max[0]; x1 += step) {
        const int solids =
            InterpolationProcessor::iCellHowManySolids(bc, x1, x2, x3);
        double o1 = 0.0, o2 = 0.0, o3 = 0.0;
        if (solids != 0 && solids != 8 &&
            !ip.findNeighborICell(bc, f, scratch, n[0], n[1], n[2], x1, x2, x3,
                                  o1, o2, o3)) {
          bad[0] = x1;
          bad[1] = x2;
          bad[2] = x3;
          return false;
        }
        const int i1 = (int)o1, i2 = (int)o2, i3 = (int)o3;
        cells.push_back({x1 - i1, x2 - i2, x3 - i3, i1, i2, i3});
      }
  return true;
}
//! The refusal of a cell that has solid nodes and no solid-free neighbour.
inline std::string noNeighbourMessage(const std::string &block,
                                      const int bad[3], const char *connector) {
  return "For " + block + " x1=" + std::to_string(bad[0]) +
         ", x2=" + std::to_string(bad[1]) + ", x3=" + std::to_string(bad[2]) +
         " interpolation is not implemented for other direction" +
         " by using in: " + connector +
         " or maybe you have a solid on the block boundary";
}
} // namespace InterfaceCellBoxes
