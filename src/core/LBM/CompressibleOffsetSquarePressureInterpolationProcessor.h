#pragma once

#include "LBM/OffsetInterpolationProcessor.h"

//! Offset interpolation whose nodes are rebuilt from central moments: the second-order
//! moments come from the interpolated velocity gradients, the shear parts relaxed with the
//! target level's rate and the trace with a bulk rate, and cells read without offsets get a
//! density correction of second order in the gradients.
class CompressibleOffsetSquarePressureInterpolationProcessor final : public OffsetInterpolationProcessor
{
public:
    CompressibleOffsetSquarePressureInterpolationProcessor();
    CompressibleOffsetSquarePressureInterpolationProcessor(double omegaCoarse, double omegaFine);

    //! same two rates; the clone's bulk rates are these rates when the flag is set, else 1
    InterpolationProcessorPtr clone() override;
    void setBulkOmegaToOmega(bool value) { bulkOmegaToOmega = value; }

    using OffsetInterpolationProcessor::interpolateCoarseToFine;

    void interpolateCoarseToFine(D3Q27ICell &icellC, D3Q27ICell &icellF, double xOffset, double yOffset,
                                 double zOffset) override;
    //! coarse node at the centre of the shifted cell, gradients doubled and relaxed with omega
    void calcInterpolatedNodeFC(double *f, double omega) override;
    //! fine node (xs, ys, zs)/4 with the gradients at (x, y, z), relaxed with omega (the fine rate)
    void calcInterpolatedNodeCF(double *f, double omega, double x, double y, double z, double pressure, double xs,
                                double ys, double zs);

private:
    //! s: target spacing over source spacing; g: the nine gradients d vx_i / d x_j
    void rebuild(double *f, double omega, double bulkOmega, double s, double pressure, double vx1, double vx2,
                 double vx3, const double *g) const;

    bool bulkOmegaToOmega{ false };
    double bulkOmegaC{ 1.0 };
    double bulkOmegaF{ 1.0 };
};
