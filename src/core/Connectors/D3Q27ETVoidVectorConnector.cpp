#include "Connectors/D3Q27ETVoidVectorConnector.h"

#include "BoundaryConditions/BCArray3D.h"
#include "Connectors/D3Q27ETVoidDirectConnector.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"

#include <algorithm>

D3Q27ETVoidVectorConnector::D3Q27ETVoidVectorConnector(SPtr<Block3D> voidBlock, VectorTransmitterPtr sendTransmitter,
                                                       VectorTransmitterPtr receiveTransmitter, int dir,
                                                       D3Q27ETSameLevelCopy::Values ghostValues)
    : RemoteBlock3DConnector(voidBlock, sendTransmitter, receiveTransmitter, dir), values(ghostValues)
{}

void D3Q27ETVoidVectorConnector::init()
{
    SPtr<Block3D> owner = block.lock();
    if (!D3Q27ETVoidDirectConnector::storesNoDistributions(owner))
        throw UbException(UB_EXARGS,
                          "the block stores distributions: " + (owner ? owner->toString() : std::string("none")));
    if (sendDir < D3Q27System::FSTARTDIR || sendDir > D3Q27System::FENDDIR)
        throw UbException(UB_EXARGS, "unknown sendDir");
    // the empty storage reports the node counts of the block's arrays
    SPtr<DistributionArray3D> f = owner->getKernel()->getDataSet()->getFdistributions();
    const size_t n[3]           = { f->getNX1(), f->getNX2(), f->getNX3() };
    const SPtr<BCArray3D> codes = D3Q27ETSameLevelCopy::codesOf(owner);
    fill = D3Q27ETSameLevelCopy(sendDir, n, values, codes.get(), D3Q27ETSameLevelCopy::SourceNodes);
    ghost =
        D3Q27ETSameLevelCopy(D3Q27System::INVDIR[sendDir], n, values, codes.get(), D3Q27ETSameLevelCopy::GhostNodes);
    sender->getData().resize(fill.vectorLength(), 0.0);
    ready = true;
    declareExchangeLengths();
}

void D3Q27ETVoidVectorConnector::setExchangeRecords(D3Q27ETSameLevelCopy::Records exchanged)
{
    records = exchanged;
    if (ready) declareExchangeLengths();
}

// the lengths and layout a D3Q27ETFullVectorConnector of this block declares, so that both ends agree
void D3Q27ETVoidVectorConnector::declareExchangeLengths() { declareRecordLengths(fill, ghost, values, records); }

void D3Q27ETVoidVectorConnector::sendRecordLayout()
{
    if (!ready) throw UbException(UB_EXARGS, "not initialised");
    sendPartialNodeMarks(ghost, fill);
}

void D3Q27ETVoidVectorConnector::receiveRecordLayout()
{
    if (!ready) throw UbException(UB_EXARGS, "not initialised");
    receivePartialNodeMarks(fill);
    declareExchangeLengths();
}

// every exchange: the set-up writes the partial-node marks into the vector, and a pool whose
// vectors move fewer values than they hold packs its buffer in place over it
void D3Q27ETVoidVectorConnector::fillSendVectors()
{
    CbVector<LBMReal> &sdata = sender->getData();
    const size_t n           = std::min(sdata.size(), fill.vectorLength());
    std::fill(sdata.data(), sdata.data() + n, 0.0);
}
