#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#include <random>

#include <gtest/gtest.h>

#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/D3Q27CentralMoments.h"
#include "LBM/D3Q27System.h"

using namespace D3Q27System;
using Processor = CompressibleOffsetMomentsInterpolationProcessor;

namespace
{
// Velocity components of the form p0 + px x + ... + pxyz xyz and a linear density
// deviation, in the coordinates of the source cell (corners at +-1/2).
struct Field {
    // per component: 0, x, y, z, xx, yy, zz, xy, xz, yz, xyz
    double p[3][11];
    double d0, dx, dy, dz;

    double u(int i, double x, double y, double z) const
    {
        const double *c = p[i];
        return c[0] + c[1] * x + c[2] * y + c[3] * z + c[4] * x * x + c[5] * y * y + c[6] * z * z + c[7] * x * y +
               c[8] * x * z + c[9] * y * z + c[10] * x * y * z;
    }
    // d u_i / d x_j
    double du(int i, int j, double x, double y, double z) const
    {
        const double *c = p[i];
        switch (j) {
            case 0: return c[1] + 2 * c[4] * x + c[7] * y + c[8] * z + c[10] * y * z;
            case 1: return c[2] + 2 * c[5] * y + c[7] * x + c[9] * z + c[10] * x * z;
            default: return c[3] + 2 * c[6] * z + c[8] * x + c[9] * y + c[10] * x * y;
        }
    }
    double drho(double x, double y, double z) const { return d0 + dx * x + dy * y + dz * z; }
};

const Field linearField = { { { 0.02, 0.004, -0.003, 0.002, 0, 0, 0, 0, 0, 0, 0 },
                              { -0.01, 0.001, 0.005, -0.002, 0, 0, 0, 0, 0, 0, 0 },
                              { 0.015, -0.003, 0.002, 0.004, 0, 0, 0, 0, 0, 0, 0 } },
                            0.012,
                            0.004,
                            -0.002,
                            0.003 };

const Field quadraticField = { { { 0.02, 0.004, -0.003, 0.002, 0.002, -0.001, 0.0015, 0.001, -0.002, 0.0025, 0.003 },
                                 { -0.01, 0.001, 0.005, -0.002, -0.0015, 0.002, 0.001, -0.001, 0.0015, -0.002, -0.002 },
                                 { 0.015, -0.003, 0.002, 0.004, 0.001, 0.0025, -0.002, 0.002, 0.001, 0.0015, 0.001 } },
                               0.012,
                               0.004,
                               -0.002,
                               0.003 };

// a steep density gradient under a linear velocity field
const Field steepDensityField = { { { 0.03, 0.006, -0.004, 0.002, 0, 0, 0, 0, 0, 0, 0 },
                                    { -0.02, 0.002, 0.005, -0.003, 0, 0, 0, 0, 0, 0, 0 },
                                    { 0.01, -0.004, 0.003, 0.005, 0, 0, 0, 0, 0, 0, 0 } },
                                  -0.02,
                                  0.06,
                                  -0.04,
                                  0.05 };

// density 1 everywhere: the moments read back without a density factor
const Field unitDensityField = { { { 0.02, 0.004, -0.003, 0.002, 0, 0, 0, 0, 0, 0, 0 },
                                   { -0.01, 0.001, 0.005, -0.002, 0, 0, 0, 0, 0, 0, 0 },
                                   { 0.015, -0.003, 0.002, 0.004, 0, 0, 0, 0, 0, 0, 0 } },
                                 0.0,
                                 0.0,
                                 0.0,
                                 0.0 };

const double nu     = 0.01;
const double omegaC = 1.0 / (3.0 * nu + 0.5);
const double omegaF = 1.0 / (3.0 * nu * 2.0 + 0.5);
const double bulkNu = 0.05;

Processor configured()
{
    Processor p;
    p.setBulkViscosity(nu, bulkNu);
    p.setOmegas(omegaC, omegaF);
    return p;
}

// corner signs in member order
const int SX[8] = { -1, -1, 1, 1, -1, -1, 1, 1 };
const int SY[8] = { -1, 1, 1, -1, -1, 1, 1, -1 };
const int SZ[8] = { 1, 1, 1, 1, -1, -1, -1, -1 };

double *member(D3Q27ICell &c, int i)
{
    double *m[8] = { c.TSW, c.TNW, c.TNE, c.TSE, c.BSW, c.BNW, c.BNE, c.BSE };
    return m[i];
}

// density, velocity and central second moments of a node, from the raw sums
struct NodeMoments {
    double drho, u[3], c[3][3];
};
NodeMoments moments(const double *f)
{
    NodeMoments m{};
    const int *e[3] = { DX1, DX2, DX3 };
    double mom[3] = {}, pi[3][3] = {};
    for (int d = 0; d < 27; ++d) {
        m.drho += f[d];
        for (int i = 0; i < 3; ++i) {
            mom[i] += e[i][d] * f[d];
            for (int j = 0; j < 3; ++j) pi[i][j] += e[i][d] * e[j][d] * f[d];
        }
    }
    const double rho = 1.0 + m.drho;
    for (int i = 0; i < 3; ++i) m.u[i] = mom[i] / rho;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.c[i][j] = pi[i][j] - rho * m.u[i] * m.u[j];
    return m;
}

// Node with the field's density and velocity at (x, y, z) and the central second moments of
// its velocity gradients relaxed with omega, -rho/(3 omega) (du_i/dx_j + du_j/dx_i); the trace
// carries the bulk part of a rate beta.
void buildNode(double *f, const Field &fld, double omega, double x, double y, double z, double beta = 0.2)
{
    const double drho = fld.drho(x, y, z), rho = 1.0 + drho;
    calcCompFeq(f, drho, fld.u(0, x, y, z), fld.u(1, x, y, z), fld.u(2, x, y, z));
    auto g              = [&](int i, int j) { return fld.du(i, j, x, y, z); };
    const double s      = -rho / (3.0 * omega);
    const NodeMoments m = moments(f);
    // moves that keep density and momentum and change one central moment each
    const double dxy = (s * (g(0, 1) + g(1, 0)) - m.c[0][1]) / 4.0;
    f[NE] += dxy, f[SW] += dxy, f[SE] -= dxy, f[NW] -= dxy;
    const double dyz = (s * (g(1, 2) + g(2, 1)) - m.c[1][2]) / 4.0;
    f[TN] += dyz, f[BS] += dyz, f[BN] -= dyz, f[TS] -= dyz;
    const double dxz = (s * (g(0, 2) + g(2, 0)) - m.c[0][2]) / 4.0;
    f[TE] += dxz, f[BW] += dxz, f[BE] -= dxz, f[TW] -= dxz;
    const double a  = 2.0 * s * (g(0, 0) - g(1, 1)) - (m.c[0][0] - m.c[1][1]);
    const double b  = 2.0 * s * (g(0, 0) - g(2, 2)) - (m.c[0][0] - m.c[2][2]);
    const double e1 = (a + b) / 6.0, e2 = e1 - a / 2.0, e3 = e1 - b / 2.0;
    f[E] += e1, f[W] += e1, f[N] += e2, f[S] += e2, f[T] += e3, f[B] += e3;
    // the trace, on the rest population to keep the density: +2 rho/(3 beta) div on the six faces
    const double t = -2.0 * rho / (3.0 * beta) * (g(0, 0) + g(1, 1) + g(2, 2)) / 6.0;
    for (int d : { E, W, N, S, T, B }) f[d] += t;
    f[ZERO] -= 6.0 * t;
}

void buildCell(D3Q27ICell &c, const Field &fld, double omega)
{
    for (int i = 0; i < 8; ++i) buildNode(member(c, i), fld, omega, 0.5 * SX[i], 0.5 * SY[i], 0.5 * SZ[i]);
}

const double tol = 1e-14;

// The central moments of orders other than two, in the form of stored deviations (the raw
// moments of the weights taken off): drho, the fourth and sixth order of an isotropic state, 0.
void expectHigherMoments(const double *f, const NodeMoments &m)
{
    const int *e[3] = { DX1, DX2, DX3 };
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c) {
                if (a + b + c == 2) // checked against the gradients
                    continue;
                const int order[3] = { a, b, c };
                double central = 0.0, weights = 0.0;
                for (int d = 0; d < 27; ++d) {
                    double pc = 1.0, pw = 1.0;
                    for (int i = 0; i < 3; ++i)
                        for (int n = 0; n < order[i]; ++n) {
                            pc *= e[i][d] - m.u[i];
                            pw *= e[i][d];
                        }
                    central += (f[d] + WEIGTH[d]) * pc;
                    weights += WEIGTH[d] * pw;
                }
                const int evens = (a == 2) + (b == 2) + (c == 2);
                double want     = 0.0;
                if (a + b + c == 0)
                    want = m.drho;
                else if (a != 1 && b != 1 && c != 1 && evens == 2)
                    want = m.drho / 9.0;
                else if (evens == 3)
                    want = m.drho / 27.0;
                EXPECT_NEAR(central - weights, want, tol) << "moment " << a << b << c;
            }
}

