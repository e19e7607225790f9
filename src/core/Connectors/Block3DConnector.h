#pragma once

#include "Connectors/D3Q27ETSameLevelCopy.h"
#include "PointerDefinitions.h"

class InterpolationProcessor;

//! Exchange of distributions across one face, edge or corner of a block.
//! Calling order per level: init, sendTransmitterDataSize, receiveTransmitterDataSize once;
//! per exchange prepareForReceive/prepareForSend, fillSendVectors/sendVectors,
//! receiveVectors/distributeReceiveVectors.
class Block3DConnector
{
public:
    Block3DConnector() = default;
    explicit Block3DConnector(const int &dir) : sendDir(dir) {}
    virtual ~Block3DConnector() = default;

    virtual void init() = 0;

    //! The interpolation processor of a coarse/fine connector; null for the others.
    virtual SPtr<InterpolationProcessor> getInterpolationProcessor() const { return nullptr; }

    virtual void sendTransmitterDataSize()    = 0;
    virtual void receiveTransmitterDataSize() = 0;

    virtual void prepareForSend()  = 0;
    virtual void fillSendVectors() = 0;
    virtual void sendVectors()     = 0;

    virtual void prepareForReceive()        = 0;
    virtual void receiveVectors()           = 0;
    virtual void distributeReceiveVectors() = 0;

    virtual bool isLocalConnector()           = 0;
    virtual bool isRemoteConnector()          = 0;
    virtual bool isInterpolationConnectorCF() = 0;
    virtual bool isInterpolationConnectorFC() = 0;

    virtual int getSendDir() const { return sendDir; }

    //! Whether fillSendVectors may read a node of its block's ghost layers (after init); true
    //! unless the connector knows better.
    virtual bool fillReadsGhostNodes() const { return true; }

    //! Same-level connectors that move crossing populations: the records of the exchanges from
    //! now on (D3Q27ETSameLevelCopy::Records): what the readers of the ghost layers need, only
    //! what streams into the neighbour, or every place. No effect on the other connectors.
    virtual void setExchangeRecords(D3Q27ETSameLevelCopy::Records /*records*/) {}

    //! Set-up exchange of the record layout, for connectors whose receiving end decides which
    //! nodes travel whole: after the size exchange and prepareForReceive/prepareForSend of a cycle,
    //! sendRecordLayout on every such connector, then receiveRecordLayout on every one; the
    //! exchanges from then on move the agreed records. No effect on the other connectors.
    virtual bool agreesOnRecordLayout() const { return false; }
    virtual void sendRecordLayout() {}
    virtual void receiveRecordLayout() {}

    //! Per-axis variants of the exchange steps; no connector gives them an effect.
    virtual void prepareForSendX1() {}
    virtual void prepareForSendX2() {}
    virtual void prepareForSendX3() {}

    virtual void sendVectorsX1() {}
    virtual void sendVectorsX2() {}
    virtual void sendVectorsX3() {}

    virtual void prepareForReceiveX1() {}
    virtual void prepareForReceiveX2() {}
    virtual void prepareForReceiveX3() {}

    virtual void receiveVectorsX1() {}
    virtual void receiveVectorsX2() {}
    virtual void receiveVectorsX3() {}

protected:
    int sendDir{ -1 };
};
