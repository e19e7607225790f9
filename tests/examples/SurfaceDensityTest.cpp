// The wall density of the cylinder example's pressure probes on a grid of small blocks spread
// over the processes, with a known density field set on the nodes: a field linear along the
// wall normal and cubic across it is returned exactly, also at a maximum between the nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <muParser.h>

#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "Grid/Grid3D.h"
#include "Interactors/D3Q27Interactor.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "Visitors/InitDistributionsBlockVisitor.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbCylinder3D.h"

#include "SurfaceDensity.h"
#include "support/FlowCase.h"

namespace
{
// a cylinder of radius 0.05 along x3 at (0.5, 0.2) in a box of 40 x 20 x 20 nodes of 0.01,
// blocks of 5 nodes: the probes' nodes lie in several blocks
const double dx = 0.01, cx = 0.5, cy = 0.2, r = 0.05;

struct Case {
    const char *name;
    const char *field; // density deviation of x1, x2, x3
    double x2, x3;     // the wall point at the cylinder's front and back
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

const Case cases[] = {
    { "linear", "1e-3*(1 + 2*x1 - 3*x2 + 4*x3)", 0.2, 0.205 },
    // a maximum at x2 = 0.2, midway between two nodes, and at x3 = 0.203 between nodes
    { "peak", "1e-3*(1 + 2*x1 - 400*(x2-0.2)^2 - 300*(x3-0.203)^2)", 0.2, 0.203 },
    { "cubic", "1e-3*(1 + 2*x1 + 30*x1*x2 - 400*(x2-0.2)^2 + 5e3*(x2-0.2)^3 - 2e3*(x3-0.2)^3)", 0.203, 0.205 },
};

//! The grid with the cylinder and the density field on every node, at rest.
SPtr<Grid3D> cylinderGrid(const std::string &field)
{
    SPtr<Grid3D> grid = std::make_shared<Grid3D>(MPICommunicator::getInstance());
    SPtr<BCAdapter> noSlip(new NoSlipBCAdapter());
    noSlip->attachAlgorithm(SPtr<BCAlgorithm>(new NoSlipBCAlgorithm()));
    auto kernel = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    kernel->setBCProcessor(std::make_shared<BCProcessor>());
    kernel->setBulkViscosity(0.1);
    BoundaryConditionsBlockVisitor bcVisitor;
    bcVisitor.addBC(noSlip);
    InitDistributionsBlockVisitor init;
    init.setRho(field);
    const flow_case::Blocks blocks{
        dx, 5, { false, false, false }, SPtr<GbObject3D>(new GbCuboid3D(0.3, 0.1, 0.1, 0.7, 0.3, 0.3))
    };
    flow_case::build(
        grid, blocks,
        [&]() {
            SPtr<GbObject3D> cylinder(new GbCylinder3D(cx, cy, 0.0, cx, cy, 0.4, r));
            return std::vector<SPtr<D3Q27Interactor>>{ std::make_shared<D3Q27Interactor>(cylinder, grid, noSlip,
                                                                                         Interactor3D::SOLID) };
        },
        kernel, 0.01, bcVisitor, init);
    return grid;
}

double valueOf(const std::string &field, double x1, double x2, double x3)
{
    mu::Parser p;
    p.DefineConst("x1", x1);
    p.DefineConst("x2", x2);
    p.DefineConst("x3", x3);
    p.SetExpr(field);
    return p.Eval();
}

class SurfDensity : public ::testing::TestWithParam<Case>
{};

TEST_P(SurfDensity, FrontAndBack)
{
    const Case &c           = GetParam();
    const SPtr<Grid3D> grid = cylinderGrid(c.field);
    for (int side : { -1, 1 }) {
        const double x[3] = { cx + side * r, c.x2, c.x3 };
        EXPECT_NEAR(surface_density::atWall(*grid, *MPICommunicator::getInstance(), x, side),
                    valueOf(c.field, x[0], x[1], x[2]), 1e-14)
            << "side " << side;
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, SurfDensity, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

// the probe reads no solid node: at a point whose stencil reaches into the cylinder it gives NaN
TEST(SurfDensityStencil, SolidNodeGivesNaN)
{
    const SPtr<Grid3D> grid = cylinderGrid("1e-3");
    const double x[3]       = { 0.47, 0.24, 0.205 };
    EXPECT_TRUE(std::isnan(surface_density::atWall(*grid, *MPICommunicator::getInstance(), x, -1)));
}
} // namespace
