#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Connectors/CoarseToFineNodeSetBlock3DConnector.h"
#include "Connectors/D3Q27ETFCOffVectorConnector.h"
#include "Connectors/D3Q27ETFullDirectConnector.h"
#include "Connectors/D3Q27ETFullVectorConnector.h"
#include "Connectors/FineToCoarseNodeSetBlock3DConnector.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/D3Q27System.h"
#include "Parallel/CreateTransmittersHelper.h"
#include "Parallel/MPICommunicator.h"
#include "SolidNodesCheck.h"
#include "Visitors/OverlapBlockVisitor.h"
#include "Visitors/SetInterpolationDirsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "Visitors/SetUndefinedNodesBlockVisitor.h"
#include "basics/transmitter/TbLocalTransmitter.h"
#include "basics/transmitter/TbTransmitterMpiPool.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"

namespace
{
using CF   = CoarseToFineNodeSetBlock3DConnector;
using FC   = FineToCoarseNodeSetBlock3DConnector;
using Type = FineToCoarseBlock3DConnector::CFconnectorType;

const double nu = 0.005;

int myRank() { return MPICommunicator::getInstance()->getProcessID(); }

int component(int dir, int axis)
{
    return axis == 0 ? D3Q27System::DX1[dir] : (axis == 1 ? D3Q27System::DX2[dir] : D3Q27System::DX3[dir]);
}

int nonZero(int dir) { return (component(dir, 0) != 0) + (component(dir, 1) != 0) + (component(dir, 2) != 0); }

//! The fine blocks' quarters of an interface: four on a face, two on an edge,
//! one at a corner.
std::vector<int> quarters(int dir)
{
    const int n = nonZero(dir);
    return n == 1 ? std::vector<int>{ 0, 1, 2, 3 } : (n == 2 ? std::vector<int>{ 0, 1 } : std::vector<int>{ 0 });
}

//! Coarse sub-link (00, 01, 10, 11 = 0..3) and pool slot of a quarter.
int subLink(int type) { return ((type & 1) << 1) | (type >> 1); }
CreateTransmittersHelper::IBlock slot(int type)
{
    const CreateTransmittersHelper::IBlock slots[4] = { CreateTransmittersHelper::FineSW,
                                                        CreateTransmittersHelper::FineSE,
                                                        CreateTransmittersHelper::FineNW,
                                                        CreateTransmittersHelper::FineNE };
    return slots[type];
}

//! The child of `coarse` in quarter `type` of the interface in `dir`: the upper
//! child along an axis the direction points up, the lower where it points down;
//! along the free axes (x1, x2, x3 order) bit 0 and bit 1 of the quarter choose
//! the upper half.
SPtr<Block3D> fineBlock(Grid3D &grid, const Block3D &coarse, int dir, int type)
{
    const int index[3] = { coarse.getX1(), coarse.getX2(), coarse.getX3() };
    int child[3], freeAxis = 0;
    for (int a = 0; a < 3; ++a) {
        const int c = component(dir, a);
        int upper   = c > 0;
        if (c == 0) upper = (type >> freeAxis++) & 1;
        child[a] = 2 * index[a] + upper;
    }
    return grid.getBlock(child[0], child[1], child[2], coarse.getLevel() + 1);
}

SPtr<InterpolationProcessor> processor()
{
    return SPtr<InterpolationProcessor>(
        new CompressibleOffsetMomentsInterpolationProcessor(1.0 / (3.0 * nu + 0.5), 1.0 / (6.0 * nu + 0.5)));
}

//! The transmitters of one coarse/fine link: shared crosswise in-process, pool
//! ends otherwise.
void linkTransmitters(const SPtr<Block3D> &c, const SPtr<Block3D> &f, int dir, CreateTransmittersHelper::IBlock ib,
                      VectorTransmitterPtr &cs, VectorTransmitterPtr &cr, VectorTransmitterPtr &fs,
                      VectorTransmitterPtr &fr)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    CreateTransmittersHelper helper;
    const int me = comm->getProcessID();
    if (c->getRank() == me && f->getRank() == me) {
        cs = fr = VectorTransmitterPtr(new TbLocalTransmitter<CbVector<double>>());
        cr = fs = VectorTransmitterPtr(new TbLocalTransmitter<CbVector<double>>());
    } else if (c->getRank() == me) {
        helper.createTransmitters(c, f, dir, ib, cs, cr, comm, CreateTransmittersHelper::MpiPool);
    } else if (f->getRank() == me) {
        helper.createTransmitters(f, c, dir, ib, fs, fr, comm, CreateTransmittersHelper::MpiPool);
    }
}

struct Interface {
    SPtr<CF> coarse;
    std::vector<SPtr<FC>> fine;
    //! The transmitters of each local fine connector: sender, receiver.
    std::vector<std::pair<VectorTransmitterPtr, VectorTransmitterPtr>> finePairs;
};

//! The connectors of this process for the interface of `c` in `dir` with the
//! given quarters; the processor's rates are the level pair's.
Interface connect(Grid3D &grid, const SPtr<Block3D> &c, int dir, const std::vector<int> &types,
                  const SPtr<InterpolationProcessor> &prototype)
{
    Interface result;
    VectorTransmitterPtr cs[4], cr[4];
    for (int t : types) {
        SPtr<Block3D> f = fineBlock(grid, *c, dir, t);
        if (!f) continue;
        VectorTransmitterPtr fs, fr;
        linkTransmitters(c, f, dir, slot(t), cs[subLink(t)], cr[subLink(t)], fs, fr);
        if (f->getRank() == myRank()) {
            result.fine.emplace_back(new FC(f, fs, fr, dir, prototype->clone(), (Type)t));
            result.finePairs.emplace_back(fs, fr);
        }
    }
    if (c->getRank() == myRank())
        result.coarse.reset(new CF(c, cs[0], cr[0], cs[1], cr[1], cs[2], cr[2], cs[3], cr[3], dir, prototype->clone()));
    return result;
}

std::vector<SPtr<Block3DConnector>> all(const Interface &i)
{
    std::vector<SPtr<Block3DConnector>> result(i.fine.begin(), i.fine.end());
    if (i.coarse) result.push_back(i.coarse);
    return result;
}

//! init and one exchange in the calculator's order.
void exchangeOnce(const std::vector<SPtr<Block3DConnector>> &connectors)
{
    for (auto &c : connectors) c->init();
    for (auto &c : connectors) c->sendTransmitterDataSize();
    for (auto &c : connectors) c->receiveTransmitterDataSize();
    for (auto &c : connectors) c->prepareForReceive();
    for (auto &c : connectors) c->prepareForSend();
    for (auto &c : connectors) c->fillSendVectors();
    for (auto &c : connectors) c->sendVectors();
    for (auto &c : connectors) c->receiveVectors();
    for (auto &c : connectors) c->distributeReceiveVectors();
}

void setKernels(const SPtr<Grid3D> &grid)
{
    SPtr<LBMKernel> prototype(new CompressibleCumulant4thOrderViscosityLBMKernel());
    prototype->setBCProcessor(SPtr<BCProcessor>(new BCProcessor()));
    SetKernelBlockVisitor kernels(prototype, nu, 1e12, 0.0);
    grid->accept(kernels);
}

