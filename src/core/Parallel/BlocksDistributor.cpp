/*
 * Stores the shared pointers to the grid and the communicator.
 */
#include "Parallel/BlocksDistributor.h"

#include "Grid/Grid3D.h"
#include "Parallel/Communicator.h"

BlocksDistributor::BlocksDistributor(SPtr<Grid3D> g, SPtr<Communicator> c) : grid(g), comm(c) {}
