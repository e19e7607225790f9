// Wall forces by momentum exchange on a force-driven channel between two no-slip walls
// (blocks of 4^3, 2 x 3 x 1 blocks, spread over all processes or kept on process 0).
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
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAdapter.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "CoProcessors/CalculateForcesCoProcessor.h"
#include "CoProcessors/ForceCalculator.h"
#include "Data/DataSet3D.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Grid/Grid3DVisitor.h"
#include "Interactors/D3Q27Interactor.h"
#include "Interactors/InteractorsHelper.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/D3Q27System.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/InitDistributionsBlockVisitor.h"
#include "Visitors/MetisPartitioningGridVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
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

//! keeps every block on process 0
class AllOnRootVisitor final : public Grid3DVisitor
{
public:
    void visit(SPtr<Grid3D> grid) override
    {
        for (int level = 0; level <= 25; ++level) {
            std::vector<SPtr<Block3D>> blocks;
            for (int r = 0; r < comm()->getNumberOfProcesses(); ++r) grid->getBlocks(level, r, blocks);
            for (const SPtr<Block3D> &b : blocks) b->setRank(0);
        }
    }
};

const double nu      = 0.1;
const double wallLow = 1.3, wallHigh = 10.9; // walls between the node rows 0.5, 1.5, ...
const int fluidNodes = 8 * 10 * 4;           // rows 1.5 .. 10.5 of a 8 x 12 x 4 box

struct Channel {
    SPtr<Grid3D> grid;
    SPtr<D3Q27Interactor> lower, upper;
};

// periodic in x1 and x3; the body force drives x1; the upper wall moves with wallSpeed in x1
// when that is not 0
Channel makeChannel(bool spread, double force, const std::string &rho, int steps, double wallSpeed = 0.0)
{
    Channel c;
    c.grid = std::make_shared<Grid3D>(comm());
    c.grid->setDeltaX(1.0);
    c.grid->setBlockNX(4, 4, 4);
    c.grid->setPeriodicX1(true);
    c.grid->setPeriodicX2(true);
    c.grid->setPeriodicX3(true);
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 8.0, 12.0, 4.0));
    c.grid->accept(gen);
    c.grid->renumberBlockIDs();

    auto noSlip = std::make_shared<NoSlipBCAdapter>();
    noSlip->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
    c.lower = std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 9.0, wallLow, 5.0),
                                                c.grid, noSlip, Interactor3D::SOLID);
    SPtr<BCAdapter> upperBC = noSlip;
    if (wallSpeed != 0.0) {
        mu::Parser fct;
        fct.SetExpr("U");
        fct.DefineConst("U", wallSpeed);
        upperBC = std::make_shared<VelocityBCAdapter>(true, false, false, fct, 0.0, BCFunction::INFCONST);
        upperBC->attachAlgorithm(std::make_shared<VelocityBCAlgorithm>());
    }
    c.upper = std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(-1.0, wallHigh, -1.0, 9.0, 13.0, 5.0),
                                                c.grid, upperBC, Interactor3D::SOLID);
    SPtr<Grid3DVisitor> partition;
    if (spread)
        partition = std::make_shared<MetisPartitioningGridVisitor>(comm(), MetisPartitioningGridVisitor::LevelBased,
                                                                   D3Q27System::B, MetisPartitioner::KWAY);
    else
        partition = std::make_shared<AllOnRootVisitor>();
    InteractorsHelper helper(c.grid, partition);
    helper.addInteractor(c.lower);
    helper.addInteractor(c.upper);
    helper.selectBlocks();

    auto prototype = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    prototype->setBCProcessor(std::make_shared<BCProcessor>());
    prototype->setBulkViscosity(3700.0 * nu);
    prototype->setWithForcing(true);
    prototype->setForcingX1(force);
    SetKernelBlockVisitor kernels(prototype, nu, 1.0e12, 0.0);
    c.grid->accept(kernels);

    helper.setBC();
    BoundaryConditionsBlockVisitor bcVisitor;
    bcVisitor.addBC(noSlip);
    if (upperBC != noSlip) bcVisitor.addBC(upperBC);
    c.grid->accept(bcVisitor);

    InitDistributionsBlockVisitor init;
    init.setRho(rho);
    c.grid->accept(init);
    SetConnectorsBlockVisitor connectors(comm(), true, D3Q27System::FENDDIR + 1, nu, SPtr<InterpolationProcessor>());
    c.grid->accept(connectors);

    if (steps > 0) {
        BasicCalculator calculator(c.grid, std::make_shared<UbScheduler>(1e9, 1e9), steps);
        calculator.calculate();
    }
    return c;
}

