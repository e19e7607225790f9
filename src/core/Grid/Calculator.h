#pragma once

#include <vector>

#include "PointerDefinitions.h"

class Grid3D;
class UbScheduler;
class Block3D;
class Block3DConnector;
class CoProcessor;

//! Driver of the time loop: takes the process's active blocks and their
//! connector lists per level from the grid once, initialises the connectors
//! and calls the co-processors after every step.
class Calculator
{
public:
    Calculator(SPtr<Grid3D> grid, SPtr<UbScheduler> additionalGhostLayerUpdateScheduler, int numberOfTimeSteps);
    virtual ~Calculator();

    virtual void calculate() = 0;

    void addCoProcessor(SPtr<CoProcessor> coProcessor);
    void coProcess(double step);

    void deleteBlocks();
    void deleteConnectors();
    void deleteConnectors(std::vector<std::vector<SPtr<Block3DConnector>>> &conns);

    //! init, then sendTransmitterDataSize, then receiveTransmitterDataSize over the whole list
    void initConnectors(std::vector<SPtr<Block3DConnector>> &connectors);

protected:
    // called by the constructor, in this order
    virtual void initLocalConnectors();
    virtual void initRemoteConnectors();

    int minLevel, maxLevel;
    int startTimeStep;
    int lastTimeStep;
    std::vector<std::vector<SPtr<Block3DConnector>>> localConns;
    std::vector<std::vector<SPtr<Block3DConnector>>> remoteConns;

    bool refinement;
    SPtr<Grid3D> grid;
    SPtr<UbScheduler> ghostLayerScheduler;
    std::vector<std::vector<SPtr<Block3D>>> blocks;

    // level L < maxLevel: interpolation connectors between L and L + 1
    std::vector<std::vector<SPtr<Block3DConnector>>> localInterConns;
    std::vector<std::vector<SPtr<Block3DConnector>>> remoteInterConns;

    std::vector<SPtr<CoProcessor>> coProcessors;
};
