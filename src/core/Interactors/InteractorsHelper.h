#pragma once

#include <vector>

#include "PointerDefinitions.h"

class Block3D;
class Grid3D;
class Grid3DVisitor;
class Interactor3D;

//! Runs interactors over the grid: partitions it, deletes the solid blocks on
//! every process, partitions again (the blocks weighed by their work, when the solid ones are
//! deleted) and selects the boundary blocks; setBC then initialises the interactors.
class InteractorsHelper final
{
public:
    InteractorsHelper(SPtr<Grid3D> grid, SPtr<Grid3DVisitor> visitor, bool deleteBlocks = true);
    ~InteractorsHelper();

    void addInteractor(SPtr<Interactor3D> interactor);
    //! collective when solid blocks are deleted
    void selectBlocks();
    void setBC();
    void sendDomainDecompositionVisitor() const;

    void deleteSolidBlocks();
    void setBcBlocks();
    //! collective: every process removes the solid blocks of all processes
    void updateGrid();

    //! Estimated work of a block: its fluid nodes, counted once more where they are boundary
    //! nodes (next to a solid node), which also carry a wall rule. Solid is what the solid and
    //! inverse-solid interactors' objects make solid.
    int blockWork(const SPtr<Block3D> &block) const;

private:
    std::vector<SPtr<Interactor3D>> interactors;
    SPtr<Grid3D> grid;
    std::vector<SPtr<Block3D>> solidBlocks;
    SPtr<Grid3DVisitor> visitor;
    bool deleteBlocks;
};
