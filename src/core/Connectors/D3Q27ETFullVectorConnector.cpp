#include "Connectors/D3Q27ETFullVectorConnector.h"

#include "Connectors/D3Q27ETNodeRange.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"

D3Q27ETFullVectorConnector::D3Q27ETFullVectorConnector(SPtr<Block3D> ownBlock, VectorTransmitterPtr sendTransmitter,
                                                       VectorTransmitterPtr receiveTransmitter, int dir)
    : RemoteBlock3DConnector(ownBlock, sendTransmitter, receiveTransmitter, dir)
{
    if (!ownBlock || !sender || !receiver) throw UbException(UB_EXARGS, "sender or receiver == NULL!!");
}

void D3Q27ETFullVectorConnector::init()
{
    if (sendDir == D3Q27System::ZERO) throw UbException(UB_EXARGS, "ZERO not allowed");
    if (sendDir > D3Q27System::ZERO || sendDir < 0) throw UbException(UB_EXARGS, "unknown sendDir");

    SPtr<Block3D> owner = block.lock();
    if (!owner) throw UbException(UB_EXARGS, "connector block is gone");
    SPtr<LBMKernel> kernel = owner->getKernel();
    if (!kernel || !kernel->getDataSet() || !kernel->getDataSet()->getFdistributions())
        throw UbException(UB_EXARGS, "no kernel with distributions in " + owner->toString());
    fDis = std::dynamic_pointer_cast<EsoTwist3D>(kernel->getDataSet()->getFdistributions());
    if (!fDis || !std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(fDis))
        throw UbException(UB_EXARGS,
                          "distributions are not of the split esoteric-twist layout in " + owner->toString());

    maxX1 = static_cast<int>(fDis->getNX1()) - 1;
    maxX2 = static_cast<int>(fDis->getNX2()) - 1;
    maxX3 = static_cast<int>(fDis->getNX3()) - 1;

    const size_t nL[3] = { fDis->getNX1() + 1, fDis->getNX2() + 1, fDis->getNX3() + 1 };
    const size_t nZ[3] = { fDis->getNX1(), fDis->getNX2(), fDis->getNX3() };
    D3Q27ETNodeRange::strides(nL, strideL);
    D3Q27ETNodeRange::strides(nZ, strideZ);
    D3Q27ETNodeRange::placeOffsets(strideL, offLocal, offNonLocal);

    const int max[3] = { maxX1, maxX2, maxX3 };
    const D3Q27ETNodeRange fill(sendDir, max, D3Q27ETNodeRange::SOURCE);
    const D3Q27ETNodeRange ghost(sendDir, max, D3Q27ETNodeRange::GHOST_OF_OWN);
    nInner      = fill.nInner;
    nOuter      = fill.nOuter;
    fillStartL  = fill.startIndex(strideL);
    fillStartZ  = fill.startIndex(strideZ);
    ghostStartL = ghost.startIndex(strideL);
    ghostStartZ = ghost.startIndex(strideZ);
    innerL      = fill.innerStride(strideL);
    outerL      = fill.outerStride(strideL);
    innerZ      = fill.innerStride(strideZ);
    outerZ      = fill.outerStride(strideZ);
    validDir    = true;

    size_t length = 27;
    if (fill.innerAxis >= 0) length *= static_cast<size_t>(max[fill.innerAxis]);
    if (fill.outerAxis >= 0) length *= static_cast<size_t>(max[fill.outerAxis]);
    sender->getData().resize(length, 0.0);
}

void D3Q27ETFullVectorConnector::refreshArrays()
{
    auto *f               = static_cast<D3Q27EsoTwist3DSplittedVector *>(fDis.get());
    localDistributions    = f->getLocalDistributions()->getDataVector().data();
    nonLocalDistributions = f->getNonLocalDistributions()->getDataVector().data();
    zeroDistributions     = f->getZeroDistributions()->getDataVector().data();
}

