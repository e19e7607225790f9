#pragma once

#include <algorithm>
#include <string>
#include <typeinfo>
#include <utility>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Connectors/Block3DConnector.h"
#include "Connectors/D3Q27ETInterpolationCell.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "LBM/D3Q27ICell.h"
#include "LBM/D3Q27System.h"
#include "LBM/InterpolationProcessor.h"
#include "LBM/LBMKernel.h"
#include "PointerDefinitions.h"
#include "basics/container/CbVector.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbSystem.h"

//! The fine block's quarter of a coarse face (or half of a coarse edge).
enum CFconnectorType { EvenOddNW = 0, EvenEvenSW = 1, OddEvenSE = 2, OddOddNE = 3 };

//! Fine side of a coarse/fine interface: sends one coarse node of 27 values per fine
//! interpolation cell near the side towards the coarser neighbour (sendDir points there, the
//! direction of the overlapping coarse block's link) and writes the received interpolated fine
//! cells (216 values a cell) into the fine block.
template <typename VectorTransmitter>
class D3Q27ETFCOffVectorConnector final : public Block3DConnector
{
public:
    using TransmitterPtr = SPtr<VectorTransmitter>;

    //! Half-open cell ranges per axis, walked with step 2 (x3 outer, x1 inner).
    struct CellBox {
        int min[3]{ 0, 0, 0 };
        int max[3]{ 0, 0, 0 };
        static int count(int a, int b) { return b > a ? (b - a + 1) / 2 : 0; }
        int count(int axis) const { return count(min[axis], max[axis]); }
        int cells() const { return count(0) * count(1) * count(2); }
    };

    D3Q27ETFCOffVectorConnector(SPtr<Block3D> block, TransmitterPtr sender, TransmitterPtr receiver, int sendDir,
                                InterpolationProcessorPtr iprocessor, CFconnectorType connType);

    void init() override;
    SPtr<InterpolationProcessor> getInterpolationProcessor() const override { return iprocessor; }

    void sendTransmitterDataSize() override;
    void receiveTransmitterDataSize() override;

    void prepareForSend() override
    {
        if (sender) sender->prepareForSend();
    }
    void fillSendVectors() override;
    void sendVectors() override
    {
        if (sender) sender->sendData();
    }

    void prepareForReceive() override
    {
        if (receiver) receiver->prepareForReceive();
    }
    void receiveVectors() override
    {
        if (receiver) receiver->receiveData();
    }
    void distributeReceiveVectors() override;

    bool isLocalConnector() override { return !this->isRemoteConnector(); }
    bool isRemoteConnector() override
    {
        return (sender && sender->isRemoteTransmitter()) || (receiver && receiver->isRemoteTransmitter());
    }
    bool isInterpolationConnectorCF() override { return false; }
    bool isInterpolationConnectorFC() override { return true; }
    //! odd node counts start the cells of the high halves on the ghost layer, and a cell with
    //! solid corners may be replaced by one that reaches it
    bool fillReadsGhostNodes() const override;

    //! The most cell boxes a direction's fill walks: up to three, each cut around inner edges.
    static constexpr int maxSendBoxes = 12;

    //! Trims the ranges where the block meets a coarser block across a face (its FC flags).
    void getLocalMinMax(int &lMinX1, int &lMinX2, int &lMinX3, int &lMaxX1, int &lMaxX2, int &lMaxX3);
    //! Shifts the lower bounds by the odd offsets for the block's quarter.
    void getLocalMins(int &minX1, int &minX2, int &minX3, const int &oMinX1, const int &oMinX2, const int &oMinX3);

    //! The same two steps for given FC flags (bit per direction), quarter and direction.
    static void getLocalMinMax(int flagsFC, int min[3], int max[3]);
    static void getLocalMins(int dir, CFconnectorType type, int min[3], const int oMin[3]);
    //! The cell boxes that fillSendVectors walks, in order, for node counts n; returns their number.
    static int sendBoxes(int dir, const int n[3], int flagsFC, CFconnectorType type, CellBox boxes[maxSendBoxes]);
    //! The cell box that distributeReceiveVectors walks.
    static CellBox receiveBox(int dir, const int n[3], CFconnectorType type);
    //! Number of doubles of the send vector.
    static int sendVectorSize(int dir, const int n[3]);

private:
    void fillSendVector(DistributionArray3D &f, BCArray3D &bc, const CellBox &box, LBMReal *v, int &index);
    void distributeReceiveVector(DistributionArray3D &f, BCArray3D &bc, const CellBox &box, const LBMReal *v,
                                 int &index);
    void checkDir(int line, const std::string &message) const;

