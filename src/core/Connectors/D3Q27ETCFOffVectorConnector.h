#pragma once

#include <string>
#include <typeinfo>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Connectors/Block3DConnector.h"
#include "Connectors/D3Q27ETInterpolationCell.h"
#include "Connectors/D3Q27ETFCOffVectorConnector.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "LBM/D3Q27ICell.h"
#include "LBM/D3Q27System.h"
#include "LBM/InterpolationProcessor.h"
#include "LBM/LBMKernel.h"
#include "PointerDefinitions.h"
#include "basics/container/CbVector.h"
#include "basics/transmitter/TbLocalTransmitter.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbSystem.h"

//! Coarse side of a coarse/fine interface: the coarse block overlaps the fine region, and its
//! up to four children on the side of sendDir meet coarser blocks there. Sends the coarse cells
//! next to that side interpolated to eight fine nodes (216 values a cell) through four
//! sub-links (00, 01, 10, 11: low/high half of the first and second transverse axis) and
//! writes the children's coarse nodes (27 values a node) into the coarse block.
template <typename VectorTransmitter>
class D3Q27ETCFOffVectorConnector final : public Block3DConnector
{
public:
    using TransmitterPtr = SPtr<VectorTransmitter>;
    using FineSide       = D3Q27ETFCOffVectorConnector<VectorTransmitter>;

    //! Half-open node ranges per axis, walked with step 1 (x3 outer, x1 inner).
    struct NodeBox {
        int min[3]{ 0, 0, 0 };
        int max[3]{ 0, 0, 0 };
        int nodes() const
        {
            int n = 1;
            for (int a = 0; a < 3; ++a) n *= max[a] > min[a] ? max[a] - min[a] : 0;
            return n;
        }
    };

    D3Q27ETCFOffVectorConnector(SPtr<Block3D> block, TransmitterPtr sender00, TransmitterPtr receiver00,
                                TransmitterPtr sender01, TransmitterPtr receiver01, TransmitterPtr sender10,
                                TransmitterPtr receiver10, TransmitterPtr sender11, TransmitterPtr receiver11,
                                int sendDir, InterpolationProcessorPtr iprocessor);

    //! FC flags (bit per direction) of the fine block of a sub-link (0 = 00 ... 3 = 11); the
    //! receive boxes follow that block's trimmed fill. Set before init.
    void setFineBlockFlagsFC(int subLink, int flagsFC) { fineFlagsFC[subLink] = flagsFC; }

    void init() override;
    SPtr<InterpolationProcessor> getInterpolationProcessor() const override { return iprocessor; }

    void sendTransmitterDataSize() override;
    void receiveTransmitterDataSize() override;

    void prepareForSend() override
    {
        for (auto &t : senders)
            if (t) t->prepareForSend();
    }
    void fillSendVectors() override;
    void sendVectors() override
    {
        for (auto &t : senders)
            if (t) t->sendData();
    }

    void prepareForReceive() override
    {
        for (auto &t : receivers)
            if (t) t->prepareForReceive();
    }
    void receiveVectors() override
    {
        for (auto &t : receivers)
            if (t) t->receiveData();
    }
    void distributeReceiveVectors() override;

    bool isLocalConnector() override { return !this->isRemoteConnector(); }
    bool isRemoteConnector() override
    {
        for (int s = 0; s < 4; ++s)
            if ((senders[s] && senders[s]->isRemoteTransmitter()) ||
                (receivers[s] && receivers[s]->isRemoteTransmitter()))
                return true;
        return false;
    }
    bool isInterpolationConnectorCF() override { return true; }
    bool isInterpolationConnectorFC() override { return false; }

    //! Cells of one sub-link: [lMin, lMax) per axis.
    void fillSendVectorExt(SPtr<DistributionArray3D> fFrom, const int &lMinX1, const int &lMinX2, const int &lMinX3,
                           const int &lMaxX1, const int &lMaxX2, const int &lMaxX3, CbVector<LBMReal> &vdata,
                           int &index);
    //! Nodes of one receive box: [lMin, lMax) per axis, 27 values a node.
    void distributeReceiveVector(SPtr<DistributionArray3D> fTo, const int &lMinX1, const int &lMinX2, const int &lMinX3,
                                 const int &lMaxX1, const int &lMaxX2, const int &lMaxX3, CbVector<LBMReal> &vdata,
                                 int &index);
    //! The coarse node boxes that the fine block of a sub-link fills, in its record order.
    int getLocalMinMax(int subLink, NodeBox boxes[FineSide::maxSendBoxes]) const;

