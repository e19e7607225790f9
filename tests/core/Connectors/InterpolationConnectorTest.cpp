#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Connectors/D3Q27ETCFOffVectorConnector.h"
#include "Connectors/D3Q27ETFCOffVectorConnector.h"
#include "SolidNodesCheck.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/D3Q27System.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/OverlapBlockVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/SetInterpolationDirsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "Visitors/SetUndefinedNodesBlockVisitor.h"
#include "basics/transmitter/TbLocalTransmitter.h"
#include "basics/transmitter/TbTransmitterMpiPool.h"
#include "basics/utilities/UbScheduler.h"

// A periodic row of four level-0 blocks along x1 whose second block is refined into eight
// level-1 blocks and overlapped again by a coarse block: two coarse/fine faces (E and W of the
// overlap block), each with four fine sub-links, run by the calculator.
namespace
{
using CF = D3Q27ETCFOffVectorConnector<VectorTransmitter>;
using FC = D3Q27ETFCOffVectorConnector<VectorTransmitter>;

int BNX          = 12; // nodes per block and axis (even, or odd in one case)
const double nu  = 0.005;
const double pi2 = 2.0 * 3.141592653589793;

enum Layout { Row, Square, LShape };

//! Row: block 1 of a periodic row of four along x1 refined; Square: the middle block of a
//! periodic 3 x 3 x 1 layer refined; LShape: that block and its E and N neighbours refined,
//! so that the overlap block in the middle links its concave NE edge. The parent position is overlapped again by a
//! coarse block and the flags are set from the neighbourhood.
SPtr<Grid3D> refinedGrid(Layout layout, int bnx)
{
    SPtr<Grid3D> grid(
        new Grid3D(MPICommunicator::getInstance(), bnx, bnx, bnx, layout == Row ? 4 : 3, layout == Row ? 1 : 3, 1));
    grid->setPeriodicX1(true);
    grid->setPeriodicX2(true);
    grid->setPeriodicX3(true);
    grid->expandBlock(1, layout == Row ? 0 : 1, 0, 0);
    if (layout == LShape) {
        grid->expandBlock(2, 1, 0, 0);
        grid->expandBlock(1, 2, 0, 0);
    }
    OverlapBlockVisitor overlap(1, false);
    grid->accept(overlap);
    std::vector<int> dirs;
    for (int d = 0; d < 26; ++d) dirs.push_back(d);
    SetInterpolationDirsBlockVisitor flags(dirs);
    grid->accept(flags);
    grid->renumberBlockIDs();
    return grid;
}

//! World position of node x of a block along axis a, in level-0 node spacings.
double position(const Block3D &b, int a, int x)
{
    const int i[3]     = { b.getX1(), b.getX2(), b.getX3() };
    const double scale = 1.0 / (double)(1 << b.getLevel());
    return (i[a] * BNX + x - 0.5) * scale;
}

enum State { Rest, Uniform, Wave };

void state(State s, double x1, double x2, double x3, LBMReal f[27])
{
    const double L1 = 4.0 * BNX, L = BNX;
    switch (s) {
        case Rest: D3Q27System::calcCompFeq(f, 0.0, 0.0, 0.0, 0.0); break;
        case Uniform: {
            // the interpolation's own rebuild of a uniform cell, the state it reproduces
            static LBMReal uniform[27];
            static bool ready = false;
            if (!ready) {
                D3Q27ICell cell, fine;
                D3Q27System::calcCompFeq(cell.BSW, 0.0, 0.02, -0.01, 0.005);
                for (LBMReal *node : { cell.BSE, cell.BNW, cell.BNE, cell.TSW, cell.TSE, cell.TNW, cell.TNE })
                    std::copy(cell.BSW, cell.BSW + 27, node);
                CompressibleOffsetMomentsInterpolationProcessor p(1.0 / (3.0 * nu + 0.5), 1.0 / (6.0 * nu + 0.5));
                p.interpolateCoarseToFine(cell, fine, 0.0, 0.0, 0.0);
                std::copy(fine.BSW, fine.BSW + 27, uniform);
                ready = true;
            }
            std::copy(uniform, uniform + 27, f);
            break;
        }
        case Wave:
            D3Q27System::calcCompFeq(f, 0.002 * std::sin(pi2 * x1 / L1) * std::cos(pi2 * x2 / L),
                                     0.01 * std::sin(pi2 * x2 / L) + 0.005, 0.008 * std::cos(pi2 * x3 / L),
                                     0.006 * std::sin(pi2 * (x1 / L1 + x2 / L)));
            break;
    }
}

using Field = std::map<std::vector<double>, std::vector<double>>;

struct RunResult {
    Field field;        // level, position -> 27 values of every interior node that is computed
    double mass{ 0 };   // sum of density deviation times cell volume over those nodes
    double volume{ 0 }; // sum of their cell volumes
    int cf{ 0 }, fc{ 0 }, remote{ 0 };
    int edgeLinks{ 0 }; // coarse-side connectors of edge directions
    bool finite{ true };
};

enum Distribution { OwnProcess, RoundRobin };

RunResult run(State s, int steps, Distribution distribution, Layout layout = Row)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    RunResult result;
    {
        SPtr<Grid3D> grid = refinedGrid(layout, BNX);
        for (auto &entry : grid->getBlockIDs())
            entry.second->setRank(distribution == OwnProcess ? comm->getProcessID()
                                                             : entry.first % comm->getNumberOfProcesses());

        SPtr<LBMKernel> prototype(new CompressibleCumulant4thOrderViscosityLBMKernel());
        prototype->setBCProcessor(SPtr<BCProcessor>(new BCProcessor()));
        SetKernelBlockVisitor kernels(prototype, nu, 1e12, 0.0);
        grid->accept(kernels);
        SetUndefinedNodesBlockVisitor undefined;
        grid->accept(undefined);

        std::vector<SPtr<Block3D>> blocks;
        for (int level = 0; level <= 1; ++level) grid->getBlocks(level, comm->getProcessID(), true, blocks);
        for (const SPtr<Block3D> &b : blocks) {
            SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
            LBMReal values[27];
            for (int x3 = 0; x3 <= BNX + 1; ++x3)
                for (int x2 = 0; x2 <= BNX + 1; ++x2)
                    for (int x1 = 0; x1 <= BNX + 1; ++x1) {
                        state(s, position(*b, 0, x1), position(*b, 1, x2), position(*b, 2, x3), values);
                        f->setDistributionInv(values, x1, x2, x3);
                    }
        }

        SPtr<InterpolationProcessor> iProcessor(new CompressibleOffsetMomentsInterpolationProcessor());
        SetConnectorsBlockVisitor connectors(comm, true, 26, nu, iProcessor);
        grid->accept(connectors);
        for (const SPtr<Block3D> &b : blocks) {
            std::vector<SPtr<Block3DConnector>> cf, fc, remote;
            b->pushBackLocalInterpolationConnectorsCF(cf);
            b->pushBackRemoteInterpolationConnectorsCF(cf);
            b->pushBackLocalInterpolationConnectorsFC(fc);
            b->pushBackRemoteInterpolationConnectorsFC(fc);
            b->pushBackRemoteInterpolationConnectorsCF(remote);
            b->pushBackRemoteInterpolationConnectorsFC(remote);
            result.cf += (int)cf.size();
            for (const auto &c : cf)
                result.edgeLinks += c->getSendDir() >= D3Q27System::NE && c->getSendDir() <= D3Q27System::TS;
            result.fc += (int)fc.size();
            result.remote += (int)remote.size();
        }
        std::vector<int> counts{ result.cf, result.fc, result.remote, result.edgeLinks }, allCounts;
        comm->allGather(counts, allCounts);
        result.cf = result.fc = result.remote = result.edgeLinks = 0;
        for (size_t i = 0; i + 4 <= allCounts.size(); i += 4) {
            result.cf += allCounts[i];
            result.fc += allCounts[i + 1];
            result.remote += allCounts[i + 2];
            result.edgeLinks += allCounts[i + 3];
        }

        {
            BasicCalculator calculator(grid, SPtr<UbScheduler>(new UbScheduler(1e9, 1e9)), steps);
            calculator.calculate();
        }

        std::vector<double> mine, all;
        for (const SPtr<Block3D> &b : blocks) {
            SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
            SPtr<BCArray3D> bc          = b->getKernel()->getBCProcessor()->getBCArray();
            LBMReal values[27];
            for (int x3 = 1; x3 <= BNX; ++x3)
                for (int x2 = 1; x2 <= BNX; ++x2)
                    for (int x1 = 1; x1 <= BNX; ++x1) {
                        if (bc->isUndefined(x1, x2, x3)) continue;
                        f->getDistribution(values, x1, x2, x3);
                        mine.push_back(b->hasInterpolationFlagCF() ? -1 : b->getLevel());
                        mine.push_back(position(*b, 0, x1));
                        mine.push_back(position(*b, 1, x2));
                        mine.push_back(position(*b, 2, x3));
                        mine.insert(mine.end(), values, values + 27);
                    }
        }
        comm->allGather(mine, all);
        for (size_t i = 0; i + 31 <= all.size(); i += 31) {
            std::vector<double> key(all.begin() + i, all.begin() + i + 4);
            std::vector<double> f(all.begin() + i + 4, all.begin() + i + 31);
            double rho = 0.0;
            for (double v : f) {
                rho += v;
                if (!std::isfinite(v) || std::fabs(v) > 1.0) result.finite = false;
            }
            if (key[0] >= 0) { // the overlap block's nodes lie in the fine region
                result.mass += rho * (key[0] == 0 ? 1.0 : 0.125);
                result.volume += key[0] == 0 ? 1.0 : 0.125;
            }
            result.field[key] = f;
        }
    }
    EXPECT_TRUE(TbCbVectorMpiPool<double>::poolMap.empty());
    return result;
}