void D3Q27ETFullVectorConnector::fillSendVectors()
{
    if (!validDir) throw UbException(UB_EXARGS, "unknown dir");
    refreshArrays();

    CbVector<LBMReal> &sdata = sender->getData();
    if (sdata.size() < static_cast<size_t>(27 * nInner * nOuter))
        throw UbException(UB_EXARGS, "send vector of " + UbSystem::toString(sdata.size()) + " values is too short");
    LBMReal *v              = sdata.data();
    const LBMReal *const lf = localDistributions;
    const LBMReal *const nf = nonLocalDistributions;
    const LBMReal *const zf = zeroDistributions;

    for (int o = 0; o < nOuter; ++o) {
        size_t nodeL = fillStartL + o * outerL;
        size_t nodeZ = fillStartZ + o * outerZ;
        for (int i = 0; i < nInner; ++i) {
            const size_t s = 13 * nodeL;
            for (int d = 0; d < 13; ++d) v[d] = lf[s + offLocal[d]];
            for (int d = 0; d < 13; ++d) v[13 + d] = nf[s + offNonLocal[d]];
            v[26] = zf[nodeZ];
            v += 27;
            nodeL += innerL;
            nodeZ += innerZ;
        }
    }
}

void D3Q27ETFullVectorConnector::distributeReceiveVectors()
{
    if (!validDir) throw UbException(UB_EXARGS, "unknown dir");
    refreshArrays();

    CbVector<LBMReal> &rdata = receiver->getData();
    const size_t needed      = static_cast<size_t>(27) * nInner * nOuter;
    if (rdata.size() < needed)
        throw UbException(UB_EXARGS, "received vector of " + UbSystem::toString(rdata.size()) +
                                         " values is shorter than the " + UbSystem::toString(needed) +
                                         " values to distribute in direction " + UbSystem::toString(sendDir));
    const LBMReal *v = rdata.data();
    LBMReal *const l = localDistributions;
    LBMReal *const n = nonLocalDistributions;
    LBMReal *const z = zeroDistributions;

    for (int o = 0; o < nOuter; ++o) {
        size_t nodeL = ghostStartL + o * outerL;
        size_t nodeZ = ghostStartZ + o * outerZ;
        for (int i = 0; i < nInner; ++i) {
            const size_t t = 13 * nodeL;
            for (int d = 0; d < 13; ++d) l[t + offLocal[d]] = v[d];
            for (int d = 0; d < 13; ++d) n[t + offNonLocal[d]] = v[13 + d];
            z[nodeZ] = v[26];
            v += 27;
            nodeL += innerL;
            nodeZ += innerZ;
        }
    }
}

void D3Q27ETFullVectorConnector::fillData(CbVector<LBMReal> &sdata, int &index, int x1, int x2, int x3)
{
    refreshArrays();
    const size_t s = 13 * (x1 * strideL[0] + x2 * strideL[1] + x3 * strideL[2]);
    for (int d = 0; d < 13; ++d) sdata[index + d] = localDistributions[s + offLocal[d]];
    for (int d = 0; d < 13; ++d) sdata[index + 13 + d] = nonLocalDistributions[s + offNonLocal[d]];
    sdata[index + 26] = zeroDistributions[x1 * strideZ[0] + x2 * strideZ[1] + x3 * strideZ[2]];
    index += 27;
}

void D3Q27ETFullVectorConnector::distributeData(CbVector<LBMReal> &rdata, int &index, int x1, int x2, int x3)
{
    refreshArrays();
    const size_t t = 13 * (x1 * strideL[0] + x2 * strideL[1] + x3 * strideL[2]);
    for (int d = 0; d < 13; ++d) localDistributions[t + offLocal[d]] = rdata[index + d];
    for (int d = 0; d < 13; ++d) nonLocalDistributions[t + offNonLocal[d]] = rdata[index + 13 + d];
    zeroDistributions[x1 * strideZ[0] + x2 * strideZ[1] + x3 * strideZ[2]] = rdata[index + 26];
    index += 27;
}
