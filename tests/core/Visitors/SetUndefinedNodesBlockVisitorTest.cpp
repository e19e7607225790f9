/*
 * Puts interpolation flags on one block, runs SetUndefinedNodesBlockVisitor over its grid and
 * compares the undefined marks of the block's BCArray3D with a predicate for each flag
 * combination. The block needs a kernel with a BCProcessor first, because the marks are read
 * through it. Two further tests cover the visitor's consistency check with its log output, and the
 * index boxes behind the marking.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/D3Q27System.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "Visitors/SetUndefinedNodesBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

using namespace D3Q27System;

namespace
{
// node arrays of 10 x 10 x 10 (blocks of 8 nodes and the ghost layers)
struct UndefCase {
    const char *name;
    std::vector<int> cf, fc;
    // Expected mark for node indices 0 to 9, ghost layers 0 and 9 included.
    std::function<bool(int, int, int)> undefined;
};
void PrintTo(const UndefCase &c, std::ostream *os) { *os << c.name; }

bool in(int v, int lo, int hi) { return lo <= v && v <= hi; }

class Undefined : public ::testing::TestWithParam<UndefCase>
{};

SPtr<Block3D> blockWithKernel(SPtr<Grid3D> grid)
{
    grid->setBlockNX(8, 8, 8);
    auto block = std::make_shared<Block3D>(0, 0, 0, 0);
    grid->addBlock(block);
    auto prototype = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    prototype->setBCProcessor(std::make_shared<BCProcessor>());
    // The visitor gives kernels to blocks already in the grid, so the block is added first.
    SetKernelBlockVisitor kv(prototype, 0.01, 1.0, 0.0);
    grid->accept(kv);
    return block;
}
} // namespace

TEST_P(Undefined, MarksInterface)
{
    const UndefCase c   = GetParam();
    auto grid           = std::make_shared<Grid3D>();
    SPtr<Block3D> block = blockWithKernel(grid);
    for (int d : c.cf) block->setInterpolationFlagCF(d);
    for (int d : c.fc) block->setInterpolationFlagFC(d);

    // With true the visitor throws on a block that has both CF and FC flags, as cfEastFcWest has.
    SetUndefinedNodesBlockVisitor v(false);
    grid->accept(v);

    SPtr<BCArray3D> bca = block->getKernel()->getBCProcessor()->getBCArray();
    for (int x3 = 0; x3 < 10; x3++)
        for (int x2 = 0; x2 < 10; x2++)
            for (int x1 = 0; x1 < 10; x1++)
                EXPECT_EQ(bca->isUndefined(x1, x2, x3), c.undefined(x1, x2, x3)) << x1 << " " << x2 << " " << x3;
}

// In cfEastWest the linked sides keep layers 6 to 8 and 1 to 3, which leaves 0, 4, 5 and 9
// undefined. In cfEastFcWest the FC side would mark 0 and 1, which x1 < 6 already covers, so the
// expectation equals cfEast.
INSTANTIATE_TEST_SUITE_P(
    Flags, Undefined,
    ::testing::Values(
        UndefCase{ "none", {}, {}, [](int, int, int) { return false; } },
        // a coarse-to-fine block lies under the fine region: the four layers of its
        // linked sides (6 to 9, read and written by the connectors) collide, but for
        // the ghost layer; the rest of it is read by nobody
        UndefCase{ "cfEast", { E }, {}, [](int x1, int, int) { return x1 == 9 || x1 < 6; } },
        UndefCase{ "cfEastWest", { E, W }, {}, [](int x1, int, int) { return x1 == 9 || x1 == 0 || in(x1, 4, 5); } },
        UndefCase{
            "cfEastNorth", { E, N }, {}, [](int x1, int x2, int) { return x1 == 9 || x2 == 9 || (x1 < 6 && x2 < 6); } },
        UndefCase{ "fcWest", {}, { W }, [](int x1, int, int) { return in(x1, 0, 1); } },
        UndefCase{ "cfEastFcWest", { E }, { W }, [](int x1, int, int) { return x1 == 9 || x1 < 6; } },
        UndefCase{
            "cfCornerTNE",
            { TNE },
            {},
            [](int x1, int x2, int x3) { return (x1 == 9 && x2 == 9 && x3 == 9) || x1 < 6 || x2 < 6 || x3 < 6; } },
        UndefCase{
            "cfEdgeNE", { NE }, {}, [](int x1, int x2, int) { return (x1 == 9 && x2 == 9) || x1 < 6 || x2 < 6; } },
        UndefCase{ "fcEdgeBS", {}, { BS }, [](int, int x2, int x3) { return in(x2, 0, 1) && in(x3, 0, 1); } }),
    [](const auto &tp) { return std::string(tp.param.name); });

TEST(UndefinedVisitor, CheckThrowsAfterFlagLines)
{
    auto grid           = std::make_shared<Grid3D>();
    SPtr<Block3D> block = blockWithKernel(grid);
    block->setInterpolationFlagCF(E);
    block->setInterpolationFlagFC(W);

    std::ostringstream log;
    Output2Stream::setStream(&log, false);
    SetUndefinedNodesBlockVisitor v(true);
    std::string message;
    try {
        // If nothing is thrown, message stays empty and both searches below fail.
        grid->accept(v);
    } catch (const UbException &e) {
        message = e.what();
    }
    // The logger holds a pointer to the local stream, so it is redirected before that stream goes
    // out of scope.
    Output2Stream::setStream(&std::clog, false);
    EXPECT_NE(message.find(" has CF and FC"), std::string::npos) << message;
    EXPECT_NE(message.find("block Block3D["), std::string::npos) << message;

    int lines = 0;
    std::string line;
    std::istringstream in(log.str());
    while (std::getline(in, line)) lines++;
    // 52 is 2 times 26, the neighbour directions of D3Q27.
    EXPECT_EQ(lines, 52);
    EXPECT_NE(log.str().find("FC in dir=1 1"), std::string::npos);
    EXPECT_NE(log.str().find("CF in dir=0 1"), std::string::npos);
}

TEST(UndefinedVisitor, NodeBoxes)
{
    auto bca = std::make_shared<BCArray3D>(6, 6, 6, BCArray3D::FLUID);
    SetUndefinedNodesBlockVisitor v;
    // Bounds are inclusive: 2 to 1 is an empty range and marks nothing although x2 and x3 span the
    // array, while 3 to 3 marks one node.
    v.setNodesUndefined(2, 1, 0, 5, 0, 5, bca);
    EXPECT_EQ(bca->getNumberOfUndefinedEntries(), 0u);
    v.setNodesUndefined(3, 3, 3, 3, 3, 3, bca);
    EXPECT_EQ(bca->getNumberOfUndefinedEntries(), 1u);
    EXPECT_TRUE(bca->isUndefined(3, 3, 3));
}