    WPtr<Block3D> block;
    TransmitterPtr sender;
    TransmitterPtr receiver;
    InterpolationProcessorPtr iprocessor;
    CFconnectorType connType;
    int maxX1{ 0 }, maxX2{ 0 }, maxX3{ 0 };

    CellBox fillBoxes[maxSendBoxes];
    int nFillBoxes{ 0 };
    int fillValues{ 0 };
    CellBox distBox;
    int distValues{ 0 };
    D3Q27ICell icellF{};
};

//////////////////////////////////////////////////////////////////////////
template <typename VectorTransmitter>
D3Q27ETFCOffVectorConnector<VectorTransmitter>::D3Q27ETFCOffVectorConnector(SPtr<Block3D> ownBlock,
                                                                            TransmitterPtr senderTransmitter,
                                                                            TransmitterPtr receiverTransmitter, int dir,
                                                                            InterpolationProcessorPtr processor,
                                                                            CFconnectorType type)
    : Block3DConnector(dir), block(ownBlock), sender(senderTransmitter), receiver(receiverTransmitter),
      iprocessor(processor), connType(type)
{
    if (dir < 0 || dir > D3Q27System::BSW)
        throw UbException(__FILE__, __LINE__, "Connectors/D3Q27ETFCOffVectorConnector",
                          "invalid constructor for this direction");
}

template <typename VectorTransmitter>
void D3Q27ETFCOffVectorConnector<VectorTransmitter>::checkDir(int line, const std::string &message) const
{
    if (sendDir < 0 || sendDir > D3Q27System::BSW)
        throw UbException(__FILE__, line, "Connectors/D3Q27ETFCOffVectorConnector", message);
}

template <typename VectorTransmitter>
void D3Q27ETFCOffVectorConnector<VectorTransmitter>::init()
{
    checkDir(__LINE__, "direction not allowed in this constructor");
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

    nFillBoxes = sendBoxes(sendDir, n, owner->getCollectionOfInterpolationFlagFC(), connType, fillBoxes);
    fillValues = 0;
    for (int b = 0; b < nFillBoxes; ++b) fillValues += 27 * fillBoxes[b].cells();
    distBox    = receiveBox(sendDir, n, connType);
    distValues = 216 * distBox.cells();

    if (sender) {
        const int size = sendVectorSize(sendDir, n);
        if (fillValues > size)
            throw UbException(UB_EXARGS, "send vector of " + UbSystem::toString(size) + " values cannot hold the " +
                                             UbSystem::toString(fillValues) + " values of " + owner->toString());
        CbVector<LBMReal> &data = sender->getData();
        data.resize(static_cast<size_t>(size));
        LBMReal *v = data.data();
        for (int i = 0; i < size; ++i) v[i] = -999.0;
    }
}

template <typename VectorTransmitter>
void D3Q27ETFCOffVectorConnector<VectorTransmitter>::sendTransmitterDataSize()
{
    if (!sender) return;
    UBLOG(logDEBUG5, "D3Q27ETFCOffVectorConnector<VectorTransmitter>::sendTransmitterDataSize()"
                         << block.lock()->toString() << "sendDir=" << sendDir);
    sender->sendDataSize();
}

template <typename VectorTransmitter>
void D3Q27ETFCOffVectorConnector<VectorTransmitter>::receiveTransmitterDataSize()
{
    if (!receiver) return;
    UBLOG(logDEBUG5, "D3Q27ETFCOffVectorConnector<VectorTransmitter>::receiveTransmitterDataSize()"
                         << block.lock()->toString() << "sendDir=" << sendDir);
    receiver->receiveDataSize();
}

template <typename VectorTransmitter>
void D3Q27ETFCOffVectorConnector<VectorTransmitter>::getLocalMinMax(int flagsFC, int min[3], int max[3])
{
    using namespace D3Q27System;
    // a face towards a coarser block: its whole side is left to that face's link; an edge
    // towards one with both its faces fine (an inner edge) is cut out by sendBoxes
    for (int dir = E; dir <= B; ++dir) {
        if ((flagsFC & (1 << dir)) == 0) continue;
        const int comp[3] = { DX1[dir], DX2[dir], DX3[dir] };
        for (int a = 0; a < 3; ++a) {
            if (comp[a] > 0) max[a] -= 3;
            if (comp[a] < 0) min[a] += 4;
        }
    }
}

