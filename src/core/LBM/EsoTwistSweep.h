#pragma once

// Block loop shared by the collision kernels on the esoteric-twist storage: raw pointers and
// strides taken once per call, neighbouring nodes along x1 collided at once in vector registers
// (8 with AVX-512, 4 with AVX/FMA or the baseline instruction set, chosen at run time), the rest
// of a line one node at a time. A node functor does the collision of a group.

#include <cmath>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/EsoTwistD3Q27System.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbAssert.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"

#define NAVREL_SWEEP_INLINE inline __attribute__((always_inline))

// the vector helpers are always inlined, their ABI never matters
#pragma GCC diagnostic ignored "-Wpsabi"

// the block loops are built for the baseline, for AVX/FMA and for AVX-512 machines, chosen at run time
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define NAVREL_SWEEP_FMA 1
#define NAVREL_SWEEP_TARGET_FMA __attribute__((target("avx,fma")))
#define NAVREL_SWEEP_TARGET_AVX512 __attribute__((target("avx,fma,avx512f,avx512vl,avx512dq")))
#else
#define NAVREL_SWEEP_FMA 0
#define NAVREL_SWEEP_TARGET_FMA
#define NAVREL_SWEEP_TARGET_AVX512
#endif

namespace EsoTwistSweep
{
typedef double Vec4 __attribute__((vector_size(4 * sizeof(double))));
typedef long long Mask4 __attribute__((vector_size(4 * sizeof(long long))));
typedef double Vec8 __attribute__((vector_size(8 * sizeof(double))));
typedef long long Mask8 __attribute__((vector_size(8 * sizeof(long long))));

//! nodes collided at once along x1 by the baseline and the AVX/FMA loops (8 with AVX-512)
const int Lanes = 4;

NAVREL_SWEEP_INLINE LBMReal absolute(LBMReal x) { return std::fabs(x); }
NAVREL_SWEEP_INLINE Vec4 absolute(Vec4 x) { return (Vec4)((Mask4)x & 0x7fffffffffffffffLL); }
NAVREL_SWEEP_INLINE Vec8 absolute(Vec8 x) { return (Vec8)((Mask8)x & 0x7fffffffffffffffLL); }

//! loads Count values of stride s into one V, reads lane j
template <class V, int Count>
struct Lane;
template <>
struct Lane<LBMReal, 1> {
    static NAVREL_SWEEP_INLINE LBMReal load(const LBMReal *p, size_t) { return *p; }
    static NAVREL_SWEEP_INLINE LBMReal get(const LBMReal &v, int) { return v; }
};
template <>
struct Lane<Vec4, 4> {
    static NAVREL_SWEEP_INLINE Vec4 load(const LBMReal *p, size_t s) { return Vec4{ p[0], p[s], p[2 * s], p[3 * s] }; }
    static NAVREL_SWEEP_INLINE LBMReal get(const Vec4 &v, int j) { return v[j]; }
};
template <>
struct Lane<Vec8, 8> {
    static NAVREL_SWEEP_INLINE Vec8 load(const LBMReal *p, size_t s)
    {
        return Vec8{ p[0], p[s], p[2 * s], p[3 * s], p[4 * s], p[5 * s], p[6 * s], p[7 * s] };
    }
    static NAVREL_SWEEP_INLINE LBMReal get(const Vec8 &v, int j) { return v[j]; }
};

//! the vector of N doubles
template <int N>
struct VecOf;
template <>
struct VecOf<4> {
    typedef Vec4 type;
};
template <>
struct VecOf<8> {
    typedef Vec8 type;
};

//! raw view of one block's distributions and node codes, valid for one call
struct Block {
    LBMReal *L{ nullptr };
    LBMReal *NL{ nullptr };
    LBMReal *Z{ nullptr };
    const int *codes{ nullptr };
    size_t sy{ 0 }, sz{ 0 }, zy{ 0 }, zz{ 0 }, cy{ 0 }, cz{ 0 };
    int g{ 1 }, maxX1{ 0 }, maxX2{ 0 }, maxX3{ 0 };

