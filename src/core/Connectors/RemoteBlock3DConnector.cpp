/*
 * Moves the vectors of one block side through a sender and a receiver transmitter, while filling
 * and unpacking them is left to derived classes. The transfer steps test their transmitter and
 * pass the call on, so the caller is responsible for their order. For same-level record exchanges
 * the two lengths are declared here. A set-up exchange of partial-node marks runs against the
 * usual roles: marks of the ghost layer leave through the sender, and the neighbour's marks arrive
 * for the records this block sends.
 */
#include "Connectors/RemoteBlock3DConnector.h"

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"

RemoteBlock3DConnector::RemoteBlock3DConnector(SPtr<Block3D> ownBlock, VectorTransmitterPtr senderTransmitter,
                                               VectorTransmitterPtr receiverTransmitter, int dir)
    : Block3DConnector(dir), block(ownBlock), sender(senderTransmitter), receiver(receiverTransmitter)
{
    // The block is kept as a weak pointer, so the connector does not keep it alive; the two
    // transmitters are shared.
    if (!ownBlock || !sender || !receiver) throw UbException(UB_EXARGS, "sender or receiver == NULL!!");
}

void RemoteBlock3DConnector::sendTransmitterDataSize()
{
    // The sender is a protected member that a derived class can empty after the constructor's
    // test, hence the repeated test.
    if (!sender) throw UbException(UB_EXARGS, "sender !=NULL");
    sender->sendDataSize();
}

void RemoteBlock3DConnector::receiveTransmitterDataSize()
{
    if (!receiver) throw UbException(UB_EXARGS, "receiver!=NULL");
    receiver->receiveDataSize();
}

void RemoteBlock3DConnector::prepareForSend()
{
    if (!sender) throw UbException(UB_EXARGS, "sender !=NULL");
    sender->prepareForSend();
}

void RemoteBlock3DConnector::sendVectors()
{
    if (!sender) throw UbException(UB_EXARGS, "sender !=NULL");
    sender->sendData();
}

void RemoteBlock3DConnector::prepareForReceive()
{
    if (!receiver) throw UbException(UB_EXARGS, "receiver!=NULL");
    receiver->prepareForReceive();
}

void RemoteBlock3DConnector::receiveVectors()
{
    if (!receiver) throw UbException(UB_EXARGS, "receiver!=NULL");
    receiver->receiveData();
}

bool RemoteBlock3DConnector::isRemoteConnector()
{
    // One remote end is enough, and an empty transmitter counts as not remote. isLocalConnector is
    // the negation of this result.
    return (sender && sender->isRemoteTransmitter()) || (receiver && receiver->isRemoteTransmitter());
}

void RemoteBlock3DConnector::declareRecordLengths(const D3Q27ETSameLevelCopy &fill, const D3Q27ETSameLevelCopy &ghost,
                                                  D3Q27ETSameLevelCopy::Values values,
                                                  D3Q27ETSameLevelCopy::Records records)
{
    // The neighbour has to use the same values and records, otherwise its send length differs from
    // the receive length set here.
    const bool tail = values == D3Q27ETSameLevelCopy::WholeNodes && records != D3Q27ETSameLevelCopy::Streaming;
    sender->setDataLengthOfExchange(tail ? fill.vectorLength() : fill.valuesOfRecords(records));
    receiver->setDataLengthOfExchange(tail ? ghost.vectorLength() : ghost.valuesOfRecords(records));
}

void RemoteBlock3DConnector::sendPartialNodeMarks(const D3Q27ETSameLevelCopy &ghost, const D3Q27ETSameLevelCopy &fill)
{
    const std::vector<unsigned char> &marks = ghost.partialNodes();
    CbVector<double> &sdata                 = sender->getData();
    // The marks travel in the ordinary send vector, which is not resized here and must already be
    // long enough.
    if (sdata.size() < marks.size())
        throw UbException(UB_EXARGS, "send vector of " + UbSystem::toString(sdata.size()) +
                                         " values is shorter than the " + UbSystem::toString(marks.size()) +
                                         " marks of the ghost layer in direction " + UbSystem::toString(sendDir));
    for (size_t i = 0; i < marks.size(); ++i) sdata[i] = (double)marks[i];
    // One value per node, and crosswise: the outgoing length is that of this ghost layer, the
    // incoming one that of the nodes in fill.
    sender->setDataLengthOfExchange(marks.size());
    receiver->setDataLengthOfExchange((size_t)fill.numberOfNodes());
    sender->sendData();
}

void RemoteBlock3DConnector::receivePartialNodeMarks(D3Q27ETSameLevelCopy &fill)
{
    CbVector<double> &rdata = receiver->receiveData();
    const size_t n          = (size_t)fill.numberOfNodes();
    if (rdata.size() < n)
        throw UbException(UB_EXARGS, "received vector of " + UbSystem::toString(rdata.size()) +
                                         " values is shorter than the " + UbSystem::toString(n) +
                                         " marks of the records in direction " + UbSystem::toString(sendDir));
    std::vector<unsigned char> marks(n);
    for (size_t i = 0; i < n; ++i) {
        // Exact comparison is sound because 0 and 1 convert to double without loss; NaN differs
        // from both and throws too.
        if (rdata[i] != 0.0 && rdata[i] != 1.0)
            throw UbException(UB_EXARGS, "received mark " + UbSystem::toString(rdata[i]) + " of record " +
                                             UbSystem::toString(i) + " in direction " + UbSystem::toString(sendDir));
        marks[i] = rdata[i] == 1.0 ? 1 : 0;
    }
    // Reached only when every mark has passed, so a throw above leaves fill unchanged.
    fill.setPartialNodes(marks);
}