//! A level-0 block and its eight children, `bnx` nodes per block and axis, the
//! coarse block on process `coarseRank` and the children on `fineRank`.
//! `outerFlags` sets the flags of a block whose six sides all meet the coarse
//! level: CF on every face of the coarse block and FC on the faces each child
//! shares with it. Children listed in `inactive` have no kernel.
SPtr<Grid3D> family(int bnx, int coarseRank, int fineRank, bool outerFlags, const std::vector<int> &inactive = {})
{
    SPtr<Grid3D> grid(new Grid3D(MPICommunicator::getInstance(), bnx, bnx, bnx, 1, 1, 1));
    grid->setRank(myRank());
    SPtr<Block3D> c = grid->getBlock(0, 0, 0, 0);
    c->setRank(coarseRank);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                SPtr<Block3D> f(new Block3D(i, j, k, 1));
                f->setRank(fineRank);
                if (std::find(inactive.begin(), inactive.end(), i + 2 * j + 4 * k) != inactive.end())
                    f->setActive(false);
                grid->addBlock(f);
                if (!outerFlags) continue;
                f->setInterpolationFlagFC(i ? D3Q27System::E : D3Q27System::W);
                f->setInterpolationFlagFC(j ? D3Q27System::N : D3Q27System::S);
                f->setInterpolationFlagFC(k ? D3Q27System::T : D3Q27System::B);
            }
    if (outerFlags)
        for (int d = D3Q27System::E; d <= D3Q27System::B; ++d) c->setInterpolationFlagCF(d);
    setKernels(grid);
    return grid;
}

//! Velocity field linear in world position.
void linearVelocity(const Vector3D &x, double u[3])
{
    u[0] = 0.01 + 0.002 * x[0] - 0.001 * x[1] + 0.0005 * x[2];
    u[1] = -0.005 + 0.001 * x[0] + 0.0015 * x[2];
    u[2] = 0.002 - 0.0007 * x[0] + 0.0012 * x[1] - 0.001 * x[2];
}

enum class Field { Linear, Wave };

//! Every node of the local active blocks (ghost layers included) at the
//! equilibrium of the field.
void initialise(Grid3D &grid, Field field)
{
    std::vector<SPtr<Block3D>> blocks;
    for (int level = 0; level <= 1; ++level) grid.getBlocks(level, myRank(), true, blocks);
    for (const SPtr<Block3D> &b : blocks) {
        if (!b->getKernel()) continue;
        SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
        double values[27], u[3];
        for (size_t x3 = 0; x3 < f->getNX3(); ++x3)
            for (size_t x2 = 0; x2 < f->getNX2(); ++x2)
                for (size_t x1 = 0; x1 < f->getNX1(); ++x1) {
                    const Vector3D x = grid.getNodeCoordinates(b, (int)x1, (int)x2, (int)x3);
                    double drho      = 0.0;
                    if (field == Field::Linear) {
                        linearVelocity(x, u);
                    } else {
                        drho = 0.002 * std::sin(0.7 * x[0]) * std::cos(0.4 * x[1]);
                        u[0] = 0.01 * std::sin(0.5 * x[1]) + 0.005;
                        u[1] = 0.008 * std::cos(0.3 * x[2] + x[0]);
                        u[2] = 0.006 * std::sin(0.2 * (x[0] + x[1]));
                    }
                    D3Q27System::calcCompFeq(values, drho, u[0], u[1], u[2]);
                    f->setDistribution(values, x1, x2, x3);
                }
    }
}

//! The nodes an interface wrote: key (level, block x1, x2, x3, node x1, x2,
//! x3), the 27 values as written (read back with the inverse-direction getter).
using Written = std::map<std::vector<int>, std::vector<double>>;

void addNode(Written &w, const SPtr<Block3D> &b, int x1, int x2, int x3)
{
    std::vector<double> values(27);
    b->getKernel()->getDataSet()->getFdistributions()->getDistributionInv(values.data(), x1, x2, x3);
    w[{ b->getLevel(), b->getX1(), b->getX2(), b->getX3(), x1, x2, x3 }] = values;
}

} // namespace

// Fine send cells at even corners would put each restricted node half a coarse
// spacing off its coarse node; these sets pair every element with its
// partner's in order and in place: a coarse send cell's centre lies dc/4 above
// the fine receive cell's lower node on every axis, and a fine send cell's
// centre is its coarse receive node. With further interfaces on every face the
// sets still pair, and only the nodes next to them are left unwritten. The
// sub-link's vectors are sized and filled with -999, the other sub-links stay
// empty.
TEST(NodeSetConnectors, SetsPairOneToOneInOrderAndWorldPosition)
{
    for (int bnx : { 8, 9 }) {
        for (bool outerFlags : { false, true }) {
            for (int dir = 0; dir < 26; ++dir) {
                for (int t : quarters(dir)) {
                    SCOPED_TRACE("nx " + std::to_string(bnx + 2) + " dir " + std::to_string(dir) + " quarter " +
                                 std::to_string(t) + (outerFlags ? " narrowed" : ""));
                    SPtr<Grid3D> grid = family(bnx, myRank(), myRank(), outerFlags);
                    SPtr<Block3D> c   = grid->getBlock(0, 0, 0, 0);
                    SPtr<Block3D> f   = fineBlock(*grid, *c, dir, t);
                    Interface link    = connect(*grid, c, dir, { t }, processor());
                    ASSERT_TRUE(link.coarse);
                    ASSERT_EQ(link.fine.size(), 1u);
                    link.coarse->init();
                    link.fine[0]->init();
                    const double dc = grid->getDeltaX(0), df = grid->getDeltaX(1);
                    const int s = subLink(t);

                    const auto &cfCells       = link.coarse->getSendCells(s);
                    const auto &fReceive      = link.fine[0]->getReceiveCells();
                    const size_t sendCells[3] = { 25, 20, 8 };
                    EXPECT_EQ(cfCells.size(), sendCells[nonZero(dir) - 1]);
                    ASSERT_EQ(cfCells.size(), fReceive.size());
                    for (int other = 0; other < 4; ++other) {
                        if (other != s) {
                            EXPECT_TRUE(link.coarse->getSendCells(other).empty() &&
                                        link.coarse->getReceiveNodes(other).empty());
                        }
                    }
                    const CbVector<double> &toFine   = link.finePairs[0].second->getData();
                    const CbVector<double> &toCoarse = link.finePairs[0].first->getData();
                    EXPECT_EQ(toFine.size(), 216 * cfCells.size());
                    EXPECT_EQ(toCoarse.size(), 27 * link.fine[0]->getSendCells().size());
                    EXPECT_EQ(std::count(toFine.data(), toFine.data() + toFine.size(), -999.0) +
                                  std::count(toCoarse.data(), toCoarse.data() + toCoarse.size(), -999.0),
                              (long)(toFine.size() + toCoarse.size()));
                    int misplaced = 0;
                    for (size_t k = 0; k < cfCells.size(); ++k) {
                        const auto &cell = cfCells[k];
                        const Vector3D lower =
                            grid->getNodeCoordinates(c, cell[0] + cell[3], cell[1] + cell[4], cell[2] + cell[5]);
                        const Vector3D fine =
                            grid->getNodeCoordinates(f, fReceive[k][0], fReceive[k][1], fReceive[k][2]);
                        for (int a = 0; a < 3; ++a)
                            misplaced += std::fabs(fine[a] - (lower[a] + 0.5 * dc - 0.25 * dc)) > 1e-12;
                    }
                    EXPECT_EQ(misplaced, 0) << "coarse send cells and fine receive cells";

                    const auto &fcNodes = link.coarse->getReceiveNodes(s);
                    const auto &fSend   = link.fine[0]->getSendCells();
                    ASSERT_GT(fcNodes.size(), 0u);
                    ASSERT_EQ(fcNodes.size(), fSend.size());
                    misplaced   = 0;
                    int outside = 0, wrongWrite = 0;
                    for (size_t k = 0; k < fcNodes.size(); ++k) {
                        const auto &cell = fSend[k];
                        const Vector3D lower =
                            grid->getNodeCoordinates(f, cell[0] + cell[3], cell[1] + cell[4], cell[2] + cell[5]);
                        const Vector3D node = grid->getNodeCoordinates(c, fcNodes[k][0], fcNodes[k][1], fcNodes[k][2]);
                        // with further interfaces on every face, the nodes whose fine
                        // cell reaches the four layers next to the fine block's outer
                        // side are left to the coarse block
                        bool nearSide = false;
                        for (int a = 0; a < 3; ++a) {
                            misplaced += std::fabs(lower[a] + 0.5 * df - node[a]) > 1e-12;
                            outside += fcNodes[k][a] < 1 || fcNodes[k][a] > bnx;
                            const int index[3] = { f->getX1(), f->getX2(), f->getX3() };
                            const bool upper   = index[a] % 2 == 1;
                            nearSide |= upper ? fcNodes[k][a] >= bnx - 1 : fcNodes[k][a] <= 2;
                        }
                        wrongWrite += fcNodes[k][3] != (outerFlags && nearSide ? 0 : 1);
                    }
                    EXPECT_EQ(misplaced, 0) << "fine send cells and coarse receive nodes";
                    EXPECT_EQ(outside, 0) << "no ghost node is restricted";
                    EXPECT_EQ(wrongWrite, 0);
                }
            }
        }
    }
}

