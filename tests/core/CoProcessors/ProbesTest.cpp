// Field outputs and probes on small block grids, with 1, 2 and 3 processes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <sstream>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "CoProcessors/CalculateForcesCoProcessor.h"
#include "CoProcessors/IntegrateValuesHelper.h"
#include "CoProcessors/LineTimeSeriesCoProcessor.h"
#include "CoProcessors/MicrophoneArrayCoProcessor.h"
#include "CoProcessors/QCriterionCoProcessor.h"
#include "CoProcessors/TimeseriesCoProcessor.h"
#include "CoProcessors/WriteGbObjectsCoProcessor.h"
#include "CoProcessors/WriteMQFromSelectionCoProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/D3Q27System.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/RefineCrossAndInsideGbObjectBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"
#include "basics/writer/WbWriterVtkXmlBinary.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbPoint3D.h"
#include "numerics/geometry3d/GbSphere3D.h"

#include "../../basics/writer/VtkRead.h"
#include "support/ThrownMessage.h"

namespace fs = std::filesystem;

namespace
{
// MPICommunicator hands out one shared instance, so the grids, the coprocessors and the helpers
// below all talk over the same communicator.
SPtr<Communicator> comm() { return MPICommunicator::getInstance(); }
int nprocs() { return comm()->getNumberOfProcesses(); }
int rank() { return comm()->getProcessID(); }

//! A line that deletes its two points with it.
SPtr<GbLine3D> lineBetween(const double a[3], const double b[3])
{
    // The line is built from two points made with new, so the pointer gets its own deleter.
    // finalize is a call on the live line and must therefore run before delete.
    return SPtr<GbLine3D>(new GbLine3D(new GbPoint3D(a[0], a[1], a[2]), new GbPoint3D(b[0], b[1], b[2])),
                          [](GbLine3D *line) {
                              line->finalize();
                              delete line;
                          });
}

// Collective: the barrier inside means that every process has to call this, the same number of
// times and in the same order. The process count in the path keeps runs with 1, 2 and 3 processes
// apart. The directory is emptied but not created; an absent one is no error for remove_all.
std::string outDir(const std::string &name)
{
    const std::string d = (fs::current_path() / ("probes_out_np" + std::to_string(nprocs())) / name).string();
    if (comm()->isRoot()) fs::remove_all(d);
    // Without the barrier another process could already be writing here while the root is still
    // deleting. Starting empty also means that the later checks for existing files can't be met by
    // files of an earlier run.
    comm()->barrier();
    return d;
}

// A file that can't be opened gives an empty vector, so the callers notice it through their check
// of the line count before they index the lines.
std::vector<std::string> readLines(const std::string &name)
{
    std::ifstream in(name);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// A trailing ';' adds no element: "1;2;" gives two numbers. std::stod throws on text, so header
// lines must not be passed in.
std::vector<double> splitNumbers(const std::string &line)
{
    std::vector<double> v;
    std::stringstream ss(line);
    for (std::string item; std::getline(ss, item, ';');) v.push_back(std::stod(item));
    return v;
}

using Velocity = std::function<std::array<double, 3>(double, double, double)>;

// n1 x n2 x n3 blocks of 4^3 nodes with spacing 1; block b goes to process b mod P; optionally a
// box refined to level 1.
SPtr<Grid3D> makeGrid(int n1, int n2, int n3, bool periodic1 = false, bool periodic2 = false,
                      SPtr<GbObject3D> refine = nullptr)
{
    SPtr<Grid3D> grid = std::make_shared<Grid3D>(comm());
    grid->setDeltaX(1.0);
    grid->setBlockNX(4, 4, 4);
    grid->setPeriodicX1(periodic1);
    grid->setPeriodicX2(periodic2);
    // The domain starts at the origin, so block i along an axis covers 4i to 4i + 4, and its level
    // 0 nodes lie at 4i + 0.5 to 4i + 3.5. The coordinates expected in the tests rest on this.
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 4.0 * n1, 4.0 * n2, 4.0 * n3));
    grid->accept(gen);
    if (refine) {
        RefineCrossAndInsideGbObjectBlockVisitor r(refine, 1);
        grid->accept(r);
    }
    // The counter runs on from level 0 to level 1, so fine blocks continue the distribution.
    // Example: 3 x 1 x 1 blocks with the middle one refined give 2 coarse and 8 fine blocks; with
    // 3 processes the coarse ones go to 0 and 1 and the first fine one to 2. Each process computes
    // the ranks for itself, so all of them need the same block order.
    int b = 0;
    for (int level = 0; level <= 1; ++level) {
        std::vector<SPtr<Block3D>> blocks;
        grid->getBlocks(level, blocks);
        for (const auto &block : blocks) block->setRank(b++ % nprocs());
    }
    // The tests reach a block's distributions and its boundary array through its kernel, so
    // neither fill nor the coprocessors can work on the grid before this visitor has run. The
    // boundary processor is attached first, as part of the kernel that the visitor is given.
    auto kernel = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    kernel->setBCProcessor(std::make_shared<BCProcessor>());
    SetKernelBlockVisitor setKernel(kernel, 0.1, 1e12, 0.0);
    grid->accept(setKernel);
    return grid;
}

std::vector<SPtr<Block3D>> localBlocks(const SPtr<Grid3D> &grid)
{
    std::vector<SPtr<Block3D>> blocks;
    // Both levels are gathered in one vector. The selection is by the rank that makeGrid assigned.
    // The result can be empty: a grid of one block leaves processes 1 and 2 with nothing, and
    // loops over it then do nothing.
    for (int level = 0; level <= 1; ++level) grid->getBlocks(level, rank(), true, blocks);
    return blocks;
}