template <typename VectorTransmitter>
void D3Q27ETFCOffVectorConnector<VectorTransmitter>::getLocalMins(int dir, CFconnectorType type, int min[3],
                                                                  const int oMin[3])
{
    using namespace D3Q27System;
    if (dir < 0 || dir > TS) return;
    auto shift = [&](int axis) { min[axis] += oMin[axis]; };
    if (dir <= B) {
        // the two transverse axes in x1, x2, x3 order
        const int normal = dir / 2;
        const int a      = normal == 0 ? 1 : 0;
        const int b      = normal == 2 ? 1 : 2;
        switch (type) {
            case EvenOddNW: shift(b); break;
            case EvenEvenSW: break;
            case OddEvenSE: shift(a); break;
            case OddOddNE:
                shift(a);
                shift(b);
                break;
        }
    } else {
        // the free axis of an edge; its high half is the quarter OddEvenSE (or OddOddNE)
        const int free = dir <= NW ? 2 : (dir <= TW ? 1 : 0);
        if (type == OddEvenSE || type == OddOddNE) shift(free);
    }
}

template <typename VectorTransmitter>
void D3Q27ETFCOffVectorConnector<VectorTransmitter>::getLocalMinMax(int &lMinX1, int &lMinX2, int &lMinX3, int &lMaxX1,
                                                                    int &lMaxX2, int &lMaxX3)
{
    int min[3] = { lMinX1, lMinX2, lMinX3 };
    int max[3] = { lMaxX1, lMaxX2, lMaxX3 };
    getLocalMinMax(block.lock()->getCollectionOfInterpolationFlagFC(), min, max);
    lMinX1 = min[0], lMinX2 = min[1], lMinX3 = min[2];
    lMaxX1 = max[0], lMaxX2 = max[1], lMaxX3 = max[2];
}

template <typename VectorTransmitter>
void D3Q27ETFCOffVectorConnector<VectorTransmitter>::getLocalMins(int &minX1, int &minX2, int &minX3, const int &oMinX1,
                                                                  const int &oMinX2, const int &oMinX3)
{
    int min[3]        = { minX1, minX2, minX3 };
    const int oMin[3] = { oMinX1, oMinX2, oMinX3 };
    getLocalMins(sendDir, connType, min, oMin);
    minX1 = min[0], minX2 = min[1], minX3 = min[2];
}

template <typename VectorTransmitter>
int D3Q27ETFCOffVectorConnector<VectorTransmitter>::sendBoxes(int dir, const int n[3], int flagsFC,
                                                              CFconnectorType type, CellBox boxes[maxSendBoxes])
{
    using namespace D3Q27System;
    const int comp[3] = { DX1[dir], DX2[dir], DX3[dir] };
    const int oMin[3] = { n[0] % 2 ? -1 : 0, n[1] % 2 ? -1 : 0, n[2] % 2 ? -1 : 0 };
    CellBox base;
    for (int a = 0; a < 3; ++a) {
        base.min[a] = 1;
        base.max[a] = n[a] - 2;
    }
    if (dir <= TS) {
        getLocalMinMax(flagsFC, base.min, base.max);
        getLocalMins(dir, type, base.min, oMin);
    }
    auto plate = [&](CellBox &box, int a) {
        box.min[a] = comp[a] > 0 ? n[a] - 7 : 5;
        box.max[a] = box.min[a] + 1;
    };
    auto strip = [&](CellBox &box, int a) {
        box.min[a] = comp[a] > 0 ? n[a] - 7 : 1;
        box.max[a] = comp[a] > 0 ? n[a] - 2 : 6;
    };
    int along[3], nAlong = 0;
    for (int a = 0; a < 3; ++a)
        if (comp[a] != 0) along[nAlong++] = a;

    for (int b = 0; b < nAlong; ++b) {
        boxes[b] = base;
        for (int k = 0; k < nAlong; ++k) {
            if (k == b)
                plate(boxes[b], along[k]);
            else
                strip(boxes[b], along[k]);
        }
    }
    // an edge fills strip on its first axis and plate on its second first
    if (nAlong == 2) std::swap(boxes[0], boxes[1]);
    if (dir > TS) return nAlong;

    // An inner edge (an edge towards a coarser block whose two faces meet fine blocks) takes
    // the cells next to both its faces; every box loses only that corner of its cross-section.
    static const int faceOf[3][2] = { { E, W }, { N, S }, { T, B } };
    int nBoxes                    = nAlong;
    for (int edge = NE; edge <= TS; ++edge) {
        if ((flagsFC & (1 << edge)) == 0) continue;
        const int ec[3] = { DX1[edge], DX2[edge], DX3[edge] };
        int axes[2], k = 0;
        bool faceFlag = false;
        for (int a = 0; a < 3; ++a) {
            if (ec[a] == 0) continue;
            axes[k++] = a;
            if (flagsFC & (1 << faceOf[a][ec[a] > 0 ? 0 : 1])) faceFlag = true;
        }
        if (faceFlag) continue;
        // on axis a: the cells that keep clear of the edge's side, and those next to it
        // (cells from node n - 5 up on a plus side, below node 4 on a minus side)
        auto split = [&](const CellBox &box, int a, CellBox &clear, CellBox &near) {
            // the first cell at or above node t on the box's lattice (step 2 from its min)
            auto align = [&](int t) {
                return t <= box.min[a] ? box.min[a] : box.min[a] + 2 * ((t - box.min[a] + 1) / 2);
            };
            clear = near = box;
            if (ec[a] > 0) {
                clear.max[a] = std::min(box.max[a], n[a] - 5);
                near.min[a]  = align(n[a] - 5);
            } else {
                clear.min[a] = align(4);
                near.max[a]  = std::min(box.max[a], 4);
            }
        };
        CellBox pieces[maxSendBoxes];
        int nPieces = 0;
        for (int b = 0; b < nBoxes; ++b) {
            CellBox clearA, nearA, clearB, nearB;
            split(boxes[b], axes[0], clearA, nearA);
            split(nearA, axes[1], clearB, nearB);
            // a box that has no cells next to both faces stays whole, in its walk order
            const bool cut = nearB.cells() > 0;
            for (const CellBox *piece : { cut ? &clearA : &boxes[b], cut ? &clearB : nullptr }) {
                if (!piece || piece->cells() == 0) continue;
                if (nPieces == maxSendBoxes)
                    throw UbException(UB_EXARGS, "more than " + UbSystem::toString(maxSendBoxes) +
                                                     " cell boxes in direction " + UbSystem::toString(dir));
                pieces[nPieces++] = *piece;
            }
        }
        for (int b = 0; b < nPieces; ++b) boxes[b] = pieces[b];
        nBoxes = nPieces;
    }
    return nBoxes;
}

