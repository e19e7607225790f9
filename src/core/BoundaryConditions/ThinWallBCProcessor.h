#pragma once

#include "BoundaryConditions/BCProcessor.h"

class LBMKernel;

//! Block processor for thin walls: after the post-collision list (thin-wall
//! algorithms only compute there) it lets every thin-wall algorithm write.
class ThinWallBCProcessor final : public BCProcessor
{
public:
    ThinWallBCProcessor();
    explicit ThinWallBCProcessor(SPtr<LBMKernel> kernel);
    ~ThinWallBCProcessor() override;

    SPtr<BCProcessor> clone(SPtr<ILBMKernel> kernel) override;
    void applyPostCollisionBC() override;
};