// bulk rate of a level with shear rate omega, for the bulk viscosity bulkNu over nu
double bulkRate(double omega, double bulk = bulkNu)
{
    return 1.0 / (4.5 * bulk * (1.0 / omega - 0.5) / (3.0 * nu) + 0.5);
}

// trace non-equilibrium over rho that buildNode gives a corner of the source cell (rate beta)
double cornerTrace(const Field &fld, int i, double beta = 0.2)
{
    const double x = 0.5 * SX[i], y = 0.5 * SY[i], z = 0.5 * SZ[i];
    return -2.0 / (3.0 * beta) * (fld.du(0, 0, x, y, z) + fld.du(1, 1, x, y, z) + fld.du(2, 2, x, y, z));
}

// the corner values interpolated trilinearly at P of the source cell and moved by the offsets to
// first order, as the density
double interpolatedTrace(const Field &fld, double px, double py, double pz, double ox, double oy, double oz)
{
    double t = 0.0, g[3] = {};
    for (int i = 0; i < 8; ++i) {
        const double wx = 0.5 + SX[i] * px, wy = 0.5 + SY[i] * py, wz = 0.5 + SZ[i] * pz, c = cornerTrace(fld, i);
        t += wx * wy * wz * c;
        g[0] += SX[i] * wy * wz * c;
        g[1] += wx * SY[i] * wz * c;
        g[2] += wx * wy * SZ[i] * c;
    }
    return t + ox * g[0] + oy * g[1] + oz * g[2];
}

