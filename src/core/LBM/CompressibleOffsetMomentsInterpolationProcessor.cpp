#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"

#include "LBM/D3Q27CentralMoments.h"

using namespace D3Q27System;

namespace
{
// corner signs in the member order TSW, TNW, TNE, TSE, BSW, BNW, BNE, BSE
constexpr double SX[8] = { -1, -1, 1, 1, -1, -1, 1, 1 };
constexpr double SY[8] = { -1, 1, 1, -1, -1, 1, 1, -1 };
constexpr double SZ[8] = { 1, 1, 1, 1, -1, -1, -1, -1 };

constexpr double c1o3  = 1.0 / 3.0;
constexpr double c2o3  = 2.0 / 3.0;
constexpr double c1o9  = 1.0 / 9.0;
constexpr double c2o9  = 2.0 / 9.0;
constexpr double c4o9  = 4.0 / 9.0;
constexpr double c1o6  = 1.0 / 6.0;
constexpr double c1o18 = 1.0 / 18.0;
constexpr double c1o27 = 1.0 / 27.0;
constexpr double c1o36 = 1.0 / 36.0;

// q(x, y, z) = p(x + xo, y + yo, z + zo)
inline void shiftPolynomial(double &p0, double &px, double &py, double &pz, double pxx, double pyy, double pzz,
                            double &pxy, double &pxz, double &pyz, double pxyz, double xo, double yo, double zo,
                            double xo2, double yo2, double zo2)
{
    const double q0 = p0 + px * xo + py * yo + pz * zo + pxx * xo2 + pyy * yo2 + pzz * zo2 + pxy * xo * yo +
                      pxz * xo * zo + pyz * yo * zo + pxyz * xo * yo * zo;
    const double qx = px + 2.0 * pxx * xo + pxy * yo + pxz * zo + pxyz * yo * zo;
    const double qy = py + 2.0 * pyy * yo + pxy * xo + pyz * zo + pxyz * xo * zo;
    const double qz = pz + 2.0 * pzz * zo + pxz * xo + pyz * yo + pxyz * xo * yo;
    p0              = q0;
    px              = qx;
    py              = qy;
    pz              = qz;
    pxy += pxyz * zo;
    pxz += pxyz * yo;
    pyz += pxyz * xo;
}
} // namespace

CompressibleOffsetMomentsInterpolationProcessor::CompressibleOffsetMomentsInterpolationProcessor()
    : CompressibleOffsetMomentsInterpolationProcessor(0.0, 0.0)
{}

CompressibleOffsetMomentsInterpolationProcessor::CompressibleOffsetMomentsInterpolationProcessor(double omegaCoarse,
                                                                                                 double omegaFine)
    : omegaC(omegaCoarse), omegaF(omegaFine), a0(0), ax(0), ay(0), az(0), axx(0), ayy(0), azz(0), axy(0), axz(0),
      ayz(0), b0(0), bx(0), by(0), bz(0), bxx(0), byy(0), bzz(0), bxy(0), bxz(0), byz(0), c0(0), cx(0), cy(0), cz(0),
      cxx(0), cyy(0), czz(0), cxy(0), cxz(0), cyz(0), axyz(0), bxyz(0), cxyz(0), xoff(0), yoff(0), zoff(0), xoff_sq(0),
      yoff_sq(0), zoff_sq(0), cornerDrho{ 0, 0, 0, 0, 0, 0, 0, 0 }, cornerTrace{ 0, 0, 0, 0, 0, 0, 0, 0 },
      shearViscosity(0), bulkViscosity(0), bulkOmegaC(1.0), bulkOmegaF(1.0)
{}

InterpolationProcessorPtr CompressibleOffsetMomentsInterpolationProcessor::clone()
{
    auto p        = std::make_shared<CompressibleOffsetMomentsInterpolationProcessor>(omegaC, omegaF);
    p->bulkOmegaC = bulkOmegaC;
    p->bulkOmegaF = bulkOmegaF;
    p->setHalfStepForce(halfForceC, halfForceF);
    if (withThirdOrder) p->setThirdOrderRates(thirdRatesC, thirdRatesF);
    return p;
}

