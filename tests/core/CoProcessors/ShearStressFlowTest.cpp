// Wall shear stress of channel flows whose profiles are known: Couette and force-driven
// Poiseuille flow between walls normal to x2 or x3, along x1 or at 45 degrees in the wall plane,
// at node spacings 1 and 0.5; and a run interrupted by a checkpoint that continues the sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <fstream>
#include <iterator>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "CoProcessors/PressureCoefficientCoProcessor.h"
#include "CoProcessors/ShearStressCoProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "basics/utilities/UbException.h"
#include "basics/writer/WbWriterVtkXmlBinary.h"

#include "../../basics/writer/VtkRead.h"
#include "StatisticsTestChannel.h"

namespace
{
using namespace stats_test;

const bool quiet = (UbLog::reportingLevel() = logWARNING, true);
const double r2  = std::sqrt(0.5);

struct ShearCase {
    const char *name;
    ChannelSetup setup;
};

class ShearStressChannel : public ::testing::TestWithParam<ShearCase>
{};

TEST_P(ShearStressChannel, FrictionVelocityAndYPlusOfTheWallGradient)
{
    const ShearCase c = GetParam();
    Channel ch(c.setup);
    ch.freshStart();
    const std::string path = freshDir(c.name);
    auto shs = std::make_shared<ShearStressCoProcessor>(ch.grid, path, WbWriterVtkXmlBinary::getInstance(),
                                                        std::make_shared<UbScheduler>(100, 100, 100),
                                                        std::make_shared<UbScheduler>(1e9, 1e9));
    shs->addInteractor(ch.lower);
    shs->addInteractor(ch.upper);
    ch.run(100, { shs });
    if (!comm()->isRoot()) return;

    const VtkRead r = vtkRead("pxml", path + "/shs/shs100.pvtu");
    ASSERT_TRUE(r.ok) << r.errors;
    // both resting walls, or the resting one of the Couette flow (the moving wall has velocity links)
    EXPECT_EQ(r.points.size(), std::size_t((c.setup.couette ? 1 : 2) * wallNodes * wallNodes));
    ASSERT_EQ(r.pointData.count("u_tau"), 1u);
    ASSERT_EQ(r.pointData.count("y^plus"), 1u);
    const double uTau = std::sqrt(c.setup.nu * ch.wallGradient());
    for (std::size_t i = 0; i < r.points.size(); ++i) {
        const double u = r.pointData.at("u_tau").values[i], yp = r.pointData.at("y^plus").values[i];
        ASSERT_NEAR(u, uTau, 0.03 * uTau) << "point " << i;
        // the node lies half a lattice spacing from the wall, whatever the world spacing
        ASSERT_NEAR(yp, 0.5 * u / c.setup.nu, 1e-6 * yp) << "point " << i;
        const double y = r.points[i][c.setup.normal];
        ASSERT_TRUE(std::fabs(y - 0.5 * c.setup.dx) < 1e-6 || std::fabs(y - ch.H + 0.5 * c.setup.dx) < 1e-6) << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ShearStressCoProcessor, ShearStressChannel,
    ::testing::Values(ShearCase{ "couette_x3", { 2, { 1.0, 0.0, 0.0 }, true, 1.0, 0.02 } },
                      ShearCase{ "couette_x2", { 1, { 1.0, 0.0, 0.0 }, true, 1.0, 0.02 } },
                      ShearCase{ "couette_x3_45", { 2, { r2, r2, 0.0 }, true, 0.5, 0.02 } },
                      ShearCase{ "couette_x2_45", { 1, { r2, 0.0, r2 }, true, 1.0, 0.1 } },
                      ShearCase{ "poiseuille_x3", { 2, { 1.0, 0.0, 0.0 }, false, 0.5, 0.05 } },
                      ShearCase{ "poiseuille_x2", { 1, { 1.0, 0.0, 0.0 }, false, 1.0, 0.05 } },
                      ShearCase{ "poiseuille_x3_45", { 2, { r2, r2, 0.0 }, false, 1.0, 0.1 } },
                      ShearCase{ "poiseuille_x2_45", { 1, { r2, 0.0, r2 }, false, 0.5, 0.02 } },
                      // collision factors 1.25 and near 2
                      ShearCase{ "couette_x3_rate_1_25", { 2, { 1.0, 0.0, 0.0 }, true, 1.0, 0.1 } },
                      ShearCase{ "poiseuille_x2_rate_1_9", { 1, { 1.0, 0.0, 0.0 }, false, 1.0, 0.0088 } }),
    [](const ::testing::TestParamInfo<ShearCase> &i) { return std::string(i.param.name); });
} // namespace

namespace
{
std::string readFile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

//! Point data of a parallel file by point coordinates.
std::map<std::array<double, 3>, std::map<std::string, double>> pointValues(const VtkRead &r)
{
    std::map<std::array<double, 3>, std::map<std::string, double>> values;
    for (std::size_t i = 0; i < r.points.size(); ++i)
        for (const auto &array : r.pointData) values[r.points[i]][array.first] = array.second.values[i];
    return values;
}

const ChannelSetup disturbedSpec{ 2, { 1.0, 0.0, 0.0 }, false, 1.0, 0.05 };
const std::string disturbance = "*(1+0.3*sin(x1*2*_pi/8))";

//! Shear stress and wall densities of the disturbed channel from step 1 to 40 into path; with a
//! checkpoint path the run stops at 20 and a second channel restarts from the checkpoint.
void runDisturbed(const std::string &path, const std::string &checkpointPath = "")
{
    auto shear = [&](Channel &ch) {
        auto shs = std::make_shared<ShearStressCoProcessor>(ch.grid, path, WbWriterVtkXmlBinary::getInstance(),
                                                            std::make_shared<UbScheduler>(20, 20, 40),
                                                            std::make_shared<UbScheduler>(1e9, 1e9));
        shs->addInteractor(ch.lower);
        shs->addInteractor(ch.upper);
        return shs;
    };
    auto pressure = [&](Channel &ch, double end) {
        auto pc = std::make_shared<PressureCoefficientCoProcessor>(
            ch.grid, std::make_shared<UbScheduler>(1, 0, end),
            std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 9.0, 9.0, 3.0), path + "/cp/cp", comm());
        pc->addInteractor(ch.lower);
        return pc;
    };
    if (checkpointPath.empty()) {
        Channel ch(disturbedSpec);
        ch.freshStart(disturbance);
        ch.run(40, { shear(ch), pressure(ch, 40) });
        return;
    }
    {
        Channel ch(disturbedSpec);
        ch.freshStart(disturbance);
        // statistics first: the checkpoint of step 20 holds the sample of step 20
        ch.run(20, { shear(ch), pressure(ch, 20), ch.checkpoints(checkpointPath, 20) });
    }
    Channel ch(disturbedSpec);
    ch.restart(checkpointPath, 20);
    auto pc = pressure(ch, 40);
    pc->readValues(20);
    ch.run(40, { shear(ch), pc });
}

// The means and their sample count travel in the checkpointed array, the density sums in the
// pressure file: the interrupted run writes what the whole run writes.
TEST(ShearStressCoProcessor, RestartContinuesTheSumsOfTheWholeRun)
{
    const std::string whole = freshDir("whole"), restarted = freshDir("restarted");
    runDisturbed(whole);
    runDisturbed(restarted, freshDir("checkpoint"));
    if (!comm()->isRoot()) return;

    const VtkRead a = vtkRead("pxml", whole + "/shs/shs40.pvtu"), b = vtkRead("pxml", restarted + "/shs/shs40.pvtu");
    ASSERT_TRUE(a.ok) << a.errors;
    ASSERT_TRUE(b.ok) << b.errors;
    ASSERT_EQ(a.points.size(), std::size_t(2 * wallNodes * wallNodes));
    EXPECT_TRUE(pointValues(a) == pointValues(b)) << "shear stress differs after the restart";
    // the disturbance decays: the means differ from the last sample's
    const VtkRead early = vtkRead("pxml", whole + "/shs/shs20.pvtu");
    ASSERT_TRUE(early.ok) << early.errors;
    EXPECT_FALSE(pointValues(early) == pointValues(a));

    const std::string csv = readFile(whole + "/cp/cp40.csv"), bin = readFile(whole + "/cp/cp40.bin");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + wallNodes * wallNodes);
    EXPECT_EQ(bin.size(), std::size_t(32 * wallNodes * wallNodes));
    EXPECT_EQ(readFile(restarted + "/cp/cp40.csv"), csv);
    EXPECT_EQ(readFile(restarted + "/cp/cp40.bin"), bin);
}
} // namespace

