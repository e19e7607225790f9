/*
 * Turns the distributions at eight corner nodes into second-order velocity polynomials and
 * evaluates them. For each corner, fit calls moments and adds velocities and moments into signed
 * sums; solve derives the coefficients from these sums and shifts them by the stored offsets. The
 * evaluating methods read the coefficients left in the object, so they answer for the last cell
 * fitted, and setOffsets has to come before the fit it is meant for.
 */
#include "LBM/InterpolationFit.h"

using namespace D3Q27System;

namespace
{
// q(x, y, z) = p(x + xo, y + yo, z + zo)
inline void shiftPolynomial(double &p0, double &px, double &py, double &pz, double pxx, double pyy, double pzz,
                            double &pxy, double &pxz, double &pyz, double pxyz, double xo, double yo, double zo,
                            double xo2, double yo2, double zo2)
{
    // Expands p about the new origin. For p = x^2 and xo = 0.5 this gives q0 = 0.25 and qx = 1,
    // that is (x + 0.5)^2. The pure squares and pxyz don't change, as there is no term of higher
    // order to feed them.
    const double q0 = p0 + px * xo + py * yo + pz * zo + pxx * xo2 + pyy * yo2 + pzz * zo2 + pxy * xo * yo +
                      pxz * xo * zo + pyz * yo * zo + pxyz * xo * yo * zo;
    const double qx = px + 2.0 * pxx * xo + pxy * yo + pxz * zo + pxyz * yo * zo;
    const double qy = py + 2.0 * pyy * yo + pxy * xo + pyz * zo + pxyz * xo * zo;
    const double qz = pz + 2.0 * pzz * zo + pxz * xo + pyz * yo + pxyz * xo * yo;
    // Written back only now, because all four new values are built from the old coefficients; the
    // mixed ones follow last for the same reason.
    p0              = q0;
    px              = qx;
    py              = qy;
    pz              = qz;
    pxy += pxyz * zo;
    pxz += pxyz * yo;
    pyz += pxyz * xo;
}
} // namespace

