#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "LBM/CompressibleOffsetInterpolationProcessor.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/CompressibleOffsetSquarePressureInterpolationProcessor.h"
#include "LBM/D3Q27System.h"
#include "LBM/IncompressibleOffsetInterpolationProcessor.h"
#include "LBM/InterpolationHelper.h"

using namespace D3Q27System;

namespace
{
enum class Kind { Compressible, Incompressible, SquarePressure };

const char *name(Kind k)
{
    switch (k) {
        case Kind::Compressible: return "compressible";
        case Kind::Incompressible: return "incompressible";
        default: return "square-pressure";
    }
}

SPtr<OffsetInterpolationProcessor> make(Kind k, double omegaC, double omegaF)
{
    switch (k) {
        case Kind::Compressible: return std::make_shared<CompressibleOffsetInterpolationProcessor>(omegaC, omegaF);
        case Kind::Incompressible: return std::make_shared<IncompressibleOffsetInterpolationProcessor>(omegaC, omegaF);
        default: return std::make_shared<CompressibleOffsetSquarePressureInterpolationProcessor>(omegaC, omegaF);
    }
}

const Kind kinds[] = { Kind::Compressible, Kind::Incompressible, Kind::SquarePressure };

// density that scales the moments of a node
double momentDensity(Kind k, double drho) { return k == Kind::Incompressible ? 1.0 : 1.0 + drho; }

// The equilibrium each processor rebuilds with: the second-order polynomial forms, and for the
// moments processor the product form of the central-moment equilibrium.
void equilibrium(Kind k, double *f, double drho, double u1, double u2, double u3)
{
    if (k == Kind::Compressible)
        calcCompFeq(f, drho, u1, u2, u3);
    else if (k == Kind::Incompressible)
        calcIncompFeq(f, drho, u1, u2, u3);
    else {
        const double u[3] = { u1, u2, u3 };
        const int *e[3]   = { DX1, DX2, DX3 };
        for (int d = 0; d < 27; ++d) {
            double p = 1.0 + drho;
            for (int i = 0; i < 3; ++i)
                p *= e[i][d] == 0 ? 2.0 / 3.0 - u[i] * u[i] : 0.5 * (1.0 / 3.0 + u[i] * u[i] + e[i][d] * u[i]);
            f[d] = p - WEIGTH[d];
        }
    }
}

// linear velocity u(x) = u0 + G x and density deviation d0 + dd . x, in the source spacing
struct Field {
    double u0[3];
    double G[3][3]; // G[i][j] = d u_i / d x_j
    double d0, dd[3];
    double u(int i, const double *x) const { return u0[i] + G[i][0] * x[0] + G[i][1] * x[1] + G[i][2] * x[2]; }
    double drho(const double *x) const { return d0 + dd[0] * x[0] + dd[1] * x[1] + dd[2] * x[2]; }
};

const Field traceless      = { { 0.02, -0.01, 0.015 },
                               { { 0.003, 0.004, -0.002 }, { -0.001, -0.005, 0.003 }, { 0.002, -0.003, 0.002 } },
                               0.01,
                               { 0.003, -0.002, 0.004 } };
const Field withDivergence = { { -0.01, 0.02, 0.005 },
                               { { 0.004, -0.002, 0.003 }, { 0.001, 0.002, -0.004 }, { -0.003, 0.001, 0.003 } },
                               -0.005,
                               { -0.002, 0.001, 0.003 } };

// A node of the field at x relaxed with omega: equilibrium plus the first-order
// non-equilibrium -3 w rho / omega (e e - I/3) : G.
void buildNode(Kind k, double *f, const Field &fld, double omega, const double *x)
{
    const double drho = fld.drho(x);
    equilibrium(k, f, drho, fld.u(0, x), fld.u(1, x), fld.u(2, x));
    const int *e[3] = { DX1, DX2, DX3 };
    for (int d = 0; d < 27; ++d) {
        double q = 0.0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) q += (e[i][d] * e[j][d] - (i == j ? 1.0 / 3.0 : 0.0)) * fld.G[i][j];
        f[d] -= 3.0 * WEIGTH[d] * momentDensity(k, drho) / omega * q;
    }
}

// corners in the member order TSW, TNW, TNE, TSE, BSW, BNW, BNE, BSE
const int SX[8] = { -1, -1, 1, 1, -1, -1, 1, 1 };
const int SY[8] = { -1, 1, 1, -1, -1, 1, 1, -1 };
const int SZ[8] = { 1, 1, 1, 1, -1, -1, -1, -1 };

