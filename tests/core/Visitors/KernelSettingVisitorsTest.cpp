/*
 * Runs grid visitors over small hand-built block grids and reads back what they left in the
 * kernels and boundary records. A probe kernel that computes nothing is cloned into the blocks,
 * and its accessors expose the stored forcing and sponge expressions. Most tests build a grid, let
 * a visitor walk it through accept(), then compare blocks it must change with blocks it must leave
 * alone. The latter belong to another process, are inactive or lie outside the box. Refusals are
 * tested too, with checks that a refused sponge layer leaves the old kernel in its block.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "Visitors/ChangeBoundaryDensityBlockVisitor.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/SetForcingBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "Visitors/SetSpongeLayerBlockVisitor.h"
#include "Visitors/SpongeLayerBlockVisitor.h"
#include "Visitors/ViscosityBlockVisitor.h"
#include "VisitorTestUtils.h"
#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/GbCuboid3D.h"

namespace
{
//! a kernel that shows its expressions
class ProbeKernel final : public LBMKernel
{
public:
    // Empty on purpose: the tests look only at settings, so no flow step is ever computed.
    void calculate(int) override {}
    double getCalculationTime() override { return 0.0; }
    SPtr<LBMKernel> clone() override
    {
        // configureClone() works on the base class, which knows nothing of tag, so the tag is
        // copied separately. Without that copy a cloned kernel could not be traced back to its
        // prototype.
        auto k = std::make_shared<ProbeKernel>();
        configureClone(*k);
        k->tag = tag;
        return k;
    }
    void initDataSet() override
    {
        // An existing data set is kept and only its distributions are replaced. The two extra
        // nodes per direction hold the ghost layer, so a block of 4 nodes gets 6.
        if (!dataSet) dataSet = std::make_shared<DataSet3D>();
        dataSet->setFdistributions(
            std::make_shared<D3Q27EsoTwist3DSplittedVector>(nx[0] + 2, nx[1] + 2, nx[2] + 2, 0.0));
    }
    std::string forcing(int axis) const
    {
        // Axis 0 and 1 select x1 and x2; every other value falls through to x3.
        return trimmed((axis == 0 ? muForcingX1 : (axis == 1 ? muForcingX2 : muForcingX3)).GetExpr());
    }
    std::string sponge() const { return trimmed(muSpongeLayer.GetExpr()); }
    // muParser appends a blank to the expression it stores, so GetExpr() does not return the text
    // exactly as it was set. Stripping trailing blanks lets the tests compare with the plain
    // string; an empty or all-blank string ends up empty.
    static std::string trimmed(std::string s)
    {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // Marks the prototype a kernel was cloned from; 0 unless a test sets it.
    int tag{ 0 };
};

// Each call creates its own boundary condition processor, so two prototypes never share one.
SPtr<ProbeKernel> makePrototype()
{
    auto k = std::make_shared<ProbeKernel>();
    k->setBCProcessor(std::make_shared<BCProcessor>());
    return k;
}

//! n1 x 1 x 1 blocks of 4 nodes (length 4) with probe kernels; block (1, 0, 0) on process 1
SPtr<Grid3D> makeGrid(int n1, bool withOtherProcess = false)
{
    auto grid = std::make_shared<Grid3D>();
    grid->setDeltaX(1.0);
    grid->setBlockNX(4, 4, 4);
    // The cuboid is 4 * n1 long, so n1 = 3 spans 0 to 12 and yields three blocks along x1.
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 4.0 * n1, 4.0, 4.0));
    grid->accept(gen);
    // The rank has to be set before the kernel visitor runs, so that this visitor already sees the
    // block as belonging to another process. Needs n1 of at least 2, otherwise block (1, 0, 0)
    // does not exist.
    if (withOtherProcess) grid->getBlock(1, 0, 0, 0)->setRank(1);
    SetKernelBlockVisitor kernels(makePrototype(), 0.01, 1.0, 0.0);
    grid->accept(kernels);
    return grid;
}

// Gives null when the block has no kernel or one of another type; callers dereference the result
// directly, so the block must hold a ProbeKernel.
SPtr<ProbeKernel> probe(const SPtr<Block3D> &b) { return std::dynamic_pointer_cast<ProbeKernel>(b->getKernel()); }
} // namespace

//////////////////////////////////////////////////////////////////////////
// forcing
TEST(ForcingVisitor, ReachesLocalKernelsOnly)
{
    auto grid           = makeGrid(3, true);
    SPtr<Block3D> other = grid->getBlock(1, 0, 0, 0);
    // The block of the other process gets a kernel by hand, so that there is something to inspect
    // and an unwanted change would show.
    other->setKernel(makePrototype());

    SetForcingBlockVisitor constants(1e-5, 0.0, -2e-5);
    grid->accept(constants);
    for (int x1 : { 0, 2 }) {
        auto k = probe(grid->getBlock(x1, 0, 0, 0));
        EXPECT_TRUE(k->getWithForcing());
        // Numbers are compared after parsing the text back, which leaves their notation open but
        // demands that no precision is lost. Expressions given as text are compared literally
        // further down.
        EXPECT_EQ(std::stod(k->forcing(0)), 1e-5);
        EXPECT_EQ(std::stod(k->forcing(2)), -2e-5);
    }
    EXPECT_FALSE(probe(other)->getWithForcing());

    SetForcingBlockVisitor texts(std::string("1e-6*x1"), std::string("0"), std::string("2e-6"));
    grid->accept(texts);
    EXPECT_EQ(probe(grid->getBlock(0, 0, 0, 0))->forcing(0), "1e-6*x1");

    // the parser form applied twice: the second expressions stay
    mu::Parser a, b, c;
    a.SetExpr("3e-6");
    b.SetExpr("4e-6*x2");
    c.SetExpr("0");
    SetForcingBlockVisitor first(a, b, c);
    grid->accept(first);
    a.SetExpr("5e-6");
    b.SetExpr("6e-6");
    SetForcingBlockVisitor second(a, b, c);
    grid->accept(second);
    auto k = probe(grid->getBlock(2, 0, 0, 0));
    EXPECT_TRUE(k->getWithForcing());
    EXPECT_EQ(k->forcing(0), "5e-6");
    EXPECT_EQ(k->forcing(1), "6e-6");
    EXPECT_EQ(probe(other)->forcing(0), "0");
}

TEST(ForcingVisitor, SkipsInactiveRefusesNoKernel)
{
    auto grid = makeGrid(2);
    // An active block without a kernel is an error, an inactive one is passed over. The same block
    // is tried in both states with the same visitor.
    grid->getBlock(1, 0, 0, 0)->deleteKernel();
    grid->getBlock(1, 0, 0, 0)->setActive(false);
    SetForcingBlockVisitor forcing(1e-5, 0.0, 0.0);
    EXPECT_NO_THROW(grid->accept(forcing));
    EXPECT_TRUE(probe(grid->getBlock(0, 0, 0, 0))->getWithForcing());

    grid->getBlock(1, 0, 0, 0)->setActive(true);
    EXPECT_THROW(grid->accept(forcing), UbException);
}

//////////////////////////////////////////////////////////////////////////
// viscosity
TEST(ViscosityVisitor, RatePerLevelFromLevelZero)
{
    auto grid = std::make_shared<Grid3D>();
    grid->setBlockNX(4, 4, 4);
    struct Case {
        int level;
        double omega;
    };
    // The rate is 1 / (3 * nu + 0.5), with nu doubling on each finer level because the spacing
    // halves. For nu = 0.01 that gives 3 * 0.01 + 0.5 = 0.53 on level 0, 0.06 + 0.5 = 0.56 on
    // level 1 and 0.12 + 0.5 = 0.62 on level 2.
    const Case cases[] = { { 0, 1.0 / 0.53 }, { 1, 1.0 / 0.56 }, { 2, 1.0 / 0.62 } };
    std::vector<SPtr<Block3D>> blocks;
    for (const Case &c : cases) {
        auto b = std::make_shared<Block3D>(0, 0, 0, c.level);
        auto k = makePrototype();
        // None of the expected rates equals 1.0, so a kernel the visitor missed is noticed. The
        // time step of 0.25 must survive the visit.
        k->setCollisionFactor(1.0);
        k->setDeltaT(0.25);
        b->setKernel(k);
        grid->addBlock(b);
        blocks.push_back(b);
    }
    // This block has no kernel, so the visit passes only if inactive blocks are skipped before
    // their kernel is touched.
    auto inactive = std::make_shared<Block3D>(1, 0, 0, 0);
    inactive->setActive(false);
    grid->addBlock(inactive);
    auto other = std::make_shared<Block3D>(2, 0, 0, 0);
    other->setRank(1);
    other->setKernel(makePrototype());
    other->getKernel()->setCollisionFactor(1.0);
    grid->addBlock(other);

    ViscosityBlockVisitor visitor(0.01);
    ASSERT_NO_THROW(grid->accept(visitor));
    for (size_t i = 0; i < blocks.size(); i++) {
        EXPECT_NEAR(blocks[i]->getKernel()->getCollisionFactor(), cases[i].omega, 1e-14) << cases[i].level;
        EXPECT_EQ(blocks[i]->getKernel()->getDeltaT(), 0.25);
    }
    EXPECT_EQ(other->getKernel()->getCollisionFactor(), 1.0);
}

struct ViscosityCase {
    const char *name;
    double nu;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name; otherwise
// it would dump the raw bytes of the struct.
void PrintTo(const ViscosityCase &c, std::ostream *os) { *os << c.name; }

class BadViscosity : public ::testing::TestWithParam<ViscosityCase>
{};

// A viscosity that is not a positive finite number gives no relaxation rate (nu = -0.2 would
// give omega = -10): both visitors refuse it with a message and leave every kernel as it was.
TEST_P(BadViscosity, VisitorsRefuse)
{
    const ViscosityCase c = GetParam();
    auto grid             = makeGrid(2);
    // Overwrites the rate from makeGrid with a known value, so any later write by a visitor
    // becomes visible.
    for (int b = 0; b < 2; b++) grid->getBlock(b, 0, 0, 0)->getKernel()->setCollisionFactor(1.5);
    SPtr<LBMKernel> before = grid->getBlock(0, 0, 0, 0)->getKernel();

    // Construction and visit both sit inside the lambda, so the refusal may come from either one.
    EXPECT_TRUE(throwsWith(
        [&] {
            ViscosityBlockVisitor visitor(c.nu);
            grid->accept(visitor);
        },
        "viscosity"));
    EXPECT_TRUE(throwsWith(
        [&] {
            // The box covers both blocks (0 to 8 along x1), so with a valid viscosity their
            // kernels would be replaced. The pointer comparison below shows that no swap took
            // place.
            SpongeLayerBlockVisitor sponge(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 8.0, 4.0, 4.0), makePrototype(),
                                           c.nu, D3Q27System::E);
            grid->accept(sponge);
        },
        "viscosity"));
    EXPECT_EQ(grid->getBlock(0, 0, 0, 0)->getKernel(), before);
    for (int b = 0; b < 2; b++) EXPECT_EQ(grid->getBlock(b, 0, 0, 0)->getKernel()->getCollisionFactor(), 1.5);
}

// Zero would give a rate of exactly 2 and infinity a rate of 0, the two ends of the permitted
// range. NaN needs its own case because every ordered comparison with it is false, so a plain "nu
// <= 0" lets it through. The names become part of the test names and may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Nu, BadViscosity,
                         ::testing::Values(ViscosityCase{ "negative", -0.2 }, ViscosityCase{ "zero", 0.0 },
                                           ViscosityCase{ "negativeZero", -0.0 },
                                           ViscosityCase{ "nan", std::numeric_limits<double>::quiet_NaN() },
                                           ViscosityCase{ "infinite", std::numeric_limits<double>::infinity() }),
                         [](const auto &tp) { return std::string(tp.param.name); });

//////////////////////////////////////////////////////////////////////////
// boundary density
TEST(DensityChangeVisitor, ChangesOnlyOldValue)
{
    auto grid           = makeGrid(2, true);
    SPtr<Block3D> other = grid->getBlock(1, 0, 0, 0);
    other->setKernel(makePrototype());
    struct Node {
        int x1;
        bool density;
        float stored;
        float expected;
    };
    const Node nodes[] = { { 0, true, 1.0f, 1.5f },       // ghost node included
                           { 1, true, 1.0001f, 1.0001f }, // no tolerance
                           { 2, false, 1.0f, 1.0f },      // velocity node: no density flag
                           { 5, true, 1.0f, 1.5f } };
    auto place         = [&](const SPtr<Block3D> &b) {
        SPtr<BCArray3D> bc = b->getKernel()->getBCProcessor()->getBCArray();
        if (!bc) {
            // Six nodes per direction are the 4 block nodes plus one ghost node on each side, so
            // index 0 and index 5 are the outermost ones.
            bc = std::make_shared<BCArray3D>(6, 6, 6, BCArray3D::FLUID);
            b->getKernel()->getBCProcessor()->setBCArray(bc);
        }
        for (const Node &n : nodes) {
            // A fresh record per node and block, so a change in the local block cannot appear in
            // the other one through a shared object.
            auto rec = std::make_shared<BoundaryConditions>();
            if (n.density)
                rec->setDensityBoundaryFlag(D3Q27System::E);
            else
                rec->setVelocityBoundaryFlag(D3Q27System::E);
            rec->setBoundaryDensity(n.stored);
            bc->setBC(n.x1, 2, 3, rec);
        }
    };
    place(grid->getBlock(0, 0, 0, 0));
    place(other);

    // an inactive block has no kernel
    auto inactive = std::make_shared<Block3D>(0, 1, 0, 0);
    inactive->setActive(false);
    grid->addBlock(inactive);

    ChangeBoundaryDensityBlockVisitor visitor(1.0f, 1.5f);
    ASSERT_NO_THROW(grid->accept(visitor));
    SPtr<BCArray3D> local  = grid->getBlock(0, 0, 0, 0)->getKernel()->getBCProcessor()->getBCArray();
    SPtr<BCArray3D> remote = other->getKernel()->getBCProcessor()->getBCArray();
    for (const Node &n : nodes) {
        EXPECT_EQ(local->getBC(n.x1, 2, 3)->getBoundaryDensity(), n.expected) << n.x1;
        // The block of the other process keeps its stored values, even at nodes where the local
        // block changes from 1.0 to 1.5.
        EXPECT_EQ(remote->getBC(n.x1, 2, 3)->getBoundaryDensity(), n.stored) << n.x1;
    }
    EXPECT_TRUE(local->getBC(0, 2, 3)->hasDensityBoundaryFlag(D3Q27System::E));
}

//////////////////////////////////////////////////////////////////////////
// sponge layer
struct SpongeCase {
    const char *name;
    int dir;
    double rates[3]; // blocks 1..3 of the cuboid, by x1 (x3 for T and B)
};

void PrintTo(const SpongeCase &c, std::ostream *os) { *os << c.name; }

class SpongeRamp : public ::testing::TestWithParam<SpongeCase>
{};

// A cuboid of three blocks along the ramp axis; omega0 = 1.9 from nue = (1/1.9 - 0.5) / 3.
TEST_P(SpongeRamp, ThreeBlocksOnTwoLevels)
{
    const SpongeCase c = GetParam();
    // Only T and B turn the row of blocks towards x3. N and S use the row along x1, across their
    // own direction.
    const bool alongX3 = c.dir == D3Q27System::T || c.dir == D3Q27System::B;
    for (int level : { 0, 1 }) {
        auto grid = std::make_shared<Grid3D>();
        grid->setDeltaX(1.0);
        grid->setBlockNX(4, 4, 4);
        // level-0 blocks of length 4, the sponge blocks refined to the level under test
        GenBlocksGridVisitor gen(
            std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, alongX3 ? 8.0 : 20.0, 8.0, alongX3 ? 20.0 : 8.0));
        grid->accept(gen);
        // Dividing by 2^level cancels the doubling of the viscosity per level, so the undamped
        // rate is 1.9 on both levels and one table of expected rates serves for both.
        const double nue = (1.0 / 1.9 - 0.5) / 3.0 / (double)(1 << level);
        const double bl  = 4.0 / (double)(1 << level); // block length on the level
        // Refinement must come before the kernel visitor, so that the new level-1 blocks receive
        // kernels too. Each parent of length 4 splits into children of length 2, hence blocks 0 to
        // 4 of level 1 cover 0 to 10 along the row.
        if (level == 1)
            for (int i = 0; i < 5; i++) grid->expandBlock(alongX3 ? 0 : i, 0, alongX3 ? i : 0, 0);
        SetKernelBlockVisitor kernels(makePrototype(), 0.05, 1.0, 0.0);
        grid->accept(kernels);

        // the three blocks 1..3 of the level, the cuboid on their outer faces
        const double lo = bl, hi = 4.0 * bl;
        auto box       = alongX3 ? std::make_shared<GbCuboid3D>(0.0, 0.0, lo, bl, bl, hi)
                                 : std::make_shared<GbCuboid3D>(lo, 0.0, 0.0, hi, bl, bl);
        auto prototype = makePrototype();
        // Block kernels set up earlier carry tag 0, so a 7 proves that the kernel was cloned from
        // the sponge prototype.
        prototype->tag = 7;
        SpongeLayerBlockVisitor sponge(box, prototype, nue, c.dir);
        grid->accept(sponge);

        for (int k = 0; k < 5; k++) {
            SPtr<Block3D> b = alongX3 ? grid->getBlock(0, 0, k, level) : grid->getBlock(k, 0, 0, level);
            ASSERT_TRUE(b) << k;
            auto kernel = probe(b);
            // Blocks 0 and 4 merely touch the box with one face, which must not count as lying
            // inside.
            if (k == 0 || k == 4) {
                EXPECT_EQ(kernel->tag, 0) << "outside: level " << level << " block " << k;
                continue;
            }
            EXPECT_EQ(kernel->tag, 7);
            EXPECT_NEAR(kernel->getCollisionFactor(), c.rates[k - 1], 1e-12) << "level " << level << " block " << k;
            // Between 0 and 2 the viscosity (1 / omega - 0.5) / 3 is positive.
            EXPECT_GT(kernel->getCollisionFactor(), 0.0);
            EXPECT_LT(kernel->getCollisionFactor(), 2.0);
            EXPECT_EQ(kernel->getDeltaT(), 1.0 / (double)(1 << level));
        }
    }
}

// The rate falls in equal steps from 1.9 to 1.0: (1.9 - 1.0) / 3 = 0.3 per block, so E gives 1.6,
// 1.3 and 1.0, the last block reaching the end value. W and B run the other way round. N and S
// have no ramp and keep 1.9 throughout.
INSTANTIATE_TEST_SUITE_P(Faces, SpongeRamp,
                         ::testing::Values(SpongeCase{ "E", D3Q27System::E, { 1.6, 1.3, 1.0 } },
                                           SpongeCase{ "W", D3Q27System::W, { 1.0, 1.3, 1.6 } },
                                           SpongeCase{ "T", D3Q27System::T, { 1.6, 1.3, 1.0 } },
                                           SpongeCase{ "B", D3Q27System::B, { 1.0, 1.3, 1.6 } },
                                           SpongeCase{ "N", D3Q27System::N, { 1.9, 1.9, 1.9 } },
                                           SpongeCase{ "S", D3Q27System::S, { 1.9, 1.9, 1.9 } }),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(SpongeVisitor, KeepsDataLeavesCuttingBlocks)
{
    auto grid                 = makeGrid(3);
    SPtr<Block3D> inside      = grid->getBlock(1, 0, 0, 0);
    SPtr<Block3D> cutting     = grid->getBlock(2, 0, 0, 0);
    SPtr<DataSet3D> ds        = inside->getKernel()->getDataSet();
    SPtr<BCProcessor> bcp     = inside->getKernel()->getBCProcessor();
    SPtr<LBMKernel> cutKernel = cutting->getKernel();

    // The box ends at 10: block 1 (4 to 8) lies wholly inside, block 2 (8 to 12) is cut and must
    // keep its very kernel object.
    SpongeLayerBlockVisitor sponge(std::make_shared<GbCuboid3D>(4.0, 0.0, 0.0, 10.0, 4.0, 4.0), makePrototype(), 0.01,
                                   D3Q27System::E);
    grid->accept(sponge);
    // The replacement kernel takes over the same data set and boundary processor objects, not
    // copies, so the state of the block survives the swap.
    EXPECT_EQ(inside->getKernel()->getDataSet(), ds);
    EXPECT_EQ(inside->getKernel()->getBCProcessor(), bcp);
    EXPECT_EQ(cutting->getKernel(), cutKernel);
}

TEST(SpongeVisitor, RefusesMissingParts)
{
    auto grid = makeGrid(2, true);
    // the box test comes first, also for a block of another process
    SpongeLayerBlockVisitor noBox(SPtr<GbCuboid3D>(), makePrototype(), 0.01, 0);
    // visit() is called directly on the block of process 1, since accept() could throw at the
    // local block 0 and hide this case.
    EXPECT_THROW(noBox.visit(grid, grid->getBlock(1, 0, 0, 0)), UbException);
    SpongeLayerBlockVisitor noKernel(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 8.0, 4.0, 4.0), SPtr<LBMKernel>(),
                                     0.01, 0);
    EXPECT_THROW(grid->accept(noKernel), UbException);

    SPtr<LBMKernel> old = grid->getBlock(0, 0, 0, 0)->getKernel();
    // A kernel without a data set has nothing to hand over. The visit must fail before the swap,
    // so the old kernel is still in place afterwards.
    old->setDataSet(SPtr<DataSet3D>());
    SpongeLayerBlockVisitor sponge(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 8.0, 4.0, 4.0), makePrototype(), 0.01,
                                   0);
    EXPECT_THROW(grid->accept(sponge), UbException);
    EXPECT_EQ(grid->getBlock(0, 0, 0, 0)->getKernel(), old);
}

TEST(SetSpongeVisitor, SwitchesOnLocalKernels)
{
    auto grid = makeGrid(3, true);
    grid->getBlock(1, 0, 0, 0)->setKernel(makePrototype());
    grid->getBlock(2, 0, 0, 0)->deleteKernel();
    grid->getBlock(2, 0, 0, 0)->setActive(false);
    mu::Parser p;
    p.SetExpr("x1 > 4 ? 2 : 1");
    SetSpongeLayerBlockVisitor visitor(p);
    grid->accept(visitor);
    EXPECT_TRUE(probe(grid->getBlock(0, 0, 0, 0))->getWithSpongeLayer());
    // Only the stored text is compared; the expression is never evaluated here.
    EXPECT_EQ(probe(grid->getBlock(0, 0, 0, 0))->sponge(), "x1 > 4 ? 2 : 1");
    EXPECT_FALSE(probe(grid->getBlock(1, 0, 0, 0))->getWithSpongeLayer());

    // Active again but still without a kernel, the block now makes the same visitor throw.
    grid->getBlock(2, 0, 0, 0)->setActive(true);
    EXPECT_THROW(grid->accept(visitor), std::runtime_error);
}
