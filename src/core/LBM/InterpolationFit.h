#pragma once

#include "LBM/D3Q27ICell.h"

//! Second-order velocity polynomials over one cell of eight nodes, the fit that the interpolation
//! processors share: p(x, y, z) = p0 + px x + py y + pz z + pxx x^2 + pyy y^2 + pzz z^2 + pxy x y +
//! pxz x z + pyz y z + pxyz x y z (a for vx1, b for vx2, c for vx3), fitted to the corner velocities
//! and to the velocity gradients their non-equilibrium moments imply, then shifted by the offsets
//! (the wanted cell relative to the one read, in cell lengths) so that the wanted cell's centre is
//! the origin. Cell coordinates: corners at +-1/2, centre at 0; the fine nodes of a coarse cell sit
//! at (xs, ys, zs)/4 with xs, ys, zs = +-1.
//! The fit keeps the coefficients and the corner densities of the last cell; each processor owns one.
struct InterpolationFit final {
    //! corner signs in the member order of D3Q27ICell: TSW, TNW, TNE, TSE, BSW, BNW, BNE, BSE
    static constexpr double SX[8] = { -1, -1, 1, 1, -1, -1, 1, 1 };
    static constexpr double SY[8] = { -1, 1, 1, -1, -1, 1, 1, -1 };
    static constexpr double SZ[8] = { 1, 1, 1, 1, -1, -1, -1, -1 };

    //! density deviation, velocity and the five non-equilibrium moments of one node; the
    //! compressible form divides the moments by the density, the other takes them as they stand
    static void moments(const double *f, double omega, bool compressible, double &drho, double &vx1, double &vx2,
                        double &vx3, double &kxy, double &kyz, double &kxz, double &kxxMyy, double &kxxMzz);

    //! stores the offsets and their squares
    void setOffsets(double xOffset, double yOffset, double zOffset);

    //! Fits the polynomials on the cell, the node moments taken with omega, and shifts them by the
    //! offsets. corner(c, f, drho, v) sees each corner c (member order) with its distributions,
    //! density deviation and velocity v[3] before v enters the fit, and may move v.
    template <class Corner>
    void fit(const D3Q27ICell &icell, double omega, bool compressible, Corner &&corner);
    //! the same without a look at the corners
    void fit(const D3Q27ICell &icell, double omega, bool compressible)
    {
        fit(icell, omega, compressible, [](int, const double *, double, double *) {});
    }

    //! node(f, xs, ys, zs) for each of the eight fine nodes f of a coarse cell, at (xs, ys, zs)/4
    //! (the nodes are independent of one another)
    template <class Node>
    static void forFineNodes(D3Q27ICell &icellF, Node &&node)
    {
        LBMReal *const nodes[8] = { icellF.TSW, icellF.TNW, icellF.TNE, icellF.TSE,
                                    icellF.BSW, icellF.BNW, icellF.BNE, icellF.BSE };
        for (int c = 0; c < 8; ++c) node(nodes[c], SX[c], SY[c], SZ[c]);
    }

    //! the polynomials at (x, y, z)
    void velocity(double x, double y, double z, double &vx1, double &vx2, double &vx3) const;
    //! the polynomials at the fine node (xs, ys, zs)/4, xs, ys, zs = +-1
    void velocityAtFineNode(double xs, double ys, double zs, double &vx1, double &vx2, double &vx3) const;
    //! d vx_i / d x_j of the polynomials at (x, y, z), g[3 * i + j]
    void gradients(double x, double y, double z, double *g) const;
    //! strain rates of the polynomials at (x, y, z)
    void shearStress(double x, double y, double z, double &tauxx, double &tauyy, double &tauzz, double &tauxy,
                     double &tauxz, double &tauyz) const;
    //! trilinear interpolant of eight corner values at P, moved by the offsets to first order
    double cornerValueAt(const double *value, double px, double py, double pz) const;
    //! the corner densities of the last fit at P, as cornerValueAt
    double drhoAt(double px, double py, double pz) const { return cornerValueAt(cornerDrho, px, py, pz); }

    double a0{ 0 }, ax{ 0 }, ay{ 0 }, az{ 0 }, axx{ 0 }, ayy{ 0 }, azz{ 0 }, axy{ 0 }, axz{ 0 }, ayz{ 0 };
    double b0{ 0 }, bx{ 0 }, by{ 0 }, bz{ 0 }, bxx{ 0 }, byy{ 0 }, bzz{ 0 }, bxy{ 0 }, bxz{ 0 }, byz{ 0 };
    double c0{ 0 }, cx{ 0 }, cy{ 0 }, cz{ 0 }, cxx{ 0 }, cyy{ 0 }, czz{ 0 }, cxy{ 0 }, cxz{ 0 }, cyz{ 0 };
    double axyz{ 0 }, bxyz{ 0 }, cxyz{ 0 };
    double xoff{ 0 }, yoff{ 0 }, zoff{ 0 };
    double xoff_sq{ 0 }, yoff_sq{ 0 }, zoff_sq{ 0 };
    //! density deviations of the corners of the last cell, in member order
    double cornerDrho[8]{};

private:
    //! corner sums S, Sx, Sy, Sz, Sxy, Sxz, Syz, Sxyz of the three velocities and the sums of the
    //! non-equilibrium moments the fit needs
    struct Sums {
        double u[3][8]{};
        //! Sx, Sy, Sz of kxy, kyz, kxz, kxxMyy, kxxMzz
        double kx[5]{}, ky[5]{}, kz[5]{};
    };
    //! the coefficients from the sums, then the shift by the offsets
    void solve(const Sums &s);
};

template <class Corner>
void InterpolationFit::fit(const D3Q27ICell &icell, double omega, bool compressible, Corner &&corner)
{
    const double *const nodes[8] = { icell.TSW, icell.TNW, icell.TNE, icell.TSE,
                                     icell.BSW, icell.BNW, icell.BNE, icell.BSE };
    Sums s;
    for (int c = 0; c < 8; ++c) {
        double drho, v[3], kxy, kyz, kxz, kxxMyy, kxxMzz;
        moments(nodes[c], omega, compressible, drho, v[0], v[1], v[2], kxy, kyz, kxz, kxxMyy, kxxMzz);
        cornerDrho[c] = drho;
        corner(c, nodes[c], drho, v);
        const double sx = SX[c], sy = SY[c], sz = SZ[c];
        for (int i = 0; i < 3; ++i) {
            s.u[i][0] += v[i];
            s.u[i][1] += sx * v[i];
            s.u[i][2] += sy * v[i];
            s.u[i][3] += sz * v[i];
            s.u[i][4] += sx * sy * v[i];
            s.u[i][5] += sx * sz * v[i];
            s.u[i][6] += sy * sz * v[i];
            s.u[i][7] += sx * sy * sz * v[i];
        }
        const double k[5] = { kxy, kyz, kxz, kxxMyy, kxxMzz };
        for (int m = 0; m < 5; ++m) {
            s.kx[m] += sx * k[m];
            s.ky[m] += sy * k[m];
            s.kz[m] += sz * k[m];
        }
    }
    solve(s);
}
