#include "Grid/Calculator.h"

#include "Parallel/FailurePolicy.h"

#include "CoProcessors/CoProcessor.h"
#include "Connectors/Block3DConnector.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"

Calculator::Calculator(SPtr<Grid3D> g, SPtr<UbScheduler> additionalGhostLayerUpdateScheduler, int numberOfTimeSteps)
    : lastTimeStep(numberOfTimeSteps), grid(g), ghostLayerScheduler(additionalGhostLayerUpdateScheduler)
{
    startTimeStep = (int)grid->getTimeStep() + 1;
    minLevel      = grid->getCoarsestInitializedLevel();
    maxLevel      = grid->getFinestInitializedLevel();
    refinement    = maxLevel > 0;
    if (maxLevel < 0) throw UbException(UB_EXARGS, "grid has no blocks");

    blocks.resize(maxLevel + 1);
    localConns.resize(maxLevel + 1);
    remoteConns.resize(maxLevel + 1);
    localInterConns.resize(maxLevel);
    remoteInterConns.resize(maxLevel);

    const int gridRank = grid->getRank();
    for (int level = minLevel; level <= maxLevel; level++) {
        std::vector<SPtr<Block3D>> blockVector;
        grid->getBlocks(level, gridRank, true, blockVector);
        for (const SPtr<Block3D> &block : blockVector)
            if (block) blocks[block->getLevel()].push_back(block);
    }

    // A connector that fails here on one process would leave its peers waiting in the size
    // exchange: with several processes the error ends the whole job.
    try {
        initLocalConnectors();
        initRemoteConnectors();
    } catch (...) {
        Parallel::abortOnFailure(std::current_exception());
    }
}

Calculator::~Calculator() = default;

void Calculator::addCoProcessor(SPtr<CoProcessor> coProcessor) { coProcessors.push_back(coProcessor); }

void Calculator::coProcess(double step)
{
    for (const SPtr<CoProcessor> &coProcessor : coProcessors) coProcessor->process(step);
}

bool Calculator::ghostLayersReadAfter(int step) const
{
    if (step >= lastTimeStep) return true;
    if (ghostLayerScheduler && ghostLayerScheduler->wouldBeDue((double)step)) return true;
    for (const SPtr<CoProcessor> &coProcessor : coProcessors)
        if (coProcessor->readsGhostLayersAt((double)step)) return true;
    return false;
}

bool Calculator::ghostLayersStoredAfter(int step) const
{
    for (const SPtr<CoProcessor> &coProcessor : coProcessors)
        if (coProcessor->storesGhostLayersAt((double)step)) return true;
    return false;
}

void Calculator::chooseExchangeRecords(int step)
{
    if (ghostLayersStoredAfter(step) || ghostLayersStoredAfter(step + 1))
        setExchangeRecords(D3Q27ETSameLevelCopy::Whole);
    else if (ghostLayersReadAfter(step) || ghostLayersReadAfter(step + 1))
        setExchangeRecords(D3Q27ETSameLevelCopy::Readers);
    else
        setExchangeRecords(D3Q27ETSameLevelCopy::Streaming);
}

void Calculator::setExchangeRecords(D3Q27ETSameLevelCopy::Records records)
{
    if (records == exchangeRecords) return;
    exchangeRecords = records;
    for (const auto *levels : { &localConns, &remoteConns })
        for (const std::vector<SPtr<Block3DConnector>> &connectors : *levels)
            for (const SPtr<Block3DConnector> &c : connectors) c->setExchangeRecords(records);
}

void Calculator::initLocalConnectors()
{
    UBLOG(logDEBUG1, "Calculator::initLocalConnectors() - start");

    for (int l = minLevel; l <= maxLevel; l++) {
        for (const SPtr<Block3D> &block : blocks[l]) {
            block->pushBackLocalSameLevelConnectors(localConns[l]);
            if (l != maxLevel) block->pushBackLocalInterpolationConnectorsCF(localInterConns[l]);
        }
        if (l != maxLevel) {
            for (const SPtr<Block3D> &block : blocks[l + 1])
                block->pushBackLocalInterpolationConnectorsFC(localInterConns[l]);
        }
        UBLOG(logDEBUG5, "Calculator::initConnectors()-initConnectors(localConns[" << l << "])");
        initConnectors(localConns[l]);
        if (l != maxLevel) {
            UBLOG(logDEBUG5, "Calculator::initConnectors()-initConnectors(localInterConns[" << l << "])");
            initConnectors(localInterConns[l]);
        }
    }

    UBLOG(logDEBUG1, "Calculator::initLocalConnectors() - end");
}

