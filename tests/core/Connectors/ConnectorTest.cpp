#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "ConnectorTestKernel.h"
#include "Connectors/D3Q27ETFullDirectConnector.h"
#include "Connectors/D3Q27ETFullVectorConnector.h"
#include "LBM/D3Q27System.h"
#include "basics/transmitter/TbLocalTransmitter.h"
#include "basics/transmitter/TbTransmitterMpiPool.h"
#include "support/ThrownMessage.h"

using namespace D3Q27System;
using LocalTransmitter = TbLocalTransmitter<CbVector<double>>;

namespace
{
//! The three raw arrays of a block's distributions, in one list: local, non-local, zero.
struct Snapshot {
    MbPoolVector<double> local, nonLocal, zero;
    bool operator==(const Snapshot &o) const { return local == o.local && nonLocal == o.nonLocal && zero == o.zero; }
};
Snapshot snapshot(const SPtr<Block3D> &b)
{
    D3Q27EsoTwist3DSplittedVector &f = distributionsOf(b);
    return { f.getLocalDistributions()->getDataVector(), f.getNonLocalDistributions()->getDataVector(),
             f.getZeroDistributions()->getDataVector() };
}
void fill(const SPtr<Block3D> &b, double base, double step)
{
    D3Q27EsoTwist3DSplittedVector &f = distributionsOf(b);
    double v                         = base;
    for (double &x : f.getLocalDistributions()->getDataVector()) x = (v += step);
    for (double &x : f.getNonLocalDistributions()->getDataVector()) x = (v += step);
    for (double &x : f.getZeroDistributions()->getDataVector()) x = (v += step);
}

//! The source node of a receiving ghost node t for an exchange in direction dir: each axis with
//! a positive component reads max-1 for ghost 0, a negative one reads 1 for ghost max, a free
//! axis runs 1..max-1 on both sides. False when t is no ghost node of that exchange.
bool sourceOf(int dir, const int n[3], const int t[3], int s[3])
{
    const int c[3] = { DX1[dir], DX2[dir], DX3[dir] };
    for (int a = 0; a < 3; ++a) {
        const int max = n[a] - 1;
        if (c[a] > 0) {
            if (t[a] != 0) return false;
            s[a] = max - 1;
        } else if (c[a] < 0) {
            if (t[a] != max) return false;
            s[a] = 1;
        } else {
            if (t[a] < 1 || t[a] > max - 1) return false;
            s[a] = t[a];
        }
    }
    return true;
}

//! A block's distributions as they are now, in storage of their own.
SPtr<D3Q27EsoTwist3DSplittedVector> copyOf(D3Q27EsoTwist3DSplittedVector &f)
{
    auto c = std::make_shared<D3Q27EsoTwist3DSplittedVector>();
    c->setNX1(f.getNX1());
    c->setNX2(f.getNX2());
    c->setNX3(f.getNX3());
    c->setLocalDistributions(std::make_shared<CbArray4D<LBMReal, IndexerX4X3X2X1>>(*f.getLocalDistributions()));
    c->setNonLocalDistributions(std::make_shared<CbArray4D<LBMReal, IndexerX4X3X2X1>>(*f.getNonLocalDistributions()));
    c->setZeroDistributions(std::make_shared<CbArray3D<LBMReal, IndexerX3X2X1>>(*f.getZeroDistributions()));
    return c;
}

using Values  = D3Q27ETSameLevelCopy::Values;
using Records = D3Q27ETSameLevelCopy::Records;

//! What the connectors of a test move.
struct Mode {
    Values values;
    Records records;
};
std::ostream &operator<<(std::ostream &os, const Mode &m)
{
    return os << (m.values == D3Q27ETSameLevelCopy::WholeNodes ? "whole" : "crossing")
              << (m.records == D3Q27ETSameLevelCopy::Streaming ? ", streaming" : "");
}

//! Whether ghost node t of an exchange keeps place d: the place holds the post-collision value of
//! INVDIR[d], which streams to t - c_d. With whole nodes every place travels; else a ghost node
//! at the upper end (max) of an axis keeps only what streams back into the block along it, and
//! with streaming records a ghost node at the lower end (0) too.
bool keeps(int dir, const int n[3], const int t[3], int d, Mode mode)
{
    if (mode.values == D3Q27ETSameLevelCopy::WholeNodes) return true;
    const int c[3] = { DX1[dir], DX2[dir], DX3[dir] };
    const int e[3] = { DX1[d], DX2[d], DX3[d] };
    for (int a = 0; a < 3; ++a) {
        if (c[a] < 0 && t[a] - e[a] > n[a] - 2) return false;
        if (mode.records == D3Q27ETSameLevelCopy::Streaming && c[a] > 0 && t[a] - e[a] < 1) return false;
    }
    return true;
}

//! Places a ghost node of the exchange keeps (all ghost nodes of one exchange alike).
int keptPlaces(int dir, const int n[3], Mode mode)
{
    const int t[3] = { DX1[dir] < 0 ? n[0] - 1 : 0, DX2[dir] < 0 ? n[1] - 1 : 0, DX3[dir] < 0 ? n[2] - 1 : 0 };
    int k          = 0;
    for (int d = 0; d < 27; ++d) k += keeps(dir, n, t, d, mode);
    return k;
}

//! What a same-level exchange in direction dir must leave in the receiving block: every ghost
//! node of the exchange reads (through the storage's own accessors) what its source node reads,
//! in the places it keeps.
Snapshot expectedAfterExchange(const SPtr<Block3D> &from, const SPtr<Block3D> &to, int dir, Mode mode)
{
    D3Q27EsoTwist3DSplittedVector &f             = distributionsOf(from);
    SPtr<D3Q27EsoTwist3DSplittedVector> expected = copyOf(distributionsOf(to));
    const int n[3]                               = { (int)f.getNX1(), (int)f.getNX2(), (int)f.getNX3() };
    int s[3], t[3];
    for (t[2] = 0; t[2] < n[2]; ++t[2])
        for (t[1] = 0; t[1] < n[1]; ++t[1])
            for (t[0] = 0; t[0] < n[0]; ++t[0]) {
                if (!sourceOf(dir, n, t, s)) continue;
                for (int d = 0; d < 27; ++d)
                    if (keeps(dir, n, t, d, mode))
                        expected->setDistributionInvForDirection(f.getDistributionForDirection(s[0], s[1], s[2], d),
                                                                 t[0], t[1], t[2], (unsigned long)d);
            }
    return { expected->getLocalDistributions()->getDataVector(), expected->getNonLocalDistributions()->getDataVector(),
             expected->getZeroDistributions()->getDataVector() };
}

//! Two blocks of n nodes, to lying in direction dir of from, filled with distinct values.
void filledNeighbours(int dir, const std::array<int, 3> &n, SPtr<Block3D> &from, SPtr<Block3D> &to)
{
    from = blockWithKernel(1, 1, 1, n[0], n[1], n[2]);
    to   = blockWithKernel(1 + DX1[dir], 1 + DX2[dir], 1 + DX3[dir], n[0], n[1], n[2]);
    fill(from, 1000.0, 1.0);
    fill(to, -1.0, -1.0);
}

size_t changedPlaces(const Snapshot &a, const Snapshot &b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.local.size(); ++i) n += a.local[i] != b.local[i];
    for (size_t i = 0; i < a.nonLocal.size(); ++i) n += a.nonLocal[i] != b.nonLocal[i];
    for (size_t i = 0; i < a.zero.size(); ++i) n += a.zero[i] != b.zero[i];
    return n;
}

