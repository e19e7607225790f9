#pragma once

// Cumulant collision of one node (or a vector of nodes) in the compressible and in the
// incompressible form, shared by the cumulant kernels. Values are stored as f - w.
//
// Variables mfXYZ: X, Y, Z in {a, b, c} stand for the velocity -1, 0, +1 (values) or the order
// 0, 1, 2 (central moments) along x1, x2, x3; m_abc below names the moment of orders a, b, c.
//
// Compressible: u = j / rho, the lattice weights enter the transforms with factor 1, cumulants of
// orders 4 to 6 are divided by rho and rho^2. Incompressible: u = j, the weights enter with
// K = 1 - rho' (the node's distribution then sums to 1), the cumulants carry K in place of rho.

#include <type_traits>

#include "LBM/EsoTwistSweep.h"
#include "LBM/ForcingExpressions.h"

namespace CumulantCollision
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
const LBMReal c2o27 = 2.0 / 27.0;
const LBMReal c1o36 = 1.0 / 36.0;

//! rates of one call (the shear rate may vary per node and is passed apart)
struct Rates {
    LBMReal bulkOmega{ 1.0 };
    LBMReal omega3{ 1.0 };
};

//! the kind of collision: compressible or not; limited third order (incompressible only);
//! K/3 in place of 1/3 in the fourth-order terms of m_211, m_121, m_112 (incompressible only)
template <bool Compressible, bool KThird = false>
struct Form {
    static const bool compressible = Compressible;
    static const bool kThird       = KThird;
};

//! the weight of a line of weight zero: m + w is m and w v2 vanishes, their operations left out
//! (the same values: adding or subtracting a zero changes no nonzero value)
struct NoWeight {};
template <class V, class Wt>
NAVREL_SWEEP_INLINE V withWeight(const V &m, const Wt &w)
{
    if constexpr (std::is_same<Wt, NoWeight>::value)
        return m;
    else
        return m + w;
}

//! values at -1, 0, +1 of one line become its central moments of order 0, 1, 2; w: weight of the line
template <class V, class Wt>
NAVREL_SWEEP_INLINE void forward(V &a, V &b, V &c, const V &v, const V &v2, const Wt &w)
{
    const V m0 = a + b + c;
    const V d  = c - a;
    const V mK = withWeight(m0, w);
    b          = d - mK * v;
    c          = (c + a) - 2.0 * d * v + mK * v2;
    a          = m0;
}

//! inverse of forward
template <class V, class Wt>
NAVREL_SWEEP_INLINE void backward(V &a, V &b, V &c, const V &v, const V &v2, const Wt &w)
{
    const V M0 = a;
    const V M1 = b;
    const V M2 = c;
    const V mK = withWeight(M0, w);
    a          = (mK * (v2 - v) + M1 * (2.0 * v - 1.0) + M2) * c1o2;
    if constexpr (std::is_same<Wt, NoWeight>::value)
        b = M0 * (1.0 - v2) - 2.0 * M1 * v - M2;
    else
        b = M0 * (1.0 - v2) - 2.0 * M1 * v - M2 - w * v2;
    c = (mK * (v2 + v) + M1 * (2.0 * v + 1.0) + M2) * c1o2;
}

//! x - lambda x with the limited rate lambda = r + (1 - r) |x| / (|x| + 0.01)
template <class V>
NAVREL_SWEEP_INLINE V relaxLimited(const V &x, const LBMReal r)
{
    const V ax = EsoTwistSweep::absolute(x);
    return x - (r + (1.0 - r) * ax / (ax + 0.01)) * x;
}

