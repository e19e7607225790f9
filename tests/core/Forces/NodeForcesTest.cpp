// Momentum exchange of single nodes and the rules of the block sums (ghost layer, node codes,
// level weight, the distributions left as found), and the force file of the co-processor.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "CoProcessors/CalculateForcesCoProcessor.h"
#include "CoProcessors/ForceCalculator.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Interactors/D3Q27Interactor.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/D3Q27System.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbScheduler.h"
#include "numerics/geometry3d/GbCuboid3D.h"

namespace fs = std::filesystem;

namespace
{
SPtr<Communicator> comm() { return MPICommunicator::getInstance(); }

std::string outDir(const std::string &name)
{
    const std::string d =
        (fs::current_path() / ("forces_out_np" + std::to_string(comm()->getNumberOfProcesses())) / name).string();
    if (comm()->isRoot()) fs::remove_all(d);
    comm()->barrier();
    return d;
}

std::vector<std::string> readLines(const std::string &name)
{
    std::ifstream in(name);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

double slotValue(int x1, int x2, int x3, int d) { return 0.01 * (1 + (x1 * 7 + x2 * 13 + x3 * 17 + d * 3) % 23); }

void fill(DistributionArray3D &f)
{
    for (int x3 = 0; x3 < (int)f.getNX3(); ++x3)
        for (int x2 = 0; x2 < (int)f.getNX2(); ++x2)
            for (int x1 = 0; x1 < (int)f.getNX1(); ++x1)
                for (int d = 0; d < 27; ++d) f.setDistributionInvForDirection(slotValue(x1, x2, x3, d), x1, x2, x3, d);
}

// a record with no-slip links towards -x2 (a wall below)
SPtr<BoundaryConditions> wallBelow()
{
    auto bc = std::make_shared<BoundaryConditions>();
    for (int d = 0; d < 26; ++d)
        if (D3Q27System::DX2[d] < 0) bc->setNoSlipBoundaryFlag(d);
    return bc;
}

// one block of 4^3 nodes on level 0 and one on level 1, both on process 0, with the same
// distributions and the same wall records in the node row x2 = 1
struct TwoLevels {
    SPtr<Grid3D> grid;
    SPtr<D3Q27Interactor> level0, level1;
};

TwoLevels makeTwoLevels()
{
    TwoLevels t;
    t.grid = std::make_shared<Grid3D>(comm());
    t.grid->setDeltaX(1.0);
    t.grid->setBlockNX(4, 4, 4);
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 4.0, 4.0, 4.0));
    t.grid->accept(gen);
    t.grid->addBlock(std::make_shared<Block3D>(0, 0, 0, 1));
    t.grid->renumberBlockIDs();
    auto kernel = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    kernel->setBCProcessor(std::make_shared<BCProcessor>());
    SetKernelBlockVisitor setKernel(kernel, 0.1, 1e12, 0.0);
    t.grid->accept(setKernel);

    auto cube = std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 1.0, 1.0, 1.0);
    t.level0  = std::make_shared<D3Q27Interactor>(cube, t.grid, Interactor3D::SOLID);
    t.level1  = std::make_shared<D3Q27Interactor>(cube, t.grid, Interactor3D::SOLID);
    for (int level = 0; level <= 1; ++level) {
        SPtr<Block3D> block = t.grid->getBlock(0, 0, 0, level);
        D3Q27Interactor::BcNodeIndicesSet &nodes =
            (level == 0 ? t.level0 : t.level1)->getBcNodeIndicesMap()[block->getGlobalID()];
        for (int x3 = 1; x3 <= 4; ++x3)
            for (int x1 = 1; x1 <= 4; ++x1) nodes.insert({ x1, 1, x3 });
        if (!block->getKernel()) continue;
        fill(*block->getKernel()->getDataSet()->getFdistributions());
        SPtr<BCArray3D> bca = block->getKernel()->getBCProcessor()->getBCArray();
        for (int x3 = 0; x3 < 6; ++x3)
            for (int x2 = 0; x2 < 6; ++x2)
                for (int x1 = 0; x1 < 6; ++x1) bca->setFluid(x1, x2, x3);
        for (int x3 = 0; x3 < 6; ++x3)
            for (int x1 = 0; x1 < 6; ++x1) bca->setBC(x1, 1, x3, wallBelow());
    }
    return t;
}

