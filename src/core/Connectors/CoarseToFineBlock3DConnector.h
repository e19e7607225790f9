#pragma once

#include "Connectors/Block3DConnector.h"
#include "Connectors/RemoteBlock3DConnector.h"
#include "LBM/InterpolationProcessor.h"
#include "PointerDefinitions.h"

class Block3D;

//! Coarse side of a coarse/fine interface in one direction (face, edge or
//! corner): one pair of transmitters (sub-link) per fine block. The first digit
//! of a sub-link is 1 for the fine block on the upper half of the first free
//! axis (x2 for E/W, else x1), the second for the upper half of the second free
//! axis (x3 for E/W/N/S, x2 for T/B); an edge uses 00 and 10, a corner 00.
//! Senders carry coarse-to-fine values, receivers the fine block's restricted
//! nodes. Any transmitter may be empty.
class CoarseToFineBlock3DConnector : public Block3DConnector
{
public:
    CoarseToFineBlock3DConnector(SPtr<Block3D> block, VectorTransmitterPtr sender00, VectorTransmitterPtr receiver00,
                                 VectorTransmitterPtr sender01, VectorTransmitterPtr receiver01,
                                 VectorTransmitterPtr sender10, VectorTransmitterPtr receiver10,
                                 VectorTransmitterPtr sender11, VectorTransmitterPtr receiver11, int sendDir,
                                 InterpolationProcessorPtr iprocessor);
    CoarseToFineBlock3DConnector(const CoarseToFineBlock3DConnector &)            = delete;
    CoarseToFineBlock3DConnector &operator=(const CoarseToFineBlock3DConnector &) = delete;
    ~CoarseToFineBlock3DConnector() override                                      = default;

    void sendTransmitterDataSize() override;
    void receiveTransmitterDataSize() override;

    void prepareForSend() override;
    void sendVectors() override;

    void prepareForReceive() override;
    void receiveVectors() override;

    bool isLocalConnector() override { return !this->isRemoteConnector(); }
    bool isRemoteConnector() override;
    SPtr<InterpolationProcessor> getInterpolationProcessor() const override { return iprocessor; }
    bool isInterpolationConnectorCF() override { return true; }
    bool isInterpolationConnectorFC() override { return false; }

protected:
    WPtr<Block3D> block;
    VectorTransmitterPtr sender00, receiver00, sender01, receiver01, sender10, receiver10, sender11, receiver11;
    InterpolationProcessorPtr iprocessor;

    //! The sub-links in the order 00, 01, 10, 11.
    VectorTransmitterPtr *senders[4]{ &sender00, &sender01, &sender10, &sender11 };
    VectorTransmitterPtr *receivers[4]{ &receiver00, &receiver01, &receiver10, &receiver11 };
};
