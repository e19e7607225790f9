#pragma once

#include <vector>

#include "BoundaryConditions/BCPass.h"
#include "PointerDefinitions.h"

class BCArray3D;
class BCAlgorithm;
class ILBMKernel;

//! Boundary conditions of one block: its node array and the algorithms run
//! before and after the collision, in order of addition.
class BCProcessor
{
public:
    BCProcessor();
    //! creates a FLUID node array sized like the kernel's distributions
    explicit BCProcessor(SPtr<ILBMKernel> kernel);
    virtual ~BCProcessor();

    virtual SPtr<BCArray3D> getBCArray();
    virtual void setBCArray(SPtr<BCArray3D> bcarray);
    //! a new processor for the kernel; lists and array are not copied
    virtual SPtr<BCProcessor> clone(SPtr<ILBMKernel> kernel);

    void addBC(SPtr<BCAlgorithm> bc);
    void applyPreCollisionBC();
    //! overridable by processors that run further passes
    virtual void applyPostCollisionBC();
    void clearBC();
    //! whether any algorithm was added
    bool hasAlgorithms() const { return !preBC.empty() || !postBC.empty(); }
    bool hasPreCollisionAlgorithms() const { return !preBC.empty(); }

protected:
    std::vector<SPtr<BCAlgorithm>> preBC;
    std::vector<SPtr<BCAlgorithm>> postBC;
    SPtr<BCArray3D> bcArray;
    //! the post-collision list as the pass runs it
    BCPass postPass;
};
