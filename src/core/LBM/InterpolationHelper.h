#pragma once

#include "LBM/InterpolationProcessor.h"

//! Reduces one cell of eight nodes to one value through a shared interpolation processor:
//! the node at the cell centre, or velocity and strain rates at a point (x1, x2, x3) of the
//! cell (corners at +-1/2).
class InterpolationHelper final
{
public:
    explicit InterpolationHelper(InterpolationProcessorPtr processor);

    //! the centre node with the processor's current offsets; x1, x2, x3 are not used
    void interpolate8to1(D3Q27ICell &icell, double *f, double x1, double x2, double x3, double omega);
    void interpolate8to1WithVelocity(D3Q27ICell &icell, double x1, double x2, double x3, double omega, double &vx1,
                                     double &vx2, double &vx3);
    void interpolate8to1WithVelocityWithShearStress(D3Q27ICell &icell, double x1, double x2, double x3, double omega,
                                                    double &vx1, double &vx2, double &vx3, double &tauxx, double &tauyy,
                                                    double &tauzz, double &tauxy, double &tauxz, double &tauyz);

private:
    InterpolationProcessorPtr processor;
};
