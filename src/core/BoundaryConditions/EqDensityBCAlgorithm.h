#pragma once

#include "BoundaryConditions/BCAlgorithm.h"

//! Density boundary: the entering populations become the equilibrium of the boundary density at the node's velocity.
class EqDensityBCAlgorithm final : public BCAlgorithm
{
public:
    EqDensityBCAlgorithm();
    ~EqDensityBCAlgorithm() override;

    SPtr<BCAlgorithm> clone() override;
    void applyBC() override;
};
