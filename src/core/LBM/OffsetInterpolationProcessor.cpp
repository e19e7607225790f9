/*
 * Rebuilds nodes of one refinement level from a cell of the other as equilibrium plus a
 * non-equilibrium part made from velocity gradients. Each transfer sets the offsets, fits the
 * source cell and then evaluates the fit: at the fine nodes through precomputed coefficients, or
 * at the centre for a coarse node. The fit and the coefficients are members overwritten by the
 * next cell, so evaluation must follow its own fit and threads must not share one processor.
 */
#include "LBM/OffsetInterpolationProcessor.h"

#include "LBM/D3Q27System.h"

using namespace D3Q27System;

namespace
{
// A direction and its opposite share one class; class 13 is the rest direction.
constexpr int CLASS_DIRS[13][2] = { { E, W },     { N, S },     { T, B },    { NE, SW }, { SE, NW },
                                    { BE, TW },   { TE, BW },   { TN, BS },  { BN, TS }, { TNE, BSW },
                                    { TNW, BSE }, { TSE, BNW }, { TSW, BNE } };
// With c = 2, 1 and 1/3 in the rows of CLASS_FORM, c divided by these gives 2/27, 1/54 and 1/216,
// the D3Q27 weights of axis, edge and corner directions. The three tables must keep the same class
// order.
constexpr double CLASS_DIV[13]  = { 27, 27, 27, 54, 54, 54, 54, 54, 54, 72, 72, 72, 72 };
// -3 c (e e - |e|^2/3 I) : grad u per class, on (ax, ay, az, bx, by, bz, cx, cy, cz)
constexpr double CLASS_FORM[13][9] = { { -4, 0, 0, 0, 2, 0, 0, 0, 2 },    { 2, 0, 0, 0, -4, 0, 0, 0, 2 },
                                       { 2, 0, 0, 0, 2, 0, 0, 0, -4 },    { -1, -3, 0, -3, -1, 0, 0, 0, 2 },
                                       { -1, 3, 0, 3, -1, 0, 0, 0, 2 },   { -1, 0, 3, 0, 2, 0, 3, 0, -1 },
                                       { -1, 0, -3, 0, 2, 0, -3, 0, -1 }, { 2, 0, 0, 0, -1, -3, 0, -3, -1 },
                                       { 2, 0, 0, 0, -1, 3, 0, 3, -1 },   { 0, -1, -1, -1, 0, -1, -1, -1, 0 },
                                       { 0, 1, 1, 1, 0, -1, 1, -1, 0 },   { 0, 1, -1, 1, 0, 1, -1, 1, 0 },
                                       { 0, -1, 1, -1, 0, 1, 1, 1, 0 } };

// Product of one row with the nine gradients, g[3 * i + j] being d vx_i / d x_j. A shear g[1] =
// 0.01 gives -0.03 for class 3 (NE, SW) and 0.03 for class 4 (SE, NW). The diagonal entries of a
// row add up to zero, so a uniform expansion contributes nothing.
inline double form(int p, const double *g)
{
    const double *L = CLASS_FORM[p];
    return L[0] * g[0] + L[1] * g[1] + L[2] * g[2] + L[3] * g[3] + L[4] * g[4] + L[5] * g[5] + L[6] * g[6] +
           L[7] * g[7] + L[8] * g[8];
}
} // namespace

OffsetInterpolationProcessor::OffsetInterpolationProcessor(double omegaCoarse, double omegaFine, bool comp)
    : omegaC(omegaCoarse), omegaF(omegaFine), nconst{}, nx{}, ny{}, nz{}, nxy{}, nxz{}, nyz{}, compressible(comp)
{}

void OffsetInterpolationProcessor::setOmegas(double omegaCoarse, double omegaFine)
{
    // Used by the next transfer; coefficients already computed keep the old rates. Both rates are
    // divisors and must not be zero.
    omegaC = omegaCoarse;
    omegaF = omegaFine;
}

void OffsetInterpolationProcessor::setOffsets(double xOffset, double yOffset, double zOffset)
{
    fit.setOffsets(xOffset, yOffset, zOffset);
}

void OffsetInterpolationProcessor::interpolateCoarseToFine(D3Q27ICell &icellC, D3Q27ICell &icellF)
{
    // Passing zeros also clears the offsets left by an earlier call.
    interpolateCoarseToFine(icellC, icellF, 0.0, 0.0, 0.0);
}

