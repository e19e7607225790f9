/*
 * Stores what the set-up hands to a boundary rule and picks the equilibrium functions that fit the
 * fluid model.
 */
#include "BoundaryConditions/BCAlgorithm.h"

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DistributionArray3D.h"
#include "basics/utilities/UbException.h"

// Starts incompressible, which replaces the null function pointers of the member initialisers
// before a rule can call them.
BCAlgorithm::BCAlgorithm() { setCompressible(false); }

BCAlgorithm::~BCAlgorithm() = default;

void BCAlgorithm::setNodeIndex(int ix1, int ix2, int ix3)
{
    x1 = ix1;
    x2 = ix2;
    x3 = ix3;
}

void BCAlgorithm::addDistributions(SPtr<DistributionArray3D> distArray)
{
    // The cast is done once here so that resolveNode can use the raw pointer at each node. An
    // empty pointer fails it too, and the throw comes before either member changes. The shared
    // pointer keeps the storage alive.
    D3Q27EsoTwist3DSplittedVector *split = dynamic_cast<D3Q27EsoTwist3DSplittedVector *>(distArray.get());
    if (!split) throw UbException(UB_EXARGS, "the boundary rules need the split esoteric-twist storage");
    distributions = distArray;
    storage       = split;
}

void BCAlgorithm::setBcPointer(SPtr<BoundaryConditions> bc) { bcPtr = bc; }

void BCAlgorithm::setCollFactor(double cf) { collFactor = cf; }

void BCAlgorithm::setCompressible(bool c)
{
    // Flag, functions and factor switch together, so a rule cannot mix the two models.
    compressible = c;
    if (c) {
        calcFeqsForDirFct  = &D3Q27System::getCompFeqForDirection;
        calcMacrosFct      = &D3Q27System::calcCompMacroscopicValues;
        calcFeqFct         = &D3Q27System::calcCompFeq;
        compressibleFactor = 1.0;
    } else {
        calcFeqsForDirFct  = &D3Q27System::getIncompFeqForDirection;
        calcMacrosFct      = &D3Q27System::calcIncompMacroscopicValues;
        calcFeqFct         = &D3Q27System::calcIncompFeq;
        compressibleFactor = 0.0;
    }
}

void BCAlgorithm::setBcArray(SPtr<BCArray3D> bcarray) { bcArray = bcarray; }

SPtr<BCArray3D> BCAlgorithm::getBcArray() { return bcArray; }
