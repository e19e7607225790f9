#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"

#include <cmath>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "LBM/EsoTwistSweep.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"

#define NAVREL_INLINE inline __attribute__((always_inline))

// the vector helpers are always inlined, their ABI never matters
#pragma GCC diagnostic ignored "-Wpsabi"

// the block loop is built for the baseline and for AVX/FMA machines, chosen at run time
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define NAVREL_FMA_VARIANT 1
#define NAVREL_TARGET_FMA __attribute__((target("avx,fma")))
#else
#define NAVREL_FMA_VARIANT 0
#define NAVREL_TARGET_FMA
#endif

typedef double VecLBMReal __attribute__((vector_size(4 * sizeof(double))));
typedef long long VecLBMMask __attribute__((vector_size(4 * sizeof(long long))));

namespace
{
const LBMReal c1o2  = 0.5;
const LBMReal c1o3  = 1.0 / 3.0;
const LBMReal c2o3  = 2.0 / 3.0;
const LBMReal c1o6  = 1.0 / 6.0;
const LBMReal c1o9  = 1.0 / 9.0;
const LBMReal c2o9  = 2.0 / 9.0;
const LBMReal c4o9  = 4.0 / 9.0;
const LBMReal c1o18 = 1.0 / 18.0;
const LBMReal c1o27 = 1.0 / 27.0;
const LBMReal c1o36 = 1.0 / 36.0;

const LBMReal limiter = 0.01;

// nodes collided at once along x1
const int Lanes = 4;

using EsoTwistSweep::absolute;
using EsoTwistSweep::Lane;

// set by a test to run the baseline loops where the AVX/FMA ones would run
bool baselineForced = false;

//! x - lambda(r, x) * x with the limited rate lambda(r, x) = r + (1 - r) |x| / (|x| + 0.01)
template <class V>
NAVREL_INLINE V relaxLimited(const V &x, const LBMReal r)
{
    const V ax = absolute(x);
    return x - (r + (1.0 - r) * ax / (ax + limiter)) * x;
}

//! values at -1, 0, +1 of one line become its central moments of order 0, 1, 2
template <class V>
NAVREL_INLINE void forward(V &a, V &b, V &c, const V &v, const V &v2, const LBMReal K)
{
    const V m0 = a + b + c;
    const V d  = c - a;
    const V mK = m0 + K;
    b          = d - mK * v;
    c          = (c + a) - 2.0 * d * v + mK * v2;
    a          = m0;
}

//! inverse of forward
template <class V>
NAVREL_INLINE void backward(V &a, V &b, V &c, const V &v, const V &v2, const LBMReal K)
{
    const V M0 = a;
    const V M1 = b;
    const V M2 = c;
    const V mK = M0 + K;
    a          = (mK * (v2 - v) + M1 * (2.0 * v - 1.0) + M2) * c1o2;
    b          = M0 * (1.0 - v2) - 2.0 * M1 * v - M2 - K * v2;
    c          = (mK * (v2 + v) + M1 * (2.0 * v + 1.0) + M2) * c1o2;
}

using Rates = CompressibleCumulant4thOrderViscosityLBMKernel::Rates;

//! Cumulant collision of one node. mfXYZ: X, Y, Z in {a, b, c} = position -1, 0, +1
//! (values) or order 0, 1, 2 (moments) along x1, x2, x3.
template <class V, bool withForce>
NAVREL_INLINE void cumulantCollision(const V *const f, V *const fp, const Rates &r, const V &forceX1, const V &forceX2,
                                     const V &forceX3, const LBMReal deltaT, V &drhoPre, V &drhoPost)
{
    using namespace D3Q27System;

    V mfcbb = f[E], mfabb = f[W], mfbcb = f[N], mfbab = f[S], mfbbc = f[T], mfbba = f[B];
    V mfccb = f[NE], mfaab = f[SW], mfcab = f[SE], mfacb = f[NW];
    V mfcbc = f[TE], mfaba = f[BW], mfcba = f[BE], mfabc = f[TW];
    V mfbcc = f[TN], mfbaa = f[BS], mfbca = f[BN], mfbac = f[TS];
    V mfccc = f[TNE], mfacc = f[TNW], mfcac = f[TSE], mfaac = f[TSW];
    V mfcca = f[BNE], mfaca = f[BNW], mfcaa = f[BSE], mfaaa = f[BSW];
    V mfbbb = f[ZERO];

    const V drho = ((((mfccc + mfaaa) + (mfaca + mfcac)) + ((mfacc + mfcaa) + (mfaac + mfcca))) +
                    (((mfbac + mfbca) + (mfbaa + mfbcc)) + ((mfabc + mfcba) + (mfaba + mfcbc)) +
                     ((mfacb + mfcab) + (mfaab + mfccb))) +
                    ((mfabb + mfcbb) + (mfbab + mfbcb) + (mfbba + mfbbc))) +
                   mfbbb;
    drhoPre            = drho;
    const V rho        = 1.0 + drho;
    const V oneOverRho = 1.0 / rho;

    V vvx = ((((mfccc - mfaaa) + (mfcac - mfaca)) + ((mfcaa - mfacc) + (mfcca - mfaac))) +
             (((mfcba - mfabc) + (mfcbc - mfaba)) + ((mfcab - mfacb) + (mfccb - mfaab))) + (mfcbb - mfabb)) *
            oneOverRho;
    V vvy = ((((mfccc - mfaaa) + (mfaca - mfcac)) + ((mfacc - mfcaa) + (mfcca - mfaac))) +
             (((mfbca - mfbac) + (mfbcc - mfbaa)) + ((mfacb - mfcab) + (mfccb - mfaab))) + (mfbcb - mfbab)) *
            oneOverRho;
    V vvz = ((((mfccc - mfaaa) + (mfcac - mfaca)) + ((mfacc - mfcaa) + (mfaac - mfcca))) +
             (((mfbac - mfbca) + (mfbcc - mfbaa)) + ((mfabc - mfcba) + (mfcbc - mfaba))) + (mfbbc - mfbba)) *
            oneOverRho;

    if (withForce) {
        vvx += forceX1 * (deltaT * c1o2);
        vvy += forceX2 * (deltaT * c1o2);
        vvz += forceX3 * (deltaT * c1o2);
    }

    const V vx2 = vvx * vvx;
    const V vy2 = vvy * vvy;
    const V vz2 = vvz * vvz;

    // forward transform: x3, x2, x1
    forward(mfaaa, mfaab, mfaac, vvz, vz2, c1o36);
    forward(mfaba, mfabb, mfabc, vvz, vz2, c1o9);
    forward(mfaca, mfacb, mfacc, vvz, vz2, c1o36);
    forward(mfbaa, mfbab, mfbac, vvz, vz2, c1o9);
    forward(mfbba, mfbbb, mfbbc, vvz, vz2, c4o9);
    forward(mfbca, mfbcb, mfbcc, vvz, vz2, c1o9);
    forward(mfcaa, mfcab, mfcac, vvz, vz2, c1o36);
    forward(mfcba, mfcbb, mfcbc, vvz, vz2, c1o9);
    forward(mfcca, mfccb, mfccc, vvz, vz2, c1o36);

    forward(mfaaa, mfaba, mfaca, vvy, vy2, c1o6);
    forward(mfaab, mfabb, mfacb, vvy, vy2, 0.0);
    forward(mfaac, mfabc, mfacc, vvy, vy2, c1o18);
    forward(mfbaa, mfbba, mfbca, vvy, vy2, c2o3);
    forward(mfbab, mfbbb, mfbcb, vvy, vy2, 0.0);
    forward(mfbac, mfbbc, mfbcc, vvy, vy2, c2o9);
    forward(mfcaa, mfcba, mfcca, vvy, vy2, c1o6);
    forward(mfcab, mfcbb, mfccb, vvy, vy2, 0.0);
    forward(mfcac, mfcbc, mfccc, vvy, vy2, c1o18);

    forward(mfaaa, mfbaa, mfcaa, vvx, vx2, 1.0);
    forward(mfaab, mfbab, mfcab, vvx, vx2, 0.0);
    forward(mfaac, mfbac, mfcac, vvx, vx2, c1o3);
    forward(mfaba, mfbba, mfcba, vvx, vx2, 0.0);
    forward(mfabb, mfbbb, mfcbb, vvx, vx2, 0.0);
    forward(mfabc, mfbbc, mfcbc, vvx, vx2, 0.0);
    forward(mfaca, mfbca, mfcca, vvx, vx2, c1o3);
    forward(mfacb, mfbcb, mfccb, vvx, vx2, 0.0);
    forward(mfacc, mfbcc, mfccc, vvx, vx2, c1o9);

    const LBMReal omega  = r.omega;
    const LBMReal omegaB = r.bulkOmega;

    // second order
    const V mxxPyyPzz = mfcaa + mfaca + mfaac;
    const V mxxMyy    = mfcaa - mfaca;
    const V mxxMzz    = mfcaa - mfaac;
    const V trace     = mfaaa - mxxPyyPzz;

    const V dxux = -c1o2 * omega * (mxxMyy + mxxMzz) + c1o2 * omegaB * trace;
    const V dyuy = dxux + 1.5 * omega * mxxMyy;
    const V dzuz = dxux + 1.5 * omega * mxxMzz;

    const V m110 = mfbba;
    const V m101 = mfbab;
    const V m011 = mfabb;

    const V sPost = mxxPyyPzz + (trace - relaxLimited(trace, omegaB)) -
                    3.0 * (1.0 - c1o2 * omegaB) * (vx2 * dxux + vy2 * dyuy + vz2 * dzuz);
    const V dxyPost = mxxMyy * (1.0 - omega) - 3.0 * (1.0 - c1o2 * omega) * (vx2 * dxux - vy2 * dyuy);
    const V dxzPost = mxxMzz * (1.0 - omega) - 3.0 * (1.0 - c1o2 * omega) * (vx2 * dxux - vz2 * dzuz);

    mfbba = (1.0 - omega) * m110;
    mfbab = (1.0 - omega) * m101;
    mfabb = (1.0 - omega) * m011;

    mfcaa = c1o3 * (dxyPost + dxzPost + sPost);
    mfaca = c1o3 * (-2.0 * dxyPost + dxzPost + sPost);
    mfaac = c1o3 * (dxyPost - 2.0 * dxzPost + sPost);

    // third order
    mfbbb = relaxLimited(mfbbb, r.omega5);
    {
        const V p = relaxLimited(mfcba + mfabc, r.omega3);
        const V q = relaxLimited(mfcba - mfabc, r.omega4);
        mfcba     = (p + q) * c1o2;
        mfabc     = (p - q) * c1o2;
    }
    {
        const V p = relaxLimited(mfcab + mfacb, r.omega3);
        const V q = relaxLimited(mfcab - mfacb, r.omega4);
        mfcab     = (p + q) * c1o2;
        mfacb     = (p - q) * c1o2;
    }
    {
        const V p = relaxLimited(mfbca + mfbac, r.omega3);
        const V q = relaxLimited(mfbca - mfbac, r.omega4);
        mfbca     = (p + q) * c1o2;
        mfbac     = (p - q) * c1o2;
    }

    // fourth order cumulants from the gradients
    const LBMReal facA = -(1.0 / omega - c1o2) * c2o3 * r.A;
    const LBMReal facB = (1.0 / omega - c1o2) * omega * r.B;
    const V CUMacc     = facA * (dyuy + dzuz);
    const V CUMcac     = facA * (dxux + dzuz);
    const V CUMcca     = facA * (dxux + dyuy);
    const V CUMcbb     = facB * m011;
    const V CUMbcb     = facB * m101;
    const V CUMbbc     = facB * m110;

    // post-collision moments from the cumulants
    const V drhoOverRho9 = drho * oneOverRho * c1o9;
    mfcbb                = CUMcbb + ((mfcaa + c1o3) * mfabb + 2.0 * mfbba * mfbab) * oneOverRho;
    mfbcb                = CUMbcb + ((mfaca + c1o3) * mfbab + 2.0 * mfbba * mfabb) * oneOverRho;
    mfbbc                = CUMbbc + ((mfaac + c1o3) * mfbba + 2.0 * mfbab * mfabb) * oneOverRho;

    mfcca = CUMcca + (mfcaa * mfaca + 2.0 * mfbba * mfbba + c1o3 * (mfcaa + mfaca)) * oneOverRho - drhoOverRho9;
    mfcac = CUMcac + (mfcaa * mfaac + 2.0 * mfbab * mfbab + c1o3 * (mfcaa + mfaac)) * oneOverRho - drhoOverRho9;
    mfacc = CUMacc + (mfaca * mfaac + 2.0 * mfabb * mfabb + c1o3 * (mfaca + mfaac)) * oneOverRho - drhoOverRho9;

    mfbcc = (mfaac * mfbca + mfaca * mfbac + 4.0 * mfabb * mfbbb + 2.0 * (mfbba * mfabc + mfbab * mfacb) +
             c1o3 * (mfbca + mfbac)) *
            oneOverRho;
    mfcbc = (mfaac * mfcba + mfcaa * mfabc + 4.0 * mfbab * mfbbb + 2.0 * (mfbba * mfbac + mfabb * mfcab) +
             c1o3 * (mfcba + mfabc)) *
            oneOverRho;
    mfccb = (mfaca * mfcab + mfcaa * mfacb + 4.0 * mfbba * mfbbb + 2.0 * (mfbab * mfbca + mfabb * mfcba) +
             c1o3 * (mfcab + mfacb)) *
            oneOverRho;

    const V oneOverRho2 = oneOverRho * oneOverRho;
    const V P6          = (-4.0 * mfbbb * mfbbb - (mfcaa * mfacc + mfaca * mfcac + mfaac * mfcca) -
                  4.0 * (mfabb * mfcbb + mfbab * mfbcb + mfbba * mfbbc) -
                  2.0 * (mfbca * mfbac + mfcba * mfabc + mfcab * mfacb)) *
                     oneOverRho +
                 (4.0 * (mfbab * mfbab * mfaca + mfabb * mfabb * mfcaa + mfbba * mfbba * mfaac) +
                  2.0 * mfcaa * mfaca * mfaac + 16.0 * mfbba * mfbab * mfabb) *
                     oneOverRho2 -
                 c1o3 * (mfacc + mfcac + mfcca) * oneOverRho - c1o9 * (mfcaa + mfaca + mfaac) * oneOverRho +
                 c2o3 *
                     (2.0 * (mfbab * mfbab + mfabb * mfabb + mfbba * mfbba) +
                      (mfaac * mfaca + mfaac * mfcaa + mfaca * mfcaa) + c1o3 * (mfaac + mfaca + mfcaa)) *
                     oneOverRho2 +
                 (drho * drho - drho) * c1o27 * oneOverRho2;
    mfccc = -P6;

    // first order: sign change adds the force impulse
    mfbaa = -mfbaa;
    mfaba = -mfaba;
    mfaab = -mfaab;

    // backward transform: x3, x2, x1
    backward(mfaaa, mfaab, mfaac, vvz, vz2, 1.0);
    backward(mfaba, mfabb, mfabc, vvz, vz2, 0.0);
    backward(mfaca, mfacb, mfacc, vvz, vz2, c1o3);
    backward(mfbaa, mfbab, mfbac, vvz, vz2, 0.0);
    backward(mfbba, mfbbb, mfbbc, vvz, vz2, 0.0);
    backward(mfbca, mfbcb, mfbcc, vvz, vz2, 0.0);
    backward(mfcaa, mfcab, mfcac, vvz, vz2, c1o3);
    backward(mfcba, mfcbb, mfcbc, vvz, vz2, 0.0);
    backward(mfcca, mfccb, mfccc, vvz, vz2, c1o9);

    backward(mfaaa, mfaba, mfaca, vvy, vy2, c1o6);
    backward(mfaab, mfabb, mfacb, vvy, vy2, c2o3);
    backward(mfaac, mfabc, mfacc, vvy, vy2, c1o6);
    backward(mfbaa, mfbba, mfbca, vvy, vy2, 0.0);
    backward(mfbab, mfbbb, mfbcb, vvy, vy2, 0.0);
    backward(mfbac, mfbbc, mfbcc, vvy, vy2, 0.0);
    backward(mfcaa, mfcba, mfcca, vvy, vy2, c1o18);
    backward(mfcab, mfcbb, mfccb, vvy, vy2, c2o9);
    backward(mfcac, mfcbc, mfccc, vvy, vy2, c1o18);

    backward(mfaaa, mfbaa, mfcaa, vvx, vx2, c1o36);
    backward(mfaab, mfbab, mfcab, vvx, vx2, c1o9);
    backward(mfaac, mfbac, mfcac, vvx, vx2, c1o36);
    backward(mfaba, mfbba, mfcba, vvx, vx2, c1o9);
    backward(mfabb, mfbbb, mfcbb, vvx, vx2, c4o9);
    backward(mfabc, mfbbc, mfcbc, vvx, vx2, c1o9);
    backward(mfaca, mfbca, mfcca, vvx, vx2, c1o36);
    backward(mfacb, mfbcb, mfccb, vvx, vx2, c1o9);
    backward(mfacc, mfbcc, mfccc, vvx, vx2, c1o36);

    drhoPost = ((((mfccc + mfaaa) + (mfaca + mfcac)) + ((mfacc + mfcaa) + (mfaac + mfcca))) +
                (((mfbac + mfbca) + (mfbaa + mfbcc)) + ((mfabc + mfcba) + (mfaba + mfcbc)) +
                 ((mfacb + mfcab) + (mfaab + mfccb))) +
                ((mfabb + mfcbb) + (mfbab + mfbcb) + (mfbba + mfbbc))) +
               mfbbb;

    fp[E]    = mfcbb;
    fp[W]    = mfabb;
    fp[N]    = mfbcb;
    fp[S]    = mfbab;
    fp[T]    = mfbbc;
    fp[B]    = mfbba;
    fp[NE]   = mfccb;
    fp[SW]   = mfaab;
    fp[SE]   = mfcab;
    fp[NW]   = mfacb;
    fp[TE]   = mfcbc;
    fp[BW]   = mfaba;
    fp[BE]   = mfcba;
    fp[TW]   = mfabc;
    fp[TN]   = mfbcc;
    fp[BS]   = mfbaa;
    fp[BN]   = mfbca;
    fp[TS]   = mfbac;
    fp[TNE]  = mfccc;
    fp[TNW]  = mfacc;
    fp[TSE]  = mfcac;
    fp[TSW]  = mfaac;
    fp[BNE]  = mfcca;
    fp[BNW]  = mfaca;
    fp[BSE]  = mfcaa;
    fp[BSW]  = mfaaa;
    fp[ZERO] = mfbbb;
}

std::string rateText(const Rates &r)
{
    return "omega=" + UbSystem::toString(r.omega) + ", bulkOmega=" + UbSystem::toString(r.bulkOmega) +
           " give A=" + UbSystem::toString(r.A) + ", B=" + UbSystem::toString(r.B) +
           ", omega3=" + UbSystem::toString(r.omega3) + ", omega4=" + UbSystem::toString(r.omega4) +
           ", omega5=" + UbSystem::toString(r.omega5);
}
} // namespace