// The node holds the field's state at (x, y, z) of the source cell, its gradients taken in
// the target spacing (divided by scale, source over target spacing), relaxed with omega
// (shear), and the trace non-equilibrium traceNeq (over rho).
void expectNode(const double *f, const Field &fld, double x, double y, double z, double scale, double omega,
                double traceNeq)
{
    const NodeMoments m = moments(f);
    expectHigherMoments(f, m);
    EXPECT_NEAR(m.drho, fld.drho(x, y, z), tol);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m.u[i], fld.u(i, x, y, z), tol) << "u" << i;

    double D[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) D[i][j] = fld.du(i, j, x, y, z) / scale;
    const double rho = 1.0 + m.drho, s = -rho / (3.0 * omega);
    EXPECT_NEAR(m.c[0][1], s * (D[0][1] + D[1][0]), tol);
    EXPECT_NEAR(m.c[0][2], s * (D[0][2] + D[2][0]), tol);
    EXPECT_NEAR(m.c[1][2], s * (D[1][2] + D[2][1]), tol);
    EXPECT_NEAR(m.c[0][0] - m.c[1][1], 2.0 * s * (D[0][0] - D[1][1]), tol);
    EXPECT_NEAR(m.c[0][0] - m.c[2][2], 2.0 * s * (D[0][0] - D[2][2]), tol);
    EXPECT_NEAR(m.c[0][0] + m.c[1][1] + m.c[2][2], m.drho + rho * traceNeq, tol);
}

// source spacing over target spacing
const double toFine = 2.0, toCoarse = 0.5;

struct Offset {
    double x, y, z;
};
const Offset offsets[] = { { 0, 0, 0 },  { 1, 0, 0 },  { 0, -1, 0 },  { 0, 0, 1 },
                           { -1, 1, 0 }, { 1, -1, 1 }, { -1, -1, -1 } };
} // namespace