size_t bitDifferences(const Field &a, const Field &b)
{
    size_t n = 0;
    for (const auto &entry : a) {
        auto it = b.find(entry.first);
        if (it == b.end()) {
            n += 27;
            continue;
        }
        for (int d = 0; d < 27; ++d)
            if (std::memcmp(&entry.second[d], &it->second[d], sizeof(double)) != 0) ++n;
    }
    return n;
}
} // namespace

// Rest and uniform flow are fixed points of the kernel and of both interpolations: after
// many steps every computed node still holds its initial equilibrium.
TEST(InterpolationConnectorRun, RestAndUniformFlowStayFixedAcrossTheInterface)
{
    const int nProcesses = MPICommunicator::getInstance()->getNumberOfProcesses();
    // Row: the overlap block links E and W to four children each; Square: N, S, E, W, and the
    // children at the refined layer's edges send trimmed ranges
    // LShape: eight face links and the concave edge link of the middle overlap block
    struct Case {
        Layout layout;
        int cf, fc, edges;
    };
    for (const Case &c : { Case{ Row, 2, 8, 0 }, Case{ Square, 4, 16, 0 }, Case{ LShape, 9, 34, 1 } }) {
        for (State s : { Rest, Uniform }) {
            for (Distribution d : { OwnProcess, RoundRobin }) {
                const RunResult r = run(s, 20, d, c.layout);
                ASSERT_TRUE(r.finite);
                const int copies = d == OwnProcess ? nProcesses : 1;
                EXPECT_EQ(r.cf, c.cf * copies);
                EXPECT_EQ(r.fc, c.fc * copies);
                EXPECT_EQ(r.edgeLinks, c.edges * copies);
                double maxDiff = 0.0;
                for (const auto &entry : r.field) {
                    LBMReal f0[27];
                    state(s, entry.first[1], entry.first[2], entry.first[3], f0);
                    for (int q = 0; q < 27; ++q) maxDiff = std::max(maxDiff, std::fabs(entry.second[q] - f0[q]));
                }
                EXPECT_LT(maxDiff, 1e-15) << (s == Rest ? "rest" : "uniform flow") << " layout " << c.layout;
            }
        }
    }
}

