/*
 * Marks a boundary record as no-slip wall: adaptBCForDirection() enters the flag and wall distance
 * of one link, adaptBC() the algorithm type for the node.
 */
#include "BoundaryConditions/NoSlipBCAdapter.h"

#include "BoundaryConditions/BoundaryConditions.h"
#include "LBM/D3Q27System.h"

void NoSlipBCAdapter::adaptBCForDirection(const D3Q27Interactor & /*interactor*/, SPtr<BoundaryConditions> bc,
                                          const double & /*worldX1*/, const double & /*worldX2*/,
                                          const double & /*worldX3*/, const double &q, const int &fdirection,
                                          const double & /*time*/)
{
    // The flag goes under the opposite of fdirection, q under fdirection itself. The no-slip
    // algorithms rely on this pairing when they read q[invDir] for a flagged fdir.
    bc->setNoSlipBoundaryFlag(D3Q27System::INVDIR[fdirection], secondaryBcOption);
    bc->setQ((float)q, fdirection);
}

void NoSlipBCAdapter::adaptBC(const D3Q27Interactor & /*interactor*/, SPtr<BoundaryConditions> bc,
                              const double & /*worldX1*/, const double & /*worldX2*/, const double & /*worldX3*/,
                              const double & /*time*/)
{
    bc->setBcAlgorithmType(algorithmType);
}