// Fields the polynomials hold exactly come out exactly at the fine nodes, also from a
// substitute cell (the offsets give the wanted cell's centre in the cell that was read).
TEST(InterpProcessor, CoarseToFinePolynomials)
{
    for (const Field *fld : { &linearField, &steepDensityField, &quadraticField }) {
        for (const Offset &o : offsets) {
            SCOPED_TRACE(::testing::Message() << (fld == &quadraticField ? "quadratic"
                                                  : fld == &linearField  ? "linear"
                                                                         : "steep density")
                                              << " offset " << o.x << " " << o.y << " " << o.z);
            Processor p = configured();
            D3Q27ICell coarse, fine;
            buildCell(coarse, *fld, omegaC);
            p.interpolateCoarseToFine(coarse, fine, o.x, o.y, o.z);
            for (int i = 0; i < 8; ++i) {
                SCOPED_TRACE(i);
                const double trace = interpolatedTrace(*fld, 0.25 * SX[i], 0.25 * SY[i], 0.25 * SZ[i], o.x, o.y, o.z) *
                                     0.5 * bulkRate(omegaC) / bulkRate(omegaF);
                expectNode(member(fine, i), *fld, o.x + 0.25 * SX[i], o.y + 0.25 * SY[i], o.z + 0.25 * SZ[i], toFine,
                           omegaF, trace);
            }

            // the fitted polynomials anywhere in the wanted cell
            for (const Offset &q : { Offset{ 0.3, -0.2, 0.1 }, Offset{ -0.5, 0.5, 0.5 } }) {
                double v[3], tau[6];
                p.calcInterpolatedVelocity(q.x, q.y, q.z, v[0], v[1], v[2]);
                p.calcInterpolatedShearStress(q.x, q.y, q.z, tau[0], tau[1], tau[2], tau[3], tau[4], tau[5]);
                const double x = q.x + o.x, y = q.y + o.y, z = q.z + o.z;
                for (int i = 0; i < 3; ++i) {
                    EXPECT_NEAR(v[i], fld->u(i, x, y, z), tol);
                    EXPECT_NEAR(tau[i], fld->du(i, i, x, y, z), tol);
                }
                EXPECT_NEAR(tau[3], 0.5 * (fld->du(0, 1, x, y, z) + fld->du(1, 0, x, y, z)), tol);
                EXPECT_NEAR(tau[4], 0.5 * (fld->du(0, 2, x, y, z) + fld->du(2, 0, x, y, z)), tol);
                EXPECT_NEAR(tau[5], 0.5 * (fld->du(1, 2, x, y, z) + fld->du(2, 1, x, y, z)), tol);
            }
        }
    }
}

TEST(InterpProcessor, FineToCoarsePolynomials)
{
    for (const Field *fld : { &linearField, &steepDensityField, &quadraticField }) {
        for (const Offset &o : offsets) {
            SCOPED_TRACE(::testing::Message() << (fld == &quadraticField ? "quadratic"
                                                  : fld == &linearField  ? "linear"
                                                                         : "steep density")
                                              << " offset " << o.x << " " << o.y << " " << o.z);
            Processor p = configured();
            D3Q27ICell fine;
            double coarse[27];
            buildCell(fine, *fld, omegaF);
            p.interpolateFineToCoarse(fine, coarse, o.x, o.y, o.z);
            const double trace =
                interpolatedTrace(*fld, 0, 0, 0, o.x, o.y, o.z) * 2.0 * bulkRate(omegaF) / bulkRate(omegaC);
            expectNode(coarse, *fld, o.x, o.y, o.z, toCoarse, omegaC, trace);
        }
    }
}

// At density 1 the moments of a rebuilt node read back as the halved (fine) and doubled
// (coarse) gradients.
TEST(InterpProcessor, RebuiltHalvedDoubledGradients)
{
    const Field &fld = unitDensityField;
    Processor p      = configured();
    auto expectRead  = [&](const double *f, double omega, double scale, double x, double y, double z) {
        double d, v[3], k[5];
        p.calcMoments(f, omega, d, v[0], v[1], v[2], k[0], k[1], k[2], k[3], k[4]);
        auto g = [&](int i, int j) { return fld.du(i, j, x, y, z) / scale; };
        EXPECT_NEAR(d, 0.0, tol);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], fld.u(i, x, y, z), tol);
        EXPECT_NEAR(k[0], g(0, 1) + g(1, 0), 1e-13);
        EXPECT_NEAR(k[1], g(1, 2) + g(2, 1), 1e-13);
        EXPECT_NEAR(k[2], g(0, 2) + g(2, 0), 1e-13);
        EXPECT_NEAR(k[3], g(0, 0) - g(1, 1), 1e-13);
        EXPECT_NEAR(k[4], g(0, 0) - g(2, 2), 1e-13);
    };

    D3Q27ICell coarse, fine;
    buildCell(coarse, fld, omegaC);
    p.interpolateCoarseToFine(coarse, fine);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        expectRead(member(fine, i), omegaF, toFine, 0.25 * SX[i], 0.25 * SY[i], 0.25 * SZ[i]);
    }

    double node[27];
    buildCell(fine, fld, omegaF);
    p.interpolateFineToCoarse(fine, node, 1, 0, -1);
    expectRead(node, omegaC, toCoarse, 1, 0, -1);
}

TEST(InterpProcessor, RestCellGivesZeros)
{
    Processor p = configured();
    D3Q27ICell cell{}, fine;
    double coarse[27];
    for (int i = 0; i < 8; ++i) std::fill_n(member(fine, i), 27, 1.0);
    std::fill_n(coarse, 27, 1.0);
    p.interpolateCoarseToFine(cell, fine, 1, -1, 0);
    p.interpolateFineToCoarse(cell, coarse, 0, 1, 1);
    for (int i = 0; i < 8; ++i)
        for (int d = 0; d < 27; ++d) EXPECT_EQ(member(fine, i)[d], 0.0) << i << " " << d;
    for (int d = 0; d < 27; ++d) EXPECT_EQ(coarse[d], 0.0) << d;
}

