/*
 * Transfers distributions between coarse and fine cells through their moments. An interpolate call
 * sets the offsets and the source's half-step force, then calcInterpolatedCoefficiets fits density
 * and velocity through the eight corners and stores the trace and, if enabled, the third-order
 * moments there; the node functions evaluate these, rescale them to the target level, and rebuild
 * writes the distributions. The fit and corner data are members overwritten by each cell, so an
 * object must not serve two threads at once. Rates and forces have to be set before the first
 * cell.
 */
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"

#include "LBM/D3Q27CentralMoments.h"

using namespace D3Q27System;

namespace
{
constexpr double c1o3 = 1.0 / 3.0;
constexpr double c2o3 = 2.0 / 3.0;

} // namespace

// The rates 0 are placeholders: rebuild divides by the target's omega, so setOmegas must follow
// before a cell is interpolated.
CompressibleOffsetMomentsInterpolationProcessor::CompressibleOffsetMomentsInterpolationProcessor()
    : CompressibleOffsetMomentsInterpolationProcessor(0.0, 0.0)
{}

CompressibleOffsetMomentsInterpolationProcessor::CompressibleOffsetMomentsInterpolationProcessor(double omegaCoarse,
                                                                                                 double omegaFine)
    : omegaC(omegaCoarse), omegaF(omegaFine), cornerTrace{ 0, 0, 0, 0, 0, 0, 0, 0 }, shearViscosity(0),
      bulkViscosity(0), bulkOmegaC(1.0), bulkOmegaF(1.0)
{}

InterpolationProcessorPtr CompressibleOffsetMomentsInterpolationProcessor::clone()
{
    auto p             = std::make_shared<CompressibleOffsetMomentsInterpolationProcessor>(omegaC, omegaF);
    p->bulkOmegaC      = bulkOmegaC;
    p->bulkOmegaF      = bulkOmegaF;
    // The flag goes along with the two rates; without it the next setOmegas on the copy could
    // reset them to 1.
    p->kernelBulkRates = kernelBulkRates;
    p->setHalfStepForce(halfForceC, halfForceF);
    // Conditional because the setter also switches the third order on.
    if (withThirdOrder) p->setThirdOrderRates(thirdRatesC, thirdRatesF);
    return p;
}

void CompressibleOffsetMomentsInterpolationProcessor::setOmegas(double omegaCoarse, double omegaFine)
{
    omegaC = omegaCoarse;
    omegaF = omegaFine;
    // (1/omega - 0.5) / (3 shearViscosity) is the level's viscosity factor, so this is the
    // kernel's 1 / (4.5 nu_b 2^level + 0.5) without knowing the level. With shear viscosity 0.01,
    // bulk viscosity 0.1 and omegas 1.887 and 1.786 the factors are 1 and 2, the bulk rates 1.05
    // and 0.71. A viscosity set here takes precedence over rates from setBulkRates.
    if (bulkViscosity != 0.0) {
        bulkOmegaC = 1.0 / (4.5 * bulkViscosity * (1.0 / omegaC - 0.5) / (3.0 * shearViscosity) + 0.5);
        bulkOmegaF = 1.0 / (4.5 * bulkViscosity * (1.0 / omegaF - 0.5) / (3.0 * shearViscosity) + 0.5);
    } else if (!kernelBulkRates) { // a kernel's bulk rates do not follow its shear rate
        bulkOmegaC = 1.0;
        bulkOmegaF = 1.0;
    }
}

// Only stores the values; the bulk rates change with the next setOmegas, which divides by
// shearVisc.
void CompressibleOffsetMomentsInterpolationProcessor::setBulkViscosity(double shearVisc, double bulkVisc)
{
    shearViscosity = shearVisc;
    bulkViscosity  = bulkVisc;
}

// Velocity gained in half a time step, per level in that level's units. It is added to the
// source's velocity before the fit and the target's is subtracted before the rebuild.
void CompressibleOffsetMomentsInterpolationProcessor::setHalfStepForce(const double coarse[3], const double fine[3])
{
    for (int i = 0; i < 3; ++i) {
        halfForceC[i] = coarse[i];
        halfForceF[i] = fine[i];
    }
}

