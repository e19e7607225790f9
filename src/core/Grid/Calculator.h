#pragma once

#include "Connectors/D3Q27ETSameLevelCopy.h"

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
    //! The set-up exchange, after the size exchange, in which the receiving ends of the connectors
    //! tell the senders which of their records travel whole.
    void agreeOnRecordLayouts(std::vector<SPtr<Block3DConnector>> &connectors);

protected:
    //! Refuses, naming the call to make, a set-up that would run without effect or on values
    //! nothing has set: interactors added to an InteractorsHelper whose blocks were not selected or
    //! whose records were not set, boundary records on this process without any algorithm, a
    //! block whose distributions were never initialised. Set-up time only; called by the
    //! constructor before the connectors when there are steps to run.
    void checkSetUp() const;
    // called by the constructor, in this order
    virtual void initLocalConnectors();
    virtual void initRemoteConnectors();

    //! Whether the ghost layers are read after step: the last step, a step of the additional
    //! ghost-layer update and a step after which a co-processor reads them (or stores them).
    bool ghostLayersReadAfter(int step) const;
    //! Whether a co-processor stores every place of the ghost layers after step (a checkpoint).
    bool ghostLayersStoredAfter(int step) const;
    //! The exchanges of step and of the step before a reading give the ghost layers all that their
    //! readers need (the two steps fill both of the swapped arrays), before a storing every place;
    //! the others move only what streaming reads.
    void chooseExchangeRecords(int step);
    //! the records that the same-level connectors of all levels move
    void setExchangeRecords(D3Q27ETSameLevelCopy::Records records);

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

private:
    D3Q27ETSameLevelCopy::Records exchangeRecords{ D3Q27ETSameLevelCopy::Readers };
};