// Every local node, ghost layers included, at the equilibrium of the given flow.
void fill(const SPtr<Grid3D> &grid, const Velocity &u, double drho = 0.0)
{
    for (const auto &block : localBlocks(grid)) {
        SPtr<DistributionArray3D> d = block->getKernel()->getDataSet()->getFdistributions();
        // The loops cover the full extent of the array, not just the 4 interior nodes per axis.
        // Ghost nodes get the analytic flow directly, so the tests need no exchange between blocks
        // or processes before they evaluate anything.
        for (std::size_t z = 0; z < d->getNX3(); ++z)
            for (std::size_t y = 0; y < d->getNX2(); ++y)
                for (std::size_t x = 0; x < d->getNX1(); ++x) {
                    // The coordinates are physical ones and follow the block's level, so coarse
                    // and fine blocks sample the same flow, the fine ones at half the spacing.
                    const Vector3D c = grid->getNodeCoordinates(block, (int)x, (int)y, (int)z);
                    const auto v     = u(c[0], c[1], c[2]);
                    LBMReal f[27];
                    D3Q27System::calcCompFeq(f, drho, v[0], v[1], v[2]);
                    d->setDistributionInv(f, x, y, z);
                }
    }
}

// Q of analytic equilibrium fields, in lattice units of level 0; linear fields are reproduced
// at block, process and domain borders and on the refined level alike.
TEST(QCriterionCoProcessor, AnalyticFields)
{
    // Here Q = -1/2 times the sum of du_i/dx_j * du_j/dx_i. Rotation has du_x/dy = -s and du_y/dx
    // = s, hence Q = s^2 = 1e-6. Strain has s and -s on the diagonal, hence -s^2. Shear has a
    // single derivative whose partner is zero, hence 0.
    const double c = 6.0, s = 1e-3;
    struct Case {
        const char *name;
        Velocity u;
        double q;
    } cases[] = {
        { "rotation",
          [&](double x, double y, double) {
              return std::array<double, 3>{ -s * (y - c), s * (x - c), 0 };
          },
          s * s },
        { "strain",
          [&](double x, double y, double) {
              return std::array<double, 3>{ s * x, -s * y, 0 };
          },
          -s * s },
        { "shear",
          [&](double, double y, double) {
              return std::array<double, 3>{ s * y, 0, 0 };
          },
          0.0 },
        { "strain x3",
          [&](double, double, double z) {
              // The q entry of this case is not the value compared with; the expected value is set
              // by name further down, -0.125 * s^2 = -1.25e-7.
              return std::array<double, 3>{ 0, 0.5 * s * z, -0.5 * s * z };
          },
          0.0 },
    };
    for (bool refined : { false, true }) {
        // The refinement box stays half a unit inside the block 4 < x < 8, 0 < y, z < 4, so that
        // one block is split into 8 fine ones and its neighbours remain coarse. This puts level
        // borders next to block borders.
        SPtr<Grid3D> grid = makeGrid(3, 2, 2, false, false,
                                     refined ? std::make_shared<GbCuboid3D>(4.5, 0.5, 0.5, 7.5, 3.5, 3.5) : nullptr);
        if (refined) {
            ASSERT_EQ(grid->getFinestInitializedLevel(), 1);
        }
        for (const Case &k : cases) {
            SCOPED_TRACE(std::string(k.name) + (refined ? " refined" : ""));
            // The grid is reused for all cases, and fill overwrites every local node, so nothing
            // of the previous flow is left.
            fill(grid, k.u);
            const std::string path = outDir(std::string("q_") + (refined ? "r" : "u")) + "/q";
            QCriterionCoProcessor q(grid, path, WbWriterVtkXmlBinary::getInstance(),
                                    std::make_shared<UbScheduler>(10.0, 10.0), comm());
            // Step 10 is the first due step of this scheduler and gives the file its suffix "_10".
            // All processes take part in writing, so the call has to stand before the branch for
            // the root.
            q.process(10.0);
            // The other processes go on with the next case instead of leaving the test, because
            // outDir and process in the following round need them again.
            if (!comm()->isRoot()) continue;
            const VtkRead r = vtkRead("pxml", path + "_10.pvtu");
            ASSERT_TRUE(r.ok) << r.errors;
            ASSERT_GT(r.points.size(), 0u);
            const auto &qv    = r.pointData.at("q").values;
            const auto &scale = r.pointData.at("scaleFactor").values;
            // "strain x3": dvy/dz = s/2, dvz/dz = -s/2, Q = -1/2 (s/2)^2
            const double expected = std::string(k.name) == "strain x3" ? -0.125 * s * s : k.q;
            // A set of exact values: one entry means that all nodes carry the same scale factor,
            // two mean that both levels were written. The largest must be 2 on the refined grid,
            // where level 1 has half the spacing, and 1 otherwise.
            std::set<double> scales;
            for (std::size_t i = 0; i < qv.size(); ++i) {
                // The tolerance is small against the values themselves, 1e-13 against 1e-6 for
                // rotation and strain, so a wrong difference at a single border node shows.
                ASSERT_NEAR(qv[i], expected, 1e-13)
                    << "node " << r.points[i][0] << " " << r.points[i][1] << " " << r.points[i][2];
                scales.insert(scale[i]);
            }
            EXPECT_EQ(scales.size(), refined ? 2u : 1u);
            EXPECT_EQ(*scales.rbegin(), refined ? 2.0 : 1.0);
        }
    }
}

