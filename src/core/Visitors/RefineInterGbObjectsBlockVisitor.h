#pragma once

#include <vector>

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"

class GbObject3D;

//! Splits every block touched by an object of the first list that does not
//! lie wholly inside an object of the second list.
class RefineInterGbObjectsBlockVisitor final : public Block3DVisitor
{
public:
    RefineInterGbObjectsBlockVisitor();
    RefineInterGbObjectsBlockVisitor(SPtr<GbObject3D> includeGbObject3D, SPtr<GbObject3D> excludeGbObject3D,
                                     int startlevel, int stoplevel);
    RefineInterGbObjectsBlockVisitor(std::vector<SPtr<GbObject3D>> includeGbObjects3D,
                                     std::vector<SPtr<GbObject3D>> excludeGbObjects3D, int startlevel, int stoplevel);
    ~RefineInterGbObjectsBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

private:
    std::vector<SPtr<GbObject3D>> includeGbObjects3D;
    std::vector<SPtr<GbObject3D>> excludeGbObjects3D;
};