namespace
{
SPtr<ShearStressCoProcessor> shearStress(Channel &ch, const std::string &path)
{
    auto shs = std::make_shared<ShearStressCoProcessor>(ch.grid, path, WbWriterVtkXmlBinary::getInstance(),
                                                        std::make_shared<UbScheduler>(1e9, 1e9),
                                                        std::make_shared<UbScheduler>(10, 10, 10));
    shs->addInteractor(ch.lower);
    shs->addInteractor(ch.upper);
    return shs;
}

// A reset zeroes the means but keeps the planes; the first sample after it has weight 0.
TEST(ShearStressCoProcessor, ResetKeepsThePlanesAndRestartsTheMeans)
{
    Channel ch(disturbedSpec);
    ch.freshStart(disturbance);
    auto shs = shearStress(ch, freshDir("shs_reset"));
    ch.run(9, { shs });
    shs->reset(10);
    int planes = 0;
    for (const SPtr<Block3D> &block : ch.ownBlocks()) {
        const ShearStressValuesArray3D &s = *block->getKernel()->getDataSet()->getShearStressValues();
        for (int z = 0; z <= 8; ++z)
            for (int y = 0; y <= 8; ++y)
                for (int x = 0; x <= 8; ++x) {
                    for (int q = 0; q < 9; ++q) ASSERT_EQ(s(q, x, y, z), 0.0);
                    if (s(ShearStressCoProcessor::fitPoints, x, y, z) == 3.0) {
                        ++planes;
                        // walls normal to x3, half a spacing away
                        ASSERT_EQ(s(9, x, y, z), 0.0);
                        ASSERT_EQ(s(10, x, y, z), 0.0);
                        ASSERT_NE(s(11, x, y, z), 0.0);
                        ASSERT_NEAR(s(ShearStressCoProcessor::distance, x, y, z), 0.5, 1e-12);
                    }
                }
    }
    std::vector<int> mine{ planes }, all;
    comm()->allGather(mine, all);
    int total = 0;
    for (int p : all) total += p;
    EXPECT_EQ(total, 2 * wallNodes * wallNodes);

    // one step on: the means are that step's values
    shs->process(10);
    for (const SPtr<Block3D> &block : ch.ownBlocks()) {
        const ShearStressValuesArray3D &s = *block->getKernel()->getDataSet()->getShearStressValues();
        SPtr<DistributionArray3D> d       = block->getKernel()->getDataSet()->getFdistributions();
        for (int z = 0; z <= 8; ++z)
            for (int y = 0; y <= 8; ++y)
                for (int x = 0; x <= 8; ++x)
                    if (s(ShearStressCoProcessor::fitPoints, x, y, z) == 3.0) {
                        LBMReal f[27];
                        d->getDistribution(f, x, y, z);
                        double vx = 0.0;
                        for (int k = 0; k < 26; ++k) vx += f[k] * D3Q27System::DX1[k];
                        ASSERT_EQ(s(0, x, y, z), vx);
                    }
    }
}

// A wall node without a solid node around it cannot get a plane: the process that holds it fails
// and every other process fails with it instead of waiting at the next collective.
TEST(ShearStressCoProcessor, PlaneFitFailureEndsEveryProcess)
{
    Channel ch(disturbedSpec);
    ch.freshStart();
    const std::vector<SPtr<Block3D>> own = ch.ownBlocks();
    if (comm()->isRoot() && !own.empty()) {
        // a node in the middle of the channel, with one wall distance as if a wall were near
        const SPtr<Block3D> &block = own.front();
        const int x = 4, y = 4, z = 4;
        SPtr<BCArray3D> bcArray = block->getKernel()->getBCProcessor()->getBCArray();
        ASSERT_EQ(bcArray->getCode(x, y, z), BCArray3D::FLUID);
        auto bc = std::make_shared<BoundaryConditions>();
        bc->setNoSlipBoundaryFlag(D3Q27System::T);
        bc->setQ(0.5f, D3Q27System::T);
        bcArray->setBC(x, y, z, bc);
        ch.lower->getBcNodeIndicesMap()[block->getGlobalID()].insert({ x, y, z });
    }
    auto shs = shearStress(ch, freshDir("shs_no_plane"));
    EXPECT_THROW(shs->process(0), UbException);
}
} // namespace
