#pragma once

#include "BoundaryConditions/BCAlgorithm.h"

//! Non-equilibrium extrapolation at a density boundary.
class NonEqDensityBCAlgorithm final : public BCAlgorithm
{
public:
    NonEqDensityBCAlgorithm();
    ~NonEqDensityBCAlgorithm() override;

    SPtr<BCAlgorithm> clone() override;
    void applyBC() override;

    //! the face direction across which the rule writes: the first of E, W, N, S, T, B flagged in
    //! flags; the values go to the node x - c_face; -1: none is flagged and the rule writes nothing
    static int boundaryFace(long long flags)
    {
        using namespace D3Q27System;
        for (int d : { E, W, N, S, T, B })
            if (BoundaryConditions::isFlagSet(flags, d)) return d;
        return -1;
    }
    //! the value of the flagged direction d at that node: the node's value fd with its
    //! equilibrium feqNode replaced by feqBC, the equilibrium at the boundary density; the rule of
    //! applyBC and of the block's pass
    static LBMReal linkValue(LBMReal fd, LBMReal feqBC, LBMReal feqNode) { return feqBC + fd - feqNode; }
};
