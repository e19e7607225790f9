#pragma once

#include "Connectors/D3Q27ETSameLevelCopy.h"
#include "Connectors/RemoteBlock3DConnector.h"
#include "PointerDefinitions.h"

//! Same-level connector of a block that stores no distributions (void kernel) towards a
//! neighbour of another process: it sends the records that a D3Q27ETFullVectorConnector of
//! such a block would send, all of them the empty storage's 0, and drops what it receives.
class D3Q27ETVoidVectorConnector final : public RemoteBlock3DConnector
{
public:
    D3Q27ETVoidVectorConnector(SPtr<Block3D> voidBlock, VectorTransmitterPtr sendTransmitter,
                               VectorTransmitterPtr receiveTransmitter, int dir,
                               D3Q27ETSameLevelCopy::Values values = D3Q27ETSameLevelCopy::WholeNodes);

    //! Sizes the send vector (zeros); refuses a block that stores distributions.
    void init() override;
    //! The layout of the records is agreed as by a D3Q27ETFullVectorConnector.
    bool agreesOnRecordLayout() const override { return values == D3Q27ETSameLevelCopy::CrossingPopulations; }
    void sendRecordLayout() override;
    void receiveRecordLayout() override;
    //! Zeros for the values of the records that the exchange moves.
    void fillSendVectors() override;
    void distributeReceiveVectors() override {}
    void setExchangeRecords(D3Q27ETSameLevelCopy::Records exchanged) override;

private:
    void declareExchangeLengths();

    D3Q27ETSameLevelCopy::Values values;
    D3Q27ETSameLevelCopy::Records records{ D3Q27ETSameLevelCopy::Readers };
    bool ready{ false };
    D3Q27ETSameLevelCopy fill;
    D3Q27ETSameLevelCopy ghost;
};
