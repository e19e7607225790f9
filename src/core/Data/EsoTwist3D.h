#pragma once

#include "Data/DistributionArray3D.h"

//! Distribution storage in the esoteric-twist layout.
class EsoTwist3D : public DistributionArray3D
{
public:
    EsoTwist3D()           = default;
    ~EsoTwist3D() override = default;
};
