#pragma once

#include <vector>

#include "PointerDefinitions.h"
#include "basics/utilities/Vector3D.h"

class BoundaryConditions;
class Communicator;
class D3Q27Interactor;
class DistributionArray3D;

//! Force of the fluid on the walls of interactors by momentum exchange at their
//! boundary nodes (no-slip and velocity directions), level-weighted and summed on the root.
class ForceCalculator final
{
public:
    explicit ForceCalculator(SPtr<Communicator> comm);
    virtual ~ForceCalculator();

    //! collective: ends in a gather to the root
    void calculateForces(std::vector<SPtr<D3Q27Interactor>> interactors);
    //! contribution of one node; u is the wall velocity of the velocity directions
    Vector3D getForces(int x1, int x2, int x3, SPtr<DistributionArray3D> distributions, SPtr<BoundaryConditions> bc,
                       const Vector3D &boundaryVelocity) const;
    //! totals of all processes on the root; the others keep their own sums
    void gatherGlobalForces();
    //! meaningful on the root
    Vector3D getGlobalForces() const;

private:
    //! getForces over the links whose bit is set in links (bit d: the link along d, towards the wall)
    Vector3D getForces(int x1, int x2, int x3, SPtr<DistributionArray3D> distributions, SPtr<BoundaryConditions> bc,
                       const Vector3D &boundaryVelocity, unsigned links) const;

    SPtr<Communicator> comm;
    double forceX1{ 0.0 };
    double forceX2{ 0.0 };
    double forceX3{ 0.0 };
};