// Every inner coarse node of a face is restricted from exactly one of the four
// fine blocks.
TEST(NodeSetConnectors, AFaceRestrictsEveryInnerNodeOnce)
{
    for (int bnx : { 8, 9 }) {
        SPtr<Grid3D> grid = family(bnx, myRank(), myRank(), false);
        SPtr<Block3D> c   = grid->getBlock(0, 0, 0, 0);
        Interface link    = connect(*grid, c, D3Q27System::T, quarters(D3Q27System::T), processor());
        for (auto &con : all(link)) con->init();
        std::map<std::pair<int, int>, int> count;
        for (int s = 0; s < 4; ++s)
            for (const auto &n : link.coarse->getReceiveNodes(s)) {
                EXPECT_EQ(n[2], bnx - 2);
                ++count[{ n[0], n[1] }];
            }
        EXPECT_EQ(count.size(), (size_t)(bnx * bnx)) << bnx;
        for (const auto &entry : count) EXPECT_EQ(entry.second, 1);
    }
}

// The quarter enumeration lives in its connector's scope, beside the global one
// of the level-interface connectors with the same names and other values.
static_assert(FineToCoarseBlock3DConnector::EvenEvenSW == 0 && FineToCoarseBlock3DConnector::OddEvenSE == 1 &&
                  FineToCoarseBlock3DConnector::EvenOddNW == 2 && FineToCoarseBlock3DConnector::OddOddNE == 3,
              "quarters of the node-set connectors");
static_assert(::EvenEvenSW == 1 && ::EvenOddNW == 0, "quarters of the level-interface connectors");

namespace
{
//! Counts the calls it gets; remote or in-process as told.
class CountingTransmitter final : public TbTransmitter<CbVector<double>>
{
public:
    explicit CountingTransmitter(bool isRemote) : remote(isRemote) {}
    bool isLocalTransmitter() const override { return !remote; }
    bool isRemoteTransmitter() const override { return remote; }
    void sendDataSize() override { ++calls; }
    void receiveDataSize() override { ++calls; }
    void prepareForSend() override { ++calls; }
    void sendData() override { ++calls; }
    void prepareForReceive() override { ++calls; }
    CbVector<double> &receiveData() override
    {
        ++calls;
        return data;
    }
    std::string toString() const override { return "counting"; }
    int calls{ 0 };

private:
    bool remote;
};

//! The DEBUG5 lines the steps write, and the calls the transmitters get.
struct Steps {
    std::string log;
    int calls{ 0 };
};

Steps runSteps(Block3DConnector &c, const std::vector<SPtr<CountingTransmitter>> &transmitters)
{
    std::ostringstream captured;
    const LogLevel saved    = UbLog::reportingLevel();
    UbLog::reportingLevel() = logDEBUG5;
    Output2Stream::setStream(&captured, false);
    c.sendTransmitterDataSize();
    c.receiveTransmitterDataSize();
    c.prepareForReceive();
    c.prepareForSend();
    c.sendVectors();
    c.receiveVectors();
    c.prepareForSendX1();
    c.sendVectorsX2();
    c.prepareForReceiveX3();
    c.receiveVectorsX1();
    UbLog::reportingLevel() = saved;
    Output2Stream::setStream(&std::clog, false);
    Steps result;
    result.log = captured.str();
    for (const auto &t : transmitters) result.calls += t->calls;
    return result;
}

size_t lines(const std::string &text) { return (size_t)std::count(text.begin(), text.end(), '\n'); }
} // namespace

