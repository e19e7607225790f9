#include "BoundaryConditions/ThinWallBCProcessor.h"

#include "BoundaryConditions/ThinWallNoSlipBCAlgorithm.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"

ThinWallBCProcessor::ThinWallBCProcessor() = default;

ThinWallBCProcessor::ThinWallBCProcessor(SPtr<LBMKernel> kernel) : BCProcessor(SPtr<ILBMKernel>(kernel)) {}

ThinWallBCProcessor::~ThinWallBCProcessor() = default;

SPtr<BCProcessor> ThinWallBCProcessor::clone(SPtr<ILBMKernel> kernel)
{
    SPtr<LBMKernel> lbmKernel = std::dynamic_pointer_cast<LBMKernel>(kernel);
    if (!lbmKernel) throw UbException(UB_EXARGS, "the kernel is not an LBMKernel");
    return std::make_shared<ThinWallBCProcessor>(lbmKernel);
}

void ThinWallBCProcessor::applyPostCollisionBC()
{
    BCProcessor::applyPostCollisionBC();
    // types are unique, so type 6 is a thin-wall algorithm
    for (const SPtr<BCAlgorithm> &bc : postBC) {
        if (bc->getType() != ThinWallNoSlipBCAlgorithm::TYPE) continue;
        ThinWallNoSlipBCAlgorithm &thinWall = static_cast<ThinWallNoSlipBCAlgorithm &>(*bc);
        thinWall.setPass(2);
        thinWall.applyBC();
        thinWall.setPass(1);
    }
}
