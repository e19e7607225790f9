#pragma once

#include "Connectors/Block3DConnector.h"
#include "PointerDefinitions.h"
#include "basics/container/CbVector.h"
#include "basics/transmitter/TbTransmitter.h"

class Block3D;

using VectorTransmitter    = TbTransmitter<CbVector<double>>;
using VectorTransmitterPtr = SPtr<VectorTransmitter>;

//! Connector that exchanges through a sender and a receiver transmitter, whose peer may
//! lie in another process.
class RemoteBlock3DConnector : public Block3DConnector
{
public:
    //! Throws UbException "sender or receiver == NULL!!" when block, sender or receiver is empty.
    RemoteBlock3DConnector(SPtr<Block3D> ownBlock, VectorTransmitterPtr senderTransmitter,
                           VectorTransmitterPtr receiverTransmitter, int dir);
    ~RemoteBlock3DConnector() override = default;

    void sendTransmitterDataSize() override;
    void receiveTransmitterDataSize() override;

    void init() override = 0;

    void prepareForReceive() override;
    void prepareForSend() override;

    void fillSendVectors() override = 0;
    void sendVectors() override;

    void receiveVectors() override;
    void distributeReceiveVectors() override = 0;

    bool isLocalConnector() override { return !this->isRemoteConnector(); }
    bool isRemoteConnector() override;
    bool isInterpolationConnectorCF() override { return false; }
    bool isInterpolationConnectorFC() override { return false; }

protected:
    WPtr<Block3D> block;
    VectorTransmitterPtr sender;
    VectorTransmitterPtr receiver;
};