template <typename VectorTransmitter>
typename D3Q27ETFCOffVectorConnector<VectorTransmitter>::CellBox
D3Q27ETFCOffVectorConnector<VectorTransmitter>::receiveBox(int dir, const int n[3], CFconnectorType type)
{
    using namespace D3Q27System;
    const int comp[3] = { DX1[dir], DX2[dir], DX3[dir] };
    const bool face   = dir <= B;
    // the free axes in x1, x2, x3 order and whether the block covers their high half
    int free[2] = { -1, -1 }, nFree = 0;
    for (int a = 0; a < 3; ++a)
        if (comp[a] == 0) free[nFree++] = a;
    const bool high[2] = { type == OddEvenSE || type == OddOddNE, type == EvenOddNW || type == OddOddNE };
    CellBox box;
    for (int a = 0; a < 3; ++a) {
        if (comp[a] > 0) {
            box.min[a] = n[a] - 4;
            box.max[a] = face ? n[a] - 3 : n[a] - 1;
        } else if (comp[a] < 0) {
            box.min[a] = face ? 2 : 0;
            box.max[a] = 3;
        } else if (n[a] % 2 && high[free[0] == a ? 0 : 1]) {
            box.min[a] = 1;
            box.max[a] = n[a];
        } else {
            box.min[a] = 0;
            box.max[a] = n[a] - 1;
        }
    }
    return box;
}

template <typename VectorTransmitter>
int D3Q27ETFCOffVectorConnector<VectorTransmitter>::sendVectorSize(int dir, const int n[3])
{
    using namespace D3Q27System;
    if (dir <= W) return ((n[1] - 1) / 2 * (n[2] - 1)) / 2 * 27;
    if (dir <= S) return ((n[0] - 1) / 2 * (n[2] - 1)) / 2 * 27;
    if (dir <= B) return ((n[0] - 1) / 2 * (n[1] - 1)) / 2 * 27;
    if (dir <= NW) return 81 * (n[2] - 1);
    if (dir <= TW) return 81 * (n[1] - 1);
    if (dir <= TS) return 81 * (n[0] - 1);
    return 243 * (n[0] - 1);
}

template <typename VectorTransmitter>
void D3Q27ETFCOffVectorConnector<VectorTransmitter>::fillSendVectors()
{
    if (!sender) return;
    CbVector<LBMReal> &data = sender->getData();
    if (data.size() < static_cast<size_t>(fillValues))
        throw UbException(UB_EXARGS, "send vector of " + UbSystem::toString(data.size()) + " values is shorter than " +
                                         UbSystem::toString(fillValues));
    SPtr<Block3D> owner    = block.lock();
    SPtr<LBMKernel> kernel = owner->getKernel();
    DistributionArray3D &f = *kernel->getDataSet()->getFdistributions();
    BCArray3D &bc          = *kernel->getBCProcessor()->getBCArray();
    LBMReal *v             = data.data();
    int index              = 0;
    for (int b = 0; b < nFillBoxes; ++b) fillSendVector(f, bc, fillBoxes[b], v, index);
}