    //! inner nodes along each axis (the block's node count)
    int innerX1() const { return maxX1 - g; }
    int innerX2() const { return maxX2 - g; }
    int innerX3() const { return maxX3 - g; }
};

//! throws unless the distributions are the esoteric-twist storage matching the node codes
inline Block view(const SPtr<DistributionArray3D> &distributions, const SPtr<BCArray3D> &bcArray, int ghostLayerWidth)
{
    SPtr<D3Q27EsoTwist3DSplittedVector> dist = std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(distributions);
    if (!dist) throw UbException(UB_EXARGS, "the kernel needs a D3Q27EsoTwist3DSplittedVector as distribution array");
    if (!bcArray || bcArray->getNX1() != dist->getNX1() || bcArray->getNX2() != dist->getNX2() ||
        bcArray->getNX3() != dist->getNX3())
        throw UbException(UB_EXARGS, "the node codes do not match the distributions of the kernel");
    Block b;
    b.L              = dist->getLocalDistributions()->getDataVector().data();
    b.NL             = dist->getNonLocalDistributions()->getDataVector().data();
    b.Z              = dist->getZeroDistributions()->getDataVector().data();
    b.codes          = bcArray->getBcindexmatrixDataVector().data();
    const size_t NX1 = dist->getNX1(), NX2 = dist->getNX2();
    b.sy    = 13 * (NX1 + 1);
    b.sz    = b.sy * (NX2 + 1);
    b.zy    = NX1;
    b.zz    = NX1 * NX2;
    b.cy    = NX1;
    b.cz    = NX1 * NX2;
    b.g     = ghostLayerWidth;
    b.maxX1 = (int)NX1 - ghostLayerWidth;
    b.maxX2 = (int)NX2 - ghostLayerWidth;
    b.maxX3 = (int)dist->getNX3() - ghostLayerWidth;
    return b;
}

//! the view of a kernel's distributions and node codes
inline Block view(const LBMKernel &kernel)
{
    SPtr<BCProcessor> processor = kernel.getBCProcessor();
    if (!processor) throw UbException(UB_EXARGS, "the kernel has no boundary-condition processor");
    return view(kernel.getDataSet()->getDistributionArray(), processor->getBCArray(), kernel.getGhostLayerWidth());
}

//! address of the value of direction D that the node at l / nl / z reads (the slot table)
template <int D, class P>
NAVREL_SWEEP_INLINE P slotOf(const P l, const P nl, const P z, const size_t sy, const size_t sz)
{
    using namespace EsoTwistD3Q27System;
    constexpr EtSlot s = etSLOT[D];
    if constexpr (s.array == etREST)
        return z;
    else
        return (s.array == etLOCAL ? l : nl) + (s.slot + 13 * s.dx1 + sy * s.dx2 + sz * s.dx3);
}

template <class V, int Count, int... D>
NAVREL_SWEEP_INLINE void loadAll(const LBMReal *const __restrict l, const LBMReal *const __restrict nl,
                                 const LBMReal *const __restrict z, const size_t sy, const size_t sz, V *const f,
                                 std::integer_sequence<int, D...>)
{
    ((f[D] = Lane<V, Count>::load(slotOf<D>(l, nl, z, sy, sz), D == D3Q27System::ZERO ? 1 : 13)), ...);
}

template <class V, int Count, int... D>
NAVREL_SWEEP_INLINE void storeAll(LBMReal *const __restrict l, LBMReal *const __restrict nl,
                                  LBMReal *const __restrict z, const size_t sy, const size_t sz, const V *const fp,
                                  const int j, std::integer_sequence<int, D...>)
{
    ((*slotOf<D3Q27System::INVDIR[D]>(l + 13 * j, nl + 13 * j, z + j, sy, sz) = Lane<V, Count>::get(fp[D], j)), ...);
    z[j] = Lane<V, Count>::get(fp[D3Q27System::ZERO], j);
}

//! the 27 values of Count nodes, each from its place in the slot table; node j lies 13 values
//! further in the 4D arrays, 1 in the rest array
template <class V, int Count>
NAVREL_SWEEP_INLINE void load(const LBMReal *const __restrict l, const LBMReal *const __restrict nl,
                              const LBMReal *const __restrict z, const size_t sy, const size_t sz, V *const f)
{
    loadAll<V, Count>(l, nl, z, sy, sz, f, std::make_integer_sequence<int, 27>{});
}

//! post-collision value of d into the place of INVDIR[d], for the active nodes only
template <class V, int Count>
NAVREL_SWEEP_INLINE void store(LBMReal *const __restrict l, LBMReal *const __restrict nl, LBMReal *const __restrict z,
                               const size_t sy, const size_t sz, const V *const fp, const bool *active)
{
    for (int j = 0; j < Count; ++j) {
        if (!active[j]) continue;
        storeAll<V, Count>(l, nl, z, sy, sz, fp, j, std::make_integer_sequence<int, 26>{});
    }
}

//! The values of a group of N nodes moved as whole rows where four slots of a node lie side by
//! side in one line of an array: rows of four values (one per node, 13 apart) transposed in
//! registers, the other slots value by value. A window is the four slots c..c+3 of one array whose
//! directions all read the same line (dx2, dx3); a slot of shift dx1 = 1 belongs to the node before.
struct Window {
    int array, dx2, dx3, c;
};
//! the windows the rows are used for: the first eight slots of the local array, its own line
constexpr Window etWINDOWS[2] = { { EsoTwistD3Q27System::etLOCAL, 0, 0, 0 },
                                  { EsoTwistD3Q27System::etLOCAL, 0, 0, 4 } };

//! direction that reads slot s of the array
constexpr int directionOf(int array, int s)
{
    return array == EsoTwistD3Q27System::etLOCAL ? EsoTwistD3Q27System::etSLOT_DIR.local[s]
                                                 : EsoTwistD3Q27System::etSLOT_DIR.nonLocal[s];
}
//! window of direction D (index into etWINDOWS), -1 for a direction loaded value by value
constexpr int windowOf(int D)
{
    using namespace EsoTwistD3Q27System;
    for (int w = 0; w < 2; ++w) {
        const Window &x = etWINDOWS[w];
        const EtSlot &s = etSLOT[D];
        if (s.array == x.array && s.dx2 == x.dx2 && s.dx3 == x.dx3 && s.slot >= x.c && s.slot < x.c + 4) return w;
    }
    return -1;
}
//! every slot of a window read from the window's line
constexpr bool windowsAreLines()
{
    using namespace EsoTwistD3Q27System;
    for (const Window &x : etWINDOWS)
        for (int k = 0; k < 4; ++k) {
            const EtSlot &s = etSLOT[directionOf(x.array, x.c + k)];
            if (s.dx2 != x.dx2 || s.dx3 != x.dx3 || s.slot != x.c + k) return false;
        }
    return true;
}
static_assert(windowsAreLines(), "a window holds a slot of another line");

NAVREL_SWEEP_INLINE Vec4 loadRow(const LBMReal *p)
{
    Vec4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
NAVREL_SWEEP_INLINE void storeRow(LBMReal *p, const Vec4 &v) { __builtin_memcpy(p, &v, sizeof v); }

//! c[k][j] = r[j][k]
NAVREL_SWEEP_INLINE void transpose(const Vec4 *r, Vec4 *c)
{
    const Vec4 lo01 = __builtin_shufflevector(r[0], r[1], 0, 4, 2, 6);
    const Vec4 hi01 = __builtin_shufflevector(r[0], r[1], 1, 5, 3, 7);
    const Vec4 lo23 = __builtin_shufflevector(r[2], r[3], 0, 4, 2, 6);
    const Vec4 hi23 = __builtin_shufflevector(r[2], r[3], 1, 5, 3, 7);
    c[0]            = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5);
    c[1]            = __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5);
    c[2]            = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7);
    c[3]            = __builtin_shufflevector(hi01, hi23, 2, 3, 6, 7);
}