void CompressibleOffsetMomentsInterpolationProcessor::setOmegas(double omegaCoarse, double omegaFine)
{
    omegaC = omegaCoarse;
    omegaF = omegaFine;
    if (bulkViscosity != 0.0) {
        bulkOmegaC = 1.0 / (4.5 * bulkViscosity * (1.0 / omegaC - 0.5) / (3.0 * shearViscosity) + 0.5);
        bulkOmegaF = 1.0 / (4.5 * bulkViscosity * (1.0 / omegaF - 0.5) / (3.0 * shearViscosity) + 0.5);
    } else {
        bulkOmegaC = 1.0;
        bulkOmegaF = 1.0;
    }
}

void CompressibleOffsetMomentsInterpolationProcessor::setBulkViscosity(double shearVisc, double bulkVisc)
{
    shearViscosity = shearVisc;
    bulkViscosity  = bulkVisc;
}

void CompressibleOffsetMomentsInterpolationProcessor::setHalfStepForce(const double coarse[3], const double fine[3])
{
    for (int i = 0; i < 3; ++i) {
        halfForceC[i] = coarse[i];
        halfForceF[i] = fine[i];
    }
}

void CompressibleOffsetMomentsInterpolationProcessor::setThirdOrderRates(const double coarse[3], const double fine[3])
{
    withThirdOrder = true;
    for (int i = 0; i < 3; ++i) {
        thirdRatesC[i] = coarse[i];
        thirdRatesF[i] = fine[i];
    }
}

void CompressibleOffsetMomentsInterpolationProcessor::setOffsets(double xOffset, double yOffset, double zOffset)
{
    xoff    = xOffset;
    yoff    = yOffset;
    zoff    = zOffset;
    xoff_sq = xOffset * xOffset;
    yoff_sq = yOffset * yOffset;
    zoff_sq = zOffset * zOffset;
}

void CompressibleOffsetMomentsInterpolationProcessor::interpolateCoarseToFine(D3Q27ICell &icellC, D3Q27ICell &icellF)
{
    interpolateCoarseToFine(icellC, icellF, 0.0, 0.0, 0.0);
}

void CompressibleOffsetMomentsInterpolationProcessor::interpolateCoarseToFine(D3Q27ICell &icellC, D3Q27ICell &icellF,
                                                                              double xOffset, double yOffset,
                                                                              double zOffset)
{
    setOffsets(xOffset, yOffset, zOffset);
    sourceHalfForce = halfForceC;
    calcInterpolatedCoefficiets(icellC, omegaC, 0.5);

    calcInterpolatedNodeCF(icellF.BSW, omegaF, -0.25, -0.25, -0.25, calcPressBSW(), -1, -1, -1);
    calcInterpolatedNodeCF(icellF.BNE, omegaF, 0.25, 0.25, -0.25, calcPressBNE(), 1, 1, -1);
    calcInterpolatedNodeCF(icellF.TNW, omegaF, -0.25, 0.25, 0.25, calcPressTNW(), -1, 1, 1);
    calcInterpolatedNodeCF(icellF.TSE, omegaF, 0.25, -0.25, 0.25, calcPressTSE(), 1, -1, 1);
    calcInterpolatedNodeCF(icellF.BNW, omegaF, -0.25, 0.25, -0.25, calcPressBNW(), -1, 1, -1);
    calcInterpolatedNodeCF(icellF.BSE, omegaF, 0.25, -0.25, -0.25, calcPressBSE(), 1, -1, -1);
    calcInterpolatedNodeCF(icellF.TSW, omegaF, -0.25, -0.25, 0.25, calcPressTSW(), -1, -1, 1);
    calcInterpolatedNodeCF(icellF.TNE, omegaF, 0.25, 0.25, 0.25, calcPressTNE(), 1, 1, 1);
}

