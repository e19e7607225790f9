/*
 * Holds a block's boundary rules in two lists and runs them around the collision. Pre-collision
 * rules are called one by one, while post-collision rules go through postPass, which works from a
 * flattened copy of its list. Changes of the post-collision list or the node array here therefore
 * also invalidate that copy.
 */
#include "BoundaryConditions/BCProcessor.h"

#include "BoundaryConditions/BCAlgorithm.h"
#include "BoundaryConditions/BCArray3D.h"
#include "Data/DataSet3D.h"
#include "Data/EsoTwist3D.h"
#include "LBM/ILBMKernel.h"
#include "basics/utilities/UbException.h"

BCProcessor::BCProcessor() = default;

BCProcessor::BCProcessor(SPtr<ILBMKernel> kernel)
{
    if (!kernel || !kernel->getDataSet()) throw UbException(UB_EXARGS, "kernel without data set");
    SPtr<EsoTwist3D> distributions =
        std::dynamic_pointer_cast<EsoTwist3D>(kernel->getDataSet()->getDistributionArray());
    // The cast yields null both for another distribution type and for no distributions, so this
    // one test covers the two cases.
    if (!distributions) throw UbException(UB_EXARGS, "the kernel's distributions are not an EsoTwist3D");
    bcArray = std::make_shared<BCArray3D>(distributions->getNX1(), distributions->getNX2(), distributions->getNX3(),
                                          BCArray3D::FLUID);
}

BCProcessor::~BCProcessor() = default;

SPtr<BCArray3D> BCProcessor::getBCArray() { return bcArray; }

void BCProcessor::setBCArray(SPtr<BCArray3D> bcarray)
{
    bcArray = bcarray;
    postPass.invalidate();
}

SPtr<BCProcessor> BCProcessor::clone(SPtr<ILBMKernel> kernel) { return std::make_shared<BCProcessor>(kernel); }

void BCProcessor::addBC(SPtr<BCAlgorithm> bc)
{
    if (bc->isPreCollision())
        preBC.push_back(bc);
    else
        postBC.push_back(bc);
    // Without this a rule added after the first pass would be missing from the flattened list.
    postPass.invalidate();
}

void BCProcessor::applyPreCollisionBC()
{
    for (const SPtr<BCAlgorithm> &bc : preBC) bc->applyBC();
}

void BCProcessor::applyPostCollisionBC() { postPass.run(postBC); }

void BCProcessor::clearBC()
{
    preBC.clear();
    postBC.clear();
    // The pass holds plain pointers to the rules just released and must not run from them again.
    postPass.invalidate();
}
