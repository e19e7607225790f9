#pragma once

#include <map>

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"

class BCAdapter;
class BCAlgorithm;
class Block3D;
class Grid3D;

//! Gives every boundary node of the blocks of this process its own clone of
//! the algorithm registered for the node's algorithm type, and where the node's links also cut a
//! boundary of another kind (no-slip, slip, velocity, density: the record's flag words), a clone of
//! the first algorithm registered for that kind, which treats those links.
class BoundaryConditionsBlockVisitor final : public Block3DVisitor
{
public:
    BoundaryConditionsBlockVisitor();
    ~BoundaryConditionsBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;
    //! the first registration of an algorithm type wins, and of a kind of boundary
    void addBC(SPtr<BCAdapter> bc);

    //! the kinds of boundary in the order of the record's flag words
    enum Kind { NO_SLIP, SLIP, VELOCITY, DENSITY, KINDS };
    //! the kind whose flag word the algorithm of a type reads; KINDS for others (an algorithm that
    //! treats the links to every solid neighbour, or a type unknown here)
    static int kindOf(unsigned char algorithmType);

private:
    std::map<unsigned char, SPtr<BCAlgorithm>> bcMap;
    SPtr<BCAlgorithm> kindMap[KINDS];
};
