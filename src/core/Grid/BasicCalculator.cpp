#include "Grid/BasicCalculator.h"

#include <exception>
#include <string>

#include "BoundaryConditions/BCProcessor.h"
#include "Connectors/Block3DConnector.h"
#include "Grid/Block3D.h"
#include "LBM/LBMKernel.h"
#include "Parallel/FailurePolicy.h"
#include "basics/utilities/UbLogger.h"
#include "basics/transmitter/TbTransmitterMpiPool.h"
#include "basics/utilities/UbScheduler.h"

BasicCalculator::BasicCalculator(SPtr<Grid3D> g, SPtr<UbScheduler> additionalGhostLayerUpdateScheduler,
                                 int numberOfTimeSteps)
    : Calculator(g, additionalGhostLayerUpdateScheduler, numberOfTimeSteps)
{
    sortBlocksByNeighbourhood();
}

BasicCalculator::~BasicCalculator() = default;

void BasicCalculator::calculate()
{
    UBLOG(logDEBUG1, "OMPCalculator::calculate() - started");
    int calcStep = 0;
    try {
        const int substeps = 1 << (maxLevel - minLevel);
        for (calcStep = startTimeStep; calcStep <= lastTimeStep; calcStep++) {
            chooseExchangeRecords(calcStep);
            for (int substep = 1; substep <= substeps; substep++) {
                // start level: maxLevel minus the number of trailing zero bits of the substep
                int startLevel = maxLevel;
                for (int mask = 1; (substep & mask) == 0; mask <<= 1) startLevel--;

                applyPreCollisionBC(startLevel, maxLevel);
                calculateBlocksAndExchange(startLevel, maxLevel, calcStep);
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
    calculateBlocks(blocks, startLevel, maxInitLevel, calcStep);
}

void BasicCalculator::calculateBlocks(const std::vector<std::vector<SPtr<Block3D>>> &levelBlocks, int startLevel,
                                      int maxInitLevel, int calcStep)
{
    Block3D *current = nullptr;
    try {
        for (int level = startLevel; level <= maxInitLevel; level++) {
            for (const SPtr<Block3D> &block : levelBlocks[level]) {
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
    completeSends();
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
    completeSends();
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

void BasicCalculator::sortBlocksByNeighbourhood()
{
    blocksWithRemoteNeighbours.resize(blocks.size());
    innerBlocks.resize(blocks.size());
    std::vector<SPtr<Block3DConnector>> remote;
    for (size_t level = 0; level < blocks.size(); level++) {
        for (const SPtr<Block3D> &block : blocks[level]) {
            remote.clear();
            block->pushBackRemoteSameLevelConnectors(remote);
            (remote.empty() ? innerBlocks : blocksWithRemoteNeighbours)[level].push_back(block);
        }
    }
}

//! The collision and the same-level exchange of the levels startLevel..maxInitLevel. The blocks
//! of one process are independent within a collision, and every connector reads its block's
//! post-collision values and writes only a neighbour's ghost layer (or, receiving, its own):
//! the values are those of all collisions followed by the exchange.
void BasicCalculator::calculateBlocksAndExchange(int startLevel, int maxInitLevel, int calcStep)
{
    // the receive buffers are read only after completion: post them before any work
    for (int level = startLevel; level <= maxInitLevel; level++)
        for (const SPtr<Block3DConnector> &c : remoteConns[level]) c->prepareForReceive();
    calculateBlocks(blocksWithRemoteNeighbours, startLevel, maxInitLevel, calcStep);
    startRemoteSends(startLevel, maxInitLevel);
    calculateBlocks(innerBlocks, startLevel, maxInitLevel, calcStep);
    // a local connector writes its neighbour's ghost layer, which that neighbour's collision reads
    for (int level = startLevel; level <= maxInitLevel; level++) connectorsSendLocal(localConns[level]);
    completeRemoteExchange(startLevel, maxInitLevel);
}

//! Send vectors filled and on their way, for all levels at once.
void BasicCalculator::startRemoteSends(int startLevel, int maxInitLevel)
{
    for (int level = startLevel; level <= maxInitLevel; level++)
        for (const SPtr<Block3DConnector> &c : remoteConns[level]) c->prepareForSend();
    for (int level = startLevel; level <= maxInitLevel; level++) connectorsSendRemote(remoteConns[level]);
}

void BasicCalculator::completeRemoteExchange(int startLevel, int maxInitLevel)
{
    for (int level = startLevel; level <= maxInitLevel; level++) connectorsReceiveRemote(remoteConns[level]);
    completeSends();
}

void BasicCalculator::completeSends() { TbCbVectorMpiPool<double>::completeSends(); }
