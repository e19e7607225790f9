/*
 * Prepares the stepping of a refined grid. The constructor gathers this process's blocks by level,
 * checks the set-up, then collects and initialises the connectors, same-level ones per level and
 * interpolation ones per pair of levels l and l + 1. For a given step, coProcess runs the
 * registered coprocessors, and chooseExchangeRecords asks them and the ghost layer scheduler how
 * much the same-level connectors have to exchange. The lists share the connectors with the blocks,
 * so a connector given to a block after the collection is not in them.
 */
#include "Grid/Calculator.h"

#include "Parallel/FailurePolicy.h"

#include <string>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "CoProcessors/CoProcessor.h"
#include "Connectors/Block3DConnector.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"

Calculator::Calculator(SPtr<Grid3D> g, SPtr<UbScheduler> additionalGhostLayerUpdateScheduler, int numberOfTimeSteps)
    : lastTimeStep(numberOfTimeSteps), grid(g), ghostLayerScheduler(additionalGhostLayerUpdateScheduler)
{
    // Continues after the step the grid has reached: a grid at step 1000 starts with 1001. If
    // numberOfTimeSteps is 1000 too, no step is left and the set-up check below is skipped.
    startTimeStep = (int)grid->getTimeStep() + 1;
    minLevel      = grid->getCoarsestInitializedLevel();
    maxLevel      = grid->getFinestInitializedLevel();
    refinement    = maxLevel > 0;
    // Has to come before the resizing: with maxLevel = -1, resize(maxLevel) would convert to a
    // huge unsigned size.
    if (maxLevel < 0) throw UbException(UB_EXARGS, "grid has no blocks");

    blocks.resize(maxLevel + 1);
    localConns.resize(maxLevel + 1);
    remoteConns.resize(maxLevel + 1);
    // One entry fewer than the levels, as entry l belongs to the interface between l and l + 1.
    // With maxLevel = 2 there are three block lists and two interpolation lists, and with a single
    // level none.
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
        // a calculator without steps (one that only connects the blocks) reads nothing
        if (lastTimeStep >= startTimeStep) checkSetUp();
        // Runs after the check, so a faulty set-up is reported before connectors start to exchange
        // sizes.
        initLocalConnectors();
        initRemoteConnectors();
    } catch (...) {
        Parallel::abortOnFailure(std::current_exception());
    }
}

Calculator::~Calculator() = default;

namespace
{
//! Throws when the distributions of the block's first computed node hold the value of a new
//! array (-999.9), which only an initialisation or a restored checkpoint replaces.
void checkInitialised(const Block3D &block)
{
    SPtr<LBMKernel> kernel = block.getKernel();
    // A block without kernel or distributions has nothing to check and passes.
    if (!kernel || !kernel->getDataSet() || !kernel->getDataSet()->getFdistributions()) return;
    SPtr<DistributionArray3D> f = kernel->getDataSet()->getFdistributions();
    SPtr<BCArray3D> codes       = kernel->getBCProcessor() ? kernel->getBCProcessor()->getBCArray() : nullptr;
    const size_t n1 = f->getNX1(), n2 = f->getNX2(), n3 = f->getNX3();
    // Writing x + 1 < n instead of x < n - 1 keeps the unsigned sizes from wrapping at 0. Of n =
    // 10 nodes the loop visits 1 to 8 and leaves out the ghost layers.
    for (size_t x3 = 1; x3 + 1 < n3; x3++)
        for (size_t x2 = 1; x2 + 1 < n2; x2++)
            for (size_t x1 = 1; x1 + 1 < n1; x1++) {
                // Solid and undefined nodes are passed over, since they may rightly still hold the
                // initial value. Without a code array the first interior node is tested as it is.
                if (codes && codes->validIndices(x1, x2, x3) &&
                    (codes->isSolid(x1, x2, x3) || codes->isUndefined(x1, x2, x3)))
                    continue;
                LBMReal values[D3Q27System::FENDDIR + 2] = {}; // with the rest population
                f->getDistribution(values, (int)x1, (int)x2, (int)x3);
                // The constant is cast to LBMReal because the comparison is exact: in single
                // precision the stored value differs from the double -999.9 and would not match.
                for (LBMReal v : values)
                    if (v == (LBMReal)-999.9)
                        throw UbException(UB_EXARGS, "The distributions of " + block.toString() +
                                                         " were never initialised (node " + std::to_string(x1) + "," +
                                                         std::to_string(x2) + "," + std::to_string(x3) +
                                                         " holds -999.9): call grid->accept(initVisitor) with an "
                                                         "InitDistributionsBlockVisitor after grid->accept(bcVisitor), "
                                                         "or restore a checkpoint, before the calculator");
                // One computed node stands for the whole block, so the check stays cheap. A block
                // with none, for example a fully solid one, passes.
                return;
            }
}
} // namespace