void CompressibleOffsetMomentsInterpolationProcessor::interpolateFineToCoarse(D3Q27ICell &icellF, double *icellC)
{
    interpolateFineToCoarse(icellF, icellC, 0.0, 0.0, 0.0);
}

void CompressibleOffsetMomentsInterpolationProcessor::interpolateFineToCoarse(D3Q27ICell &icellF, double *icellC,
                                                                              double xOffset, double yOffset,
                                                                              double zOffset)
{
    setOffsets(xOffset, yOffset, zOffset);
    sourceHalfForce = halfForceF;
    calcInterpolatedCoefficiets(icellF, omegaF, 2.0);
    calcInterpolatedNodeFC(icellC, omegaC);
}

void CompressibleOffsetMomentsInterpolationProcessor::calcMoments(const double *const f, double omega, double &drho,
                                                                  double &vx1, double &vx2, double &vx3, double &kxy,
                                                                  double &kyz, double &kxz, double &kxxMyy,
                                                                  double &kxxMzz)
{
    drho = ((f[TNE] + f[BSW]) + (f[TSE] + f[BNW])) + ((f[BSE] + f[TNW]) + (f[TSW] + f[BNE])) +
           (((f[NE] + f[SW]) + (f[SE] + f[NW])) + ((f[TE] + f[BW]) + (f[BE] + f[TW])) +
            ((f[BN] + f[TS]) + (f[TN] + f[BS]))) +
           ((f[E] + f[W]) + (f[N] + f[S]) + (f[T] + f[B])) + f[ZERO];
    const double invRho = 1.0 / (1.0 + drho);

    vx1 = (f[E] - f[W] + f[NE] - f[SW] + f[SE] - f[NW] + f[TE] - f[BW] + f[BE] - f[TW] + f[TNE] - f[TNW] + f[TSE] -
           f[TSW] + f[BNE] - f[BNW] + f[BSE] - f[BSW]) *
          invRho;
    vx2 = (f[N] - f[S] + f[NE] - f[SW] - f[SE] + f[NW] + f[TN] - f[BS] + f[BN] - f[TS] + f[TNE] + f[TNW] - f[TSE] -
           f[TSW] + f[BNE] + f[BNW] - f[BSE] - f[BSW]) *
          invRho;
    vx3 = (f[T] - f[B] + f[TE] - f[BW] - f[BE] + f[TW] + f[TN] - f[BS] - f[BN] + f[TS] + f[TNE] + f[TNW] + f[TSE] +
           f[TSW] - f[BNE] - f[BNW] - f[BSE] - f[BSW]) *
          invRho;

    // whole second moments over rho: exact velocity gradients also with a density gradient
    kxy = -3.0 * omega *
          (((f[NE] + f[SW] - f[SE] - f[NW]) + (f[TNE] + f[TSW] + f[BNE] + f[BSW] - f[TNW] - f[TSE] - f[BNW] - f[BSE])) *
               invRho -
           vx1 * vx2);
    kyz = -3.0 * omega *
          (((f[TN] + f[BS] - f[BN] - f[TS]) + (f[TNE] + f[TNW] + f[BSE] + f[BSW] - f[BNE] - f[BNW] - f[TSE] - f[TSW])) *
               invRho -
           vx2 * vx3);
    kxz = -3.0 * omega *
          (((f[TE] + f[BW] - f[BE] - f[TW]) + (f[TNE] + f[TSE] + f[BNW] + f[BSW] - f[BNE] - f[BSE] - f[TNW] - f[TSW])) *
               invRho -
           vx1 * vx3);
    kxxMyy = -1.5 * omega *
             (((f[E] + f[W] - f[N] - f[S]) + (f[TE] + f[TW] + f[BE] + f[BW] - f[TN] - f[TS] - f[BN] - f[BS])) * invRho -
              (vx1 * vx1 - vx2 * vx2));
    kxxMzz = -1.5 * omega *
             (((f[E] + f[W] - f[T] - f[B]) + (f[NE] + f[SW] + f[SE] + f[NW] - f[TN] - f[BS] - f[BN] - f[TS])) * invRho -
              (vx1 * vx1 - vx3 * vx3));
}