// A field periodic in x1 and x2: across the periodic and the block borders the differences read
// the neighbour block's interior nodes, so the discrete Q holds at every node.
TEST(QCriterionCoProcessor, PeriodicBordersWithoutSeams)
{
    if (nprocs() > 1) GTEST_SKIP() << "neighbours on other processes are extrapolated";
    // The wavelength equals the domain length of two blocks, so the flow continues smoothly over
    // the periodic border and the ghost nodes outside, filled by the same formula, fit the
    // interior nodes on the opposite side.
    const double L = 8.0, A = 1e-3, k = 2.0 * M_PI / L;
    SPtr<Grid3D> grid = makeGrid(2, 2, 1, true, true);
    fill(grid, [&](double x, double y, double) {
        return std::array<double, 3>{ A * std::sin(k * y), A * std::sin(k * x), 0 };
    });
    const std::string path = outDir("q_periodic") + "/q";
    QCriterionCoProcessor q(grid, path, WbWriterVtkXmlBinary::getInstance(), std::make_shared<UbScheduler>(1.0, 0.0),
                            comm());
    q.process(0.0);
    const VtkRead r = vtkRead("pxml", path + "_0.pvtu");
    ASSERT_TRUE(r.ok) << r.errors;
    const auto &qv = r.pointData.at("q").values;
    for (std::size_t i = 0; i < qv.size(); ++i) {
        const double x = r.points[i][0], y = r.points[i][1];
        // The central difference of A sin(k y) with spacing 1 is A sin(k) cos(k y), not A k cos(k
        // y). With k = pi/4 the factor sin(k)^2 is 0.5, whereas k^2 would be about 0.617. At x = y
        // = 0.5 this gives about -0.427 A^2. Comparing with the discrete value allows the tight
        // tolerance.
        const double expected = -A * A * std::sin(k) * std::sin(k) * std::cos(k * x) * std::cos(k * y);
        // x3 is not periodic: the one-sided x3 difference of a field constant in x3 is zero
        ASSERT_NEAR(qv[i], expected, 1e-9 * A * A) << x << " " << y << " " << r.points[i][2];
    }
}

// u = (b y^2, b x^2, 0) has Q = -4 b^2 x y, which central and one-sided second-order differences
// give exactly. Solid nodes (y < 1), undefined nodes (x > 10) and the ghost nodes beyond the
// domain's faces hold another flow; the nodes next to them take one-sided differences from their
// fluid side, so Q holds at every node written, and no node beyond the domain is written.
TEST(QCriterionCoProcessor, NextToWallsUndefinedNodesAndDomainBorders)
{
    const double b     = 1e-4;
    SPtr<Grid3D> grid  = makeGrid(3, 2, 2);
    // Nodes lie at half-integer coordinates and the faces at 0, 8 and 12, so no node falls on a
    // face and the strict comparisons leave no doubtful case.
    const auto outside = [](const Vector3D &c) {
        return c[0] < 0.0 || c[0] > 12.0 || c[1] < 0.0 || c[1] > 8.0 || c[2] < 0.0 || c[2] > 8.0;
    };
    for (const auto &block : localBlocks(grid)) {
        SPtr<DistributionArray3D> d = block->getKernel()->getDataSet()->getFdistributions();
        SPtr<BCArray3D> bc          = block->getKernel()->getBCProcessor()->getBCArray();
        for (std::size_t z = 0; z < d->getNX3(); ++z)
            for (std::size_t y = 0; y < d->getNX2(); ++y)
                for (std::size_t x = 0; x < d->getNX1(); ++x) {
                    const Vector3D c = grid->getNodeCoordinates(block, (int)x, (int)y, (int)z);
                    // The flags are set on ghost nodes too, with the same coordinate test. A block
                    // therefore sees its neighbour's solid and undefined nodes in its own ghost
                    // layer without any exchange. Inside the domain this marks the row y = 0.5 as
                    // solid and the columns x = 10.5 and 11.5 as undefined.
                    if (c[1] < 1.0) bc->setSolid(x, y, z);
                    if (c[0] > 10.0) bc->setUndefined(x, y, z);
                    // The foreign flow has to differ clearly from the fluid: its velocity 0.03
                    // compares with at most b * 9.5^2, about 0.009, in the fluid. A stencil that
                    // reads even one of these nodes misses the expected Q by far more than the
                    // tolerance of 1e-14.
                    const bool other = c[1] < 1.0 || c[0] > 10.0 || outside(c);
                    LBMReal f[27];
                    if (other)
                        D3Q27System::calcCompFeq(f, 0.01, 0.03, -0.02, 0.01);
                    else
                        D3Q27System::calcCompFeq(f, 0.0, b * c[1] * c[1], b * c[0] * c[0], 0.0);
                    d->setDistributionInv(f, x, y, z);
                }
    }
    const std::string path = outDir("q_walls") + "/q";
    QCriterionCoProcessor q(grid, path, WbWriterVtkXmlBinary::getInstance(), std::make_shared<UbScheduler>(1.0, 0.0),
                            comm());
    q.process(0.0);
    if (!comm()->isRoot()) return;
    const VtkRead r = vtkRead("pxml", path + "_0.pvtu");
    ASSERT_TRUE(r.ok) << r.errors;
    const auto &qv = r.pointData.at("q").values;
    ASSERT_GT(qv.size(), 0u);
    // Counts the nodes in the first fluid row above the solid one. Without it the test would also
    // pass if the coprocessor left out just those nodes whose one-sided differences are of
    // interest. The comparison with 1.5 can be exact, as 1.5 has an exact binary form.
    std::size_t nextToWall = 0;
    for (std::size_t i = 0; i < qv.size(); ++i) {
        const double x = r.points[i][0], y = r.points[i][1], z = r.points[i][2];
        ASSERT_FALSE(outside(Vector3D(x, y, z))) << x << " " << y << " " << z;
        ASSERT_NEAR(qv[i], -4.0 * b * b * x * y, 1e-14) << "node " << x << " " << y << " " << z;
        if (y == 1.5) ++nextToWall;
    }
    EXPECT_GT(nextToWall, 0u);
}

