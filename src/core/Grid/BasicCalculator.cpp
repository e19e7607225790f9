#include "Grid/BasicCalculator.h"

#include <exception>
#include <string>

#include "BoundaryConditions/BCProcessor.h"
#include "Connectors/Block3DConnector.h"
#include "Grid/Block3D.h"
#include "LBM/LBMKernel.h"
#include "Parallel/FailurePolicy.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"

BasicCalculator::BasicCalculator(SPtr<Grid3D> g, SPtr<UbScheduler> additionalGhostLayerUpdateScheduler,
                                 int numberOfTimeSteps)
    : Calculator(g, additionalGhostLayerUpdateScheduler, numberOfTimeSteps)
{
}

BasicCalculator::~BasicCalculator() = default;

void BasicCalculator::calculate()
{
    UBLOG(logDEBUG1, "OMPCalculator::calculate() - started");
    int calcStep = 0;
    try {
        const int substeps = 1 << (maxLevel - minLevel);
        for (calcStep = startTimeStep; calcStep <= lastTimeStep; calcStep++) {
            for (int substep = 1; substep <= substeps; substep++) {
                // start level: maxLevel minus the number of trailing zero bits of the substep
                int startLevel = maxLevel;
                for (int mask = 1; (substep & mask) == 0; mask <<= 1) startLevel--;

                applyPreCollisionBC(startLevel, maxLevel);
                calculateBlocks(startLevel, maxLevel, calcStep);
                exchangeBlockData(startLevel, maxLevel);
                applyPostCollisionBC(startLevel, maxLevel);
                swapDistributions(startLevel, maxLevel);

                if (refinement) {
                    if (startLevel < maxLevel) exchangeBlockData(startLevel, maxLevel);
                    interpolation(startLevel, maxLevel);
                }
            }
            if (ghostLayerScheduler && ghostLayerScheduler->isDue((double)calcStep))
                exchangeBlockData(minLevel, maxLevel);
            coProcess((double)calcStep);
        }
    } catch (...) {
        Parallel::abortOnFailure(std::current_exception(), [&](const std::string &text) {
            UBLOG(logERROR, text);
            UBLOG(logERROR, " step = " << calcStep);
        });
    }
    UBLOG(logDEBUG1, "OMPCalculator::calculate() - stoped");
}

void BasicCalculator::calculateBlocks(int startLevel, int maxInitLevel, int calcStep)
{
    Block3D *current = nullptr;
    try {
        for (int level = startLevel; level <= maxInitLevel; level++) {
            for (const SPtr<Block3D> &block : blocks[level]) {
                current = block.get();
                block->getKernel()->calculate(calcStep);
            }
        }
    } catch (...) {
        Parallel::abortOnFailure(std::current_exception(), [&](const std::string &text) {
            UBLOG(logERROR, text);
            UBLOG(logERROR, current->toString() << " step = " << calcStep);
        });
    }
}

void BasicCalculator::exchangeBlockData(int startLevel, int maxInitLevel)
{
    for (int level = startLevel; level <= maxInitLevel; level++) {
        connectorsSendLocal(localConns[level]);

        connectorsPrepareRemote(remoteConns[level]);
        connectorsSendRemote(remoteConns[level]);
        connectorsReceiveRemote(remoteConns[level]);
    }
}

void BasicCalculator::swapDistributions(int startLevel, int maxInitLevel)
{
    for (int level = startLevel; level <= maxInitLevel; level++)
        for (const SPtr<Block3D> &block : blocks[level]) block->getKernel()->swapDistributions();
}

void BasicCalculator::connectorsPrepareLocal(std::vector<SPtr<Block3DConnector>> &connectors)
{
    for (const SPtr<Block3DConnector> &c : connectors) {
        c->prepareForReceive();
        c->prepareForSend();
    }
}

void BasicCalculator::connectorsSendLocal(std::vector<SPtr<Block3DConnector>> &connectors)
{
    for (const SPtr<Block3DConnector> &c : connectors) {
        c->fillSendVectors();
        c->sendVectors();
    }
}

void BasicCalculator::connectorsReceiveLocal(std::vector<SPtr<Block3DConnector>> &connectors)
{
    for (const SPtr<Block3DConnector> &c : connectors) {
        c->receiveVectors();
        c->distributeReceiveVectors();
    }
}

void BasicCalculator::connectorsPrepareRemote(std::vector<SPtr<Block3DConnector>> &connectors)
{
    for (const SPtr<Block3DConnector> &c : connectors) {
        c->prepareForReceive();
        c->prepareForSend();
    }
}

void BasicCalculator::connectorsSendRemote(std::vector<SPtr<Block3DConnector>> &connectors)
{
    for (const SPtr<Block3DConnector> &c : connectors) {
        c->fillSendVectors();
        c->sendVectors();
    }
}

void BasicCalculator::connectorsReceiveRemote(std::vector<SPtr<Block3DConnector>> &connectors)
{
    for (const SPtr<Block3DConnector> &c : connectors) {
        c->receiveVectors();
        c->distributeReceiveVectors();
    }
}

void BasicCalculator::interpolation(int startLevel, int maxInitLevel)
{
    for (int level = startLevel; level < maxInitLevel; level++) {
        connectorsPrepareLocal(localInterConns[level]);
        connectorsPrepareRemote(remoteInterConns[level]);
    }
    for (int level = startLevel; level < maxInitLevel; level++) {
        connectorsSendLocal(localInterConns[level]);
        connectorsSendRemote(remoteInterConns[level]);
    }
    for (int level = startLevel; level < maxInitLevel; level++) {
        connectorsReceiveLocal(localInterConns[level]);
        connectorsReceiveRemote(remoteInterConns[level]);
    }
}

void BasicCalculator::applyPreCollisionBC(int startLevel, int maxInitLevel)
{
    for (int level = startLevel; level <= maxInitLevel; level++)
        for (const SPtr<Block3D> &block : blocks[level]) block->getKernel()->getBCProcessor()->applyPreCollisionBC();
}

void BasicCalculator::applyPostCollisionBC(int startLevel, int maxInitLevel)
{
    for (int level = startLevel; level <= maxInitLevel; level++)
        for (const SPtr<Block3D> &block : blocks[level]) block->getKernel()->getBCProcessor()->applyPostCollisionBC();
}
