#pragma once

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"

class Grid3D;
class Block3D;

//! Replaces the boundary density oldBoundaryDensity (exact match) by newBoundaryDensity
//! at every density boundary node of the active blocks of this process.
class ChangeBoundaryDensityBlockVisitor final : public Block3DVisitor
{
public:
    ChangeBoundaryDensityBlockVisitor(float oldBoundaryDensity, float newBoundaryDensity);
    ~ChangeBoundaryDensityBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

private:
    float oldBoundaryDensity;
    float newBoundaryDensity;
};