void CompressibleOffsetMomentsInterpolationProcessor::calcInterpolatedCoefficiets(const D3Q27ICell &icell, double omega,
                                                                                  double /*eps_new*/)
{
    const double *const corner[8] = { icell.TSW, icell.TNW, icell.TNE, icell.TSE,
                                      icell.BSW, icell.BNW, icell.BNE, icell.BSE };

    // corner sums S, Sx, Sy, Sz, Sxy, Sxz, Syz, Sxyz of the three velocities
    double u[3][8] = {};
    // corner sums of the non-equilibrium moments that the fit needs
    double kxyX = 0, kxyY = 0, kyzY = 0, kyzZ = 0, kxzX = 0, kxzZ = 0;
    double kMyyX = 0, kMyyY = 0, kMyyZ = 0, kMzzX = 0, kMzzY = 0, kMzzZ = 0;

    for (int c = 0; c < 8; ++c) {
        double drho, v1, v2, v3, kxy, kyz, kxz, kxxMyy, kxxMzz;
        calcMoments(corner[c], omega, drho, v1, v2, v3, kxy, kyz, kxz, kxxMyy, kxxMzz);
        cornerDrho[c]   = drho;
        cornerTrace[c]  = traceNonEquilibrium(corner[c], drho, v1, v2, v3);
        const double sx = SX[c], sy = SY[c], sz = SZ[c];
        // the flow's velocity has half a step of the body force, as the kernel has it; the
        // central moments above are the same about either velocity to second order in it
        const double v[3] = { v1 + sourceHalfForce[0], v2 + sourceHalfForce[1], v3 + sourceHalfForce[2] };
        if (withThirdOrder) {
            double m[7] = {};
            for (int d = 0; d < 27; ++d) {
                const double fd = corner[c][d] + WEIGTH[d];
                const double X = DX1[d] - v[0], Y = DX2[d] - v[1], Z = DX3[d] - v[2];
                m[0] += fd * X * Y * Y;
                m[1] += fd * X * Z * Z;
                m[2] += fd * X * X * Y;
                m[3] += fd * Y * Z * Z;
                m[4] += fd * X * X * Z;
                m[5] += fd * Y * Y * Z;
                m[6] += fd * X * Y * Z;
            }
            for (int i = 0; i < 7; ++i) cornerThird[i][c] = m[i];
        }
        for (int i = 0; i < 3; ++i) {
            u[i][0] += v[i];
            u[i][1] += sx * v[i];
            u[i][2] += sy * v[i];
            u[i][3] += sz * v[i];
            u[i][4] += sx * sy * v[i];
            u[i][5] += sx * sz * v[i];
            u[i][6] += sy * sz * v[i];
            u[i][7] += sx * sy * sz * v[i];
        }
        kxyX += sx * kxy;
        kxyY += sy * kxy;
        kyzY += sy * kyz;
        kyzZ += sz * kyz;
        kxzX += sx * kxz;
        kxzZ += sz * kxz;
        kMyyX += sx * kxxMyy;
        kMyyY += sy * kxxMyy;
        kMyyZ += sz * kxxMyy;
        kMzzX += sx * kxxMzz;
        kMzzY += sy * kxxMzz;
        kMzzZ += sz * kxxMzz;
    }

    enum { S = 0, Sx, Sy, Sz, Sxy, Sxz, Syz, Sxyz };
    const double *const u1 = u[0];
    const double *const u2 = u[1];
    const double *const u3 = u[2];

    ax   = u1[Sx] * 0.25;
    ay   = u1[Sy] * 0.25;
    az   = u1[Sz] * 0.25;
    axy  = u1[Sxy] * 0.5;
    axz  = u1[Sxz] * 0.5;
    ayz  = u1[Syz] * 0.5;
    axyz = u1[Sxyz];

    bx   = u2[Sx] * 0.25;
    by   = u2[Sy] * 0.25;
    bz   = u2[Sz] * 0.25;
    bxy  = u2[Sxy] * 0.5;
    bxz  = u2[Sxz] * 0.5;
    byz  = u2[Syz] * 0.5;
    bxyz = u2[Sxyz];

    cx   = u3[Sx] * 0.25;
    cy   = u3[Sy] * 0.25;
    cz   = u3[Sz] * 0.25;
    cxy  = u3[Sxy] * 0.5;
    cxz  = u3[Sxz] * 0.5;
    cyz  = u3[Syz] * 0.5;
    cxyz = u3[Sxyz];

    axx = (kMyyX + kMzzX) / 16.0 + (u2[Sxy] + u3[Sxz]) / 8.0;
    ayy = kxyY / 8.0 - u2[Sxy] / 4.0;
    azz = kxzZ / 8.0 - u3[Sxz] / 4.0;

    bxx = kxyX / 8.0 - u1[Sxy] / 4.0;
    byy = -kMyyY / 8.0 + kMzzY / 16.0 + (u1[Sxy] + u3[Syz]) / 8.0;
    bzz = kyzZ / 8.0 - u3[Syz] / 4.0;

    cxx = kxzX / 8.0 - u1[Sxz] / 4.0;
    cyy = kyzY / 8.0 - u2[Syz] / 4.0;
    czz = kMyyZ / 16.0 - kMzzZ / 8.0 + (u1[Sxz] + u2[Syz]) / 8.0;

    a0 = u1[S] / 8.0 - (axx + ayy + azz) / 4.0;
    b0 = u2[S] / 8.0 - (bxx + byy + bzz) / 4.0;
    c0 = u3[S] / 8.0 - (cxx + cyy + czz) / 4.0;

    // move the origin to the centre of the wanted cell
    if (xoff != 0.0 || yoff != 0.0 || zoff != 0.0) {
        shiftPolynomial(a0, ax, ay, az, axx, ayy, azz, axy, axz, ayz, axyz, xoff, yoff, zoff, xoff_sq, yoff_sq,
                        zoff_sq);
        shiftPolynomial(b0, bx, by, bz, bxx, byy, bzz, bxy, bxz, byz, bxyz, xoff, yoff, zoff, xoff_sq, yoff_sq,
                        zoff_sq);
        shiftPolynomial(c0, cx, cy, cz, cxx, cyy, czz, cxy, cxz, cyz, cxyz, xoff, yoff, zoff, xoff_sq, yoff_sq,
                        zoff_sq);
    }
}