template <typename VectorTransmitter>
bool D3Q27ETFCOffVectorConnector<VectorTransmitter>::fillReadsGhostNodes() const
{
    if (!sender) return false;
    SPtr<Block3D> owner = block.lock();
    if (!owner) return true;
    BCArray3D &bc = *owner->getKernel()->getBCProcessor()->getBCArray();
    for (int b = 0; b < nFillBoxes; ++b) {
        const CellBox &box = fillBoxes[b];
        for (int x3 = box.min[2]; x3 < box.max[2]; x3 += 2)
            for (int x2 = box.min[1]; x2 < box.max[1]; x2 += 2)
                for (int x1 = box.min[0]; x1 < box.max[0]; x1 += 2)
                    if (interpolationCellReadsGhostNode(bc, x1, x2, x3, maxX1, maxX2, maxX3)) return true;
    }
    return false;
}

template <typename VectorTransmitter>
void D3Q27ETFCOffVectorConnector<VectorTransmitter>::fillSendVector(DistributionArray3D &f, BCArray3D &bc,
                                                                    const CellBox &box, LBMReal *v, int &index)
{
    const int *codes = bc.getBcindexmatrixDataVector().data();
    const size_t n1 = bc.getNX1(), n12 = bc.getNX1() * bc.getNX2();
    for (int x3 = box.min[2]; x3 < box.max[2]; x3 += 2) {
        for (int x2 = box.min[1]; x2 < box.max[1]; x2 += 2) {
            for (int x1 = box.min[0]; x1 < box.max[0]; x1 += 2) {
                double xoff, yoff, zoff;
                readInterpolationCell(f, codes, n1, n12, x1, x2, x3, icellF, *iprocessor, block, maxX1, maxX2, maxX3,
                                      typeid(*this).name(), xoff, yoff, zoff);
                iprocessor->interpolateFineToCoarse(icellF, v + index, xoff, yoff, zoff);
                index += 27;
            }
        }
    }
}

template <typename VectorTransmitter>
void D3Q27ETFCOffVectorConnector<VectorTransmitter>::distributeReceiveVectors()
{
    if (!receiver) return;
    CbVector<LBMReal> &data = receiver->getData();
    if (data.size() == 0) return;
    if (data.size() < static_cast<size_t>(distValues))
        throw UbException(UB_EXARGS, "received vector of " + UbSystem::toString(data.size()) +
                                         " values is shorter than the " + UbSystem::toString(distValues) +
                                         " values to distribute in direction " + UbSystem::toString(sendDir));
    SPtr<LBMKernel> kernel = block.lock()->getKernel();
    DistributionArray3D &f = *kernel->getDataSet()->getFdistributions();
    int index              = 0;
    distributeReceiveVector(f, *kernel->getBCProcessor()->getBCArray(), distBox, data.data(), index);
}

template <typename VectorTransmitter>
void D3Q27ETFCOffVectorConnector<VectorTransmitter>::distributeReceiveVector(DistributionArray3D &f, BCArray3D &bc,
                                                                             const CellBox &box, const LBMReal *v,
                                                                             int &index)
{
    const int *codes = bc.getBcindexmatrixDataVector().data();
    const size_t n1 = bc.getNX1(), n12 = bc.getNX1() * bc.getNX2();
    for (int x3 = box.min[2]; x3 < box.max[2]; x3 += 2) {
        for (int x2 = box.min[1]; x2 < box.max[1]; x2 += 2) {
            for (int x1 = box.min[0]; x1 < box.max[0]; x1 += 2) {
                // BSW, BSE, BNW, BNE, TSW, TSE, TNW, TNE
                for (int k = 0; k < 2; ++k)
                    for (int j = 0; j < 2; ++j)
                        for (int i = 0; i < 2; ++i) {
                            // a solid node's slots hold what its fluid neighbours sent into the
                            // wall, which their wall forces read
                            if (codes[(x1 + i) + n1 * (x2 + j) + n12 * (x3 + k)] != BCArray3D::SOLID)
                                f.setDistributionInv(v + index, x1 + i, x2 + j, x3 + k);
                            index += 27;
                        }
            }
        }
    }
}