// Order of the entries: sums of the pairs, their differences, xyz, as the kernels' thirdOrderRates
// fills them. The target level's rates are divisors in thirdOrderAt and must not be 0.
void CompressibleOffsetMomentsInterpolationProcessor::setThirdOrderRates(const double coarse[3], const double fine[3])
{
    withThirdOrder = true;
    for (int i = 0; i < 3; ++i) {
        thirdRatesC[i] = coarse[i];
        thirdRatesF[i] = fine[i];
    }
}

void CompressibleOffsetMomentsInterpolationProcessor::setBulkRates(double coarse, double fine)
{
    bulkOmegaC      = coarse;
    bulkOmegaF      = fine;
    // From now on setOmegas leaves these rates alone, unless a bulk viscosity is set.
    kernelBulkRates = true;
}

void CompressibleOffsetMomentsInterpolationProcessor::setOffsets(double xOffset, double yOffset, double zOffset)
{
    fit.setOffsets(xOffset, yOffset, zOffset);
}

void CompressibleOffsetMomentsInterpolationProcessor::interpolateCoarseToFine(D3Q27ICell &icellC, D3Q27ICell &icellF)
{
    interpolateCoarseToFine(icellC, icellF, 0.0, 0.0, 0.0);
}

void CompressibleOffsetMomentsInterpolationProcessor::interpolateCoarseToFine(D3Q27ICell &icellC, D3Q27ICell &icellF,
                                                                              double xOffset, double yOffset,
                                                                              double zOffset)
{
    setOffsets(xOffset, yOffset, zOffset);
    // Must be set before the fit, whose corner callback reads it through this pointer. The 0.5
    // passed next is ignored there; the scaling happens in the node functions.
    sourceHalfForce = halfForceC;
    calcInterpolatedCoefficiets(icellC, omegaC, 0.5);

    InterpolationFit::forFineNodes(icellF, [&](double *f, double xs, double ys, double zs) {
        // The fine nodes sit at quarter points of the coarse cell: signs of -1 give (-0.25, -0.25,
        // -0.25), the point calcPressBSW evaluates.
        const double x = 0.25 * xs, y = 0.25 * ys, z = 0.25 * zs;
        calcInterpolatedNodeCF(f, omegaF, x, y, z, fit.drhoAt(x, y, z), xs, ys, zs);
    });
}

void CompressibleOffsetMomentsInterpolationProcessor::interpolateFineToCoarse(D3Q27ICell &icellF, double *icellC)
{
    interpolateFineToCoarse(icellF, icellC, 0.0, 0.0, 0.0);
}

void CompressibleOffsetMomentsInterpolationProcessor::interpolateFineToCoarse(D3Q27ICell &icellF, double *icellC,
                                                                              double xOffset, double yOffset,
                                                                              double zOffset)
{
    setOffsets(xOffset, yOffset, zOffset);
    sourceHalfForce = halfForceF;
    calcInterpolatedCoefficiets(icellF, omegaF, 2.0);
    // The single coarse node lies at the origin of the fitted cell, so no position is passed.
    calcInterpolatedNodeFC(icellC, omegaC);
}

void CompressibleOffsetMomentsInterpolationProcessor::calcMoments(const double *const f, double omega, double &drho,
                                                                  double &vx1, double &vx2, double &vx3, double &kxy,
                                                                  double &kyz, double &kxz, double &kxxMyy,
                                                                  double &kxxMzz)
{
    InterpolationFit::moments(f, omega, true, drho, vx1, vx2, vx3, kxy, kyz, kxz, kxxMyy, kxxMzz);
}

