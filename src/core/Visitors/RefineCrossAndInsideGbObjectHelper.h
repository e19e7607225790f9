#pragma once

#include <vector>

#include "PointerDefinitions.h"

class Communicator;
class GbObject3D;
class Grid3D;

//! Refines a level-0 grid around and inside geometric objects, each to its own
//! level: the root refines, enforces the level ratio and adds the overlap
//! blocks, then the block list is broadcast and every process sets the
//! interpolation flags. Collective over the communicator.
class RefineCrossAndInsideGbObjectHelper final
{
public:
    RefineCrossAndInsideGbObjectHelper(SPtr<Grid3D> grid, int maxRefineLevel, SPtr<Communicator> comm);
    virtual ~RefineCrossAndInsideGbObjectHelper();

    void addGbObject(SPtr<GbObject3D> object, int refineLevel);
    void refine();

private:
    SPtr<Grid3D> grid;
    std::vector<SPtr<GbObject3D>> objects;
    std::vector<int> levels;
    int maxRefineLevel;
    SPtr<Communicator> comm;
};
