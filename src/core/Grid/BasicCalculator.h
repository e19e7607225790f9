#pragma once

#include <vector>

#include "Grid/Calculator.h"

//! The multilevel time loop: per time step 2^(maxLevel - minLevel) substeps,
//! each advancing the levels from its start level to the finest one.
class BasicCalculator final : public Calculator
{
public:
    BasicCalculator(SPtr<Grid3D> grid, SPtr<UbScheduler> additionalGhostLayerUpdateScheduler, int numberOfTimeSteps);
    ~BasicCalculator() override;

    void calculate() override;

protected:
    void calculateBlocks(int startLevel, int maxInitLevel, int calcStep);
    void swapDistributions(int startLevel, int maxInitLevel);
    void exchangeBlockData(int startLevel, int maxInitLevel);
    void connectorsPrepareLocal(std::vector<SPtr<Block3DConnector>> &connectors);
    void connectorsSendLocal(std::vector<SPtr<Block3DConnector>> &connectors);
    void connectorsReceiveLocal(std::vector<SPtr<Block3DConnector>> &connectors);
    void connectorsPrepareRemote(std::vector<SPtr<Block3DConnector>> &connectors);
    void connectorsSendRemote(std::vector<SPtr<Block3DConnector>> &connectors);
    void connectorsReceiveRemote(std::vector<SPtr<Block3DConnector>> &connectors);
    void interpolation(int startLevel, int maxInitLevel);
    void applyPreCollisionBC(int startLevel, int maxInitLevel);
    void applyPostCollisionBC(int startLevel, int maxInitLevel);
};