// A wave of density and velocity crosses the interfaces: the run on N processes (blocks dealt
// out by ID, coarse and fine sides of a link on different processes) equals the run of all
// blocks on one process bit for bit, and the mass of the computed nodes stays near its start.
TEST(InterpolationConnectorRun, WaveRunsBitForBitOnAnyNumberOfProcessesAndKeepsItsMass)
{
    const int nProcesses = MPICommunicator::getInstance()->getNumberOfProcesses();
    // odd node counts: the fine blocks of the high halves start their cells one node lower
    for (int bnx : { 12, 11 }) {
        BNX = bnx;
        SCOPED_TRACE(bnx);
        const RunResult start = run(Wave, 0, OwnProcess);
        const RunResult local = run(Wave, 200, OwnProcess);
        ASSERT_TRUE(local.finite);
        EXPECT_EQ(local.remote, 0);
        EXPECT_GT(bitDifferences(start.field, local.field), 0u) << "the flow must have moved";
        // the interpolations are not conservative: the mean density of the computed nodes
        // outside the overlap block drifts by about 1e-6 in 200 steps for this wave of density
        // amplitude 2e-3, and by 2e-6 in 1600 (9e-6 with the third order of the rebuilt nodes at
        // equilibrium); a misplaced record makes it 4e-6 in 200
        EXPECT_LT(std::fabs(local.mass - start.mass) / local.volume, 2e-6);
        const RunResult dealt = run(Wave, 200, RoundRobin);
        EXPECT_EQ(dealt.field.size(), local.field.size());
        EXPECT_EQ(bitDifferences(local.field, dealt.field), 0u);
        if (nProcesses > 1) {
            EXPECT_GT(dealt.remote, 0);
        }
    }
    BNX = 12;

    for (Layout layout : { Square, LShape }) {
        const RunResult layoutLocal = run(Wave, 40, OwnProcess, layout);
        const RunResult layoutDealt = run(Wave, 40, RoundRobin, layout);
        ASSERT_TRUE(layoutLocal.finite);
        EXPECT_EQ(layoutDealt.field.size(), layoutLocal.field.size());
        EXPECT_EQ(bitDifferences(layoutLocal.field, layoutDealt.field), 0u) << "layout " << layout;
    }
}