//! N rows of four values to their four columns, and back
template <int N>
struct Rows;
template <>
struct Rows<4> {
    static NAVREL_SWEEP_INLINE void toColumns(const Vec4 *r, Vec4 *c) { transpose(r, c); }
    static NAVREL_SWEEP_INLINE void toRows(const Vec4 *c, Vec4 *r) { transpose(c, r); }
    //! r[j] = v[j - 1], lane 0 unused
    static NAVREL_SWEEP_INLINE Vec4 later(const Vec4 &v) { return __builtin_shufflevector(v, v, 0, 0, 1, 2); }
};
template <>
struct Rows<8> {
    static NAVREL_SWEEP_INLINE void toColumns(const Vec4 *r, Vec8 *c)
    {
        Vec4 lo[4], hi[4];
        transpose(r, lo);
        transpose(r + 4, hi);
        for (int k = 0; k < 4; ++k) c[k] = __builtin_shufflevector(lo[k], hi[k], 0, 1, 2, 3, 4, 5, 6, 7);
    }
    static NAVREL_SWEEP_INLINE void toRows(const Vec8 *c, Vec4 *r)
    {
        Vec4 lo[4], hi[4];
        for (int k = 0; k < 4; ++k) {
            lo[k] = __builtin_shufflevector(c[k], c[k], 0, 1, 2, 3);
            hi[k] = __builtin_shufflevector(c[k], c[k], 4, 5, 6, 7);
        }
        transpose(lo, r);
        transpose(hi, r + 4);
    }
    static NAVREL_SWEEP_INLINE Vec8 later(const Vec8 &v)
    {
        return __builtin_shufflevector(v, v, 0, 0, 1, 2, 3, 4, 5, 6);
    }
};