double CompressibleOffsetMomentsInterpolationProcessor::traceNonEquilibrium(const double *const f, double drho,
                                                                            double vx1, double vx2, double vx3)
{
    const double faces = ((f[E] + f[W]) + (f[N] + f[S])) + (f[T] + f[B]);
    const double edges = (((f[NE] + f[SW]) + (f[SE] + f[NW])) + ((f[TE] + f[BW]) + (f[BE] + f[TW]))) +
                         ((f[TN] + f[BS]) + (f[BN] + f[TS]));
    const double corners = ((f[TNE] + f[BSW]) + (f[TSE] + f[BNW])) + ((f[BSE] + f[TNW]) + (f[TSW] + f[BNE]));
    const double rho     = 1.0 + drho;
    // (sum of f |c|^2 less its equilibrium rho |u|^2 + rho) / rho; the stored values lack the weights
    return (faces + 2.0 * edges + 3.0 * corners - drho) / rho - (vx1 * vx1 + vx2 * vx2 + vx3 * vx3);
}

double CompressibleOffsetMomentsInterpolationProcessor::cornerValueAt(const double *const value, double px, double py,
                                                                      double pz) const
{
    double t = 0.0, tx = 0.0, ty = 0.0, tz = 0.0;
    for (int c = 0; c < 8; ++c) {
        const double wx = 0.5 + SX[c] * px, wy = 0.5 + SY[c] * py, wz = 0.5 + SZ[c] * pz;
        const double d = value[c];
        t += wx * wy * wz * d;
        tx += SX[c] * wy * wz * d;
        ty += wx * SY[c] * wz * d;
        tz += wx * wy * SZ[c] * d;
    }
    // the offsets move the point in the same sense as the velocity polynomials
    return t + xoff * tx + yoff * ty + zoff * tz;
}