namespace
{
//! One block of BNX nodes per axis with kernel and node codes, all distributions 0.01.
SPtr<Block3D> blockWithKernel(SPtr<Grid3D> &grid, int bnx)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    grid.reset(new Grid3D(comm, bnx, bnx, bnx, 1, 1, 1));
    SPtr<Block3D> b = grid->getBlock(0, 0, 0, 0);
    b->setRank(comm->getProcessID());
    SPtr<LBMKernel> prototype(new CompressibleCumulant4thOrderViscosityLBMKernel());
    prototype->setBCProcessor(SPtr<BCProcessor>(new BCProcessor()));
    SetKernelBlockVisitor kernels(prototype, nu, 1e12, 0.0);
    grid->accept(kernels);
    SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
    LBMReal values[27];
    for (int x3 = 0; x3 < bnx + 2; ++x3)
        for (int x2 = 0; x2 < bnx + 2; ++x2)
            for (int x1 = 0; x1 < bnx + 2; ++x1) {
                D3Q27System::calcCompFeq(values, 0.001 * x1, 0.01, 0.002 * x2, -0.001 * x3);
                f->setDistributionInv(values, x1, x2, x3);
            }
    return b;
}

SPtr<InterpolationProcessor> processor()
{
    return SPtr<InterpolationProcessor>(new CompressibleOffsetMomentsInterpolationProcessor(1.9, 1.8));
}

VectorTransmitterPtr localTransmitter() { return VectorTransmitterPtr(new TbLocalTransmitter<CbVector<LBMReal>>()); }

size_t untouched(const CbVector<LBMReal> &v)
{
    size_t n = 0;
    for (size_t i = 0; i < v.size(); ++i) n += v[i] == -999.0;
    return n;
}
} // namespace

TEST(InterpolationConnector, BothSidesRefuseTheRestDirectionAndNegativeDirections)
{
    SPtr<Block3D> b(new Block3D(0, 0, 0, 0));
    VectorTransmitterPtr t = localTransmitter();
    for (int dir : { -1, 26 }) {
        try {
            FC fc(b, t, t, dir, processor(), EvenEvenSW);
            ADD_FAILURE() << "fine side accepted direction " << dir;
        } catch (UbException &e) {
            EXPECT_NE(std::string(e.what()).find("invalid constructor for this direction"), std::string::npos);
        }
        try {
            CF cf(b, t, t, t, t, t, t, t, t, dir, processor());
            ADD_FAILURE() << "coarse side accepted direction " << dir;
        } catch (UbException &e) {
            EXPECT_NE(std::string(e.what()).find("invalid constructor for this direction"), std::string::npos);
        }
    }
}