//! first value of slot c of window W for node 0 of the group
template <int W>
NAVREL_SWEEP_INLINE LBMReal *windowLine(LBMReal *l, LBMReal *nl, size_t sy, size_t sz)
{
    constexpr Window x = etWINDOWS[W];
    return (x.array == EsoTwistD3Q27System::etLOCAL ? l : nl) + (x.c + sy * x.dx2 + sz * x.dx3);
}

//! the values of the directions of window W from rows of the nodes 0..N-1 (shift 0) and 1..N (shift 1)
template <int N, int W>
NAVREL_SWEEP_INLINE void loadWindow(const LBMReal *const p, typename VecOf<N>::type *const f)
{
    typedef typename VecOf<N>::type V;
    Vec4 rows[N + 1];
    for (int j = 0; j <= N; ++j) rows[j] = loadRow(p + 13 * j);
    V shift0[4], shift1[4];
    Rows<N>::toColumns(rows, shift0);
    Rows<N>::toColumns(rows + 1, shift1);
    for (int k = 0; k < 4; ++k) {
        const int D = directionOf(etWINDOWS[W].array, etWINDOWS[W].c + k);
        f[D]        = EsoTwistD3Q27System::etSLOT[D].dx1 ? shift1[k] : shift0[k];
    }
}

//! true when every direction of window W reads its own node (shift 0)
constexpr bool ownSlots(int W)
{
    for (int k = 0; k < 4; ++k)
        if (EsoTwistD3Q27System::etSLOT[directionOf(etWINDOWS[W].array, etWINDOWS[W].c + k)].dx1) return false;
    return true;
}

//! post-collision values into the slots of window W: the rows 1..N-1 whole, those of the nodes 0
//! and N value by value unless all four slots are the node's own (the other slots of these two
//! rows belong to the nodes before and after the group)
template <int N, int W>
NAVREL_SWEEP_INLINE void storeWindow(LBMReal *const p, const typename VecOf<N>::type *const fp)
{
    typedef typename VecOf<N>::type V;
    using EsoTwistD3Q27System::etSLOT;
    V cols[4];
    for (int k = 0; k < 4; ++k) {
        const int D = directionOf(etWINDOWS[W].array, etWINDOWS[W].c + k);
        const V &v  = fp[D3Q27System::INVDIR[D]];
        cols[k]     = etSLOT[D].dx1 ? Rows<N>::later(v) : v;
    }
    Vec4 rows[N];
    Rows<N>::toRows(cols, rows);
    for (int j = 1; j < N; ++j) storeRow(p + 13 * j, rows[j]);
    if constexpr (ownSlots(W)) {
        storeRow(p, rows[0]);
    } else {
        for (int k = 0; k < 4; ++k) {
            const int D = directionOf(etWINDOWS[W].array, etWINDOWS[W].c + k);
            const V &v  = fp[D3Q27System::INVDIR[D]];
            if (etSLOT[D].dx1)
                p[13 * N + k] = v[N - 1];
            else
                p[k] = v[0];
        }
    }
}

