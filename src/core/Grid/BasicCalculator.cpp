#include "Grid/BasicCalculator.h"

#include <cstdlib>
#include <exception>
#include <string>

#include "BoundaryConditions/BCProcessor.h"
#include "Connectors/Block3DConnector.h"
#include "Grid/Block3D.h"
#include "LBM/LBMKernel.h"
#include "Parallel/Communicator.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"

namespace
{
//! Ends the whole job with status 1: through the communicator's abort when one
//! exists, so that no other process waits for this one.
[[noreturn]] void endRun()
{
    SPtr<Communicator> comm;
    try {
        comm = Communicator::getInstance();
    } catch (...) {
    }
    if (comm) comm->abort(1);
    std::exit(1);
}
} // namespace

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
    } catch (std::exception &e) {
        UBLOG(logERROR, e.what());
        UBLOG(logERROR, " step = " << calcStep);
        endRun();
    } catch (std::string &s) {
        UBLOG(logERROR, s);
        endRun();
    } catch (...) {
        UBLOG(logERROR, "unknown exception");
        endRun();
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
    } catch (std::exception &e) {
        UBLOG(logERROR, e.what());
        UBLOG(logERROR, current->toString() << " step = " << calcStep);
        endRun();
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
    try {
        for (const SPtr<Block3DConnector> &c : connectors) {
            c->prepareForReceive();
            c->prepareForSend();
        }
    } catch (std::exception &e) {
        UBLOG(logERROR, e.what());
        endRun();
    }
}

void BasicCalculator::connectorsSendLocal(std::vector<SPtr<Block3DConnector>> &connectors)
{
    try {
        for (const SPtr<Block3DConnector> &c : connectors) {
            c->fillSendVectors();
            c->sendVectors();
        }
    } catch (std::exception &e) {
        UBLOG(logERROR, e.what());
        endRun();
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
    try {
        for (int level = startLevel; level <= maxInitLevel; level++)
            for (const SPtr<Block3D> &block : blocks[level])
                block->getKernel()->getBCProcessor()->applyPreCollisionBC();
    } catch (std::exception &e) {
        UBLOG(logERROR, e.what());
        endRun();
    } catch (std::string &s) {
        UBLOG(logERROR, s);
        endRun();
    } catch (...) {
        UBLOG(logERROR, "unknown exception");
        endRun();
    }
}

void BasicCalculator::applyPostCollisionBC(int startLevel, int maxInitLevel)
{
    try {
        for (int level = startLevel; level <= maxInitLevel; level++)
            for (const SPtr<Block3D> &block : blocks[level])
                block->getKernel()->getBCProcessor()->applyPostCollisionBC();
    } catch (std::exception &e) {
        UBLOG(logERROR, e.what());
        endRun();
    } catch (std::string &s) {
        UBLOG(logERROR, s);
        endRun();
    } catch (...) {
        UBLOG(logERROR, "unknown exception");
        endRun();
    }
}
