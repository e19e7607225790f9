#pragma once

#include "BoundaryConditions/BCAlgorithm.h"

//! Slip wall: bounce-back with the wall-normal velocity component removed.
class SlipBCAlgorithm final : public BCAlgorithm
{
public:
    SlipBCAlgorithm();
    ~SlipBCAlgorithm() override;

    SPtr<BCAlgorithm> clone() override;
    void applyBC() override;
};
