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
//
// A collision is toCentralMoments, a form's relax (second order, third order, orders 4 to 6 from
// the pieces below) and fromCentralMoments; a kernel with a relaxation of its own brings its form.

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

//! rates of one call (the shear rate may vary per node and is passed apart); the fourth-order
//! viscosity form alone reads omega4, omega5 and its fourth-order factors facA and facB
struct Rates {
    LBMReal bulkOmega{ 1.0 };
    LBMReal omega3{ 1.0 };
    LBMReal omega4{ 1.0 };
    LBMReal omega5{ 1.0 };
    LBMReal facA{ 0.0 };
    LBMReal facB{ 0.0 };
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

//! inverse of forward: with S = (M0 + w) v^2 + M2 the values (S - M1 + (2 M1 - M0 - w) v) / 2,
//! M0 - S - 2 M1 v and (S + M1 + (2 M1 + M0 + w) v) / 2; only v and v^2 of the pass enter, so the
//! lines of a pass share no further terms that would stay live over all of them
template <class V, class Wt>
NAVREL_SWEEP_INLINE void backward(V &a, V &b, V &c, const V &v, const V &v2, const Wt &w)
{
    const V M0 = a;
    const V M1 = b;
    const V M2 = c;
    const V mK = withWeight(M0, w);
    const V S  = mK * v2 + M2;
    const V t  = 2.0 * M1;
    a          = ((S - M1) + (t - mK) * v) * c1o2;
    b          = (M0 - S) - t * v;
    c          = ((S + M1) + (t + mK) * v) * c1o2;
}

//! x - lambda x with the limited rate lambda = r + (1 - r) |x| / (|x| + 0.01)
template <class V>
NAVREL_SWEEP_INLINE V relaxLimited(const V &x, const LBMReal r)
{
    const V ax = EsoTwistSweep::absolute(x);
    return x - (r + (1.0 - r) * ax / (ax + 0.01)) * x;
}

//! One node (or a vector of nodes) between the transforms: the 27 values mfXYZ as central
//! moments, the density deviation, 1/rho (1 incompressible), K (1 compressible) with the line
//! weights times K, and the velocity of the transforms.
template <class V>
struct Moments {
    V mfaaa, mfaab, mfaac, mfaba, mfabb, mfabc, mfaca, mfacb, mfacc;
    V mfbaa, mfbab, mfbac, mfbba, mfbbb, mfbbc, mfbca, mfbcb, mfbcc;
    V mfcaa, mfcab, mfcac, mfcba, mfcbb, mfcbc, mfcca, mfccb, mfccc;
    V drho, oneOverRho, K;
    V k1o36, k1o9, k4o9, k1o6, k2o3, k1o18, k2o9, k1o3;
    V vvx, vvy, vvz, vx2, vy2, vz2;
};

//! the x3 and x2 passes of the nine values of one x1 index (vXY: X, Y the x2 and x3 index); z: the
//! weights of the x3 lines with x2 = +-1 and x2 = 0, y0, y2: of the x2 lines of x3 order 0 and 2
template <class V, class Wz, class Wzc, class Wy0, class Wy2>
NAVREL_SWEEP_INLINE void forwardSlab(V &aa, V &ab, V &ac, V &ba, V &bb, V &bc, V &ca, V &cb, V &cc, const Moments<V> &m,
                                     const Wz &z, const Wzc &zc, const Wy0 &y0, const Wy2 &y2)
{
    forward(aa, ab, ac, m.vvz, m.vz2, z);
    forward(ba, bb, bc, m.vvz, m.vz2, zc);
    forward(ca, cb, cc, m.vvz, m.vz2, z);
    forward(aa, ba, ca, m.vvy, m.vy2, y0);
    forward(ab, bb, cb, m.vvy, m.vy2, NoWeight());
    forward(ac, bc, cc, m.vvy, m.vy2, y2);
}

//! inverse of forwardSlab for one x1 order: x3 lines of x2 order 0, 1, 2 (weights z0, z1, z2), then
//! x2 lines of x3 index -1, 0, +1 (weights y, yc, y)
template <class V, class Wz0, class Wz1, class Wz2, class Wy, class Wyc>
NAVREL_SWEEP_INLINE void backwardSlab(V &aa, V &ab, V &ac, V &ba, V &bb, V &bc, V &ca, V &cb, V &cc,
                                      const Moments<V> &m, const Wz0 &z0, const Wz1 &z1, const Wz2 &z2, const Wy &y,
                                      const Wyc &yc)
{
    backward(aa, ab, ac, m.vvz, m.vz2, z0);
    backward(ba, bb, bc, m.vvz, m.vz2, z1);
    backward(ca, cb, cc, m.vvz, m.vz2, z2);
    backward(aa, ba, ca, m.vvy, m.vy2, y);
    backward(ab, bb, cb, m.vvy, m.vy2, yc);
    backward(ac, bc, cc, m.vvy, m.vy2, y);
}

//! density and velocity of the values f (shifted by half the force impulse), then the forward
//! transform x3, x2, x1 to central moments
template <bool Compressible, bool withForce, class V>
NAVREL_SWEEP_INLINE void toCentralMoments(const V *const f, Moments<V> &m, const V &forceX1, const V &forceX2,
                                          const V &forceX3, const LBMReal deltaT)
{
    using namespace D3Q27System;

    m.mfcbb = f[E], m.mfabb = f[W], m.mfbcb = f[N], m.mfbab = f[S], m.mfbbc = f[T], m.mfbba = f[B];
    m.mfccb = f[NE], m.mfaab = f[SW], m.mfcab = f[SE], m.mfacb = f[NW];
    m.mfcbc = f[TE], m.mfaba = f[BW], m.mfcba = f[BE], m.mfabc = f[TW];
    m.mfbcc = f[TN], m.mfbaa = f[BS], m.mfbca = f[BN], m.mfbac = f[TS];
    m.mfccc = f[TNE], m.mfacc = f[TNW], m.mfcac = f[TSE], m.mfaac = f[TSW];
    m.mfcca = f[BNE], m.mfaca = f[BNW], m.mfcaa = f[BSE], m.mfaaa = f[BSW];
    m.mfbbb = f[ZERO];

    m.drho = EsoTwistSweep::sum27(f);

    m.vvx = ((((m.mfccc - m.mfaaa) + (m.mfcac - m.mfaca)) + ((m.mfcaa - m.mfacc) + (m.mfcca - m.mfaac))) +
             (((m.mfcba - m.mfabc) + (m.mfcbc - m.mfaba)) + ((m.mfcab - m.mfacb) + (m.mfccb - m.mfaab))) +
             (m.mfcbb - m.mfabb));
    m.vvy = ((((m.mfccc - m.mfaaa) + (m.mfaca - m.mfcac)) + ((m.mfacc - m.mfcaa) + (m.mfcca - m.mfaac))) +
             (((m.mfbca - m.mfbac) + (m.mfbcc - m.mfbaa)) + ((m.mfacb - m.mfcab) + (m.mfccb - m.mfaab))) +
             (m.mfbcb - m.mfbab));
    m.vvz = ((((m.mfccc - m.mfaaa) + (m.mfcac - m.mfaca)) + ((m.mfacc - m.mfcaa) + (m.mfaac - m.mfcca))) +
             (((m.mfbac - m.mfbca) + (m.mfbcc - m.mfbaa)) + ((m.mfabc - m.mfcba) + (m.mfcbc - m.mfaba))) +
             (m.mfbbc - m.mfbba));

    // compressible: 1/rho; incompressible: the weights enter with K = 1 - rho'
    if (Compressible) {
        m.oneOverRho = 1.0 / (1.0 + m.drho);
        m.vvx *= m.oneOverRho;
        m.vvy *= m.oneOverRho;
        m.vvz *= m.oneOverRho;
        m.K = V() + 1.0;
    } else {
        m.oneOverRho = V() + 1.0;
        m.K          = 1.0 - m.drho;
    }

    if (withForce) {
        m.vvx += forceX1 * (deltaT * c1o2);
        m.vvy += forceX2 * (deltaT * c1o2);
        m.vvz += forceX3 * (deltaT * c1o2);
    }

    m.vx2 = m.vvx * m.vvx;
    m.vy2 = m.vvy * m.vvy;
    m.vz2 = m.vvz * m.vvz;

    // weights of the transform lines, times K
    m.k1o36 = c1o36 * m.K, m.k1o9 = c1o9 * m.K, m.k4o9 = c4o9 * m.K, m.k1o6 = c1o6 * m.K, m.k2o3 = c2o3 * m.K;
    m.k1o18 = c1o18 * m.K, m.k2o9 = c2o9 * m.K, m.k1o3 = c1o3 * m.K;

    const V &vvx = m.vvx, &vx2 = m.vx2;

    // forward transform x3, x2, x1, staged by x1 index: the x3 and x2 passes of the nine values of
    // one x1 index, then the x1 pass (passes along other axes do not mix the x1 indexes)
    forwardSlab(m.mfaaa, m.mfaab, m.mfaac, m.mfaba, m.mfabb, m.mfabc, m.mfaca, m.mfacb, m.mfacc, m, m.k1o36, m.k1o9,
                m.k1o6, m.k1o18);
    forwardSlab(m.mfbaa, m.mfbab, m.mfbac, m.mfbba, m.mfbbb, m.mfbbc, m.mfbca, m.mfbcb, m.mfbcc, m, m.k1o9, m.k4o9,
                m.k2o3, m.k2o9);
    forwardSlab(m.mfcaa, m.mfcab, m.mfcac, m.mfcba, m.mfcbb, m.mfcbc, m.mfcca, m.mfccb, m.mfccc, m, m.k1o36, m.k1o9,
                m.k1o6, m.k1o18);

    forward(m.mfaaa, m.mfbaa, m.mfcaa, vvx, vx2, m.K);
    forward(m.mfaab, m.mfbab, m.mfcab, vvx, vx2, NoWeight());
    forward(m.mfaac, m.mfbac, m.mfcac, vvx, vx2, m.k1o3);
    forward(m.mfaba, m.mfbba, m.mfcba, vvx, vx2, NoWeight());
    forward(m.mfabb, m.mfbbb, m.mfcbb, vvx, vx2, NoWeight());
    forward(m.mfabc, m.mfbbc, m.mfcbc, vvx, vx2, NoWeight());
    forward(m.mfaca, m.mfbca, m.mfcca, vvx, vx2, m.k1o3);
    forward(m.mfacb, m.mfbcb, m.mfccb, vvx, vx2, NoWeight());
    forward(m.mfacc, m.mfbcc, m.mfccc, vvx, vx2, m.k1o9);
}

//! sign change of the first order (applies the force impulse), backward transform x3, x2, x1,
//! the values into fp
template <class V>
NAVREL_SWEEP_INLINE void fromCentralMoments(Moments<V> &m, V *const fp)
{
    using namespace D3Q27System;

    m.mfbaa = -m.mfbaa;
    m.mfaba = -m.mfaba;
    m.mfaab = -m.mfaab;

    const V &vvx = m.vvx, &vx2 = m.vx2;

    // backward transform x3, x2, x1, staged by x1 order like the forward one
    backwardSlab(m.mfaaa, m.mfaab, m.mfaac, m.mfaba, m.mfabb, m.mfabc, m.mfaca, m.mfacb, m.mfacc, m, m.K, NoWeight(),
                 m.k1o3, m.k1o6, m.k2o3);
    backwardSlab(m.mfbaa, m.mfbab, m.mfbac, m.mfbba, m.mfbbb, m.mfbbc, m.mfbca, m.mfbcb, m.mfbcc, m, NoWeight(),
                 NoWeight(), NoWeight(), NoWeight(), NoWeight());
    backwardSlab(m.mfcaa, m.mfcab, m.mfcac, m.mfcba, m.mfcbb, m.mfcbc, m.mfcca, m.mfccb, m.mfccc, m, m.k1o3, NoWeight(),
                 m.k1o9, m.k1o18, m.k2o9);

    backward(m.mfaaa, m.mfbaa, m.mfcaa, vvx, vx2, m.k1o36);
    backward(m.mfaab, m.mfbab, m.mfcab, vvx, vx2, m.k1o9);
    backward(m.mfaac, m.mfbac, m.mfcac, vvx, vx2, m.k1o36);
    backward(m.mfaba, m.mfbba, m.mfcba, vvx, vx2, m.k1o9);
    backward(m.mfabb, m.mfbbb, m.mfcbb, vvx, vx2, m.k4o9);
    backward(m.mfabc, m.mfbbc, m.mfcbc, vvx, vx2, m.k1o9);
    backward(m.mfaca, m.mfbca, m.mfcca, vvx, vx2, m.k1o36);
    backward(m.mfacb, m.mfbcb, m.mfccb, vvx, vx2, m.k1o9);
    backward(m.mfacc, m.mfbcc, m.mfccc, vvx, vx2, m.k1o36);

    fp[E]    = m.mfcbb;
    fp[W]    = m.mfabb;
    fp[N]    = m.mfbcb;
    fp[S]    = m.mfbab;
    fp[T]    = m.mfbbc;
    fp[B]    = m.mfbba;
    fp[NE]   = m.mfccb;
    fp[SW]   = m.mfaab;
    fp[SE]   = m.mfcab;
    fp[NW]   = m.mfacb;
    fp[TE]   = m.mfcbc;
    fp[BW]   = m.mfaba;
    fp[BE]   = m.mfcba;
    fp[TW]   = m.mfabc;
    fp[TN]   = m.mfbcc;
    fp[BS]   = m.mfbaa;
    fp[BN]   = m.mfbca;
    fp[TS]   = m.mfbac;
    fp[TNE]  = m.mfccc;
    fp[TNW]  = m.mfacc;
    fp[TSE]  = m.mfcac;
    fp[TSW]  = m.mfaac;
    fp[BNE]  = m.mfcca;
    fp[BNW]  = m.mfaca;
    fp[BSE]  = m.mfcaa;
    fp[BSW]  = m.mfaaa;
    fp[ZERO] = m.mfbbb;
}

//! the velocity-gradient estimates of the second order and the off-diagonal moments before it
template <class V>
struct Gradients {
    V dxux, dyuy, dzuz;
    V m110, m101, m011;
};

//! second order: shear rate omega on the deviatoric part and the off-diagonal moments, bulk rate
//! omegaB on the trace (LimitedBulk: limited like the third order); returns the gradients
template <bool LimitedBulk, class V, class O>
NAVREL_SWEEP_INLINE Gradients<V> relaxSecondOrder(Moments<V> &m, const O &omega, const LBMReal omegaB)
{
    const V mxxPyyPzz = m.mfcaa + m.mfaca + m.mfaac;
    const V mxxMyy    = m.mfcaa - m.mfaca;
    const V mxxMzz    = m.mfcaa - m.mfaac;
    const V trace     = m.mfaaa - mxxPyyPzz;

    Gradients<V> g;
    g.dxux = -c1o2 * omega * (mxxMyy + mxxMzz) + c1o2 * omegaB * trace;
    g.dyuy = g.dxux + 1.5 * omega * mxxMyy;
    g.dzuz = g.dxux + 1.5 * omega * mxxMzz;
    g.m110 = m.mfbba;
    g.m101 = m.mfbab;
    g.m011 = m.mfabb;

    V bulk;
    if constexpr (LimitedBulk)
        bulk = trace - relaxLimited(trace, omegaB);
    else
        bulk = omegaB * trace;
    const V sPost = mxxPyyPzz + bulk - 3.0 * (1.0 - c1o2 * omegaB) * (m.vx2 * g.dxux + m.vy2 * g.dyuy + m.vz2 * g.dzuz);
    const V dxyPost = mxxMyy * (1.0 - omega) - 3.0 * (1.0 - c1o2 * omega) * (m.vx2 * g.dxux - m.vy2 * g.dyuy);
    const V dxzPost = mxxMzz * (1.0 - omega) - 3.0 * (1.0 - c1o2 * omega) * (m.vx2 * g.dxux - m.vz2 * g.dzuz);

    m.mfbba = (1.0 - omega) * g.m110;
    m.mfbab = (1.0 - omega) * g.m101;
    m.mfabb = (1.0 - omega) * g.m011;

    m.mfcaa = c1o3 * (dxyPost + dxzPost + sPost);
    m.mfaca = c1o3 * (-2.0 * dxyPost + dxzPost + sPost);
    m.mfaac = c1o3 * (dxyPost - 2.0 * dxzPost + sPost);
    return g;
}

//! Third order: m_111 and, of the pairs (m_210, m_012), (m_201, m_021), (m_120, m_102), the sum
//! and the difference, each with its rate; Limited: the limited rate, else x - r x;
//! FullSums: the sums relax fully whatever their rate.
template <bool Limited, bool FullSums>
struct ThirdOrder {
    LBMReal sum{ 1.0 }, difference{ 1.0 }, m111{ 1.0 };

