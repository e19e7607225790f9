#pragma once

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"

class Block3D;
class Grid3D;
class Interactor3D;

//! Lets an interactor record the active blocks of this process that may cut
//! its object.
class SetBcBlocksBlockVisitor final : public Block3DVisitor
{
public:
    explicit SetBcBlocksBlockVisitor(SPtr<Interactor3D> interactor);
    ~SetBcBlocksBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

private:
    SPtr<Interactor3D> interactor;
};