// The fine side's records: one per cell of its walked ranges, the rest of the vector -999.0.
TEST(InterpolationConnector, FineSideFillsOneRecordPerCellOfItsRanges)
{
    using namespace D3Q27System;
    struct Case {
        int dir;
        size_t records;
    };
    // 10 nodes a side: faces 4 x 4 cells; edges two strips of 3 x 1 x 4; corners three plates of 3 x 3
    const Case cases[] = { { W, 16 },  { E, 16 },  { S, 16 },   { T, 16 },  { SW, 24 },
                           { TN, 24 }, { BE, 24 }, { TNE, 27 }, { BSW, 27 } };
    for (const Case &c : cases) {
        SPtr<Grid3D> grid;
        SPtr<Block3D> b        = blockWithKernel(grid, 8);
        VectorTransmitterPtr s = localTransmitter(), r = localTransmitter();
        FC fc(b, s, r, c.dir, processor(), EvenEvenSW);
        fc.init();
        const int n[3] = { 10, 10, 10 };
        ASSERT_EQ(s->getData().size(), (size_t)FC::sendVectorSize(c.dir, n));
        EXPECT_EQ(untouched(s->getData()), s->getData().size()) << "init fills with -999.0";
        fc.fillSendVectors();
        EXPECT_EQ(untouched(s->getData()), s->getData().size() - 27 * c.records) << "direction " << c.dir;
        EXPECT_TRUE(fc.isLocalConnector());
        EXPECT_TRUE(fc.isInterpolationConnectorFC());
        EXPECT_FALSE(fc.isInterpolationConnectorCF());
    }
}

TEST(InterpolationConnector, AnEdgeSendsTheCellWhereItsStripsMeetTwice)
{
    SPtr<Grid3D> grid;
    SPtr<Block3D> b        = blockWithKernel(grid, 8);
    VectorTransmitterPtr s = localTransmitter();
    FC fc(b, s, localTransmitter(), D3Q27System::SW, processor(), EvenEvenSW);
    fc.init();
    fc.fillSendVectors();
    // first strip: x1 cells 1, 3, 5 at x2 cell 5; second: x1 cell 5 at x2 cells 1, 3, 5; x3 cells 1..7
    const LBMReal *v = s->getData().data();
    for (int z = 0; z < 4; ++z) {
        const LBMReal *first  = v + 27 * (3 * z + 2);
        const LBMReal *second = v + 27 * (12 + 3 * z + 2);
        for (int q = 0; q < 27; ++q) EXPECT_EQ(first[q], second[q]);
    }
}

TEST(InterpolationConnector, SidewaysCoarserNeighboursShortenTheFineRanges)
{
    using namespace D3Q27System;
    using Box      = FC::CellBox;
    const int n[3] = { 10, 10, 10 };
    Box boxes[FC::maxSendBoxes];
    // FC flag on E: every direction not along x1 loses 3 at the top of x1
    for (int dir : { N, S, T, B, TN, BS }) {
        ASSERT_GE(FC::sendBoxes(dir, n, 1 << E, EvenEvenSW, boxes), 1);
        EXPECT_EQ(boxes[0].min[0], 1) << dir;
        EXPECT_EQ(boxes[0].max[0], 5) << dir;
    }
    // W adds 4 at the bottom
    FC::sendBoxes(N, n, 1 << W, EvenEvenSW, boxes);
    EXPECT_EQ(boxes[0].min[0], 5);
    // an edge flag whose faces have none (an inner edge) cuts out only the cells next to
    // both its faces: x2 cells 1, 3 over all x3, then x2 cells 5, 7 below x3 cell 5
    ASSERT_EQ(FC::sendBoxes(E, n, (1 << TN), EvenEvenSW, boxes), 2);
    EXPECT_EQ(boxes[0].max[1], 5);
    EXPECT_EQ(boxes[0].max[2], 8);
    EXPECT_EQ(boxes[1].min[1], 5);
    EXPECT_EQ(boxes[1].max[1], 8);
    EXPECT_EQ(boxes[1].max[2], 5);
    EXPECT_EQ(boxes[0].cells() + boxes[1].cells(), 12);
    // on a minus side it keeps from node 4 on, on the lattice of the box
    ASSERT_EQ(FC::sendBoxes(B, n, (1 << SW), EvenEvenSW, boxes), 2);
    EXPECT_EQ(boxes[0].min[0], 5);
    EXPECT_EQ(boxes[0].min[1], 1);
    EXPECT_EQ(boxes[1].min[0], 1);
    EXPECT_EQ(boxes[1].max[0], 4);
    EXPECT_EQ(boxes[1].min[1], 5);
    // with one of its faces flagged the face trims the whole side, the edge nothing more
    ASSERT_EQ(FC::sendBoxes(E, n, (1 << TN) | (1 << N), EvenEvenSW, boxes), 1);
    EXPECT_EQ(boxes[0].max[1], 5);
    EXPECT_EQ(boxes[0].max[2], 8);
    // the edge's own link keeps its strips whole
    ASSERT_EQ(FC::sendBoxes(NE, n, (1 << NE), EvenEvenSW, boxes), 2);
    EXPECT_EQ(boxes[0].cells() + boxes[1].cells(), 24);
    // odd node counts shift the lower bounds of the fine block's odd quarters by -1
    const int odd[3] = { 11, 11, 11 };
    FC::sendBoxes(W, odd, 0, OddOddNE, boxes);
    EXPECT_EQ(boxes[0].min[1], 0);
    EXPECT_EQ(boxes[0].min[2], 0);
    FC::sendBoxes(W, odd, 0, EvenOddNW, boxes);
    EXPECT_EQ(boxes[0].min[1], 1);
    EXPECT_EQ(boxes[0].min[2], 0);
    // the high half of an edge (OddEvenSE) on its free axis, for every edge
    FC::sendBoxes(NE, odd, 0, OddEvenSE, boxes);
    EXPECT_EQ(boxes[0].min[2], 0);
    FC::sendBoxes(TW, odd, 0, OddEvenSE, boxes);
    EXPECT_EQ(boxes[0].min[1], 0);
    FC::sendBoxes(TN, odd, 0, EvenEvenSW, boxes);
    EXPECT_EQ(boxes[0].min[0], 1);
    // and the received cells of a high half start at node 1 on that axis only
    const Box upper = FC::receiveBox(W, odd, EvenOddNW);
    EXPECT_EQ(upper.min[1], 0);
    EXPECT_EQ(upper.min[2], 1);
    EXPECT_EQ(upper.max[2], 11);
    const Box right = FC::receiveBox(W, odd, OddEvenSE);
    EXPECT_EQ(right.min[1], 1);
    EXPECT_EQ(right.min[2], 0);
}

