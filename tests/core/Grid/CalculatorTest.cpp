#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BoundaryConditions/BCAlgorithm.h"
#include "BoundaryConditions/BCProcessor.h"
#include "CoProcessors/CoProcessor.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "TestConnector.h"
#include "support/ThrownMessage.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbScheduler.h"

namespace
{
using Log = std::vector<std::string>;

//! Kernel double: records collisions ("calc <block> <step>") and swaps; may throw at one step.
class RecordingKernel : public LBMKernel
{
public:
    RecordingKernel(std::string blockName, Log *eventLog, int failingStep = -1)
        : name(std::move(blockName)), log(eventLog), throwAtStep(failingStep)
    {}
    void calculate(int step) override
    {
        if (step == throwAtStep) throw UbException(UB_EXARGS, "mass check failed");
        log->push_back("calc " + name + " " + std::to_string(step));
    }
    double getCalculationTime() override { return 0.0; }
    void swapDistributions() override { log->push_back("swap " + name); }
    SPtr<LBMKernel> clone() override { return SPtr<LBMKernel>(); }
    void initDataSet() override {}

private:
    std::string name;
    Log *log;
    int throwAtStep;
};

//! Boundary-condition double applied before or after the collision.
class RecordingBC : public BCAlgorithm
{
public:
    RecordingBC(std::string blockName, Log *eventLog, bool pre, bool failing = false)
        : name(std::move(blockName)), log(eventLog), throws(failing)
    {
        preCollision = pre;
    }
    void addDistributions(SPtr<DistributionArray3D>) override {}
    SPtr<BCAlgorithm> clone() override { return SPtr<BCAlgorithm>(); }
    void applyBC() override
    {
        if (throws) throw std::string("boundary failed");
        log->push_back((preCollision ? "pre " : "post ") + name);
    }

private:
    std::string name;
    Log *log;
    bool throws;
};

class RecordingCoProcessor : public CoProcessor
{
public:
    RecordingCoProcessor(std::string coName, Log *eventLog, int failingStep = -1)
        : name(std::move(coName)), log(eventLog), throwAtStep(failingStep)
    {}
    void process(double step) override
    {
        if ((int)step == throwAtStep) throw UbException(UB_EXARGS, "co-processor failed");
        log->push_back(name + " " + std::to_string((int)step));
    }

private:
    std::string name;
    Log *log;
    int throwAtStep;
};

//! Grid with one block per level; block names "B<level>".
struct CalculatorFixture {
    Log log;
    SPtr<Grid3D> grid = std::make_shared<Grid3D>();
    std::map<int, SPtr<Block3D>> blocks;

    SPtr<Block3D> addBlock(int level, int throwAtStep = -1, bool bcThrows = false, bool preCollisionRule = true)
    {
        auto block             = std::make_shared<Block3D>(0, 0, 0, level);
        const std::string name = "B" + std::to_string(level);
        auto kernel            = std::make_shared<RecordingKernel>(name, &log, throwAtStep);
        auto bcProcessor       = std::make_shared<BCProcessor>();
        if (preCollisionRule) bcProcessor->addBC(std::make_shared<RecordingBC>(name, &log, true, bcThrows));
        bcProcessor->addBC(std::make_shared<RecordingBC>(name, &log, false));
        kernel->setBCProcessor(bcProcessor);
        block->setKernel(kernel);
        grid->addBlock(block);
        blocks[level] = block;
        return block;
    }
    SPtr<TestConnector> connect(int level, const std::string &name, TestConnector::Kind kind)
    {
        auto c = std::make_shared<TestConnector>(0, kind, name, &log);
        blocks[level]->setConnector(c);
        return c;
    }
    Log events(const std::string &prefix) const
    {
        Log result;
        for (const auto &e : log)
            if (e.compare(0, prefix.size(), prefix) == 0) result.push_back(e);
        return result;
    }
};

SPtr<UbScheduler> never() { return std::make_shared<UbScheduler>(1000000.0, 1000000.0); }

//! A co-processor that reads the ghost layers at one step only.
class GhostReader : public RecordingCoProcessor
{
public:
    GhostReader(Log *eventLog, int readingStep) : RecordingCoProcessor("reader", eventLog), step(readingStep) {}
    bool readsGhostLayersAt(double s) override { return (int)s == step; }

private:
    int step;
};

//! The sends of the connector name per time step (the reader's entries end the steps).
std::vector<int> sendsPerStep(const Log &log, const std::string &name)
{
    std::vector<int> counts(1, 0);
    for (const auto &e : log) {
        if (e == name + ".send") ++counts.back();
        if (e.rfind("reader ", 0) == 0) counts.push_back(0);
    }
    counts.pop_back();
    return counts;
}
} // namespace

