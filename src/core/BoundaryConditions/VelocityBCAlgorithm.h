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
};
