/*
 * Builds small grids of unit blocks and turns their contents into plain lists that a test can
 * compare. The functions keep no state of their own, and most of them read the grid through
 * allBlocks. The level check works in two steps: leafGrid first drops the blocks that have finer
 * ones over their region, then levelJumps compares the remaining blocks pair by pair. It works
 * from block indexes alone, so it does not depend on the grid's own neighbour search.
 */
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/CoordinateTransformation3D.h"

namespace refinement_test
{
using Blocks = std::vector<SPtr<Block3D>>;

//! level-0 blocks of unit length, block (i, j, k) spans [i, i+1] x [j, j+1] x [k, k+1]
inline SPtr<Grid3D> makeGrid(int nx1, int nx2, int nx3, bool periodic = false)
{
    auto grid = std::make_shared<Grid3D>();
    grid->setNX1(nx1);
    grid->setNX2(nx2);
    grid->setNX3(nx3);
    grid->setPeriodicX1(periodic);
    grid->setPeriodicX2(periodic);
    grid->setPeriodicX3(periodic);
    grid->setCoordinateTransformator(std::make_shared<CoordinateTransformation3D>(0.0, 0.0, 0.0, 1.0, 1.0, 1.0));
    // The upper indexes are exclusive: makeGrid(2, 2, 2) gives eight blocks with indexes 0 and 1
    // on each axis.
    grid->fillExtentWithBlocks(UbTupleInt3(0, 0, 0), UbTupleInt3(nx1, nx2, nx3));
    return grid;
}

inline Blocks allBlocks(const SPtr<Grid3D> &grid)
{
    Blocks blocks;
    // getBlocks appends to the vector, so the result is ordered by ascending level.
    for (int level = 0; level <= Grid3D::MAXLEVEL; level++) grid->getBlocks(level, blocks);
    return blocks;
}

inline std::vector<int> countsPerLevel(const SPtr<Grid3D> &grid, int maxLevel)
{
    // The index into the result is the level, and maxLevel is included: a maxLevel of 2 gives
    // three counts.
    std::vector<int> counts;
    for (int level = 0; level <= maxLevel; level++) counts.push_back(grid->getNumberOfBlocks(level));
    return counts;
}

//! (x1, x2, x3, level) of every block, sorted
inline std::vector<std::tuple<int, int, int, int>> positions(const SPtr<Grid3D> &grid)
{
    std::vector<std::tuple<int, int, int, int>> result;
    for (const auto &b : allBlocks(grid)) result.emplace_back(b->getX1(), b->getX2(), b->getX3(), b->getLevel());
    std::sort(result.begin(), result.end());
    return result;
}

template <class F>
std::string thrownMessage(F f)
{
    // Only a UbException is turned into text; an exception of another type passes through to the
    // caller.
    try {
        f();
    } catch (const UbException &e) {
        return e.what();
    }
    return "<nothing thrown>";
}

//! Pairs of blocks whose boxes touch without overlapping (faces, edges and
//! corners, across periodic boundaries too), found geometrically from the
//! block indexes, and whose levels differ by more than one.
inline std::vector<std::string> levelJumps(const SPtr<Grid3D> &grid)
{
    const Blocks blocks    = allBlocks(grid);
    // The bound of 0 keeps a negative level out of the shifts below, where it would be undefined
    // behaviour.
    const int finest       = std::max(grid->getFinestInitializedLevel(), 0);
    // Lengths are counted in blocks of the finest level, so touching is an exact integer
    // comparison. With finest = 3, a level 0 block is 8 units long and block 1 spans 8 to 16.
    const long n[3]        = { (long)grid->getNX1() << finest, (long)grid->getNX2() << finest,
                               (long)grid->getNX3() << finest };
    const bool periodic[3] = { grid->isPeriodicX1(), grid->isPeriodicX2(), grid->isPeriodicX3() };

    std::vector<std::string> jumps;
    for (std::size_t i = 0; i < blocks.size(); i++)
        for (std::size_t j = i + 1; j < blocks.size(); j++) {
            const SPtr<Block3D> &a = blocks[i];
            const SPtr<Block3D> &b = blocks[j];
            if (std::abs(a->getLevel() - b->getLevel()) <= 1) continue;
            const long sa    = 1L << (finest - a->getLevel());
            const long sb    = 1L << (finest - b->getLevel());
            const long ia[3] = { a->getX1(), a->getX2(), a->getX3() };
            const long ib[3] = { b->getX1(), b->getX2(), b->getX3() };
            // per axis and shift: 0 apart, 1 touching, 2 overlapping
            bool touchingSomewhere = false;
            int relation[3][3];
            for (int k = 0; k < 3; k++)
                for (int s = -1; s <= 1; s++) {
                    relation[k][s + 1] = 0;
                    if (s != 0 && !periodic[k]) continue;
                    const long a0 = ia[k] * sa, a1 = a0 + sa;
                    // Block b is shifted by whole domain lengths to reach across a periodic
                    // boundary. With 4 coarse blocks and finest = 3, n is 32: a level 3 block at
                    // 31 to 32 moves with s = -1 to -1 to 0 and touches a coarse block that starts
                    // at 0.
                    const long b0 = ib[k] * sb + s * n[k], b1 = b0 + sb;
                    if (a0 < b1 && b0 < a1)
                        relation[k][s + 1] = 2;
                    else if (a0 == b1 || b0 == a1)
                        relation[k][s + 1] = 1;
                }
            for (int s1 = 0; s1 < 3; s1++)
                for (int s2 = 0; s2 < 3; s2++)
                    for (int s3 = 0; s3 < 3; s3++) {
                        const int r1 = relation[0][s1], r2 = relation[1][s2], r3 = relation[2][s3];
                        if (!r1 || !r2 || !r3) continue;
                        // Three overlapping axes mean that one box lies within the other, which is
                        // no neighbourhood. At least one axis must merely touch: one for a face,
                        // two for an edge, three for a corner.
                        if (r1 == 1 || r2 == 1 || r3 == 1) touchingSomewhere = true;
                    }
            if (touchingSomewhere) jumps.push_back(a->toString() + " | " + b->toString());
        }
    return jumps;
}

//! whether finer blocks lie in the block's region (an overlap block)
inline bool hasFinerBlocks(const Blocks &blocks, const SPtr<Block3D> &b)
{
    for (const auto &c : blocks) {
        const int d = c->getLevel() - b->getLevel();
        if (d <= 0) continue;
        // Shifting right by the level difference gives the index of the ancestor: index 13 on
        // level 3 lies in block 13 >> 2 = 3 on level 1.
        if ((c->getX1() >> d) == b->getX1() && (c->getX2() >> d) == b->getX2() && (c->getX3() >> d) == b->getX3())
            return true;
    }
    return false;
}

//! blocks whose region holds no finer block (the overlap blocks excepted)
inline SPtr<Grid3D> leafGrid(const SPtr<Grid3D> &grid)
{
    auto leaves = std::make_shared<Grid3D>();
    leaves->setNX1(grid->getNX1());
    leaves->setNX2(grid->getNX2());
    leaves->setNX3(grid->getNX3());
    leaves->setPeriodicX1(grid->isPeriodicX1());
    leaves->setPeriodicX2(grid->isPeriodicX2());
    leaves->setPeriodicX3(grid->isPeriodicX3());
    const Blocks blocks = allBlocks(grid);
    for (const auto &b : blocks) {
        if (!hasFinerBlocks(blocks, b)) {
            // A new block is made so that the original grid stays untouched. It carries over just
            // indexes and level, not rank, ID or flags, which is enough for levelJumps.
            auto copy = std::make_shared<Block3D>(b->getX1(), b->getX2(), b->getX3(), b->getLevel());
            leaves->addBlock(copy);
        }
    }
    return leaves;
}
} // namespace refinement_test