// The neighbour velocities of a linear field give its gradient times the level's spacing at every
// interior node, asked node by node across the blocks in turn, on one level and on two.
TEST(QCriterionCoProcessor, NeighbourVelocitiesGiveTheGradient)
{
    // Row c holds the derivatives of velocity component c, column j those along axis j. All nine
    // entries are non-zero and differ in size or sign from others in their row, so a mix-up of
    // component and axis shows.
    const double a[3][3] = { { 1e-3, -2e-3, 5e-4 }, { 3e-3, -1e-3, 2e-3 }, { -4e-4, 1e-3, 2e-4 } };
    for (bool refined : { false, true }) {
        SCOPED_TRACE(refined ? "refined" : "one level");
        SPtr<Grid3D> grid = makeGrid(3, 2, 2, false, false,
                                     refined ? std::make_shared<GbCuboid3D>(4.5, 0.5, 0.5, 7.5, 3.5, 3.5) : nullptr);
        fill(grid, [&](double x, double y, double z) {
            return std::array<double, 3>{ a[0][0] * x + a[0][1] * y + a[0][2] * z,
                                          a[1][0] * x + a[1][1] * y + a[1][2] * z,
                                          a[2][0] * x + a[2][1] * y + a[2][2] * z };
        });
        // No step is processed here; the coprocessor is built only to be asked for neighbour
        // velocities. outDir still has to be called by all processes.
        QCriterionCoProcessor q(grid, outDir("q_neighbours") + "/q", WbWriterVtkXmlASCII::getInstance(),
                                std::make_shared<UbScheduler>(1.0, 0.0), comm());
        const std::vector<SPtr<Block3D>> blocks = localBlocks(grid);
        // The blocks form the innermost loop, so successive calls change the block while the node
        // index stays. Anything remembered from the previous block would give a wrong gradient.
        // Indices 1 to 4 are the interior nodes, next to the ghost layer at 0. The number of calls
        // differs between processes, 10 and 9 for the 19 blocks of the refined grid on 2
        // processes.
        for (int z = 1; z <= 4; ++z)
            for (int y = 1; y <= 4; ++y)
                for (int x = 1; x <= 4; ++x)
                    for (const SPtr<Block3D> &block : blocks) {
                        // Level 0 has h = 1 and level 1 has h = 0.5.
                        const double h = 1.0 / (1 << block->getLevel());
                        for (int axis = 0; axis < 3; ++axis) {
                            double vp[3], vm[3];
                            // The three comparisons select one axis as offsets 1, 0, 0 and so on.
                            // vp and vm lie two spacings apart, so half their difference is the
                            // derivative times h: for a[1][0] = 3e-3 that is 3e-3 on level 0 and
                            // 1.5e-3 on level 1. Neighbours extrapolated linearly at a border
                            // satisfy this as well.
                            q.getNeighborVelocities(axis == 0, axis == 1, axis == 2, x, y, z, block, vp, vm);
                            for (int c = 0; c < 3; ++c)
                                ASSERT_NEAR(0.5 * (vp[c] - vm[c]), a[c][axis] * h, 1e-15)
                                    << block->toString() << " node " << x << " " << y << " " << z << " axis " << axis;
                        }
                    }
    }
}

// The block has the same 4^3 nodes as in the other tests; what differs is the call, whose offsets
// 0, 0, 0 select no axis. It must be answered with a UbException. With several processes only one
// of them owns the single block and checks this.
TEST(QCriterionCoProcessor, RefusesBlocksTooSmallForTheStencil)
{
    SPtr<Grid3D> grid = makeGrid(1, 1, 1);
    QCriterionCoProcessor q(grid, outDir("q_small") + "/q", WbWriterVtkXmlASCII::getInstance(),
                            std::make_shared<UbScheduler>(1.0, 0.0), comm());
    for (const auto &block : localBlocks(grid)) {
        double vp[3], vm[3];
        EXPECT_THROW(q.getNeighborVelocities(0, 0, 0, 1, 1, 1, block, vp, vm), UbException);
    }
}