//! one block of 4^3 nodes at spacing 1 (nodes at 0.5, 1.5, ...) on process 0, with its kernel
SPtr<Grid3D> oneBlock()
{
    auto grid = std::make_shared<Grid3D>(comm());
    grid->setDeltaX(1.0);
    grid->setBlockNX(4, 4, 4);
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 4.0, 4.0, 4.0));
    grid->accept(gen);
    auto kernel = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    kernel->setBCProcessor(std::make_shared<BCProcessor>());
    SetKernelBlockVisitor setKernel(kernel, 0.1, 1e12, 0.0);
    grid->accept(setKernel);
    return grid;
}

//! the walls set up in the block in their order, each with the one boundary node node; the block's
//! distributions filled (null on the processes without the block)
SPtr<DistributionArray3D> oneNodeOfWalls(const SPtr<Block3D> &block, const std::vector<SPtr<D3Q27Interactor>> &walls,
                                         const std::vector<int> &node)
{
    for (const SPtr<D3Q27Interactor> &wall : walls) {
        if (block->getKernel()) {
            EXPECT_TRUE(wall->setDifferencesToGbObject3D(block));
        }
    }
    for (const SPtr<D3Q27Interactor> &wall : walls) {
        D3Q27Interactor::BcNodeIndicesSet &nodes = wall->getBcNodeIndicesMap()[block->getGlobalID()];
        nodes.clear();
        nodes.insert(node);
    }
    if (!block->getKernel()) return nullptr;
    SPtr<DistributionArray3D> f = block->getKernel()->getDataSet()->getFdistributions();
    fill(*f);
    return f;
}

Vector3D total(ForceCalculator &calc, std::vector<SPtr<D3Q27Interactor>> walls)
{
    calc.calculateForces(walls);
    std::vector<double> f{ calc.getGlobalForces()[0], calc.getGlobalForces()[1], calc.getGlobalForces()[2] };
    comm()->broadcast(f);
    return Vector3D(f[0], f[1], f[2]);
}
} // namespace

TEST(NodeForces, OneDirectionByFlagsAndWallVelocity)
{
    D3Q27EsoTwist3DSplittedVector storage(4, 4, 4, 0.0);
    auto f = std::shared_ptr<DistributionArray3D>(&storage, [](DistributionArray3D *) {});
    fill(*f);
    const std::string dir = outDir("node");
    CalculateForcesCoProcessor cp(std::make_shared<Grid3D>(comm()), std::make_shared<UbScheduler>(1, 0), dir + "/f.txt",
                                  comm(), 1.0, 1.0);
    ForceCalculator calc(comm());
    const Vector3D u(0.02, -0.01, 0.03);

    struct Case {
        int fdir;
        bool noSlip, velocity;
    };
    const Case cases[] = { { D3Q27System::E, true, false },
                           { D3Q27System::TNE, false, true },
                           { D3Q27System::BS, true, true },
                           { D3Q27System::N, false, false } };
    for (const Case &c : cases) {
        auto bc = std::make_shared<BoundaryConditions>();
        if (c.noSlip) bc->setNoSlipBoundaryFlag(c.fdir);
        if (c.velocity) bc->setVelocityBoundaryFlag(c.fdir);
        bc->setDensityBoundaryFlag(D3Q27System::W); // density and slip links never count
        bc->setSlipBoundaryFlag(D3Q27System::S);
        const int inv = D3Q27System::INVDIR[c.fdir];
        // the node's value leaving towards the wall and the neighbour's value coming back
        const double fo = f->getDistributionInvForDirection(2, 2, 2, inv);
        const double fn = f->getDistributionInvForDirection(2 + D3Q27System::DX1[inv], 2 + D3Q27System::DX2[inv],
                                                            2 + D3Q27System::DX3[inv], c.fdir);
        ASSERT_NE(fo, fn);
        const double D[3]  = { (double)D3Q27System::DX1[inv], (double)D3Q27System::DX2[inv],
                               (double)D3Q27System::DX3[inv] };
        const bool counted = c.noSlip || c.velocity;

        const Vector3D got         = calc.getForces(2, 2, 2, f, bc, u);
        const UbTupleDouble3 cpGot = cp.getForces(2, 2, 2, f, bc);
        const double cpVals[3]     = { val<1>(cpGot), val<2>(cpGot), val<3>(cpGot) };
        for (int k = 0; k < 3; ++k) {
            const double expected = counted ? D[k] * (fo + fn) - (c.velocity ? (fo - fn) * u[k] : 0.0) : 0.0;
            EXPECT_DOUBLE_EQ(got[k], expected) << "direction " << c.fdir << " component " << k;
            // the co-processor counts no-slip links only, without a correction
            EXPECT_DOUBLE_EQ(cpVals[k], c.noSlip ? D[k] * (fo + fn) : 0.0) << "direction " << c.fdir;
        }
    }
    const Vector3D none = calc.getForces(2, 2, 2, f, SPtr<BoundaryConditions>(), u);
    EXPECT_EQ(none[0], 0.0);
    EXPECT_EQ(none[1], 0.0);
    EXPECT_EQ(none[2], 0.0);
}