//////////////////////////////////////////////////////////////////////////
CompressibleCumulant4thOrderViscosityLBMKernel::CompressibleCumulant4thOrderViscosityLBMKernel()
{
    compressible  = true;
    bulkOmega     = 1.0;
    bulkViscosity = 0.0;
}

CompressibleCumulant4thOrderViscosityLBMKernel::~CompressibleCumulant4thOrderViscosityLBMKernel() = default;

//////////////////////////////////////////////////////////////////////////
CompressibleCumulant4thOrderViscosityLBMKernel::Rates
CompressibleCumulant4thOrderViscosityLBMKernel::calcRates(LBMReal omega, LBMReal omegaB)
{
    const LBMReal w = omega, b = omegaB;
    Rates r;
    r.omega           = w;
    r.bulkOmega       = b;
    const LBMReal den = (w - b) * (b * (2.0 + 3.0 * w) - 8.0 * w);
    r.A               = (4.0 * w * w + 2.0 * w * b * (w - 6.0) + b * b * (w * (10.0 - 3.0 * w) - 4.0)) / den;
    r.B      = (4.0 * w * b * (9.0 * w - 16.0) - 4.0 * w * w - 2.0 * b * b * (2.0 + 9.0 * w * (w - 2.0))) / (3.0 * den);
    r.omega3 = 8.0 * (w - 2.0) * (b * (3.0 * w - 1.0) - 5.0 * w) /
               (8.0 * w * (5.0 - 2.0 * w) + b * (8.0 + w * (9.0 * w - 26.0)));
    r.omega4 = 8.0 * (w - 2.0) * (w + b * (3.0 * w - 7.0)) / (b * (56.0 - 42.0 * w + 9.0 * w * w) - 8.0 * w);
    r.omega5 = 24.0 * (w - 2.0) * (4.0 * w * w + w * b * (18.0 - 13.0 * w) + b * b * (2.0 + w * (6.0 * w - 11.0))) /
               (16.0 * w * w * (w - 6.0) - 2.0 * w * b * (216.0 + 5.0 * w * (9.0 * w - 46.0)) +
                b * b * (w * (3.0 * w - 10.0) * (15.0 * w - 28.0) - 48.0));
    if (!std::isfinite(r.A) || !std::isfinite(r.B) || !std::isfinite(r.omega3) || !std::isfinite(r.omega4) ||
        !std::isfinite(r.omega5))
        throw UbException(UB_EXARGS,
                          "relaxation rates are not finite: " + rateText(r) +
                              "; choose a bulk viscosity (setBulkViscosity) whose bulk rate differs from omega");
    return r;
}
//////////////////////////////////////////////////////////////////////////
bool CompressibleCumulant4thOrderViscosityLBMKernel::isStable(const Rates &r)
{
    // measured on perturbed periodic fields: the collision blows up or grows where the fourth-order
    // coupling turns positive (A > 0 or B < 0) or the rate omega4 leaves [0, 2]
    return r.A <= 0.0 && r.B >= 0.0 && r.omega4 >= 0.0 && r.omega4 <= 2.0;
}
//////////////////////////////////////////////////////////////////////////
void CompressibleCumulant4thOrderViscosityLBMKernel::checkStable(const Rates &r, int level)
{
    if (isStable(r)) return;
    // the stable bulk rates lie below omega / (7 - 3 omega), where omega4 changes sign
    const LBMReal w          = r.omega;
    const LBMReal scale      = (double)(1 << level);
    const LBMReal nu0        = (1.0 / w - 0.5) / 3.0 / scale; // shear viscosity of level 0
    const LBMReal minBulkVis = ((7.0 - 3.0 * w) / w - 0.5) / (4.5 * scale);
    throw UbException(UB_EXARGS, "the cumulant collision is unstable with " + rateText(r) +
                                     ": set the kernel's bulk viscosity (setBulkViscosity) above " +
                                     UbSystem::toString(minBulkVis) +
                                     ", for example 3700 * nu = " + UbSystem::toString(3700.0 * nu0) +
                                     " with nu = " + UbSystem::toString(nu0) + " the shear viscosity of level 0");
}
//////////////////////////////////////////////////////////////////////////
void CompressibleCumulant4thOrderViscosityLBMKernel::collide(const LBMReal *f, LBMReal *fPost, const Rates &rates)
{
    LBMReal drhoPre, drhoPost;
    cumulantCollision<LBMReal, false>(f, fPost, rates, 0.0, 0.0, 0.0, 1.0, drhoPre, drhoPost);
}