Vector3D forceOn(const std::vector<SPtr<D3Q27Interactor>> &walls)
{
    ForceCalculator calc(comm());
    calc.calculateForces(walls);
    std::vector<double> f{ calc.getGlobalForces()[0], calc.getGlobalForces()[1], calc.getGlobalForces()[2] };
    comm()->broadcast(f);
    return Vector3D(f[0], f[1], f[2]);
}
} // namespace

TEST(WallForces, ForceDrivenChannelBalancesTheBodyForce)
{
    const double force   = 1.0e-5;
    Channel spread       = makeChannel(true, force, "0", 1500);
    const Vector3D total = forceOn({ spread.lower, spread.upper });
    const Vector3D lower = forceOn({ spread.lower });
    const double body    = force * fluidNodes;

    // the walls take up the body force on the fluid, about half each (the exchange does not see
    // the wall distances 0.2 and 0.4, which shifts a few per cent between the walls)
    EXPECT_NEAR(total[0], body, 1e-3 * body);
    EXPECT_NEAR(lower[0], 0.5 * body, 0.05 * body);
    EXPECT_NEAR(total[2], 0.0, 1e-6 * body);
    EXPECT_NEAR(total[1], 0.0, 1e-3 * body) << "pressure on the two walls cancels";

    // the same flow with every block on process 0 gives the same force
    Channel single           = makeChannel(false, force, "0", 1500);
    const Vector3D reference = forceOn({ single.lower, single.upper });
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(total[k], reference[k], 1e-12 * body) << "component " << k;

    // the co-processor counts the same no-slip directions
    const std::string dir = outDir("channel");
    auto cp = std::make_shared<CalculateForcesCoProcessor>(spread.grid, std::make_shared<UbScheduler>(1, 0),
                                                           dir + "/forces.txt", comm(), 0.01, 2.0);
    cp->addInteractor(spread.lower);
    cp->addInteractor(spread.upper);
    cp->collectData(1500);
    if (comm()->isRoot()) {
        const std::vector<std::string> lines = readLines(dir + "/forces.txt");
        ASSERT_EQ(lines.size(), 2u);
        std::istringstream in(lines[1]);
        double step, cx, cy, cz, fx, fy, fz;
        in >> step >> cx >> cy >> cz >> fx >> fy >> fz;
        EXPECT_EQ(step, 1500.0);
        EXPECT_NEAR(fx, total[0], 1e-6);
        EXPECT_NEAR(cx, 2.0 * total[0] / (0.01 * 0.01 * 2.0), 1e-6);
    }
}

TEST(WallForces, FluidAtRestPressesOnlyNormallyOnTheWalls)
{
    const double drho    = 0.03;
    Channel c            = makeChannel(true, 0.0, std::to_string(drho), 0);
    const Vector3D lower = forceOn({ c.lower });
    const Vector3D upper = forceOn({ c.upper });
    const Vector3D total = forceOn({ c.lower, c.upper });
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(total[k], 0.0, 1e-12) << "component " << k;
    EXPECT_NEAR(lower[0], 0.0, 1e-12);
    EXPECT_NEAR(lower[2], 0.0, 1e-12);
    EXPECT_NEAR(upper[1], -lower[1], 1e-12);
    // the wall area is 8 x 4 and the pressure drho/3 pushes the lower wall down
    EXPECT_NEAR(lower[1], -32.0 * drho / 3.0, 1e-9) << "momentum exchange of the pressure on one wall";
}

