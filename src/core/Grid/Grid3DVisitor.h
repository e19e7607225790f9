#pragma once

#include "PointerDefinitions.h"

class Grid3D;

//! Work applied once to the whole grid.
class Grid3DVisitor
{
public:
    Grid3DVisitor()          = default;
    virtual ~Grid3DVisitor() = default;

    virtual void visit(SPtr<Grid3D> grid) = 0;
};
