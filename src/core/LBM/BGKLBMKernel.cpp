/*
 * Performs the single-relaxation-time (BGK) collision on the D3Q27 lattice for one block.
 * calculate binds the forcing, picks the force mode once and fills a node functor, which sweep
 * hands to EsoTwistSweep. For the nodes it is given, the functor sums density and velocity,
 * relaxes each direction towards equilibrium, adds the force and checks the mass. Loops over
 * directions are expanded at compile time, and the value type V is a template parameter, so one
 * body serves different widths.
 */
#include "LBM/BGKLBMKernel.h"

#include "BoundaryConditions/BCProcessor.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "LBM/EsoTwistSweep.h"

#include <utility>

namespace
{
//! c1 a1 + c2 a2 + c3 a3 for lattice components c in {-1, 0, 1}, summed in this order with the
//! zero terms left out: the same value as the full sum, without its multiplications
template <int C1, int C2, int C3, class V>
NAVREL_SWEEP_INLINE V latticeDot(const V &a1, const V &a2, const V &a3)
{
    // A leading zero is shifted out and a zero appended: (0, 0, -1) becomes (0, -1, 0), then (-1,
    // 0, 0), and yields -a3. The a3 passed twice meets the appended zero and is not added again.
    if constexpr (C1 == 0 && C2 == 0 && C3 == 0)
        return V{};
    else if constexpr (C1 == 0)
        return latticeDot<C2, C3, 0>(a2, a3, a3);
    else {
        V s = C1 > 0 ? a1 : -a1;
        if constexpr (C2 > 0) s = s + a2;
        if constexpr (C2 < 0) s = s - a2;
        if constexpr (C3 > 0) s = s + a3;
        if constexpr (C3 < 0) s = s - a3;
        return s;
    }
}

//! s + c x for a lattice component c, in place; nothing for c = 0
template <int C, class V>
NAVREL_SWEEP_INLINE void addComponent(V &s, const V &x)
{
    if constexpr (C > 0) s += x;
    if constexpr (C < 0) s -= x;
}

//! node functor of EsoTwistSweep::run: BGK collision, the force term, the mass check
template <int ForceMode>
struct BGKNode {
    LBMReal omega{ 1.0 };
    LBMReal deltaT{ 1.0 };
    ForcingExpressions *forcing{ nullptr };
    // Added to the sweep's node indices to form the coordinates that the force expressions
    // receive.
    LBMReal offset[3]{ 0, 0, 0 };
    int step{ 0 };
    const LBMKernel *kernel{ nullptr };

    template <class V, int Count>
    NAVREL_SWEEP_INLINE void collide(int x1, int x2, int x3, const V *const f, V *const fp, const bool *active)
    {
        using namespace D3Q27System;
        const V rho = EsoTwistSweep::sum27(f);
        V u1{}, u2{}, u3{};
        // Only 26 directions enter, because the rest direction carries no momentum. The sums are
        // not divided by rho, which fits the incompressible equilibrium in relaxDirection.
        velocity(f, u1, u2, u3, std::make_integer_sequence<int, 26>{});
        const V usq = 1.5 * (u1 * u1 + u2 * u2 + u3 * u3);
        // Assigns fp, so it has to come before the force term, which adds to it.
        relax(f, fp, rho, u1, u2, u3, usq, std::make_integer_sequence<int, 27>{});
        // Each direction gains 3 w dt (c . F). Opposite directions gain opposite amounts, so the
        // node's total stays the same and the mass check also holds with a force.
        if (ForceMode != ForcingExpressions::NONE) {
            V F1, F2, F3;
            if (ForceMode == ForcingExpressions::CONSTANT) {
                // Adding the scalar to V() spreads it over the whole value type.
                F1 = V() + forcing->constantX1();
                F2 = V() + forcing->constantX2();
                F3 = V() + forcing->constantX3();
            } else {
                forcing->template evaluate<V, Count>(x1 + offset[0], x2 + offset[1], x3 + offset[2], F1, F2, F3);
            }
#pragma GCC unroll 27
            for (int d = 0; d < 26; ++d)
                fp[d] += (3.0 * WEIGTH[d] * deltaT) * (DX1[d] * F1 + DX2[d] * F2 + DX3[d] * F3);
        }
        // the collision keeps the mass: a diverged node is reported instead of passed on
        EsoTwistSweep::checkMass<V, Count>(rho, EsoTwistSweep::sum27(fp), active, x1, x2, x3, step, *kernel);
    }