// Only the fluid nodes inside a sphere, from every process; a NaN on one process fails all.
TEST(WriteMQFromSelectionCoProcessor, NodesInsideTheObject)
{
    SPtr<Grid3D> grid = makeGrid(3, 1, 1);
    fill(
        grid,
        [](double x, double, double) {
            return std::array<double, 3>{ 1e-3 * x, 0, 0 };
        },
        0.01);
    // The sphere spans 3.2 < x < 6.8, so it cuts the first two blocks and misses the third. With
    // three processes one of them has no node to write.
    auto sphere = std::make_shared<GbSphere3D>(5.0, 2.0, 2.0, 1.8);
    // one solid node inside the sphere
    for (const auto &block : localBlocks(grid))
        if (block->getX1() == 1) block->getKernel()->getBCProcessor()->getBCArray()->setSolid(1, 2, 2);
    const std::string path = outDir("select");
    WriteMQFromSelectionCoProcessor sel(grid, std::make_shared<UbScheduler>(10.0, 10.0), sphere, path,
                                        WbWriterVtkXmlASCII::getInstance(), nullptr, comm());
    // The schedule starts at 10 with a step of 10, so this call must leave no file behind, which
    // the root checks below.
    sel.process(5.0); // not due
    sel.process(10.0);
    if (comm()->isRoot()) {
        EXPECT_FALSE(fs::exists(path + "/mqSelect/mqSelect5.pvtu"));
        ASSERT_TRUE(fs::exists(path + "/mqSelect/mqSelect10.pvtu"));
        VtkRead r;
        // The pieces are read one by one and joined. Each process must leave a readable piece that
        // has both arrays, even when it selected no node.
        for (int p = 0; p < nprocs(); ++p) {
            const VtkRead piece =
                vtkRead("xml", path + "/mqSelect/mqSelect10/mqSelect" + std::to_string(p) + "_10.ascii.vtu");
            ASSERT_TRUE(piece.ok) << piece.errors;
            r.points.insert(r.points.end(), piece.points.begin(), piece.points.end());
            for (const char *name : { "Rho", "Vx" }) {
                auto &v = r.pointData[name].values;
                v.insert(v.end(), piece.pointData.at(name).values.begin(), piece.pointData.at(name).values.end());
            }
        }
        // Counts from geometry alone what has to be written. Relative to the centre the nodes sit
        // at offsets of 0.5 and 1.5; at most one offset may be 1.5, since 2.25 + 0.25 + 0.25 =
        // 2.75 is below 1.8^2 = 3.24 but two give 4.75. That makes 8 + 24 = 32 nodes. The solid
        // node with index (1, 2, 2) in the second block is the one at (4.5, 1.5, 1.5), which
        // leaves 31.
        int inside = 0;
        for (double x = 0.5; x < 12.0; x += 1.0)
            for (double y = 0.5; y < 4.0; y += 1.0)
                for (double z = 0.5; z < 4.0; z += 1.0)
                    if (sphere->isPointInGbObject3D(x, y, z) && !(x == 4.5 && y == 1.5 && z == 1.5)) ++inside;
        // A ghost node written in addition to its interior counterpart would raise the count, a
        // node lost at a block border would lower it.
        ASSERT_EQ((int)r.points.size(), inside);
        for (std::size_t i = 0; i < r.points.size(); ++i) {
            EXPECT_TRUE(sphere->isPointInGbObject3D(r.points[i][0], r.points[i][1], r.points[i][2]));
            // the node writer's arrays are single precision
            EXPECT_NEAR(r.pointData.at("Vx").values[i], 1e-3 * r.points[i][0], 1e-9);
            EXPECT_NEAR(r.pointData.at("Rho").values[i], 0.01, 1e-9);
        }
        std::ifstream pvd(path + "/mqSelect/mq_collection.pvd");
        EXPECT_TRUE(pvd.good());
    }

    // a NaN in the first block, on process 0 only
    for (const auto &block : localBlocks(grid))
        if (block->getX1() == 1) {
            // Node (2, 2, 2) of this block lies at (5.5, 1.5, 1.5), inside the sphere and fluid,
            // so it belongs to the selection. One process owns the block.
            LBMReal f[27];
            for (double &v : f) v = std::numeric_limits<double>::quiet_NaN();
            block->getKernel()->getDataSet()->getFdistributions()->setDistribution(f, 2, 2, 2);
        }
    // Every process runs this check, so the process that finds the NaN must let the others know.
    // It comes last because the field is spoilt from here on.
    EXPECT_THROW(sel.process(20.0), UbException);
}

// The parallel file declares the type of the node pieces: single precision from the text
// writer, double from the binary one; VTK reads the values of every process back through it.
TEST(WriteMQFromSelectionCoProcessor, ParallelFileReadsBackForBothWriters)
{
    SPtr<Grid3D> grid = makeGrid(3, 1, 1);
    fill(
        grid,
        [](double x, double, double) {
            return std::array<double, 3>{ 1.5e-3 * x, 0, 0 };
        },
        0.0125);
    auto sphere = std::make_shared<GbSphere3D>(5.0, 2.0, 2.0, 1.8);
    // No solid node is set in this test, so all 32 nodes inside the sphere are expected.
    int inside  = 0;
    for (double x = 0.5; x < 12.0; x += 1.0)
        for (double y = 0.5; y < 4.0; y += 1.0)
            for (double z = 0.5; z < 4.0; z += 1.0)
                if (sphere->isPointInGbObject3D(x, y, z)) ++inside;
    for (const bool binary : { false, true }) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        const std::string path = outDir(binary ? "select_pvtu_bin" : "select_pvtu_ascii");
        // The casts give both branches of the conditional the common base type; pointers to two
        // different derived classes have no common type of their own.
        WbWriter *writer       = binary ? static_cast<WbWriter *>(WbWriterVtkXmlBinary::getInstance())
                                        : static_cast<WbWriter *>(WbWriterVtkXmlASCII::getInstance());
        WriteMQFromSelectionCoProcessor sel(grid, std::make_shared<UbScheduler>(10.0, 10.0), sphere, path, writer,
                                            nullptr, comm());
        sel.process(10.0);
        if (!comm()->isRoot()) continue;
        const VtkRead r = vtkRead("pxml", path + "/mqSelect/mqSelect10.pvtu");
        ASSERT_TRUE(r.ok) << r.errors;
        ASSERT_EQ((int)r.points.size(), inside);
        // Neighbouring single precision numbers near 0.0125 are about 9e-10 apart, so the text
        // writer needs the wider tolerance. The tight one for the binary writer would fail if its
        // values had passed through single precision anywhere.
        const double tol = binary ? 1e-14 : 2e-9;
        for (std::size_t i = 0; i < r.points.size(); ++i) {
            EXPECT_NEAR(r.pointData.at("Vx").values[i], 1.5e-3 * r.points[i][0], tol) << i;
            EXPECT_NEAR(r.pointData.at("Rho").values[i], 0.0125, tol) << i;
        }
    }
}

