#pragma once

#include <string>

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"

//! Records whether any block has a finer neighbour that is not exactly one
//! level finer; changes nothing.
class CheckRatioBlockVisitor final : public Block3DVisitor
{
public:
    CheckRatioBlockVisitor(int levelDepth, bool includeNotActiveBlocks = false);

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

    bool getState() const { return state; }
    void resetState() { state = true; }
    //! the last block at which a violation was seen; empty when there is none
    std::string getStateString() const;

private:
    int levelDepth;
    bool includeNotActiveBlocks;
    bool state{ true };
    SPtr<Block3D> falseBlock;
};