double CompressibleOffsetMomentsInterpolationProcessor::pressAt(double px, double py, double pz) const
{
    return cornerValueAt(cornerDrho, px, py, pz);
}

double CompressibleOffsetMomentsInterpolationProcessor::calcPressBSW() { return pressAt(-0.25, -0.25, -0.25); }
double CompressibleOffsetMomentsInterpolationProcessor::calcPressBNE() { return pressAt(0.25, 0.25, -0.25); }
double CompressibleOffsetMomentsInterpolationProcessor::calcPressTNW() { return pressAt(-0.25, 0.25, 0.25); }
double CompressibleOffsetMomentsInterpolationProcessor::calcPressTSE() { return pressAt(0.25, -0.25, 0.25); }
double CompressibleOffsetMomentsInterpolationProcessor::calcPressBNW() { return pressAt(-0.25, 0.25, -0.25); }
double CompressibleOffsetMomentsInterpolationProcessor::calcPressBSE() { return pressAt(0.25, -0.25, -0.25); }
double CompressibleOffsetMomentsInterpolationProcessor::calcPressTSW() { return pressAt(-0.25, -0.25, 0.25); }
double CompressibleOffsetMomentsInterpolationProcessor::calcPressTNE() { return pressAt(0.25, 0.25, 0.25); }

void CompressibleOffsetMomentsInterpolationProcessor::calcInterpolatedNodeCF(double *f, double omega, double x,
                                                                             double y, double z, double drho, double xs,
                                                                             double ys, double zs)
{
    const double vx1 = a0 + (ax * xs + ay * ys + az * zs) * 0.25 +
                       (axx + ayy + azz + axy * xs * ys + axz * xs * zs + ayz * ys * zs) / 16.0 +
                       axyz * xs * ys * zs / 64.0;
    const double vx2 = b0 + (bx * xs + by * ys + bz * zs) * 0.25 +
                       (bxx + byy + bzz + bxy * xs * ys + bxz * xs * zs + byz * ys * zs) / 16.0 +
                       bxyz * xs * ys * zs / 64.0;
    const double vx3 = c0 + (cx * xs + cy * ys + cz * zs) * 0.25 +
                       (cxx + cyy + czz + cxy * xs * ys + cxz * xs * zs + cyz * ys * zs) / 16.0 +
                       cxyz * xs * ys * zs / 64.0;

    // the source's trace non-equilibrium, rescaled like the shear part: spacing ratio times bulk rates
    const double traceNeq = cornerValueAt(cornerTrace, x, y, z) * 0.5 * bulkOmegaC / bulkOmegaF;
    D3Q27CentralMoments::ThirdOrder third;
    if (withThirdOrder) thirdOrderAt(x, y, z, 0.5, third);
    // the stored velocity lacks the target level's half-step force
    rebuild(
        f, omega, 0.5, drho, traceNeq, vx1 - halfForceF[0], vx2 - halfForceF[1], vx3 - halfForceF[2],
        ax + 2.0 * axx * x + axy * y + axz * z + axyz * y * z, ay + 2.0 * ayy * y + axy * x + ayz * z + axyz * x * z,
        az + 2.0 * azz * z + axz * x + ayz * y + axyz * x * y, bx + 2.0 * bxx * x + bxy * y + bxz * z + bxyz * y * z,
        by + 2.0 * byy * y + bxy * x + byz * z + bxyz * x * z, bz + 2.0 * bzz * z + bxz * x + byz * y + bxyz * x * y,
        cx + 2.0 * cxx * x + cxy * y + cxz * z + cxyz * y * z, cy + 2.0 * cyy * y + cxy * x + cyz * z + cxyz * x * z,
        cz + 2.0 * czz * z + cxz * x + cyz * y + cxyz * x * y, withThirdOrder ? &third : nullptr, halfForceF);
}

