#pragma once

#include <cstddef>

#include "Connectors/RemoteBlock3DConnector.h"
#include "LBM/D3Q27System.h"
#include "PointerDefinitions.h"

class EsoTwist3D;

//! Same-level connector through a sender and a receiver transmitter: fills the send vector
//! from the block's outermost interior layer towards the send direction (27 values a node
//! record) and writes the received vector into the ghost layer on that side.
class D3Q27ETFullVectorConnector final : public RemoteBlock3DConnector
{
public:
    D3Q27ETFullVectorConnector(SPtr<Block3D> ownBlock, VectorTransmitterPtr sendTransmitter,
                               VectorTransmitterPtr receiveTransmitter, int dir);

    //! Sizes the send vector; refuses the rest direction ("ZERO not allowed") and directions
    //! above it ("unknown sendDir"), a block without kernel and distributions of another layout.
    void init() override;

    void fillSendVectors() override;
    void distributeReceiveVectors() override;

    //! Copy one node record at element index and advance index by 27.
    void fillData(CbVector<LBMReal> &sdata, int &index, int x1, int x2, int x3);
    void distributeData(CbVector<LBMReal> &rdata, int &index, int x1, int x2, int x3);

private:
    void refreshArrays();

    int maxX1{ 0 }, maxX2{ 0 }, maxX3{ 0 };
    SPtr<EsoTwist3D> fDis;

    bool validDir{ false };
    int nInner{ 0 }, nOuter{ 0 };
    size_t fillStartL{ 0 }, fillStartZ{ 0 };
    size_t ghostStartL{ 0 }, ghostStartZ{ 0 };
    size_t innerL{ 0 }, outerL{ 0 }, innerZ{ 0 }, outerZ{ 0 };
    size_t strideL[3]{ 0, 0, 0 };
    size_t strideZ[3]{ 0, 0, 0 };
    size_t offLocal[13]{};
    size_t offNonLocal[13]{};

    LBMReal *localDistributions{ nullptr };
    LBMReal *nonLocalDistributions{ nullptr };
    LBMReal *zeroDistributions{ nullptr };
};
