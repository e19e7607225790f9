#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/D3Q27System.h"
#include "LBM/InitDensityLBMKernel.h"
#include "VisitorTestUtils.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/InitDistributionsFromFileBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/GbCuboid3D.h"

using namespace D3Q27System;

namespace
{
class TempDir
{
public:
    TempDir()
    {
        char tmpl[] = "/tmp/navrel_velfile_XXXXXX";
        path        = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf " + path).c_str()); }
    std::string file(const std::string &name) const { return path + "/" + name; }

private:
    std::string path;
};

// the velocity of file point (i1, i2, i3) encodes the point
double code(int axis, int i) { return 1e-3 * (i + 1) * (axis == 0 ? 1.0 : (axis == 1 ? -1.0 : 0.5)); }

void writeFile(const std::string &name, int n1, int n2, int n3)
{
    std::ofstream out(name);
    out << n1 << " " << n2 << "\n" << n3 << "\n";
    for (int i3 = 0; i3 < n3; i3++)
        for (int i2 = 0; i2 < n2; i2++)
            for (int i1 = 0; i1 < n1; i1++) out << code(0, i1) << " " << code(1, i2) << "\n" << code(2, i3) << "\n";
}

//! blocks of m nodes along x1 (n1 of them), one along x2 and x3, with kernels of the prototype
SPtr<Grid3D> makeGrid(SPtr<LBMKernel> prototype, int n1, int m)
{
    auto grid = std::make_shared<Grid3D>();
    grid->setBlockNX(m, m, m);
    grid->setNX1(n1);
    grid->setNX2(1);
    grid->setNX3(1);
    for (int b = 0; b < n1; b++) grid->addBlock(std::make_shared<Block3D>(b, 0, 0, 0));
    prototype->setBCProcessor(std::make_shared<BCProcessor>());
    SetKernelBlockVisitor kernels(prototype, 0.01, 1.0, 0.0);
    grid->accept(kernels);
    return grid;
}

//! the file point a node's distributions carry along axis (incompressible equilibrium: momentum = velocity)
int pointOf(SPtr<Block3D> block, int axis, int x1, int x2, int x3)
{
    double f[27];
    block->getKernel()->getDataSet()->getFdistributions()->getDistribution(f, x1, x2, x3);
    const int *e = axis == 0 ? DX1 : (axis == 1 ? DX2 : DX3);
    double m     = 0.0;
    for (int d = 0; d < 27; d++) m += e[d] * f[d];
    return (int)std::lround(m / code(axis, 0)) - 1;
}
} // namespace

TEST(InitFromFile, PointsAreReadWithX1Fastest)
{
    TempDir dir;
    writeFile(dir.file("v.txt"), 2, 2, 2);
    auto grid = makeGrid(std::make_shared<InitDensityLBMKernel>(), 1, 2);
    InitDistributionsFromFileBlockVisitor visitor(0.01, 0.0, dir.file("v.txt"));
    grid->accept(visitor);
    SPtr<Block3D> b = grid->getBlock(0, 0, 0, 0);
    // inner node 1 reads point 0, node 2 point 1
    struct Case {
        int x1, x2, x3, p1, p2, p3;
    };
    for (const Case &c : { Case{ 2, 1, 1, 1, 0, 0 }, Case{ 1, 2, 1, 0, 1, 0 }, Case{ 1, 1, 2, 0, 0, 1 } }) {
        EXPECT_EQ(pointOf(b, 0, c.x1, c.x2, c.x3), c.p1);
        EXPECT_EQ(pointOf(b, 1, c.x1, c.x2, c.x3), c.p2);
        EXPECT_EQ(pointOf(b, 2, c.x1, c.x2, c.x3), c.p3);
    }
}

struct IndexCase {
    const char *name;
    int points; // along x1
    int blocks; // along x1, 4 nodes each
    int block;  // the block checked
    int expected[6];
};

void PrintTo(const IndexCase &c, std::ostream *os) { *os << c.name; }

class FileIndex : public ::testing::TestWithParam<IndexCase>
{};

// nodes 0..5 of the block along x1; the ghost nodes wrap periodically on both sides
TEST_P(FileIndex, ReadsPoint)
{
    const IndexCase c = GetParam();
    TempDir dir;
    writeFile(dir.file("v.txt"), c.points, 4, 4);
    auto grid = makeGrid(std::make_shared<InitDensityLBMKernel>(), c.blocks, 4);
    InitDistributionsFromFileBlockVisitor visitor(0.01, 0.0, dir.file("v.txt"));
    grid->accept(visitor);
    SPtr<Block3D> b = grid->getBlock(c.block, 0, 0, 0);
    for (int x1 = 0; x1 < 6; x1++) {
        EXPECT_EQ(pointOf(b, 0, x1, 3, 2), c.expected[x1]) << "node " << x1;
        EXPECT_EQ(InitDistributionsFromFileBlockVisitor::filePoint(c.block * 4 + x1, c.points), c.expected[x1]);
    }
    // x2 and x3 of the single block: ghost 0 reads point 3, ghost 5 point 0
    EXPECT_EQ(pointOf(b, 1, 1, 0, 1), 3);
    EXPECT_EQ(pointOf(b, 2, 1, 1, 5), 0);
}

INSTANTIATE_TEST_SUITE_P(Wrap, FileIndex,
                         ::testing::Values(IndexCase{ "fourOneBlock", 4, 1, 0, { 3, 0, 1, 2, 3, 0 } },
                                           IndexCase{ "eightSecondBlock", 8, 2, 1, { 3, 4, 5, 6, 7, 0 } },
                                           IndexCase{ "eightFirstBlock", 8, 2, 0, { 7, 0, 1, 2, 3, 4 } },
                                           IndexCase{ "largerSecondBlock", 10, 2, 1, { 3, 4, 5, 6, 7, 8 } }),
                         [](const auto &tp) { return std::string(tp.param.name); });

// The node holds the equilibrium of the kernel's kind at the given density deviation, in the
// orientation a kernel reads, and an InitDensityLBMKernel keeps the velocity: its relaxation
// leaves the node as it is.
TEST(InitFromFile, EquilibriumOfKernelVelocity)
{
    TempDir dir;
    writeFile(dir.file("v.txt"), 4, 4, 4);
    const double drho = 0.02;
    for (bool compressible : { false, true }) {
        SPtr<LBMKernel> proto =
            compressible ? SPtr<LBMKernel>(std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>())
                         : SPtr<LBMKernel>(std::make_shared<InitDensityLBMKernel>());
        auto grid = makeGrid(proto, 1, 4);
        InitDistributionsFromFileBlockVisitor visitor(0.5, drho, dir.file("v.txt"));
        grid->accept(visitor);
        SPtr<LBMKernel> kernel = grid->getBlock(0, 0, 0, 0)->getKernel();
        ASSERT_EQ(kernel->getCompressible(), compressible);
        SPtr<DistributionArray3D> f = kernel->getDataSet()->getFdistributions();
        double g[27], feq[27];
        f->getDistribution(g, 2, 3, 4);
        if (compressible)
            calcCompFeq(feq, drho, code(0, 1), code(1, 2), code(2, 3));
        else
            calcIncompFeq(feq, drho, code(0, 1), code(1, 2), code(2, 3));
        for (int d = 0; d < 27; d++) EXPECT_EQ(g[d], feq[d]) << d;

        if (!compressible) {
            kernel->calculate(0);
            f->getDistributionInv(g, 2, 3, 4);
            for (int d = 0; d < 27; d++) EXPECT_NEAR(g[d], feq[d], 1e-15) << d;
        }
    }
}

TEST(InitFromFile, ForeignAndInactiveUntouched)
{
    TempDir dir;
    writeFile(dir.file("v.txt"), 12, 4, 4);
    auto grid = makeGrid(std::make_shared<InitDensityLBMKernel>(), 3, 4);
    grid->getBlock(1, 0, 0, 0)->setRank(1);
    grid->getBlock(1, 0, 0, 0)->deleteKernel();
    grid->getBlock(2, 0, 0, 0)->setActive(false);
    InitDistributionsFromFileBlockVisitor visitor(0.01, 0.0, dir.file("v.txt"));
    ASSERT_NO_THROW(grid->accept(visitor));
    double g[27];
    grid->getBlock(2, 0, 0, 0)->getKernel()->getDataSet()->getFdistributions()->getDistribution(g, 1, 1, 1);
    EXPECT_EQ(g[E], -999.9);
    EXPECT_EQ(pointOf(grid->getBlock(0, 0, 0, 0), 0, 1, 1, 1), 0);
}

TEST(InitFromFile, RefusesBadFiles)
{
    TempDir dir;
    EXPECT_TRUE(throwsWith([&] { InitDistributionsFromFileBlockVisitor(0.01, 0.0, dir.file("none.txt")); },
                           "could not open file " + dir.file("none.txt")));

    // counts far beyond what the file holds are refused before the field is allocated
    {
        std::ofstream out(dir.file("huge.txt"));
        out << "2000000000 2000000000 2000000000 0.1 0.2 0.3\n";
    }
    EXPECT_THROW(InitDistributionsFromFileBlockVisitor(0.01, 0.0, dir.file("huge.txt")), UbException);
    {
        std::ofstream out(dir.file("short.txt"));
        out << "2 2 2\n";
        for (int i = 0; i < 7; i++) out << "0.1 0.2 0.3\n";
    }
    EXPECT_THROW(InitDistributionsFromFileBlockVisitor(0.01, 0.0, dir.file("short.txt")), UbException);
    {
        std::ofstream out(dir.file("word.txt"));
        out << "1 1 2\n0.1 0.2 0.3\n0.1 abc 0.3\n";
    }
    EXPECT_THROW(InitDistributionsFromFileBlockVisitor(0.01, 0.0, dir.file("word.txt")), UbException);
    {
        std::ofstream out(dir.file("negative.txt"));
        out << "-1 2 2\n";
    }
    EXPECT_THROW(InitDistributionsFromFileBlockVisitor(0.01, 0.0, dir.file("negative.txt")), UbException);

    // 7 points along x1 cannot serve the second block of 4 nodes
    writeFile(dir.file("small.txt"), 7, 4, 4);
    auto grid = makeGrid(std::make_shared<InitDensityLBMKernel>(), 2, 4);
    InitDistributionsFromFileBlockVisitor visitor(0.01, 0.0, dir.file("small.txt"));
    EXPECT_TRUE(throwsWith([&] { grid->accept(visitor); }, "too few for block"));
}

namespace
{
// a velocity linear in world position (node spacing 1 on level 0, file point i at i + 0.5)
double linearField(int axis, const Vector3D &x)
{
    const double g[3][3] = { { 2e-3, -1e-3, 5e-4 }, { 1e-3, 3e-4, -2e-3 }, { -7e-4, 1.2e-3, 1e-3 } };
    return 1e-3 * (axis + 1) + g[axis][0] * x[0] + g[axis][1] * x[1] + g[axis][2] * x[2];
}

void writeLinearFile(const std::string &name, int n)
{
    std::ofstream out(name);
    out.precision(17);
    out << n << " " << n << " " << n << "\n";
    for (int i3 = 0; i3 < n; i3++)
        for (int i2 = 0; i2 < n; i2++)
            for (int i1 = 0; i1 < n; i1++) {
                const Vector3D x(i1 + 0.5, i2 + 0.5, i3 + 0.5);
                out << linearField(0, x) << " " << linearField(1, x) << " " << linearField(2, x) << "\n";
            }
}

struct LevelCase {
    const char *name;
    int level, x1, x2, x3;
};

void PrintTo(const LevelCase &c, std::ostream *os) { *os << c.name; }

class ByPlace : public ::testing::TestWithParam<LevelCase>
{};
} // namespace

// A grid of 2 x 2 x 2 level-0 blocks of 4 nodes with block (0, 0, 0) refined, and a file of the
// level-0 nodes' velocities (8 points per axis): every node reads the velocity of its own place,
// on either level (a fine node between the file's points gets the linear blend of its
// neighbours), and the kernel keeps that velocity.
TEST_P(ByPlace, NodeVelocity)
{
    const LevelCase c = GetParam();
    TempDir dir;
    writeLinearFile(dir.file("v.txt"), 8);
    auto grid = std::make_shared<Grid3D>();
    grid->setDeltaX(1.0);
    grid->setBlockNX(4, 4, 4);
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 8.0, 8.0, 8.0));
    grid->accept(gen);
    grid->expandBlock(0, 0, 0, 0);
    auto prototype = std::make_shared<InitDensityLBMKernel>();
    prototype->setBCProcessor(std::make_shared<BCProcessor>());
    SetKernelBlockVisitor kernels(prototype, 0.01, 1.0, 0.0);
    grid->accept(kernels);
    InitDistributionsFromFileBlockVisitor visitor(0.01, 0.0, dir.file("v.txt"));
    grid->accept(visitor);

    SPtr<Block3D> b = grid->getBlock(c.x1, c.x2, c.x3, c.level);
    ASSERT_TRUE(b);
    SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
    double worst                = 0.0;
    int checked                 = 0;
    double g[27];
    for (int x3 = 0; x3 < 6; x3++)
        for (int x2 = 0; x2 < 6; x2++)
            for (int x1 = 0; x1 < 6; x1++) {
                const Vector3D x = grid->getNodeCoordinates(b, x1, x2, x3);
                // the field is linear between the file's points, not across its periodic wrap
                if (x[0] < 0.5 || x[0] > 7.5 || x[1] < 0.5 || x[1] > 7.5 || x[2] < 0.5 || x[2] > 7.5) continue;
                f->getDistribution(g, x1, x2, x3);
                for (int axis = 0; axis < 3; axis++) {
                    const int *e = axis == 0 ? DX1 : (axis == 1 ? DX2 : DX3);
                    double m     = 0.0;
                    for (int d = 0; d < 27; d++) m += e[d] * g[d];
                    worst = std::max(worst, std::fabs(m - linearField(axis, x)));
                }
                checked++;
            }
    EXPECT_GE(checked, 64);
    EXPECT_LT(worst, 1e-15);

    // the kernel relaxes towards the same velocity: the nodes stay
    std::vector<double> before;
    for (int x3 = 1; x3 < 5; x3++)
        for (int x2 = 1; x2 < 5; x2++)
            for (int x1 = 1; x1 < 5; x1++) {
                f->getDistribution(g, x1, x2, x3);
                before.insert(before.end(), g, g + 27);
            }
    b->getKernel()->calculate(0);
    size_t k = 0;
    for (int x3 = 1; x3 < 5; x3++)
        for (int x2 = 1; x2 < 5; x2++)
            for (int x1 = 1; x1 < 5; x1++) {
                f->getDistributionInv(g, x1, x2, x3);
                for (int d = 0; d < 27; d++, k++) EXPECT_NEAR(g[d], before[k], 1e-15);
            }
}

INSTANTIATE_TEST_SUITE_P(Levels, ByPlace,
                         ::testing::Values(LevelCase{ "coarseBlock", 0, 1, 1, 1 },
                                           LevelCase{ "fineBlockInside", 1, 1, 1, 1 },
                                           LevelCase{ "fineAtLowerSide", 1, 0, 1, 1 },
                                           LevelCase{ "fineAtCorner", 1, 0, 0, 0 }),
                         [](const auto &tp) { return std::string(tp.param.name); });