void OffsetInterpolationProcessor::interpolateCoarseToFine(D3Q27ICell &icellC, D3Q27ICell &icellF, double xOffset,
                                                           double yOffset, double zOffset)
{
    // The offsets are in place before the fit runs, and the fit before any node is rebuilt.
    setOffsets(xOffset, yOffset, zOffset);
    // node moments read with the coarse rate; the fine nodes relax their halved gradients
    // with the fine rate, so that their strain is the coarse strain in fine units
    calcInterpolatedCoefficiets(icellC, omegaC, 0.5 * omegaC / omegaF);

    InterpolationFit::forFineNodes(icellF, [&](double *f, double xs, double ys, double zs) {
        rebuildFineNode(f, fit.drhoAt(0.25 * xs, 0.25 * ys, 0.25 * zs), xs, ys, zs);
    });
}

void OffsetInterpolationProcessor::interpolateFineToCoarse(D3Q27ICell &icellF, double *icellC)
{
    interpolateFineToCoarse(icellF, icellC, 0.0, 0.0, 0.0);
}

void OffsetInterpolationProcessor::interpolateFineToCoarse(D3Q27ICell &icellF, double *icellC, double xOffset,
                                                           double yOffset, double zOffset)
{
    setOffsets(xOffset, yOffset, zOffset);
    // The node below is built from the fit and omegaC, not from the coefficients nconst to nyz, so
    // its scaling sits in calcInterpolatedNodeFC.
    calcInterpolatedCoefficiets(icellF, omegaF, 2.0);
    calcInterpolatedNodeFC(icellC, omegaC);
}

void OffsetInterpolationProcessor::calcMoments(const double *const f, double omega, double &drho, double &vx1,
                                               double &vx2, double &vx3, double &kxy, double &kyz, double &kxz,
                                               double &kxxMyy, double &kxxMzz) const
{
    InterpolationFit::moments(f, omega, compressible, drho, vx1, vx2, vx3, kxy, kyz, kxz, kxxMyy, kxxMzz);
}

void OffsetInterpolationProcessor::calcInterpolatedCoefficiets(const D3Q27ICell &icell, double omega, double eps_new)
{
    fit.fit(icell, omega, compressible);
    const InterpolationFit &p = fit;

    // the gradients at the fine node (xs, ys, zs)/4 as terms 1, xs, ys, zs, xs ys, xs zs, ys zs
    // (g[3 * i + j] = d vx_i / d x_j)
    const double q3[3][10] = { { p.ax, p.ay, p.az, p.axx, p.ayy, p.azz, p.axy, p.axz, p.ayz, p.axyz },
                               { p.bx, p.by, p.bz, p.bxx, p.byy, p.bzz, p.bxy, p.bxz, p.byz, p.bxyz },
                               { p.cx, p.cy, p.cz, p.cxx, p.cyy, p.czz, p.cxy, p.cxz, p.cyz, p.cxyz } };
    // t[k] holds the k-th term for all nine gradients. The velocity polynomial is differentiated
    // and x = xs / 4 inserted: 2 axx x becomes 0.5 axx xs, axy y becomes 0.25 axy ys, and axyz y z
    // becomes axyz ys zs / 16.
    double t[7][9];
    for (int i = 0; i < 3; ++i) {
        const double *q = q3[i];
        // d/dx
        t[0][3 * i + 0] = q[0], t[1][3 * i + 0] = 0.5 * q[3], t[2][3 * i + 0] = 0.25 * q[6];
        t[3][3 * i + 0] = 0.25 * q[7], t[4][3 * i + 0] = 0.0, t[5][3 * i + 0] = 0.0;
        t[6][3 * i + 0] = q[9] / 16.0;
        // d/dy
        t[0][3 * i + 1] = q[1], t[1][3 * i + 1] = 0.25 * q[6], t[2][3 * i + 1] = 0.5 * q[4];
        t[3][3 * i + 1] = 0.25 * q[8], t[4][3 * i + 1] = 0.0, t[5][3 * i + 1] = q[9] / 16.0;
        t[6][3 * i + 1] = 0.0;
        // d/dz
        t[0][3 * i + 2] = q[2], t[1][3 * i + 2] = 0.25 * q[7], t[2][3 * i + 2] = 0.25 * q[8];
        t[3][3 * i + 2] = 0.5 * q[5], t[4][3 * i + 2] = q[9] / 16.0, t[5][3 * i + 2] = 0.0;
        t[6][3 * i + 2] = 0.0;
    }
    for (int c = 0; c < 13; ++c) {
        // From coarse to fine the source rate cancels: omegaC = 1.5 and omegaF = 1.2 give eps_new
        // = 0.625, and 0.625 / (27 * 1.5) equals 0.5 / (27 * 1.2), about 0.0154.
        const double k = eps_new / (CLASS_DIV[c] * omega);
        nconst[c]      = k * form(c, t[0]);
        nx[c]          = k * form(c, t[1]);
        ny[c]          = k * form(c, t[2]);
        nz[c]          = k * form(c, t[3]);
        nxy[c]         = k * form(c, t[4]);
        nxz[c]         = k * form(c, t[5]);
        nyz[c]         = k * form(c, t[6]);
    }
    // For the rest direction e = 0 the form vanishes, so it stays at equilibrium.
    nconst[13] = nx[13] = ny[13] = nz[13] = 0.0;
}