// Two objects in one triangle file; the second object's corners follow the first's nodes.
TEST(WriteGbObjectsCoProcessor, ObjectsInOneFile)
{
    SPtr<Grid3D> grid      = makeGrid(1, 1, 1);
    const std::string path = outDir("gob");
    WriteGbObjectsCoProcessor gob(grid, std::make_shared<UbScheduler>(10.0, 10.0), path,
                                  WbWriterVtkXmlASCII::getInstance(), comm());
    // Each cuboid contributes 8 corners and 12 triangles, so the file must hold 16 points and 24
    // triangles. The objects are independent of the grid, and the second one lies outside its
    // domain.
    gob.addGbObject(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 1.0, 2.0, 3.0));
    gob.addGbObject(std::make_shared<GbCuboid3D>(5.0, 5.0, 5.0, 6.0, 6.0, 6.0));
    gob.process(3.0);
    gob.process(10.0);
    gob.process(20.0);
    if (!comm()->isRoot()) return;
    EXPECT_FALSE(fs::exists(path + "/gob/gob3.pvtu"));
    // The second due step is the one read back: its 16 points show that the objects of step 10
    // were not added to those of step 20. They also show that several processes don't each
    // contribute a copy.
    const VtkRead r = vtkRead("pxml", path + "/gob/gob20.pvtu");
    ASSERT_TRUE(r.ok) << r.errors;
    ASSERT_EQ(r.points.size(), 16u);
    ASSERT_EQ(r.cells.size(), 24u);
    for (std::size_t c = 0; c < r.cells.size(); ++c)
        for (std::size_t j = 1; j < r.cells[c].size(); ++j) {
            // Point ids start at entry 1 of a cell, hence the loop from 1. The first object uses
            // ids 0 to 7, the second needs its own ids shifted by 8. Unshifted, triangle 12 would
            // point to corners of the first cuboid, which both checks catch, by id and by
            // position.
            const long id = r.cells[c][j];
            EXPECT_EQ(id >= 8, c >= 12) << "triangle " << c;
            EXPECT_EQ(r.points[(std::size_t)id][0] >= 5.0, c >= 12);
        }
    // The collection must list both due steps, so writing step 20 may not drop the entry of step
    // 10.
    std::ifstream pvd(path + "/gob/gob_collection.pvd");
    const std::string text((std::istreambuf_iterator<char>(pvd)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("gob10.pvtu"), std::string::npos);
    EXPECT_NE(text.find("gob20.pvtu"), std::string::npos);
}

// A uniform flow gives the exact means; the volume is the node count times the cell volume.
TEST(TimeseriesCoProcessor, UniformFlowInABox)
{
    SPtr<Grid3D> grid = makeGrid(3, 1, 1, false, false, std::make_shared<GbCuboid3D>(4.5, 0.5, 0.5, 7.5, 3.5, 3.5));
    fill(
        grid,
        [](double, double, double) {
            return std::array<double, 3>{ 0.01, -0.02, 0.005 };
        },
        0.03);
    const std::string path = outDir("series") + "/box";
    // the box covers the refined block (4 < x < 8) and one coarse block (8 < x < 12)
    auto helper = std::make_shared<IntegrateValuesHelper>(grid, comm(), 4.0, 0.0, 0.0, 12.0, 4.0, 4.0);
    TimeseriesCoProcessor series(grid, std::make_shared<UbScheduler>(10.0, 10.0), helper, path, comm());
    series.process(5.0);
    series.process(10.0);
    // collectData is called directly and writes a row though 12.7 is not a due step; the step is
    // cut to the integer 12. Together with the header and the row of step 10 this makes three
    // lines, with none for step 5.
    series.collectData(12.7);
    if (!comm()->isRoot()) return;
    const auto lines = readLines(path + ".csv");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "step;rho;vx;vy;vz;volume");
    EXPECT_EQ(lines[1].substr(0, 3), "10;");
    EXPECT_EQ(lines[2].substr(0, 3), "12;");
    const auto v = splitNumbers(lines[1]);
    ASSERT_EQ(v.size(), 6u);
    // Comparing to a few units in the last place after a detour through text requires that the
    // file holds the means with enough digits.
    EXPECT_DOUBLE_EQ(v[1], 0.03);
    EXPECT_DOUBLE_EQ(v[2], 0.01);
    EXPECT_DOUBLE_EQ(v[3], -0.02);
    EXPECT_DOUBLE_EQ(v[4], 0.005);
    // 8^3 fine nodes of volume 1/8 and 4^3 coarse nodes of volume 1
    EXPECT_DOUBLE_EQ(v[5], 8 * 8 * 8 / 8.0 + 64.0);
}