double *member(D3Q27ICell &c, int i)
{
    double *m[8] = { c.TSW, c.TNW, c.TNE, c.TSE, c.BSW, c.BNW, c.BNE, c.BSE };
    return m[i];
}

void buildCell(Kind k, D3Q27ICell &c, const Field &fld, double omega)
{
    for (int i = 0; i < 8; ++i) {
        const double x[3] = { 0.5 * SX[i], 0.5 * SY[i], 0.5 * SZ[i] };
        buildNode(k, member(c, i), fld, omega, x);
    }
}

// Deviatoric strain read from a node's second moments with rate omega; rho scales the
// non-equilibrium (the field's density there).
struct Read {
    double drho, u[3], S[3][3];
};
Read readNode(Kind k, const double *f, double omega, double rho)
{
    Read r{};
    const int *e[3] = { DX1, DX2, DX3 };
    double mom[3] = {}, pi[3][3] = {};
    for (int d = 0; d < 27; ++d) {
        r.drho += f[d];
        for (int i = 0; i < 3; ++i) {
            mom[i] += e[i][d] * f[d];
            for (int j = 0; j < 3; ++j) pi[i][j] += e[i][d] * e[j][d] * f[d];
        }
    }
    const double rk = momentDensity(k, r.drho);
    for (int i = 0; i < 3; ++i) r.u[i] = mom[i] / rk;
    double neq[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) neq[i][j] = pi[i][j] - (i == j ? r.drho / 3.0 : 0.0) - rk * r.u[i] * r.u[j];
    const double tr = neq[0][0] + neq[1][1] + neq[2][2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.S[i][j] = -1.5 * omega / rho * (neq[i][j] - (i == j ? tr / 3.0 : 0.0));
    return r;
}

// deviatoric part of the symmetric gradient, times scale
double strain(const Field &fld, int i, int j, double scale)
{
    const double tr = fld.G[0][0] + fld.G[1][1] + fld.G[2][2];
    return scale * (0.5 * (fld.G[i][j] + fld.G[j][i]) - (i == j ? tr / 3.0 : 0.0));
}

struct Rates {
    double omegaC, omegaF;
};
// coarse viscosities 1/6 (rate 1), 0.01 and 5e-4 (rates near 2); the fine level has twice the viscosity
Rates rates(double nuC) { return { 1.0 / (3.0 * nuC + 0.5), 1.0 / (6.0 * nuC + 0.5) }; }
const double viscosities[] = { 1.0 / 6.0, 0.01, 5e-4 };

struct Offset {
    double x, y, z;
};
const Offset offsets[] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, -1, 1 }, { -1, -1, -1 } };

const double tol = 1e-13;
} // namespace

// A cell whose nodes all hold one equilibrium gives that equilibrium back in both directions.
TEST(OffsetInterp, UniformCellsComeBackUnchanged)
{
    const double drho = 0.012, u[3] = { 0.03, -0.02, 0.015 };
    for (Kind k : kinds)
        for (const Offset &o : offsets) {
            SCOPED_TRACE(::testing::Message() << name(k) << " offset " << o.x << " " << o.y << " " << o.z);
            const Rates r = rates(0.01);
            auto p        = make(k, r.omegaC, r.omegaF);
            double feq[27];
            equilibrium(k, feq, drho, u[0], u[1], u[2]);
            D3Q27ICell cell, fine;
            for (int i = 0; i < 8; ++i) std::copy(feq, feq + 27, member(cell, i));
            p->interpolateCoarseToFine(cell, fine, o.x, o.y, o.z);
            for (int i = 0; i < 8; ++i)
                for (int d = 0; d < 27; ++d)
                    EXPECT_NEAR(member(fine, i)[d], feq[d], tol) << "fine node " << i << " direction " << d;
            double coarse[27];
            p->interpolateFineToCoarse(cell, coarse, o.x, o.y, o.z);
            for (int d = 0; d < 27; ++d) EXPECT_NEAR(coarse[d], feq[d], tol) << "direction " << d;
        }
}

