#pragma once

#include "Connectors/Block3DConnector.h"
#include "Connectors/D3Q27ETSameLevelCopy.h"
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
    //! Same-level exchanges of records (fill sends, ghost receives): the lengths of the
    //! transmitters' exchanges. Whole nodes move their vectors with the tail except in streaming
    //! exchanges.
    void declareRecordLengths(const D3Q27ETSameLevelCopy &fill, const D3Q27ETSameLevelCopy &ghost,
                              D3Q27ETSameLevelCopy::Values values, D3Q27ETSameLevelCopy::Records records);
    //! Set-up: sends the marks of the ghost layer's partial nodes to the neighbour.
    void sendPartialNodeMarks(const D3Q27ETSameLevelCopy &ghost, const D3Q27ETSameLevelCopy &fill);
    //! Set-up: the neighbour's marks become those of fill. A mark other than 0 or 1 or a vector
    //! shorter than the marks throws UbException.
    void receivePartialNodeMarks(D3Q27ETSameLevelCopy &fill);

    WPtr<Block3D> block;
    VectorTransmitterPtr sender;
    VectorTransmitterPtr receiver;
};
