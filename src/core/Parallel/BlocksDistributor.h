#pragma once

#include "PointerDefinitions.h"

class Communicator;
class Grid3D;

//! Keeps a grid and a communicator together for the distribution of blocks.
class BlocksDistributor
{
public:
    BlocksDistributor(SPtr<Grid3D> grid, SPtr<Communicator> comm);

protected:
    SPtr<Grid3D> grid;
    SPtr<Communicator> comm;
};
