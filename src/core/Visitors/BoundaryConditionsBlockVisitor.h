#pragma once

#include <map>

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"

class BCAdapter;
class BCAlgorithm;
class Block3D;
class Grid3D;

//! Gives every boundary node of the blocks of this process its own clone of
//! the algorithm registered for the node's algorithm type.
class BoundaryConditionsBlockVisitor final : public Block3DVisitor
{
public:
    BoundaryConditionsBlockVisitor();
    ~BoundaryConditionsBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;
    //! the first registration of an algorithm type wins
    void addBC(SPtr<BCAdapter> bc);

private:
    std::map<unsigned char, SPtr<BCAlgorithm>> bcMap;
};
