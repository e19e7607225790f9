#pragma once

#include "Connectors/Block3DConnector.h"
#include "Connectors/RemoteBlock3DConnector.h"
#include "LBM/InterpolationProcessor.h"
#include "PointerDefinitions.h"

class Block3D;

//! Fine side of a coarse/fine interface: one fine block's link to the coarse
//! block that overlaps it. sendDir is the interface's direction as seen from
//! the coarse block. The sender carries the restricted coarse nodes, the
//! receiver the interpolated fine cells.
class FineToCoarseBlock3DConnector : public Block3DConnector
{
public:
    //! The fine block's quarter of the interface: bit 0 the upper half of the
    //! first free axis (x2 for E/W, else x1), bit 1 of the second (x3 for
    //! E/W/N/S, x2 for T/B); an edge uses 0 and 1 along its axis, a corner 0.
    //! Coarse sub-links 00, 10, 01, 11.
    enum CFconnectorType { EvenEvenSW = 0, OddEvenSE = 1, EvenOddNW = 2, OddOddNE = 3 };

    FineToCoarseBlock3DConnector(SPtr<Block3D> block, VectorTransmitterPtr sender, VectorTransmitterPtr receiver,
                                 int sendDir, InterpolationProcessorPtr iprocessor, CFconnectorType connType);
    ~FineToCoarseBlock3DConnector() override = default;

    void sendTransmitterDataSize() override;
    void receiveTransmitterDataSize() override;

    void prepareForSend() override
    {
        if (sender) sender->prepareForSend();
    }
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

    bool isLocalConnector() override { return !this->isRemoteConnector(); }
    bool isRemoteConnector() override
    {
        return (sender && sender->isRemoteTransmitter()) || (receiver && receiver->isRemoteTransmitter());
    }
    SPtr<InterpolationProcessor> getInterpolationProcessor() const override { return iprocessor; }
    bool isInterpolationConnectorCF() override { return false; }
    bool isInterpolationConnectorFC() override { return true; }

protected:
    WPtr<Block3D> block;
    VectorTransmitterPtr sender;
    VectorTransmitterPtr receiver;
    InterpolationProcessorPtr iprocessor;
    CFconnectorType connType;
};