    //! The cell box of a sub-link for node counts n; false when the direction does not use it.
    static bool sendBox(int dir, int subLink, const int n[3], NodeBox &box);
    //! Number of doubles of a sub-link's send vector.
    static int sendVectorSize(int dir, const int n[3]);
    //! The quarter of the fine block behind a sub-link.
    static CFconnectorType typeOfSubLink(int subLink)
    {
        static const CFconnectorType types[4] = { EvenEvenSW, EvenOddNW, OddEvenSE, OddOddNE };
        return types[subLink];
    }

private:
    void fill(DistributionArray3D &f, BCArray3D &bc, const NodeBox &box, LBMReal *v, int &index);
    void distribute(DistributionArray3D &f, BCArray3D &bc, const NodeBox &box, const LBMReal *v, int &index);

    WPtr<Block3D> block;
    TransmitterPtr senders[4];
    TransmitterPtr receivers[4];
    InterpolationProcessorPtr iprocessor;
    int maxX1{ 0 }, maxX2{ 0 }, maxX3{ 0 };

    int fineFlagsFC[4]{ 0, 0, 0, 0 };
    bool used[4]{ false, false, false, false };
    NodeBox fillBoxes[4];
    int fillValues[4]{ 0, 0, 0, 0 };
    NodeBox recvBoxes[4][FineSide::maxSendBoxes];
    int nRecvBoxes[4]{ 0, 0, 0, 0 };
    int recvValues[4]{ 0, 0, 0, 0 };
    D3Q27ICell icellC{};
    D3Q27ICell icellF{};
};

//////////////////////////////////////////////////////////////////////////
template <typename VectorTransmitter>
D3Q27ETCFOffVectorConnector<VectorTransmitter>::D3Q27ETCFOffVectorConnector(
    SPtr<Block3D> ownBlock, TransmitterPtr sender00, TransmitterPtr receiver00, TransmitterPtr sender01,
    TransmitterPtr receiver01, TransmitterPtr sender10, TransmitterPtr receiver10, TransmitterPtr sender11,
    TransmitterPtr receiver11, int dir, InterpolationProcessorPtr processor)
    : Block3DConnector(dir),
      block(ownBlock), senders{ sender00, sender01, sender10, sender11 }, receivers{ receiver00, receiver01, receiver10,
                                                                                     receiver11 },
      iprocessor(processor)
{
    if (dir < 0 || dir > D3Q27System::BSW)
        throw UbException(__FILE__, __LINE__, "Connectors/D3Q27ETCFOffVectorConnector",
                          "invalid constructor for this direction");
}

template <typename VectorTransmitter>
bool D3Q27ETCFOffVectorConnector<VectorTransmitter>::sendBox(int dir, int subLink, const int n[3], NodeBox &box)
{
    using namespace D3Q27System;
    const int comp[3] = { DX1[dir], DX2[dir], DX3[dir] };
    const bool face   = dir <= B;
    if (dir > TS && subLink != 0) return false;
    if (!face && (subLink & 1)) return false;

    int free[2] = { -1, -1 }, nFree = 0;
    for (int a = 0; a < 3; ++a) {
        if (comp[a] > 0) {
            box.min[a] = n[a] - 3;
            box.max[a] = face ? n[a] - 2 : n[a] - 1;
        } else if (comp[a] < 0) {
            box.min[a] = face ? 1 : 0;
            box.max[a] = 2;
        } else {
            free[nFree++] = a;
        }
    }
    // first digit: half of the first free axis, second digit: of the second
    const int half[2] = { subLink >> 1, subLink & 1 };
    for (int k = 0; k < nFree; ++k) {
        const int a = free[k];
        const int e = n[a] % 2 == 0 ? 1 : 0;
        if (half[k] == 0) {
            box.min[a] = 0;
            box.max[a] = n[a] / 2;
        } else {
            box.min[a] = n[a] / 2 - e;
            box.max[a] = n[a] - 1;
        }
    }
    return true;
}

