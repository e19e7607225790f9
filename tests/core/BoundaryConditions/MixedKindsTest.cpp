#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BoundaryConditions/BCFunction.h"
#include "BoundaryConditions/DensityBCAdapter.h"
#include "BoundaryConditions/EqDensityBCAlgorithm.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/NonEqDensityBCAlgorithm.h"
#include "BoundaryConditions/NonReflectingOutflowBCAlgorithm.h"
#include "BoundaryConditions/SlipBCAdapter.h"
#include "BoundaryConditions/SlipBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAdapter.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "Interactors/D3Q27Interactor.h"
#include "Visitors/SetBcBlocksBlockVisitor.h"
#include "numerics/geometry3d/CoordinateTransformation3D.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "support/FlowBlock.h"

using namespace D3Q27System;

// Nodes where the links of one node cut boundaries of two kinds (the corners of an inlet or an
// outlet plane with the side walls): each link takes the rule of the object that holds it.

namespace
{
// the inlet's velocity; the outlet's density
const double U[3] = { 0.03, 0.01, -0.02 };
const double RHO  = 0.005;

enum Object { INLET, WALL_N, WALL_T, OUTLET, EQ_OUTLET, SLIP_N };

struct MixedCase {
    const char *name;
    std::vector<Object> objects; // in the order of set-up
    int node[3];
};

//! the adapter of an object with its algorithm
SPtr<BCAdapter> adapterOf(Object o)
{
    SPtr<BCAdapter> a;
    SPtr<BCAlgorithm> rule;
    switch (o) {
        case INLET:
            a    = std::make_shared<VelocityBCAdapter>(U[0], 0.0, BCFunction::INFCONST, U[1], 0.0, BCFunction::INFCONST,
                                                    U[2], 0.0, BCFunction::INFCONST);
            rule = std::make_shared<VelocityBCAlgorithm>();
            break;
        case WALL_N:
        case WALL_T:
            a    = std::make_shared<NoSlipBCAdapter>();
            rule = std::make_shared<NoSlipBCAlgorithm>();
            break;
        case OUTLET:
        case EQ_OUTLET:
            a = std::make_shared<DensityBCAdapter>(RHO, 0.0, BCFunction::INFCONST);
            if (o == OUTLET)
                rule = std::make_shared<NonEqDensityBCAlgorithm>();
            else
                rule = std::make_shared<EqDensityBCAlgorithm>();
            break;
        case SLIP_N:
            a    = std::make_shared<SlipBCAdapter>();
            rule = std::make_shared<SlipBCAlgorithm>();
            break;
    }
    a->attachAlgorithm(rule);
    return a;
}

//! the box of an object: nodes lie at i - 0.5 along each axis
SPtr<GbObject3D> boxOf(Object o)
{
    switch (o) {
        case INLET: return std::make_shared<GbCuboid3D>(-5.0, -5.0, -5.0, 0.2, 20.0, 20.0);
        case WALL_N:
        case SLIP_N: return std::make_shared<GbCuboid3D>(-5.0, 7.9, -5.0, 20.0, 20.0, 20.0);
        case WALL_T: return std::make_shared<GbCuboid3D>(-5.0, -5.0, 7.6, 20.0, 20.0, 20.0);
        default: return std::make_shared<GbCuboid3D>(7.8, -5.0, -5.0, 20.0, 20.0, 20.0);
    }
}

//! a block of 8^3 nodes with unit spacing from the origin, the objects set up in their order and
//! the rules installed
std::unique_ptr<FlowBlock> mixedBlock(const std::vector<Object> &objects)
{
    auto fb = std::make_unique<FlowBlock>(8, 8, 8, 1.6, 0.0, std::vector<int>{});
    fb->grid->setDeltaX(1.0);
    fb->grid->setCoordinateTransformator(std::make_shared<CoordinateTransformation3D>(0.0, 0.0, 0.0, 8.0, 8.0, 8.0));
    BoundaryConditionsBlockVisitor visitor;
    for (Object o : objects) {
        SPtr<BCAdapter> adapter = adapterOf(o);
        auto interactor         = std::make_shared<D3Q27Interactor>(boxOf(o), fb->grid, adapter, Interactor3D::SOLID);
        SetBcBlocksBlockVisitor bcBlocks(interactor);
        fb->grid->accept(bcBlocks);
        interactor->initInteractor(0.0);
        visitor.addBC(adapter);
    }
    fb->installAlgorithms(visitor);
    return fb;
}

//! post-collision values of every node: an equilibrium with a random part
void randomState(FlowBlock &fb, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> r(-0.002, 0.002);
    for (int x3 = 0; x3 < 10; x3++)
        for (int x2 = 0; x2 < 10; x2++)
            for (int x1 = 0; x1 < 10; x1++) {
                LBMReal f[27];
                calcCompFeq(f, 0.01 + r(gen), 0.02 + r(gen), r(gen), r(gen));
                for (LBMReal &v : f) v += r(gen);
                fb.f->setDistributionInv(f, x1, x2, x3);
            }
}

//! a copy of the block's distributions
SPtr<D3Q27EsoTwist3DSplittedVector> copyOf(DistributionArray3D &f)
{
    auto &from = dynamic_cast<D3Q27EsoTwist3DSplittedVector &>(f);
    auto copy  = std::make_shared<D3Q27EsoTwist3DSplittedVector>(from.getNX1(), from.getNX2(), from.getNX3(), 0.0);
    copy->getLocalDistributions()->getDataVector()    = from.getLocalDistributions()->getDataVector();
    copy->getNonLocalDistributions()->getDataVector() = from.getNonLocalDistributions()->getDataVector();
    copy->getZeroDistributions()->getDataVector()     = from.getZeroDistributions()->getDataVector();
    return copy;
}

class MixedBC : public ::testing::TestWithParam<MixedCase>
{};
} // namespace