void CompressibleCumulant4thOrderViscosityLBMKernel::collide(const LBMReal *f, LBMReal *fPost, const Rates &rates,
                                                             LBMReal forceX1, LBMReal forceX2, LBMReal forceX3,
                                                             LBMReal dt)
{
    LBMReal drhoPre, drhoPost;
    cumulantCollision<LBMReal, true>(f, fPost, rates, forceX1, forceX2, forceX3, dt, drhoPre, drhoPost);
}
//////////////////////////////////////////////////////////////////////////
void CompressibleCumulant4thOrderViscosityLBMKernel::initDataSet()
{
    SPtr<DistributionArray3D> d =
        std::make_shared<D3Q27EsoTwist3DSplittedVector>(nx[0] + 2, nx[1] + 2, nx[2] + 2, -999.9);
    dataSet->setDistributionArray(d);
}
//////////////////////////////////////////////////////////////////////////
SPtr<LBMKernel> CompressibleCumulant4thOrderViscosityLBMKernel::clone()
{
    SPtr<CompressibleCumulant4thOrderViscosityLBMKernel> kernel =
        std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    kernel->setNX(nx);
    kernel->initDataSet();
    kernel->setCollisionFactor(collFactor);
    if (bcProcessor) kernel->setBCProcessor(bcProcessor->clone(kernel));
    kernel->setWithForcing(withForcing);
    kernel->muForcingX1 = muForcingX1;
    kernel->muForcingX2 = muForcingX2;
    kernel->muForcingX3 = muForcingX3;
    kernel->setIndex(ix1, ix2, ix3);
    kernel->setDeltaT(deltaT);
    shareBlock(*kernel);
    kernel->bulkViscosity = bulkViscosity;

    if ((bulkViscosity != 0.0 || std::isnan(bulkViscosity)) && !block.lock())
        throw UbException(UB_EXARGS, "the kernel needs its block for the bulk rate of the block's level");
    kernel->bulkOmega = bulkOmegaOfLevel(blockLevel());

    // refused here when not finite; an unstable set-up is refused by the first calculate
    calcRates(kernel->collFactor, kernel->bulkOmega);
    return kernel;
}
//////////////////////////////////////////////////////////////////////////
LBMReal CompressibleCumulant4thOrderViscosityLBMKernel::bulkOmegaOfLevel(int level) const
{
    if (bulkViscosity != 0.0 || std::isnan(bulkViscosity))
        return 1.0 / (4.5 * bulkViscosity * (double)(1 << level) + 0.5);
    return 1.0;
}
//////////////////////////////////////////////////////////////////////////
bool CompressibleCumulant4thOrderViscosityLBMKernel::thirdOrderRates(LBMReal omega, int level, double rates[3]) const
{
    const Rates r = calcRates(omega, bulkOmegaOfLevel(level));
    rates[0]      = r.omega3;
    rates[1]      = r.omega4;
    rates[2]      = r.omega5;
    return true;
}
//////////////////////////////////////////////////////////////////////////
double CompressibleCumulant4thOrderViscosityLBMKernel::getCalculationTime() { return timer.getTotalTime(); }
//////////////////////////////////////////////////////////////////////////
void CompressibleCumulant4thOrderViscosityLBMKernel::calculate(int step)
{
    requireDataSetAndBCProcessor();
    if (withForcing)
        calculateWithForcing(step);
    else
        calculateWithoutForcing(step);
}
//////////////////////////////////////////////////////////////////////////
template <bool withForce>
NAVREL_INLINE void CompressibleCumulant4thOrderViscosityLBMKernel::calculateT(int step)
{
    using namespace D3Q27System;

    if (withForce) forcing.bind(muForcingX1, muForcingX2, muForcingX3, deltaT, (1.0 / collFactor - 0.5) / 3.0);

    SPtr<D3Q27EsoTwist3DSplittedVector> dist =
        std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(dataSet->getDistributionArray());
    if (!dist) throw UbException(UB_EXARGS, "the kernel needs a D3Q27EsoTwist3DSplittedVector as distribution array");
    localDistributions    = dist->getLocalDistributions();
    nonLocalDistributions = dist->getNonLocalDistributions();
    zeroDistributions     = dist->getZeroDistributions();

    SPtr<BCArray3D> bcArray = bcProcessor->getBCArray();

    const int bcNX1 = (int)bcArray->getNX1();
    const int bcNX2 = (int)bcArray->getNX2();
    const int g     = ghostLayerWidth;
    const int maxX1 = bcNX1 - g;
    const int maxX2 = bcNX2 - g;
    const int maxX3 = (int)bcArray->getNX3() - g;

    if (!(g < maxX3)) return;

    const Rates rates = calcRates(collFactor, bulkOmega);
    if (!std::isfinite(1.0 / collFactor))
        throw UbException(UB_EXARGS,
                          "relaxation rates are not finite: collision factor " + UbSystem::toString(collFactor));
    if (!isStable(rates)) checkStable(rates, blockLevel());

    // block node counts for the global node index seen by the forcing expressions
    blockNX = { maxX1 - g, maxX2 - g, maxX3 - g };

    LBMReal *const __restrict L       = localDistributions->getDataVector().data();
    LBMReal *const __restrict NL      = nonLocalDistributions->getDataVector().data();
    LBMReal *const __restrict Z       = zeroDistributions->getDataVector().data();
    const int *const __restrict codes = bcArray->getBcindexmatrixDataVector().data();

    const size_t NX1 = dist->getNX1();
    const size_t NX2 = dist->getNX2();
    const size_t sx  = 13;
    const size_t sy  = 13 * (NX1 + 1);
    const size_t sz  = sy * (NX2 + 1);
    const size_t zy  = NX1;
    const size_t zz  = NX1 * NX2;

    const LBMReal dt = deltaT;

    for (int x3 = g; x3 < maxX3; ++x3) {
        for (int x2 = g; x2 < maxX2; ++x2) {
            const int *const __restrict codeLine = codes + (size_t)bcNX1 * ((size_t)x2 + (size_t)bcNX2 * (size_t)x3);
            const size_t line                    = sy * (size_t)x2 + sz * (size_t)x3;
            LBMReal *const __restrict zLine      = Z + zy * (size_t)x2 + zz * (size_t)x3;
            int x1                               = g;
            // groups of Lanes nodes along x1, the rest one by one
            for (; x1 + Lanes <= maxX1; x1 += Lanes)
                collideNodes<VecLBMReal, Lanes, withForce>(x1, x2, x3, L + line + sx * (size_t)x1,
                                                           NL + line + sx * (size_t)x1, zLine + x1, codeLine + x1, sy,
                                                           sz, rates, dt, step);
            for (; x1 < maxX1; ++x1)
                collideNodes<LBMReal, 1, withForce>(x1, x2, x3, L + line + sx * (size_t)x1, NL + line + sx * (size_t)x1,
                                                    zLine + x1, codeLine + x1, sy, sz, rates, dt, step);
        }
    }
}
//////////////////////////////////////////////////////////////////////////
template <class V, int Count, bool withForce>
NAVREL_INLINE void CompressibleCumulant4thOrderViscosityLBMKernel::collideNodes(
    int x1, int x2, int x3, LBMReal *const __restrict l, LBMReal *const __restrict nl, LBMReal *const __restrict z,
    const int *const __restrict code, const size_t sy, const size_t sz, const Rates &rates, const LBMReal dt, int step)
{
    using namespace D3Q27System;

    bool active[Count];
    bool any = false;
    for (int j = 0; j < Count; ++j) {
        active[j] = code[j] != BCArray3D::SOLID && code[j] != BCArray3D::UNDEFINED;
        any       = any || active[j];
    }
    if (!any) return;

    // node j of the group lies 13 values further in the 4D arrays and 1 further in the rest array
    V f[27];
    EsoTwistSweep::load<V, Count>(l, nl, z, sy, sz, f);

    V forceX1{}, forceX2{}, forceX3{};
    if (withForce) {
        if (forcing.isConstant()) {
            forceX1 = V() + forcing.constantX1();
            forceX2 = V() + forcing.constantX2();
            forceX3 = V() + forcing.constantX3();
        } else {
            forcing.evaluate<V, Count>(levelNodeIndex(0, x1, blockNX[0]), levelNodeIndex(1, x2, blockNX[1]),
                                       levelNodeIndex(2, x3, blockNX[2]), forceX1, forceX2, forceX3);
        }
    }

    V fp[27];
    V drho, drhoPost;
    cumulantCollision<V, withForce>(f, fp, rates, forceX1, forceX2, forceX3, dt, drho, drhoPost);

    for (int j = 0; j < Count; ++j) {
        if (!active[j]) continue;
        const LBMReal dif = Lane<V, Count>::get(drho, j) - Lane<V, Count>::get(drhoPost, j);
        if (!(std::fabs(dif) <= 1.0e-14)) {
            throw UbException(UB_EXARGS, "rho=" + UbSystem::toString(Lane<V, Count>::get(drho, j)) +
                                             ", rho_post=" + UbSystem::toString(Lane<V, Count>::get(drhoPost, j)) +
                                             " dif=" + UbSystem::toString(dif) + " rho is not correct for node " +
                                             UbSystem::toString(x1 + j) + "," + UbSystem::toString(x2) + "," +
                                             UbSystem::toString(x3) + " in " + blockText() +
                                             " step = " + UbSystem::toString(step));
        }
    }

    // post-collision value of d into the place of INVDIR[d], only for computed nodes
    EsoTwistSweep::store<V, Count>(l, nl, z, sy, sz, fp, active);
}
//////////////////////////////////////////////////////////////////////////
void CompressibleCumulant4thOrderViscosityLBMKernel::calculateWithForcing(int step)
{
#if NAVREL_FMA_VARIANT
    if (usesFMA())
        calculateWithForcingFMA(step);
    else
#endif
        calculateT<true>(step);
}
void CompressibleCumulant4thOrderViscosityLBMKernel::calculateWithoutForcing(int step)
{
#if NAVREL_FMA_VARIANT
    if (usesFMA())
        calculateWithoutForcingFMA(step);
    else
#endif
        calculateT<false>(step);
}
NAVREL_TARGET_FMA void CompressibleCumulant4thOrderViscosityLBMKernel::calculateWithForcingFMA(int step)
{
    calculateT<true>(step);
}
NAVREL_TARGET_FMA void CompressibleCumulant4thOrderViscosityLBMKernel::calculateWithoutForcingFMA(int step)
{
    calculateT<false>(step);
}
bool CompressibleCumulant4thOrderViscosityLBMKernel::usesFMA() { return fmaAvailable() && !baselineForced; }
void CompressibleCumulant4thOrderViscosityLBMKernel::forceBaseline(bool baseline) { baselineForced = baseline; }
bool CompressibleCumulant4thOrderViscosityLBMKernel::fmaAvailable()
{
#if NAVREL_FMA_VARIANT
    static const bool available = __builtin_cpu_supports("avx") && __builtin_cpu_supports("fma");
    return available;
#else
    return false;
#endif
}
