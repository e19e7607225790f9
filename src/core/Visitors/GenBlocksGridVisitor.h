#pragma once

#include "Grid/Grid3DVisitor.h"
#include "PointerDefinitions.h"

class GbObject3D;
class Grid3D;

//! Places the grid's transformation at the minimum corner of a box object and
//! covers the object's bounding box with blocks of level 0.
class GenBlocksGridVisitor final : public Grid3DVisitor
{
public:
    explicit GenBlocksGridVisitor(SPtr<GbObject3D> boxObject);
    ~GenBlocksGridVisitor() override;

    void visit(SPtr<Grid3D> grid) override;

    //! Blocks the visitor places along an axis of the given box length: a box that ends at most
    //! one spacing past a block boundary gets no block for that rest.
    static int blocksAlongAxis(double length, double blockLength, double dx);

private:
    void genBlocks(SPtr<Grid3D> grid);
    void fillExtentWithBlocks(SPtr<Grid3D> grid);

    int minInd1{ 0 }, minInd2{ 0 }, minInd3{ 0 };
    //! exclusive upper bounds after genBlocks
    int maxInd1{ 0 }, maxInd2{ 0 }, maxInd3{ 0 };
    SPtr<GbObject3D> boxObject;
};