void CompressibleOffsetMomentsInterpolationProcessor::calcInterpolatedNodeFC(double *f, double omega)
{
    const double traceNeq = cornerValueAt(cornerTrace, 0.0, 0.0, 0.0) * 2.0 * bulkOmegaF / bulkOmegaC;
    const double drho     = pressAt(0.0, 0.0, 0.0);
    D3Q27CentralMoments::ThirdOrder third;
    if (withThirdOrder) thirdOrderAt(0.0, 0.0, 0.0, 2.0, third);
    rebuild(f, omega, 2.0, drho, traceNeq, a0 - halfForceC[0], b0 - halfForceC[1], c0 - halfForceC[2], ax, ay, az, bx,
            by, bz, cx, cy, cz, withThirdOrder ? &third : nullptr, halfForceC);
}

void CompressibleOffsetMomentsInterpolationProcessor::calcInterpolatedVelocity(double x, double y, double z,
                                                                               double &vx1, double &vx2, double &vx3)
{
    vx1 = a0 + ax * x + ay * y + az * z + axx * x * x + ayy * y * y + azz * z * z + axy * x * y + axz * x * z +
          ayz * y * z + axyz * x * y * z;
    vx2 = b0 + bx * x + by * y + bz * z + bxx * x * x + byy * y * y + bzz * z * z + bxy * x * y + bxz * x * z +
          byz * y * z + bxyz * x * y * z;
    vx3 = c0 + cx * x + cy * y + cz * z + cxx * x * x + cyy * y * y + czz * z * z + cxy * x * y + cxz * x * z +
          cyz * y * z + cxyz * x * y * z;
}

void CompressibleOffsetMomentsInterpolationProcessor::calcInterpolatedShearStress(double x, double y, double z,
                                                                                  double &tauxx, double &tauyy,
                                                                                  double &tauzz, double &tauxy,
                                                                                  double &tauxz, double &tauyz)
{
    const double dv1d1 = ax + 2.0 * axx * x + axy * y + axz * z + axyz * y * z;
    const double dv1d2 = ay + 2.0 * ayy * y + axy * x + ayz * z + axyz * x * z;
    const double dv1d3 = az + 2.0 * azz * z + axz * x + ayz * y + axyz * x * y;
    const double dv2d1 = bx + 2.0 * bxx * x + bxy * y + bxz * z + bxyz * y * z;
    const double dv2d2 = by + 2.0 * byy * y + bxy * x + byz * z + bxyz * x * z;
    const double dv2d3 = bz + 2.0 * bzz * z + bxz * x + byz * y + bxyz * x * y;
    const double dv3d1 = cx + 2.0 * cxx * x + cxy * y + cxz * z + cxyz * y * z;
    const double dv3d2 = cy + 2.0 * cyy * y + cxy * x + cyz * z + cxyz * x * z;
    const double dv3d3 = cz + 2.0 * czz * z + cxz * x + cyz * y + cxyz * x * y;
    tauxx              = dv1d1;
    tauyy              = dv2d2;
    tauzz              = dv3d3;
    tauxy              = 0.5 * (dv1d2 + dv2d1);
    tauxz              = 0.5 * (dv1d3 + dv3d1);
    tauyz              = 0.5 * (dv2d3 + dv3d2);
}

void CompressibleOffsetMomentsInterpolationProcessor::thirdOrderAt(double x, double y, double z, double s,
                                                                   D3Q27CentralMoments::ThirdOrder &third) const
{
    // A steady third-order moment is its source over its rate; the source (the streaming of the
    // shear stress, and of the force) scales with the spacing from one level to the next. The
    // kernel relaxes the sums and differences of the pairs (xyy, xzz), (xxy, yzz), (xxz, yyz)
    // and xyz with rates of their own.
    const bool toFine     = s < 1.0;
    const double *source  = toFine ? thirdRatesC : thirdRatesF;
    const double *target  = toFine ? thirdRatesF : thirdRatesC;
    const double sumScale = s * source[0] / target[0], differenceScale = s * source[1] / target[1];
    double q[7];
    for (int i = 0; i < 7; ++i) q[i] = cornerValueAt(cornerThird[i], x, y, z);
    auto pair = [&](double qa, double qb, double &ta, double &tb) {
        const double sum = (qa + qb) * sumScale, difference = (qa - qb) * differenceScale;
        ta = 0.5 * (sum + difference);
        tb = 0.5 * (sum - difference);
    };
    pair(q[0], q[1], third.xyy, third.xzz);
    pair(q[2], q[3], third.xxy, third.yzz);
    pair(q[4], q[5], third.xxz, third.yyz);
    third.xyz = q[6] * s * source[2] / target[2];
}

