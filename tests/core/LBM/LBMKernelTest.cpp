#include <gtest/gtest.h>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Grid/Block3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/CompressibleCumulantLBMKernel.h"
#include "LBM/LBMKernel.h"
#include "LBM/LBMUnitConverter.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileOutputASCII.h"
#include "KernelTestBlock.h"

namespace
{
//! the base class alone, with its forcing expressions readable
class ProbeKernel : public LBMKernel
{
public:
    void calculate(int) override {}
    double getCalculationTime() override { return 0.0; }
    SPtr<LBMKernel> clone() override { return SPtr<LBMKernel>(); }
    void initDataSet() override {}
    std::string forcingX1() const { return muForcingX1.GetExpr(); }
    std::string forcingX2() const { return muForcingX2.GetExpr(); }
    std::string forcingX3() const { return muForcingX3.GetExpr(); }
};

} // namespace

TEST(LBMKernel, Defaults)
{
    ProbeKernel k;
    EXPECT_EQ(k.getGhostLayerWidth(), 1);
    EXPECT_EQ(k.getDeltaT(), 1.0);
    EXPECT_FALSE(k.getWithForcing());
    EXPECT_FALSE(k.getWithSpongeLayer());
    EXPECT_FALSE(k.getCompressible());
    EXPECT_EQ(k.getNX(), (std::array<int, 3>{ 0, 0, 0 }));
    EXPECT_TRUE(k.getDataSet());
    EXPECT_FALSE(k.getBCProcessor());
    EXPECT_FALSE(k.getBlock());
    // muparser keeps the expression text with a trailing blank
    EXPECT_EQ(k.forcingX1().substr(0, 1), "0");
}

// A kernel reads its block's text and level when it needs them (messages, rates of the level);
// a clone refers to the same block.
TEST(LBMKernel, BlockTextAndLevelAreTheBlocks)
{
    auto proto = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    EXPECT_EQ(proto->blockText(), "no block");
    EXPECT_EQ(proto->blockLevel(), 0);

    auto block = std::make_shared<Block3D>(1, 2, 3, 2);
    proto->setBlock(block);
    proto->setNX({ 2, 2, 2 });
    SPtr<LBMKernel> clone = proto->clone();
    block->setActive(false);
    for (const LBMKernel *k : { (const LBMKernel *)proto.get(), (const LBMKernel *)clone.get() }) {
        EXPECT_EQ(k->getBlock(), block);
        EXPECT_EQ(k->blockText(), block->toString());
        EXPECT_NE(k->blockText().find("active=0"), std::string::npos);
        EXPECT_EQ(k->blockLevel(), 2);
    }
    block.reset();
    EXPECT_EQ(clone->blockText(), "no block");
    EXPECT_EQ(clone->blockLevel(), 0);
}

// Expressions see x1, x2, x3, dt and the viscosity as nu or nue; others are refused and the
// previous expression stays.
TEST(LBMKernel, ForcingCheckedBeforeStored)
{
    ProbeKernel k;
    for (const char *ok : { "2*x1 + x2 - x3", "x1*dt", "1e-5*nu", "nue/3", "sin(x2)" }) {
        EXPECT_EQ(thrownMessage([&] { k.setForcingX1(std::string(ok)); }), "") << ok;
        EXPECT_EQ(k.forcingX1().find(ok), 0u);
    }
    k.setForcingX2(std::string("x3*dt"));
    const std::string before = k.forcingX2();
    struct Bad {
        const char *expr;
    };
    for (Bad b : { Bad{ "y*2" }, Bad{ "x1 + dx" }, Bad{ "(x1" } }) {
        const std::string msg = thrownMessage([&] { k.setForcingX2(std::string(b.expr)); });
        EXPECT_NE(msg.find("function: "), std::string::npos) << msg;
        EXPECT_NE(msg.find(", only x1,x2,x3,dt,nu,nue are allowed as variables"), std::string::npos) << msg;
        EXPECT_EQ(k.forcingX2(), before) << b.expr;
    }
    mu::Parser p;
    p.SetExpr("z+1");
    EXPECT_NE(thrownMessage([&] { k.setForcingX3(p); }), "");
    p.SetExpr("x3+1");
    k.setForcingX3(p);
    EXPECT_EQ(k.forcingX3().find("x3+1"), 0u);
    k.setForcingX3(2.5e-7);
    EXPECT_EQ(k.forcingX3().find("2.5e-07"), 0u);
}