// The steps reach every present transmitter once and log one DEBUG5 line each;
// one remote transmitter makes a connector remote.
TEST(NodeSetConnectors, StepsReachThePresentTransmittersOnly)
{
    SPtr<Block3D> b(new Block3D(1, 2, 3, 0));
    {
        CF none(b, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, D3Q27System::E, processor());
        EXPECT_FALSE(none.isRemoteConnector());
        EXPECT_TRUE(none.isLocalConnector());
        EXPECT_TRUE(none.isInterpolationConnectorCF());
        EXPECT_FALSE(none.isInterpolationConnectorFC());
        EXPECT_EQ(runSteps(none, {}).log, "");
    }
    {
        SPtr<CountingTransmitter> s10(new CountingTransmitter(false));
        SPtr<InterpolationProcessor> ip = processor();
        CF one(b, nullptr, nullptr, nullptr, nullptr, s10, nullptr, nullptr, nullptr, D3Q27System::TS, ip);
        EXPECT_EQ(one.getInterpolationProcessor(), ip) << "the one whose rates a change of viscosity sets";
        const Steps steps = runSteps(one, { s10 });
        EXPECT_EQ(lines(steps.log), 1u);
        EXPECT_NE(steps.log.find("CoarseToFineBlock3DConnector<VectorTransmitter>::"
                                 "sendTransmitterDataSize()-sender10 " +
                                 b->toString() + "sendDir=17\n"),
                  std::string::npos)
            << steps.log;
        EXPECT_EQ(steps.calls, 3) << "size, prepare and send of the sender";
        EXPECT_FALSE(one.isRemoteConnector());
    }
    {
        std::vector<SPtr<CountingTransmitter>> t;
        for (int i = 0; i < 8; ++i) t.emplace_back(new CountingTransmitter(i == 5));
        CF full(b, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], D3Q27System::B, processor());
        EXPECT_TRUE(full.isRemoteConnector()) << "receiver 10 is remote";
        EXPECT_FALSE(full.isLocalConnector());
        const Steps steps = runSteps(full, t);
        EXPECT_EQ(lines(steps.log), 8u);
        EXPECT_NE(steps.log.find("-sender00 " + b->toString() + " sendDir=5"), std::string::npos);
        EXPECT_NE(steps.log.find("receiveTransmitterDataSize()-receiver11 " + b->toString() + "sendDir=5"),
                  std::string::npos);
        EXPECT_EQ(steps.calls, 8 * 3);
    }
    {
        SPtr<CountingTransmitter> r(new CountingTransmitter(true));
        SPtr<InterpolationProcessor> ip = processor();
        FC receiving(b, nullptr, r, D3Q27System::N, ip, FineToCoarseBlock3DConnector::OddOddNE);
        EXPECT_EQ(receiving.getInterpolationProcessor(), ip);
        EXPECT_TRUE(receiving.isRemoteConnector());
        EXPECT_FALSE(receiving.isInterpolationConnectorCF());
        EXPECT_TRUE(receiving.isInterpolationConnectorFC());
        const Steps steps = runSteps(receiving, { r });
        EXPECT_EQ(steps.log.find("sendTransmitterDataSize"), std::string::npos);
        EXPECT_NE(steps.log.find("FineToCoarseBlock3DConnector<VectorTransmitter>::"
                                 "receiveTransmitterDataSize()" +
                                 b->toString() + "sendDir=2"),
                  std::string::npos)
            << steps.log;
        EXPECT_EQ(steps.calls, 3) << "size, prepare and receive of the receiver";
    }
}

// A received vector of another length than the set asks for is refused on
// either side instead of shifting the nodes that follow.
TEST(NodeSetConnectors, ReceivedVectorsOfAnotherLengthAreRefused)
{
    for (int side = 0; side < 2; ++side) {
        SPtr<Grid3D> grid = family(8, myRank(), myRank(), false);
        initialise(*grid, Field::Linear);
        Interface link = connect(*grid, grid->getBlock(0, 0, 0, 0), D3Q27System::N, { 0 }, processor());
        for (auto &con : all(link)) con->init();
        link.coarse->fillSendVectors();
        link.fine[0]->fillSendVectors();
        // in process the fine sender's vector is the coarse receiver's and the
        // coarse sender's the fine receiver's
        CbVector<double> &toCoarse  = link.finePairs[0].first->getData();
        CbVector<double> &toFine    = link.finePairs[0].second->getData();
        CbVector<double> &shortened = side == 0 ? toCoarse : toFine;
        shortened.resize(shortened.size() - 27, 0.0);
        Block3DConnector &reader = side == 0 ? (Block3DConnector &)*link.coarse : (Block3DConnector &)*link.fine[0];
        try {
            reader.distributeReceiveVectors();
            ADD_FAILURE() << "a short vector was read, side " << side;
        } catch (const UbException &e) {
            EXPECT_NE(std::string(e.what()).find(" values instead of "), std::string::npos);
        }
    }
}

// A further coarse-to-fine interface of the coarse block leaves the nodes whose
// fine cell reaches it to the coarse block: two rows next to a face, the 2 x 2
// nodes next to an edge, and only on the fine blocks beside it.
TEST(NodeSetConnectors, NodesNextToAFurtherInterfaceAreLeftToTheCoarseBlock)
{
    const int bnx = 8;
    for (int further : { (int)D3Q27System::N, (int)D3Q27System::TN }) {
        SPtr<Grid3D> grid = family(bnx, myRank(), myRank(), false);
        SPtr<Block3D> c   = grid->getBlock(0, 0, 0, 0);
        c->setInterpolationFlagCF(D3Q27System::E);
        c->setInterpolationFlagCF(further);
        initialise(*grid, Field::Linear);
        // the coarse block at rest: a written node takes the fine flow's values
        SPtr<DistributionArray3D> cf = c->getKernel()->getDataSet()->getFdistributions();
        double rest[27];
        D3Q27System::calcCompFeq(rest, 0.0, 0.0, 0.0, 0.0);
        for (int x3 = 0; x3 < bnx + 2; ++x3)
            for (int x2 = 0; x2 < bnx + 2; ++x2)
                for (int x1 = 0; x1 < bnx + 2; ++x1) cf->setDistributionInv(rest, x1, x2, x3);
        Interface link = connect(*grid, c, D3Q27System::E, quarters(D3Q27System::E), processor());
        exchangeOnce(all(link));
        for (int s = 0; s < 4; ++s) {
            const bool upperX2 = s >> 1, upperX3 = s & 1;
            size_t left = 0;
            for (const auto &n : link.coarse->getReceiveNodes(s)) {
                const bool nearN      = upperX2 && n[1] >= bnx - 1;
                const bool nearT      = upperX3 && n[2] >= bnx - 1;
                const bool expectLeft = further == D3Q27System::N ? nearN : (nearN && nearT);
                EXPECT_EQ(n[3], expectLeft ? 0 : 1) << "node " << n[0] << " " << n[1] << " " << n[2];
                left += n[3] == 0;
                double values[27];
                cf->getDistributionInv(values, n[0], n[1], n[2]);
                EXPECT_EQ(std::equal(values, values + 27, rest), n[3] == 0)
                    << "node " << n[0] << " " << n[1] << " " << n[2];
            }
            const size_t expected =
                further == D3Q27System::N ? (upperX2 ? 2 * bnx / 2 : 0) : (upperX2 && upperX3 ? 4 : 0);
            EXPECT_EQ(left, expected) << "sub-link " << s << " further " << further;
        }
    }
}

