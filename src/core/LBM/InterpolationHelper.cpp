/*
 * Interpolates from a cell of eight nodes to one point by driving an interpolation processor. Each
 * method first has the processor compute its coefficients and then queries them, so results depend
 * on state kept in the processor.
 */
#include "LBM/InterpolationHelper.h"

InterpolationHelper::InterpolationHelper(InterpolationProcessorPtr iProcessor) : processor(iProcessor) {}

void InterpolationHelper::interpolate8to1(D3Q27ICell &icell, double *f, double /*x1*/, double /*x2*/, double /*x3*/,
                                          double omega)
{
    processor->calcInterpolatedCoefficiets(icell, omega, 1.0);
    processor->calcInterpolatedNodeFC(f, omega);
}

void InterpolationHelper::interpolate8to1WithVelocity(D3Q27ICell &icell, double x1, double x2, double x3, double omega,
                                                      double &vx1, double &vx2, double &vx3)
{
    // Clears the processor's offsets so that x1, x2 and x3 count from the centre of the cell read;
    // interpolate8to1 leaves the offsets as they are.
    processor->setOffsets(0.0, 0.0, 0.0);
    processor->calcInterpolatedCoefficiets(icell, omega, 0.0);
    processor->calcInterpolatedVelocity(x1, x2, x3, vx1, vx2, vx3);
}

void InterpolationHelper::interpolate8to1WithVelocityWithShearStress(D3Q27ICell &icell, double x1, double x2, double x3,
                                                                     double omega, double &vx1, double &vx2,
                                                                     double &vx3, double &tauxx, double &tauyy,
                                                                     double &tauzz, double &tauxy, double &tauxz,
                                                                     double &tauyz)
{
    // Has to come first, since it computes the coefficients the stress is taken from.
    interpolate8to1WithVelocity(icell, x1, x2, x3, omega, vx1, vx2, vx3);
    processor->calcInterpolatedShearStress(x1, x2, x3, tauxx, tauyy, tauzz, tauxy, tauxz, tauyz);
}
