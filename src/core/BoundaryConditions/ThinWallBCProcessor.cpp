/*
 * Runs the post-collision boundaries of a block in two sweeps, so that thin-wall values are
 * computed in the first and written in the second.
 */
#include "BoundaryConditions/ThinWallBCProcessor.h"

#include "BoundaryConditions/ThinWallNoSlipBCAlgorithm.h"

ThinWallBCProcessor::ThinWallBCProcessor() = default;

ThinWallBCProcessor::ThinWallBCProcessor(SPtr<ILBMKernel> kernel) : BCProcessor(kernel) {}

ThinWallBCProcessor::~ThinWallBCProcessor() = default;

SPtr<BCProcessor> ThinWallBCProcessor::clone(SPtr<ILBMKernel> kernel)
{
    return std::make_shared<ThinWallBCProcessor>(kernel);
}

void ThinWallBCProcessor::applyPostCollisionBC()
{
    BCProcessor::applyPostCollisionBC();
    // types are unique, so type 6 is a thin-wall algorithm
    for (const SPtr<BCAlgorithm> &bc : postBC) {
        if (bc->getType() != ThinWallNoSlipBCAlgorithm::TYPE) continue;
        ThinWallNoSlipBCAlgorithm &thinWall = static_cast<ThinWallNoSlipBCAlgorithm &>(*bc);
        // The results of the base class sweep are still stored in the algorithm and are now
        // written.
        thinWall.setPass(2);
        thinWall.applyBC();
        // Back to computing; otherwise the next step's first sweep would write old values.
        thinWall.setPass(1);
    }
}
