/*
 * Covers the bounding box of a geometric object with level-0 blocks. The transformation set in
 * visit has its origin at the box's minimum corner and one block's edge lengths as its units, and
 * it must be in place before genBlocks asks the grid for block indexes. genBlocks keeps the index
 * range in the minInd and maxInd members, fillExtentWithBlocks reads it from there, and the grid
 * then gets the upper bounds as its block counts.
 */
#include "Visitors/GenBlocksGridVisitor.h"

#include <cmath>

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "numerics/geometry3d/CoordinateTransformation3D.h"
#include "basics/utilities/UbException.h"
#include "numerics/geometry3d/GbObject3D.h"

GenBlocksGridVisitor::GenBlocksGridVisitor(SPtr<GbObject3D> box) : boxObject(box) {}

GenBlocksGridVisitor::~GenBlocksGridVisitor() = default;

void GenBlocksGridVisitor::visit(SPtr<Grid3D> grid)
{
    const double orgX1 = boxObject->getX1Minimum();
    const double orgX2 = boxObject->getX2Minimum();
    const double orgX3 = boxObject->getX3Minimum();

    const double dx = grid->getDeltaX(0);

    UbTupleInt3 blockNX = grid->getBlockNX();
    // The negated form !(dx > 0.0) also refuses a NaN spacing, which a test dx <= 0.0 would let
    // through.
    if (!(dx > 0.0) || val<1>(blockNX) < 1 || val<2>(blockNX) < 1 || val<3>(blockNX) < 1)
        throw UbException(UB_EXARGS, "the grid has no node spacing or no nodes per block: call grid->setDeltaX(dx) and "
                                     "grid->setBlockNX(nx1, nx2, nx3) before grid->accept(GenBlocksGridVisitor)");
    const double blockLentghX1 = (double)val<1>(blockNX) * dx;
    const double blockLentghX2 = (double)val<2>(blockNX) * dx;
    const double blockLentghX3 = (double)val<3>(blockNX) * dx;

    SPtr<CoordinateTransformation3D> trafo =
        std::make_shared<CoordinateTransformation3D>(orgX1, orgX2, orgX3, blockLentghX1, blockLentghX2, blockLentghX3);
    grid->setCoordinateTransformator(trafo);

    genBlocks(grid);
}

int GenBlocksGridVisitor::blocksAlongAxis(double length, double blockLength, double dx)
{
    int n = (int)(length / blockLength);
    // With blocks of length 0.5 and dx 0.1, a length of 1.05 leaves a rest of 0.05 and stays at 2
    // blocks, while 1.2 leaves 0.2 and gets a third.
    if (std::fabs(length - n * blockLength) > dx) n += 1;
    return n;
}

void GenBlocksGridVisitor::genBlocks(SPtr<Grid3D> grid)
{
    const double geoMaxX1 = boxObject->getX1Maximum();
    const double geoMaxX2 = boxObject->getX2Maximum();
    const double geoMaxX3 = boxObject->getX3Maximum();

    UbTupleInt3 minInd =
        grid->getBlockIndexes(boxObject->getX1Minimum(), boxObject->getX2Minimum(), boxObject->getX3Minimum());
    UbTupleInt3 maxInd = grid->getBlockIndexes(geoMaxX1, geoMaxX2, geoMaxX3);
    minInd1            = val<1>(minInd);
    minInd2            = val<2>(minInd);
    minInd3            = val<3>(minInd);
    maxInd1            = val<1>(maxInd);
    maxInd2            = val<2>(maxInd);
    maxInd3            = val<3>(maxInd);

    UbTupleDouble3 blockCoord = grid->getBlockWorldCoordinates(maxInd1, maxInd2, maxInd3, 0);
    const double dx           = grid->getDeltaX(0);

    // The index bounds are exclusive, so raising one by 1 is what includes the block that holds
    // the maximum corner. If the maximum lies within one spacing of that block's coordinate, the
    // block is left out.
    if (std::fabs(geoMaxX1 - val<1>(blockCoord)) > dx) maxInd1 += 1;
    if (std::fabs(geoMaxX2 - val<2>(blockCoord)) > dx) maxInd2 += 1;
    if (std::fabs(geoMaxX3 - val<3>(blockCoord)) > dx) maxInd3 += 1;

    fillExtentWithBlocks(grid);

    grid->setNX1(maxInd1);
    grid->setNX2(maxInd2);
    grid->setNX3(maxInd3);
}

void GenBlocksGridVisitor::fillExtentWithBlocks(SPtr<Grid3D> grid)
{
    for (int x3 = minInd3; x3 < maxInd3; x3++)
        for (int x2 = minInd2; x2 < maxInd2; x2++)
            for (int x1 = minInd1; x1 < maxInd1; x1++) grid->addBlock(std::make_shared<Block3D>(x1, x2, x3, 0));
}