// The populations written at the corner node after the boundary step: each no-slip link bounced
// back with its wall distance, each velocity link with the wall term of the inlet's velocity, each
// density link with the outlet's density, by hand; a slip or equilibrium-density link as its rule
// alone writes it.
TEST_P(MixedBC, EachLinkOwnRule)
{
    const MixedCase c             = GetParam();
    std::unique_ptr<FlowBlock> fb = mixedBlock(c.objects);
    const int x = c.node[0], y = c.node[1], z = c.node[2];
    const SPtr<BoundaryConditions> bc = fb->bcArray->getBC(x, y, z);
    ASSERT_TRUE(bc);
    randomState(*fb, 11);
    SPtr<D3Q27EsoTwist3DSplittedVector> before = copyOf(*fb->f);

    // the kinds met at the node
    const long long words[4] = { bc->noSlipFlags, bc->velocityFlags, bc->densityFlags, bc->slipFlags };
    int kinds                = 0;
    for (long long w : words) kinds += w != 0;
    ASSERT_EQ(kinds, 2) << "the node lies at a corner of two kinds";

    // slip and equilibrium density: the rule alone on a copy
    SPtr<D3Q27EsoTwist3DSplittedVector> alone = copyOf(*fb->f);
    for (Object o : c.objects) {
        if (o != SLIP_N && o != EQ_OUTLET) continue;
        SPtr<BCAlgorithm> rule = adapterOf(o)->getAlgorithm()->clone();
        rule->setNodeIndex(x, y, z);
        rule->setBcPointer(bc);
        rule->addDistributions(alone);
        rule->setCollFactor(fb->kernel->getCollisionFactor());
        rule->setCompressible(true);
        rule->setBcArray(fb->bcArray);
        rule->applyBC();
    }

    fb->kernel->getBCProcessor()->applyPreCollisionBC();
    fb->kernel->getBCProcessor()->applyPostCollisionBC();

    LBMReal f[27];
    before->getDistributionInv(f, x, y, z);
    LBMReal drho, vx1, vx2, vx3;
    calcCompMacroscopicValues(f, drho, vx1, vx2, vx3);
    const long long cut = bc->noSlipFlags | bc->slipFlags | bc->velocityFlags | bc->densityFlags;
    int face            = E;
    while (face <= B && !BoundaryConditions::isFlagSet(bc->densityFlags, face)) ++face;

    bool nonEq = false;
    for (Object o : c.objects) nonEq = nonEq || o == OUTLET;
    int checked = 0;
    for (int d = FSTARTDIR; d <= FENDDIR; d++) {
        const int i = INVDIR[d];
        // the population that arrives at the node along d, from the wall along i
        const double got = fb->f->getDistributionInvForDirection(x + DX1[i], y + DX2[i], z + DX3[i], d);
        const double q   = bc->getQ(i);
        const int b1 = x + DX1[d], b2 = y + DX2[d], b3 = z + DX3[d]; // the node behind
        const bool plain =
            !BCArray3D::isFluidCode(fb->bcArray->getCode(b1, b2, b3)) || BoundaryConditions::isFlagSet(cut, i);
        LBMReal g[27];
        before->getDistributionInv(g, b1, b2, b3);
        auto bounceBack = [&](double wallTerm) {
            return plain ? f[i] - wallTerm : (q * (f[i] + f[d]) + (1.0 - q) * g[i] - wallTerm) / (1.0 + q);
        };
        std::string kind;
        double want = 0.0;
        if (BoundaryConditions::isFlagSet(bc->noSlipFlags, d)) {
            kind = "no-slip";
            want = bounceBack(0.0);
        } else if (BoundaryConditions::isFlagSet(bc->velocityFlags, d)) {
            const double k = 6.0 * WEIGTH[i];
            kind           = "velocity";
            want           = bounceBack(k * (DX1[i] * U[0] + DX2[i] * U[1] + DX3[i] * U[2]) * (1.0 + drho));
        } else if (BoundaryConditions::isFlagSet(bc->densityFlags, d) && nonEq) {
            // into the neighbour across the first flagged face
            kind = "density";
            want =
                f[d] + getCompFeqForDirection(d, RHO, vx1, vx2, vx3) - getCompFeqForDirection(d, drho, vx1, vx2, vx3);
            EXPECT_NEAR(fb->f->getDistributionInvForDirection(x - DX1[face], y - DX2[face], z - DX3[face], d), want,
                        1e-9)
                << kind << " link, direction " << d;
            checked++;
            continue;
        } else if (bc->hasBoundaryConditionFlag(d)) {
            kind = "slip or equilibrium density";
            want = alone->getDistributionInvForDirection(x + DX1[i], y + DX2[i], z + DX3[i], d);
        } else
            continue;
        EXPECT_NEAR(got, want, 1e-9) << kind << " link, direction " << d << ", q " << q;
        checked++;
    }
    EXPECT_GT(checked, 8);
}

