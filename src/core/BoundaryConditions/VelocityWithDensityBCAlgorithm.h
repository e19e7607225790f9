#pragma once

#include "BoundaryConditions/BCAlgorithm.h"

//! Wall velocity towards every solid neighbour, with the node's own density.
class VelocityWithDensityBCAlgorithm final : public BCAlgorithm
{
public:
    VelocityWithDensityBCAlgorithm();
    ~VelocityWithDensityBCAlgorithm() override;

    SPtr<BCAlgorithm> clone() override;
    void applyBC() override;
};