// Received values go into the fluid nodes only, on both sides: a solid node keeps what its fluid
// neighbours sent into the wall, which their wall forces read.
TEST(NodeSetConnectors, ReceivedValuesLeaveSolidNodesAlone)
{
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "coarse side" : "fine side");
        SPtr<Grid3D> grid = family(8, myRank(), myRank(), false);
        initialise(*grid, Field::Linear);
        SPtr<Block3D> c    = grid->getBlock(0, 0, 0, 0);
        SPtr<Block3D> b    = side == 0 ? c : fineBlock(*grid, *c, D3Q27System::E, 0);
        SPtr<BCArray3D> bc = b->getKernel()->getBCProcessor()->getBCArray();
        setLowX2Wall(*bc);
        Interface link = connect(*grid, c, D3Q27System::E, { 0 }, processor());
        for (auto &con : all(link)) con->init();
        // in process the fine sender's vector is the coarse receiver's and the coarse sender's
        // the fine receiver's
        CbVector<double> &received =
            side == 0 ? link.finePairs[0].first->getData() : link.finePairs[0].second->getData();
        ASSERT_GT(received.size(), 0u);
        std::fill(received.data(), received.data() + received.size(), 0.25);

        SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
        ReceivedIntoAWall check(*f);
        Block3DConnector &reader = side == 0 ? (Block3DConnector &)*link.coarse : (Block3DConnector &)*link.fine[0];
        reader.distributeReceiveVectors();
        check.compare(*f, *bc);
        EXPECT_GT(check.written, 0);
        EXPECT_GT(check.solidBeside, 0);
        EXPECT_EQ(check.solidsKept, 300);
    }
}

struct VectorHelperCase {
    const char *name;
    int values; // per element
    std::function<void(CbVector<double> &, int &, const double *)> write;
    std::function<void(const CbVector<double> &, int &, double *)> read;
};

void PrintTo(const VectorHelperCase &c, std::ostream *os) { *os << c.name; }

class NodeSetVectorHelpersTest : public ::testing::TestWithParam<VectorHelperCase>
{};

//! the 216 values of a cell in the message's node order BSW, BSE, BNW, BNE, TSW, TSE, TNW, TNE
void cellToValues(const D3Q27ICell &c, double *v)
{
    for (const double *node : { c.BSW, c.BSE, c.BNW, c.BNE, c.TSW, c.TSE, c.TNW, c.TNE })
        v = std::copy(node, node + 27, v);
}
void valuesToCell(const double *v, D3Q27ICell &c)
{
    for (double *node : { c.BSW, c.BSE, c.BNW, c.BNE, c.TSW, c.TSE, c.TNW, c.TNE }) {
        std::copy(v, v + 27, node);
        v += 27;
    }
}

// Each writer of an element into a vector and the reader of the other side (or of its own)
// carry the element's values through unchanged, at the element's place: the index moves on by
// one element, the values before and after it stay.
TEST_P(NodeSetVectorHelpersTest, WriteThenReadRoundTrips)
{
    const VectorHelperCase c = GetParam();
    CbVector<double> v;
    v.resize(3 * c.values, -1.0);
    std::vector<double> element(c.values);
    for (int i = 0; i < c.values; ++i) element[i] = 0.5 + 0.001 * i;
    int index = c.values;
    c.write(v, index, element.data());
    EXPECT_EQ(index, 2 * c.values);
    for (int i = 0; i < c.values; ++i) {
        EXPECT_EQ(v[i], -1.0);
        EXPECT_EQ(v[c.values + i], element[i]);
        EXPECT_EQ(v[2 * c.values + i], -1.0);
    }
    std::vector<double> back(c.values, 0.0);
    index = c.values;
    c.read(v, index, back.data());
    EXPECT_EQ(index, 2 * c.values);
    EXPECT_EQ(back, element);
}

INSTANTIATE_TEST_SUITE_P(
    Helpers, NodeSetVectorHelpersTest,
    ::testing::Values(
        VectorHelperCase{ "coarseNodeOnTheCoarseSide", 27, &CF::writeNodeToVector, &CF::readICellCfromData },
        VectorHelperCase{ "coarseNodeOnTheFineSide", 27, &FC::writeICellCtoData, &FC::readNodeFromVector },
        VectorHelperCase{ "coarseNodeFromFineToCoarse", 27, &FC::writeICellCtoData, &CF::readICellCfromData },
        VectorHelperCase{ "coarseNodeFromCoarseToFine", 27, &CF::writeNodeToVector, &FC::readNodeFromVector },
        VectorHelperCase{ "fineCellFromCoarseToFine", 216,
                          [](CbVector<double> &v, int &i, const double *e) {
                              D3Q27ICell cell;
                              valuesToCell(e, cell);
                              CF::writeICellFtoData(v, i, cell);
                          },
                          [](const CbVector<double> &v, int &i, double *e) {
                              D3Q27ICell cell;
                              FC::readICellFfromData(v, i, cell);
                              cellToValues(cell, e);
                          } }),
    [](const auto &tp) { return std::string(tp.param.name); });

TEST(NodeSetConnectors, DirectionsOutsideTheLatticeAreRefused)
{
    SPtr<Block3D> b(new Block3D(0, 0, 0, 0));
    for (int dir : { -1, 26 }) {
        for (int side = 0; side < 2; ++side) {
            try {
                if (side == 0)
                    CF(b, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, dir, processor());
                else
                    FC(b, nullptr, nullptr, dir, processor(), FineToCoarseBlock3DConnector::EvenEvenSW);
                ADD_FAILURE() << "direction " << dir << " accepted";
            } catch (const UbException &e) {
                EXPECT_NE(std::string(e.what()).find("invalid constructor for this direction"), std::string::npos);
            }
        }
    }
    EXPECT_NO_THROW(CF(b, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 25, processor()));
}