INSTANTIATE_TEST_SUITE_P(Corner, MixedBC,
                         ::testing::Values(MixedCase{ "InletLast", { WALL_N, INLET }, { 1, 8, 4 } },
                                           MixedCase{ "InletFirst", { INLET, WALL_N }, { 1, 8, 4 } },
                                           MixedCase{ "InletTwoWalls", { INLET, WALL_N, WALL_T }, { 1, 8, 8 } },
                                           MixedCase{ "OutletLast", { WALL_N, OUTLET }, { 8, 8, 4 } },
                                           MixedCase{ "OutletFirst", { OUTLET, WALL_N }, { 8, 8, 4 } },
                                           MixedCase{ "EqOutlet", { WALL_N, EQ_OUTLET }, { 8, 8, 4 } },
                                           MixedCase{ "SlipInlet", { SLIP_N, INLET }, { 1, 8, 4 } },
                                           MixedCase{ "InletSlip", { INLET, SLIP_N }, { 1, 8, 4 } }),
                         [](const ::testing::TestParamInfo<MixedCase> &p) { return p.param.name; });

namespace
{
struct DuctCase {
    const char *name;
    bool inletFirst;
};

//! Square duct of 16 x 6 x 6 nodes along x1: a velocity inlet of the plug flow U0, four no-slip
//! walls and a density outlet, set up in the given order, after the steps.
const double U0 = 0.02;
std::unique_ptr<FlowBlock> duct(bool inletFirst, int steps)
{
    const double nu = 0.05;
    auto fb         = std::make_unique<FlowBlock>(16, 6, 6, 1.0 / (3.0 * nu + 0.5), 3700.0 * nu, std::vector<int>{});
    fb->grid->setDeltaX(1.0);
    fb->grid->setCoordinateTransformator(std::make_shared<CoordinateTransformation3D>(0.0, 0.0, 0.0, 16.0, 6.0, 6.0));
    SPtr<BCAdapter> noSlip = adapterOf(WALL_N), outlet = adapterOf(OUTLET);
    auto inlet = std::make_shared<VelocityBCAdapter>(true, false, false, std::to_string(U0), 0.0, BCFunction::INFCONST);
    inlet->attachAlgorithm(std::make_shared<VelocityBCAlgorithm>());

    using Box                = std::pair<SPtr<GbObject3D>, SPtr<BCAdapter>>;
    std::vector<Box> objects = {
        { std::make_shared<GbCuboid3D>(-5.0, -5.0, -5.0, 30.0, 0.25, 20.0), noSlip },
        { std::make_shared<GbCuboid3D>(-5.0, 5.9, -5.0, 30.0, 20.0, 20.0), noSlip },
        { std::make_shared<GbCuboid3D>(-5.0, -5.0, -5.0, 30.0, 20.0, 0.1), noSlip },
        { std::make_shared<GbCuboid3D>(-5.0, -5.0, 5.85, 30.0, 20.0, 20.0), noSlip },
        { std::make_shared<GbCuboid3D>(15.8, -5.0, -5.0, 30.0, 20.0, 20.0), outlet },
    };
    const Box in{ std::make_shared<GbCuboid3D>(-5.0, -5.0, -5.0, 0.2, 20.0, 20.0), inlet };
    objects.insert(inletFirst ? objects.begin() : objects.end(), in);
    for (const Box &o : objects) {
        auto interactor = std::make_shared<D3Q27Interactor>(o.first, fb->grid, o.second, Interactor3D::SOLID);
        SetBcBlocksBlockVisitor bcBlocks(interactor);
        fb->grid->accept(bcBlocks);
        interactor->initInteractor(0.0);
    }
    BoundaryConditionsBlockVisitor visitor;
    visitor.addBC(noSlip);
    visitor.addBC(inlet);
    visitor.addBC(outlet);
    fb->installAlgorithms(visitor);
    fb->setEquilibrium([](int, int, int) { return FlowBlock::Macro{ 0.0, 0.0, 0.0, 0.0 }; });
    fb->run(steps);
    return fb;
}

//! Σ rho vx1 over the nodes of the plane x1
double flux(FlowBlock &fb, int x1)
{
    double sum = 0.0;
    for (int x3 = 1; x3 <= 6; x3++)
        for (int x2 = 1; x2 <= 6; x2++) {
            const FlowBlock::Macro m = fb.macro(x1, x2, x3);
            sum += (1.0 + m.drho) * m.vx1;
        }
    return sum;
}

class MixedBCFlow : public ::testing::TestWithParam<DuctCase>
{};
} // namespace

