#pragma once

#include "BoundaryConditions/BCProcessor.h"

//! Block processor for thin walls: after the post-collision list (thin-wall
//! algorithms only compute there) it lets every thin-wall algorithm write.
class ThinWallBCProcessor final : public BCProcessor
{
public:
    ThinWallBCProcessor();
    //! as the base: the node array sized like the kernel's distributions
    explicit ThinWallBCProcessor(SPtr<ILBMKernel> kernel);
    ~ThinWallBCProcessor() override;

    SPtr<BCProcessor> clone(SPtr<ILBMKernel> kernel) override;
    void applyPostCollisionBC() override;
};