void OffsetInterpolationProcessor::equilibrium(double *feq, double drho, double vx1, double vx2, double vx3) const
{
    // The same flag goes into the fit, so moments are read and nodes rebuilt with one formulation.
    if (compressible)
        calcCompFeq(feq, drho, vx1, vx2, vx3);
    else
        calcIncompFeq(feq, drho, vx1, vx2, vx3);
}

void OffsetInterpolationProcessor::rebuildFineNode(double *f, double pressure, double xs, double ys, double zs) const
{
    double vx1, vx2, vx3;
    fit.velocityAtFineNode(xs, ys, zs, vx1, vx2, vx3);
    // Must come first, as the loop below adds to the values it puts in f.
    equilibrium(f, pressure, vx1, vx2, vx3);
    // the compressible moments carry the density
    const double rho = compressible ? 1.0 + pressure : 1.0;
    for (int c = 0; c < 13; ++c) {
        const double neq = rho * (nconst[c] + nx[c] * xs + ny[c] * ys + nz[c] * zs + nxy[c] * xs * ys +
                                  nxz[c] * xs * zs + nyz[c] * ys * zs);
        // Equal shares for a direction and its opposite leave the momentum alone, and over all
        // classes the shares sum to zero, so density and velocity stay those of the equilibrium.
        f[CLASS_DIRS[c][0]] += neq;
        f[CLASS_DIRS[c][1]] += neq;
    }
}

// Needs a preceding calcInterpolatedCoefficiets. At the centre the velocity polynomials reduce to
// a0, b0, c0 and their gradients to the linear terms.
void OffsetInterpolationProcessor::calcInterpolatedNodeFC(double *f, double omega)
{
    const double pressure = fit.drhoAt(0.0, 0.0, 0.0);
    equilibrium(f, pressure, fit.a0, fit.b0, fit.c0);
    const double rho  = compressible ? 1.0 + pressure : 1.0;
    const double g[9] = { fit.ax, fit.ay, fit.az, fit.bx, fit.by, fit.bz, fit.cx, fit.cy, fit.cz };
    for (int c = 0; c < 13; ++c) {
        // The factor 2 turns gradients per fine spacing into gradients per coarse spacing. With
        // rho = 1, omega = 1.25 and form -0.03, class 3 gets 2 / (54 * 1.25) * -0.03, about
        // -0.00089.
        const double neq = rho * 2.0 / (CLASS_DIV[c] * omega) * form(c, g);
        f[CLASS_DIRS[c][0]] += neq;
        f[CLASS_DIRS[c][1]] += neq;
    }
}

void OffsetInterpolationProcessor::calcInterpolatedVelocity(double x, double y, double z, double &vx1, double &vx2,
                                                            double &vx3)
{
    // Evaluates the last fitted cell, so the coefficients must have been computed for the cell in
    // question.
    fit.velocity(x, y, z, vx1, vx2, vx3);
}

void OffsetInterpolationProcessor::calcInterpolatedShearStress(double x, double y, double z, double &tauxx,
                                                               double &tauyy, double &tauzz, double &tauxy,
                                                               double &tauxz, double &tauyz)
{
    // Also reads the last fit; the nconst to nyz coefficients play no part.
    fit.shearStress(x, y, z, tauxx, tauyy, tauzz, tauxy, tauxz, tauyz);
}
