#include "Connectors/RemoteBlock3DConnector.h"

#include "basics/utilities/UbException.h"

RemoteBlock3DConnector::RemoteBlock3DConnector(SPtr<Block3D> ownBlock, VectorTransmitterPtr senderTransmitter,
                                               VectorTransmitterPtr receiverTransmitter, int dir)
    : Block3DConnector(dir), block(ownBlock), sender(senderTransmitter), receiver(receiverTransmitter)
{
    if (!ownBlock || !sender || !receiver) throw UbException(UB_EXARGS, "sender or receiver == NULL!!");
}

void RemoteBlock3DConnector::sendTransmitterDataSize()
{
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
    return (sender && sender->isRemoteTransmitter()) || (receiver && receiver->isRemoteTransmitter());
}