TEST(Calculator, levelScheduleOfFourLevels)
{
    CalculatorFixture f;
    for (int level = 0; level <= 3; level++) f.addBlock(level);
    f.grid->setTimeStep(6.0);
    BasicCalculator calculator(f.grid, never(), 7);
    calculator.calculate();

    // a substep begins with the pre-collision boundary conditions of its start level
    std::vector<int> startLevels;
    std::string previous;
    for (const auto &e : f.log) {
        if (e.rfind("pre ", 0) == 0 && previous.rfind("pre ", 0) != 0) startLevels.push_back(e[5] - '0');
        previous = e;
    }
    EXPECT_EQ(startLevels, (std::vector<int>{ 3, 2, 3, 1, 3, 2, 3, 0 }));

    const int expectedCollisions[4] = { 1, 2, 4, 8 };
    for (int level = 0; level <= 3; level++) {
        Log calcs = f.events("calc B" + std::to_string(level));
        EXPECT_EQ((int)calcs.size(), expectedCollisions[level]) << level;
        for (const auto &e : calcs) EXPECT_EQ(e.substr(e.size() - 2), " 7"); // one step number per time step
    }
}

TEST(Calculator, coarsestLevelAboveZero)
{
    CalculatorFixture f;
    f.addBlock(1);
    f.addBlock(2);
    BasicCalculator calculator(f.grid, never(), 1);
    calculator.calculate();
    EXPECT_EQ(f.events("pre "), (Log{ "pre B2", "pre B1", "pre B2" }));
}

TEST(Calculator, phaseOrderOfOneLevel)
{
    CalculatorFixture f;
    f.addBlock(0);
    f.connect(0, "local", TestConnector::localKind);
    f.connect(0, "remote", TestConnector::remoteKind);
    f.grid->setTimeStep(1.0);
    BasicCalculator calculator(f.grid, std::make_shared<UbScheduler>(1.0, 3.0, 3.0), 3);
    calculator.addCoProcessor(std::make_shared<RecordingCoProcessor>("first", &f.log));
    calculator.addCoProcessor(std::make_shared<RecordingCoProcessor>("second", &f.log));
    EXPECT_EQ(f.log, (Log{ "local.init", "local.sendSize", "local.receiveSize", "remote.init", "remote.sendSize",
                           "remote.receiveSize" }));
    f.log.clear();

    calculator.calculate();
    const Log exchange = { "local.fill",  "local.send",  "remote.prepareReceive", "remote.prepareSend",
                           "remote.fill", "remote.send", "remote.receive",        "remote.distribute" };
    // after the collision: the receives are posted first, the remote block collides and sends
    const Log overlapped = { "remote.prepareReceive", "calc B0 ",   "remote.prepareSend", "remote.fill",
                             "remote.send",           "local.fill", "local.send",         "remote.receive",
                             "remote.distribute" };
    Log expected;
    for (int step = 2; step <= 3; step++) {
        expected.push_back("pre B0");
        for (const std::string &e : overlapped) expected.push_back(e == "calc B0 " ? e + std::to_string(step) : e);
        expected.push_back("post B0");
        expected.push_back("swap B0");
        if (step == 3) expected.insert(expected.end(), exchange.begin(), exchange.end()); // ghost layers due
        expected.push_back("first " + std::to_string(step));
        expected.push_back("second " + std::to_string(step));
    }
    EXPECT_EQ(f.log, expected);
}

// The exchange after the swap of a substep with a coarser level is what that level's
// interpolation reads; the finest level's ghost nodes get it only where something reads them
// before its next collision: a co-processor at the end of the step (or the last step), or a
// pre-collision rule.
TEST(Calculator, FinestSwapExchangeOnlyForReaders)
{
    for (const bool preRule : { false, true }) {
        SCOPED_TRACE(preRule ? "pre-collision rule on the finest level" : "no pre-collision rule");
        CalculatorFixture f;
        f.addBlock(0, -1, false, false);
        f.addBlock(1, -1, false, preRule);
        f.connect(0, "coarse", TestConnector::localKind);
        f.connect(1, "fine", TestConnector::localKind);
        BasicCalculator calculator(f.grid, never(), 4);
        calculator.addCoProcessor(std::make_shared<GhostReader>(&f.log, 2));
        calculator.calculate();

        EXPECT_EQ(sendsPerStep(f.log, "coarse"), (std::vector<int>{ 2, 2, 2, 2 }));
        EXPECT_EQ(sendsPerStep(f.log, "fine"),
                  preRule ? (std::vector<int>{ 3, 3, 3, 3 }) : (std::vector<int>{ 2, 3, 2, 3 }));
    }
}

