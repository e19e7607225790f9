#pragma once

#include "BoundaryConditions/BCAlgorithm.h"

//! Slip wall: bounce-back with the wall moving at the node's velocity less its wall-normal
//! component; the node receives from the wall what it sends to it.
class SlipBCAlgorithm final : public BCAlgorithm
{
public:
    SlipBCAlgorithm();
    ~SlipBCAlgorithm() override;

    SPtr<BCAlgorithm> clone() override;
    void applyBC() override;

private:
    //! the flagged directions whose link ends at a node that flags the same link back: the link
    //! cuts a corner of the body, and both nodes leave it open (their rules would overwrite each
    //! other's values)
    void findSharedLinks(long long flags);
    bool isShared(int dir) const { return (sharedLinks >> dir) & 1LL; }

    long long sharedLinks{ 0 };
    long long sharedFor{ -1 };
};