// Eight equal corners: every fine node gets their density and velocity with isotropic
// second moments, whatever the corners' own shear parts; the trace keeps their trace
// non-equilibrium, rescaled.
TEST(InterpProcessor, EqualCornersGiveNoStress)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> noise(-1e-3, 1e-3);
    double node[27];
    calcCompFeq(node, 0.02, 0.03, -0.01, 0.02);
    for (double &v : node) v += noise(gen);
    D3Q27ICell coarse, fine;
    for (int i = 0; i < 8; ++i) std::copy(node, node + 27, member(coarse, i));
    const NodeMoments src = moments(node);

    const double rho      = 1.0 + src.drho;
    const double srcTrace = (src.c[0][0] + src.c[1][1] + src.c[2][2] - src.drho) / rho;
    const double trace    = srcTrace * 0.5 * bulkRate(omegaC) / bulkRate(omegaF);

    Processor p = configured();
    p.interpolateCoarseToFine(coarse, fine);
    for (int i = 0; i < 8; ++i) {
        const NodeMoments m = moments(member(fine, i));
        EXPECT_NEAR(m.drho, src.drho, tol);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(m.u[a], src.u[a], tol);
            for (int b = 0; b < 3; ++b)
                EXPECT_NEAR(m.c[a][b], a == b ? (src.drho + rho * trace) / 3.0 : 0.0, tol) << a << b;
        }
    }
}

// The variants without offsets equal those with zero offsets, also after a call with
// offsets on another cell (every call sets its working state anew).
TEST(InterpProcessor, ZeroOffsetsEqualNoOffsets)
{
    Processor p = configured(), fresh = configured();
    D3Q27ICell coarse, other, fineA, fineB;
    double a[27], b[27];
    buildCell(coarse, quadraticField, omegaC);
    buildCell(other, linearField, omegaC);

    p.interpolateCoarseToFine(other, fineA, 1, 1, -1);
    p.interpolateCoarseToFine(coarse, fineA);
    fresh.interpolateCoarseToFine(coarse, fineB, 0, 0, 0);
    p.interpolateFineToCoarse(other, a, -1, 0, 1);
    p.interpolateFineToCoarse(coarse, a);
    fresh.interpolateFineToCoarse(coarse, b, 0, 0, 0);
    for (int i = 0; i < 8; ++i)
        for (int d = 0; d < 27; ++d) EXPECT_EQ(member(fineA, i)[d], member(fineB, i)[d]);
    for (int d = 0; d < 27; ++d) EXPECT_EQ(a[d], b[d]);
}

namespace
{
// two processors give the same outputs on the same cells
::testing::AssertionResult sameOutputs(InterpolationProcessor &p, InterpolationProcessor &q)
{
    D3Q27ICell cell, fp, fq;
    double cp[27], cq[27];
    buildCell(cell, linearField, omegaC);
    p.interpolateCoarseToFine(cell, fp, 1, 0, 0);
    q.interpolateCoarseToFine(cell, fq, 1, 0, 0);
    p.interpolateFineToCoarse(cell, cp, 0, -1, 0);
    q.interpolateFineToCoarse(cell, cq, 0, -1, 0);
    for (int i = 0; i < 8; ++i)
        for (int d = 0; d < 27; ++d)
            if (member(fp, i)[d] != member(fq, i)[d])
                return ::testing::AssertionFailure() << "fine node " << i << " dir " << d;
    for (int d = 0; d < 27; ++d)
        if (cp[d] != cq[d]) return ::testing::AssertionFailure() << "coarse node dir " << d;
    return ::testing::AssertionSuccess();
}

// the fine nodes and the coarse node show the given shear rates and bulk rates bC, bF
void expectRates(InterpolationProcessor &p, double oC, double oF, double bC, double bF)
{
    D3Q27ICell coarse, fine;
    double node[27];
    const double trace = cornerTrace(linearField, 0); // constant divergence
    buildCell(coarse, linearField, oC);
    p.interpolateCoarseToFine(coarse, fine);
    expectNode(fine.TNE, linearField, 0.25, 0.25, 0.25, toFine, oF, trace * 0.5 * bC / bF);
    buildCell(fine, linearField, oF);
    p.interpolateFineToCoarse(fine, node);
    expectNode(node, linearField, 0, 0, 0, toCoarse, oC, trace * 2.0 * bF / bC);
}
} // namespace