namespace
{
// a record that the block's own boundary pass would apply: one of an interior node (records in
// the ghost layers only shape the exchange)
bool hasInteriorRecord(const BCArray3D &codes)
{
    if (!codes.hasBC()) return false;
    for (std::size_t x3 = 1; x3 + 1 < codes.getNX3(); ++x3)
        for (std::size_t x2 = 1; x2 + 1 < codes.getNX2(); ++x2)
            for (std::size_t x1 = 1; x1 + 1 < codes.getNX1(); ++x1)
                if (codes.hasBC(x1, x2, x3)) return true;
    return false;
}
} // namespace

void Calculator::checkSetUp() const
{
    // A stage that lags behind the one before it means that a call was left out or came too early;
    // equal values pass. The stages are tested in call order, so the message names the earliest
    // missing call.
    const Grid3D::InteractorStages &stages = grid->interactorStages();
    if (stages.added > stages.selected)
        throw UbException(UB_EXARGS, "The interactors have not selected their blocks: call "
                                     "InteractorsHelper::selectBlocks() once all interactors are added, before the "
                                     "kernels (grid->accept(SetKernelBlockVisitor))");
    if (stages.selected > stages.recorded)
        throw UbException(UB_EXARGS,
                          "The interactors have not set their boundary records: call "
                          "InteractorsHelper::setBC() after the kernels (grid->accept(SetKernelBlockVisitor)) "
                          "and before grid->accept(bcVisitor)");

    // Both facts are gathered over all blocks of this process before they are compared: one block
    // with an algorithm is enough, even if the records sit in another.
    bool records = false, algorithms = false;
    for (const std::vector<SPtr<Block3D>> &level : blocks)
        for (const SPtr<Block3D> &block : level) {
            SPtr<LBMKernel> kernel = block->getKernel();
            SPtr<BCProcessor> bcs  = kernel ? kernel->getBCProcessor() : nullptr;
            if (!bcs) continue;
            algorithms = algorithms || bcs->hasAlgorithms();
            // The node scan stops being called once a record has been found.
            if (!records && bcs->getBCArray()) records = hasInteriorRecord(*bcs->getBCArray());
        }
    if (records && !algorithms)
        throw UbException(UB_EXARGS, "No block has a boundary algorithm, though boundary nodes are set: call "
                                     "grid->accept(bcVisitor) with a BoundaryConditionsBlockVisitor that has the "
                                     "adapters (bcVisitor.addBC), after InteractorsHelper::setBC");

    // Comes last, so that a missing interactor or boundary call is reported before missing initial
    // values.
    for (const std::vector<SPtr<Block3D>> &level : blocks)
        for (const SPtr<Block3D> &block : level) checkInitialised(*block);
}

void Calculator::addCoProcessor(SPtr<CoProcessor> coProcessor) { coProcessors.push_back(coProcessor); }

// Coprocessors run in the order in which they were added, so one that uses the result of another
// has to be added after it.
void Calculator::coProcess(double step)
{
    for (const SPtr<CoProcessor> &coProcessor : coProcessors) coProcessor->process(step);
}

// From the last step on the answer is yes whatever the scheduler and the coprocessors say, so the
// final state keeps ghost layers that can be read. The scheduler is optional.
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

