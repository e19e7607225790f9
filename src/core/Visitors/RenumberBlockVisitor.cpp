/*
 * Numbers blocks in visiting order; all instances share the counter, so a second traversal
 * continues after the last ID.
 */
#include "Visitors/RenumberBlockVisitor.h"

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"

int RenumberBlockVisitor::counter = 0;

RenumberBlockVisitor::RenumberBlockVisitor() : Block3DVisitor(0, Grid3D::MAXLEVEL) {}

void RenumberBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    block->setGlobalID(counter);
    grid->getBlockIDs().insert(std::make_pair(counter, block));
    counter++;
}