template <class V, int N, int... D>
NAVREL_SWEEP_INLINE void loadRest(const LBMReal *const __restrict l, const LBMReal *const __restrict nl,
                                  const LBMReal *const __restrict z, const size_t sy, const size_t sz, V *const f,
                                  std::integer_sequence<int, D...>)
{
    ((windowOf(D) < 0 ? (void)(f[D] = Lane<V, N>::load(slotOf<D>(l, nl, z, sy, sz), D == D3Q27System::ZERO ? 1 : 13))
                      : (void)0),
     ...);
}

//! the 27 values of a group of N nodes, whole rows where the slots lie side by side
template <int N>
NAVREL_SWEEP_INLINE void loadGroup(LBMReal *const l, LBMReal *const nl, LBMReal *const z, const size_t sy,
                                   const size_t sz, typename VecOf<N>::type *const f)
{
    loadWindow<N, 0>(windowLine<0>(l, nl, sy, sz), f);
    loadWindow<N, 1>(windowLine<1>(l, nl, sy, sz), f);
    loadRest<typename VecOf<N>::type, N>(l, nl, z, sy, sz, f, std::make_integer_sequence<int, 27>{});
}

template <class V, int N, int... D>
NAVREL_SWEEP_INLINE void storeRest(LBMReal *const __restrict l, LBMReal *const __restrict nl, const size_t sy,
                                   const size_t sz, const V *const fp, std::integer_sequence<int, D...>)
{
    auto one = [&](auto d) {
        constexpr int Dir = decltype(d)::value;
        constexpr int Inv = D3Q27System::INVDIR[Dir];
        if constexpr (windowOf(Inv) < 0) {
            LBMReal *const q = slotOf<Inv>(l, nl, l, sy, sz);
            for (int j = 0; j < N; ++j) q[13 * j] = fp[Dir][j];
        }
    };
    (one(std::integral_constant<int, D>{}), ...);
}

//! post-collision values of a group whose nodes are all active
template <int N>
NAVREL_SWEEP_INLINE void storeGroup(LBMReal *const l, LBMReal *const nl, LBMReal *const z, const size_t sy,
                                    const size_t sz, const typename VecOf<N>::type *const fp)
{
    typedef typename VecOf<N>::type V;
    storeWindow<N, 0>(windowLine<0>(l, nl, sy, sz), fp);
    storeWindow<N, 1>(windowLine<1>(l, nl, sy, sz), fp);
    storeRest<V, N>(l, nl, sy, sz, fp, std::make_integer_sequence<int, 26>{});
    __builtin_memcpy(z, &fp[D3Q27System::ZERO], sizeof(V));
}

//! sum of the 27 values (the density deviation)
template <class V>
NAVREL_SWEEP_INLINE V sum27(const V *const f)
{
    using namespace D3Q27System;
    return ((((f[TNE] + f[BSW]) + (f[BNW] + f[TSE])) + ((f[TNW] + f[BSE]) + (f[TSW] + f[BNE]))) +
            (((f[TS] + f[BN]) + (f[BS] + f[TN])) + ((f[TW] + f[BE]) + (f[BW] + f[TE])) +
             ((f[NW] + f[SE]) + (f[SW] + f[NE]))) +
            ((f[W] + f[E]) + (f[S] + f[N]) + (f[B] + f[T]))) +
           f[ZERO];
}