// The offset processors and the offset-moments processor fit one polynomial: on a cell of
// unrelated nodes, shifted or not, they give the same velocity, strain rates and fine-node
// densities to the last bit.
TEST(InterpolationFit, SameInBothProcessors)
{
    D3Q27ICell cell;
    buildCell(Kind::Compressible, cell, withDivergence, 1.3);
    for (int i = 0; i < 8; ++i)
        for (int d = 0; d < 27; ++d) member(cell, i)[d] += 1e-3 * std::sin(1.0 + 27 * i + 3.7 * d);
    for (const Offset &o : offsets) {
        SCOPED_TRACE(::testing::Message() << "offset " << o.x << " " << o.y << " " << o.z);
        CompressibleOffsetInterpolationProcessor offset(1.3, 1.6);
        CompressibleOffsetMomentsInterpolationProcessor moments(1.3, 1.6);
        offset.setOffsets(o.x, o.y, o.z);
        moments.setOffsets(o.x, o.y, o.z);
        offset.calcInterpolatedCoefficiets(cell, 1.3, 0.5);
        moments.calcInterpolatedCoefficiets(cell, 1.3, 0.5);
        for (const Offset &x : { Offset{ 0, 0, 0 }, Offset{ 0.25, -0.25, 0.25 }, Offset{ -0.4, 0.1, 0.3 } }) {
            double a[9], b[9];
            offset.calcInterpolatedVelocity(x.x, x.y, x.z, a[0], a[1], a[2]);
            moments.calcInterpolatedVelocity(x.x, x.y, x.z, b[0], b[1], b[2]);
            offset.calcInterpolatedShearStress(x.x, x.y, x.z, a[3], a[4], a[5], a[6], a[7], a[8]);
            moments.calcInterpolatedShearStress(x.x, x.y, x.z, b[3], b[4], b[5], b[6], b[7], b[8]);
            for (int i = 0; i < 9; ++i) EXPECT_EQ(a[i], b[i]) << "value " << i;
            EXPECT_NE(a[8], 0.0);
        }
        EXPECT_EQ(offset.calcPressBSW(), moments.calcPressBSW());
        EXPECT_EQ(offset.calcPressTNE(), moments.calcPressTNE());
        EXPECT_EQ(offset.calcPressTSE(), moments.calcPressTSE());
    }
}

// The forms without offsets are the forms with offsets 0, also after a cell with offsets.
TEST(OffsetInterp, FormsWithoutOffsetsUseZero)
{
    for (Kind k : kinds) {
        SCOPED_TRACE(name(k));
        const Rates r = rates(0.01);
        auto p = make(k, r.omegaC, r.omegaF), q = make(k, r.omegaC, r.omegaF);
        D3Q27ICell cell, a, b;
        buildCell(k, cell, withDivergence, r.omegaC);
        p->interpolateCoarseToFine(cell, a, 1, -1, 0);
        p->interpolateCoarseToFine(cell, a);
        q->interpolateCoarseToFine(cell, b, 0, 0, 0);
        for (int i = 0; i < 8; ++i)
            for (int d = 0; d < 27; ++d) EXPECT_EQ(member(a, i)[d], member(b, i)[d]);
        double fa[27], fb[27];
        p->interpolateFineToCoarse(cell, fa, 0, 1, 1);
        p->interpolateFineToCoarse(cell, fa);
        q->interpolateFineToCoarse(cell, fb, 0, 0, 0);
        for (int d = 0; d < 27; ++d) EXPECT_EQ(fa[d], fb[d]);
    }
}

// Linear shear across levels of different rates: the strain of a rebuilt node, read with the
// rate of its own level, is the source strain in the target's units (halved coarse to fine,
// doubled fine to coarse); velocity and density are the field's at the node.
TEST(OffsetInterp, RebuiltCarrySourceStrain)
{
    for (Kind k : kinds)
        for (const Field *fld : { &traceless, &withDivergence })
            for (double nu : viscosities)
                for (const Offset &o : offsets) {
                    SCOPED_TRACE(::testing::Message() << name(k) << (fld == &traceless ? " traceless" : " divergent")
                                                      << " nu " << nu << " offset " << o.x << " " << o.y << " " << o.z);
                    const Rates r = rates(nu);
                    auto p        = make(k, r.omegaC, r.omegaF);
                    // the density correction of the moments processor moves cells read in place
                    const bool exactDensity = k != Kind::SquarePressure || o.x != 0 || o.y != 0 || o.z != 0;

                    D3Q27ICell coarse, fine;
                    buildCell(k, coarse, *fld, r.omegaC);
                    p->interpolateCoarseToFine(coarse, fine, o.x, o.y, o.z);
                    for (int i = 0; i < 8; ++i) {
                        SCOPED_TRACE(::testing::Message() << "fine node " << i);
                        const double x[3] = { o.x + 0.25 * SX[i], o.y + 0.25 * SY[i], o.z + 0.25 * SZ[i] };
                        const Read n      = readNode(k, member(fine, i), r.omegaF, momentDensity(k, fld->drho(x)));
                        if (exactDensity) {
                            EXPECT_NEAR(n.drho, fld->drho(x), tol);
                        }
                        for (int a = 0; a < 3; ++a) {
                            EXPECT_NEAR(n.u[a], fld->u(a, x), tol);
                            for (int b = 0; b < 3; ++b)
                                EXPECT_NEAR(n.S[a][b], strain(*fld, a, b, 0.5), tol) << "S" << a << b;
                        }
                    }

                    double node[27];
                    buildCell(k, fine, *fld, r.omegaF);
                    p->interpolateFineToCoarse(fine, node, o.x, o.y, o.z);
                    const double x[3] = { o.x, o.y, o.z };
                    const Read n      = readNode(k, node, r.omegaC, momentDensity(k, fld->drho(x)));
                    if (exactDensity) {
                        EXPECT_NEAR(n.drho, fld->drho(x), tol);
                    }
                    for (int a = 0; a < 3; ++a) {
                        EXPECT_NEAR(n.u[a], fld->u(a, x), tol);
                        for (int b = 0; b < 3; ++b)
                            EXPECT_NEAR(n.S[a][b], strain(*fld, a, b, 2.0), tol) << "S" << a << b;
                    }
                }
}

