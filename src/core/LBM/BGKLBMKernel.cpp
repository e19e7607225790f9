#include "LBM/BGKLBMKernel.h"

#include "BoundaryConditions/BCProcessor.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "LBM/EsoTwistSweep.h"

namespace
{
//! node functor of EsoTwistSweep::run: BGK collision, the force term, the mass check
template <int ForceMode>
struct BGKNode {
    LBMReal omega{ 1.0 };
    LBMReal deltaT{ 1.0 };
    ForcingExpressions *forcing{ nullptr };
    LBMReal offset[3]{ 0, 0, 0 };
    int step{ 0 };
    const LBMKernel *kernel{ nullptr };

    template <class V, int Count>
    NAVREL_SWEEP_INLINE void collide(int x1, int x2, int x3, const V *const f, V *const fp, const bool *active)
    {
        using namespace D3Q27System;
        const V rho = EsoTwistSweep::sum27(f);
        V u1{}, u2{}, u3{};
#pragma GCC unroll 27
        for (int d = 0; d < 26; ++d) {
            u1 += DX1[d] * f[d];
            u2 += DX2[d] * f[d];
            u3 += DX3[d] * f[d];
        }
        const V usq = 1.5 * (u1 * u1 + u2 * u2 + u3 * u3);
#pragma GCC unroll 27
        for (int d = 0; d < 27; ++d) {
            const V eu  = DX1[d] * u1 + DX2[d] * u2 + DX3[d] * u3;
            const V feq = WEIGTH[d] * (rho + 3.0 * eu + 4.5 * eu * eu - usq);
            fp[d]       = f[d] + omega * (feq - f[d]);
        }
        if (ForceMode != ForcingExpressions::NONE) {
            V F1, F2, F3;
            if (ForceMode == ForcingExpressions::CONSTANT) {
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
};

template <int ForceMode>
void sweep(const EsoTwistSweep::Block &b, const BGKNode<ForceMode> &proto)
{
    BGKNode<ForceMode> node = proto;
    EsoTwistSweep::runBest(b, node);
}
} // namespace

BGKLBMKernel::BGKLBMKernel() { compressible = false; }

BGKLBMKernel::~BGKLBMKernel() = default;

void BGKLBMKernel::initDataSet()
{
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