void CompressibleOffsetMomentsInterpolationProcessor::calcInterpolatedCoefficiets(const D3Q27ICell &icell, double omega,
                                                                                  double /*eps_new*/)
{
    fit.fit(icell, omega, true, [&](int c, const double *f, double drho, double *v) {
        // Taken before the half-step force is added to v, because rebuild applies the trace about
        // the velocity without that force.
        cornerTrace[c] = traceNonEquilibrium(f, drho, v[0], v[1], v[2]);
        // the flow's velocity has half a step of the body force, as the kernel has it; the
        // central moments of the fit are the same about either velocity to second order in it
        for (int i = 0; i < 3; ++i) v[i] += sourceHalfForce[i];
        // From here v includes the force, so these moments are about the flow velocity; rebuild
        // shifts them back.
        if (withThirdOrder) {
            double m[7] = {};
            for (int d = 0; d < 27; ++d) {
                // The stored values lack the weights. About a moving velocity the weights' own
                // third-order moments do not cancel, so they have to be added first.
                const double fd = f[d] + WEIGTH[d];
                const double X = DX1[d] - v[0], Y = DX2[d] - v[1], Z = DX3[d] - v[2];
                // The order xyy, xzz, xxy, yzz, xxz, yyz, xyz is what thirdOrderAt pairs up by
                // index; change both together.
                m[0] += fd * X * Y * Y;
                m[1] += fd * X * Z * Z;
                m[2] += fd * X * X * Y;
                m[3] += fd * Y * Z * Z;
                m[4] += fd * X * X * Z;
                m[5] += fd * Y * Y * Z;
                m[6] += fd * X * Y * Z;
            }
            // Moment first, corner second, so that cornerValueAt can interpolate one moment from a
            // contiguous row of eight.
            for (int i = 0; i < 7; ++i) cornerThird[i][c] = m[i];
        }
    });
}

double CompressibleOffsetMomentsInterpolationProcessor::traceNonEquilibrium(const double *const f, double drho,
                                                                            double vx1, double vx2, double vx3)
{
    // Directions grouped by |c|^2 = 1, 2 and 3. The weights would add 1 to the sum, which turns
    // the subtracted rho into drho. A fluid at rest in equilibrium stores w drho, the groups sum
    // to drho and the result is 0.
    const double faces = ((f[E] + f[W]) + (f[N] + f[S])) + (f[T] + f[B]);
    const double edges = (((f[NE] + f[SW]) + (f[SE] + f[NW])) + ((f[TE] + f[BW]) + (f[BE] + f[TW]))) +
                         ((f[TN] + f[BS]) + (f[BN] + f[TS]));
    const double corners = ((f[TNE] + f[BSW]) + (f[TSE] + f[BNW])) + ((f[BSE] + f[TNW]) + (f[TSW] + f[BNE]));
    const double rho     = 1.0 + drho;
    // (sum of f |c|^2 less its equilibrium rho |u|^2 + rho) / rho; the stored values lack the weights
    return (faces + 2.0 * edges + 3.0 * corners - drho) / rho - (vx1 * vx1 + vx2 * vx2 + vx3 * vx3);
}

// The eight functions give the density deviation at the quarter points and are meaningful only
// after a fit. T or B sets the sign of z, N or S that of y, E or W that of x.
double CompressibleOffsetMomentsInterpolationProcessor::calcPressBSW() { return fit.drhoAt(-0.25, -0.25, -0.25); }
double CompressibleOffsetMomentsInterpolationProcessor::calcPressBNE() { return fit.drhoAt(0.25, 0.25, -0.25); }
double CompressibleOffsetMomentsInterpolationProcessor::calcPressTNW() { return fit.drhoAt(-0.25, 0.25, 0.25); }
double CompressibleOffsetMomentsInterpolationProcessor::calcPressTSE() { return fit.drhoAt(0.25, -0.25, 0.25); }
double CompressibleOffsetMomentsInterpolationProcessor::calcPressBNW() { return fit.drhoAt(-0.25, 0.25, -0.25); }
double CompressibleOffsetMomentsInterpolationProcessor::calcPressBSE() { return fit.drhoAt(0.25, -0.25, -0.25); }
double CompressibleOffsetMomentsInterpolationProcessor::calcPressTSW() { return fit.drhoAt(-0.25, -0.25, 0.25); }
double CompressibleOffsetMomentsInterpolationProcessor::calcPressTNE() { return fit.drhoAt(0.25, 0.25, 0.25); }

