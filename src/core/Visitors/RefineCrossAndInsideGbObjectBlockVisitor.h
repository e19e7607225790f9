#pragma once

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"

class GbObject3D;

//! Splits every active block inside or cut by the object, level after level,
//! until those blocks lie on the refine level.
class RefineCrossAndInsideGbObjectBlockVisitor final : public Block3DVisitor
{
public:
    RefineCrossAndInsideGbObjectBlockVisitor();
    RefineCrossAndInsideGbObjectBlockVisitor(SPtr<GbObject3D> geoObject, int refineLevel);
    ~RefineCrossAndInsideGbObjectBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

private:
    SPtr<GbObject3D> geoObject;
};