// Looks at this step and the next and takes the larger need: Whole wins over Readers, and
// Streaming remains if nobody asks. With lastTimeStep = 100, step 99 already gets at least
// Readers, because ghostLayersReadAfter(100) is true.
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
    // The connectors are told only when the choice changes, so the lists must be complete before
    // the first change; one added later would keep its own setting until the next.
    if (records == exchangeRecords) return;
    exchangeRecords = records;
    // Iterates over pointers to the two lists, which avoids copying them. Interpolation connectors
    // are left out.
    for (const auto *levels : { &localConns, &remoteConns })
        for (const std::vector<SPtr<Block3DConnector>> &connectors : *levels)
            for (const SPtr<Block3DConnector> &c : connectors) c->setExchangeRecords(records);
}

void Calculator::initLocalConnectors()
{
    UBLOG(logDEBUG1, "Calculator::initLocalConnectors() - start");

    for (int l = minLevel; l <= maxLevel; l++) {
        for (const SPtr<Block3D> &block : blocks[l]) {
            // Appends to the list of the level, so each block adds its connectors to those of the
            // blocks before it.
            block->pushBackLocalSameLevelConnectors(localConns[l]);
            if (l != maxLevel) block->pushBackLocalInterpolationConnectorsCF(localInterConns[l]);
        }
        if (l != maxLevel) {
            // The fine side of the interface is held by the blocks of level l + 1. Its connectors
            // join those of the coarse side in entry l before the list is initialised as a whole.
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
    // Gathered by the level of the block first, because the two sides of one interface sit on
    // different levels and are joined only once all levels have been read.
    std::vector<std::vector<SPtr<Block3DConnector>>> remoteInterConnsCF(maxLevel + 1);
    std::vector<std::vector<SPtr<Block3DConnector>>> remoteInterConnsFC(maxLevel + 1);

    for (int l = minLevel; l <= maxLevel; l++) {
        std::vector<SPtr<Block3D>> blockVector;
        // Asks for the blocks of the level without naming a rank, unlike the constructor, so the
        // lists do not depend on the member blocks.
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
        // Follows the size exchange of the same level, which initConnectors has completed by then.
        agreeOnRecordLayouts(remoteConns[l]);
        if (l != maxLevel) {
            // Entry l takes the CF connectors of level l and the FC connectors of level l + 1:
            // those of a block on level 2 go to entry 1. The finest level has no entry of its own,
            // hence the test above.
            for (const auto &c : remoteInterConnsCF[l]) remoteInterConns[l].push_back(c);
            for (const auto &c : remoteInterConnsFC[l + 1]) remoteInterConns[l].push_back(c);
        }
    }

    // all levels' sends before any level's receives
    for (int l = minLevel; l < maxLevel; l++) {
        UBLOG(logDEBUG5, "Calculator::initRemoteConnectors()-initConnectors(remoteInterConns[" << l << "])");
        // initConnectors is not used here because it would finish the receives of one level before
        // the sends of the next. The three phases are therefore spread over separate loops across
        // all levels.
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
    // Three separate passes: all connectors are initialised before a size is sent, and all sizes
    // are sent before one is awaited. Merged into one loop, a receive could wait for a size that
    // its partner sends only after a receive of its own.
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
    // Nothing is exchanged if no connector of the level takes part.
    if (agreeing.empty()) return;

    // Both directions are prepared for all participants before the first layout is sent, and all
    // layouts are sent before the first receive, for the same reason as in initConnectors.
    for (const auto &c : agreeing) {
        c->prepareForReceive();
        c->prepareForSend();
    }
    for (const auto &c : agreeing) c->sendRecordLayout();
    for (const auto &c : agreeing) c->receiveRecordLayout();
}

void Calculator::deleteBlocks()
{
    // Empties the inner lists but keeps the outer vector, so blocks[level] stays a valid index.
    // Only the calculator's references go; the blocks live on while the grid or others hold them.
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
    // As with the blocks, the number of entries stays and only the references are dropped; a
    // connector that its block still holds is not destroyed.
    for (auto &levelConns : conns) levelConns.clear();
}