TEST(Calculator, noStepWhenAtLastStep)
{
    CalculatorFixture f;
    f.addBlock(0);
    f.grid->setTimeStep(20.0);
    BasicCalculator calculator(f.grid, never(), 20);
    calculator.calculate();
    EXPECT_TRUE(f.log.empty());
}

TEST(Calculator, onlyOwnActiveBlocksTakePart)
{
    CalculatorFixture f;
    f.addBlock(0);
    auto inactive = std::make_shared<Block3D>(1, 0, 0, 0);
    inactive->setActive(false);
    inactive->setConnector(std::make_shared<TestConnector>(0, TestConnector::localKind, "inactive", &f.log));
    f.grid->addBlock(inactive);
    auto foreign = std::make_shared<Block3D>(2, 0, 0, 0);
    foreign->setRank(1);
    f.grid->addBlock(foreign);
    f.grid->setNX1(3);
    f.grid->setNX2(1);
    f.grid->setNX3(1);
    BasicCalculator calculator(f.grid, never(), 1);
    calculator.calculate();
    EXPECT_EQ(f.events("calc"), (Log{ "calc B0 1" }));
    EXPECT_TRUE(f.events("inactive").empty());
}

namespace
{
//! Splits the connector events into rounds (a round starts with a prepareReceive that follows a
//! receive) and checks that within a round every prepare comes before any send and every send
//! before any receive. Returns the connectors of each round.
std::vector<std::set<std::string>> exchangeRounds(const Log &log)
{
    std::vector<std::set<std::string>> rounds;
    std::vector<std::pair<std::string, std::string>> round; // (connector, operation)
    auto finish = [&] {
        if (round.empty()) return;
        std::set<std::string> names;
        int phase = 0; // 0 prepare, 1 send, 2 receive
        for (const auto &[name, op] : round) {
            names.insert(name);
            const int p = (op == "prepareReceive" || op == "prepareSend") ? 0 : (op == "fill" || op == "send") ? 1 : 2;
            EXPECT_GE(p, phase) << name << "." << op << " after a later pass";
            phase = std::max(phase, p);
        }
        rounds.push_back(names);
        round.clear();
    };
    bool received = false;
    for (const auto &e : log) {
        const auto dot = e.find('.');
        if (dot == std::string::npos) continue;
        const std::string name = e.substr(0, dot), op = e.substr(dot + 1);
        if (name[0] == 'L' && name.find("CF") == std::string::npos && name.find("FC") == std::string::npos)
            continue; // local same-level connectors have no receive step
        if (op == "prepareReceive" && received) {
            finish();
            received = false;
        }
        if (op == "receive") received = true;
        round.emplace_back(name, op);
    }
    finish();
    return rounds;
}
} // namespace

TEST(Calculator, preparesComeBeforeAnySend)
{
    CalculatorFixture f;
    for (int level = 0; level <= 2; level++) {
        f.addBlock(level);
        const std::string l = std::to_string(level);
        f.connect(level, "L" + l, TestConnector::localKind);
        f.connect(level, "R" + l + "a", TestConnector::remoteKind);
        f.connect(level, "R" + l + "b", TestConnector::remoteKind);
        if (level < 2) {
            f.connect(level, "RCF" + l, TestConnector::remoteCFKind);
            f.connect(level, "LCF" + l, TestConnector::localCFKind);
        }
        if (level > 0) {
            f.connect(level, "RFC" + l, TestConnector::remoteFCKind);
            f.connect(level, "LFC" + l, TestConnector::localFCKind);
        }
    }
    BasicCalculator calculator(f.grid, never(), 1);

    // set-up: local interpolation list of level 0 holds the coarse side first; the remote
    // interpolation connectors send their sizes on all levels before any receives
    Log init = f.events("LCF0");
    EXPECT_EQ(init.front(), "LCF0.init");
    auto position = [&](const std::string &e) { return std::find(f.log.begin(), f.log.end(), e) - f.log.begin(); };
    EXPECT_LT(position("LCF0.init"), position("LFC1.init"));
    EXPECT_LT(position("LFC1.init"), position("LCF0.sendSize"));
    EXPECT_LT(position("RFC2.sendSize"), position("RCF0.receiveSize"));
    f.log.clear();

    calculator.calculate();
    using S = std::set<std::string>;
    const S r0{ "R0a", "R0b" }, r1{ "R1a", "R1b" }, r2{ "R2a", "R2b" };
    const S i1{ "LCF1", "LFC2", "RCF1", "RFC2" };
    const S i01{ "LCF0", "LFC1", "RCF0", "RFC1", "LCF1", "LFC2", "RCF1", "RFC2" };
    // the exchange after the collision is one round over all levels of the substep
    const S r12{ "R1a", "R1b", "R2a", "R2b" }, r012{ "R0a", "R0b", "R1a", "R1b", "R2a", "R2b" };
    EXPECT_EQ(exchangeRounds(f.log), (std::vector<S>{ r2,                        // substep 1, start level 2
                                                      r12, r1, r2, i1,           // substep 2, start level 1
                                                      r2,                        // substep 3
                                                      r012, r0, r1, r2, i01 })); // substep 4, start level 0
}