template <typename VectorTransmitter>
int D3Q27ETCFOffVectorConnector<VectorTransmitter>::sendVectorSize(int dir, const int n[3])
{
    using namespace D3Q27System;
    if (dir <= W) return n[1] * n[2] * 216;
    if (dir <= S) return n[0] * n[2] * 216;
    if (dir <= B) return n[0] * n[1] * 216;
    if (dir <= NW) return n[2] * 432;
    if (dir <= TW) return n[1] * 432;
    if (dir <= TS) return n[0] * 432;
    return n[0] * 1296;
}

template <typename VectorTransmitter>
int D3Q27ETCFOffVectorConnector<VectorTransmitter>::getLocalMinMax(int subLink,
                                                                   NodeBox boxes[FineSide::maxSendBoxes]) const
{
    using namespace D3Q27System;
    const int n[3]    = { maxX1, maxX2, maxX3 };
    const int comp[3] = { DX1[sendDir], DX2[sendDir], DX3[sendDir] };
    // the fine block of a sub-link is one of the coarse block's children (the coarse block
    // overlaps the fine region): on each axis the low or the high half, in the direction's
    // sense on the axes it points along and by the sub-link's digits on the others
    typename FineSide::CellBox cells[FineSide::maxSendBoxes];
    const int nBoxes = FineSide::sendBoxes(sendDir, n, fineFlagsFC[subLink], typeOfSubLink(subLink), cells);

    int free[2] = { -1, -1 }, nFree = 0;
    for (int a = 0; a < 3; ++a)
        if (comp[a] == 0) free[nFree++] = a;
    const int digit[2] = { subLink >> 1, subLink & 1 };
    bool high[3];
    for (int a = 0; a < 3; ++a) high[a] = comp[a] > 0 || (comp[a] == 0 && digit[free[0] == a ? 0 : 1] == 1);

    for (int b = 0; b < nBoxes; ++b) {
        for (int a = 0; a < 3; ++a) {
            // the coarse node at the centre of the fine cell starting at node p
            const int p     = cells[b].min[a];
            const int c     = high[a] ? (n[a] - 1 + p) / 2 : (p + 1) / 2;
            boxes[b].min[a] = c;
            boxes[b].max[a] = c + cells[b].count(a);
            if (boxes[b].max[a] > boxes[b].min[a] && (c < 0 || boxes[b].max[a] > n[a]))
                throw UbException(UB_EXARGS, "receive box of sub-link " + UbSystem::toString(subLink) +
                                                 " leaves the block in direction " + UbSystem::toString(sendDir));
        }
    }
    return nBoxes;
}

template <typename VectorTransmitter>
void D3Q27ETCFOffVectorConnector<VectorTransmitter>::init()
{
    if (sendDir < 0 || sendDir > D3Q27System::BSW)
        throw UbException(__FILE__, __LINE__, "Connectors/D3Q27ETCFOffVectorConnector",
                          "direction not allowed in this constructor");
    SPtr<Block3D> owner = block.lock();
    if (!owner) throw UbException(UB_EXARGS, "connector block is gone");
    SPtr<LBMKernel> kernel = owner->getKernel();
    if (!kernel || !kernel->getDataSet() || !kernel->getDataSet()->getFdistributions() || !kernel->getBCProcessor() ||
        !kernel->getBCProcessor()->getBCArray())
        throw UbException(UB_EXARGS, "no kernel with distributions and node codes in " + owner->toString());
    if (!iprocessor) throw UbException(UB_EXARGS, "no interpolation processor for " + owner->toString());

    SPtr<DistributionArray3D> f = kernel->getDataSet()->getFdistributions();
    maxX1                       = static_cast<int>(f->getNX1());
    maxX2                       = static_cast<int>(f->getNX2());
    maxX3                       = static_cast<int>(f->getNX3());
    const int n[3]              = { maxX1, maxX2, maxX3 };
    const int size              = sendVectorSize(sendDir, n);

    for (int s = 0; s < 4; ++s) {
        used[s]       = sendBox(sendDir, s, n, fillBoxes[s]);
        fillValues[s] = used[s] ? 216 * fillBoxes[s].nodes() : 0;
        nRecvBoxes[s] = 0;
        recvValues[s] = 0;
        if (used[s]) {
            nRecvBoxes[s] = getLocalMinMax(s, recvBoxes[s]);
            for (int b = 0; b < nRecvBoxes[s]; ++b) recvValues[s] += 27 * recvBoxes[s][b].nodes();
        }
        if (senders[s]) {
            CbVector<LBMReal> &data = senders[s]->getData();
            data.resize(static_cast<size_t>(size));
            LBMReal *v = data.data();
            for (int i = 0; i < size; ++i) v[i] = -999.0;
        } else {
            senders[s] = TransmitterPtr(new TbLocalTransmitter<CbVector<LBMReal>>());
        }
        if (!receivers[s]) receivers[s] = TransmitterPtr(new TbLocalTransmitter<CbVector<LBMReal>>());
    }
}