//! throws for the first active node whose mass changed by more than 1e-14 (or by NaN)
template <class V, int Count>
NAVREL_SWEEP_INLINE void checkMass(const V &drho, const V &drhoPost, const bool *active, int x1, int x2, int x3,
                                   int step, const LBMKernel &kernel)
{
    if constexpr (Count > 1) {
        // the usual case in one vector comparison: every active lane within the bound
        const auto within = absolute(drho - drhoPost) <= 1.0e-14;
        bool all          = true;
        for (int j = 0; j < Count; ++j) all = all & ((within[j] != 0) | !active[j]);
        if (all) return;
    }
    for (int j = 0; j < Count; ++j) {
        if (!active[j]) continue;
        const LBMReal pre = Lane<V, Count>::get(drho, j), post = Lane<V, Count>::get(drhoPost, j);
        const LBMReal dif = pre - post;
        if (!(std::fabs(dif) <= 1.0e-14))
            throw UbException(UB_EXARGS, "rho=" + UbSystem::toString(pre) + ", rho_post=" + UbSystem::toString(post) +
                                             " dif=" + UbSystem::toString(dif) + " rho is not correct for node " +
                                             UbSystem::toString(x1 + j) + "," + UbSystem::toString(x2) + "," +
                                             UbSystem::toString(x3) + " in " + kernel.blockText() +
                                             " step = " + UbSystem::toString(step));
    }
}

//! whether the loop moves the values of a node functor's groups as whole rows where it can (a
//! functor with static constexpr bool wholeRows = true) or value by value (default); measured with
//! AVX2, the rows make the sponge-layer kernel faster and the others no faster
template <class Node, class = void>
struct WholeRows : std::false_type {};
template <class Node>
struct WholeRows<Node, std::void_t<decltype(Node::wholeRows)>> : std::bool_constant<Node::wholeRows> {};

//! Runs node.template collide<V, Count>(x1, x2, x3, f, fp, active) over every group of inner
//! nodes that holds a node to compute (not SOLID, not UNDEFINED) and writes the active ones back;
//! groups of N nodes along x1 (V the vector of N doubles), the rest of a line one node at a time;
//! Rows = false: value by value whatever the functor says.
template <int N, bool Rows = true, class Node>
NAVREL_SWEEP_INLINE void runLanes(const Block &b, Node &node)
{
    typedef typename VecOf<N>::type V;
    constexpr bool rows = Rows && WholeRows<Node>::value;
    // the loops read one node beyond the inner ones: at least one ghost layer, extents of the arrays
    UB_ASSERT(b.g >= 1 && b.maxX1 + b.g == (int)b.zy && b.sy == 13 * (b.zy + 1) && b.zy > 0 &&
              b.maxX2 + b.g == (int)(b.zz / b.zy) && b.sz == b.sy * (b.zz / b.zy + 1) && b.maxX3 > b.g);
    for (int x3 = b.g; x3 < b.maxX3; ++x3) {
        for (int x2 = b.g; x2 < b.maxX2; ++x2) {
            const int *const __restrict codeLine = b.codes + b.cy * (size_t)x2 + b.cz * (size_t)x3;
            const size_t line                    = b.sy * (size_t)x2 + b.sz * (size_t)x3;
            LBMReal *const __restrict zLine      = b.Z + b.zy * (size_t)x2 + b.zz * (size_t)x3;
            int x1                               = b.g;
            for (; x1 + N <= b.maxX1; x1 += N) {
                bool active[N];
                bool any = false;
                for (int j = 0; j < N; ++j) {
                    const int c = codeLine[x1 + j];
                    active[j]   = c != BCArray3D::SOLID && c != BCArray3D::UNDEFINED;
                    any         = any || active[j];
                }
                if (!any) continue;
                LBMReal *const l  = b.L + line + 13 * (size_t)x1;
                LBMReal *const nl = b.NL + line + 13 * (size_t)x1;
                V f[27], fp[27];
                if constexpr (rows)
                    loadGroup<N>(l, nl, zLine + x1, b.sy, b.sz, f);
                else
                    load<V, N>(l, nl, zLine + x1, b.sy, b.sz, f);
                node.template collide<V, N>(x1, x2, x3, f, fp, active);
                bool all = rows;
                for (int j = 0; j < N; ++j) all = all && active[j];
                if (all)
                    storeGroup<N>(l, nl, zLine + x1, b.sy, b.sz, fp);
                else
                    store<V, N>(l, nl, zLine + x1, b.sy, b.sz, fp, active);
            }
            for (; x1 < b.maxX1; ++x1) {
                const int c = codeLine[x1];
                if (c == BCArray3D::SOLID || c == BCArray3D::UNDEFINED) continue;
                const bool active[1] = { true };
                LBMReal *const l     = b.L + line + 13 * (size_t)x1;
                LBMReal *const nl    = b.NL + line + 13 * (size_t)x1;
                LBMReal f[27], fp[27];
                load<LBMReal, 1>(l, nl, zLine + x1, b.sy, b.sz, f);
                node.template collide<LBMReal, 1>(x1, x2, x3, f, fp, active);
                store<LBMReal, 1>(l, nl, zLine + x1, b.sy, b.sz, fp, active);
            }
        }
    }
}