void CompressibleOffsetMomentsInterpolationProcessor::rebuild(
    double *f, double omega, double s, double drho, double traceNeq, double vx1, double vx2, double vx3, double dv1d1,
    double dv1d2, double dv1d3, double dv2d1, double dv2d2, double dv2d3, double dv3d1, double dv3d2, double dv3d3,
    const D3Q27CentralMoments::ThirdOrder *third, const double h[3])
{
    const double rho   = 1.0 + drho;
    const double g     = -c2o3 * s;
    const double shear = g * rho / omega;

    const double mxxMyy = shear * (dv1d1 - dv2d2);
    const double mxxMzz = shear * (dv1d1 - dv3d3);
    // the trace carries the source's own non-equilibrium, not the fitted divergence times
    // rho/bulkOmega: that would multiply the divergence noise of a nearly incompressible flow by
    // up to 1e3. At a high bulk viscosity the trace relaxes slowly and balances the density
    // (the normal stress is continuous); reset at the interface it would drain the flow.
    const double mxxPyyPzz = drho + rho * traceNeq;
    const double mxy       = 0.5 * shear * (dv1d2 + dv2d1);
    const double mxz       = 0.5 * shear * (dv1d3 + dv3d1);
    const double myz       = 0.5 * shear * (dv2d3 + dv3d2);

    const double mxx = (mxxMyy + mxxMzz + mxxPyyPzz) * c1o3, myy = (mxxMzz - 2.0 * mxxMyy + mxxPyyPzz) * c1o3,
                 mzz = (mxxMyy - 2.0 * mxxMzz + mxxPyyPzz) * c1o3;
    D3Q27CentralMoments::ThirdOrder aboutStored;
    if (third) {
        // given about the flow velocity v + h; about the stored v (first moments about v vanish):
        // m_abc(v) = m_abc(v + h) + h_a m_bc + h_b m_ac + h_c m_ab + rho h_a h_b h_c, with the
        // whole second moments (the stored ones lack the weights' 1/3 on the diagonal)
        const double Mxx = mxx + c1o3, Myy = myy + c1o3, Mzz = mzz + c1o3;
        aboutStored = *third;
        aboutStored.xyy += h[0] * Myy + 2.0 * h[1] * mxy + rho * h[0] * h[1] * h[1];
        aboutStored.xzz += h[0] * Mzz + 2.0 * h[2] * mxz + rho * h[0] * h[2] * h[2];
        aboutStored.xxy += h[1] * Mxx + 2.0 * h[0] * mxy + rho * h[1] * h[0] * h[0];
        aboutStored.yzz += h[1] * Mzz + 2.0 * h[2] * myz + rho * h[1] * h[2] * h[2];
        aboutStored.xxz += h[2] * Mxx + 2.0 * h[0] * mxz + rho * h[2] * h[0] * h[0];
        aboutStored.yyz += h[2] * Myy + 2.0 * h[1] * myz + rho * h[2] * h[1] * h[1];
        aboutStored.xyz += h[0] * myz + h[1] * mxz + h[2] * mxy + rho * h[0] * h[1] * h[2];
    }
    D3Q27CentralMoments::toDistributions(f, drho, vx1, vx2, vx3, mxx, myy, mzz, mxy, mxz, myz,
                                         third ? &aboutStored : nullptr);
}