void CompressibleOffsetMomentsInterpolationProcessor::calcInterpolatedNodeCF(double *f, double omega, double x,
                                                                             double y, double z, double drho, double xs,
                                                                             double ys, double zs)
{
    double vx1, vx2, vx3, g[9];
    // Contains the source's half-step force, as the fit was made with it; the target's own is
    // taken off in the call of rebuild.
    fit.velocityAtFineNode(xs, ys, zs, vx1, vx2, vx3);
    fit.gradients(x, y, z, g);

    // the source's trace non-equilibrium, rescaled like the shear part: spacing ratio times bulk rates
    const double traceNeq = fit.cornerValueAt(cornerTrace, x, y, z) * 0.5 * bulkOmegaC / bulkOmegaF;
    D3Q27CentralMoments::ThirdOrder third;
    if (withThirdOrder) thirdOrderAt(x, y, z, 0.5, third);
    // the stored velocity lacks the target level's half-step force
    rebuild(f, omega, 0.5, drho, traceNeq, vx1 - halfForceF[0], vx2 - halfForceF[1], vx3 - halfForceF[2], g,
            withThirdOrder ? &third : nullptr, halfForceF);
}

void CompressibleOffsetMomentsInterpolationProcessor::calcInterpolatedNodeFC(double *f, double omega)
{
    // The inverse of the factor used towards the fine level: 0.5 C/F times 2 F/C is 1, so a
    // constant trace survives a round trip. With equal bulk rates it simply doubles here and
    // halves there.
    const double traceNeq = fit.cornerValueAt(cornerTrace, 0.0, 0.0, 0.0) * 2.0 * bulkOmegaF / bulkOmegaC;
    const double drho     = fit.drhoAt(0.0, 0.0, 0.0);
    D3Q27CentralMoments::ThirdOrder third;
    if (withThirdOrder) thirdOrderAt(0.0, 0.0, 0.0, 2.0, third);
    // At the origin the higher terms of the fit vanish and its linear coefficients are the
    // gradients. They are laid out row by row per velocity component, so rebuild finds the
    // diagonal at 0, 4 and 8.
    const double g[9] = { fit.ax, fit.ay, fit.az, fit.bx, fit.by, fit.bz, fit.cx, fit.cy, fit.cz };
    rebuild(f, omega, 2.0, drho, traceNeq, fit.a0 - halfForceC[0], fit.b0 - halfForceC[1], fit.c0 - halfForceC[2], g,
            withThirdOrder ? &third : nullptr, halfForceC);
}

// Valid for the cell fitted last. The velocity includes the source level's half-step force.
void CompressibleOffsetMomentsInterpolationProcessor::calcInterpolatedVelocity(double x, double y, double z,
                                                                               double &vx1, double &vx2, double &vx3)
{
    fit.velocity(x, y, z, vx1, vx2, vx3);
}

void CompressibleOffsetMomentsInterpolationProcessor::calcInterpolatedShearStress(double x, double y, double z,
                                                                                  double &tauxx, double &tauyy,
                                                                                  double &tauzz, double &tauxy,
                                                                                  double &tauxz, double &tauyz)
{
    fit.shearStress(x, y, z, tauxx, tauyy, tauzz, tauxy, tauxz, tauyz);
}

void CompressibleOffsetMomentsInterpolationProcessor::thirdOrderAt(double x, double y, double z, double s,
                                                                   D3Q27CentralMoments::ThirdOrder &third) const
{
    // A steady third-order moment is its source over its rate; the source (the streaming of the
    // shear stress, and of the force) scales with the spacing from one level to the next. The
    // kernel relaxes the sums and differences of the pairs (xyy, xzz), (xxy, yzz), (xxz, yyz)
    // and xyz with rates of their own.
    const bool toFine     = s < 1.0;
    const double *source  = toFine ? thirdRatesC : thirdRatesF;
    const double *target  = toFine ? thirdRatesF : thirdRatesC;
    // With s = 0.5, a source rate of 1.2 and a target rate of 0.8 the scale is 0.75.
    const double sumScale = s * source[0] / target[0], differenceScale = s * source[1] / target[1];
    double q[7];
    for (int i = 0; i < 7; ++i) q[i] = fit.cornerValueAt(cornerThird[i], x, y, z);
    // Sum and difference are scaled apart and then recombined. For qa = 3, qb = 1, sumScale 0.5
    // and differenceScale 1 both become 2, which gives ta = 2 and tb = 0; equal scales would
    // reduce to scaling each moment.
    auto pair = [&](double qa, double qb, double &ta, double &tb) {
        const double sum = (qa + qb) * sumScale, difference = (qa - qb) * differenceScale;
        ta = 0.5 * (sum + difference);
        tb = 0.5 * (sum - difference);
    };
    pair(q[0], q[1], third.xyy, third.xzz);
    pair(q[2], q[3], third.xxy, third.yzz);
    pair(q[4], q[5], third.xxz, third.yyz);
    third.xyz = q[6] * s * source[2] / target[2];
}

