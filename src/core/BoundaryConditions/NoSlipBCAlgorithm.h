#pragma once

#include "BoundaryConditions/BCAlgorithm.h"

//! Interpolated bounce-back at no-slip walls.
class NoSlipBCAlgorithm final : public BCAlgorithm
{
public:
    NoSlipBCAlgorithm();
    ~NoSlipBCAlgorithm() override;

    SPtr<BCAlgorithm> clone() override;
    void applyBC() override;

    //! the population returning to the node along invDir from the wall at q on the flagged link
    //! along fdir (see BCAlgorithm::bounceBack): fInv, fDir the node's post-collision values,
    //! behind() the value of invDir one link behind; the rule of applyBC and of the block's pass
    template <class Behind>
    static LBMReal linkValue(bool plain, LBMReal fInv, LBMReal fDir, Behind &&behind, LBMReal q)
    {
        return bounceBackLink(plain, fInv, fDir, behind, q, 0.0);
    }
};
