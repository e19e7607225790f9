#pragma once

#include "PointerDefinitions.h"

class Communicator;
class D3Q27TriFaceMeshInteractor;
class Grid3D;

//! Refines a level-0 grid near the surface of a triangle mesh to one level,
//! with one pass each of level ratio, smoothing, overlap blocks and the face
//! and edge interpolation flags. Every process does the whole work on its own
//! copy of the grid, without communication.
class RefineAroundGbObjectHelper final
{
public:
    RefineAroundGbObjectHelper(SPtr<Grid3D> grid, int refineLevel, SPtr<D3Q27TriFaceMeshInteractor> objectIter,
                               double startDistance, double stopDistance, SPtr<Communicator> comm);
    virtual ~RefineAroundGbObjectHelper();

    void refine();

private:
    SPtr<Grid3D> grid;
    SPtr<D3Q27TriFaceMeshInteractor> objectIter;
    int refineLevel;
    double startDistance;
    double stopDistance;
    SPtr<Communicator> comm;
};