TEST(NodeForces, BlockSumsSkipTheGhostLayerAndWeightTheLevel)
{
    TwoLevels t = makeTwoLevels();
    ForceCalculator calc(comm());

    const Vector3D empty = total(calc, {});
    EXPECT_EQ(empty[0], 0.0);
    EXPECT_EQ(empty[1], 0.0);
    EXPECT_EQ(empty[2], 0.0);

    SPtr<Block3D> block0 = t.grid->getBlock(0, 0, 0, 0);
    std::vector<double> before(27), after(27);
    if (block0->getKernel())
        block0->getKernel()->getDataSet()->getFdistributions()->getDistribution(before.data(), 2, 1, 2);

    const Vector3D f0 = total(calc, { t.level0 });
    ASSERT_GT(std::fabs(f0[1]), 1e-3) << "the fixture must give a force";
    if (block0->getKernel()) {
        block0->getKernel()->getDataSet()->getFdistributions()->getDistribution(after.data(), 2, 1, 2);
        EXPECT_EQ(before, after) << "the distributions are left as they were found";
    }

    // nodes of the ghost layer (records with wall links there too), a solid and an undefined
    // node and a fluid node without record change nothing
    D3Q27Interactor::BcNodeIndicesSet &nodes = t.level0->getBcNodeIndicesMap()[block0->getGlobalID()];
    nodes.insert({ 0, 1, 2 });
    nodes.insert({ 5, 1, 2 });
    nodes.insert({ 2, 1, 0 });
    nodes.insert({ 2, 1, 5 });
    nodes.insert({ 2, 2, 2 });
    const Vector3D same = total(calc, { t.level0 });
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(same[k], f0[k]) << "component " << k;

    // the same wall on level 1 counts a quarter; an interactor given twice counts twice
    const Vector3D both = total(calc, { t.level0, t.level1, t.level0 });
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(both[k], 2.25 * f0[k], 1e-12) << "component " << k;

    // the co-processor weights the same way
    const std::string dir = outDir("levels");
    CalculateForcesCoProcessor cp(t.grid, std::make_shared<UbScheduler>(1, 0), dir + "/f.txt", comm(), 1.0, 1.0);
    cp.addInteractor(t.level0);
    cp.addInteractor(t.level1);
    cp.collectData(3);
    if (comm()->isRoot()) {
        std::vector<std::string> lines = readLines(dir + "/f.txt");
        ASSERT_EQ(lines.size(), 2u);
        std::istringstream in(lines[1]);
        double step, cx, cy, cz, fx, fy, fz;
        in >> step >> cx >> cy >> cz >> fx >> fy >> fz;
        EXPECT_NEAR(fy, 1.25 * f0[1], 1e-6);
        EXPECT_NEAR(cy, 2.0 * fy, 1e-5);
    }
}