class WallForceFile : public ::testing::TestWithParam<double>
{};

// The pressure of a fluid at rest on the lower wall, -32 drho / 3, read back from the file of the
// co-processor keeps every digit of the force and of its coefficient, whatever its magnitude.
TEST_P(WallForceFile, ValuesKeepEveryDigit)
{
    const double drho = GetParam();
    std::ostringstream rho;
    rho.precision(17);
    rho << drho;
    Channel c             = makeChannel(true, 0.0, rho.str(), 0);
    const Vector3D lower  = forceOn({ c.lower });
    const std::string dir = outDir("file_" + std::to_string(int(-std::log10(drho))));
    const double v = 0.01, a = 3.0;
    CalculateForcesCoProcessor cp(c.grid, std::make_shared<UbScheduler>(1, 0), dir + "/forces.txt", comm(), v, a);
    cp.addInteractor(c.lower);
    cp.collectData(0);
    if (!comm()->isRoot()) return;
    const std::vector<std::string> lines = readLines(dir + "/forces.txt");
    ASSERT_EQ(lines.size(), 2u);
    std::istringstream in(lines[1]);
    double step, cx, cy, cz, fx, fy, fz;
    in >> step >> cx >> cy >> cz >> fx >> fy >> fz;
    ASSERT_TRUE(in) << lines[1];
    // the walls' node sums may add up in another order than the calculator's
    EXPECT_NEAR(fy, lower[1], 1e-13 * std::fabs(lower[1])) << lines[1];
    EXPECT_NEAR(fy, -32.0 * drho / 3.0, 1e-9 * std::fabs(lower[1])) << lines[1];
    EXPECT_EQ(cy, 2.0 * fy / (v * v * a)) << lines[1];
}

INSTANTIATE_TEST_SUITE_P(WallForces, WallForceFile, ::testing::Values(3e-2, 3e-5, 3e-9),
                         [](const ::testing::TestParamInfo<double> &i) {
                             return "drho_1e_minus" + std::to_string(-(int)std::floor(std::log10(i.param)));
                         });

TEST(WallForces, CouetteFlowDragsBothWallsWithTheShearStress)
{
    const double U       = 0.01;
    Channel c            = makeChannel(true, 0.0, "0", 1500, U);
    const Vector3D lower = forceOn({ c.lower });
    const Vector3D upper = forceOn({ c.upper });
    const double shear   = nu * U / (wallHigh - wallLow) * 32.0; // stress times the wall area 8 x 4

    // the fluid drags the resting wall along and holds the moving one back
    EXPECT_NEAR(lower[0], shear, 0.02 * shear);
    EXPECT_NEAR(upper[0], -shear, 0.02 * shear) << "the calculator counts the velocity links";
    EXPECT_NEAR(lower[2], 0.0, 1e-6 * shear);
    EXPECT_NEAR(upper[2], 0.0, 1e-6 * shear);

    // the co-processor counts no-slip links only: nothing on the moving wall
    const std::string dir = outDir("couette");
    CalculateForcesCoProcessor cp(c.grid, std::make_shared<UbScheduler>(1, 0), dir + "/forces.txt", comm(), U, 1.0);
    cp.addInteractor(c.upper);
    cp.collectData(1500);
    if (comm()->isRoot()) {
        const std::vector<std::string> lines = readLines(dir + "/forces.txt");
        ASSERT_EQ(lines.size(), 2u);
        std::istringstream in(lines[1]);
        double step, cx, cy, cz, fx;
        in >> step >> cx >> cy >> cz >> fx;
        EXPECT_EQ(fx, 0.0);
    }
}
