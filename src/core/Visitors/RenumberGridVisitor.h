#pragma once

#include "Grid/Grid3DVisitor.h"
#include "PointerDefinitions.h"

class Communicator;

//! Numbers all blocks 0, 1, 2, ... by owning process, then level, then the
//! order of the level's map, and rebuilds the grid's ID map.
class RenumberGridVisitor final : public Grid3DVisitor
{
public:
    explicit RenumberGridVisitor(SPtr<Communicator> com);

    void visit(SPtr<Grid3D> grid) override;

private:
    SPtr<Communicator> comm;
};