template <typename VectorTransmitter>
void D3Q27ETCFOffVectorConnector<VectorTransmitter>::sendTransmitterDataSize()
{
    static const char *names[4] = { "-senderEvenEvenSW ", "-senderEvenOddNW ", "-senderOddEvenSE ",
                                    "-senderOddOddNE " };
    for (int s = 0; s < 4; ++s) {
        if (!senders[s]) continue;
        UBLOG(logDEBUG5, "D3Q27ETCFOffVectorConnector<VectorTransmitter>::sendTransmitterDataSize()"
                             << names[s] << block.lock()->toString() << (s == 0 ? " sendDir=" : "sendDir=") << sendDir);
        senders[s]->sendDataSize();
    }
}

template <typename VectorTransmitter>
void D3Q27ETCFOffVectorConnector<VectorTransmitter>::receiveTransmitterDataSize()
{
    static const char *names[4] = { "-receiverEvenEvenSW ", "-receiverEvenOddNW ", "-receiverOddEvenSE ",
                                    "-receiverOddOddNE " };
    for (int s = 0; s < 4; ++s) {
        if (!receivers[s]) continue;
        UBLOG(logDEBUG5, "D3Q27ETCFOffVectorConnector<VectorTransmitter>::receiveTransmitterDataSize()"
                             << names[s] << block.lock()->toString() << "sendDir=" << sendDir);
        receivers[s]->receiveDataSize();
    }
}

template <typename VectorTransmitter>
void D3Q27ETCFOffVectorConnector<VectorTransmitter>::fillSendVectors()
{
    SPtr<LBMKernel> kernel = block.lock()->getKernel();
    DistributionArray3D &f = *kernel->getDataSet()->getFdistributions();
    BCArray3D &bc          = *kernel->getBCProcessor()->getBCArray();
    for (int s = 0; s < 4; ++s) {
        if (!used[s]) continue;
        CbVector<LBMReal> &data = senders[s]->getData();
        if (data.size() == 0) continue;
        if (data.size() < static_cast<size_t>(fillValues[s]))
            throw UbException(UB_EXARGS, "send vector of " + UbSystem::toString(data.size()) +
                                             " values is shorter than " + UbSystem::toString(fillValues[s]));
        int index = 0;
        fill(f, bc, fillBoxes[s], data.data(), index);
    }
}

template <typename VectorTransmitter>
void D3Q27ETCFOffVectorConnector<VectorTransmitter>::fillSendVectorExt(SPtr<DistributionArray3D> fFrom,
                                                                       const int &lMinX1, const int &lMinX2,
                                                                       const int &lMinX3, const int &lMaxX1,
                                                                       const int &lMaxX2, const int &lMaxX3,
                                                                       CbVector<LBMReal> &vdata, int &index)
{
    if (vdata.size() == 0) return;
    NodeBox box;
    box.min[0] = lMinX1, box.min[1] = lMinX2, box.min[2] = lMinX3;
    box.max[0] = lMaxX1, box.max[1] = lMaxX2, box.max[2] = lMaxX3;
    if (vdata.size() < static_cast<size_t>(index + 216 * box.nodes()))
        throw UbException(UB_EXARGS, "send vector of " + UbSystem::toString(vdata.size()) + " values is too short");
    fill(*fFrom, *block.lock()->getKernel()->getBCProcessor()->getBCArray(), box, vdata.data(), index);
}

