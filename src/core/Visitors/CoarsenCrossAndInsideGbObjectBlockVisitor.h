#pragma once

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"

class GbObject3D;

//! Merges the blocks of one level that lie inside or are cut by the object
//! into their parents.
class CoarsenCrossAndInsideGbObjectBlockVisitor final : public Block3DVisitor
{
public:
    CoarsenCrossAndInsideGbObjectBlockVisitor();
    CoarsenCrossAndInsideGbObjectBlockVisitor(SPtr<GbObject3D> geoObject, int level, int levelDepth);
    ~CoarsenCrossAndInsideGbObjectBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

private:
    SPtr<GbObject3D> geoObject;
    int levelDepth{ 0 };
};
