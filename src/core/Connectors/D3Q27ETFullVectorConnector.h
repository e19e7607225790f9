#pragma once

#include "Connectors/D3Q27ETSameLevelCopy.h"
#include "Connectors/RemoteBlock3DConnector.h"
#include "PointerDefinitions.h"

class EsoTwist3D;

//! Same-level connector through a sender and a receiver transmitter: fills the send vector
//! from the block's outermost interior layer towards the send direction (one record a node: 27
//! values, or with CrossingPopulations those the neighbour reads, D3Q27ETSameLevelCopy) and
//! writes the received vector into the ghost layer on that side. Both ends use the same values.
class D3Q27ETFullVectorConnector final : public RemoteBlock3DConnector
{
public:
    D3Q27ETFullVectorConnector(SPtr<Block3D> ownBlock, VectorTransmitterPtr sendTransmitter,
                               VectorTransmitterPtr receiveTransmitter, int dir,
                               D3Q27ETSameLevelCopy::Values values = D3Q27ETSameLevelCopy::WholeNodes);

    //! Sizes the send vector; refuses the rest direction ("ZERO not allowed") and directions
    //! above it ("unknown sendDir"), a block without kernel and distributions of another layout.
    void init() override;

    //! With crossing populations the ghost nodes of this block decide which records of the
    //! neighbour's vector are whole: their marks travel to the neighbour, whose marks give the
    //! records this block sends. A mark other than 0 or 1 or a vector shorter than the marks
    //! throws UbException.
    bool agreesOnRecordLayout() const override { return values == D3Q27ETSameLevelCopy::CrossingPopulations; }
    void sendRecordLayout() override;
    void receiveRecordLayout() override;

    void fillSendVectors() override;
    void distributeReceiveVectors() override;
    //! Both ends of an exchange must move the same records. The transmitters move only the values
    //! of the records (a pool packs them); whole nodes move whole vectors except in streaming
    //! exchanges.
    void setExchangeRecords(D3Q27ETSameLevelCopy::Records exchanged) override;

    //! Copy one node record at element index and advance index by the record's length.
    void fillData(CbVector<LBMReal> &sdata, int &index, int x1, int x2, int x3);
    void distributeData(CbVector<LBMReal> &rdata, int &index, int x1, int x2, int x3);

private:
    void declareExchangeLengths();

    int maxX1{ 0 }, maxX2{ 0 }, maxX3{ 0 };
    D3Q27ETSameLevelCopy::Values values;
    D3Q27ETSameLevelCopy::Records records{ D3Q27ETSameLevelCopy::Readers };
    SPtr<EsoTwist3D> fDis;

    bool validDir{ false };
    // the records this block sends, and those it receives (filled by the neighbour for INVDIR)
    D3Q27ETSameLevelCopy fill;
    D3Q27ETSameLevelCopy ghost;
};