// The trace of the rebuilt second moments carries the source's own trace non-equilibrium, rescaled
// by the spacing ratio and the bulk rates, never the fitted divergence over the bulk rate (the
// program's 3700 nu gives bulk rates near 1e-3, which would turn the divergence, round-off in a
// nearly incompressible flow, into a thousandfold non-equilibrium part).
TEST(InterpProcessor, TraceCarriesAnyBulkNonEq)
{
    Processor plain(omegaC, omegaF);
    expectRates(plain, omegaC, omegaF, 1.0, 1.0);
    for (double bulk : { 0.0, nu, 10.0 * nu, 3700.0 * nu }) {
        SCOPED_TRACE(bulk);
        Processor p;
        p.setBulkViscosity(nu, bulk);
        p.setOmegas(omegaC, omegaF);
        const double bC = bulk == 0.0 ? 1.0 : bulkRate(omegaC, bulk), bF = bulk == 0.0 ? 1.0 : bulkRate(omegaF, bulk);
        expectRates(p, omegaC, omegaF, bC, bF);
        InterpolationProcessorPtr c = p.clone();
        EXPECT_TRUE(sameOutputs(*c, p));

        // a divergent velocity field whose corners carry no trace non-equilibrium gives none
        D3Q27ICell cell, fine;
        double node[27];
        for (int i = 0; i < 8; ++i)
            buildNode(member(cell, i), linearField, omegaC, 0.5 * SX[i], 0.5 * SY[i], 0.5 * SZ[i], 1e300);
        p.interpolateCoarseToFine(cell, fine);
        p.interpolateFineToCoarse(cell, node);
        for (const double *f : { (const double *)fine.TSW, (const double *)fine.BNE, (const double *)node }) {
            const NodeMoments m = moments(f);
            EXPECT_NEAR(m.c[0][0] + m.c[1][1] + m.c[2][2], m.drho, tol);
        }
    }
}

// The stored velocity lacks half a step of the body force, F dt / 2, and dt halves from a level to
// the next: a coarse cell lacking the coarse level's half step gives fine nodes lacking the fine
// level's, and back, also from a substitute cell and from a clone; second moments as without force.
TEST(InterpProcessor, VelocityLacksTargetHalfForce)
{
    const double hC[3] = { 4e-4, -2e-4, 1e-4 }, hF[3] = { 2e-4, -1e-4, 0.5e-4 };
    auto lacking = [](const double h[3]) {
        Field g = quadraticField;
        for (int i = 0; i < 3; ++i) g.p[i][0] -= h[i];
        return g;
    };
    const Field coarseField = lacking(hC), fineField = lacking(hF);
    Processor proto = configured();
    proto.setHalfStepForce(hC, hF);
    InterpolationProcessorPtr clone = proto.clone();
    for (InterpolationProcessor *p : { (InterpolationProcessor *)&proto, clone.get() }) {
        for (const Offset &o : { offsets[0], offsets[5] }) {
            SCOPED_TRACE(::testing::Message()
                         << (p == &proto ? "prototype" : "clone") << " offset " << o.x << " " << o.y << " " << o.z);
            D3Q27ICell coarse, fine;
            buildCell(coarse, coarseField, omegaC);
            p->interpolateCoarseToFine(coarse, fine, o.x, o.y, o.z);
            for (int i = 0; i < 8; ++i) {
                SCOPED_TRACE(i);
                const double trace =
                    interpolatedTrace(quadraticField, 0.25 * SX[i], 0.25 * SY[i], 0.25 * SZ[i], o.x, o.y, o.z) * 0.5 *
                    bulkRate(omegaC) / bulkRate(omegaF);
                expectNode(member(fine, i), fineField, o.x + 0.25 * SX[i], o.y + 0.25 * SY[i], o.z + 0.25 * SZ[i],
                           toFine, omegaF, trace);
            }
            double node[27];
            buildCell(fine, fineField, omegaF);
            p->interpolateFineToCoarse(fine, node, o.x, o.y, o.z);
            const double trace =
                interpolatedTrace(quadraticField, 0, 0, 0, o.x, o.y, o.z) * 2.0 * bulkRate(omegaF) / bulkRate(omegaC);
            expectNode(node, coarseField, o.x, o.y, o.z, toCoarse, omegaC, trace);
        }
    }
}

