#pragma once

#include <string>

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"

//! Creates, under every fine neighbour one level finer, its parent block on
//! the coarse level when it does not exist: one layer of coarse blocks
//! overlaps the border of a refined region.
class OverlapBlockVisitor final : public Block3DVisitor
{
public:
    OverlapBlockVisitor(int levelDepth, bool includeNotActiveBlocks = false);

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

    std::string getSpecificDescription() const { return "Overlap:"; }

private:
    int levelDepth;
    bool includeNotActiveBlocks;
};
