#include "LBM/OffsetInterpolationProcessor.h"

#include "LBM/D3Q27System.h"

using namespace D3Q27System;

namespace
{
// corner signs in the member order TSW, TNW, TNE, TSE, BSW, BNW, BNE, BSE
constexpr double SX[8] = { -1, -1, 1, 1, -1, -1, 1, 1 };
constexpr double SY[8] = { -1, 1, 1, -1, -1, 1, 1, -1 };
constexpr double SZ[8] = { 1, 1, 1, 1, -1, -1, -1, -1 };

// A direction and its opposite share one class; class 13 is the rest direction.
constexpr int CLASS_DIRS[13][2] = { { E, W },     { N, S },     { T, B },    { NE, SW }, { SE, NW },
                                    { BE, TW },   { TE, BW },   { TN, BS },  { BN, TS }, { TNE, BSW },
                                    { TNW, BSE }, { TSE, BNW }, { TSW, BNE } };
constexpr double CLASS_DIV[13]  = { 27, 27, 27, 54, 54, 54, 54, 54, 54, 72, 72, 72, 72 };
// -3 c (e e - |e|^2/3 I) : grad u per class, on (ax, ay, az, bx, by, bz, cx, cy, cz)
constexpr double CLASS_FORM[13][9] = { { -4, 0, 0, 0, 2, 0, 0, 0, 2 },    { 2, 0, 0, 0, -4, 0, 0, 0, 2 },
                                       { 2, 0, 0, 0, 2, 0, 0, 0, -4 },    { -1, -3, 0, -3, -1, 0, 0, 0, 2 },
                                       { -1, 3, 0, 3, -1, 0, 0, 0, 2 },   { -1, 0, 3, 0, 2, 0, 3, 0, -1 },
                                       { -1, 0, -3, 0, 2, 0, -3, 0, -1 }, { 2, 0, 0, 0, -1, -3, 0, -3, -1 },
                                       { 2, 0, 0, 0, -1, 3, 0, 3, -1 },   { 0, -1, -1, -1, 0, -1, -1, -1, 0 },
                                       { 0, 1, 1, 1, 0, -1, 1, -1, 0 },   { 0, 1, -1, 1, 0, 1, -1, 1, 0 },
                                       { 0, -1, 1, -1, 0, 1, 1, 1, 0 } };

inline double form(int p, const double *g)
{
    const double *L = CLASS_FORM[p];
    return L[0] * g[0] + L[1] * g[1] + L[2] * g[2] + L[3] * g[3] + L[4] * g[4] + L[5] * g[5] + L[6] * g[6] +
           L[7] * g[7] + L[8] * g[8];
}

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

OffsetInterpolationProcessor::OffsetInterpolationProcessor(double omegaCoarse, double omegaFine, bool comp)
    : omegaC(omegaCoarse), omegaF(omegaFine), a0(0), ax(0), ay(0), az(0), axx(0), ayy(0), azz(0), axy(0), axz(0),
      ayz(0), b0(0), bx(0), by(0), bz(0), bxx(0), byy(0), bzz(0), bxy(0), bxz(0), byz(0), c0(0), cx(0), cy(0), cz(0),
      cxx(0), cyy(0), czz(0), cxy(0), cxz(0), cyz(0), axyz(0), bxyz(0), cxyz(0), xoff(0), yoff(0), zoff(0), xoff_sq(0),
      yoff_sq(0), zoff_sq(0), press{}, nconst{}, nx{}, ny{}, nz{}, nxy{}, nxz{}, nyz{}, compressible(comp)
{}

void OffsetInterpolationProcessor::setOmegas(double omegaCoarse, double omegaFine)
{
    omegaC = omegaCoarse;
    omegaF = omegaFine;
}

void OffsetInterpolationProcessor::setOffsets(double xOffset, double yOffset, double zOffset)
{
    xoff    = xOffset;
    yoff    = yOffset;
    zoff    = zOffset;
    xoff_sq = xOffset * xOffset;
    yoff_sq = yOffset * yOffset;
    zoff_sq = zOffset * zOffset;
}

void OffsetInterpolationProcessor::interpolateCoarseToFine(D3Q27ICell &icellC, D3Q27ICell &icellF)
{
    interpolateCoarseToFine(icellC, icellF, 0.0, 0.0, 0.0);
}

void OffsetInterpolationProcessor::interpolateCoarseToFine(D3Q27ICell &icellC, D3Q27ICell &icellF, double xOffset,
                                                           double yOffset, double zOffset)
{
    setOffsets(xOffset, yOffset, zOffset);
    // node moments read with the coarse rate; the fine nodes relax their halved gradients
    // with the fine rate, so that their strain is the coarse strain in fine units
    calcInterpolatedCoefficiets(icellC, omegaC, 0.5 * omegaC / omegaF);

    rebuildFineNode(icellF.BSW, calcPressBSW(), -1, -1, -1);
    rebuildFineNode(icellF.BNE, calcPressBNE(), 1, 1, -1);
    rebuildFineNode(icellF.TNW, calcPressTNW(), -1, 1, 1);
    rebuildFineNode(icellF.TSE, calcPressTSE(), 1, -1, 1);
    rebuildFineNode(icellF.BNW, calcPressBNW(), -1, 1, -1);
    rebuildFineNode(icellF.BSE, calcPressBSE(), 1, -1, -1);
    rebuildFineNode(icellF.TSW, calcPressTSW(), -1, -1, 1);
    rebuildFineNode(icellF.TNE, calcPressTNE(), 1, 1, 1);
}

void OffsetInterpolationProcessor::interpolateFineToCoarse(D3Q27ICell &icellF, double *icellC)
{
    interpolateFineToCoarse(icellF, icellC, 0.0, 0.0, 0.0);
}

void OffsetInterpolationProcessor::interpolateFineToCoarse(D3Q27ICell &icellF, double *icellC, double xOffset,
                                                           double yOffset, double zOffset)
{
    setOffsets(xOffset, yOffset, zOffset);
    calcInterpolatedCoefficiets(icellF, omegaF, 2.0);
    calcInterpolatedNodeFC(icellC, omegaC);
}

void OffsetInterpolationProcessor::calcMoments(const double *const f, double omega, double &drho, double &vx1,
                                               double &vx2, double &vx3, double &kxy, double &kyz, double &kxz,
                                               double &kxxMyy, double &kxxMzz) const
{
    drho = ((f[TNE] + f[BSW]) + (f[TSE] + f[BNW])) + ((f[BSE] + f[TNW]) + (f[TSW] + f[BNE])) +
           (((f[NE] + f[SW]) + (f[SE] + f[NW])) + ((f[TE] + f[BW]) + (f[BE] + f[TW])) +
            ((f[BN] + f[TS]) + (f[TN] + f[BS]))) +
           ((f[E] + f[W]) + (f[N] + f[S]) + (f[T] + f[B])) + f[ZERO];
    // the incompressible form takes the moments as they stand
    const double invRho = compressible ? 1.0 / (1.0 + drho) : 1.0;

    vx1 = (f[E] - f[W] + f[NE] - f[SW] + f[SE] - f[NW] + f[TE] - f[BW] + f[BE] - f[TW] + f[TNE] - f[TNW] + f[TSE] -
           f[TSW] + f[BNE] - f[BNW] + f[BSE] - f[BSW]) *
          invRho;
    vx2 = (f[N] - f[S] + f[NE] - f[SW] - f[SE] + f[NW] + f[TN] - f[BS] + f[BN] - f[TS] + f[TNE] + f[TNW] - f[TSE] -
           f[TSW] + f[BNE] + f[BNW] - f[BSE] - f[BSW]) *
          invRho;
    vx3 = (f[T] - f[B] + f[TE] - f[BW] - f[BE] + f[TW] + f[TN] - f[BS] - f[BN] + f[TS] + f[TNE] + f[TNW] + f[TSE] +
           f[TSW] - f[BNE] - f[BNW] - f[BSE] - f[BSW]) *
          invRho;

    kxy = -3.0 * omega *
          ((f[NE] + f[SW] - f[SE] - f[NW] + f[TNE] + f[TSW] + f[BNE] + f[BSW] - f[TNW] - f[TSE] - f[BNW] - f[BSE]) *
               invRho -
           vx1 * vx2);
    kyz = -3.0 * omega *
          ((f[TN] + f[BS] - f[BN] - f[TS] + f[TNE] + f[TNW] + f[BSE] + f[BSW] - f[BNE] - f[BNW] - f[TSE] - f[TSW]) *
               invRho -
           vx2 * vx3);
    kxz = -3.0 * omega *
          ((f[TE] + f[BW] - f[BE] - f[TW] + f[TNE] + f[TSE] + f[BNW] + f[BSW] - f[BNE] - f[BSE] - f[TNW] - f[TSW]) *
               invRho -
           vx1 * vx3);
    kxxMyy = -1.5 * omega *
             ((f[E] + f[W] - f[N] - f[S] + f[TE] + f[TW] + f[BE] + f[BW] - f[TN] - f[TS] - f[BN] - f[BS]) * invRho -
              (vx1 * vx1 - vx2 * vx2));
    kxxMzz = -1.5 * omega *
             ((f[E] + f[W] - f[T] - f[B] + f[NE] + f[SW] + f[SE] + f[NW] - f[TN] - f[BS] - f[BN] - f[TS]) * invRho -
              (vx1 * vx1 - vx3 * vx3));
}

void OffsetInterpolationProcessor::calcInterpolatedCoefficiets(const D3Q27ICell &icell, double omega, double eps_new)
{
    const double *const corner[8] = { icell.TSW, icell.TNW, icell.TNE, icell.TSE,
                                      icell.BSW, icell.BNW, icell.BNE, icell.BSE };

    // signed corner sums S, Sx, Sy, Sz, Sxy, Sxz, Syz, Sxyz of the three velocities
    double u[3][8] = {};
    // signed corner sums of the non-equilibrium moments that the fit needs
    double kxyX = 0, kxyY = 0, kyzY = 0, kyzZ = 0, kxzX = 0, kxzZ = 0;
    double kMyyX = 0, kMyyY = 0, kMyyZ = 0, kMzzX = 0, kMzzY = 0, kMzzZ = 0;

    for (int c = 0; c < 8; ++c) {
        double drho, v1, v2, v3, kxy, kyz, kxz, kxxMyy, kxxMzz;
        calcMoments(corner[c], omega, drho, v1, v2, v3, kxy, kyz, kxz, kxxMyy, kxxMzz);
        press[c]        = drho;
        const double sx = SX[c], sy = SY[c], sz = SZ[c];
        const double v[3] = { v1, v2, v3 };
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

    // the gradients at the fine node (xs, ys, zs)/4 as terms 1, xs, ys, zs, xs ys, xs zs, ys zs
    // (g[3 * i + j] = d vx_i / d x_j)
    const double p[3][10] = { { ax, ay, az, axx, ayy, azz, axy, axz, ayz, axyz },
                              { bx, by, bz, bxx, byy, bzz, bxy, bxz, byz, bxyz },
                              { cx, cy, cz, cxx, cyy, czz, cxy, cxz, cyz, cxyz } };
    double t[7][9];
    for (int i = 0; i < 3; ++i) {
        const double *q = p[i];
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
        const double k = eps_new / (CLASS_DIV[c] * omega);
        nconst[c]      = k * form(c, t[0]);
        nx[c]          = k * form(c, t[1]);
        ny[c]          = k * form(c, t[2]);
        nz[c]          = k * form(c, t[3]);
        nxy[c]         = k * form(c, t[4]);
        nxz[c]         = k * form(c, t[5]);
        nyz[c]         = k * form(c, t[6]);
    }
    nconst[13] = nx[13] = ny[13] = nz[13] = 0.0;
}

double OffsetInterpolationProcessor::pressAt(double xs, double ys, double zs) const
{
    const double px = 0.25 * xs, py = 0.25 * ys, pz = 0.25 * zs;
    double w = 0.0, wx = 0.0, wy = 0.0, wz = 0.0;
    for (int c = 0; c < 8; ++c) {
        const double fx = 0.5 + SX[c] * px, fy = 0.5 + SY[c] * py, fz = 0.5 + SZ[c] * pz;
        const double d = press[c];
        w += fx * fy * fz * d;
        wx += SX[c] * fy * fz * d;
        wy += fx * SY[c] * fz * d;
        wz += fx * fy * SZ[c] * d;
    }
    // the offsets move the point in the same sense as the velocity polynomials
    return w + xoff * wx + yoff * wy + zoff * wz;
}

double OffsetInterpolationProcessor::pressCentre() const
{
    double w = 0.0, wx = 0.0, wy = 0.0, wz = 0.0;
    for (int c = 0; c < 8; ++c) {
        w += press[c];
        wx += SX[c] * press[c];
        wy += SY[c] * press[c];
        wz += SZ[c] * press[c];
    }
    return 0.125 * w + 0.25 * (xoff * wx + yoff * wy + zoff * wz);
}

void OffsetInterpolationProcessor::velocityAtFineNode(double xs, double ys, double zs, double &vx1, double &vx2,
                                                      double &vx3) const
{
    vx1 = a0 + (axx + ayy + azz) / 16.0 + (ax * xs + ay * ys + az * zs) * 0.25 +
          (axy * xs * ys + axz * xs * zs + ayz * ys * zs) / 16.0 + axyz * xs * ys * zs / 64.0;
    vx2 = b0 + (bxx + byy + bzz) / 16.0 + (bx * xs + by * ys + bz * zs) * 0.25 +
          (bxy * xs * ys + bxz * xs * zs + byz * ys * zs) / 16.0 + bxyz * xs * ys * zs / 64.0;
    vx3 = c0 + (cxx + cyy + czz) / 16.0 + (cx * xs + cy * ys + cz * zs) * 0.25 +
          (cxy * xs * ys + cxz * xs * zs + cyz * ys * zs) / 16.0 + cxyz * xs * ys * zs / 64.0;
}

void OffsetInterpolationProcessor::gradients(double x, double y, double z, double *g) const
{
    g[0] = ax + 2.0 * axx * x + axy * y + axz * z + axyz * y * z;
    g[1] = ay + axy * x + 2.0 * ayy * y + ayz * z + axyz * x * z;
    g[2] = az + axz * x + ayz * y + 2.0 * azz * z + axyz * x * y;
    g[3] = bx + 2.0 * bxx * x + bxy * y + bxz * z + bxyz * y * z;
    g[4] = by + bxy * x + 2.0 * byy * y + byz * z + bxyz * x * z;
    g[5] = bz + bxz * x + byz * y + 2.0 * bzz * z + bxyz * x * y;
    g[6] = cx + 2.0 * cxx * x + cxy * y + cxz * z + cxyz * y * z;
    g[7] = cy + cxy * x + 2.0 * cyy * y + cyz * z + cxyz * x * z;
    g[8] = cz + cxz * x + cyz * y + 2.0 * czz * z + cxyz * x * y;
}

void OffsetInterpolationProcessor::equilibrium(double *feq, double drho, double vx1, double vx2, double vx3) const
{
    if (compressible)
        calcCompFeq(feq, drho, vx1, vx2, vx3);
    else
        calcIncompFeq(feq, drho, vx1, vx2, vx3);
}

void OffsetInterpolationProcessor::rebuildFineNode(double *f, double pressure, double xs, double ys, double zs) const
{
    double vx1, vx2, vx3;
    velocityAtFineNode(xs, ys, zs, vx1, vx2, vx3);
    equilibrium(f, pressure, vx1, vx2, vx3);
    // the compressible moments carry the density
    const double rho = compressible ? 1.0 + pressure : 1.0;
    for (int c = 0; c < 13; ++c) {
        const double neq = rho * (nconst[c] + nx[c] * xs + ny[c] * ys + nz[c] * zs + nxy[c] * xs * ys +
                                  nxz[c] * xs * zs + nyz[c] * ys * zs);
        f[CLASS_DIRS[c][0]] += neq;
        f[CLASS_DIRS[c][1]] += neq;
    }
}

void OffsetInterpolationProcessor::calcInterpolatedNodeFC(double *f, double omega)
{
    const double pressure = pressCentre();
    equilibrium(f, pressure, a0, b0, c0);
    const double rho  = compressible ? 1.0 + pressure : 1.0;
    const double g[9] = { ax, ay, az, bx, by, bz, cx, cy, cz };
    for (int c = 0; c < 13; ++c) {
        const double neq = rho * 2.0 / (CLASS_DIV[c] * omega) * form(c, g);
        f[CLASS_DIRS[c][0]] += neq;
        f[CLASS_DIRS[c][1]] += neq;
    }
}

void OffsetInterpolationProcessor::calcInterpolatedVelocity(double x, double y, double z, double &vx1, double &vx2,
                                                            double &vx3)
{
    vx1 = a0 + ax * x + ay * y + az * z + axx * x * x + ayy * y * y + azz * z * z + axy * x * y + axz * x * z +
          ayz * y * z + axyz * x * y * z;
    vx2 = b0 + bx * x + by * y + bz * z + bxx * x * x + byy * y * y + bzz * z * z + bxy * x * y + bxz * x * z +
          byz * y * z + bxyz * x * y * z;
    vx3 = c0 + cx * x + cy * y + cz * z + cxx * x * x + cyy * y * y + czz * z * z + cxy * x * y + cxz * x * z +
          cyz * y * z + cxyz * x * y * z;
}

void OffsetInterpolationProcessor::calcInterpolatedShearStress(double x, double y, double z, double &tauxx,
                                                               double &tauyy, double &tauzz, double &tauxy,
                                                               double &tauxz, double &tauyz)
{
    double g[9];
    gradients(x, y, z, g);
    tauxx = g[0];
    tauyy = g[4];
    tauzz = g[8];
    tauxy = 0.5 * (g[1] + g[3]);
    tauxz = 0.5 * (g[2] + g[6]);
    tauyz = 0.5 * (g[5] + g[7]);
}
