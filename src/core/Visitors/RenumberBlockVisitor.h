#pragma once

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"

//! Gives each visited block the next value of a process-wide counter as its
//! global ID and enters it under that ID in the grid's ID map.
class RenumberBlockVisitor final : public Block3DVisitor
{
public:
    RenumberBlockVisitor();

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

    //! never reset by the class
    static int counter;
};
