#pragma once

#include <string>

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"

//! Splits every block with a neighbour more than the level ratio finer (expand
//! mode) or merges every block with a neighbour more than the ratio coarser.
class RatioBlockVisitor final : public Block3DVisitor
{
public:
    RatioBlockVisitor(int levelDepth, bool includeNotActiveBlocks = false);

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

    bool lookForExpand(SPtr<Grid3D> grid, const int &ix1, const int &ix2, const int &ix3, const int &level);
    bool lookForCollapse(SPtr<Grid3D> grid, const int &ix1, const int &ix2, const int &ix3, const int &level);

    void setExpandByAdaptation(bool expandBlocks);
    void setLevelRatio(int ratio);

    //! in expand mode the finer of the two levels, in collapse mode the coarser
    int getStartLevel() const;
    int getStopLevel() const;
    void setStartLevel(int level);
    void setStopLevel(int level);

    std::string getSpecificDescription() const { return "Ratio:"; }

private:
    //! whether the block counts as a neighbour
    bool counts(const SPtr<Block3D> &block) const;

    int maxLevelRatio{ 1 };
    bool expandBlocks{ true };
    int levelDepth;
    bool includeNotActiveBlocks;
};
