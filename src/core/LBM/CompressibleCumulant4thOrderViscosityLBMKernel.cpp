/*
 * Runs the shared cumulant collision with rates derived from the shear rate and a separate bulk
 * rate. The block path goes from calculate through calcRates, isStable and sharedRates into
 * CumulantCollision::sweep, which applies FourthOrderViscosity::relax; the two collide overloads
 * feed the same relaxation for a single node and test neither finiteness nor stability themselves.
 * The bulk rate is fixed when a kernel is cloned, because it depends on the level of the block,
 * while the remaining rates are derived again in each calculate. Non-finite rates are refused in
 * clone already, unstable ones only in calculate.
 */
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"

#include <cmath>

#include "BoundaryConditions/BCProcessor.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "LBM/CumulantCollision.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"

namespace
{
using Rates = CompressibleCumulant4thOrderViscosityLBMKernel::Rates;

//! The relaxation of this kernel between the shared transforms: the bulk part limited, the third
//! order with the limited rates omega3 (sums of the pairs), omega4 (their differences) and omega5
//! (m_111), the fourth-order cumulants set from the velocity gradients through A and B, the
//! cumulants of orders 5 and 6 zero.
struct FourthOrderViscosity {
    static const bool compressible = true;

    //! omega: the shear rate of the call; r holds the fourth-order factors derived from it
    template <class V>
    static NAVREL_SWEEP_INLINE void relax(CumulantCollision::Moments<V> &m, const LBMReal omega,
                                          const CumulantCollision::Rates &r)
    {
        // Has to come first: it relaxes the second order in m and hands back in g the gradients
        // and the unrelaxed off-diagonal moments. The fourth order below therefore reads g, since
        // m no longer holds those values.
        const CumulantCollision::Gradients<V> g = CumulantCollision::relaxSecondOrder<true>(m, omega, r.bulkOmega);
        // Filled by position: sums, differences, then m_111. Swapping two of them would compile
        // and silently change the viscosity error.
        const CumulantCollision::ThirdOrder<true, false> third{ r.omega3, r.omega4, r.omega5 };
        third.apply(m);

        // fourth order from the gradients and the off-diagonal moments before relaxation:
        // C_022 = facA (Gy + Gz), ..., C_211 = facB m_011, ...
        const LBMReal facA = r.facA, facB = r.facB;
        // The digits give the pattern: a pair of 2s selects the normal gradients of those two
        // directions (c022 takes y and z), a pair of 1s selects the off-diagonal moment of those
        // directions (c211 takes m011).
        CumulantCollision::FourthOrder<V> c;
        c.c022 = facA * (g.dyuy + g.dzuz);
        c.c202 = facA * (g.dxux + g.dzuz);
        c.c220 = facA * (g.dxux + g.dyuy);
        c.c211 = facB * g.m011;
        c.c121 = facB * g.m101;
        c.c112 = facB * g.m110;
        // Comes last, because turning a fourth-order cumulant back into a central moment needs
        // products of the second-order moments, which must already be the relaxed ones.
        CumulantCollision::compressibleHigherOrders<true>(m, c);
    }
};

//! the rates of the shared collision with the fourth-order factors facA = -(1/omega - 1/2) 2/3 A
//! and facB = (1/omega - 1/2) omega B, once per call
CumulantCollision::Rates sharedRates(const Rates &r)
{
    using CumulantCollision::c1o2;
    using CumulantCollision::c2o3;
    // omega is not copied: relax receives it as an argument of its own.
    CumulantCollision::Rates s;
    s.bulkOmega = r.bulkOmega;
    s.omega3    = r.omega3;
    s.omega4    = r.omega4;
    s.omega5    = r.omega5;
    // The minus sign makes facA non-negative for the A <= 0 that isStable demands, as long as
    // omega <= 2. With omega = 1.5, A = -0.379 and B = 0.538, the common term is 1/1.5 - 1/2 =
    // 1/6, so facA = 0.042 and facB = 0.135. Both lines divide by omega, so calculate refuses a
    // collision factor of 0 before it gets here.
    s.facA      = -(1.0 / r.omega - c1o2) * c2o3 * r.A;
    s.facB      = (1.0 / r.omega - c1o2) * r.omega * r.B;
    return s;
}

// Common wording for the exceptions of calcRates and checkStable, so both report the two inputs
// next to the rates they led to.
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
    // A viscosity of 0 stands for "none given", for which bulkOmegaOfLevel also returns the rate
    // 1. That rate is not stable for every omega: 1.8 passes (A = -0.38, B = 0.54, omega4 = 0.07),
    // 1.5 does not (A = 0.09, omega4 = 3.2).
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
    // Shared by A and B. It vanishes for w = b, and also for b (2 + 3 w) = 8 w, for example w = 1
    // with b = 1.6. The division is not guarded here; the resulting infinity or NaN is caught by
    // the test at the end.
    const LBMReal den = (w - b) * (b * (2.0 + 3.0 * w) - 8.0 * w);
    r.A               = (4.0 * w * w + 2.0 * w * b * (w - 6.0) + b * b * (w * (10.0 - 3.0 * w) - 4.0)) / den;
    r.B      = (4.0 * w * b * (9.0 * w - 16.0) - 4.0 * w * w - 2.0 * b * b * (2.0 + 9.0 * w * (w - 2.0))) / (3.0 * den);
    // The three third-order rates share the factor w - 2, so they tend to 0 as the shear viscosity
    // does. For w = 1.5 and b = 0.5 they are omega3 = 1.23, omega4 = 0.19 and omega5 = 0.76, a set
    // that isStable accepts.
    r.omega3 = 8.0 * (w - 2.0) * (b * (3.0 * w - 1.0) - 5.0 * w) /
               (8.0 * w * (5.0 - 2.0 * w) + b * (8.0 + w * (9.0 * w - 26.0)));
    r.omega4 = 8.0 * (w - 2.0) * (w + b * (3.0 * w - 7.0)) / (b * (56.0 - 42.0 * w + 9.0 * w * w) - 8.0 * w);
    r.omega5 = 24.0 * (w - 2.0) * (4.0 * w * w + w * b * (18.0 - 13.0 * w) + b * b * (2.0 + w * (6.0 * w - 11.0))) /
               (16.0 * w * w * (w - 6.0) - 2.0 * w * b * (216.0 + 5.0 * w * (9.0 * w - 46.0)) +
                b * b * (w * (3.0 * w - 10.0) * (15.0 * w - 28.0) - 48.0));
    // Only finiteness is tested, so a returned set may still be unstable. A NaN bulk rate ends
    // here as well, as it spreads into A.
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
    // Node spacing halves per level, so a viscosity in lattice units doubles: the factor is
    // 2^level, and level must not be negative.
    const LBMReal scale      = (double)(1 << level);
    const LBMReal nu0        = (1.0 / w - 0.5) / 3.0 / scale; // shear viscosity of level 0
    // bulkOmegaOfLevel solved for the viscosity at the limiting rate. For omega = 1.5 on level 0
    // the limit is 1.5 / 2.5 = 0.6, so the viscosity is (1/0.6 - 0.5) / 4.5 = 0.26, and putting
    // 0.26 back gives the rate 0.6 again.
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
    // Outputs the shared collision insists on; they are dropped here. This overload differs from
    // the forced one only in the last template argument and the zero force.
    LBMReal drhoPre, drhoPost;
    CumulantCollision::collide<FourthOrderViscosity, LBMReal, LBMReal, false>(f, fPost, rates.omega, sharedRates(rates),
                                                                              0.0, 0.0, 0.0, 1.0, drhoPre, drhoPost);
}