// Cells with solid nodes: all eight solid is interpolated as it is; some solid with no
// solid-free neighbour cell is refused with the cell's position, on both sides.
TEST(InterpolationConnector, CellsWithSolidNodes)
{
    for (bool allSolid : { true, false }) {
        SPtr<Grid3D> grid;
        SPtr<Block3D> b    = blockWithKernel(grid, 8);
        SPtr<BCArray3D> bc = b->getKernel()->getBCProcessor()->getBCArray();
        for (size_t x3 = 0; x3 < 10; ++x3)
            for (size_t x2 = 0; x2 < 10; ++x2)
                for (size_t x1 = 0; x1 < 10; ++x1)
                    if (allSolid || (x1 + x2 + x3) % 2 == 0) bc->setSolid(x1, x2, x3);
        VectorTransmitterPtr s = localTransmitter();
        FC fc(b, s, localTransmitter(), D3Q27System::W, processor(), EvenEvenSW);
        fc.init();
        CF cf(b, localTransmitter(), localTransmitter(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
              D3Q27System::E, processor());
        cf.init();
        if (allSolid) {
            EXPECT_NO_THROW(fc.fillSendVectors());
            EXPECT_NO_THROW(cf.fillSendVectors());
            EXPECT_EQ(untouched(s->getData()), s->getData().size() - 16 * 27);
            continue;
        }
        for (int side = 0; side < 2; ++side) {
            try {
                if (side == 0)
                    fc.fillSendVectors();
                else
                    cf.fillSendVectors();
                ADD_FAILURE() << "a cell with solid nodes and no free neighbour was interpolated";
            } catch (UbException &e) {
                const std::string what = e.what();
                EXPECT_NE(what.find(side == 0
                                        ? " x1=5, x2=1, x3=1 interpolation is not implemented for other direction"
                                        : " x1=7, x2=0, x3=0 interpolation is not implemented for other direction"),
                          std::string::npos)
                    << what;
                EXPECT_NE(what.find("or maybe you have a solid on the block boundary"), std::string::npos);
            }
        }
    }
}

TEST(InterpolationConnector, AnEmptyReceivedVectorLeavesTheFineBlockUnchanged)
{
    SPtr<Grid3D> grid;
    SPtr<Block3D> b = blockWithKernel(grid, 8);
    FC fc(b, localTransmitter(), localTransmitter(), D3Q27System::W, processor(), EvenEvenSW);
    fc.init();
    SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
    LBMReal before[27], after[27];
    f->getDistribution(before, 2, 2, 2);
    fc.receiveVectors();
    fc.distributeReceiveVectors();
    f->getDistribution(after, 2, 2, 2);
    for (int q = 0; q < 27; ++q) EXPECT_EQ(before[q], after[q]);
}

// Received values go into the fluid nodes only, on both sides: a solid node keeps what its fluid
// neighbours sent into the wall, which their wall forces read.
TEST(InterpolationConnector, ReceivedValuesLeaveSolidNodesAlone)
{
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "fine side" : "coarse side");
        SPtr<Grid3D> grid;
        SPtr<Block3D> b    = blockWithKernel(grid, 8);
        SPtr<BCArray3D> bc = b->getKernel()->getBCProcessor()->getBCArray();
        setLowX2Wall(*bc);
        VectorTransmitterPtr receiver = localTransmitter();
        SPtr<Block3DConnector> connector;
        if (side == 0)
            connector.reset(new FC(b, localTransmitter(), receiver, D3Q27System::W, processor(), EvenEvenSW));
        else
            connector.reset(new CF(b, localTransmitter(), receiver, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, D3Q27System::W, processor()));
        connector->init();
        receiver->getData().resize(216 * 1000, 0.25);

        SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
        ReceivedIntoAWall check(*f);
        connector->distributeReceiveVectors();
        check.compare(*f, *bc);
        EXPECT_GT(check.written, 0);
        EXPECT_GT(check.solidBeside, 0);
    }
}