template <typename VectorTransmitter>
void D3Q27ETCFOffVectorConnector<VectorTransmitter>::fill(DistributionArray3D &f, BCArray3D &bc, const NodeBox &box,
                                                          LBMReal *v, int &index)
{
    const int *codes = bc.getBcindexmatrixDataVector().data();
    const size_t n1 = bc.getNX1(), n12 = bc.getNX1() * bc.getNX2();
    for (int x3 = box.min[2]; x3 < box.max[2]; ++x3) {
        for (int x2 = box.min[1]; x2 < box.max[1]; ++x2) {
            for (int x1 = box.min[0]; x1 < box.max[0]; ++x1) {
                double xoff, yoff, zoff;
                readInterpolationCell(f, codes, n1, n12, x1, x2, x3, icellC, *iprocessor, block, maxX1, maxX2, maxX3,
                                      typeid(*this).name(), xoff, yoff, zoff);
                iprocessor->interpolateCoarseToFine(icellC, icellF, xoff, yoff, zoff);
                const LBMReal *nodes[8] = { icellF.BSW, icellF.BSE, icellF.BNW, icellF.BNE,
                                            icellF.TSW, icellF.TSE, icellF.TNW, icellF.TNE };
                for (const LBMReal *node : nodes) {
                    LBMReal *out = v + index;
                    for (int d = 0; d < 27; ++d) out[d] = node[d];
                    index += 27;
                }
            }
        }
    }
}

template <typename VectorTransmitter>
void D3Q27ETCFOffVectorConnector<VectorTransmitter>::distributeReceiveVectors()
{
    SPtr<LBMKernel> kernel = block.lock()->getKernel();
    DistributionArray3D &f = *kernel->getDataSet()->getFdistributions();
    BCArray3D &bc          = *kernel->getBCProcessor()->getBCArray();
    for (int s = 0; s < 4; ++s) {
        if (!used[s]) continue;
        CbVector<LBMReal> &data = receivers[s]->getData();
        if (data.size() == 0) continue;
        if (data.size() < static_cast<size_t>(recvValues[s]))
            throw UbException(UB_EXARGS, "received vector of " + UbSystem::toString(data.size()) +
                                             " values is shorter than the " + UbSystem::toString(recvValues[s]) +
                                             " values to distribute in direction " + UbSystem::toString(sendDir));
        int index = 0;
        for (int b = 0; b < nRecvBoxes[s]; ++b) distribute(f, bc, recvBoxes[s][b], data.data(), index);
    }
}

template <typename VectorTransmitter>
void D3Q27ETCFOffVectorConnector<VectorTransmitter>::distributeReceiveVector(SPtr<DistributionArray3D> fTo,
                                                                             const int &lMinX1, const int &lMinX2,
                                                                             const int &lMinX3, const int &lMaxX1,
                                                                             const int &lMaxX2, const int &lMaxX3,
                                                                             CbVector<LBMReal> &vdata, int &index)
{
    NodeBox box;
    box.min[0] = lMinX1, box.min[1] = lMinX2, box.min[2] = lMinX3;
    box.max[0] = lMaxX1, box.max[1] = lMaxX2, box.max[2] = lMaxX3;
    if (vdata.size() < static_cast<size_t>(index + 27 * box.nodes()))
        throw UbException(UB_EXARGS, "received vector of " + UbSystem::toString(vdata.size()) + " values is too short");
    distribute(*fTo, *block.lock()->getKernel()->getBCProcessor()->getBCArray(), box, vdata.data(), index);
}

template <typename VectorTransmitter>
void D3Q27ETCFOffVectorConnector<VectorTransmitter>::distribute(DistributionArray3D &f, BCArray3D &bc,
                                                                const NodeBox &box, const LBMReal *v, int &index)
{
    const int *codes = bc.getBcindexmatrixDataVector().data();
    const size_t n1 = bc.getNX1(), n12 = bc.getNX1() * bc.getNX2();
    for (int x3 = box.min[2]; x3 < box.max[2]; ++x3)
        for (int x2 = box.min[1]; x2 < box.max[1]; ++x2)
            for (int x1 = box.min[0]; x1 < box.max[0]; ++x1) {
                // a solid node's slots hold what its fluid neighbours sent into the wall, which
                // their wall forces read
                if (codes[x1 + n1 * x2 + n12 * x3] != BCArray3D::SOLID) f.setDistributionInv(v + index, x1, x2, x3);
                index += 27;
            }
}