void Calculator::initRemoteConnectors()
{
    std::vector<std::vector<SPtr<Block3DConnector>>> remoteInterConnsCF(maxLevel + 1);
    std::vector<std::vector<SPtr<Block3DConnector>>> remoteInterConnsFC(maxLevel + 1);

    for (int l = minLevel; l <= maxLevel; l++) {
        std::vector<SPtr<Block3D>> blockVector;
        grid->getBlocks(l, blockVector);
        for (const SPtr<Block3D> &block : blockVector) {
            const int blockLevel = block->getLevel();
            block->pushBackRemoteSameLevelConnectors(remoteConns[blockLevel]);
            block->pushBackRemoteInterpolationConnectorsCF(remoteInterConnsCF[blockLevel]);
            block->pushBackRemoteInterpolationConnectorsFC(remoteInterConnsFC[blockLevel]);
        }
    }

    for (int l = minLevel; l <= maxLevel; l++) {
        UBLOG(logDEBUG5, "Calculator::initRemoteConnectors()-initConnectors(remoteConns[" << l << "])");
        initConnectors(remoteConns[l]);
        agreeOnRecordLayouts(remoteConns[l]);
        if (l != maxLevel) {
            for (const auto &c : remoteInterConnsCF[l]) remoteInterConns[l].push_back(c);
            for (const auto &c : remoteInterConnsFC[l + 1]) remoteInterConns[l].push_back(c);
        }
    }

    // all levels' sends before any level's receives
    for (int l = minLevel; l < maxLevel; l++) {
        UBLOG(logDEBUG5, "Calculator::initRemoteConnectors()-initConnectors(remoteInterConns[" << l << "])");
        for (const auto &c : remoteInterConns[l]) c->init();
    }
    for (int l = minLevel; l < maxLevel; l++) {
        UBLOG(logDEBUG5, "Calculator::initRemoteConnectors()-sendTransmitterDataSize(remoteInterConns[" << l << "])");
        for (const auto &c : remoteInterConns[l]) c->sendTransmitterDataSize();
    }
    for (int l = minLevel; l < maxLevel; l++) {
        UBLOG(logDEBUG5,
              "Calculator::initRemoteConnectors()-receiveTransmitterDataSize(remoteInterConns[" << l << "])");
        for (const auto &c : remoteInterConns[l]) c->receiveTransmitterDataSize();
    }
}

void Calculator::initConnectors(std::vector<SPtr<Block3DConnector>> &connectors)
{
    UBLOG(logDEBUG1, "Calculator::initConnectors() - start");

    UBLOG(logDEBUG5, "Calculator::initConnectors() - connectoren initialisieren - start");
    for (const auto &c : connectors) c->init();
    UBLOG(logDEBUG5, "Calculator::initConnectors() - connectoren initialisieren - end");

    UBLOG(logDEBUG5, "Calculator::initConnectors() - sendTransmitterDataSize - start");
    for (const auto &c : connectors) c->sendTransmitterDataSize();
    UBLOG(logDEBUG5, "Calculator::initConnectors() - sendTransmitterDataSize - end");

    UBLOG(logDEBUG5, "Calculator::initConnectors() - receiveTransmitterDataSize - start");
    for (const auto &c : connectors) c->receiveTransmitterDataSize();
    UBLOG(logDEBUG5, "Calculator::initConnectors() - receiveTransmitterDataSize - end");

    UBLOG(logDEBUG1, "Calculator::initConnectors() - end");
}

void Calculator::agreeOnRecordLayouts(std::vector<SPtr<Block3DConnector>> &connectors)
{
    // the connectors of a pool agree all or none
    std::vector<SPtr<Block3DConnector>> agreeing;
    for (const auto &c : connectors)
        if (c->agreesOnRecordLayout()) agreeing.push_back(c);
    if (agreeing.empty()) return;

    for (const auto &c : agreeing) {
        c->prepareForReceive();
        c->prepareForSend();
    }
    for (const auto &c : agreeing) c->sendRecordLayout();
    for (const auto &c : agreeing) c->receiveRecordLayout();
}

void Calculator::deleteBlocks()
{
    for (auto &levelBlocks : blocks) levelBlocks.clear();
}

void Calculator::deleteConnectors()
{
    deleteConnectors(localConns);
    deleteConnectors(remoteConns);
    deleteConnectors(localInterConns);
    deleteConnectors(remoteInterConns);
}

void Calculator::deleteConnectors(std::vector<std::vector<SPtr<Block3DConnector>>> &conns)
{
    for (auto &levelConns : conns) levelConns.clear();
}
