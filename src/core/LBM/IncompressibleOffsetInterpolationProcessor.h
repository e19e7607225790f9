#pragma once

#include "LBM/OffsetInterpolationProcessor.h"

//! Offset interpolation with the incompressible equilibrium; node moments taken as they stand.
class IncompressibleOffsetInterpolationProcessor final : public OffsetInterpolationProcessor
{
public:
    IncompressibleOffsetInterpolationProcessor();
    IncompressibleOffsetInterpolationProcessor(double omegaCoarse, double omegaFine);

    //! a processor with the same two rates, nothing else carried
    InterpolationProcessorPtr clone() override;
    //! fine node (xs, ys, zs)/4 of the last cell with density deviation pressure; omega, x, y, z are not used
    void calcInterpolatedNode(double *f, double omega, double x, double y, double z, double pressure, double xs,
                              double ys, double zs);
};
