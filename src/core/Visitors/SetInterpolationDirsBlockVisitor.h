#pragma once

#include <vector>

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"

//! Sets the fine-to-coarse flags of a fine block and the coarse-to-fine flags
//! of its super block in the directions where the fine block has no
//! same-level neighbour but the super block has one.
class SetInterpolationDirsBlockVisitor final : public Block3DVisitor
{
public:
    explicit SetInterpolationDirsBlockVisitor(std::vector<int> &dirs);

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

    void checkFlagDir(SPtr<Grid3D> grid, int dir1, int dir2, bool &flagDirection, int ix1, int ix2, int ix3, int level);
    void checkFlagDir(SPtr<Grid3D> grid, int dir1, int dir2, int dir3, bool &flagDirection, int ix1, int ix2, int ix3,
                      int level);

private:
    std::vector<int> dirs;
};
