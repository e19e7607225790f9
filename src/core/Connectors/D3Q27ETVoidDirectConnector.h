#pragma once

#include <vector>

#include "Connectors/D3Q27ETSameLevelCopy.h"
#include "Connectors/LocalBlock3DConnector.h"
#include "PointerDefinitions.h"

class EsoTwist3D;

//! Same-level connector from a block that stores no distributions (the void kernel's empty
//! storage, which reads 0 everywhere) to a computing block of this process: every exchange
//! writes the empty storage's values, the rest state at the reference density (zeros in the
//! deviation storage), into the records of the computing block's ghost layer on that side.
class D3Q27ETVoidDirectConnector final : public LocalBlock3DConnector
{
public:
    D3Q27ETVoidDirectConnector(SPtr<Block3D> voidBlock, SPtr<Block3D> toBlock, int dir,
                               D3Q27ETSameLevelCopy::Values values = D3Q27ETSameLevelCopy::WholeNodes);

    //! true when the block's kernel stores no distributions (void kernel); such a block sends
    //! its empty storage and receives nothing
    static bool storesNoDistributions(const SPtr<Block3D> &block);

    //! Refuses a source block that stores distributions and a target block that stores none or
    //! another layout.
    void init() override;
    void sendVectors() override;

private:
    D3Q27ETSameLevelCopy::Values values;
    SPtr<EsoTwist3D> fTo;
    D3Q27ETSameLevelCopy copy;
    std::vector<LBMReal> zeros;
};
