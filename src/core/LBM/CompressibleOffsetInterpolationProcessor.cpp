/*
 * Fixes the third argument of OffsetInterpolationProcessor to true and leaves the interpolation to
 * that base; clone hands on the two shear rates.
 */
#include "LBM/CompressibleOffsetInterpolationProcessor.h"

CompressibleOffsetInterpolationProcessor::CompressibleOffsetInterpolationProcessor()
    : OffsetInterpolationProcessor(0.0, 0.0, true)
{}

CompressibleOffsetInterpolationProcessor::CompressibleOffsetInterpolationProcessor(double omegaCoarse, double omegaFine)
    : OffsetInterpolationProcessor(omegaCoarse, omegaFine, true)
{}

InterpolationProcessorPtr CompressibleOffsetInterpolationProcessor::clone()
{
    return std::make_shared<CompressibleOffsetInterpolationProcessor>(omegaC, omegaF);
}

// The node follows from pressure and xs, ys, zs alone; omega and x, y, z belong to the overridden
// signature and are ignored.
void CompressibleOffsetInterpolationProcessor::calcInterpolatedNodeCF(double *f, double /*omega*/, double /*x*/,
                                                                      double /*y*/, double /*z*/, double pressure,
                                                                      double xs, double ys, double zs)
{
    rebuildFineNode(f, pressure, xs, ys, zs);
}