namespace
{
// central third-order moments xyy, xzz, xxy, yzz, xxz, yyz, xyz of a node about velocity w
void thirdMoments(const double *f, const double w[3], double q[7])
{
    for (int i = 0; i < 7; ++i) q[i] = 0.0;
    for (int d = 0; d < 27; ++d) {
        const double fd = f[d] + WEIGTH[d];
        const double X = DX1[d] - w[0], Y = DX2[d] - w[1], Z = DX3[d] - w[2];
        const double m[7] = { X * Y * Y, X * Z * Z, X * X * Y, Y * Z * Z, X * X * Z, Y * Y * Z, X * Y * Z };
        for (int i = 0; i < 7; ++i) q[i] += fd * m[i];
    }
}

// adds third-order central moments t about velocity w, leaving the lower moments about w as they are
void addThird(double *f, const double w[3], const D3Q27CentralMoments::ThirdOrder &t)
{
    double with[27], without[27];
    D3Q27CentralMoments::toDistributions(with, 0.0, w[0], w[1], w[2], 0, 0, 0, 0, 0, 0, &t);
    D3Q27CentralMoments::toDistributions(without, 0.0, w[0], w[1], w[2], 0, 0, 0, 0, 0, 0);
    for (int d = 0; d < 27; ++d) f[d] += with[d] - without[d];
}

// trilinear corner value at P, moved by the offsets to first order
double atPoint(const double v[8], double px, double py, double pz, const Offset &o)
{
    double t = 0.0, g[3] = {};
    for (int i = 0; i < 8; ++i) {
        const double wx = 0.5 + SX[i] * px, wy = 0.5 + SY[i] * py, wz = 0.5 + SZ[i] * pz;
        t += wx * wy * wz * v[i];
        g[0] += SX[i] * wy * wz * v[i];
        g[1] += wx * SY[i] * wz * v[i];
        g[2] += wx * wy * SZ[i] * v[i];
    }
    return t + o.x * g[0] + o.y * g[1] + o.z * g[2];
}
} // namespace

// Given the kernel's third-order rates (sums of the pairs (xyy, xzz), (xxy, yzz), (xxz, yyz),
// their differences, xyz) a rebuilt node carries the source corners' third-order central moments
// about the flow velocity, interpolated like the density, the sums, differences and xyz rescaled by
// the spacing ratio times the source's over the target's rate; with a half-step force too (the
// moments taken about each level's flow velocity). Without the rates the third order stays at
// equilibrium (the tests above).
TEST(InterpProcessor, ThirdOrderCarriesNonEq)
{
    const double rC[3] = { 1.2, 0.46, 0.9 }, rF[3] = { 1.5, 0.75, 1.1 };
    const double noForce[3] = { 0, 0, 0 }, hC[3] = { 4e-4, -2e-4, 1e-4 }, hF[3] = { 2e-4, -1e-4, 0.5e-4 };
    for (bool forced : { false, true })
        for (const Offset &o : { offsets[0], offsets[5] }) {
            SCOPED_TRACE(::testing::Message()
                         << (forced ? "forced" : "unforced") << " offset " << o.x << " " << o.y << " " << o.z);
            Processor p = configured();
            p.setHalfStepForce(forced ? hC : noForce, forced ? hF : noForce);
            p.setThirdOrderRates(rC, rF);
            InterpolationProcessorPtr clone = p.clone();
            for (int toFine = 1; toFine >= 0; --toFine) {
                const double *hs = forced ? (toFine ? hC : hF) : noForce, *ht = forced ? (toFine ? hF : hC) : noForce;
                const double *rs = toFine ? rC : rF, *rt = toFine ? rF : rC, s = toFine ? 0.5 : 2.0;
                D3Q27ICell cell;
                buildCell(cell, linearField, toFine ? omegaC : omegaF);
                double corner[7][8];
                for (int i = 0; i < 8; ++i) {
                    double *f           = member(cell, i);
                    const NodeMoments m = moments(f);
                    const double w[3]   = { m.u[0] + hs[0], m.u[1] + hs[1], m.u[2] + hs[2] };
                    D3Q27CentralMoments::ThirdOrder t;
                    t.xyy = 3e-5 * (1 + 0.1 * i), t.xzz = -1e-5, t.xxy = 2e-5 * (1 - 0.05 * i), t.yzz = 4e-6;
                    t.xxz = -2.5e-5, t.yyz = 1.5e-5 * (1 + 0.02 * i), t.xyz = 6e-6 * (1 + 0.1 * i);
                    addThird(f, w, t);
                    double q[7];
                    thirdMoments(f, w, q);
                    for (int k = 0; k < 7; ++k) corner[k][i] = q[k];
                }
                std::vector<std::array<double, 3>> points;
                std::vector<const double *> nodes;
                D3Q27ICell fine;
                double coarse[27];
                if (toFine) {
                    p.interpolateCoarseToFine(cell, fine, o.x, o.y, o.z);
                    for (int i = 0; i < 8; ++i) {
                        points.push_back({ 0.25 * SX[i], 0.25 * SY[i], 0.25 * SZ[i] });
                        nodes.push_back(member(fine, i));
                    }
                } else {
                    p.interpolateFineToCoarse(cell, coarse, o.x, o.y, o.z);
                    points.push_back({ 0.0, 0.0, 0.0 });
                    nodes.push_back(coarse);
                }
                for (size_t n = 0; n < nodes.size(); ++n) {
                    double q[7];
                    for (int k = 0; k < 7; ++k) q[k] = atPoint(corner[k], points[n][0], points[n][1], points[n][2], o);
                    const double sum = s * rs[0] / rt[0], difference = s * rs[1] / rt[1];
                    double expect[7];
                    for (int k = 0; k < 6; k += 2) {
                        expect[k]     = 0.5 * ((q[k] + q[k + 1]) * sum + (q[k] - q[k + 1]) * difference);
                        expect[k + 1] = 0.5 * ((q[k] + q[k + 1]) * sum - (q[k] - q[k + 1]) * difference);
                    }
                    expect[6]           = q[6] * s * rs[2] / rt[2];
                    const NodeMoments m = moments(nodes[n]);
                    const double w[3]   = { m.u[0] + ht[0], m.u[1] + ht[1], m.u[2] + ht[2] };
                    double got[7];
                    thirdMoments(nodes[n], w, got);
                    for (int k = 0; k < 7; ++k)
                        EXPECT_NEAR(got[k], expect[k], 1e-10 * std::fabs(expect[k]) + 2e-12)
                            << (toFine ? "fine node " : "coarse node ") << n << " moment " << k;
                }
            }
            // the clone carries the same
            EXPECT_TRUE(sameOutputs(p, *clone));
        }
}

