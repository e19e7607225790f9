#pragma once

#include "BoundaryConditions/BCAlgorithm.h"

//! Outflow before collision: the populations entering from the boundary side blend with those of the inward neighbour,
//! so waves leave.
class NonReflectingOutflowBCAlgorithm final : public BCAlgorithm
{
public:
    NonReflectingOutflowBCAlgorithm();
    ~NonReflectingOutflowBCAlgorithm() override;

    SPtr<BCAlgorithm> clone() override;
    void applyBC() override;
};