//! the loop in groups of four nodes
template <class Node>
NAVREL_SWEEP_INLINE void run(const Block &b, Node &node)
{
    runLanes<Lanes>(b, node);
}

//! the variants of the loops, in the order of the processor features they need
enum Path { BASELINE = 0, AVX_FMA = 1, AVX512 = 2 };

//! name of a variant, with its vector width
inline const char *pathName(Path p)
{
    switch (p) {
        case AVX512: return "avx512 8 lanes";
        case AVX_FMA: return "avx/fma 4 lanes";
        default: return "baseline 4 lanes";
    }
}

//! the best variant the processor supports
inline Path supportedPath()
{
#if NAVREL_SWEEP_FMA
    static const Path path = [] {
        __builtin_cpu_init();
        const bool fma = __builtin_cpu_supports("avx") && __builtin_cpu_supports("fma");
        if (fma && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
            __builtin_cpu_supports("avx512dq"))
            return AVX512;
        return fma ? AVX_FMA : BASELINE;
    }();
    return path;
#else
    return BASELINE;
#endif
}

//! the most capable variant the loops may use (tests lower it to run the others)
inline Path &pathLimit()
{
    static Path limit = AVX512;
    return limit;
}

//! the variant the loops run
inline Path activePath() { return supportedPath() < pathLimit() ? supportedPath() : pathLimit(); }

//! true when the processor runs the AVX/FMA or AVX-512 variant of the loops
inline bool fmaAvailable() { return supportedPath() >= AVX_FMA; }
} // namespace EsoTwistSweep

namespace EsoTwistSweep
{
//! run in the variant the processor supports; each is compiled once per node type
template <class Node>
__attribute__((noinline)) void runBaseline(const Block &b, Node &node)
{
    // a local copy: the stores of the distributions cannot reach it, its values stay in registers;
    // value by value: the rows are slower in two 128-bit halves
    Node local = node;
    runLanes<Lanes, false>(b, local);
}
#if NAVREL_SWEEP_FMA
template <class Node>
NAVREL_SWEEP_TARGET_FMA __attribute__((noinline)) void runFMA(const Block &b, Node &node)
{
    Node local = node;
    runLanes<Lanes>(b, local);
}
template <class Node>
NAVREL_SWEEP_TARGET_AVX512 __attribute__((noinline)) void runAVX512(const Block &b, Node &node)
{
    Node local = node;
    runLanes<8>(b, local);
}
#endif
template <class Node>
inline void runBest(const Block &b, Node &node)
{
#if NAVREL_SWEEP_FMA
    switch (activePath()) {
        case AVX512: runAVX512(b, node); return;
        case AVX_FMA: runFMA(b, node); return;
        default: break;
    }
#endif
    runBaseline(b, node);
}
} // namespace EsoTwistSweep
