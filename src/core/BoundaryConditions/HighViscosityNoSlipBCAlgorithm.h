#pragma once

#include "BoundaryConditions/BCAlgorithm.h"

//! No-slip wall applied before collision from the non-equilibrium parts of the node.
class HighViscosityNoSlipBCAlgorithm final : public BCAlgorithm
{
public:
    HighViscosityNoSlipBCAlgorithm();
    ~HighViscosityNoSlipBCAlgorithm() override;

    SPtr<BCAlgorithm> clone() override;
    void applyBC() override;
};