// The coarse side's cells: halves of the transverse axes that share the middle cell when
// the node count is even, at most 8 cells at a corner; an absent sub-link is skipped.
TEST(InterpolationConnector, CoarseSideFillsItsSubLinksAndSkipsAbsentOnes)
{
    using namespace D3Q27System;
    using Box      = CF::NodeBox;
    const int n[3] = { 10, 10, 10 };
    Box low, high;
    ASSERT_TRUE(CF::sendBox(E, 0, n, low));
    ASSERT_TRUE(CF::sendBox(E, 2, n, high));
    EXPECT_EQ(low.min[1], 0);
    EXPECT_EQ(low.max[1], 5);
    EXPECT_EQ(high.min[1], 4);
    EXPECT_EQ(high.max[1], 9);
    Box corner;
    ASSERT_TRUE(CF::sendBox(TNE, 0, n, corner));
    EXPECT_EQ(corner.nodes(), 8);
    EXPECT_FALSE(CF::sendBox(TNE, 1, n, corner));
    EXPECT_FALSE(CF::sendBox(NE, 1, n, corner));

    SPtr<Grid3D> grid;
    SPtr<Block3D> b          = blockWithKernel(grid, 8);
    VectorTransmitterPtr s00 = localTransmitter(), s10 = localTransmitter();
    CF cf(b, s00, localTransmitter(), nullptr, nullptr, s10, localTransmitter(), nullptr, nullptr, TNE, processor());
    cf.init();
    EXPECT_EQ(s00->getData().size(), 10u * 1296u);
    cf.fillSendVectors();
    EXPECT_EQ(untouched(s00->getData()), s00->getData().size() - 1728);
    EXPECT_EQ(untouched(s10->getData()), s10->getData().size()) << "a corner uses sub-link 00 only";
    EXPECT_TRUE(cf.isLocalConnector());
    EXPECT_TRUE(cf.isInterpolationConnectorCF());

    // an empty sender is replaced and skipped
    CF face(b, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, W, processor());
    face.init();
    EXPECT_NO_THROW(face.fillSendVectors());
    EXPECT_NO_THROW(face.distributeReceiveVectors());
}

