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
};