    template <class V>
    static NAVREL_SWEEP_INLINE V relax(const V &x, const LBMReal r)
    {
        if constexpr (Limited)
            return relaxLimited(x, r);
        else
            return x - r * x;
    }

    template <class V>
    NAVREL_SWEEP_INLINE void pair(V &a, V &b) const
    {
        const V q = relax(a - b, difference);
        if constexpr (FullSums) {
            // the sum relaxes to zero: the moments are plus and minus half the difference
            a = q * c1o2;
            b = -q * c1o2;
        } else {
            const V p = relax(a + b, sum);
            a         = (p + q) * c1o2;
            b         = (p - q) * c1o2;
        }
    }

    template <class V>
    NAVREL_SWEEP_INLINE void apply(Moments<V> &m) const
    {
        m.mfbbb = relax(m.mfbbb, m111);
        pair(m.mfcba, m.mfabc);
        pair(m.mfcab, m.mfacb);
        pair(m.mfbca, m.mfbac);
    }
};

//! post-collision fourth-order cumulants C_211, C_121, C_112, C_220, C_202, C_022
template <class V>
struct FourthOrder {
    V c211, c121, c112, c220, c202, c022;
};

//! c + x with the cumulant, x without
template <bool WithCumulant, class V>
NAVREL_SWEEP_INLINE V withCumulant(const V &c, const V &x)
{
    if constexpr (WithCumulant)
        return c + x;
    else
        return x;
}

//! Compressible orders 4 to 6 from the relaxed lower orders: the cumulants of orders 5 and 6 are
//! zero, those of order 4 zero too or (WithCumulants) the given ones.
template <bool WithCumulants, class V>
NAVREL_SWEEP_INLINE void compressibleHigherOrders(Moments<V> &m, const FourthOrder<V> &c)
{
    const V &oneOverRho  = m.oneOverRho;
    const V &drho        = m.drho;
    const V drhoOverRho9 = drho * oneOverRho * c1o9;
    m.mfcbb = withCumulant<WithCumulants>(c.c211, ((m.mfcaa + c1o3) * m.mfabb + 2.0 * m.mfbba * m.mfbab) * oneOverRho);
    m.mfbcb = withCumulant<WithCumulants>(c.c121, ((m.mfaca + c1o3) * m.mfbab + 2.0 * m.mfbba * m.mfabb) * oneOverRho);
    m.mfbbc = withCumulant<WithCumulants>(c.c112, ((m.mfaac + c1o3) * m.mfbba + 2.0 * m.mfbab * m.mfabb) * oneOverRho);

    m.mfcca = withCumulant<WithCumulants>(
                  c.c220, (m.mfcaa * m.mfaca + 2.0 * m.mfbba * m.mfbba + c1o3 * (m.mfcaa + m.mfaca)) * oneOverRho) -
              drhoOverRho9;
    m.mfcac = withCumulant<WithCumulants>(
                  c.c202, (m.mfcaa * m.mfaac + 2.0 * m.mfbab * m.mfbab + c1o3 * (m.mfcaa + m.mfaac)) * oneOverRho) -
              drhoOverRho9;
    m.mfacc = withCumulant<WithCumulants>(
                  c.c022, (m.mfaca * m.mfaac + 2.0 * m.mfabb * m.mfabb + c1o3 * (m.mfaca + m.mfaac)) * oneOverRho) -
              drhoOverRho9;

    m.mfbcc = (m.mfaac * m.mfbca + m.mfaca * m.mfbac + 4.0 * m.mfabb * m.mfbbb +
               2.0 * (m.mfbba * m.mfabc + m.mfbab * m.mfacb) + c1o3 * (m.mfbca + m.mfbac)) *
              oneOverRho;
    m.mfcbc = (m.mfaac * m.mfcba + m.mfcaa * m.mfabc + 4.0 * m.mfbab * m.mfbbb +
               2.0 * (m.mfbba * m.mfbac + m.mfabb * m.mfcab) + c1o3 * (m.mfcba + m.mfabc)) *
              oneOverRho;
    m.mfccb = (m.mfaca * m.mfcab + m.mfcaa * m.mfacb + 4.0 * m.mfbba * m.mfbbb +
               2.0 * (m.mfbab * m.mfbca + m.mfabb * m.mfcba) + c1o3 * (m.mfcab + m.mfacb)) *
              oneOverRho;

    const V oneOverRho2 = oneOverRho * oneOverRho;
    m.mfccc =
        -((-4.0 * m.mfbbb * m.mfbbb - (m.mfcaa * m.mfacc + m.mfaca * m.mfcac + m.mfaac * m.mfcca) -
           4.0 * (m.mfabb * m.mfcbb + m.mfbab * m.mfbcb + m.mfbba * m.mfbbc) -
           2.0 * (m.mfbca * m.mfbac + m.mfcba * m.mfabc + m.mfcab * m.mfacb)) *
              oneOverRho +
          (4.0 * (m.mfbab * m.mfbab * m.mfaca + m.mfabb * m.mfabb * m.mfcaa + m.mfbba * m.mfbba * m.mfaac) +
           2.0 * m.mfcaa * m.mfaca * m.mfaac + 16.0 * m.mfbba * m.mfbab * m.mfabb) *
              oneOverRho2 -
          c1o3 * (m.mfacc + m.mfcac + m.mfcca) * oneOverRho - c1o9 * (m.mfcaa + m.mfaca + m.mfaac) * oneOverRho +
          c2o3 *
              (2.0 * (m.mfbab * m.mfbab + m.mfabb * m.mfabb + m.mfbba * m.mfbba) +
               (m.mfaac * m.mfaca + m.mfaac * m.mfcaa + m.mfaca * m.mfcaa) + c1o3 * (m.mfaac + m.mfaca + m.mfcaa)) *
              oneOverRho2 +
          (drho * drho - drho) * c1o27 * oneOverRho2);
}

//! Incompressible orders 4 to 6 from the relaxed lower orders, all cumulants zero; KThird: K/3 in
//! place of 1/3 in m_211, m_121, m_112
template <bool KThird, class V>
NAVREL_SWEEP_INLINE void incompressibleHigherOrders(Moments<V> &m)
{
    const V &K    = m.K;
    const V &k1o3 = m.k1o3;
    const V third = KThird ? k1o3 : V() + c1o3;
    m.mfcbb       = (m.mfcaa + third) * m.mfabb + 2.0 * m.mfbba * m.mfbab;
    m.mfbcb       = (m.mfaca + third) * m.mfbab + 2.0 * m.mfbba * m.mfabb;
    m.mfbbc       = (m.mfaac + third) * m.mfbba + 2.0 * m.mfbab * m.mfabb;

    const V kk9 = (K - 1.0) * K * c1o9;
    m.mfcca     = m.mfcaa * m.mfaca + 2.0 * m.mfbba * m.mfbba + (m.mfcaa + m.mfaca) * k1o3 + kk9;
    m.mfcac     = m.mfcaa * m.mfaac + 2.0 * m.mfbab * m.mfbab + (m.mfcaa + m.mfaac) * k1o3 + kk9;
    m.mfacc     = m.mfaca * m.mfaac + 2.0 * m.mfabb * m.mfabb + (m.mfaca + m.mfaac) * k1o3 + kk9;

    m.mfbcc = m.mfaac * m.mfbca + m.mfaca * m.mfbac + 4.0 * m.mfabb * m.mfbbb +
              2.0 * (m.mfbab * m.mfacb + m.mfbba * m.mfabc) + (m.mfbca + m.mfbac) * k1o3;
    m.mfcbc = m.mfaac * m.mfcba + m.mfcaa * m.mfabc + 4.0 * m.mfbab * m.mfbbb +
              2.0 * (m.mfabb * m.mfcab + m.mfbba * m.mfbac) + (m.mfcba + m.mfabc) * k1o3;
    m.mfccb = m.mfcaa * m.mfacb + m.mfaca * m.mfcab + 4.0 * m.mfbba * m.mfbbb +
              2.0 * (m.mfabb * m.mfcba + m.mfbab * m.mfbca) + (m.mfcab + m.mfacb) * k1o3;

    m.mfccc = 4.0 * m.mfbbb * m.mfbbb + (m.mfcaa * m.mfacc + m.mfaca * m.mfcac + m.mfaac * m.mfcca) +
              4.0 * (m.mfabb * m.mfcbb + m.mfbab * m.mfbcb + m.mfbba * m.mfbbc) +
              2.0 * (m.mfbca * m.mfbac + m.mfcba * m.mfabc + m.mfcab * m.mfacb) - 16.0 * m.mfbba * m.mfbab * m.mfabb -
              4.0 * (m.mfabb * m.mfabb * m.mfcaa + m.mfbab * m.mfbab * m.mfaca + m.mfbba * m.mfbba * m.mfaac) -
              2.0 * m.mfcaa * m.mfaca * m.mfaac + (m.mfcca + m.mfcac + m.mfacc) * k1o3 + K * K * c1o9 +
              (m.mfcaa + m.mfaca + m.mfaac) * K * (1.0 - 2.0 * K) * c1o9 - c2o27 * K * K * K -
              c2o3 * K *
                  (m.mfcaa * m.mfaca + m.mfcaa * m.mfaac + m.mfaca * m.mfaac +
                   2.0 * (m.mfabb * m.mfabb + m.mfbab * m.mfbab + m.mfbba * m.mfbba)) -
              c1o27 * K;
}

//! The kind of collision: compressible or not; limited third order (incompressible only);
//! K/3 in place of 1/3 in the fourth-order terms of m_211, m_121, m_112 (incompressible only).
//! A form's relax turns the central moments into the post-collision ones.
template <bool Compressible, bool KThird = false>
struct Form {
    static const bool compressible = Compressible;
    static const bool kThird       = KThird;

