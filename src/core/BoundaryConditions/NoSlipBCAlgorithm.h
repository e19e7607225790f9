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
};