// A cell touching solid nodes is read at its first solid-free neighbour with
// the offsets back to it; with none, init stops with the message naming the
// cell.
TEST(NodeSetConnectors, CellsAtSolidNodesUseAFreeNeighbourOrStop)
{
    {
        SPtr<Grid3D> grid   = family(8, myRank(), myRank(), false);
        SPtr<Block3D> c     = grid->getBlock(0, 0, 0, 0);
        SPtr<Block3D> f     = fineBlock(*grid, *c, D3Q27System::E, 0);
        SPtr<BCArray3D> cbc = c->getKernel()->getBCProcessor()->getBCArray();
        SPtr<BCArray3D> fbc = f->getKernel()->getBCProcessor()->getBCArray();
        // coarse send cell (7, 2, 2): solid node (8, 3, 3) -> cell (6, 2, 2) is
        // free
        cbc->setSolid(8, 3, 3);
        // coarse send cell (7, 0, 4) wholly solid: read as it is
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) cbc->setSolid(7 + i, j, 4 + k);
        // fine send cell (3, 5, 5) of E: solid node (4, 6, 6) -> cell (2, 5, 5) is
        // free
        fbc->setSolid(4, 6, 6);
        Interface link = connect(*grid, c, D3Q27System::E, { 0 }, processor());
        link.coarse->init();
        link.fine[0]->init();
        const auto &cells = link.coarse->getSendCells(0);
        for (const std::vector<int> &expected :
             { std::vector<int>{ 6, 2, 2, 1, 0, 0 }, std::vector<int>{ 7, 0, 4, 0, 0, 0 } })
            EXPECT_NE(std::find(cells.begin(), cells.end(), expected), cells.end())
                << expected[0] << " " << expected[1] << " " << expected[2];
        const auto &send = link.fine[0]->getSendCells();
        EXPECT_NE(std::find(send.begin(), send.end(), std::vector<int>{ 2, 5, 5, 1, 0, 0 }), send.end());
    }
    // every cell of a checkerboard of solid nodes has four, and so has every
    // neighbour: the first cell of the set stops init
    struct Case {
        bool coarse;
        const char *file, *function, *cell;
    };
    for (const Case &k : { Case{ true, "Connectors/CoarseToFineNodeSetBlock3DConnector",
                                 "CoarseToFineNodeSetBlock3DConnector::findCFCells", " x1=7, x2=0, x3=0" },
                           Case{ false, "Connectors/FineToCoarseNodeSetBlock3DConnector",
                                 "FineToCoarseNodeSetBlock3DConnector::findFCCells", " x1=3, x2=1, x3=1" } }) {
        SPtr<Grid3D> grid  = family(8, myRank(), myRank(), false);
        SPtr<Block3D> c    = grid->getBlock(0, 0, 0, 0);
        SPtr<Block3D> f    = fineBlock(*grid, *c, D3Q27System::E, 0);
        SPtr<Block3D> b    = k.coarse ? c : f;
        SPtr<BCArray3D> bc = b->getKernel()->getBCProcessor()->getBCArray();
        for (int x3 = 0; x3 < 10; ++x3)
            for (int x2 = 0; x2 < 10; ++x2)
                for (int x1 = 0; x1 < 10; ++x1)
                    if ((x1 + x2 + x3) % 2 == 0) bc->setSolid(x1, x2, x3);
        Interface link        = connect(*grid, c, D3Q27System::E, { 0 }, processor());
        Block3DConnector &con = k.coarse ? (Block3DConnector &)*link.coarse : (Block3DConnector &)*link.fine[0];
        try {
            con.init();
            ADD_FAILURE() << "no free neighbour, yet init went through";
        } catch (const UbException &e) {
            const std::vector<std::string> info = e.getInfo();
            ASSERT_EQ(info.size(), 1u);
            const std::string message = "For " + b->toString() + k.cell +
                                        " interpolation is not implemented for other direction by using in: " +
                                        (k.coarse ? typeid(CF).name() : typeid(FC).name()) +
                                        " or maybe you have a solid on the block boundary";
            EXPECT_EQ(info[0].find(std::string(k.file) + ", "), 0u) << info[0];
            EXPECT_NE(info[0].find(", " + std::string(k.function) + ", " + message), std::string::npos) << info[0];
        }
    }
}

namespace
{
double maxVelocityError(const Grid3D &grid, const Written &w)
{
    double err = 0.0;
    for (const auto &entry : w) {
        const std::vector<int> &k = entry.first;
        SPtr<Block3D> b           = const_cast<Grid3D &>(grid).getBlock(k[1], k[2], k[3], k[0]);
        double drho, u[3], expected[3];
        D3Q27System::calcCompMacroscopicValues(entry.second.data(), drho, u[0], u[1], u[2]);
        linearVelocity(grid.getNodeCoordinates(b, k[4], k[5], k[6]), expected);
        for (int a = 0; a < 3; ++a) err = std::max(err, std::fabs(u[a] - expected[a]));
    }
    return err;
}

//! Every node the interface wrote on this process, fine cells as their eight
//! nodes.
Written writtenNodes(Grid3D &grid, const Interface &link, int dir)
{
    Written w;
    SPtr<Block3D> c = grid.getBlock(0, 0, 0, 0);
    if (link.coarse)
        for (int s = 0; s < 4; ++s)
            for (const auto &n : link.coarse->getReceiveNodes(s))
                if (n[3]) addNode(w, c, n[0], n[1], n[2]);
    size_t next = 0;
    for (int t : quarters(dir)) {
        SPtr<Block3D> f = fineBlock(grid, *c, dir, t);
        if (f->getRank() != myRank()) continue;
        const SPtr<FC> &fc = link.fine[next++];
        for (const auto &cell : fc->getReceiveCells())
            for (int k = 0; k < 2; ++k)
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i) addNode(w, f, cell[0] + i, cell[1] + j, cell[2] + k);
    }
    return w;
}
} // namespace

// Equilibria of a linear velocity field, exchanged once both ways, give every
// written coarse node and every written fine node the field's velocity at its
// place.
TEST(NodeSetConnectors, OneExchangeOfALinearFieldReproducesItAtEveryWrittenNode)
{
    for (int bnx : { 8, 9 }) {
        for (int dir = 0; dir < 26; ++dir) {
            // the faces E and T also with solid nodes beside interface cells, which
            // are then read at a free neighbour and placed by the offsets
            for (bool solids : { false, true }) {
                if (solids && dir != D3Q27System::E && dir != D3Q27System::T) continue;
                SPtr<Grid3D> grid = family(bnx, myRank(), myRank(), false);
                initialise(*grid, Field::Linear);
                SPtr<Block3D> c = grid->getBlock(0, 0, 0, 0);
                if (solids) {
                    // coarse send cells at (7, 2, 2) or (2, 2, 7), fine send cells at
                    // (3, 5, 5) or (5, 5, 3) of the lower quarter
                    const bool east = dir == D3Q27System::E;
                    c->getKernel()->getBCProcessor()->getBCArray()->setSolid(east ? bnx : 3, 3, east ? 3 : bnx);
                    fineBlock(*grid, *c, dir, 0)
                        ->getKernel()
                        ->getBCProcessor()
                        ->getBCArray()
                        ->setSolid(east ? 4 : 6, 6, east ? 6 : 4);
                }
                Interface link = connect(*grid, c, dir, quarters(dir), processor());
                exchangeOnce(all(link));
                if (solids) {
                    size_t shifted = 0;
                    for (int s = 0; s < 4; ++s)
                        for (const auto &cell : link.coarse->getSendCells(s))
                            shifted += cell[3] != 0 || cell[4] != 0 || cell[5] != 0;
                    for (const auto &fc : link.fine)
                        for (const auto &cell : fc->getSendCells())
                            shifted += cell[3] != 0 || cell[4] != 0 || cell[5] != 0;
                    EXPECT_GE(shifted, 2u);
                }
                const Written w = writtenNodes(*grid, link, dir);
                EXPECT_GT(w.size(), 0u);
                EXPECT_LT(maxVelocityError(*grid, w), 1e-15)
                    << "nx " << bnx + 2 << " dir " << dir << (solids ? " with solid nodes" : "");
            }
        }
    }
}

namespace
{
Written gathered(const Written &mine)
{
    std::vector<double> flat, allValues;
    for (const auto &entry : mine) {
        flat.insert(flat.end(), entry.first.begin(), entry.first.end());
        flat.insert(flat.end(), entry.second.begin(), entry.second.end());
    }
    MPICommunicator::getInstance()->allGather(flat, allValues);
    Written result;
    for (size_t i = 0; i + 34 <= allValues.size(); i += 34) {
        std::vector<int> key(allValues.begin() + i, allValues.begin() + i + 7);
        result[key] = std::vector<double>(allValues.begin() + i + 7, allValues.begin() + i + 34);
    }
    return result;
}

size_t bitDifferences(const Written &a, const Written &b)
{
    size_t n = 0;
    for (const auto &entry : a) {
        auto it = b.find(entry.first);
        if (it == b.end()) {
            n += 27;
            continue;
        }
        n += std::memcmp(entry.second.data(), it->second.data(), 27 * sizeof(double)) != 0;
    }
    return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}
} // namespace