// Half a step of the body force, F dt / 2 of the level: the expressions see the level's dt and nu;
// none without forcing; a force that depends on the node is refused (and zero).
TEST(LBMKernel, HalfStepForceOfALevel)
{
    struct Case {
        bool forcing;
        const char *f1, *f2, *f3;
        double dt, nu;
        bool constant;
        double expect[3];
    };
    const Case cases[] = {
        { false, "1", "2", "3", 0.5, 0.1, true, { 0, 0, 0 } },
        { true, "4e-6", "0", "-2e-6", 1.0, 0.1, true, { 2e-6, 0, -1e-6 } },
        { true, "4e-6", "0", "-2e-6", 0.25, 0.4, true, { 5e-7, 0, -2.5e-7 } },
        { true, "8*nu*dt", "nue", "0", 0.5, 0.1, true, { 0.1, 0.025, 0 } },
        { true, "1e-6", "x2*1e-7", "0", 1.0, 0.1, false, { 0, 0, 0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.f1) + ", " + c.f2 + ", " + c.f3 + (c.forcing ? "" : " (off)"));
        ProbeKernel k;
        k.setWithForcing(c.forcing);
        k.setForcingX1(std::string(c.f1));
        k.setForcingX2(std::string(c.f2));
        k.setForcingX3(std::string(c.f3));
        double shift[3] = { 9, 9, 9 };
        EXPECT_EQ(k.halfStepForce(c.dt, c.nu, shift), c.constant);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(shift[i], c.expect[i], 1e-18) << i;
    }
}

// The third-order rates a kernel gives the interpolation between levels: none from a kernel that
// does not tell; the cumulant kernel's sums relax fully, its differences and xyz at 1 or 2 - omega;
// the fourth-order kernel's omega3, omega4, omega5 of the level's bulk rate.
TEST(LBMKernel, ThirdOrderRatesOfALevel)
{
    double r[3] = { 0, 0, 0 };
    EXPECT_FALSE(ProbeKernel().thirdOrderRates(1.5, 0, r));
    for (auto p : { CompressibleCumulantLBMKernel::RATE_ONE, CompressibleCumulantLBMKernel::RATE_TWO_MINUS_OMEGA }) {
        CompressibleCumulantLBMKernel k;
        k.setRelaxationParameter(p);
        ASSERT_TRUE(k.thirdOrderRates(1.6, 1, r));
        const double d = p == CompressibleCumulantLBMKernel::RATE_ONE ? 1.0 : 0.4;
        EXPECT_EQ(r[0], 1.0);
        EXPECT_NEAR(r[1], d, 1e-15);
        EXPECT_NEAR(r[2], d, 1e-15);
    }
    for (double bulk : { 0.0, 2.0 })
        for (int level : { 0, 2 }) {
            SCOPED_TRACE(::testing::Message() << "bulk " << bulk << " level " << level);
            CompressibleCumulant4thOrderViscosityLBMKernel k;
            k.setBulkViscosity(bulk);
            const double omega = 1.0 / (3.0 * 0.05 * (1 << level) + 0.5);
            ASSERT_TRUE(k.thirdOrderRates(omega, level, r));
            const double b = bulk == 0.0 ? 1.0 : 1.0 / (4.5 * bulk * (1 << level) + 0.5);
            const CompressibleCumulant4thOrderViscosityLBMKernel::Rates e =
                CompressibleCumulant4thOrderViscosityLBMKernel::calcRates(omega, b);
            EXPECT_EQ(r[0], e.omega3);
            EXPECT_EQ(r[1], e.omega4);
            EXPECT_EQ(r[2], e.omega5);
        }
}

TEST(LBMKernel, IsInsideOfDomain)
{
    ProbeKernel k;
    auto bcp = std::make_shared<BCProcessor>();
    bcp->setBCArray(std::make_shared<BCArray3D>(10, 10, 10, BCArray3D::FLUID));
    k.setBCProcessor(bcp);
    for (int x = 0; x < 10; ++x) {
        const bool inside = x >= 1 && x <= 8;
        EXPECT_EQ(k.isInsideOfDomain(x, 5, 5), inside) << x;
        EXPECT_EQ(k.isInsideOfDomain(5, x, 5), inside) << x;
        EXPECT_EQ(k.isInsideOfDomain(5, 5, x), inside) << x;
    }
    k.setGhostLayerWidth(2);
    EXPECT_FALSE(k.isInsideOfDomain(1, 5, 5));
    EXPECT_TRUE(k.isInsideOfDomain(2, 7, 5));
    EXPECT_FALSE(k.isInsideOfDomain(2, 8, 5));
}

TEST(LBMUnitConverter, WritesReadsThreeFactors)
{
    const std::string file = "LBMUnitConverterTest/converter.txt";
    {
        LBMUnitConverter c(0.5, 0.25, 2.0);
        UbFileOutputASCII out(file);
        c.write(&out);
    }
    LBMUnitConverter r;
    EXPECT_EQ(r.getFactorLengthLbToW(), 1.0);
    UbFileInputASCII in(file);
    r.read(&in);
    EXPECT_EQ(r.getFactorLengthLbToW(), 0.5);
    EXPECT_EQ(r.getFactorTimeLbToW(), 0.25);
    EXPECT_EQ(r.getFactorMassLbToW(), 2.0);
}
