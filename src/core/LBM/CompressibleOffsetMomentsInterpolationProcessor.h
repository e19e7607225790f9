#pragma once

#include "LBM/D3Q27CentralMoments.h"
#include "LBM/InterpolationFit.h"
#include "LBM/InterpolationProcessor.h"

//! Interpolation on moments: second-order velocity polynomials fitted to the corner
//! velocities and the gradients of their non-equilibrium moments, evaluated at the
//! target node (shifted by the offsets of a substitute cell); the target's distributions
//! are rebuilt from central moments with shear relaxation; their trace carries the source
//! nodes' own trace non-equilibrium, interpolated like the density and rescaled by the spacing
//! ratio and the bulk rates. Given the kernel's third-order rates, the third-order central moments
//! carry the source's non-equilibrium too (rescaled by the spacing ratio and the rates), and the
//! velocity moves by the levels' half-step body force.
//! Cell coordinates: corners at +-1/2, centre at 0, in the source cell's spacing.
class CompressibleOffsetMomentsInterpolationProcessor final : public InterpolationProcessor
{
public:
    CompressibleOffsetMomentsInterpolationProcessor();
    CompressibleOffsetMomentsInterpolationProcessor(double omegaCoarse, double omegaFine);
    ~CompressibleOffsetMomentsInterpolationProcessor() override = default;

    //! same shear and bulk rates; the clone's viscosities are 0
    InterpolationProcessorPtr clone() override;
    //! stores the rates and derives the bulk rates from the viscosities; without viscosities (a
    //! clone) the bulk rates a kernel gave stay, else they are 1
    void setOmegas(double omegaCoarse, double omegaFine) override;
    //! takes effect at the next setOmegas
    void setBulkViscosity(double shearVisc, double bulkVisc);
    void setOffsets(double xOffset, double yOffset, double zOffset) override;
    void setHalfStepForce(const double coarse[3], const double fine[3]) override;
    void setThirdOrderRates(const double coarse[3], const double fine[3]) override;
    void setBulkRates(double coarse, double fine) override;

    void interpolateCoarseToFine(D3Q27ICell &icellC, D3Q27ICell &icellF) override;
    //! the eight fine nodes from the fit on the coarse cell (coarse rate), rebuilt with the fine rates
    void interpolateCoarseToFine(D3Q27ICell &icellC, D3Q27ICell &icellF, double xOffset, double yOffset,
                                 double zOffset) override;
    void interpolateFineToCoarse(D3Q27ICell &icellF, double *icellC) override;
    //! the coarse node from the fit on the fine cell (fine rate), rebuilt with the coarse rates
    void interpolateFineToCoarse(D3Q27ICell &icellF, double *icellC, double xOffset, double yOffset,
                                 double zOffset) override;

    //! fits the polynomials on the cell and shifts them by the stored offsets; eps_new is not used
    void calcInterpolatedCoefficiets(const D3Q27ICell &icell, double omega, double eps_new) override;
    //! coarse node at the centre of the (shifted) cell
    void calcInterpolatedNodeFC(double *f, double omega) override;
    //! the fitted velocity at (x, y, z)
    void calcInterpolatedVelocity(double x, double y, double z, double &vx1, double &vx2, double &vx3) override;
    //! the fitted strain rates at (x, y, z)
    void calcInterpolatedShearStress(double x, double y, double z, double &tauxx, double &tauyy, double &tauzz,
                                     double &tauxy, double &tauxz, double &tauyz) override;

    //! the fit's moments of one node, compressible
    void calcMoments(const double *const f, double omega, double &drho, double &vx1, double &vx2, double &vx3,
                     double &kxy, double &kyz, double &kxz, double &kxxMyy, double &kxxMzz);
    //! fine node at (xs, ys, zs)/4 with derivatives at (x, y, z)
    void calcInterpolatedNodeCF(double *f, double omega, double x, double y, double z, double drho, double xs,
                                double ys, double zs);

    //! density deviation at the fine node of a corner
    double calcPressBSW();
    double calcPressBNE();
    double calcPressTNW();
    double calcPressTSE();
    double calcPressBNW();
    double calcPressBSE();
    double calcPressTSW();
    double calcPressTNE();

private:
    //! trace of the central second moments over rho less its equilibrium, of one node
    static double traceNonEquilibrium(const double *f, double drho, double vx1, double vx2, double vx3);
    //! 27 distributions from velocity, velocity gradients (grad[3 * i + j] = d vx_i / d x_j), density
    //! and trace non-equilibrium over rho; s is the target spacing over the source spacing; third,
    //! if given, about the flow velocity, the stored velocity lacking h of it
    static inline void rebuild(double *f, double omega, double s, double drho, double traceNeq, double vx1, double vx2,
                               double vx3, const double *grad, const D3Q27CentralMoments::ThirdOrder *third,
                               const double h[3]);
    //! central third-order moments of a target node at (x, y, z) of the source cell about its flow
    //! velocity: the corners' (about theirs) interpolated like the density and rescaled, s being
    //! the target over the source spacing
    void thirdOrderAt(double x, double y, double z, double s, D3Q27CentralMoments::ThirdOrder &third) const;

    double omegaC, omegaF;
    //! the velocity polynomials and corner densities of the last cell
    InterpolationFit fit;
    double cornerTrace[8];
    double shearViscosity, bulkViscosity;
    double bulkOmegaC, bulkOmegaF;
    //! the bulk rates came from the kernel: setOmegas keeps them
    bool kernelBulkRates{ false };
    double halfForceC[3]{ 0, 0, 0 }, halfForceF[3]{ 0, 0, 0 };
    bool withThirdOrder{ false };
    double thirdRatesC[3]{ 1, 1, 1 }, thirdRatesF[3]{ 1, 1, 1 }; // sums, differences, xyz
    //! per corner the central moments xyy, xzz, xxy, yzz, xxz, yyz, xyz about the flow velocity
    double cornerThird[7][8]{};
    //! half-step force velocity of the level the current cell was read from
    const double *sourceHalfForce{ halfForceC };
};