// Cells read in place get the density correction of the moments processor, of second order
// in the gradients; a substitute cell (offsets) gets none.
TEST(OffsetInterp, SquarePressureOnlyInPlace)
{
    const Rates r = rates(0.01);
    CompressibleOffsetSquarePressureInterpolationProcessor p(r.omegaC, r.omegaF);
    D3Q27ICell coarse, fine;
    buildCell(Kind::SquarePressure, coarse, traceless, r.omegaC);
    p.interpolateCoarseToFine(coarse, fine);
    const double *G = &traceless.G[0][0];
    for (int i = 0; i < 8; ++i) {
        const double x[3] = { 0.25 * SX[i], 0.25 * SY[i], 0.25 * SZ[i] };
        double drho       = 0.0;
        for (int d = 0; d < 27; ++d) drho += member(fine, i)[d];
        const double rho = 1.0 + traceless.drho(x);
        const double corr =
            0.1875 * rho *
            (-3.0 * (G[0] * G[0] + G[4] * G[4] + G[8] * G[8]) - 6.0 * (G[1] * G[3] + G[2] * G[6] + G[5] * G[7]));
        EXPECT_NEAR(drho, traceless.drho(x) + corr, tol);
        EXPECT_NE(corr, 0.0);
    }
}

namespace
{
//! trace of the second-order non-equilibrium of a node (the bulk part)
double bulkNonEquilibrium(const double *f)
{
    const int *e[3] = { DX1, DX2, DX3 };
    double drho = 0.0, mom[3] = {}, trace = 0.0;
    for (int d = 0; d < 27; ++d) {
        drho += f[d];
        for (int i = 0; i < 3; ++i) {
            mom[i] += e[i][d] * f[d];
            trace += e[i][d] * e[i][d] * f[d];
        }
    }
    const double rho = 1.0 + drho;
    return trace - drho - (mom[0] * mom[0] + mom[1] * mom[1] + mom[2] * mom[2]) / rho;
}

struct BulkRateCase {
    const char *name;
    bool bulkToLevelRate;
    double nuC;
};

class BulkRate : public ::testing::TestWithParam<BulkRateCase>
{};
} // namespace