// A node between two walls holds the links of both in one record: each wall's force counts its
// own links, and the two add up to the sum over the whole record.
TEST(NodeForces, WallsCountOwnLinksOfSharedNode)
{
    // the node row at x2 = 0.5 between a wall below x2 = 0 and one above x2 = 0.9, so that no link
    // cuts both
    SPtr<Grid3D> grid = oneBlock();
    auto noSlip       = std::make_shared<NoSlipBCAdapter>();
    auto below = std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(-10.0, -10.0, -10.0, 10.0, 0.0, 10.0),
                                                   grid, noSlip, Interactor3D::SOLID);
    auto above = std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(-10.0, 0.9, -10.0, 10.0, 10.0, 10.0),
                                                   grid, noSlip, Interactor3D::SOLID);
    SPtr<Block3D> block = grid->getBlock(0, 0, 0, 0);
    const std::vector<int> node{ 2, 1, 2 };
    SPtr<DistributionArray3D> f = oneNodeOfWalls(block, { below, above }, node);
    ForceCalculator calc(comm());
    const Vector3D fBelow = total(calc, { below });
    const Vector3D fAbove = total(calc, { above });
    // the co-processor counts the same links
    const std::string dir = outDir("shared");
    CalculateForcesCoProcessor cp(grid, std::make_shared<UbScheduler>(1, 0), dir + "/f.txt", comm(), 1.0, 1.0);
    cp.addInteractor(below);
    cp.collectData(1);
    double cpBelow = 0.0;
    if (comm()->isRoot()) {
        std::vector<std::string> lines = readLines(dir + "/f.txt");
        ASSERT_EQ(lines.size(), 2u);
        std::istringstream in(lines[1]);
        double step, cx, cy, cz, fx;
        in >> step >> cx >> cy >> cz >> fx >> cpBelow;
    }
    comm()->broadcast(cpBelow);
    if (!f) return;

    // the record's links split by the side of their wall
    SPtr<BoundaryConditions> shared = block->getKernel()->getBCProcessor()->getBCArray()->getBC(2, 1, 2);
    auto belowOnly = std::make_shared<BoundaryConditions>(), aboveOnly = std::make_shared<BoundaryConditions>();
    int up = 0, down = 0;
    for (int d = 0; d < 26; ++d) {
        if (!shared->hasNoSlipBoundaryFlag(d)) continue;
        const int link = D3Q27System::INVDIR[d];
        ASSERT_NE(D3Q27System::DX2[link], 0) << "direction " << d;
        (D3Q27System::DX2[link] < 0 ? belowOnly : aboveOnly)->setNoSlipBoundaryFlag(d);
        (D3Q27System::DX2[link] < 0 ? down : up)++;
    }
    ASSERT_EQ(down, 9);
    ASSERT_EQ(up, 9);
    // the sums swap the array before they read it
    const Vector3D zero(0.0, 0.0, 0.0);
    f->swap();
    const Vector3D all = calc.getForces(2, 1, 2, f, shared, zero);
    const Vector3D b   = calc.getForces(2, 1, 2, f, belowOnly, zero);
    const Vector3D a   = calc.getForces(2, 1, 2, f, aboveOnly, zero);
    f->swap();
    ASSERT_GT(std::fabs(b[1]), 1e-3) << "the fixture must give a force on each wall";
    ASSERT_GT(std::fabs(a[1]), 1e-3) << "the fixture must give a force on each wall";
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(fBelow[k], b[k], 1e-14) << "component " << k;
        EXPECT_NEAR(fAbove[k], a[k], 1e-14) << "component " << k;
        EXPECT_NEAR(fBelow[k] + fAbove[k], all[k], 1e-14) << "component " << k;
    }
    EXPECT_NEAR(cpBelow, b[1], 1e-12);
}

//! whether the wall nearer to the shared links is set up first
class SharedLink : public ::testing::TestWithParam<bool>
{};