    //! the sums of c f over the directions, in their order
    template <class V, int... D>
    static NAVREL_SWEEP_INLINE void velocity(const V *const f, V &u1, V &u2, V &u3, std::integer_sequence<int, D...>)
    {
        using namespace D3Q27System;
        ((addComponent<DX1[D]>(u1, f[D]), addComponent<DX2[D]>(u2, f[D]), addComponent<DX3[D]>(u3, f[D])), ...);
    }

    template <int D, class V>
    NAVREL_SWEEP_INLINE void relaxDirection(const V *const f, V *const fp, const V &rho, const V &u1, const V &u2,
                                            const V &u3, const V &usq) const
    {
        using namespace D3Q27System;
        const V eu  = latticeDot<DX1[D], DX2[D], DX3[D]>(u1, u2, u3);
        // For u = (0.1, 0, 0) the direction (1, 0, 0) gets its weight times (rho + 0.3 + 0.045 -
        // 0.015) = rho + 0.33, the opposite one its weight times (rho - 0.27).
        const V feq = WEIGTH[D] * (rho + 3.0 * eu + 4.5 * eu * eu - usq);
        // omega = 1 replaces f by feq, and larger values overshoot it: f = 0.2, feq = 0.3 and
        // omega = 1.5 give 0.35.
        fp[D]       = f[D] + omega * (feq - f[D]);
    }

    template <class V, int... D>
    NAVREL_SWEEP_INLINE void relax(const V *const f, V *const fp, const V &rho, const V &u1, const V &u2, const V &u3,
                                   const V &usq, std::integer_sequence<int, D...>) const
    {
        (relaxDirection<D>(f, fp, rho, u1, u2, u3, usq), ...);
    }
};

template <int ForceMode>
void sweep(const EsoTwistSweep::Block &b, const BGKNode<ForceMode> &proto)
{
    // The sweep works on its own copy, so the caller's functor stays unchanged.
    BGKNode<ForceMode> node = proto;
    EsoTwistSweep::runBest(b, node);
}
} // namespace

BGKLBMKernel::BGKLBMKernel() { compressible = false; }

BGKLBMKernel::~BGKLBMKernel() = default;

void BGKLBMKernel::initDataSet()
{
    // Two more nodes per axis make room for a ghost layer on each side: nx = 10 gives 12.
    dataSet->setDistributionArray(
        std::make_shared<D3Q27EsoTwist3DSplittedVector>(nx[0] + 2, nx[1] + 2, nx[2] + 2, -999.9));
}

SPtr<LBMKernel> BGKLBMKernel::clone()
{
    auto kernel = std::make_shared<BGKLBMKernel>();
    // with the time step: the force term scales with it on the block's level
    configureClone(*kernel);
    return kernel;
}

void BGKLBMKernel::calculate(int step)
{
    requireDataSetAndBCProcessor();
    const EsoTwistSweep::Block b = EsoTwistSweep::view(*this);
    // Bound anew in each call, so changed forcing or collision factors take effect. The last
    // argument is the viscosity in lattice units: collFactor = 1 gives 0.5 / 3 = 1/6.
    if (withForcing) forcing.bind(muForcingX1, muForcingX2, muForcingX3, deltaT, (1.0 / collFactor - 0.5) / 3.0);
    auto setUp = [&](auto &node) {
        node.omega     = collFactor;
        node.step      = step;
        node.kernel    = this;
        node.deltaT    = deltaT;
        node.forcing   = &forcing;
        node.offset[0] = levelNodeIndex(0, 0, b.innerX1());
        node.offset[1] = levelNodeIndex(1, 0, b.innerX2());
        node.offset[2] = levelNodeIndex(2, 0, b.innerX3());
        sweep(b, node);
    };
    // The mode becomes a template argument here, once per call, so the node loop itself carries no
    // run-time choice between force variants.
    switch (forcing.mode(withForcing)) {
        case ForcingExpressions::NONE: {
            BGKNode<ForcingExpressions::NONE> node;
            setUp(node);
        } break;
        case ForcingExpressions::CONSTANT: {
            BGKNode<ForcingExpressions::CONSTANT> node;
            setUp(node);
        } break;
        case ForcingExpressions::PER_NODE: {
            BGKNode<ForcingExpressions::PER_NODE> node;
            setUp(node);
        } break;
    }
}
