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

protected:
    SPtr<Grid3D> grid;
    SPtr<UbScheduler> scheduler;
};
