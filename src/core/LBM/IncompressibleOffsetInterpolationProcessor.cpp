/*
 * Binds the shared offset interpolation to its incompressible form by passing false to the base
 * class, and leaves the work on a fine node to the inherited rebuildFineNode.
 */
#include "LBM/IncompressibleOffsetInterpolationProcessor.h"

IncompressibleOffsetInterpolationProcessor::IncompressibleOffsetInterpolationProcessor()
    : OffsetInterpolationProcessor(0.0, 0.0, false)
{}

IncompressibleOffsetInterpolationProcessor::IncompressibleOffsetInterpolationProcessor(double omegaCoarse,
                                                                                       double omegaFine)
    : OffsetInterpolationProcessor(omegaCoarse, omegaFine, false)
{}

InterpolationProcessorPtr IncompressibleOffsetInterpolationProcessor::clone()
{
    return std::make_shared<IncompressibleOffsetInterpolationProcessor>(omegaC, omegaF);
}

void IncompressibleOffsetInterpolationProcessor::calcInterpolatedNode(double *f, double /*omega*/, double /*x*/,
                                                                      double /*y*/, double /*z*/, double pressure,
                                                                      double xs, double ys, double zs)
{
    // Works from the cell fitted last, so the coefficients have to be there before this call; xs,
    // ys and zs are the signs +-1, not cell coordinates.
    rebuildFineNode(f, pressure, xs, ys, zs);
}
