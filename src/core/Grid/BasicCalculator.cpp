#include "Grid/BasicCalculator.h"

#include <algorithm>
#include <exception>
#include <string>
#include <unordered_map>

#include "BoundaryConditions/BCProcessor.h"
#include "Connectors/Block3DConnector.h"
#include "Connectors/D3Q27ETFullDirectConnector.h"
#include "Connectors/LocalBlock3DConnector.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "Parallel/Communicator.h"
#include "Parallel/FailurePolicy.h"
#include "basics/utilities/UbLogger.h"
#include "basics/transmitter/TbTransmitterMpiPool.h"
#include "basics/utilities/UbScheduler.h"

BasicCalculator::BasicCalculator(SPtr<Grid3D> g, SPtr<UbScheduler> additionalGhostLayerUpdateScheduler,
                                 int numberOfTimeSteps)
    : Calculator(g, additionalGhostLayerUpdateScheduler, numberOfTimeSteps)
{
    sortBlocksByNeighbourhood();
    findFinestGhostReaders();
}

//! The processes that share blocks of the finest level must skip its exchanges alike.
void BasicCalculator::findFinestGhostReaders()
{
    if (minLevel == maxLevel) return;
    int local = 0;
    for (const SPtr<Block3D> &block : blocks[maxLevel]) {
        SPtr<BCProcessor> bcs = block->getKernel() ? block->getKernel()->getBCProcessor() : nullptr;
        if (bcs && bcs->hasPreCollisionAlgorithms()) local = 1;
    }
    // the fine sides of the interfaces with the next coarser level
    for (const auto *levels : { &localInterConns, &remoteInterConns })
        for (const SPtr<Block3DConnector> &c : (*levels)[maxLevel - 1])
            if (c->isInterpolationConnectorFC() && c->fillReadsGhostNodes()) local = 1;
    // every process holds all blocks with their ranks: all take the same branch
    std::vector<SPtr<Block3D>> finest;
    grid->getBlocks(maxLevel, finest);
    bool shared = false;
    int rank    = -1;
    for (const SPtr<Block3D> &block : finest) {
        if (!block) continue;
        if (rank < 0) rank = block->getRank();
        shared = shared || block->getRank() != rank;
    }
    if (shared) {
        std::vector<int> mine{ local }, all;
        Communicator::getInstance()->allGather(mine, all);
        local = std::find(all.begin(), all.end(), 1) != all.end() ? 1 : 0;
    }
    finestGhostReaders = local != 0;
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
                    if (startLevel < maxLevel)
                        exchangeBlockData(startLevel,
                                          finestGhostsRead(calcStep, substep == substeps) ? maxLevel : maxLevel - 1);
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

//! The exchange after the swap gives the ghost nodes the records that getDistribution reads. Of
//! the finest level, the next collision's exchange writes the same records again before its swap;
//! in between only the fine sides of the interfaces (where their cells reach the ghost layers), a
//! pre-collision rule or a co-processor at the end of the step could read them.
bool BasicCalculator::finestGhostsRead(int step, bool lastSubstep) const
{
    if (finestGhostReaders) return true;
    return lastSubstep && (ghostLayersReadAfter(step) || ghostLayersStoredAfter(step));
}

void BasicCalculator::calculateBlocks(int startLevel, int maxInitLevel, int calcStep)
{
    calculateBlocks(blocks, startLevel, maxInitLevel, calcStep);
}

void BasicCalculator::calculateBlocks(const std::vector<std::vector<SPtr<Block3D>>> &levelBlocks, int startLevel,
                                      int maxInitLevel, int calcStep)
{
    for (int level = startLevel; level <= maxInitLevel; level++)
        for (const SPtr<Block3D> &block : levelBlocks[level]) calculateBlock(*block, calcStep);
}

//! One block's collision; a failure ends the job with the block's text.
void BasicCalculator::calculateBlock(Block3D &block, int calcStep)
{
    try {
        block.getKernel()->calculate(calcStep);
    } catch (...) {
        Parallel::abortOnFailure(std::current_exception(), [&](const std::string &text) {
            UBLOG(logERROR, text);
            UBLOG(logERROR, block.toString() << " step = " << calcStep);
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
    const LocalCopies &copies = localCopies(startLevel, maxInitLevel);
    // the messages leave before the local copies of these blocks
    calculateBlocks(blocksWithRemoteNeighbours, startLevel, maxInitLevel, calcStep);
    startRemoteSends(startLevel, maxInitLevel);
    copyLocal(copies, 0, copies.withRemoteNeighbours);
    calculateBlocksAndCopy(copies, copies.withRemoteNeighbours, copies.order.size(), calcStep);
    copy(copies.last);
    completeRemoteExchange(startLevel, maxInitLevel);
}

//! A local connector writes its neighbour's ghost layer, which that neighbour's collision reads,
//! from its own block's values: it copies once both blocks have collided. Blocks collide in the
//! order of calculateBlocks over the blocks with remote neighbours, then over the others.
const BasicCalculator::LocalCopies &BasicCalculator::localCopies(int startLevel, int maxInitLevel)
{
    if (localCopiesByStartLevel.size() <= (std::size_t)startLevel) localCopiesByStartLevel.resize(startLevel + 1);
    LocalCopies &copies = localCopiesByStartLevel[startLevel];
    if (copies.maxLevel == maxInitLevel) return copies;

    copies = LocalCopies{};
    std::unordered_map<const Block3D *, std::size_t> position;
    for (const auto *levels : { &blocksWithRemoteNeighbours, &innerBlocks })
        for (int level = startLevel; level <= maxInitLevel; level++)
            for (const SPtr<Block3D> &block : (*levels)[level]) {
                position.emplace(block.get(), copies.order.size());
                copies.order.push_back(block.get());
            }
    // the first of the order: the blocks with remote neighbours
    for (int level = startLevel; level <= maxInitLevel; level++)
        copies.withRemoteNeighbours += blocksWithRemoteNeighbours[level].size();
    std::vector<std::vector<Block3DConnector *>> after(copies.order.size());
    std::vector<Block3DConnector *> last;
    for (int level = startLevel; level <= maxInitLevel; level++)
        for (const SPtr<Block3DConnector> &c : localConns[level]) {
            const auto *local        = dynamic_cast<const LocalBlock3DConnector *>(c.get());
            const SPtr<Block3D> from = local ? local->fromBlock() : SPtr<Block3D>();
            const SPtr<Block3D> to   = local ? local->toBlock() : SPtr<Block3D>();
            const auto f             = from ? position.find(from.get()) : position.end();
            const auto t             = to ? position.find(to.get()) : position.end();
            if (f == position.end() || t == position.end())
                last.push_back(c.get());
            else
                after[std::max(f->second, t->second)].push_back(c.get());
        }
    copies.after.clear();
    for (const auto &connectors : after) copies.after.push_back(pairUp(connectors));
    copies.last     = pairUp(last);
    copies.maxLevel = maxInitLevel;
    return copies;
}

//! Collides the blocks at positions first..end - 1 of copies.order, each followed by the local
//! copies that are then due.
void BasicCalculator::calculateBlocksAndCopy(const LocalCopies &copies, std::size_t first, std::size_t end,
                                             int calcStep)
{
    for (std::size_t i = first; i < end; ++i) {
        calculateBlock(*copies.order[i], calcStep);
        copyLocal(copies, i, i + 1);
    }
}

//! The local copies due after the blocks at positions first..end - 1.
void BasicCalculator::copyLocal(const LocalCopies &copies, std::size_t first, std::size_t end)
{
    for (std::size_t i = first; i < end; ++i) copy(copies.after[i]);
}

//! Copies of one list may run in any order: each reads only the values of its source block's
//! interior nodes and writes only those of its target's ghost nodes.
std::vector<BasicCalculator::LocalCopy> BasicCalculator::pairUp(const std::vector<Block3DConnector *> &connectors)
{
    std::vector<LocalCopy> copies;
    std::vector<bool> joined(connectors.size(), false);
    for (std::size_t i = 0; i < connectors.size(); ++i) {
        if (joined[i]) continue;
        LocalCopy c{ connectors[i] };
        auto *there = dynamic_cast<D3Q27ETFullDirectConnector *>(connectors[i]);
        for (std::size_t j = i + 1; there && j < connectors.size() && !c.back; ++j) {
            auto *back = joined[j] ? nullptr : dynamic_cast<D3Q27ETFullDirectConnector *>(connectors[j]);
            if (!back || !there->pairsWith(*back)) continue;
            joined[j] = true;
            c.there   = there;
            c.back    = back;
        }
        copies.push_back(c);
    }
    return copies;
}

void BasicCalculator::copy(const std::vector<LocalCopy> &copies)
{
    for (const LocalCopy &c : copies) {
        if (c.back) {
            c.there->sendVectorsWith(*c.back);
            continue;
        }
        c.connector->fillSendVectors();
        c.connector->sendVectors();
    }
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