    //! bulk rate plain; the third-order sums relax fully, the differences and m_111 with omega3
    //! (incompressible: limited, compressible: plain); the cumulants of orders 4 to 6 fully
    template <class V, class O>
    static NAVREL_SWEEP_INLINE void relax(Moments<V> &m, const O &omega, const Rates &r)
    {
        relaxSecondOrder<false>(m, omega, r.bulkOmega);
        const ThirdOrder<!Compressible, true> third{ 1.0, r.omega3, r.omega3 };
        third.apply(m);
        if constexpr (Compressible)
            compressibleHigherOrders<false>(m, FourthOrder<V>{});
        else
            incompressibleHigherOrders<KThird>(m);
    }
};

//! Collision of the values f into fp in the form Fm. omega: shear rate (scalar or per node); the
//! force F is applied as a half-step velocity shift and the sign change of the first-order
//! moments. drho and drhoPost: the sums of the values before and after, for the mass check.
template <class Fm, class V, class O, bool withForce>
NAVREL_SWEEP_INLINE void collide(const V *const f, V *const fp, const O &omega, const Rates &r, const V &forceX1,
                                 const V &forceX2, const V &forceX3, const LBMReal deltaT, V &drhoPre, V &drhoPost)
{
    Moments<V> m;
    toCentralMoments<Fm::compressible, withForce>(f, m, forceX1, forceX2, forceX3, deltaT);
    drhoPre = m.drho;
    Fm::relax(m, omega, r);
    fromCentralMoments(m, fp);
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
    //! the group's values as whole rows where they lie side by side (faster with the sponge only)
    static constexpr bool wholeRows = Sponge;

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
        if constexpr (Sponge) {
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

//! the block loop of one force mode, in the variant the processor supports
template <class Fm, int ForceMode, bool Sponge>
void sweepIn(const EsoTwistSweep::Block &b, const NodeData &data)
{
    Node<Fm, ForceMode, Sponge> node;
    static_cast<NodeData &>(node) = data;
    EsoTwistSweep::runBest(b, node);
}

//! one collision of the block in the variant of the force mode
template <class Fm, bool Sponge>
void sweep(const EsoTwistSweep::Block &b, const NodeData &data, ForcingExpressions::Mode mode)
{
    switch (mode) {
        case ForcingExpressions::NONE: sweepIn<Fm, ForcingExpressions::NONE, Sponge>(b, data); break;
        case ForcingExpressions::CONSTANT: sweepIn<Fm, ForcingExpressions::CONSTANT, Sponge>(b, data); break;
        case ForcingExpressions::PER_NODE: sweepIn<Fm, ForcingExpressions::PER_NODE, Sponge>(b, data); break;
    }
}
} // namespace CumulantCollision
