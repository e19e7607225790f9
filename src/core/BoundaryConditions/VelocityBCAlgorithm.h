#pragma once

#include "BoundaryConditions/BCAlgorithm.h"

//! Interpolated bounce-back with the wall velocity.
class VelocityBCAlgorithm final : public BCAlgorithm
{
public:
    VelocityBCAlgorithm();
    ~VelocityBCAlgorithm() override;

    SPtr<BCAlgorithm> clone() override;
    void applyBC() override;

    //! the factor of the wall velocity in the wall term: 1 + rho compressible, 1 otherwise
    static LBMReal densityFactor(LBMReal rho, double compressibleFactor) { return 1.0 + rho * compressibleFactor; }
    //! the population returning to the node along invDir from the wall at q moving with velocity
    //! (along invDir) on the flagged link along fdir (see BCAlgorithm::bounceBack): fInv, fDir the
    //! node's post-collision values, behind() the value of invDir one link behind; the rule of
    //! applyBC and of the block's pass
    template <class Behind>
    static LBMReal linkValue(bool plain, LBMReal fInv, LBMReal fDir, Behind &&behind, LBMReal q, LBMReal velocity,
                             LBMReal densityFactor)
    {
        return bounceBackLink(plain, fInv, fDir, behind, q, velocity * densityFactor);
    }
};
