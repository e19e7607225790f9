#pragma once

#include "PointerDefinitions.h"

class Grid3D;
class UbScheduler;

//! An action run by the calculator after every time step.
class CoProcessor
{
public:
    CoProcessor();
    CoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s);
    virtual ~CoProcessor();

    //! Called after every time step; decides with its schedule whether to act.
    virtual void process(double step) = 0;

    //! Whether process(step) may read the ghost layers of the blocks, or store them: the calculator
    //! then gives the exchanges before it all that the readers of the ghost layers need. Asked
    //! before the steps, without changing the schedule; true unless a co-processor knows better.
    virtual bool readsGhostLayersAt(double step);
    //! Whether process(step) stores every place of the ghost layers (a checkpoint, whose files
    //! then equal those of exchanges of whole nodes); false unless a co-processor says so.
    virtual bool storesGhostLayersAt(double /*step*/) { return false; }

protected:
    //! the schedule would be due at step (none: never); the schedule stays as it is
    bool dueAt(double step) const;

    SPtr<Grid3D> grid;
    SPtr<UbScheduler> scheduler;
};