size_t recordsOf(int dir, const int n[3])
{
    size_t r = 1;
    if (DX1[dir] == 0) r *= std::max(n[0] - 2, 0);
    if (DX2[dir] == 0) r *= std::max(n[1] - 2, 0);
    if (DX3[dir] == 0) r *= std::max(n[2] - 2, 0);
    return r;
}
} // namespace

class SameLevelExchange : public ::testing::TestWithParam<std::tuple<std::array<int, 3>, Mode>>
{};

// Every direction on non-cubic blocks: the direct copy and the vector path through local
// transmitters change exactly the ghost places of the receiving block, to the source values.
TEST_P(SameLevelExchange, AllDirectionsDirectAndVectorPathAgree)
{
    const std::array<int, 3> n = std::get<0>(GetParam());
    const Mode mode            = std::get<1>(GetParam());
    const Values values        = mode.values;
    for (int dir = FSTARTDIR; dir <= FENDDIR; ++dir) {
        SCOPED_TRACE("dir " + std::to_string(dir));
        SPtr<Block3D> from, to;
        filledNeighbours(dir, n, from, to);
        const Snapshot fromBefore = snapshot(from), toBefore = snapshot(to);
        const Snapshot expected = expectedAfterExchange(from, to, dir, mode);
        const int kept          = keptPlaces(dir, n.data(), mode);
        EXPECT_EQ(changedPlaces(toBefore, expected), kept * recordsOf(dir, n.data()));

        D3Q27ETFullDirectConnector direct(from, to, dir, values);
        direct.init();
        direct.setExchangeRecords(mode.records);
        direct.sendVectors();
        EXPECT_TRUE(snapshot(to) == expected);
        EXPECT_TRUE(snapshot(from) == fromBefore);

        // the same exchange through two vector connectors and crosswise local transmitters
        fill(to, -1.0, -1.0);
        VectorTransmitterPtr t1(new LocalTransmitter()), t2(new LocalTransmitter());
        D3Q27ETFullVectorConnector sending(from, t1, t2, dir, values);
        D3Q27ETFullVectorConnector receiving(to, t2, t1, INVDIR[dir], values);
        sending.init();
        receiving.init();
        sending.setExchangeRecords(mode.records);
        receiving.setExchangeRecords(mode.records);
        sending.sendTransmitterDataSize();
        receiving.sendTransmitterDataSize();
        sending.receiveTransmitterDataSize();
        receiving.receiveTransmitterDataSize();
        for (auto *c : { &sending, &receiving }) {
            c->prepareForReceive();
            c->prepareForSend();
        }
        sending.fillSendVectors();
        sending.sendVectors();
        receiving.receiveVectors();
        receiving.distributeReceiveVectors();
        EXPECT_TRUE(snapshot(to) == expected);
        EXPECT_TRUE(snapshot(from) == fromBefore);

        // vector length: whole nodes count max on the free axes, of which max - 1 nodes are filled;
        // crossing populations hold the whole records of the nodes, of which an exchange fills its
        // records
        size_t length = 27;
        if (values == D3Q27ETSameLevelCopy::WholeNodes) {
            if (DX1[dir] == 0) length *= n[0] - 1;
            if (DX2[dir] == 0) length *= n[1] - 1;
            if (DX3[dir] == 0) length *= n[2] - 1;
        } else {
            length *= recordsOf(dir, n.data());
        }
        ASSERT_EQ(t1->getData().size(), length);
        for (size_t i = kept * recordsOf(dir, n.data()); i < length; ++i) EXPECT_EQ(t1->getData()[i], 0.0);
    }
}

