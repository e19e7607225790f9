#pragma once

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"

class BCArray3D;
class Block3D;
class Grid3D;

//! Marks undefined the nodes on the sides where a block has interpolation
//! flags towards a neighbour of another level, and the nodes of a coarse block
//! under a fine region that no interpolation connector reads or writes.
class SetUndefinedNodesBlockVisitor final : public Block3DVisitor
{
public:
    //! twoTypeOfConnectorsCheck: a block with coarse-to-fine and fine-to-coarse flags is an error
    explicit SetUndefinedNodesBlockVisitor(bool twoTypeOfConnectorsCheck = true);
    ~SetUndefinedNodesBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

    //! every node of the inclusive index box
    void setNodesUndefined(int startix1, int endix1, int startix2, int endix2, int startix3, int endix3,
                           SPtr<BCArray3D> bcMatrix);

private:
    //! the box on the side of dir with the given depth per axis of the direction
    static void markSide(int dir, int depth, BCArray3D &bcArray);
    //! every node of a coarse-to-fine block outside the four layers of its linked sides
    static void markUnderFineRegion(const Block3D &block, BCArray3D &bcArray);

    bool twoTypeOfConnectorsCheck;
};