// One interface run in one process and with the coarse block on process 0 and
// its fine blocks on process 1 writes the same bits; an inactive fine block is
// skipped alike and leaves its coarse nodes as they were.
TEST(NodeSetConnectors, InProcessAndTwoProcessExchangesWriteIdenticalValues)
{
    const int nProcesses = MPICommunicator::getInstance()->getNumberOfProcesses();
    for (int dir : { (int)D3Q27System::W, (int)D3Q27System::TN, (int)D3Q27System::BSE }) {
        // the child in quarter 1 of the interface is inactive
        SPtr<Grid3D> probe = family(8, myRank(), myRank(), false);
        SPtr<Block3D> off  = fineBlock(*probe, *probe->getBlock(0, 0, 0, 0), dir, quarters(dir).back());
        const std::vector<int> inactive{ off->getX1() + 2 * off->getX2() + 4 * off->getX3() };
        const bool skipped = quarters(dir).size() > 1;

        Written local;
        {
            SPtr<Grid3D> grid = family(8, myRank(), myRank(), false, skipped ? inactive : std::vector<int>{});
            initialise(*grid, Field::Wave);
            Written before;
            SPtr<Block3D> c = grid->getBlock(0, 0, 0, 0);
            Interface link  = connect(*grid, c, dir, quarters(dir), processor());
            exchangeOnce(all(link));
            local = writtenNodes(*grid, link, dir);
            if (skipped) {
                // the inactive quarter's coarse nodes keep their values
                SPtr<Grid3D> fresh = family(8, myRank(), myRank(), false);
                initialise(*fresh, Field::Wave);
                Written untouched;
                for (const auto &n : link.coarse->getReceiveNodes(subLink(quarters(dir).back())))
                    addNode(untouched, fresh->getBlock(0, 0, 0, 0), n[0], n[1], n[2]);
                ASSERT_GT(untouched.size(), 0u);
                size_t same = 0;
                for (const auto &entry : untouched) same += local.at(entry.first) == entry.second;
                EXPECT_EQ(same, untouched.size());
            }
        }
        if (nProcesses < 2) continue;
        Written split;
        {
            SPtr<Grid3D> grid = family(8, 0, 1, false, skipped ? inactive : std::vector<int>{});
            initialise(*grid, Field::Wave);
            Interface link = connect(*grid, grid->getBlock(0, 0, 0, 0), dir, quarters(dir), processor());
            std::vector<SPtr<Block3DConnector>> connectors = all(link);
            for (const auto &con : connectors) EXPECT_TRUE(con->isRemoteConnector());
            exchangeOnce(connectors);
            split = gathered(writtenNodes(*grid, link, dir));
        }
        EXPECT_TRUE(TbCbVectorMpiPool<double>::poolMap.empty());
        EXPECT_EQ(split.size(), local.size());
        EXPECT_EQ(bitDifferences(local, split), 0u) << "dir " << dir;
    }
}

namespace
{
//! Same-level connectors of the local active blocks and node-set connectors at
//! every coarse/fine interface: an edge only where neither of its faces is
//! flagged, a corner only where none of its faces and edges is.
void setConnectors(const SPtr<Grid3D> &grid)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const int me            = comm->getProcessID();
    SPtr<InterpolationProcessor> prototype(new CompressibleOffsetMomentsInterpolationProcessor());
    for (int level = grid->getCoarsestInitializedLevel(); level <= grid->getFinestInitializedLevel(); ++level) {
        std::vector<SPtr<Block3D>> blocks;
        grid->getBlocks(level, blocks);
        for (const SPtr<Block3D> &b : blocks) {
            if (!b->isActive()) continue;
            if (b->getRank() == me)
                for (int d = 0; d < 26; ++d) {
                    SPtr<Block3D> n = grid->getNeighborBlock(d, b);
                    if (!n || !n->isActive()) continue;
                    if (n->getRank() == me) {
                        b->setConnector(SPtr<Block3DConnector>(new D3Q27ETFullDirectConnector(b, n, d)));
                    } else {
                        VectorTransmitterPtr s, r;
                        CreateTransmittersHelper().createTransmitters(b, n, d, CreateTransmittersHelper::SameLevel, s,
                                                                      r, comm, CreateTransmittersHelper::MpiPool);
                        b->setConnector(SPtr<Block3DConnector>(new D3Q27ETFullVectorConnector(b, s, r, d)));
                    }
                }
            if (!b->hasInterpolationFlagCF()) continue;
            for (int d = 0; d < 26; ++d) {
                if (!b->hasInterpolationFlagCF(d)) continue;
                bool covered = false;
                for (int e = 0; e < 26; ++e) {
                    if (e == d || nonZero(e) >= nonZero(d) || !b->hasInterpolationFlagCF(e)) continue;
                    bool part = true;
                    for (int a = 0; a < 3; ++a) part &= component(e, a) == 0 || component(e, a) == component(d, a);
                    covered |= part;
                }
                if (covered) continue;
                prototype->setOmegas(1.0 / (3.0 * nu * (1 << level) + 0.5),
                                     1.0 / (3.0 * nu * (1 << (level + 1)) + 0.5));
                Interface link = connect(*grid, b, d, quarters(d), prototype);
                if (link.coarse) b->setConnector(link.coarse);
                size_t next = 0;
                for (int t : quarters(d)) {
                    SPtr<Block3D> f = fineBlock(*grid, *b, d, t);
                    if (f && f->getRank() == me) f->setConnector(link.fine[next++]);
                }
            }
        }
    }
}

//! A periodic box of 2 x 2 x 2 blocks whose block (0, 0, 0) is refined, with
//! its overlap block, flags, kernels and undefined nodes; the blocks dealt out
//! by ID or all on this process.
SPtr<Grid3D> refinedOctant(int bnx, bool dealt)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    SPtr<Grid3D> grid(new Grid3D(comm, bnx, bnx, bnx, 2, 2, 2));
    grid->setPeriodicX1(true);
    grid->setPeriodicX2(true);
    grid->setPeriodicX3(true);
    grid->expandBlock(0, 0, 0, 0);
    OverlapBlockVisitor overlap(1, false);
    grid->accept(overlap);
    std::vector<int> dirs;
    for (int d = 0; d < 26; ++d) dirs.push_back(d);
    SetInterpolationDirsBlockVisitor flags(dirs);
    grid->accept(flags);
    grid->renumberBlockIDs();
    for (auto &entry : grid->getBlockIDs())
        entry.second->setRank(dealt ? entry.first % comm->getNumberOfProcesses() : comm->getProcessID());
    grid->setRank(comm->getProcessID());
    setKernels(grid);
    SetUndefinedNodesBlockVisitor undefined;
    grid->accept(undefined);
    return grid;
}

