#pragma once

#include <vector>

#include "PointerDefinitions.h"

class Block3D;
class Grid3D;
class Grid3DVisitor;
class Interactor3D;

//! Runs interactors over the grid: partitions it, deletes the solid blocks on
//! every process, partitions again and selects the boundary blocks; setBC
//! then initialises the interactors.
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

private:
    std::vector<SPtr<Interactor3D>> interactors;
    SPtr<Grid3D> grid;
    std::vector<SPtr<Block3D>> solidBlocks;
    SPtr<Grid3DVisitor> visitor;
    bool deleteBlocks;
};
