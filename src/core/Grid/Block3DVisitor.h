/*
 * Interface for work done block by block: a subclass implements visit, and the inclusive level
 * range, 0 to 25 unless set otherwise, says which blocks it is meant for.
 */
#pragma once

#include "PointerDefinitions.h"

class Block3D;
class Grid3D;

//! Work applied by the grid to every block of the levels startLevel..stopLevel.
class Block3DVisitor
{
public:
    Block3DVisitor() = default;
    Block3DVisitor(int start, int stop) : startLevel(start), stopLevel(stop) {}
    virtual ~Block3DVisitor() = default;

    virtual void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) = 0;

    int getStartLevel() const { return startLevel; }
    int getStopLevel() const { return stopLevel; }
    void setStartLevel(int level) { startLevel = level; }
    void setStopLevel(int level) { stopLevel = level; }

private:
    int startLevel{ 0 };
    int stopLevel{ 25 };
};
