/*
 * Exchanges one layer of a block with a same-level neighbour through a sender and a receiver. init
 * must run first: it builds one plan for the interior layer that is sent and one for the ghost
 * layer that is filled. With crossing populations, sendRecordLayout and receiveRecordLayout then
 * pass marks between the two ends, so that both can count on the same records. After that
 * fillSendVectors packs and distributeReceiveVectors unpacks.
 */
#include "Connectors/D3Q27ETFullVectorConnector.h"

#include "BoundaryConditions/BCArray3D.h"
#include "Data/EsoTwist3D.h"
#include "Grid/Block3D.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"

D3Q27ETFullVectorConnector::D3Q27ETFullVectorConnector(SPtr<Block3D> ownBlock, VectorTransmitterPtr sendTransmitter,
                                                       VectorTransmitterPtr receiveTransmitter, int dir,
                                                       D3Q27ETSameLevelCopy::Values ghostValues)
    : RemoteBlock3DConnector(ownBlock, sendTransmitter, receiveTransmitter, dir), values(ghostValues)
{
    if (!ownBlock || !sender || !receiver) throw UbException(UB_EXARGS, "sender or receiver == NULL!!");
}

void D3Q27ETFullVectorConnector::init()
{
    if (sendDir == D3Q27System::ZERO) throw UbException(UB_EXARGS, "ZERO not allowed");
    // ZERO is the upper bound here, so the directions 0 to ZERO - 1 pass.
    if (sendDir > D3Q27System::ZERO || sendDir < 0) throw UbException(UB_EXARGS, "unknown sendDir");

    SPtr<Block3D> owner = block.lock();
    fDis                = D3Q27ETSameLevelCopy::distributionsOf(owner);
    maxX1               = static_cast<int>(fDis->getNX1()) - 1;
    maxX2               = static_cast<int>(fDis->getNX2()) - 1;
    maxX3               = static_cast<int>(fDis->getNX3()) - 1;

    const size_t n[3]           = { fDis->getNX1(), fDis->getNX2(), fDis->getNX3() };
    const SPtr<BCArray3D> codes = D3Q27ETSameLevelCopy::codesOf(owner);
    fill = D3Q27ETSameLevelCopy(sendDir, n, values, codes.get(), D3Q27ETSameLevelCopy::SourceNodes);
    // The inverse direction describes what the neighbour sends: with sendDir along +x1 and 10
    // nodes an axis, fill reads x1 = 8, while ghost, the target of a copy along -x1, writes x1 =
    // 9.
    ghost =
        D3Q27ETSameLevelCopy(D3Q27System::INVDIR[sendDir], n, values, codes.get(), D3Q27ETSameLevelCopy::GhostNodes);
    validDir = true;
    sender->getData().resize(fill.vectorLength(), 0.0);
    declareExchangeLengths();
}

void D3Q27ETFullVectorConnector::setExchangeRecords(D3Q27ETSameLevelCopy::Records exchanged)
{
    records = exchanged;
    // Before init there are no plans to measure; init declares the lengths itself for the value
    // stored here.
    if (validDir) declareExchangeLengths();
}

void D3Q27ETFullVectorConnector::declareExchangeLengths() { declareRecordLengths(fill, ghost, values, records); }

void D3Q27ETFullVectorConnector::sendRecordLayout()
{
    if (!validDir) throw UbException(UB_EXARGS, "unknown dir");
    sendPartialNodeMarks(ghost, fill);
}

void D3Q27ETFullVectorConnector::receiveRecordLayout()
{
    if (!validDir) throw UbException(UB_EXARGS, "unknown dir");
    // The new marks can change how many values fill sends, so the lengths have to be declared
    // again afterwards.
    receivePartialNodeMarks(fill);
    declareExchangeLengths();
}

void D3Q27ETFullVectorConnector::fillSendVectors()
{
    if (!validDir) throw UbException(UB_EXARGS, "unknown dir");
    CbVector<LBMReal> &sdata = sender->getData();
    // gather does not check the vector's length, so a short one must stop here. A longer one
    // passes: whole nodes on a 10 x 10 face use 27 * 8 * 8 = 1728 of 27 * 9 * 9 = 2187 values.
    const size_t needed      = fill.valuesOfRecords(records);
    if (sdata.size() < needed)
        throw UbException(UB_EXARGS, "send vector of " + UbSystem::toString(sdata.size()) + " values is too short");
    fill.gather(D3Q27ETArrays::of(*fDis), sdata.data(), records);
}

void D3Q27ETFullVectorConnector::distributeReceiveVectors()
{
    if (!validDir) throw UbException(UB_EXARGS, "unknown dir");
    CbVector<LBMReal> &rdata = receiver->getData();
    const size_t needed      = ghost.valuesOfRecords(records);
    // The size must match exactly even if fewer values are unpacked, because vectorLength stays
    // that of whole records whatever the marks say.
    if (values == D3Q27ETSameLevelCopy::CrossingPopulations && rdata.size() != ghost.vectorLength())
        throw UbException(UB_EXARGS, "received vector of " + UbSystem::toString(rdata.size()) +
                                         " values, the records of the ghost layer in direction " +
                                         UbSystem::toString(sendDir) + " hold " +
                                         UbSystem::toString(ghost.vectorLength()));
    if (rdata.size() < needed)
        throw UbException(UB_EXARGS, "received vector of " + UbSystem::toString(rdata.size()) +
                                         " values is shorter than the " + UbSystem::toString(needed) +
                                         " values to distribute in direction " + UbSystem::toString(sendDir));
    ghost.scatter(rdata.data(), D3Q27ETArrays::of(*fDis), records);
}

// Writes a whole-node record even with crossing populations; the caller must leave room for it
// behind index.
void D3Q27ETFullVectorConnector::fillData(CbVector<LBMReal> &sdata, int &index, int x1, int x2, int x3)
{
    fill.gatherNode(D3Q27ETArrays::of(*fDis), x1, x2, x3, sdata.data() + index);
    index += fill.valuesPerNode();
}

void D3Q27ETFullVectorConnector::distributeData(CbVector<LBMReal> &rdata, int &index, int x1, int x2, int x3)
{
    ghost.scatterNode(rdata.data() + index, D3Q27ETArrays::of(*fDis), x1, x2, x3);
    index += ghost.valuesPerNode();
}
