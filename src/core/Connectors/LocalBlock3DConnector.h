#pragma once

#include "Connectors/Block3DConnector.h"
#include "PointerDefinitions.h"

class Block3D;

//! Connector between two blocks of one process: no transmitters, all work in sendVectors.
class LocalBlock3DConnector : public Block3DConnector
{
public:
    LocalBlock3DConnector(SPtr<Block3D> fromBlock, SPtr<Block3D> toBlock, int dir)
        : Block3DConnector(dir), from(fromBlock), to(toBlock)
    {}
    ~LocalBlock3DConnector() override = default;

    void sendTransmitterDataSize() override {}
    void receiveTransmitterDataSize() override {}
    void init() override = 0;
    void prepareForReceive() override {}
    void prepareForSend() override {}
    void fillSendVectors() override {}
    void sendVectors() override = 0;
    void receiveVectors() override {}

    void distributeReceiveVectors() override {}

    bool isLocalConnector() override { return true; }
    bool isRemoteConnector() override { return false; }
    bool isInterpolationConnectorCF() override { return false; }
    bool isInterpolationConnectorFC() override { return false; }

    //! the block whose values are copied, and the one whose ghost layer receives them
    SPtr<Block3D> fromBlock() const { return from.lock(); }
    SPtr<Block3D> toBlock() const { return to.lock(); }

protected:
    WPtr<Block3D> from;
    WPtr<Block3D> to;
};
