#pragma once

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"

class Grid3D;
class Block3D;

//! Sets the relaxation rate of every active block of this process from the viscosity
//! nu of level 0: 1 / (3 nu 2^L + 0.5) on level L. A nu that is not positive and finite is
//! refused.
class ViscosityBlockVisitor final : public Block3DVisitor
{
public:
    explicit ViscosityBlockVisitor(double nu);
    ~ViscosityBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

private:
    double nu;
};