// Node (2, 1, 2) at (1.5, 0.5, 1.5) between a wall below x2 = 0 (0.5 of its links) and one beyond
// x1 = 1.8 (0.3 of its links): the links with c1 = 1 and c2 = -1 cut both and belong to the
// nearer wall beyond x1, in the record and in the forces, whatever the order of set-up.
TEST_P(SharedLink, CountsForTheNearerWall)
{
    SPtr<Grid3D> grid = oneBlock();
    auto noSlip       = std::make_shared<NoSlipBCAdapter>();
    auto below  = std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(-10.0, -10.0, -10.0, 10.0, 0.0, 10.0),
                                                   grid, noSlip, Interactor3D::SOLID);
    auto beyond = std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(1.8, -10.0, -10.0, 10.0, 10.0, 10.0),
                                                    grid, noSlip, Interactor3D::SOLID);
    SPtr<Block3D> block = grid->getBlock(0, 0, 0, 0);
    const std::vector<int> node{ 2, 1, 2 };
    SPtr<DistributionArray3D> f = oneNodeOfWalls(block,
                                                 GetParam() ? std::vector<SPtr<D3Q27Interactor>>{ beyond, below }
                                                            : std::vector<SPtr<D3Q27Interactor>>{ below, beyond },
                                                 node);
    ForceCalculator calc(comm());
    const Vector3D fBelow  = total(calc, { below });
    const Vector3D fBeyond = total(calc, { beyond });
    if (!f) return;

    // the expected sums: the record's links split by the wall they meet first
    SPtr<BoundaryConditions> shared = block->getKernel()->getBCProcessor()->getBCArray()->getBC(2, 1, 2);
    auto belowOnly = std::make_shared<BoundaryConditions>(), beyondOnly = std::make_shared<BoundaryConditions>();
    int both = 0;
    for (int d = 0; d < 26; ++d) {
        const int link = D3Q27System::INVDIR[d];
        const bool x1 = D3Q27System::DX1[link] == 1, x2 = D3Q27System::DX2[link] == -1;
        EXPECT_EQ(shared->hasNoSlipBoundaryFlag(d), x1 || x2) << "direction " << d;
        if (!x1 && !x2) continue;
        EXPECT_FLOAT_EQ(shared->getQ(link), x1 ? 0.3f : 0.5f) << "direction " << link;
        (x1 ? beyondOnly : belowOnly)->setNoSlipBoundaryFlag(d);
        both += x1 && x2;
    }
    ASSERT_EQ(both, 3);
    const Vector3D zero(0.0, 0.0, 0.0);
    f->swap();
    const Vector3D b = calc.getForces(2, 1, 2, f, belowOnly, zero);
    const Vector3D a = calc.getForces(2, 1, 2, f, beyondOnly, zero);
    f->swap();
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(fBelow[k], b[k], 1e-14) << "component " << k;
        EXPECT_NEAR(fBeyond[k], a[k], 1e-14) << "component " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(NodeForces, SharedLink, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &p) {
    return std::string(p.param ? "NearerFirst" : "NearerLast");
});

TEST(ForceFile, HeaderAndColumns)
{
    const std::string dir  = outDir("file");
    const std::string name = dir + "/sub/forces.txt"; // the directory is created on the first write
    auto grid              = std::make_shared<Grid3D>(comm());
    {
        CalculateForcesCoProcessor cp(grid, std::make_shared<UbScheduler>(10, 0), name, comm(), 0.5, 4.0);
        cp.collectData(12.7); // no interactor: zeros, the step truncated
        cp.process(20);
        cp.process(25); // not due
    }
    CalculateForcesCoProcessor again(grid, std::make_shared<UbScheduler>(10, 0), name, comm(), 0.0, 4.0);
    again.collectData(-3.9);

    if (comm()->isRoot()) {
        const std::string header =
            "        step\t          Cx\t          Cy\t          Cz\t          Fx\t          Fy\t          Fz";
        const std::string zeros =
            "           0\t           0\t           0\t           0\t           0\t           0\t";
        const std::vector<std::string> lines = readLines(name);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], header);
        EXPECT_EQ(lines[1], "          12\t" + zeros);
        EXPECT_EQ(lines[2], "          20\t" + zeros);
        EXPECT_EQ(lines[3], header) << "every construction appends a header";
        // v = 0: the coefficients are 0/0, printed as the stream prints them
        EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(          -3\t( *-?nan\t){3}(           0\t){3})")))
            << lines[4];
    }
}

TEST(ForceFile, UnopenableFileThrowsOnTheRoot)
{
    const std::string dir = outDir("blocked");
    if (comm()->isRoot()) {
        fs::create_directories(dir);
        std::ofstream(dir + "/plain") << "x";
    }
    comm()->barrier();
    const std::string name = dir + "/plain/forces.txt";
    auto make              = [&] {
        CalculateForcesCoProcessor cp(std::make_shared<Grid3D>(comm()), std::make_shared<UbScheduler>(1, 0), name,
                                                   comm(), 1.0, 1.0);
    };
    if (comm()->isRoot()) {
        try {
            make();
            FAIL() << "no exception";
        } catch (const UbException &e) {
            EXPECT_NE(std::string(e.what()).find("couldn't open file " + name), std::string::npos) << e.what();
        }
    } else
        EXPECT_NO_THROW(make());
}