void CompressibleOffsetMomentsInterpolationProcessor::rebuild(double *f, double omega, double s, double drho,
                                                              double traceNeq, double vx1, double vx2, double vx3,
                                                              const double *grad,
                                                              const D3Q27CentralMoments::ThirdOrder *third,
                                                              const double h[3])
{
    const double rho   = 1.0 + drho;
    const double g     = -c2o3 * s;
    // Second-order non-equilibrium is proportional to -2/3 rho/omega times the gradient. omega is
    // the target's rate, and s converts gradients per source spacing to the target spacing. For s
    // = 0.5, rho = 1 and omega = 1.25 the factor is -0.267.
    const double shear = g * rho / omega;

    const double mxxMyy = shear * (grad[0] - grad[4]);
    const double mxxMzz = shear * (grad[0] - grad[8]);
    // the trace carries the source's own non-equilibrium, not the fitted divergence times
    // rho/bulkOmega: that would multiply the divergence noise of a nearly incompressible flow by
    // up to 1e3. At a high bulk viscosity the trace relaxes slowly and balances the density
    // (the normal stress is continuous); reset at the interface it would drain the flow.
    const double mxxPyyPzz = drho + rho * traceNeq;
    const double mxy       = 0.5 * shear * (grad[1] + grad[3]);
    const double mxz       = 0.5 * shear * (grad[2] + grad[6]);
    const double myz       = 0.5 * shear * (grad[5] + grad[7]);

    // Solves the two differences and the trace for the diagonal: differences 3 and 6 with trace 9
    // give mxx = 6, myy = 3, mzz = 0, which reproduce all three inputs.
    const double mxx = (mxxMyy + mxxMzz + mxxPyyPzz) * c1o3, myy = (mxxMzz - 2.0 * mxxMyy + mxxPyyPzz) * c1o3,
                 mzz = (mxxMyy - 2.0 * mxxMzz + mxxPyyPzz) * c1o3;
    D3Q27CentralMoments::ThirdOrder aboutStored;
    if (third) {
        // given about the flow velocity v + h; about the stored v (first moments about v vanish):
        // m_abc(v) = m_abc(v + h) + h_a m_bc + h_b m_ac + h_c m_ab + rho h_a h_b h_c, with the
        // whole second moments (the stored ones lack the weights' 1/3 on the diagonal)
        const double Mxx = mxx + c1o3, Myy = myy + c1o3, Mzz = mzz + c1o3;
        // Works on a copy, since third is the caller's and const. With a zero half-step force all
        // the added terms vanish.
        aboutStored = *third;
        // The general formula with a = x, b = c = y: the two equal terms h_y m_xy merge into the
        // factor 2. The other mixed moments follow by exchanging axes.
        aboutStored.xyy += h[0] * Myy + 2.0 * h[1] * mxy + rho * h[0] * h[1] * h[1];
        aboutStored.xzz += h[0] * Mzz + 2.0 * h[2] * mxz + rho * h[0] * h[2] * h[2];
        aboutStored.xxy += h[1] * Mxx + 2.0 * h[0] * mxy + rho * h[1] * h[0] * h[0];
        aboutStored.yzz += h[1] * Mzz + 2.0 * h[2] * myz + rho * h[1] * h[2] * h[2];
        aboutStored.xxz += h[2] * Mxx + 2.0 * h[0] * mxz + rho * h[2] * h[0] * h[0];
        aboutStored.yyz += h[2] * Myy + 2.0 * h[1] * myz + rho * h[2] * h[1] * h[1];
        aboutStored.xyz += h[0] * myz + h[1] * mxz + h[2] * mxy + rho * h[0] * h[1] * h[2];
    }
    D3Q27CentralMoments::toDistributions(f, drho, vx1, vx2, vx3, mxx, myy, mzz, mxy, mxz, myz,
                                         third ? &aboutStored : nullptr);
}