namespace
{
//! Records the rates it is given and counts its clones.
class RecordingProcessor final : public InterpolationProcessor
{
public:
    InterpolationProcessorPtr clone() override
    {
        ++clones;
        return SPtr<InterpolationProcessor>(new CompressibleOffsetMomentsInterpolationProcessor(omegaC, omegaF));
    }
    void setOmegas(double c, double f) override
    {
        omegaC = c;
        omegaF = f;
    }
    void interpolateCoarseToFine(D3Q27ICell &, D3Q27ICell &) override {}
    void interpolateCoarseToFine(D3Q27ICell &, D3Q27ICell &, double, double, double) override {}
    void interpolateFineToCoarse(D3Q27ICell &, double *) override {}
    void interpolateFineToCoarse(D3Q27ICell &, double *, double, double, double) override {}
    double omegaC{ 0 }, omegaF{ 0 };
    int clones{ 0 };
};

struct Kinds {
    std::map<int, int> cf, fc; // direction -> count
};

Kinds kindsOf(Grid3D &grid)
{
    Kinds k;
    for (int level = 0; level <= 1; ++level) {
        std::vector<SPtr<Block3D>> blocks;
        grid.getBlocks(level, blocks);
        for (const SPtr<Block3D> &b : blocks) {
            std::vector<SPtr<Block3DConnector>> cf, fc;
            b->pushBackLocalInterpolationConnectorsCF(cf);
            b->pushBackLocalInterpolationConnectorsFC(fc);
            for (const auto &c : cf) ++k.cf[c->getSendDir()];
            for (const auto &c : fc) ++k.fc[c->getSendDir()];
        }
    }
    return k;
}
} // namespace

// The visitor on hand-set flags of an overlap block: a face link to its four children on that
// side, the fine sides sending in the same direction; edges and corners only where no
// adjoining face or edge is flagged.
TEST(InterpolationConnectorVisitor, CreatesLinksOnlyWhereTheirFlagsAskForThem)
{
    using namespace D3Q27System;
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    SPtr<Grid3D> grid(new Grid3D(comm, 4, 4, 4, 3, 1, 1));
    grid->expandBlock(1, 0, 0, 0);
    OverlapBlockVisitor overlap(1, false);
    grid->accept(overlap);
    for (auto &level : { 0, 1 }) {
        std::vector<SPtr<Block3D>> blocks;
        grid->getBlocks(level, blocks);
        for (const SPtr<Block3D> &b : blocks) b->setRank(comm->getProcessID());
    }
    SPtr<Block3D> coarse = grid->getBlock(1, 0, 0, 0);
    ASSERT_TRUE(coarse);
    coarse->setInterpolationFlagCF(E);
    coarse->setInterpolationFlagCF(NE); // its face E is flagged: no edge link
    coarse->setInterpolationFlagCF(TS);
    coarse->setInterpolationFlagCF(TNW);
    coarse->setInterpolationFlagCF(BSW);
    coarse->setInterpolationFlagCF(BS); // its own link, and an edge of BSW: no corner link there

    SPtr<RecordingProcessor> recording(new RecordingProcessor());
    SetConnectorsBlockVisitor visitor(comm, true, 26, 0.005, recording);
    grid->accept(visitor);

    const Kinds k = kindsOf(*grid);
    EXPECT_EQ(k.cf, (std::map<int, int>{ { E, 1 }, { BS, 1 }, { TS, 1 }, { TNW, 1 } }));
    EXPECT_EQ(k.fc, (std::map<int, int>{ { E, 4 }, { BS, 2 }, { TS, 2 }, { TNW, 1 } }));
    for (int x2 = 0; x2 < 2; ++x2)
        for (int x3 = 0; x3 < 2; ++x3) {
            std::vector<SPtr<Block3DConnector>> fc;
            grid->getBlock(3, x2, x3, 1)->pushBackLocalInterpolationConnectorsFC(fc);
            ASSERT_FALSE(fc.empty());
            EXPECT_EQ(fc[0]->getSendDir(), E) << "the east children link in direction E first";
        }
    std::vector<SPtr<Block3DConnector>> corner;
    grid->getBlock(2, 1, 1, 1)->pushBackLocalInterpolationConnectorsFC(corner);
    ASSERT_EQ(corner.size(), 1u);
    EXPECT_EQ(corner[0]->getSendDir(), TNW);
    EXPECT_DOUBLE_EQ(recording->omegaC, 1.0 / 0.515);
    EXPECT_DOUBLE_EQ(recording->omegaF, 1.0 / 0.53);
    EXPECT_EQ(recording->clones, 20) << "five clones per link";
}

TEST(InterpolationConnectorVisitor, RefusesALinkWithoutInterpolationProcessor)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    SPtr<Grid3D> grid       = refinedGrid(Row, 4);
    grid->getBlock(1, 0, 0, 0)->setRank(comm->getProcessID());
    SetConnectorsBlockVisitor visitor(comm, true, 26, 0.005, nullptr);
    EXPECT_THROW(grid->accept(visitor), UbException);
}