//! Collision of the values f into fp. omega: shear rate (scalar or per node); the force F is
//! applied as a half-step velocity shift and the sign change of the first-order moments.
//! drho and drhoPost: the sums of the values before and after, for the mass check.
template <class Fm, class V, class O, bool withForce>
NAVREL_SWEEP_INLINE void collide(const V *const f, V *const fp, const O &omega, const Rates &r, const V &forceX1,
                                 const V &forceX2, const V &forceX3, const LBMReal deltaT, V &drhoPre, V &drhoPost)
{
    using namespace D3Q27System;

    V mfcbb = f[E], mfabb = f[W], mfbcb = f[N], mfbab = f[S], mfbbc = f[T], mfbba = f[B];
    V mfccb = f[NE], mfaab = f[SW], mfcab = f[SE], mfacb = f[NW];
    V mfcbc = f[TE], mfaba = f[BW], mfcba = f[BE], mfabc = f[TW];
    V mfbcc = f[TN], mfbaa = f[BS], mfbca = f[BN], mfbac = f[TS];
    V mfccc = f[TNE], mfacc = f[TNW], mfcac = f[TSE], mfaac = f[TSW];
    V mfcca = f[BNE], mfaca = f[BNW], mfcaa = f[BSE], mfaaa = f[BSW];
    V mfbbb = f[ZERO];

    const V drho = EsoTwistSweep::sum27(f);
    drhoPre      = drho;

    V vvx = ((((mfccc - mfaaa) + (mfcac - mfaca)) + ((mfcaa - mfacc) + (mfcca - mfaac))) +
             (((mfcba - mfabc) + (mfcbc - mfaba)) + ((mfcab - mfacb) + (mfccb - mfaab))) + (mfcbb - mfabb));
    V vvy = ((((mfccc - mfaaa) + (mfaca - mfcac)) + ((mfacc - mfcaa) + (mfcca - mfaac))) +
             (((mfbca - mfbac) + (mfbcc - mfbaa)) + ((mfacb - mfcab) + (mfccb - mfaab))) + (mfbcb - mfbab));
    V vvz = ((((mfccc - mfaaa) + (mfcac - mfaca)) + ((mfacc - mfcaa) + (mfaac - mfcca))) +
             (((mfbac - mfbca) + (mfbcc - mfbaa)) + ((mfabc - mfcba) + (mfcbc - mfaba))) + (mfbbc - mfbba));

    // compressible: 1/rho; incompressible: the weights enter with K = 1 - rho'
    V oneOverRho, K;
    if (Fm::compressible) {
        oneOverRho = 1.0 / (1.0 + drho);
        vvx *= oneOverRho;
        vvy *= oneOverRho;
        vvz *= oneOverRho;
        K = V() + 1.0;
    } else {
        oneOverRho = V() + 1.0;
        K          = 1.0 - drho;
    }

    if (withForce) {
        vvx += forceX1 * (deltaT * c1o2);
        vvy += forceX2 * (deltaT * c1o2);
        vvz += forceX3 * (deltaT * c1o2);
    }

    const V vx2 = vvx * vvx;
    const V vy2 = vvy * vvy;
    const V vz2 = vvz * vvz;

    // weights of the transform lines, times K
    const V k1o36 = c1o36 * K, k1o9 = c1o9 * K, k4o9 = c4o9 * K, k1o6 = c1o6 * K, k2o3 = c2o3 * K;
    const V k1o18 = c1o18 * K, k2o9 = c2o9 * K, k1o3 = c1o3 * K;

    // forward transform: x3, x2, x1
    forward(mfaaa, mfaab, mfaac, vvz, vz2, k1o36);
    forward(mfaba, mfabb, mfabc, vvz, vz2, k1o9);
    forward(mfaca, mfacb, mfacc, vvz, vz2, k1o36);
    forward(mfbaa, mfbab, mfbac, vvz, vz2, k1o9);
    forward(mfbba, mfbbb, mfbbc, vvz, vz2, k4o9);
    forward(mfbca, mfbcb, mfbcc, vvz, vz2, k1o9);
    forward(mfcaa, mfcab, mfcac, vvz, vz2, k1o36);
    forward(mfcba, mfcbb, mfcbc, vvz, vz2, k1o9);
    forward(mfcca, mfccb, mfccc, vvz, vz2, k1o36);

    forward(mfaaa, mfaba, mfaca, vvy, vy2, k1o6);
    forward(mfaab, mfabb, mfacb, vvy, vy2, NoWeight());
    forward(mfaac, mfabc, mfacc, vvy, vy2, k1o18);
    forward(mfbaa, mfbba, mfbca, vvy, vy2, k2o3);
    forward(mfbab, mfbbb, mfbcb, vvy, vy2, NoWeight());
    forward(mfbac, mfbbc, mfbcc, vvy, vy2, k2o9);
    forward(mfcaa, mfcba, mfcca, vvy, vy2, k1o6);
    forward(mfcab, mfcbb, mfccb, vvy, vy2, NoWeight());
    forward(mfcac, mfcbc, mfccc, vvy, vy2, k1o18);

    forward(mfaaa, mfbaa, mfcaa, vvx, vx2, K);
    forward(mfaab, mfbab, mfcab, vvx, vx2, NoWeight());
    forward(mfaac, mfbac, mfcac, vvx, vx2, k1o3);
    forward(mfaba, mfbba, mfcba, vvx, vx2, NoWeight());
    forward(mfabb, mfbbb, mfcbb, vvx, vx2, NoWeight());
    forward(mfabc, mfbbc, mfcbc, vvx, vx2, NoWeight());
    forward(mfaca, mfbca, mfcca, vvx, vx2, k1o3);
    forward(mfacb, mfbcb, mfccb, vvx, vx2, NoWeight());
    forward(mfacc, mfbcc, mfccc, vvx, vx2, k1o9);

    // second order: shear rate omega, bulk rate omegaB
    const LBMReal omegaB = r.bulkOmega;
    const V mxxPyyPzz    = mfcaa + mfaca + mfaac;
    const V mxxMyy       = mfcaa - mfaca;
    const V mxxMzz       = mfcaa - mfaac;
    const V trace        = mfaaa - mxxPyyPzz;

    const V dxux = -c1o2 * omega * (mxxMyy + mxxMzz) + c1o2 * omegaB * trace;
    const V dyuy = dxux + 1.5 * omega * mxxMyy;
    const V dzuz = dxux + 1.5 * omega * mxxMzz;

    const V sPost   = mxxPyyPzz + omegaB * trace - 3.0 * (1.0 - c1o2 * omegaB) * (vx2 * dxux + vy2 * dyuy + vz2 * dzuz);
    const V dxyPost = mxxMyy * (1.0 - omega) - 3.0 * (1.0 - c1o2 * omega) * (vx2 * dxux - vy2 * dyuy);
    const V dxzPost = mxxMzz * (1.0 - omega) - 3.0 * (1.0 - c1o2 * omega) * (vx2 * dxux - vz2 * dzuz);

    mfbba = (1.0 - omega) * mfbba;
    mfbab = (1.0 - omega) * mfbab;
    mfabb = (1.0 - omega) * mfabb;

    mfcaa = c1o3 * (dxyPost + dxzPost + sPost);
    mfaca = c1o3 * (-2.0 * dxyPost + dxzPost + sPost);
    mfaac = c1o3 * (dxyPost - 2.0 * dxzPost + sPost);

    // third order: the sums relax fully (to zero: the moments are plus and minus half the
    // relaxed differences), the differences and m_111 with omega3 (incompressible: limited,
    // compressible: plain)
    {
        V q[3] = { mfcba - mfabc, mfcab - mfacb, mfbca - mfbac };
        for (int i = 0; i < 3; ++i) q[i] = Fm::compressible ? q[i] - r.omega3 * q[i] : relaxLimited(q[i], r.omega3);
        mfbbb = Fm::compressible ? mfbbb - r.omega3 * mfbbb : relaxLimited(mfbbb, r.omega3);
        mfcba = q[0] * c1o2;
        mfabc = -q[0] * c1o2;
        mfcab = q[1] * c1o2;
        mfacb = -q[1] * c1o2;
        mfbca = q[2] * c1o2;
        mfbac = -q[2] * c1o2;
    }

    // orders 4 to 6: the cumulants relax fully, the moments are rebuilt from the lower orders
    if (Fm::compressible) {
        const V drhoOverRho9 = drho * oneOverRho * c1o9;
        mfcbb                = ((mfcaa + c1o3) * mfabb + 2.0 * mfbba * mfbab) * oneOverRho;
        mfbcb                = ((mfaca + c1o3) * mfbab + 2.0 * mfbba * mfabb) * oneOverRho;
        mfbbc                = ((mfaac + c1o3) * mfbba + 2.0 * mfbab * mfabb) * oneOverRho;

        mfcca = (mfcaa * mfaca + 2.0 * mfbba * mfbba + c1o3 * (mfcaa + mfaca)) * oneOverRho - drhoOverRho9;
        mfcac = (mfcaa * mfaac + 2.0 * mfbab * mfbab + c1o3 * (mfcaa + mfaac)) * oneOverRho - drhoOverRho9;
        mfacc = (mfaca * mfaac + 2.0 * mfabb * mfabb + c1o3 * (mfaca + mfaac)) * oneOverRho - drhoOverRho9;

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
        mfccc               = -((-4.0 * mfbbb * mfbbb - (mfcaa * mfacc + mfaca * mfcac + mfaac * mfcca) -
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
                  (drho * drho - drho) * c1o27 * oneOverRho2);
    } else {
        const V third = Fm::kThird ? k1o3 : V() + c1o3;
        mfcbb         = (mfcaa + third) * mfabb + 2.0 * mfbba * mfbab;
        mfbcb         = (mfaca + third) * mfbab + 2.0 * mfbba * mfabb;
        mfbbc         = (mfaac + third) * mfbba + 2.0 * mfbab * mfabb;

        const V kk9 = (K - 1.0) * K * c1o9;
        mfcca       = mfcaa * mfaca + 2.0 * mfbba * mfbba + (mfcaa + mfaca) * k1o3 + kk9;
        mfcac       = mfcaa * mfaac + 2.0 * mfbab * mfbab + (mfcaa + mfaac) * k1o3 + kk9;
        mfacc       = mfaca * mfaac + 2.0 * mfabb * mfabb + (mfaca + mfaac) * k1o3 + kk9;

        mfbcc = mfaac * mfbca + mfaca * mfbac + 4.0 * mfabb * mfbbb + 2.0 * (mfbab * mfacb + mfbba * mfabc) +
                (mfbca + mfbac) * k1o3;
        mfcbc = mfaac * mfcba + mfcaa * mfabc + 4.0 * mfbab * mfbbb + 2.0 * (mfabb * mfcab + mfbba * mfbac) +
                (mfcba + mfabc) * k1o3;
        mfccb = mfcaa * mfacb + mfaca * mfcab + 4.0 * mfbba * mfbbb + 2.0 * (mfabb * mfcba + mfbab * mfbca) +
                (mfcab + mfacb) * k1o3;

        mfccc = 4.0 * mfbbb * mfbbb + (mfcaa * mfacc + mfaca * mfcac + mfaac * mfcca) +
                4.0 * (mfabb * mfcbb + mfbab * mfbcb + mfbba * mfbbc) +
                2.0 * (mfbca * mfbac + mfcba * mfabc + mfcab * mfacb) - 16.0 * mfbba * mfbab * mfabb -
                4.0 * (mfabb * mfabb * mfcaa + mfbab * mfbab * mfaca + mfbba * mfbba * mfaac) -
                2.0 * mfcaa * mfaca * mfaac + (mfcca + mfcac + mfacc) * k1o3 + K * K * c1o9 +
                (mfcaa + mfaca + mfaac) * K * (1.0 - 2.0 * K) * c1o9 - c2o27 * K * K * K -
                c2o3 * K *
                    (mfcaa * mfaca + mfcaa * mfaac + mfaca * mfaac +
                     2.0 * (mfabb * mfabb + mfbab * mfbab + mfbba * mfbba)) -
                c1o27 * K;
    }

    // first order: the sign change applies the force impulse
    mfbaa = -mfbaa;
    mfaba = -mfaba;
    mfaab = -mfaab;

    // backward transform: x3, x2, x1
    backward(mfaaa, mfaab, mfaac, vvz, vz2, K);
    backward(mfaba, mfabb, mfabc, vvz, vz2, NoWeight());
    backward(mfaca, mfacb, mfacc, vvz, vz2, k1o3);
    backward(mfbaa, mfbab, mfbac, vvz, vz2, NoWeight());
    backward(mfbba, mfbbb, mfbbc, vvz, vz2, NoWeight());
    backward(mfbca, mfbcb, mfbcc, vvz, vz2, NoWeight());
    backward(mfcaa, mfcab, mfcac, vvz, vz2, k1o3);
    backward(mfcba, mfcbb, mfcbc, vvz, vz2, NoWeight());
    backward(mfcca, mfccb, mfccc, vvz, vz2, k1o9);

    backward(mfaaa, mfaba, mfaca, vvy, vy2, k1o6);
    backward(mfaab, mfabb, mfacb, vvy, vy2, k2o3);
    backward(mfaac, mfabc, mfacc, vvy, vy2, k1o6);
    backward(mfbaa, mfbba, mfbca, vvy, vy2, NoWeight());
    backward(mfbab, mfbbb, mfbcb, vvy, vy2, NoWeight());
    backward(mfbac, mfbbc, mfbcc, vvy, vy2, NoWeight());
    backward(mfcaa, mfcba, mfcca, vvy, vy2, k1o18);
    backward(mfcab, mfcbb, mfccb, vvy, vy2, k2o9);
    backward(mfcac, mfcbc, mfccc, vvy, vy2, k1o18);

    backward(mfaaa, mfbaa, mfcaa, vvx, vx2, k1o36);
    backward(mfaab, mfbab, mfcab, vvx, vx2, k1o9);
    backward(mfaac, mfbac, mfcac, vvx, vx2, k1o36);
    backward(mfaba, mfbba, mfcba, vvx, vx2, k1o9);
    backward(mfabb, mfbbb, mfcbb, vvx, vx2, k4o9);
    backward(mfabc, mfbbc, mfcbc, vvx, vx2, k1o9);
    backward(mfaca, mfbca, mfcca, vvx, vx2, k1o36);
    backward(mfacb, mfbcb, mfccb, vvx, vx2, k1o9);
    backward(mfacc, mfbcc, mfccc, vvx, vx2, k1o36);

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

    drhoPost = EsoTwistSweep::sum27(fp);
}

//! The node functor of EsoTwistSweep::run for the cumulant kernels: force (none, one value per
//! call or per node at its level index), shear rate (one per call or scaled per node by the
//! sponge factor), collision and mass check.
struct NodeData {
    LBMReal omega{ 1.0 };
    Rates rates;
    LBMReal deltaT{ 1.0 };
    int step{ 0 };
    const LBMKernel *kernel{ nullptr };

    ForcingExpressions *forcing{ nullptr };
    //! level index of a node = loop index + offset
    LBMReal offset[3]{ 0, 0, 0 };

    //! sponge factors of the inner nodes, x1 fastest, from loop index minus g
    const LBMReal *factor{ nullptr };
    size_t fy{ 0 }, fz{ 0 };
    int g{ 1 };
};

//! the values of one call common to the cumulant kernels
inline NodeData nodeData(const LBMKernel &kernel, const EsoTwistSweep::Block &b, int step)
{
    NodeData data;
    data.omega     = kernel.getCollisionFactor();
    data.deltaT    = kernel.getDeltaT();
    data.step      = step;
    data.kernel    = &kernel;
    data.g         = b.g;
    data.offset[0] = kernel.levelNodeIndex(0, 0, b.innerX1());
    data.offset[1] = kernel.levelNodeIndex(1, 0, b.innerX2());
    data.offset[2] = kernel.levelNodeIndex(2, 0, b.innerX3());
    return data;
}

template <class Fm, int ForceMode, bool Sponge>
struct Node : NodeData {
    template <class V, int Count>
    NAVREL_SWEEP_INLINE void collide(int x1, int x2, int x3, const V *const f, V *const fp, const bool *active)
    {
        V F1{}, F2{}, F3{};
        if (ForceMode == ForcingExpressions::CONSTANT) {
            F1 = V() + forcing->constantX1();
            F2 = V() + forcing->constantX2();
            F3 = V() + forcing->constantX3();
        } else if (ForceMode == ForcingExpressions::PER_NODE) {
            forcing->template evaluate<V, Count>(x1 + offset[0], x2 + offset[1], x3 + offset[2], F1, F2, F3);
        }
        const bool withForce = ForceMode != ForcingExpressions::NONE;
        V drho, drhoPost;
        if (Sponge) {
            const V om = omega * EsoTwistSweep::Lane<V, Count>::load(
                                     factor + (size_t)(x1 - g) + fy * (size_t)(x2 - g) + fz * (size_t)(x3 - g), 1);
            CumulantCollision::collide<Fm, V, V, withForce>(f, fp, om, rates, F1, F2, F3, deltaT, drho, drhoPost);
        } else {
            CumulantCollision::collide<Fm, V, LBMReal, withForce>(f, fp, omega, rates, F1, F2, F3, deltaT, drho,
                                                                  drhoPost);
        }
        EsoTwistSweep::checkMass<V, Count>(drho, drhoPost, active, x1, x2, x3, step, *kernel);
    }
};

//! one collision of the block in the variant of the force mode
template <class Fm, bool Sponge>
void sweep(const EsoTwistSweep::Block &b, const NodeData &data, ForcingExpressions::Mode mode)
{
    switch (mode) {
        case ForcingExpressions::NONE: {
            Node<Fm, ForcingExpressions::NONE, Sponge> node;
            static_cast<NodeData &>(node) = data;
            EsoTwistSweep::runBest(b, node);
        } break;
        case ForcingExpressions::CONSTANT: {
            Node<Fm, ForcingExpressions::CONSTANT, Sponge> node;
            static_cast<NodeData &>(node) = data;
            EsoTwistSweep::runBest(b, node);
        } break;
        case ForcingExpressions::PER_NODE: {
            Node<Fm, ForcingExpressions::PER_NODE, Sponge> node;
            static_cast<NodeData &>(node) = data;
            EsoTwistSweep::runBest(b, node);
        } break;
    }
}
} // namespace CumulantCollision
