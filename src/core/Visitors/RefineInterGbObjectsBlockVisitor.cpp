/*
 * Tests the world-coordinate box of each visited block against both object lists and has the grid
 * split the block if the tests allow it. The level range goes to the base class only; visit itself
 * does not check it.
 */
#include "Visitors/RefineInterGbObjectsBlockVisitor.h"

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "numerics/geometry3d/GbObject3D.h"

// Both lists stay empty, so visit would find nothing touched and split nothing.
RefineInterGbObjectsBlockVisitor::RefineInterGbObjectsBlockVisitor() : Block3DVisitor(-1, -1) {}

RefineInterGbObjectsBlockVisitor::RefineInterGbObjectsBlockVisitor(SPtr<GbObject3D> includeObject,
                                                                   SPtr<GbObject3D> excludeObject, int startlevel,
                                                                   int stoplevel)
    : Block3DVisitor(startlevel, stoplevel)
{
    // Both pointers are dereferenced in visit and must not be null; to exclude nothing, pass an
    // empty list to the other constructor.
    includeGbObjects3D.push_back(includeObject);
    excludeGbObjects3D.push_back(excludeObject);
}

RefineInterGbObjectsBlockVisitor::RefineInterGbObjectsBlockVisitor(std::vector<SPtr<GbObject3D>> includeObjects,
                                                                   std::vector<SPtr<GbObject3D>> excludeObjects,
                                                                   int startlevel, int stoplevel)
    : Block3DVisitor(startlevel, stoplevel), includeGbObjects3D(includeObjects), excludeGbObjects3D(excludeObjects)
{}

RefineInterGbObjectsBlockVisitor::~RefineInterGbObjectsBlockVisitor() = default;

void RefineInterGbObjectsBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    UbTupleDouble3 coords  = grid->getBlockWorldCoordinates(block);
    UbTupleDouble3 lengths = grid->getBlockLengths(block);
    const double x1a = val<1>(coords), x2a = val<2>(coords), x3a = val<3>(coords);
    const double x1b = x1a + val<1>(lengths), x2b = x2a + val<2>(lengths), x3b = x3a + val<3>(lengths);

    bool touched = false;
    for (const auto &object : includeGbObjects3D)
        if (object->isCellInsideOrCuttingGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b)) {
            touched = true;
            break;
        }

    // Exclusion wins over any number of touching objects. Each object is tested alone: a block
    // merely cut by one, or covered only by two together, is still split.
    for (const auto &object : excludeGbObjects3D)
        if (object->isCellInsideGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b)) return;

    if (!touched) return;

    grid->expandBlock(block->getX1(), block->getX2(), block->getX3(), block->getLevel());
}
