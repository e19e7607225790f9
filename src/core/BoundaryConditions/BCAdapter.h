#pragma once

#include "PointerDefinitions.h"
#include "BoundaryConditions/BCAlgorithm.h"

class BoundaryConditions;
class D3Q27Interactor;

//! Fills the BoundaryConditions of the nodes an interactor finds and stamps
//! them with the type of the algorithm it carries.
class BCAdapter
{
public:
    BCAdapter()          = default;
    virtual ~BCAdapter() = default;

    //! option stored with every flag this adapter sets
    virtual short getSecondaryBcOption() { return secondaryBcOption; }
    virtual void setSecondaryBcOption(const short &val) { secondaryBcOption = val; }

    virtual void init(const D3Q27Interactor *const &interactor, const double &time)   = 0;
    virtual void update(const D3Q27Interactor *const &interactor, const double &time) = 0;

    virtual void adaptBC(const D3Q27Interactor &interactor, SPtr<BoundaryConditions> bc, const double &worldX1,
                         const double &worldX2, const double &worldX3, const double &time) = 0;
    //! fdirection points from the node into the object; q is the wall distance along it
    virtual void adaptBCForDirection(const D3Q27Interactor &interactor, SPtr<BoundaryConditions> bc,
                                     const double &worldX1, const double &worldX2, const double &worldX3,
                                     const double &q, const int &fdirection, const double &time) = 0;

    void attachAlgorithm(SPtr<BCAlgorithm> bcAlgorithm)
    {
        algorithm     = bcAlgorithm;
        algorithmType = bcAlgorithm->getType();
    }
    SPtr<BCAlgorithm> getAlgorithm() { return algorithm; }
    unsigned char getAlgorithmType() const { return algorithmType; }

    bool hasTimeDependence() const { return (flags & TIMEDEPENDENT) != 0; }
    bool isTimeDependent() const { return hasTimeDependence(); }

protected:
    static constexpr unsigned char TIMEDEPENDENT = 1;

    short secondaryBcOption{ 0 };
    unsigned char flags{ 0 };
    SPtr<BCAlgorithm> algorithm;
    unsigned char algorithmType{ 255 };
};
