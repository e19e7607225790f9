#include "Connectors/D3Q27ETFullDirectConnector.h"

#include "Connectors/D3Q27ETNodeRange.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"

namespace
{
SPtr<EsoTwist3D> splitDistributionsOf(const SPtr<Block3D> &block)
{
    if (!block) throw UbException(UB_EXARGS, "connector block is gone");
    SPtr<LBMKernel> kernel = block->getKernel();
    if (!kernel || !kernel->getDataSet() || !kernel->getDataSet()->getFdistributions())
        throw UbException(UB_EXARGS, "no kernel with distributions in " + block->toString());
    SPtr<EsoTwist3D> f = std::dynamic_pointer_cast<EsoTwist3D>(kernel->getDataSet()->getFdistributions());
    if (!f || !std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(f))
        throw UbException(UB_EXARGS, "distributions are not of the split esoteric-twist layout in " +
                                         block->toString());
    return f;
}
} // namespace

D3Q27ETFullDirectConnector::D3Q27ETFullDirectConnector(SPtr<Block3D> fromBlock, SPtr<Block3D> toBlock, int dir)
    : LocalBlock3DConnector(fromBlock, toBlock, dir)
{
}

void D3Q27ETFullDirectConnector::init()
{
    SPtr<Block3D> fromBlock = from.lock();
    SPtr<Block3D> toBlock   = to.lock();
    fFrom                   = splitDistributionsOf(fromBlock);
    fTo                     = splitDistributionsOf(toBlock);

    maxX1 = static_cast<int>(fFrom->getNX1()) - 1;
    maxX2 = static_cast<int>(fFrom->getNX2()) - 1;
    maxX3 = static_cast<int>(fFrom->getNX3()) - 1;
    if (fTo->getNX1() != fFrom->getNX1() || fTo->getNX2() != fFrom->getNX2() || fTo->getNX3() != fFrom->getNX3())
        throw UbException(UB_EXARGS, "blocks of unequal extents: " + fromBlock->toString() + " and " +
                                         toBlock->toString());

    const size_t nL[3] = { fFrom->getNX1() + 1, fFrom->getNX2() + 1, fFrom->getNX3() + 1 };
    const size_t nZ[3] = { fFrom->getNX1(), fFrom->getNX2(), fFrom->getNX3() };
    D3Q27ETNodeRange::strides(nL, strideL);
    D3Q27ETNodeRange::strides(nZ, strideZ);
    D3Q27ETNodeRange::placeOffsets(strideL, offLocal, offNonLocal);

    validDir = sendDir >= D3Q27System::FSTARTDIR && sendDir <= D3Q27System::FENDDIR;
    if (!validDir) return;

    const int max[3] = { maxX1, maxX2, maxX3 };
    const D3Q27ETNodeRange src(sendDir, max, D3Q27ETNodeRange::SOURCE);
    const D3Q27ETNodeRange dst(sendDir, max, D3Q27ETNodeRange::GHOST_OF_NEIGHBOUR);
    nInner = src.nInner;
    nOuter = src.nOuter;

    srcStartL = src.startIndex(strideL);
    srcInnerL = src.innerStride(strideL);
    srcOuterL = src.outerStride(strideL);
    dstStartL = dst.startIndex(strideL);
    dstInnerL = dst.innerStride(strideL);
    dstOuterL = dst.outerStride(strideL);
    srcStartZ = src.startIndex(strideZ);
    srcInnerZ = src.innerStride(strideZ);
    srcOuterZ = src.outerStride(strideZ);
    dstStartZ = dst.startIndex(strideZ);
    dstInnerZ = dst.innerStride(strideZ);
    dstOuterZ = dst.outerStride(strideZ);
}

void D3Q27ETFullDirectConnector::refreshArrays()
{
    auto *f = static_cast<D3Q27EsoTwist3DSplittedVector *>(fFrom.get());
    auto *t = static_cast<D3Q27EsoTwist3DSplittedVector *>(fTo.get());
    localFrom    = f->getLocalDistributions()->getDataVector().data();
    nonLocalFrom = f->getNonLocalDistributions()->getDataVector().data();
    zeroFrom     = f->getZeroDistributions()->getDataVector().data();
    localTo      = t->getLocalDistributions()->getDataVector().data();
    nonLocalTo   = t->getNonLocalDistributions()->getDataVector().data();
    zeroTo       = t->getZeroDistributions()->getDataVector().data();
}

void D3Q27ETFullDirectConnector::sendVectors()
{
    if (!validDir) throw UbException(UB_EXARGS, "unknown dir");
    refreshArrays();

    const LBMReal *const lf = localFrom;
    const LBMReal *const nf = nonLocalFrom;
    const LBMReal *const zf = zeroFrom;
    LBMReal *const lt       = localTo;
    LBMReal *const nt       = nonLocalTo;
    LBMReal *const zt       = zeroTo;

    for (int o = 0; o < nOuter; ++o) {
        size_t sL = srcStartL + o * srcOuterL, tL = dstStartL + o * dstOuterL;
        size_t sZ = srcStartZ + o * srcOuterZ, tZ = dstStartZ + o * dstOuterZ;
        for (int i = 0; i < nInner; ++i) {
            const size_t s = 13 * sL, t = 13 * tL;
            for (int d = 0; d < 13; ++d) lt[t + offLocal[d]] = lf[s + offLocal[d]];
            for (int d = 0; d < 13; ++d) nt[t + offNonLocal[d]] = nf[s + offNonLocal[d]];
            zt[tZ] = zf[sZ];
            sL += srcInnerL;
            tL += dstInnerL;
            sZ += srcInnerZ;
            tZ += dstInnerZ;
        }
    }
}

void D3Q27ETFullDirectConnector::exchangeData(int x1From, int x2From, int x3From, int x1To, int x2To, int x3To)
{
    refreshArrays();
    const size_t s  = 13 * (x1From * strideL[0] + x2From * strideL[1] + x3From * strideL[2]);
    const size_t t  = 13 * (x1To * strideL[0] + x2To * strideL[1] + x3To * strideL[2]);
    for (int d = 0; d < 13; ++d) localTo[t + offLocal[d]] = localFrom[s + offLocal[d]];
    for (int d = 0; d < 13; ++d) nonLocalTo[t + offNonLocal[d]] = nonLocalFrom[s + offNonLocal[d]];
    zeroTo[x1To * strideZ[0] + x2To * strideZ[1] + x3To * strideZ[2]] =
        zeroFrom[x1From * strideZ[0] + x2From * strideZ[1] + x3From * strideZ[2]];
}
