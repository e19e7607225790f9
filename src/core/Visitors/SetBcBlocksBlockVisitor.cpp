/*
 * Passes a block on to the interactor when its rank equals the grid's rank and it is active; no
 * geometry is tested here.
 */
#include "Visitors/SetBcBlocksBlockVisitor.h"

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Interactors/Interactor3D.h"

SetBcBlocksBlockVisitor::SetBcBlocksBlockVisitor(SPtr<Interactor3D> i3d)
    : Block3DVisitor(0, Grid3D::MAXLEVEL), interactor(i3d)
{}

SetBcBlocksBlockVisitor::~SetBcBlocksBlockVisitor() = default;

void SetBcBlocksBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    if (block->getRank() == grid->getRank() && block->isActive()) interactor->setBCBlock(block);
}
