/*
 * Replaces the distributions of a block by equilibria while keeping each node's density.
 * Velocities are stored beforehand through setVelocity, after initDataSet has sized their array.
 * calculate then gathers the 27 values of a node from the three split arrays, sums them to a
 * density deviation, relaxes them fully and writes them back in swapped slots. Distributions,
 * velocities and node codes are addressed by raw offsets, so their extents have to agree.
 */
#include "LBM/InitDensityLBMKernel.h"

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Data/EsoTwistD3Q27System.h"
#include "basics/utilities/UbException.h"

using namespace D3Q27System;

namespace
{
// slot k of the local array holds LOCAL_DIR[k], the same slot of the non-local array its opposite
constexpr const int *LOCAL_DIR = EsoTwistD3Q27System::etSLOT_DIR.local;
} // namespace

InitDensityLBMKernel::InitDensityLBMKernel() { compressible = false; }

void InitDensityLBMKernel::initDataSet()
{
    dataSet->setDistributionArray(
        std::make_shared<D3Q27EsoTwist3DSplittedVector>(nx[0] + 2, nx[1] + 2, nx[2] + 2, -999.9));
    // Has the same node extents as the distributions, ghost layer included, because calculate
    // applies one node index to this array and to the boundary codes.
    velocity.resize(3, nx[0] + 2, nx[1] + 2, nx[2] + 2, 0.0);
}

SPtr<LBMKernel> InitDensityLBMKernel::clone()
{
    auto kernel = std::make_shared<InitDensityLBMKernel>();
    configureClone(*kernel);
    return kernel;
}

void InitDensityLBMKernel::setVelocity(int x1, int x2, int x3, double vx1, double vx2, double vx3)
{
    velocity(0, x1, x2, x3) = vx1;
    velocity(1, x1, x2, x3) = vx2;
    velocity(2, x1, x2, x3) = vx3;
}

void InitDensityLBMKernel::calculate(int /*step*/)
{
    requireDataSetAndBCProcessor();
    SPtr<D3Q27EsoTwist3DSplittedVector> dist =
        std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(dataSet->getDistributionArray());
    if (!dist) throw UbException(UB_EXARGS, "the kernel needs a D3Q27EsoTwist3DSplittedVector as distribution array");
    localDistributions      = dist->getLocalDistributions();
    nonLocalDistributions   = dist->getNonLocalDistributions();
    zeroDistributions       = dist->getZeroDistributions();
    SPtr<BCArray3D> bcArray = bcProcessor->getBCArray();

    // Overwrites the member, so any rate set before is gone after the first call. With omega = 1
    // the update below reduces to f = feq, and the old values matter only through their sum.
    collFactor         = 1.0;
    const double omega = collFactor;

    const size_t NX1 = dist->getNX1(), NX2 = dist->getNX2();
    // Thirteen slots per node, and the two slot arrays are one node longer per axis than NX1 and
    // NX2: with both at 10 the strides are 13, 143 and 1573. The array of rest values has no such
    // extra node, hence its separate index.
    const size_t sx = 13, sy = 13 * (NX1 + 1), sz = sy * (NX2 + 1);
    size_t shiftL[13], shiftN[13];
    for (int k = 0; k < 13; ++k) {
        const int dl = LOCAL_DIR[k], dn = INVDIR[dl];
        shiftL[k] = (size_t)EsoTwistD3Q27System::etOffset(dl, sx, sy, sz);
        shiftN[k] = (size_t)EsoTwistD3Q27System::etOffset(dn, sx, sy, sz);
    }

    LBMReal *const __restrict L       = localDistributions->getDataVector().data();
    LBMReal *const __restrict NL      = nonLocalDistributions->getDataVector().data();
    LBMReal *const __restrict Z       = zeroDistributions->getDataVector().data();
    const LBMReal *const __restrict V = velocity.getDataVector().data();
    const int *const __restrict codes = bcArray->getBcindexmatrixDataVector().data();

    const int g     = ghostLayerWidth;
    const int bcNX1 = static_cast<int>(bcArray->getNX1()), bcNX2 = static_cast<int>(bcArray->getNX2());
    const int maxX1 = bcNX1 - g, maxX2 = bcNX2 - g, maxX3 = static_cast<int>(bcArray->getNX3()) - g;

    for (int x3 = g; x3 < maxX3; ++x3)
        for (int x2 = g; x2 < maxX2; ++x2)
            for (int x1 = g; x1 < maxX1; ++x1) {
                // x1 runs fastest: node (1, 2, 3) with bcNX1 = bcNX2 = 10 has index 1 + 10 * (2 +
                // 10 * 3) = 321.
                const size_t node = static_cast<size_t>(x1) +
                                    static_cast<size_t>(bcNX1) * (static_cast<size_t>(x2) +
                                                                  static_cast<size_t>(bcNX2) * static_cast<size_t>(x3));
                const int code = codes[node];
                // Skipped nodes keep whatever their slots hold, such as the initial -999.9.
                if (code == BCArray3D::SOLID || code == BCArray3D::UNDEFINED) continue;
                const size_t base = sx * x1 + sy * x2 + sz * x3;
                const size_t zero = x1 + NX1 * (x2 + NX2 * static_cast<size_t>(x3));

                LBMReal f[27];
                // All 27 values go to the local f first, since the write-back exchanges the two
                // arrays' values and would otherwise overwrite some before they are read.
                for (int k = 0; k < 13; ++k) {
                    f[LOCAL_DIR[k]]         = L[base + shiftL[k]];
                    f[INVDIR[LOCAL_DIR[k]]] = NL[base + shiftN[k]];
                }
                f[ZERO] = Z[zero];

                LBMReal drho = 0.0;
                for (int d = 0; d < 27; ++d) drho += f[d];
                // Three components lie together per node, so node 321 starts at entry 963.
                const LBMReal *const v = V + 3 * node;
                LBMReal feq[27];
                calcIncompFeq(feq, drho, v[0], v[1], v[2]);
                for (int d = 0; d < 27; ++d) f[d] += omega * (feq[d] - f[d]);

                // post-collision: each value into the slot of its opposite direction
                for (int k = 0; k < 13; ++k) {
                    L[base + shiftL[k]]  = f[INVDIR[LOCAL_DIR[k]]];
                    NL[base + shiftN[k]] = f[LOCAL_DIR[k]];
                }
                Z[zero] = f[ZERO];
            }
}
