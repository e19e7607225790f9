#pragma once

#include "LBM/InterpolationFit.h"
#include "LBM/InterpolationProcessor.h"

//! Common part of the offset interpolation processors: the velocity polynomials of an
//! InterpolationFit over the cell that was read, and the non-equilibrium part of the rebuilt
//! nodes per direction class from their gradients.
//! Cell coordinates: corners at +-1/2, centre at 0; the fine nodes of a coarse cell sit at
//! (xs, ys, zs)/4 with xs, ys, zs = +-1.
class OffsetInterpolationProcessor : public InterpolationProcessor
{
public:
    ~OffsetInterpolationProcessor() override = default;

    void setOmegas(double omegaCoarse, double omegaFine) override;
    void setOffsets(double xOffset, double yOffset, double zOffset) override;

    void interpolateCoarseToFine(D3Q27ICell &icellC, D3Q27ICell &icellF) override;
    //! fine nodes with the equilibrium of the interpolated state and the non-equilibrium of
    //! the halved gradients, relaxed with the fine rate
    void interpolateCoarseToFine(D3Q27ICell &icellC, D3Q27ICell &icellF, double xOffset, double yOffset,
                                 double zOffset) override;
    void interpolateFineToCoarse(D3Q27ICell &icellF, double *icellC) override;
    //! coarse node at the cell centre, gradients doubled, relaxed with the coarse rate
    void interpolateFineToCoarse(D3Q27ICell &icellF, double *icellC, double xOffset, double yOffset,
                                 double zOffset) override;

    //! fits the polynomials on the cell (node moments read with omega), shifts them by the
    //! stored offsets and stores the fine-node non-equilibrium coefficients scaled by eps/omega
    void calcInterpolatedCoefficiets(const D3Q27ICell &icell, double omega, double eps_new) override;
    //! node at the centre of the shifted cell, gradients doubled and relaxed with omega
    void calcInterpolatedNodeFC(double *f, double omega) override;
    void calcInterpolatedVelocity(double x, double y, double z, double &vx1, double &vx2, double &vx3) override;
    //! strain rates of the polynomials at (x, y, z)
    void calcInterpolatedShearStress(double x, double y, double z, double &tauxx, double &tauyy, double &tauzz,
                                     double &tauxy, double &tauxz, double &tauyz) override;

    //! density deviation, velocity and the five non-equilibrium moments of one node
    void calcMoments(const double *const f, double omega, double &drho, double &vx1, double &vx2, double &vx3,
                     double &kxy, double &kyz, double &kxz, double &kxxMyy, double &kxxMzz) const;

    //! density deviation at the fine node of the named corner
    double calcPressBSW() const { return fit.drhoAt(-0.25, -0.25, -0.25); }
    double calcPressBNE() const { return fit.drhoAt(0.25, 0.25, -0.25); }
    double calcPressTNW() const { return fit.drhoAt(-0.25, 0.25, 0.25); }
    double calcPressTSE() const { return fit.drhoAt(0.25, -0.25, 0.25); }
    double calcPressBNW() const { return fit.drhoAt(-0.25, 0.25, -0.25); }
    double calcPressBSE() const { return fit.drhoAt(0.25, -0.25, -0.25); }
    double calcPressTSW() const { return fit.drhoAt(-0.25, -0.25, 0.25); }
    double calcPressTNE() const { return fit.drhoAt(0.25, 0.25, 0.25); }

protected:
    OffsetInterpolationProcessor(double omegaCoarse, double omegaFine, bool compressible);

    //! fine node at (xs, ys, zs)/4 from the stored coefficients
    void rebuildFineNode(double *f, double press, double xs, double ys, double zs) const;
    //! the equilibrium the class rebuilds with
    void equilibrium(double *feq, double drho, double vx1, double vx2, double vx3) const;

    double omegaC, omegaF;
    //! the velocity polynomials and corner densities of the last cell
    InterpolationFit fit;
    // non-equilibrium of the 14 direction classes at the fine node (xs, ys, zs):
    // const + x xs + y ys + z zs + xy xs ys + xz xs zs + yz ys zs
    double nconst[14], nx[14], ny[14], nz[14];
    double nxy[13], nxz[13], nyz[13];

private:
    bool compressible;
};
