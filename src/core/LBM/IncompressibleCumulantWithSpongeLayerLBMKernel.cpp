/*
 * Weakens relaxation near one face of the domain through an array with one factor per inner node
 * of the block. initRelaxFactor fills that array from the node's global position and stores it in
 * the data set, and calculate reads it from there and refuses to run without it. The four layer
 * parameters are kept so that a clone can build its own array.
 */
#include "LBM/IncompressibleCumulantWithSpongeLayerLBMKernel.h"

#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "LBM/CumulantCollision.h"

#include <algorithm>

IncompressibleCumulantWithSpongeLayerLBMKernel::IncompressibleCumulantWithSpongeLayerLBMKernel() = default;

IncompressibleCumulantWithSpongeLayerLBMKernel::~IncompressibleCumulantWithSpongeLayerLBMKernel() = default;

void IncompressibleCumulantWithSpongeLayerLBMKernel::setRelaxFactorParam(int dir, double L, double dx, double SP)
{
    spongeDirection = dir;
    domainLength    = L;
    nodeSpacing     = dx;
    spongeLength    = SP;
}

LBMReal IncompressibleCumulantWithSpongeLayerLBMKernel::factorAtDistance(double d, double s)
{
    // no layer at all, or a node beyond the face: 1 and 0.5
    if (!(s > 0.0) || d > s - 1.0) return 1.0;
    // With s = 10, d = 0 gives 0.5, d = 5 gives 0.75 and d = 9 gives 0.95; beyond 9 the return
    // above yields 1. A negative d is clamped, so the factor never drops below 0.5.
    return 0.5 + 0.5 * std::max(d, 0.0) / s;
}

void IncompressibleCumulantWithSpongeLayerLBMKernel::initRelaxFactor(int dir, double L, double dx, double SP)
{
    setRelaxFactorParam(dir, L, dx, SP);
    if (dir < 0 || dir > 5) throw UbException(UB_EXARGS, "unknown dir");

    const int n1 = nx[0], n2 = nx[1], n3 = nx[2];
    const double Lg = L / dx;
    const double s  = SP / dx;
    // Directions pair up by axis: 0 and 1 give x1, 2 and 3 give x2, 4 and 5 give x3; the even one
    // of a pair is the face at the far end.
    const int axis  = dir / 2;
    const int ix[3] = { ix1, ix2, ix3 };
    const int n[3]  = { n1, n2, n3 };

    auto factors = std::make_shared<RelaxationFactorArray3D>(n1, n2, n3);
    for (int i = 0; i < n3; ++i)
        for (int j = 0; j < n2; ++j)
            for (int k = 0; k < n1; ++k) {
                const int local[3] = { k, j, i };
                // deltaT scales the global index to nodes of level 0: block index 2 with 8 nodes,
                // local node 3 and deltaT 0.5 give 9.5.
                const double x     = deltaT * (ix[axis] * n[axis] + local[axis]);
                // distance from the face: E, N, T lie at Lg - 1, W, S, B at 0
                const double d      = dir % 2 == 0 ? Lg - (x + 1.0) : x;
                (*factors)(k, j, i) = factorAtDistance(d, s);
            }
    dataSet->setRelaxationFactor(factors);
}

SPtr<LBMKernel> IncompressibleCumulantWithSpongeLayerLBMKernel::clone()
{
    auto kernel = std::make_shared<IncompressibleCumulantWithSpongeLayerLBMKernel>();
    configureIncompressibleClone(*kernel);
    kernel->setWithSpongeLayer(withSpongeLayer);
    kernel->muSpongeLayer = muSpongeLayer;
    // Rebuilt for the copy instead of shared. This reads the copy's nx, block indexes, deltaT and
    // data set, so it has to follow the configuration above.
    kernel->initRelaxFactor(spongeDirection, domainLength, nodeSpacing, spongeLength);
    return kernel;
}

void IncompressibleCumulantWithSpongeLayerLBMKernel::calculate(int step)
{
    requireDataSetAndBCProcessor();
    const EsoTwistSweep::Block b                = EsoTwistSweep::view(*this);
    const SPtr<RelaxationFactorArray3D> factors = dataSet->getRelaxationFactor();
    if (!withSpongeLayer || !factors || (int)factors->getNX1() != b.innerX1() ||
        (int)factors->getNX2() != b.innerX2() || (int)factors->getNX3() != b.innerX3())
        throw UbException(UB_EXARGS, "Sponge layer isn't initialized!");

    CumulantCollision::NodeData data = CumulantCollision::nodeData(*this, b, step);
    data.rates.omega3                = thirdOrderRate;
    data.rates.bulkOmega             = 1.0;
    // A raw pointer: the local factors keeps the array alive during the sweep. The strides below
    // fit only because the extents were checked, for example 8 and 64 for a block of 8 x 8 x 8.
    data.factor                      = factors->getDataVector().data();
    data.fy                          = factors->getNX1();
    data.fz                          = factors->getNX1() * factors->getNX2();
    CumulantCollision::Node<CumulantCollision::Form<false, true>, ForcingExpressions::NONE, true> node;
    static_cast<CumulantCollision::NodeData &>(node) = data;
    EsoTwistSweep::runBest(b, node);
}
