/*
 * Rebuilds the distributions of fine and coarse nodes from a velocity and density polynomial
 * fitted to one source cell. The coarse-to-fine path stores the offsets, fits the cell, then
 * evaluates the fit at the fine nodes; the other direction evaluates an existing fit at its
 * centre. Both end in rebuild, which differs only by spacing ratio and rates. The fit is shared
 * state, so it must belong to the current cell before a node is computed.
 */
#include "LBM/CompressibleOffsetSquarePressureInterpolationProcessor.h"

#include "LBM/D3Q27CentralMoments.h"

// Both rates start at 0 and rebuild divides by the shear rate, so real rates must be set before
// the first interpolation.
CompressibleOffsetSquarePressureInterpolationProcessor::CompressibleOffsetSquarePressureInterpolationProcessor()
    : OffsetInterpolationProcessor(0.0, 0.0, true)
{}

CompressibleOffsetSquarePressureInterpolationProcessor::CompressibleOffsetSquarePressureInterpolationProcessor(
    double omegaCoarse, double omegaFine)
    : OffsetInterpolationProcessor(omegaCoarse, omegaFine, true)
{}

InterpolationProcessorPtr CompressibleOffsetSquarePressureInterpolationProcessor::clone()
{
    auto p = std::make_shared<CompressibleOffsetSquarePressureInterpolationProcessor>(omegaC, omegaF);
    // The bulk rates are taken from the shear rates held at this moment; without the flag they
    // keep their default of 1.
    if (bulkOmegaToOmega) {
        p->bulkOmegaC = omegaC;
        p->bulkOmegaF = omegaF;
    }
    return p;
}

void CompressibleOffsetSquarePressureInterpolationProcessor::interpolateCoarseToFine(D3Q27ICell &icellC,
                                                                                     D3Q27ICell &icellF, double xOffset,
                                                                                     double yOffset, double zOffset)
{
    setOffsets(xOffset, yOffset, zOffset);
    calcInterpolatedCoefficiets(icellC, omegaC, 0.5);

    InterpolationFit::forFineNodes(icellF, [&](double *f, double xs, double ys, double zs) {
        // Corner signs become source cell coordinates: xs = -1 gives x = -0.25, halfway between
        // the centre and the corner at -0.5.
        const double x = 0.25 * xs, y = 0.25 * ys, z = 0.25 * zs;
        calcInterpolatedNodeCF(f, omegaF, x, y, z, fit.drhoAt(x, y, z), xs, ys, zs);
    });
}

void CompressibleOffsetSquarePressureInterpolationProcessor::calcInterpolatedNodeCF(double *f, double omega, double x,
                                                                                    double y, double z, double pressure,
                                                                                    double xs, double ys, double zs)
{
    double vx1, vx2, vx3, g[9];
    fit.velocityAtFineNode(xs, ys, zs, vx1, vx2, vx3);
    fit.gradients(x, y, z, g);
    rebuild(f, omega, bulkOmegaF, 0.5, pressure, vx1, vx2, vx3, g);
}

void CompressibleOffsetSquarePressureInterpolationProcessor::calcInterpolatedNodeFC(double *f, double omega)
{
    // At the centre the quadratic terms of the derivatives vanish, so the linear coefficients are
    // the gradients. Rows are velocity components, columns directions.
    const double g[9] = { fit.ax, fit.ay, fit.az, fit.bx, fit.by, fit.bz, fit.cx, fit.cy, fit.cz };
    rebuild(f, omega, bulkOmegaC, 2.0, fit.drhoAt(0.0, 0.0, 0.0), fit.a0, fit.b0, fit.c0, g);
}

void CompressibleOffsetSquarePressureInterpolationProcessor::rebuild(double *f, double omega, double bulkOmega,
                                                                     double s, double pressure, double vx1, double vx2,
                                                                     double vx3, const double *g) const
{
    const double rho = 1.0 + pressure;

    // density correction, only for a cell read in place
    double corr               = 0.0;
    // The bracket is -3 times the trace of the squared gradient matrix: pure shear (only ay) gives
    // 0, while ax = 0.01, by = -0.01 at rho = 1 gives -0.0001125. It uses the centre gradients,
    // not g, so the fine nodes of a cell differ here only through rho.
    const InterpolationFit &p = fit;
    if (p.xoff == 0.0 && p.yoff == 0.0 && p.zoff == 0.0)
        corr = 0.1875 * rho *
               (-3.0 * (p.ax * p.ax + p.by * p.by + p.cz * p.cz) - 6.0 * (p.ay * p.bx + p.az * p.cx + p.bz * p.cy));
    const double drho = pressure + corr;

    // non-equilibrium of the target level: gradients scaled to its spacing, the shear parts relaxed
    // with omega, the trace with the bulk rate
    const double shear     = -(2.0 / 3.0) * s * rho / omega;
    // With s = 0.5, rho = 1, omega = 1 and a gradient difference of 0.03 this is -0.01.
    const double mxxMyy    = shear * (g[0] - g[4]);
    const double mxxMzz    = shear * (g[0] - g[8]);
    // Without divergence the trace is just drho, its equilibrium value for distributions stored
    // less their weights.
    const double mxxPyyPzz = drho - (2.0 / 3.0) * s * rho / bulkOmega * (g[0] + g[4] + g[8]);
    const double mxy       = 0.5 * shear * (g[1] + g[3]);
    const double mxz       = 0.5 * shear * (g[2] + g[6]);
    const double myz       = 0.5 * shear * (g[5] + g[7]);

    // Solves the two differences and the trace for the diagonal moments: 0.03, 0 and 0 give 0.01,
    // -0.02 and 0.01.
    D3Q27CentralMoments::toDistributions(f, drho, vx1, vx2, vx3, (mxxMyy + mxxMzz + mxxPyyPzz) / 3.0,
                                         (mxxMzz - 2.0 * mxxMyy + mxxPyyPzz) / 3.0,
                                         (mxxMyy - 2.0 * mxxMzz + mxxPyyPzz) / 3.0, mxy, mxz, myz);
}