void CompressibleCumulant4thOrderViscosityLBMKernel::collide(const LBMReal *f, LBMReal *fPost, const Rates &rates,
                                                             LBMReal forceX1, LBMReal forceX2, LBMReal forceX3,
                                                             LBMReal dt)
{
    LBMReal drhoPre, drhoPost;
    CumulantCollision::collide<FourthOrderViscosity, LBMReal, LBMReal, true>(
        f, fPost, rates.omega, sharedRates(rates), forceX1, forceX2, forceX3, dt, drhoPre, drhoPost);
}
//////////////////////////////////////////////////////////////////////////
void CompressibleCumulant4thOrderViscosityLBMKernel::initDataSet()
{
    // Sized from nx, so nx has to be set before; clone keeps that order.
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
    // The processor is cloned for the copy, not shared with it; a kernel that has none can still
    // be cloned.
    if (bcProcessor) kernel->setBCProcessor(bcProcessor->clone(kernel));
    kernel->setWithForcing(withForcing);
    kernel->muForcingX1 = muForcingX1;
    kernel->muForcingX2 = muForcingX2;
    kernel->muForcingX3 = muForcingX3;
    kernel->setIndex(ix1, ix2, ix3);
    kernel->setDeltaT(deltaT);
    shareBlock(*kernel);
    kernel->bulkViscosity = bulkViscosity;

    // The level enters the bulk rate only when a viscosity is set, so a missing block is an error
    // only then.
    if ((bulkViscosity != 0.0 || std::isnan(bulkViscosity)) && !block.lock())
        throw UbException(UB_EXARGS, "the kernel needs its block for the bulk rate of the block's level");
    // Apart from the constructor this is the only place that assigns bulkOmega. setBulkViscosity
    // on an existing kernel therefore changes its later clones, not its own collision.
    kernel->bulkOmega = bulkOmegaOfLevel(blockLevel());

    // refused here when not finite; an unstable set-up is refused by the first calculate
    calcRates(kernel->collFactor, kernel->bulkOmega);
    return kernel;
}
//////////////////////////////////////////////////////////////////////////
LBMReal CompressibleCumulant4thOrderViscosityLBMKernel::bulkOmegaOfLevel(int level) const
{
    // NaN takes this branch too and gives a NaN rate, which calcRates refuses, instead of passing
    // as the rate 1. A viscosity of 0.1 gives 1 / (0.45 + 0.5) = 1.05 on level 0 and 1 / (0.9 +
    // 0.5) = 0.71 on level 1.
    if (bulkViscosity != 0.0 || std::isnan(bulkViscosity))
        return 1.0 / (4.5 * bulkViscosity * (double)(1 << level) + 0.5);
    return 1.0;
}
//////////////////////////////////////////////////////////////////////////
bool CompressibleCumulant4thOrderViscosityLBMKernel::thirdOrderRates(LBMReal omega, int level, double rates[3]) const
{
    // Uses the level passed in rather than the stored bulkOmega, so one kernel can answer for both
    // sides of a level interface. Throws like calcRates and does not test stability.
    const Rates r = calcRates(omega, bulkOmegaOfLevel(level));
    rates[0]      = r.omega3;
    rates[1]      = r.omega4;
    rates[2]      = r.omega5;
    return true;
}
//////////////////////////////////////////////////////////////////////////
bool CompressibleCumulant4thOrderViscosityLBMKernel::bulkRate(int level, double &rate) const
{
    rate = bulkOmegaOfLevel(level);
    return true;
}
//////////////////////////////////////////////////////////////////////////
double CompressibleCumulant4thOrderViscosityLBMKernel::getCalculationTime() { return timer.getTotalTime(); }
//////////////////////////////////////////////////////////////////////////
void CompressibleCumulant4thOrderViscosityLBMKernel::calculate(int step)
{
    requireDataSetAndBCProcessor();
    const EsoTwistSweep::Block b = EsoTwistSweep::view(*this);
    // Bound anew in each call, so changes of deltaT or of the collision factor reach the force.
    // The last argument is the shear viscosity, 0.056 for a factor of 1.5.
    if (withForcing) forcing.bind(muForcingX1, muForcingX2, muForcingX3, deltaT, (1.0 / collFactor - 0.5) / 3.0);
    // no inner nodes: nothing to collide, no rates to check
    if (!(b.g < b.maxX3)) return;

    const Rates rates = calcRates(collFactor, bulkOmega);
    // Needed besides calcRates: a factor of 0 gives finite rates there (A = 2, B = 2/3, the others
    // 2), but sharedRates would divide by it.
    if (!std::isfinite(1.0 / collFactor))
        throw UbException(UB_EXARGS,
                          "relaxation rates are not finite: collision factor " + UbSystem::toString(collFactor));
    // The outer test keeps blockLevel out of the normal path; the level is needed only for the
    // message.
    if (!isStable(rates)) checkStable(rates, blockLevel());

    CumulantCollision::NodeData data = CumulantCollision::nodeData(*this, b, step);
    // Replaces the rates as a whole, and has to follow nodeData, which creates data. data.forcing
    // points to the member, which outlives the sweep.
    data.rates                       = sharedRates(rates);
    data.forcing                     = &forcing;
    CumulantCollision::sweep<FourthOrderViscosity, false>(b, data, forcing.mode(withForcing));
}
//////////////////////////////////////////////////////////////////////////
bool CompressibleCumulant4thOrderViscosityLBMKernel::usesFMA()
{
    // Relies on the paths being ordered by capability, so that AVX-512 counts as well.
    return EsoTwistSweep::activePath() >= EsoTwistSweep::AVX_FMA;
}
void CompressibleCumulant4thOrderViscosityLBMKernel::forceBaseline(bool baseline)
{
    // Sets one limit for the sweeps in general, not for one kernel. false puts it at AVX512 and
    // does not restore an earlier limit.
    EsoTwistSweep::pathLimit() = baseline ? EsoTwistSweep::BASELINE : EsoTwistSweep::AVX512;
}