enum class State { Rest, Uniform };

void stateValues(State s, double f[27])
{
    if (s == State::Rest) {
        D3Q27System::calcCompFeq(f, 0.0, 0.0, 0.0, 0.0);
        return;
    }
    // the interpolation's own rebuild of a uniform cell, the state it reproduces
    D3Q27ICell cell, fine;
    D3Q27System::calcCompFeq(cell.BSW, 0.0, 0.02, -0.01, 0.005);
    for (double *node : { cell.BSE, cell.BNW, cell.BNE, cell.TSW, cell.TSE, cell.TNW, cell.TNE })
        std::copy(cell.BSW, cell.BSW + 27, node);
    CompressibleOffsetMomentsInterpolationProcessor p(1.0 / (3.0 * nu + 0.5), 1.0 / (6.0 * nu + 0.5));
    p.interpolateCoarseToFine(cell, fine, 0.0, 0.0, 0.0);
    std::copy(fine.BSW, fine.BSW + 27, f);
}
} // namespace

// Rest and uniform flow stay fixed points across the faces of a refined octant
// of a periodic box of 2 x 2 x 2 blocks for 200 steps, on one process and with
// the blocks dealt out by ID.
TEST(NodeSetConnectors, RestAndUniformFlowStayFixedAcrossARefinedOctant)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    for (State s : { State::Rest, State::Uniform }) {
        for (bool dealt : { false, true }) {
            if (dealt && comm->getNumberOfProcesses() < 2) continue;
            const int bnx = 8;
            double f0[27];
            stateValues(s, f0);
            double maxDiff = 0.0, mass0 = 0.0, mass = 0.0;
            int remote = 0, interfaces = 0;
            {
                SPtr<Grid3D> grid = refinedOctant(bnx, dealt);
                std::vector<SPtr<Block3D>> blocks;
                for (int level = 0; level <= 1; ++level) grid->getBlocks(level, comm->getProcessID(), true, blocks);
                for (const SPtr<Block3D> &b : blocks) {
                    SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
                    for (int x3 = 0; x3 < bnx + 2; ++x3)
                        for (int x2 = 0; x2 < bnx + 2; ++x2)
                            for (int x1 = 0; x1 < bnx + 2; ++x1) f->setDistributionInv(f0, x1, x2, x3);
                }
                setConnectors(grid);
                for (const SPtr<Block3D> &b : blocks) {
                    std::vector<SPtr<Block3DConnector>> cf, rcf, rfc;
                    b->pushBackLocalInterpolationConnectorsCF(cf);
                    b->pushBackRemoteInterpolationConnectorsCF(rcf);
                    b->pushBackRemoteInterpolationConnectorsFC(rfc);
                    interfaces += (int)(cf.size() + rcf.size());
                    remote += (int)(rcf.size() + rfc.size());
                }
                auto sumMass = [&]() {
                    double m = 0.0;
                    for (const SPtr<Block3D> &b : blocks) {
                        SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
                        SPtr<BCArray3D> bc          = b->getKernel()->getBCProcessor()->getBCArray();
                        double values[27];
                        for (int x3 = 1; x3 <= bnx; ++x3)
                            for (int x2 = 1; x2 <= bnx; ++x2)
                                for (int x1 = 1; x1 <= bnx; ++x1) {
                                    if (bc->isUndefined(x1, x2, x3)) continue;
                                    f->getDistribution(values, x1, x2, x3);
                                    double rho = 1.0;
                                    for (int q = 0; q < 27; ++q) {
                                        rho += values[q];
                                        maxDiff = std::max(maxDiff, std::fabs(values[q] - f0[q]));
                                    }
                                    m += rho * (b->getLevel() == 0 ? 1.0 : 0.125);
                                }
                    }
                    return m;
                };
                mass0 = sumMass();
                {
                    BasicCalculator calculator(grid, SPtr<UbScheduler>(new UbScheduler(1e9, 1e9)), 200);
                    calculator.calculate();
                }
                maxDiff = 0.0;
                mass    = sumMass();
            }
            EXPECT_TRUE(TbCbVectorMpiPool<double>::poolMap.empty());
            std::vector<double> mine{ mass0, mass, maxDiff, (double)interfaces, (double)remote }, every;
            comm->allGather(mine, every);
            double m0 = 0.0, m1 = 0.0, diff = 0.0, links = 0.0, remotes = 0.0;
            for (size_t i = 0; i + 5 <= every.size(); i += 5) {
                m0 += every[i];
                m1 += every[i + 1];
                diff = std::max(diff, every[i + 2]);
                links += every[i + 3];
                remotes += every[i + 4];
            }
            const double copies = dealt ? 1.0 : comm->getNumberOfProcesses();
            EXPECT_EQ(links, 6.0 * copies) << "the overlap block links its six faces";
            if (dealt) {
                EXPECT_GT(remotes, 0.0);
            }
            EXPECT_LT(diff, 1e-15) << (s == State::Rest ? "rest" : "uniform flow");
            EXPECT_LT(std::fabs(m1 - m0) / m0, 1e-12);
        }
    }
}

// A perturbed flow across the refined octant, run on one process and with the
// blocks dealt out over all processes, ends in the same bits at every node the
// kernels compute.
TEST(NodeSetConnectors, ARefinedOctantRunsAlikeOnOneAndOnAllProcesses)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    if (comm->getNumberOfProcesses() < 2) return;
    const int bnx = 8;
    Written result[2];
    for (bool dealt : { false, true }) {
        SPtr<Grid3D> grid = refinedOctant(bnx, dealt);
        initialise(*grid, Field::Wave);
        setConnectors(grid);
        {
            BasicCalculator calculator(grid, SPtr<UbScheduler>(new UbScheduler(1e9, 1e9)), 20);
            calculator.calculate();
        }
        std::vector<SPtr<Block3D>> blocks;
        for (int level = 0; level <= 1; ++level) grid->getBlocks(level, comm->getProcessID(), true, blocks);
        Written mine;
        for (const SPtr<Block3D> &b : blocks) {
            SPtr<BCArray3D> bc = b->getKernel()->getBCProcessor()->getBCArray();
            for (int x3 = 1; x3 <= bnx; ++x3)
                for (int x2 = 1; x2 <= bnx; ++x2)
                    for (int x1 = 1; x1 <= bnx; ++x1)
                        if (!bc->isUndefined(x1, x2, x3)) addNode(mine, b, x1, x2, x3);
        }
        result[dealt] = gathered(mine);
    }
    EXPECT_TRUE(TbCbVectorMpiPool<double>::poolMap.empty());
    EXPECT_GT(result[0].size(), (size_t)(8 * bnx * bnx * bnx));
    size_t notFinite = 0;
    for (const auto &entry : result[0])
        for (double v : entry.second) notFinite += !std::isfinite(v);
    EXPECT_EQ(notFinite, 0u);
    EXPECT_EQ(result[1].size(), result[0].size());
    EXPECT_EQ(bitDifferences(result[0], result[1]), 0u);
}
