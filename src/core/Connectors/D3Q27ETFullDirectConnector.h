#pragma once

#include "Connectors/D3Q27ETSameLevelCopy.h"
#include "Connectors/LocalBlock3DConnector.h"
#include "PointerDefinitions.h"

class EsoTwist3D;

//! Copies the distributions of the sending block's outermost interior layer towards the send
//! direction straight into the ghost layer of a neighbour of the same level and process: all 27
//! of a node, or with CrossingPopulations only those the neighbour reads (D3Q27ETSameLevelCopy).
class D3Q27ETFullDirectConnector final : public LocalBlock3DConnector
{
public:
    D3Q27ETFullDirectConnector(SPtr<Block3D> fromBlock, SPtr<Block3D> toBlock, int dir,
                               D3Q27ETSameLevelCopy::Values values = D3Q27ETSameLevelCopy::WholeNodes);

    //! Throws UbException (with the block's text) for a block without kernel or distributions
    //! of another layout, and for blocks of unequal extents.
    void init() override;
    void sendVectors() override;
    void setExchangeRecords(D3Q27ETSameLevelCopy::Records exchanged) override { records = exchanged; }

    //! True when back copies the other way between the same two blocks (the opposite direction)
    //! along the same rows, so that sendVectorsWith can run both.
    bool pairsWith(const D3Q27ETFullDirectConnector &back) const;
    //! sendVectors of this connector and of back (pairsWith true) in one walk over the rows: the
    //! two read and write the same lines of both blocks.
    void sendVectorsWith(D3Q27ETFullDirectConnector &back);

    //! Copies the travelling distributions of one node (source in from, target in to).
    void exchangeData(int x1From, int x2From, int x3From, int x1To, int x2To, int x3To);

private:
    int maxX1{ 0 }, maxX2{ 0 }, maxX3{ 0 };
    D3Q27ETSameLevelCopy::Values values;
    D3Q27ETSameLevelCopy::Records records{ D3Q27ETSameLevelCopy::Readers };

    SPtr<EsoTwist3D> fFrom;
    SPtr<EsoTwist3D> fTo;

    // set by init
    bool validDir{ false };
    D3Q27ETSameLevelCopy copy;
};