// The trace of a rebuilt node's second moments carries the field's divergence relaxed with the
// bulk rate: 1 unless the prototype was told to take the level rates, which its clones keep when
// their level rates change later. Gradients in the target's units: halved coarse to fine,
// doubled fine to coarse.
TEST_P(BulkRate, TraceRelaxes)
{
    const BulkRateCase c = GetParam();
    const Rates r        = rates(c.nuC);
    CompressibleOffsetSquarePressureInterpolationProcessor prototype(r.omegaC, r.omegaF);
    prototype.setBulkOmegaToOmega(c.bulkToLevelRate);
    InterpolationProcessorPtr p = prototype.clone();
    p->setOmegas(1.3, 1.1); // the bulk rates stay those of the clone's making
    p->setOmegas(r.omegaC, r.omegaF);
    const double bulkC = c.bulkToLevelRate ? r.omegaC : 1.0;
    const double bulkF = c.bulkToLevelRate ? r.omegaF : 1.0;
    const Field &fld   = withDivergence;
    const double div   = fld.G[0][0] + fld.G[1][1] + fld.G[2][2];
    ASSERT_NE(div, 0.0);

    // an offset cell: no density correction
    const Offset o = { 1, 0, 0 };
    D3Q27ICell coarse, fine;
    buildCell(Kind::SquarePressure, coarse, fld, r.omegaC);
    p->interpolateCoarseToFine(coarse, fine, o.x, o.y, o.z);
    for (int i = 0; i < 8; ++i) {
        const double x[3] = { o.x + 0.25 * SX[i], o.y + 0.25 * SY[i], o.z + 0.25 * SZ[i] };
        const double rho  = 1.0 + fld.drho(x);
        EXPECT_NEAR(bulkNonEquilibrium(member(fine, i)), -(2.0 / 3.0) * 0.5 * rho / bulkF * div, tol)
            << "fine node " << i;
    }

    double node[27];
    buildCell(Kind::SquarePressure, fine, fld, r.omegaF);
    p->interpolateFineToCoarse(fine, node, o.x, o.y, o.z);
    const double x[3] = { o.x, o.y, o.z };
    EXPECT_NEAR(bulkNonEquilibrium(node), -(2.0 / 3.0) * 2.0 * (1.0 + fld.drho(x)) / bulkC * div, tol);
}

INSTANTIATE_TEST_SUITE_P(Rates, BulkRate,
                         ::testing::Values(BulkRateCase{ "RateOne", false, 0.01 },
                                           BulkRateCase{ "RateOneAtRateOne", false, 1.0 / 6.0 },
                                           BulkRateCase{ "LevelRates", true, 0.01 },
                                           BulkRateCase{ "LevelRatesNearTwo", true, 5e-4 }),
                         [](const ::testing::TestParamInfo<BulkRateCase> &i) { return i.param.name; });

// interpolate8to1 applies the processor's offsets; a fresh processor has offsets 0.
TEST(InterpHelper, FreshProcessorZeroOffsets)
{
    for (Kind k : kinds) {
        SCOPED_TRACE(name(k));
        const Rates r = rates(0.01);
        D3Q27ICell cell;
        buildCell(k, cell, withDivergence, r.omegaF);
        auto fresh = make(k, r.omegaC, r.omegaF), zeroed = make(k, r.omegaC, r.omegaF);
        zeroed->setOffsets(0.0, 0.0, 0.0);
        double a[27], b[27];
        InterpolationHelper(fresh).interpolate8to1(cell, a, 0.1, 0.2, 0.3, r.omegaF);
        InterpolationHelper(zeroed).interpolate8to1(cell, b, 0.0, 0.0, 0.0, r.omegaF);
        for (int d = 0; d < 27; ++d) EXPECT_EQ(a[d], b[d]) << "direction " << d;
    }
}

// Velocity and strain rates at a point of the cell, unshifted whatever offsets were used before.
TEST(InterpHelper, VelocityAndStrainAtAPoint)
{
    for (Kind k : kinds) {
        SCOPED_TRACE(name(k));
        const Rates r = rates(0.01);
        D3Q27ICell cell, fine;
        buildCell(k, cell, withDivergence, r.omegaC);
        auto p = make(k, r.omegaC, r.omegaF);
        p->interpolateCoarseToFine(cell, fine, 1, 1, 0);
        InterpolationHelper h(p);
        for (const Offset &q : { Offset{ 0, 0, 0 }, Offset{ 0.3, -0.2, 0.5 } }) {
            const double x[3] = { q.x, q.y, q.z };
            double v[3], t[6];
            h.interpolate8to1WithVelocityWithShearStress(cell, q.x, q.y, q.z, r.omegaC, v[0], v[1], v[2], t[0], t[1],
                                                         t[2], t[3], t[4], t[5]);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(v[i], withDivergence.u(i, x), tol);
                EXPECT_NEAR(t[i], withDivergence.G[i][i], tol);
            }
            const double(*G)[3] = withDivergence.G;
            EXPECT_NEAR(t[3], 0.5 * (G[0][1] + G[1][0]), tol);
            EXPECT_NEAR(t[4], 0.5 * (G[0][2] + G[2][0]), tol);
            EXPECT_NEAR(t[5], 0.5 * (G[1][2] + G[2][1]), tol);
            double w[3];
            h.interpolate8to1WithVelocity(cell, q.x, q.y, q.z, r.omegaC, w[0], w[1], w[2]);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(w[i], v[i]);
        }
    }
}