// The steady duct carries the plug's flux through the inlet's cross-section between the walls,
// its inlet edges included, and its flow does not depend on the order in which the boundaries
// were set up (no link is cut by two walls at the same distance).
TEST_P(MixedBCFlow, CarriesInletFlux)
{
    const int steps                = 1500;
    std::unique_ptr<FlowBlock> fb  = duct(GetParam().inletFirst, steps);
    std::unique_ptr<FlowBlock> ref = duct(!GetParam().inletFirst, steps);
    const double area              = 5.65 * 5.75;
    const double q                 = flux(*fb, 8);
    // (the nodes' sum reaches a little beyond the walls: 1.04 here; an inlet edge whose velocity
    // links are left to the walls' rule carries half the flux)
    EXPECT_NEAR(q / (U0 * area), 1.0, 0.05);
    for (int x3 = 1; x3 <= 6; x3++)
        for (int x2 = 1; x2 <= 6; x2++)
            for (int x1 = 1; x1 <= 16; x1++) {
                const FlowBlock::Macro a = fb->macro(x1, x2, x3), b = ref->macro(x1, x2, x3);
                ASSERT_NEAR(a.vx1, b.vx1, 1e-12) << "node " << x1 << " " << x2 << " " << x3;
                ASSERT_NEAR(a.drho, b.drho, 1e-12) << "node " << x1 << " " << x2 << " " << x3;
            }
}

INSTANTIATE_TEST_SUITE_P(Duct, MixedBCFlow,
                         ::testing::Values(DuctCase{ "InletFirst", true }, DuctCase{ "InletLast", false }),
                         [](const ::testing::TestParamInfo<DuctCase> &p) { return p.param.name; });