TEST(InterpProcessor, CloneKeepsTheShearRates)
{
    Processor proto             = configured();
    InterpolationProcessorPtr c = proto.clone();
    ASSERT_TRUE(std::dynamic_pointer_cast<Processor>(c));
    EXPECT_TRUE(sameOutputs(proto, *c));
    expectRates(*c, omegaC, omegaF, bulkRate(omegaC), bulkRate(omegaF));
    // the clone has no viscosities: new rates give it bulk rates 1
    const double o2 = 1.0 / (3.0 * nu * 4.0 + 0.5), o3 = 1.0 / (3.0 * nu * 8.0 + 0.5);
    c->setOmegas(o2, o3);
    expectRates(*c, o2, o3, 1.0, 1.0);
    expectRates(proto, omegaC, omegaF, bulkRate(omegaC), bulkRate(omegaF));
}

// The bulk rates of the kernel's levels (the program's 3700 nu, rates near 0.006 and 0.003) given to
// the processor stay with its clones, which have no viscosities: new shear rates on a clone, as a
// viscosity that changes in time sets them on the connectors' processors, leave them the kernel's,
// which do not change. A processor with viscosities derives them anew for the next pair of levels.
TEST(InterpProcessor, KernelBulkRatesStay)
{
    const double bulk = 3700.0 * nu, bC = 1.0 / (4.5 * bulk + 0.5), bF = 1.0 / (4.5 * bulk * 2.0 + 0.5);
    CompressibleCumulant4thOrderViscosityLBMKernel kernel;
    kernel.setBulkViscosity(bulk);
    double kC = 0.0, kF = 0.0;
    ASSERT_TRUE(kernel.bulkRate(0, kC) && kernel.bulkRate(1, kF));
    EXPECT_DOUBLE_EQ(kC, bC);
    EXPECT_DOUBLE_EQ(kF, bF);
    const double o2 = 1.0 / (3.0 * 0.5 * nu + 0.5), o3 = 1.0 / (3.0 * 0.5 * nu * 2.0 + 0.5);
    for (bool viscosities : { false, true }) {
        SCOPED_TRACE(viscosities ? "with viscosities" : "without viscosities");
        Processor proto;
        if (viscosities) proto.setBulkViscosity(nu, bulk);
        proto.setOmegas(omegaC, omegaF);
        proto.setBulkRates(kC, kF);
        expectRates(proto, omegaC, omegaF, bC, bF);
        InterpolationProcessorPtr c = proto.clone();
        EXPECT_TRUE(sameOutputs(*c, proto));
        c->setOmegas(o2, o3);
        expectRates(*c, o2, o3, bC, bF);
        proto.setOmegas(o2, o3);
        if (viscosities)
            expectRates(proto, o2, o3, bulkRate(o2, bulk), bulkRate(o3, bulk));
        else
            expectRates(proto, o2, o3, bC, bF);
    }
}