// Blocks with a remote neighbour collide before their vectors are filled and sent; the others
// collide while the messages travel, and before any local connector writes a ghost layer.
TEST(Calculator, innerCollideDuringRemoteExchange)
{
    CalculatorFixture f;
    f.addBlock(0); // "B0", with a remote neighbour
    f.connect(0, "remote", TestConnector::remoteKind);
    f.connect(0, "local0", TestConnector::localKind);
    auto inner       = std::make_shared<Block3D>(1, 0, 0, 0);
    auto innerKernel = std::make_shared<RecordingKernel>("inner", &f.log);
    innerKernel->setBCProcessor(std::make_shared<BCProcessor>());
    inner->setKernel(innerKernel);
    inner->setConnector(std::make_shared<TestConnector>(1, TestConnector::localKind, "local1", &f.log));
    f.grid->addBlock(inner);
    BasicCalculator calculator(f.grid, never(), 1);
    f.log.clear();

    calculator.calculate();
    auto position = [&](const std::string &e) {
        const auto it = std::find(f.log.begin(), f.log.end(), e);
        EXPECT_NE(it, f.log.end()) << e;
        return it - f.log.begin();
    };
    EXPECT_LT(position("remote.prepareReceive"), position("calc B0 1"));
    EXPECT_LT(position("calc B0 1"), position("remote.fill"));
    EXPECT_LT(position("remote.send"), position("calc inner 1"));
    EXPECT_LT(position("calc inner 1"), position("local0.fill"));
    EXPECT_LT(position("calc inner 1"), position("local1.fill"));
    EXPECT_LT(position("local0.send"), position("remote.receive"));
    EXPECT_LT(position("local1.send"), position("remote.receive"));
    EXPECT_LT(position("remote.distribute"), position("post B0"));
}

// With one process the error reaches the caller; with several it ends the job (CalculatorAbortMpiTest).
TEST(Calculator, throwingKernelReachesCaller)
{
    CalculatorFixture f;
    f.addBlock(0, 7);
    f.grid->setTimeStep(5.0);
    BasicCalculator calculator(f.grid, never(), 10);
    EXPECT_TRUE(throwsWith([&] { calculator.calculate(); }, ubMessage("mass check failed")));
}

TEST(Calculator, throwingBCReachesCaller)
{
    CalculatorFixture f;
    f.addBlock(0, -1, true);
    BasicCalculator calculator(f.grid, never(), 3);
    EXPECT_EQ(thrownMessage([&] { calculator.calculate(); }), "boundary failed");
}

namespace
{
class FailingConnector : public TestConnector
{
public:
    FailingConnector() : TestConnector(0, TestConnector::localKind) {}
    void sendVectors() override { throw UbException(UB_EXARGS, "copy failed"); }
};
} // namespace

TEST(Calculator, throwingConnectorReachesCaller)
{
    CalculatorFixture f;
    f.addBlock(0);
    f.blocks[0]->setConnector(std::make_shared<FailingConnector>());
    BasicCalculator calculator(f.grid, never(), 3);
    EXPECT_TRUE(throwsWith([&] { calculator.calculate(); }, ubMessage("copy failed")));
}

TEST(Calculator, throwingCoProcessorReachesCaller)
{
    CalculatorFixture f;
    f.addBlock(0);
    BasicCalculator calculator(f.grid, never(), 5);
    calculator.addCoProcessor(std::make_shared<RecordingCoProcessor>("co", &f.log, 4));
    EXPECT_TRUE(throwsWith([&] { calculator.calculate(); }, ubMessage("co-processor failed")));
    // the steps before the failing one ran to their end
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "co 3"), 1);
}
