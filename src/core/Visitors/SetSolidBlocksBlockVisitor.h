#pragma once

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"

class Block3D;
class Grid3D;
class Interactor3D;

//! Lets an interactor switch off and record the active blocks of this process
//! that lie wholly in its solid region.
class SetSolidBlocksBlockVisitor final : public Block3DVisitor
{
public:
    explicit SetSolidBlocksBlockVisitor(SPtr<Interactor3D> interactor);
    ~SetSolidBlocksBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

private:
    SPtr<Interactor3D> interactor;
};