// A linear profile along a line from its start node to its end node, whatever the partition.
TEST(LineTimeSeriesCoProcessor, LinearProfileFromStartToEnd)
{
    SPtr<Grid3D> grid = makeGrid(3, 2, 1);
    fill(grid, [](double x, double y, double) { return std::array<double, 3>{ 1e-3 * x, 2e-3 * y, 0 }; });
    // axis is the direction of the line; first and last are the indices of its end nodes along
    // that axis, the integer parts of the end coordinates. From 1.2 to 10.7 this gives nodes 1 to
    // 10, ten positions.
    struct Case {
        const char *name;
        double a[3], b[3];
        int axis, first, last;
    } cases[] = {
        { "x1 across three blocks", { 1.2, 2.5, 1.5 }, { 10.7, 2.5, 1.5 }, 0, 1, 10 },
        { "x2 across two blocks", { 2.5, 0.1, 3.5 }, { 2.5, 7.9, 3.5 }, 1, 0, 7 },
        { "x1 inside one block", { 5.5, 6.5, 0.5 }, { 6.5, 6.5, 0.5 }, 0, 5, 6 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = outDir("line") + "/line.csv";
        auto line              = lineBetween(c.a, c.b);
        LineTimeSeriesCoProcessor series(grid, std::make_shared<UbScheduler>(10.0, 10.0), path, line, 0, comm());
        EXPECT_EQ(series.getLength(), c.last - c.first + 1);
        series.process(7.0);
        series.process(10.0);
        series.process(20.0);
        if (!comm()->isRoot()) continue;
        const auto lines = readLines(path);
        // Two due steps with four rows each and no header; step 7 writes nothing.
        ASSERT_EQ(lines.size(), 8u);
        for (int row = 0; row < 4; ++row) {
            const auto v = splitNumbers(lines[(std::size_t)row]);
            ASSERT_EQ((int)v.size(), c.last - c.first + 1);
            for (std::size_t p = 0; p < v.size(); ++p) {
                double x[3] = { c.a[0], c.a[1], c.a[2] };
                // Snaps the start point to the centre of its cell, 1.2 to 1.5, then the coordinate
                // along the line is replaced by that of position p. In the second case position 3
                // is at y = 3.5, so row 0 expects 2.5e-3 and row 1 expects 7e-3. The values must
                // come in line order although the blocks belong to different processes.
                for (double &xi : x) xi = std::floor(xi) + 0.5;
                x[c.axis]                = c.first + (double)p + 0.5;
                const double expected[4] = { 1e-3 * x[0], 2e-3 * x[1], 0.0, 0.0 };
                EXPECT_NEAR(v[p], expected[row], 1e-8) << "row " << row << " position " << p;
            }
        }
        // The flow doesn't change between steps 10 and 20, so the second group of rows repeats the
        // first. This also shows that the new rows are appended behind the old ones.
        EXPECT_EQ(lines[0], lines[4]);
    }
}

TEST(LineTimeSeriesCoProcessor, RefusesALineOutsideTheGrid)
{
    SPtr<Grid3D> grid = makeGrid(1, 1, 1);
    // The start lies outside the domain and the end inside, so checking the end point alone
    // wouldn't be enough. The constructor has to throw on all processes, including those that own
    // no block.
    const double a[3] = { -3.0, 1.0, 1.0 }, b[3] = { 3.0, 1.0, 1.0 };
    auto line = lineBetween(a, b);
    EXPECT_THROW(LineTimeSeriesCoProcessor(grid, std::make_shared<UbScheduler>(1.0, 0.0), outDir("line_out") + "/l.csv",
                                           line, 0, comm()),
                 UbException);
}

// Ids count every call on every process; each probe lives on the process that owns its node,
// samples every step and writes at the due steps or when its buffer is full.
TEST(MicrophoneArrayCoProcessor, IdsFilesAndBoundedBuffers)
{
    SPtr<Grid3D> grid = makeGrid(3, 1, 1, false, false, std::make_shared<GbCuboid3D>(4.5, 0.5, 0.5, 7.5, 3.5, 3.5));
    fill(
        grid,
        [](double, double, double) {
            return std::array<double, 3>{ 0, 0, 0 };
        },
        0.02);
    const std::string path = outDir("mic");
    auto mics =
        std::make_unique<MicrophoneArrayCoProcessor>(grid, std::make_shared<UbScheduler>(10.0, 10.0), path, comm(), 4);
    // One point in a coarse block, one outside the grid, one in the refined block and one in the
    // last coarse block.
    const Vector3D points[] = { Vector3D(1.5, 1.5, 1.5), Vector3D(50.0, 1.0, 1.0), Vector3D(6.2, 2.2, 2.2),
                                Vector3D(10.5, 3.5, 0.5) };
    std::vector<int> added;
    // Each process offers all points in the same order, because the ids are counted per call. The
    // return value tells whether this process took the probe.
    for (const Vector3D &p : points) added.push_back(mics->addMicrophone(p) ? 1 : 0);
    std::vector<int> all;
    comm()->allGather(added, all);
    // every point but the one outside the grid is owned by exactly one process
    for (int i = 0; i < 4; ++i) {
        int owners = 0;
        // The gathered vector holds four flags per process one after the other, so r * 4 + i is
        // the answer of process r for point i.
        for (int r = 0; r < nprocs(); ++r) owners += all[(std::size_t)(r * 4 + i)];
        EXPECT_EQ(owners, i == 1 ? 0 : 1) << "point " << i;
    }
    std::vector<int> ids;
    for (unsigned int id : mics->getMicrophoneIds()) ids.push_back((int)id);
    std::vector<int> allIds;
    std::vector<int> count{ (int)ids.size() }, counts;
    comm()->allGather(count, counts);
    comm()->allGather(ids, allIds);
    // A multiset keeps duplicates, so an id held by two processes would show. The point outside
    // the grid uses up id 2, which is why the ids are 1, 3 and 4.
    std::multiset<int> idSet(allIds.begin(), allIds.end());
    EXPECT_EQ(idSet, (std::multiset<int>{ 1, 3, 4 }));

    // A header line and then one line per step without gaps, so line s must belong to step s. The
    // exact text is compared, which also fixes how the density 0.02 is printed.
    const auto expectFiles = [&](int last) {
        for (int id : { 1, 3, 4 }) {
            const auto lines = readLines(path + "/mic/mic_" + std::to_string(id) + ".csv");
            ASSERT_EQ(lines.size(), 1u + (std::size_t)last) << id;
            EXPECT_EQ(lines[0].rfind("#microphone position: ", 0), 0u);
            for (int s = 1; s <= last; ++s) EXPECT_EQ(lines[(std::size_t)s], std::to_string(s) + ";0.02");
        }
        EXPECT_FALSE(fs::exists(path + "/mic/mic_2.csv"));
    };
    // The first barrier waits until all processes have written; the second keeps them from writing
    // further samples while the root is still counting lines.
    const auto expectSamples = [&](int last) {
        comm()->barrier();
        if (comm()->isRoot()) expectFiles(last);
        comm()->barrier();
    };
    // Steps 11 to 13 leave three samples in a buffer for four. One more step would fill it and
    // write them, and nothing would be left for the destruction to write.
    for (int step = 1; step <= 13; ++step) mics->process(step);
    // samples 1-4 and 5-8 written when the buffer filled and 9-10 at the due step 10; 11-13 wait
    // in memory for the next due step
    expectSamples(10);
    // the samples after the last due step are written when the probes go
    mics.reset();
    // The owner holds the array through a unique_ptr so that the probes can be destroyed before
    // this check and not just at the end of the test.
    expectSamples(13);
}
// A text writer whose file lies on a full disk: the process that writes it throws naming the
// file, the others throw nothing, both for the first line (the header, where there is one) and
// for the lines that follow.
struct FullDiskCase {
    const char *name;
    const char *file; //!< below the case's directory
    bool header;      //!< make writes the first line
    //! the writer in dir, collective; returns its next due write, collective too
    std::function<std::function<void()>(const SPtr<Grid3D> &, const std::string &dir)> make;
};

// Adds nothing to the base class; it gives the parameterised test its name and parameter type.
class TextWriterFullDisk : public ::testing::TestWithParam<FullDiskCase>
{};

//! the number of processes whose message names the file, and of those that threw anything
std::pair<int, int> throwers(const std::string &message, const std::string &file)
{
    // An empty message stands for no exception. The sums are formed over all processes, so each
    // must call this. (1, 1) means that exactly one process threw and that it named the file; (0,
    // 1) would be an exception with another text, (1, 2) a second process that threw as well.
    int mine[2] = { message.find("couldn't write file " + file) != std::string::npos, !message.empty() }, all[2];
    MPI_Allreduce(mine, all, 2, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    return { all[0], all[1] };
}

//! file replaced by the full device once every process has written what it had
void onFullDisk(const std::string &file)
{
    // Collective. The first barrier lets pending writes finish, the last one keeps others from
    // opening the file before the link is in place.
    comm()->barrier();
    if (comm()->isRoot()) {
        // outDir leaves no directory behind, so it may have to be made first. The old file must go
        // because create_symlink fails on an existing path. On Linux /dev/full can be opened
        // normally, and it is the write that fails for lack of space, so a writer that checks only
        // the opening of its file would miss the error.
        fs::create_directories(fs::path(file).parent_path());
        fs::remove(file);
        fs::create_symlink("/dev/full", file);
    }
    comm()->barrier();
}

TEST_P(TextWriterFullDisk, ThrowsOnTheWritingProcess)
{
    const FullDiskCase &c = GetParam();
    SPtr<Grid3D> grid     = makeGrid(3, 1, 1);
    fill(grid, [](double x, double, double) { return std::array<double, 3>{ 1e-3 * x, 0, 0 }; });
    // First phase: the link is there before the writer is built, so the header itself hits the
    // full device. Writers without a header have nothing to write at this point and skip it.
    if (c.header) {
        const std::string dir = outDir(std::string("full_header_") + c.name);
        onFullDisk(dir + "/" + c.file);
        const std::string message = thrownMessage([&] { c.make(grid, dir); });
        EXPECT_EQ(throwers(message, dir + "/" + c.file), std::make_pair(1, 1)) << message;
    }
    const std::string dir = outDir(std::string("full_rows_") + c.name);
    std::function<void()> write;
    // Second phase, in a fresh directory: building the writer on an ordinary file must succeed on
    // every process. Only then is the file swapped, so the failure belongs to the rows.
    ASSERT_EQ(thrownMessage([&] { write = c.make(grid, dir); }), "");
    onFullDisk(dir + "/" + c.file);
    const std::string message = thrownMessage(write);
    EXPECT_EQ(throwers(message, dir + "/" + c.file), std::make_pair(1, 1)) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Writers, TextWriterFullDisk,
    ::testing::Values(FullDiskCase{ "timeseries", "box.csv", true,
                                    [](const SPtr<Grid3D> &grid, const std::string &dir) -> std::function<void()> {
                                        // The box covers the whole domain, so every process
                                        // contributes nodes, but only one may throw.
                                        auto helper = std::make_shared<IntegrateValuesHelper>(grid, comm(), 0.0, 0.0,
                                                                                              0.0, 12.0, 4.0, 4.0);
                                        auto series = std::make_shared<TimeseriesCoProcessor>(
                                            grid, std::make_shared<UbScheduler>(10.0, 10.0), helper, dir + "/box",
                                            comm());
                                        // The returned function holds the shared pointer, so the
                                        // coprocessor lives on after make has returned. The same
                                        // goes for the other cases.
                                        return [series] { series->collectData(10.0); };
                                    } },
                      FullDiskCase{ "line", "line.csv", false,
                                    [](const SPtr<Grid3D> &grid, const std::string &dir) -> std::function<void()> {
                                        // The line runs through all three blocks, so several
                                        // processes supply values while one writes the file.
                                        const double a[3] = { 1.2, 2.5, 1.5 }, b[3] = { 10.7, 2.5, 1.5 };
                                        auto series = std::make_shared<LineTimeSeriesCoProcessor>(
                                            grid, std::make_shared<UbScheduler>(10.0, 10.0), dir + "/line.csv",
                                            lineBetween(a, b), 0, comm());
                                        return [series] { series->process(10.0); };
                                    } },
                      FullDiskCase{ "microphone", "mic/mic_1.csv", true,
                                    [](const SPtr<Grid3D> &grid, const std::string &dir) -> std::function<void()> {
                                        auto mics = std::make_shared<MicrophoneArrayCoProcessor>(
                                            grid, std::make_shared<UbScheduler>(10.0, 10.0), dir, comm(), 4);
                                        // The first probe gets id 1, which gives the name
                                        // mic_1.csv. Its file is written by the process that owns
                                        // the node, not necessarily the root.
                                        mics->addMicrophone(Vector3D(5.5, 1.5, 1.5));
                                        // One sample is far from filling the buffer of four; it is
                                        // written because step 10 is due.
                                        return [mics] { mics->process(10.0); };
                                    } },
                      FullDiskCase{ "forces", "forces.txt", true,
                                    [](const SPtr<Grid3D> &grid, const std::string &dir) -> std::function<void()> {
                                        auto forces = std::make_shared<CalculateForcesCoProcessor>(
                                            grid, std::make_shared<UbScheduler>(10.0, 10.0), dir + "/forces.txt",
                                            comm(), 1.0, 1.0);
                                        // collectData is called directly, so this write does not
                                        // depend on the schedule.
                                        return [forces] { forces->collectData(10.0); };
                                    } }),
    [](const ::testing::TestParamInfo<FullDiskCase> &p) { return std::string(p.param.name); });
} // namespace
