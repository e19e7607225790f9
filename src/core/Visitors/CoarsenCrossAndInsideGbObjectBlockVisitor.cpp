/*
 * Coarsens one level of the grid around a geometric object. The constructor sets the start and
 * stop level of the traversal to the same value; visit builds the box of a block, tests it against
 * the object and lets the grid collapse it on a hit.
 */
#include "Visitors/CoarsenCrossAndInsideGbObjectBlockVisitor.h"

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "numerics/geometry3d/GbObject3D.h"

CoarsenCrossAndInsideGbObjectBlockVisitor::CoarsenCrossAndInsideGbObjectBlockVisitor() : Block3DVisitor(-1, -1) {}

CoarsenCrossAndInsideGbObjectBlockVisitor::CoarsenCrossAndInsideGbObjectBlockVisitor(SPtr<GbObject3D> object, int level,
                                                                                     int depth)
    : Block3DVisitor(level, level), geoObject(object), levelDepth(depth)
{}

CoarsenCrossAndInsideGbObjectBlockVisitor::~CoarsenCrossAndInsideGbObjectBlockVisitor() = default;

void CoarsenCrossAndInsideGbObjectBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    const int level = block->getLevel();
    if (block->isNotActive() || level > getStopLevel()) return;

    // a sibling merged away by an earlier collapse of this traversal
    if (grid->getBlock(block->getX1(), block->getX2(), block->getX3(), level) != block) return;

    UbTupleDouble3 coords  = grid->getBlockWorldCoordinates(block);
    UbTupleDouble3 lengths = grid->getBlockLengths(block);
    const double x1a = val<1>(coords), x2a = val<2>(coords), x3a = val<3>(coords);
    // The upper corner is the origin plus the edge lengths: origin (2, 0, 0) with lengths 0.5
    // gives (2.5, 0.5, 0.5).
    const double x1b = x1a + val<1>(lengths), x2b = x2a + val<2>(lengths), x3b = x3a + val<3>(lengths);

    // The collapse changes the grid during the traversal, which is why the lookup above must come
    // first.
    if (geoObject->isCellInsideOrCuttingGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b))
        grid->collapseBlock(block->getX1(), block->getX2(), block->getX3(), level, levelDepth);
}