// Streaming across the block boundary: after the exchange and the swap of both blocks, every
// node of the receiving block reads, for each link that starts at a ghost node of the exchange,
// what the matching node of the sending block emitted along that link; all other reads are those
// of the receiving block alone.
TEST_P(SameLevelExchange, WhatCrossesArrivesAfterTheSwap)
{
    const std::array<int, 3> n = std::get<0>(GetParam());
    const Mode mode            = std::get<1>(GetParam());
    for (int dir = FSTARTDIR; dir <= FENDDIR; ++dir) {
        SCOPED_TRACE("dir " + std::to_string(dir));
        SPtr<Block3D> from, to;
        filledNeighbours(dir, n, from, to);
        SPtr<D3Q27EsoTwist3DSplittedVector> alone = copyOf(distributionsOf(to));

        D3Q27ETFullDirectConnector direct(from, to, dir, mode.values);
        direct.init();
        direct.setExchangeRecords(mode.records);
        direct.sendVectors();
        distributionsOf(from).swap();
        distributionsOf(to).swap();
        alone->swap();

        D3Q27EsoTwist3DSplittedVector &f = distributionsOf(from);
        D3Q27EsoTwist3DSplittedVector &g = distributionsOf(to);
        int crossing                     = 0;
        int x[3], y[3], s[3];
        for (x[2] = 1; x[2] < n[2] - 1; ++x[2])
            for (x[1] = 1; x[1] < n[1] - 1; ++x[1])
                for (x[0] = 1; x[0] < n[0] - 1; ++x[0]) {
                    LBMReal got[27], own[27];
                    g.getDistribution(got, x[0], x[1], x[2]);
                    alone->getDistribution(own, x[0], x[1], x[2]);
                    for (int d = FSTARTDIR; d <= FENDDIR; ++d) {
                        y[0] = x[0] - DX1[d];
                        y[1] = x[1] - DX2[d];
                        y[2] = x[2] - DX3[d];
                        if (!sourceOf(dir, n.data(), y, s)) {
                            ASSERT_EQ(got[d], own[d]) << "node " << x[0] << "," << x[1] << "," << x[2] << " d " << d;
                            continue;
                        }
                        // s emitted d into its neighbour s + c_d, which reads it after the swap
                        LBMReal sent[27];
                        f.getDistribution(sent, s[0] + DX1[d], s[1] + DX2[d], s[2] + DX3[d]);
                        ASSERT_EQ(got[d], sent[d]) << "node " << x[0] << "," << x[1] << "," << x[2] << " d " << d;
                        ++crossing;
                    }
                }
        // per ghost node 9 links cross a face, 3 an edge, 1 a corner (fewer where they leave the block)
        const int free = (DX1[dir] == 0) + (DX2[dir] == 0) + (DX3[dir] == 0);
        if (recordsOf(dir, n.data()) > 0 && n[0] > 2 && n[1] > 2 && n[2] > 2) {
            EXPECT_GT(crossing, 0);
        }
        EXPECT_LE(crossing, (free == 2 ? 9 : free == 1 ? 3 : 1) * (int)recordsOf(dir, n.data()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Connectors, SameLevelExchange,
    ::testing::Combine(
        ::testing::Values(std::array<int, 3>{ { 6, 5, 4 } }, std::array<int, 3>{ { 4, 3, 2 } }),
        ::testing::Values(Mode{ D3Q27ETSameLevelCopy::WholeNodes, D3Q27ETSameLevelCopy::Readers },
                          Mode{ D3Q27ETSameLevelCopy::WholeNodes, D3Q27ETSameLevelCopy::Streaming },
                          Mode{ D3Q27ETSameLevelCopy::CrossingPopulations, D3Q27ETSameLevelCopy::Readers },
                          Mode{ D3Q27ETSameLevelCopy::CrossingPopulations, D3Q27ETSameLevelCopy::Streaming })),
    [](const auto &p) {
        const auto &n = std::get<0>(p.param);
        const Mode &m = std::get<1>(p.param);
        return "n" + std::to_string(n[0]) + std::to_string(n[1]) + std::to_string(n[2]) +
               (m.values == D3Q27ETSameLevelCopy::WholeNodes ? "_whole" : "_crossing") +
               (m.records == D3Q27ETSameLevelCopy::Streaming ? "_streaming" : "_readers");
    });

// Only what crosses travels where the receiving ghost layer is an upper one: 9 values a face
// node, 3 an edge node, 1 a corner node; a lower ghost layer gets whole nodes. The vector holds
// the whole records of the 8 x 8 nodes of a face and the 8 of an edge, no tail, which exchanges of
// whole records fill.
TEST(D3Q27ETFullVectorConnector, CrossingPopulationsMoveTheirRecordsOfWholeVectors)
{
    SPtr<Block3D> b   = blockWithKernel(0, 0, 0, 10, 10, 10);
    const size_t n[3] = { 10, 10, 10 };
    const struct {
        int dir;
        size_t records, nodes;
    } cases[] = { { W, 9 * 64, 64 }, { E, 27 * 64, 64 }, { BS, 3 * 8, 8 }, { NW, 9 * 8, 8 },
                  { TN, 27 * 8, 8 }, { BSW, 1, 1 },      { TNE, 27, 1 },   { TSW, 3, 1 } };
    for (const auto &c : cases) {
        SCOPED_TRACE("dir " + std::to_string(c.dir));
        VectorTransmitterPtr s(new LocalTransmitter()), r(new LocalTransmitter());
        D3Q27ETFullVectorConnector connector(b, s, r, c.dir, D3Q27ETSameLevelCopy::CrossingPopulations);
        connector.init();
        EXPECT_EQ(s->getData().size(), 27 * c.nodes);
        const D3Q27ETSameLevelCopy copy(c.dir, n, D3Q27ETSameLevelCopy::CrossingPopulations);
        EXPECT_EQ(copy.valuesOfRecords(D3Q27ETSameLevelCopy::Readers), c.records);
        EXPECT_EQ(copy.valuesOfRecords(D3Q27ETSameLevelCopy::Whole), 27 * c.nodes);
        EXPECT_EQ(copy.vectorLength(), 27 * c.nodes);
        for (const auto records : { D3Q27ETSameLevelCopy::Streaming, D3Q27ETSameLevelCopy::Whole }) {
            connector.setExchangeRecords(records);
            connector.fillSendVectors();
            EXPECT_EQ(s->getData().size(), 27 * c.nodes);
        }
    }
}

// Streaming records: what streams into the block along every ghost axis, lower ones too: 9 values a
// face node, 3 an edge node, 1 a corner node, whatever the direction.
TEST(D3Q27ETSameLevelCopy, StreamingRecordsHoldWhatStreamsIn)
{
    const size_t n[3] = { 10, 10, 10 };
    for (int dir = FSTARTDIR; dir <= FENDDIR; ++dir) {
        SCOPED_TRACE("dir " + std::to_string(dir));
        const int free = (DX1[dir] == 0) + (DX2[dir] == 0) + (DX3[dir] == 0);
        const D3Q27ETSameLevelCopy copy(dir, n, D3Q27ETSameLevelCopy::CrossingPopulations);
        const size_t perNode = free == 2 ? 9 : free == 1 ? 3 : 1;
        EXPECT_EQ(copy.valuesOfRecords(D3Q27ETSameLevelCopy::Streaming), perNode * (size_t)copy.numberOfNodes());
        EXPECT_LE(copy.valuesOfRecords(D3Q27ETSameLevelCopy::Streaming), copy.valuesOfRecords());
        EXPECT_EQ(copy.vectorLength(), copy.valuesOfRecords(D3Q27ETSameLevelCopy::Whole));
        const D3Q27ETSameLevelCopy whole(dir, n, D3Q27ETSameLevelCopy::WholeNodes);
        EXPECT_EQ(whole.valuesOfRecords(D3Q27ETSameLevelCopy::Streaming), whole.valuesOfRecords());
    }
}

// The rules read a boundary node and its neighbours whole: a ghost node with a boundary node on
// its layer or towards the block keeps all 27 places, on both ends of the exchange alike.
TEST(D3Q27ETSameLevelCopy, NodesNextToBoundaryNodesStayWhole)
{
    const size_t n[3] = { 6, 6, 6 };
    BCArray3D codes(6, 6, 6, BCArray3D::FLUID);
    // a boundary node at x1 = 4 (inside, next to the upper ghost layer x1 = 5), x2 = x3 = 2
    codes.setBC(4, 2, 2, std::make_shared<BoundaryConditions>());
    const D3Q27ETSameLevelCopy plain(W, n, D3Q27ETSameLevelCopy::CrossingPopulations);
    EXPECT_EQ(plain.valuesOfRecords(), 9u * 16u);
    // the ghost layer x1 = 5 of the receiver: nodes (5, 1..3, 1..3) see the boundary node
    const D3Q27ETSameLevelCopy atGhosts(W, n, D3Q27ETSameLevelCopy::CrossingPopulations, &codes,
                                        D3Q27ETSameLevelCopy::GhostNodes);
    EXPECT_EQ(atGhosts.valuesOfRecords(), 27u * 9u + 9u * 7u);
    EXPECT_EQ(atGhosts.vectorLength(), 27u * 16u);
    // the sender looks at its source layer x1 = 1 for the same points: a boundary node at x1 = 0
    BCArray3D sourceCodes(6, 6, 6, BCArray3D::FLUID);
    sourceCodes.setBC(0, 2, 2, std::make_shared<BoundaryConditions>());
    const D3Q27ETSameLevelCopy atSources(W, n, D3Q27ETSameLevelCopy::CrossingPopulations, &sourceCodes,
                                         D3Q27ETSameLevelCopy::SourceNodes);
    EXPECT_EQ(atSources.valuesOfRecords(), atGhosts.valuesOfRecords());
    // whole nodes ignore the codes
    const D3Q27ETSameLevelCopy whole(W, n, D3Q27ETSameLevelCopy::WholeNodes, &codes, D3Q27ETSameLevelCopy::GhostNodes);
    EXPECT_EQ(whole.valuesOfRecords(), 27u * 16u);

    // streaming records of a lower ghost layer: the receiver's ghost layer x1 = 0 with a boundary
    // node at x1 = 1, the sender's source layer x1 = 4 with the same point at x1 = 5
    BCArray3D lowCodes(6, 6, 6, BCArray3D::FLUID);
    lowCodes.setBC(1, 2, 2, std::make_shared<BoundaryConditions>());
    const D3Q27ETSameLevelCopy lowGhosts(E, n, D3Q27ETSameLevelCopy::CrossingPopulations, &lowCodes,
                                         D3Q27ETSameLevelCopy::GhostNodes);
    EXPECT_EQ(lowGhosts.valuesOfRecords(), 27u * 16u);
    EXPECT_EQ(lowGhosts.valuesOfRecords(D3Q27ETSameLevelCopy::Streaming), 27u * 9u + 9u * 7u);
    BCArray3D lowSourceCodes(6, 6, 6, BCArray3D::FLUID);
    lowSourceCodes.setBC(5, 2, 2, std::make_shared<BoundaryConditions>());
    const D3Q27ETSameLevelCopy lowSources(E, n, D3Q27ETSameLevelCopy::CrossingPopulations, &lowSourceCodes,
                                          D3Q27ETSameLevelCopy::SourceNodes);
    EXPECT_EQ(lowSources.valuesOfRecords(D3Q27ETSameLevelCopy::Streaming),
              lowGhosts.valuesOfRecords(D3Q27ETSameLevelCopy::Streaming));
    // a boundary node beyond the band (x1 = 2) leaves the records as they are
    BCArray3D farCodes(6, 6, 6, BCArray3D::FLUID);
    farCodes.setBC(2, 2, 2, std::make_shared<BoundaryConditions>());
    const D3Q27ETSameLevelCopy far(E, n, D3Q27ETSameLevelCopy::CrossingPopulations, &farCodes,
                                   D3Q27ETSameLevelCopy::GhostNodes);
    EXPECT_EQ(far.valuesOfRecords(D3Q27ETSameLevelCopy::Streaming), 9u * 16u);
}

// Both copies between two blocks of one face normal to x2 in one walk: the values of the two
// copies one after the other, on rows of odd lengths, with whole and partial records mixed.
TEST(D3Q27ETSameLevelCopy, BothWaysInOneWalkEqualTwoCopies)
{
    const size_t n[3] = { 7, 9, 6 };
    BCArray3D codesA(7, 9, 6, BCArray3D::FLUID), codesB(7, 9, 6, BCArray3D::FLUID);
    codesA.setBC(3, 8, 2, std::make_shared<BoundaryConditions>());
    codesB.setBC(5, 1, 4, std::make_shared<BoundaryConditions>());
    const auto arrays = [](D3Q27EsoTwist3DSplittedVector &f) {
        return std::vector<std::vector<double>>{ std::vector<double>(f.localValues().begin(), f.localValues().end()),
                                                 std::vector<double>(f.nonLocalValues().begin(),
                                                                     f.nonLocalValues().end()),
                                                 std::vector<double>(f.zeroValues().begin(), f.zeroValues().end()) };
    };
    const auto values = [](D3Q27EsoTwist3DSplittedVector &f, double base) {
        for (auto *v : { &f.localValues(), &f.nonLocalValues(), &f.zeroValues() })
            for (double &x : *v) x = (base += 1.0);
    };
    for (const auto records :
         { D3Q27ETSameLevelCopy::Readers, D3Q27ETSameLevelCopy::Streaming, D3Q27ETSameLevelCopy::Whole }) {
        SCOPED_TRACE("records " + std::to_string(records));
        // A below B along x2: A sends N into B's lower ghost layer, B sends S into A's upper one
        const D3Q27ETSameLevelCopy up(N, n, D3Q27ETSameLevelCopy::CrossingPopulations, &codesB,
                                      D3Q27ETSameLevelCopy::GhostNodes);
        const D3Q27ETSameLevelCopy down(S, n, D3Q27ETSameLevelCopy::CrossingPopulations, &codesA,
                                        D3Q27ETSameLevelCopy::GhostNodes);
        ASSERT_TRUE(up.runsAlong(down));
        D3Q27EsoTwist3DSplittedVector a1(7, 9, 6, 0.0), b1(7, 9, 6, 0.0), a2(7, 9, 6, 0.0), b2(7, 9, 6, 0.0);
        values(a1, 0.0), values(a2, 0.0), values(b1, 1e6), values(b2, 1e6);
        up.copy(D3Q27ETArrays::of(a1), D3Q27ETArrays::of(b1), records);
        down.copy(D3Q27ETArrays::of(b1), D3Q27ETArrays::of(a1), records);
        up.copyBoth(D3Q27ETArrays::of(a2), D3Q27ETArrays::of(b2), records, down, records);
        EXPECT_EQ(arrays(a1), arrays(a2));
        EXPECT_EQ(arrays(b1), arrays(b2));
        EXPECT_NE(arrays(a1), arrays(b1));
    }
}

TEST(D3Q27ETFullVectorConnector, FaceOfTenNodesSizesAndFillsAsTheFormatSays)
{
    SPtr<Block3D> b = blockWithKernel(0, 0, 0, 10, 10, 10);
    fill(b, 0.0, 0.5);
    VectorTransmitterPtr s(new LocalTransmitter()), r(new LocalTransmitter());
    D3Q27ETFullVectorConnector c(b, s, r, E);
    c.init();
    ASSERT_EQ(s->getData().size(), 2187u);
    c.fillSendVectors();
    // record k holds node (8, 1 + k % 8, 1 + k / 8); compare one record by node reads
    D3Q27EsoTwist3DSplittedVector &f = distributionsOf(b);
    const int k = 13, x2 = 1 + k % 8, x3 = 1 + k / 8;
    const auto &L = *f.getLocalDistributions();
    const auto &N = *f.getNonLocalDistributions();
    EXPECT_EQ(s->getData()[27 * k + 0], L(0, 8, x2, x3));          // E at the node
    EXPECT_EQ(s->getData()[27 * k + 4], L(4, 9, x2, x3));          // NW one node east
    EXPECT_EQ(s->getData()[27 * k + 13], N(0, 9, x2, x3));         // W one node east
    EXPECT_EQ(s->getData()[27 * k + 22], N(9, 9, x2 + 1, x3 + 1)); // BSW
    EXPECT_EQ(s->getData()[27 * k + 26], (*f.getZeroDistributions())(8, x2, x3));
    for (size_t i = 27 * 64; i < 2187; ++i) ASSERT_EQ(s->getData()[i], 0.0);
}

TEST(Connectors, Refusals)
{
    SPtr<Block3D> b = blockWithKernel(0, 0, 0, 5, 5, 5);
    VectorTransmitterPtr s(new LocalTransmitter()), r(new LocalTransmitter()), none;

    D3Q27ETFullDirectConnector rest(b, b, ZERO);
    rest.init();
    EXPECT_TRUE(throwsWith([&] { rest.sendVectors(); }, "unknown dir"));

    EXPECT_TRUE(throwsWith([&] { D3Q27ETFullVectorConnector(b, s, r, ZERO).init(); }, "ZERO not allowed"));
    EXPECT_TRUE(throwsWith([&] { D3Q27ETFullVectorConnector(b, s, r, 27).init(); }, "unknown sendDir"));
    EXPECT_TRUE(throwsWith([&] { D3Q27ETFullVectorConnector(b, s, none, E); }, "sender or receiver == NULL!!"));
    EXPECT_TRUE(throwsWith([&] { D3Q27ETFullVectorConnector(b, none, r, E); }, "sender or receiver == NULL!!"));
    EXPECT_TRUE(
        throwsWith([&] { D3Q27ETFullVectorConnector(SPtr<Block3D>(), s, r, E); }, "sender or receiver == NULL!!"));

    // a received vector too short for the records is refused
    D3Q27ETFullVectorConnector c(b, s, r, N);
    c.init();
    r->getData().resize(27 * 9 - 1);
    EXPECT_TRUE(throwsWith([&] { c.distributeReceiveVectors(); }, "shorter than the 243 values"));
}

namespace
{
class PlainArray final : public DistributionArray3D
{
public:
    size_t getNX1() const override { return 3; }
    size_t getNX2() const override { return 3; }
    size_t getNX3() const override { return 3; }
    void getDistribution(LBMReal *const, size_t, size_t, size_t) override {}
    void setDistribution(const LBMReal *const, size_t, size_t, size_t) override {}
    void getDistributionInv(LBMReal *const, size_t, size_t, size_t) override {}
    void setDistributionInv(const LBMReal *const, size_t, size_t, size_t) override {}
    void setDistributionForDirection(const LBMReal *const, size_t, size_t, size_t, unsigned long) override {}
    void setDistributionForDirection(LBMReal, size_t, size_t, size_t, int) override {}
    LBMReal getDistributionInvForDirection(size_t, size_t, size_t, int) override { return 0; }
    void setDistributionInvForDirection(const LBMReal *const, size_t, size_t, size_t, unsigned long) override {}
    void setDistributionInvForDirection(LBMReal, size_t, size_t, size_t, unsigned long) override {}
    LBMReal getDistributionForDirection(size_t, size_t, size_t, int) override { return 0; }
    void swap() override {}
};
} // namespace

TEST(Connectors, BlocksWithoutKernelOrWithAnotherLayoutAreNamed)
{
    SPtr<Block3D> good = blockWithKernel(0, 0, 0, 5, 5, 5);
    SPtr<Block3D> bare(new Block3D(7, 0, 0, 0));
    SPtr<Block3D> plain = blockWithKernel(8, 0, 0, 3, 3, 3);
    plain->getKernel()->getDataSet()->setFdistributions(SPtr<DistributionArray3D>(new PlainArray()));
    VectorTransmitterPtr s(new LocalTransmitter()), r(new LocalTransmitter());

    for (const SPtr<Block3D> &bad : { bare, plain }) {
        EXPECT_TRUE(throwsWith([&] { D3Q27ETFullDirectConnector(good, bad, E).init(); }, bad->toString()));
        EXPECT_TRUE(throwsWith([&] { D3Q27ETFullDirectConnector(bad, good, E).init(); }, bad->toString()));
        EXPECT_TRUE(throwsWith([&] { D3Q27ETFullVectorConnector(bad, s, r, E).init(); }, bad->toString()));
    }
}

TEST(Connectors, LocalAndRemoteAnswers)
{
    SPtr<Block3D> b = blockWithKernel(0, 0, 0, 4, 4, 4);
    D3Q27ETFullDirectConnector direct(b, b, E);
    EXPECT_TRUE(direct.isLocalConnector());
    EXPECT_FALSE(direct.isRemoteConnector());
    EXPECT_FALSE(direct.isInterpolationConnectorCF());
    EXPECT_FALSE(direct.isInterpolationConnectorFC());
    EXPECT_EQ(direct.getSendDir(), E);

    VectorTransmitterPtr l1(new LocalTransmitter()), l2(new LocalTransmitter());
    D3Q27ETFullVectorConnector local(b, l1, l2, W);
    EXPECT_FALSE(local.isRemoteConnector());
    EXPECT_TRUE(local.isLocalConnector());
    EXPECT_FALSE(local.isInterpolationConnectorCF());

    auto pool = TbCbVectorMpiPool<double>::createTbCbVectorMpiPool("connector-test", 0, 99, MPI_COMM_WORLD, 10);
    VectorTransmitterPtr mpiSender(new TbCbVectorSenderMpiPool<double>("s", pool.get()));
    VectorTransmitterPtr mpiReceiver(new TbCbVectorReceiverMpiPool<double>("r", pool.get()));
    pool.reset();
    EXPECT_TRUE(D3Q27ETFullVectorConnector(b, mpiSender, l2, W).isRemoteConnector());
    EXPECT_TRUE(D3Q27ETFullVectorConnector(b, l1, mpiReceiver, W).isRemoteConnector());
    EXPECT_FALSE(D3Q27ETFullVectorConnector(b, l1, mpiReceiver, W).isLocalConnector());
}