void InterpolationFit::moments(const double *const f, double omega, bool compressible, double &drho, double &vx1,
                               double &vx2, double &vx3, double &kxy, double &kyz, double &kxz, double &kxxMyy,
                               double &kxxMzz)
{
    drho = ((f[TNE] + f[BSW]) + (f[TSE] + f[BNW])) + ((f[BSE] + f[TNW]) + (f[TSW] + f[BNE])) +
           (((f[NE] + f[SW]) + (f[SE] + f[NW])) + ((f[TE] + f[BW]) + (f[BE] + f[TW])) +
            ((f[BN] + f[TS]) + (f[TN] + f[BS]))) +
           ((f[E] + f[W]) + (f[N] + f[S]) + (f[T] + f[B])) + f[ZERO];
    // The distributions sum to the deviation from density 1, so the density is 1 + drho, and the
    // compressible form needs drho above -1.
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

void InterpolationFit::setOffsets(double xOffset, double yOffset, double zOffset)
{
    // The polynomials see new offsets only at the next fit, but cornerValueAt uses them at once.
    // Changing them between a fit and its evaluation would mix two cells.
    xoff    = xOffset;
    yoff    = yOffset;
    zoff    = zOffset;
    xoff_sq = xOffset * xOffset;
    yoff_sq = yOffset * yOffset;
    zoff_sq = zOffset * zOffset;
}

void InterpolationFit::solve(const Sums &s)
{
    // The order has to match the indexes under which fit accumulates the sums.
    enum { S = 0, Sx, Sy, Sz, Sxy, Sxz, Syz, Sxyz };
    enum { KXY = 0, KYZ, KXZ, KMYY, KMZZ };
    const double *const u1 = s.u[0];
    const double *const u2 = s.u[1];
    const double *const u3 = s.u[2];

    // first-order and mixed coefficients of one polynomial from its corner sums
    const auto linear = [](const double *u, double &px, double &py, double &pz, double &pxy, double &pxz, double &pyz,
                           double &pxyz) {
        // Corners sit at +-1/2, so the signed sum over eight of them is 8 * px / 2 = 4 px. In the
        // same way the pairwise sums give 2 pxy and the triple sum gives pxyz itself.
        px   = u[Sx] * 0.25;
        py   = u[Sy] * 0.25;
        pz   = u[Sz] * 0.25;
        pxy  = u[Sxy] * 0.5;
        pxz  = u[Sxz] * 0.5;
        pyz  = u[Syz] * 0.5;
        pxyz = u[Sxyz];
    };
    linear(u1, ax, ay, az, axy, axz, ayz, axyz);
    linear(u2, bx, by, bz, bxy, bxz, byz, bxyz);
    linear(u3, cx, cy, cz, cxy, cxz, cyz, cxyz);

    // Corner velocities can't separate the squares from the constant, as x^2 is 1/4 at each
    // corner, so the squares come from the gradients. Summing kxxMyy with sx gives 8 axx - 4 bxy,
    // and kxxMzz gives 8 axx - 4 cxz; adding both and removing the mixed parts leaves axx.
    axx = (s.kx[KMYY] + s.kx[KMZZ]) / 16.0 + (u2[Sxy] + u3[Sxz]) / 8.0;
    ayy = s.ky[KXY] / 8.0 - u2[Sxy] / 4.0;
    azz = s.kz[KXZ] / 8.0 - u3[Sxz] / 4.0;

    bxx = s.kx[KXY] / 8.0 - u1[Sxy] / 4.0;
    byy = -s.ky[KMYY] / 8.0 + s.ky[KMZZ] / 16.0 + (u1[Sxy] + u3[Syz]) / 8.0;
    bzz = s.kz[KYZ] / 8.0 - u3[Syz] / 4.0;

    cxx = s.kx[KXZ] / 8.0 - u1[Sxz] / 4.0;
    cyy = s.ky[KYZ] / 8.0 - u2[Syz] / 4.0;
    czz = s.kz[KMYY] / 16.0 - s.kz[KMZZ] / 8.0 + (u1[Sxz] + u2[Syz]) / 8.0;

    // Needs the squares first: the mean over the corners contains a quarter of each. For vx1 = x^2
    // the mean is 0.25 and axx is 1, so a0 = 0.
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

void InterpolationFit::velocity(double x, double y, double z, double &vx1, double &vx2, double &vx3) const
{
    vx1 = a0 + ax * x + ay * y + az * z + axx * x * x + ayy * y * y + azz * z * z + axy * x * y + axz * x * z +
          ayz * y * z + axyz * x * y * z;
    vx2 = b0 + bx * x + by * y + bz * z + bxx * x * x + byy * y * y + bzz * z * z + bxy * x * y + bxz * x * z +
          byz * y * z + bxyz * x * y * z;
    vx3 = c0 + cx * x + cy * y + cz * z + cxx * x * x + cyy * y * y + czz * z * z + cxy * x * y + cxz * x * z +
          cyz * y * z + cxyz * x * y * z;
}

void InterpolationFit::velocityAtFineNode(double xs, double ys, double zs, double &vx1, double &vx2, double &vx3) const
{
    // With x = xs / 4 and xs = +-1 each square is 1/16 whatever the sign, so xs * xs is left out.
    // The formula holds for these eight nodes only.
    vx1 = a0 + (ax * xs + ay * ys + az * zs) * 0.25 +
          (axx + ayy + azz + axy * xs * ys + axz * xs * zs + ayz * ys * zs) / 16.0 + axyz * xs * ys * zs / 64.0;
    vx2 = b0 + (bx * xs + by * ys + bz * zs) * 0.25 +
          (bxx + byy + bzz + bxy * xs * ys + bxz * xs * zs + byz * ys * zs) / 16.0 + bxyz * xs * ys * zs / 64.0;
    vx3 = c0 + (cx * xs + cy * ys + cz * zs) * 0.25 +
          (cxx + cyy + czz + cxy * xs * ys + cxz * xs * zs + cyz * ys * zs) / 16.0 + cxyz * xs * ys * zs / 64.0;
}

void InterpolationFit::gradients(double x, double y, double z, double *g) const
{
    g[0] = ax + 2.0 * axx * x + axy * y + axz * z + axyz * y * z;
    g[1] = ay + 2.0 * ayy * y + axy * x + ayz * z + axyz * x * z;
    g[2] = az + 2.0 * azz * z + axz * x + ayz * y + axyz * x * y;
    g[3] = bx + 2.0 * bxx * x + bxy * y + bxz * z + bxyz * y * z;
    g[4] = by + 2.0 * byy * y + bxy * x + byz * z + bxyz * x * z;
    g[5] = bz + 2.0 * bzz * z + bxz * x + byz * y + bxyz * x * y;
    g[6] = cx + 2.0 * cxx * x + cxy * y + cxz * z + cxyz * y * z;
    g[7] = cy + 2.0 * cyy * y + cxy * x + cyz * z + cxyz * x * z;
    g[8] = cz + 2.0 * czz * z + cxz * x + cyz * y + cxyz * x * y;
}

void InterpolationFit::shearStress(double x, double y, double z, double &tauxx, double &tauyy, double &tauzz,
                                   double &tauxy, double &tauxz, double &tauyz) const
{
    double g[9];
    gradients(x, y, z, g);
    tauxx = g[0];
    tauyy = g[4];
    tauzz = g[8];
    // The mean of the two cross gradients: 0.2 and 0.4 give 0.3. No viscosity enters, so these are
    // rates, not stresses.
    tauxy = 0.5 * (g[1] + g[3]);
    tauxz = 0.5 * (g[2] + g[6]);
    tauyz = 0.5 * (g[5] + g[7]);
}

double InterpolationFit::cornerValueAt(const double *const value, double px, double py, double pz) const
{
    double t = 0.0, tx = 0.0, ty = 0.0, tz = 0.0;
    for (int c = 0; c < 8; ++c) {
        // The weight is 1 at the corner's own side and 0 at the opposite one: px = 0.5 gives 1 for
        // SX = 1 and 0 for SX = -1. At the centre each corner counts 1/8.
        const double wx = 0.5 + SX[c] * px, wy = 0.5 + SY[c] * py, wz = 0.5 + SZ[c] * pz;
        const double d = value[c];
        t += wx * wy * wz * d;
        // Derivative of the interpolant in x: the factor wx is replaced by its slope SX[c]; the
        // next two do the same for y and z.
        tx += SX[c] * wy * wz * d;
        ty += wx * SY[c] * wz * d;
        tz += wx * wy * SZ[c] * d;
    }
    // the offsets move the point in the same sense as the velocity polynomials
    return t + xoff * tx + yoff * ty + zoff * tz;
}
