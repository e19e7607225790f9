/*
 * Checks which connectors SetConnectorsBlockVisitor hangs on the blocks of a small grid and which
 * link weights it records towards another process. A test first builds a grid with all blocks on
 * the calling process, then moves some blocks to another rank or switches them off, and only then
 * runs the visitor, since its choice depends on both. The connectors are then counted by type:
 * direct ones between local blocks, vector ones towards a remote block.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Connectors/D3Q27ETFullDirectConnector.h"
#include "Connectors/D3Q27ETFullVectorConnector.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/D3Q27System.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "basics/transmitter/TbTransmitterMpiPool.h"

using namespace D3Q27System;

namespace
{
int me() { return MPICommunicator::getInstance()->getProcessID(); }
// No process of this rank has to exist, as the tests inspect the connectors without exchanging
// data through them.
int other() { return me() + 1; }

SPtr<Grid3D> grid(int n1, int n2, int n3, bool periodicX1)
{
    SPtr<Grid3D> g(new Grid3D(MPICommunicator::getInstance(), 4, 4, 4, n1, n2, n3));
    g->setPeriodicX1(periodicX1);
    for (auto &entry : g->getBlockIDs()) entry.second->setRank(me());
    return g;
}

struct Kinds {
    int direct{ 0 }, vector{ 0 };
    std::vector<int> dirs;
};
Kinds kindsOf(const SPtr<Block3D> &b)
{
    Kinds k;
    // Stops before the rest direction 26, which leads to no neighbour. The directions are
    // collected in ascending order, which the comparison with { E, W } relies on.
    for (int dir = 0; dir < 26; ++dir) {
        SPtr<Block3DConnector> c = b->getConnector(dir);
        if (!c) continue;
        k.dirs.push_back(dir);
        if (std::dynamic_pointer_cast<D3Q27ETFullDirectConnector>(c)) ++k.direct;
        if (std::dynamic_pointer_cast<D3Q27ETFullVectorConnector>(c)) {
            ++k.vector;
            EXPECT_TRUE(c->isRemoteConnector());
        }
    }
    return k;
}

void connect(SPtr<Grid3D> g, int dirs)
{
    SetConnectorsBlockVisitor visitor(MPICommunicator::getInstance(), true, dirs, 0.005, nullptr);
    g->accept(visitor);
}
} // namespace

// A row of three blocks: the first two local, the third on another process.
TEST(SetConnectorsBlockVisitor, RowWithARemoteBlock)
{
    for (bool periodic : { false, true }) {
        SCOPED_TRACE(periodic ? "periodic" : "open");
        SPtr<Grid3D> g   = grid(3, 1, 1, periodic);
        SPtr<Block3D> b0 = g->getBlock(0, 0, 0, 0), b1 = g->getBlock(1, 0, 0, 0), b2 = g->getBlock(2, 0, 0, 0);
        b2->setRank(other());
        connect(g, 26);

        Kinds k0 = kindsOf(b0), k1 = kindsOf(b1), k2 = kindsOf(b2);
        EXPECT_EQ(k1.direct, 1);
        EXPECT_EQ(k1.vector, 1);
        EXPECT_EQ(k1.dirs, (std::vector<int>{ E, W }));
        EXPECT_EQ(k0.direct, 1);
        // In the periodic row the west side of b0 wraps round to the remote b2; in the open row b0
        // has no west neighbour.
        EXPECT_EQ(k0.vector, periodic ? 1 : 0);
        EXPECT_TRUE(k2.dirs.empty()); // blocks of other processes get nothing

        // one face link to the other process, plus 6 minus local face connectors (0 with fewer than six)
        EXPECT_EQ(b1->getWeightSize(), 1);
        // b1 has just two connectors, so no local face is counted: 1 + (6 - 0) = 7.
        EXPECT_EQ(b1->getWeight(other()), 7);
        EXPECT_EQ(b0->getWeightSize(), periodic ? 1 : 0);
        EXPECT_EQ(b0->getWeight(other()), periodic ? 7 : 0);
        EXPECT_EQ(g->getRank(), me());
    }
    // The grids and their connectors went out of scope with each pass, so an entry still in the
    // pool would have outlived its users.
    EXPECT_TRUE(TbCbVectorMpiPool<double>::poolMap.empty());
}

TEST(SetConnectorsBlockVisitor, FacesOnlyOrAllDirections)
{
    for (int dirs : { 6, 26 }) {
        SPtr<Grid3D> g = grid(2, 2, 2, false);
        connect(g, dirs);
        for (auto &entry : g->getBlockIDs()) {
            Kinds k = kindsOf(entry.second);
            // Each block is a corner of the 2 x 2 x 2 grid, with 3 face, 3 edge and 1 corner
            // neighbours.
            EXPECT_EQ(k.direct, dirs == 6 ? 3 : 7);
            EXPECT_EQ(k.vector, 0);
        }
    }
}

TEST(SetConnectorsBlockVisitor, InactiveBlocksGetNoConnectors)
{
    SPtr<Grid3D> g   = grid(3, 1, 1, false);
    SPtr<Block3D> b0 = g->getBlock(0, 0, 0, 0), b1 = g->getBlock(1, 0, 0, 0), b2 = g->getBlock(2, 0, 0, 0);
    b1->setActive(false);
    b2->setRank(other());
    b2->setActive(false);
    connect(g, 26);
    // The sole neighbour of b0 is inactive, while b1 has an active local neighbour but is inactive
    // itself.
    EXPECT_TRUE(kindsOf(b0).dirs.empty());
    EXPECT_TRUE(kindsOf(b1).dirs.empty());
}

// The middle block of 3 x 3 x 3 with its east layer on another process.
TEST(SetConnectorsBlockVisitor, WeightsCountFaceLinksAndMissingLocalFaces)
{
    SPtr<Grid3D> g = grid(3, 3, 3, false);
    for (int x2 = 0; x2 < 3; ++x2)
        for (int x3 = 0; x3 < 3; ++x3) g->getBlock(2, x2, x3, 0)->setRank(other());
    connect(g, 26);
    SPtr<Block3D> centre = g->getBlock(1, 1, 1, 0);
    Kinds k              = kindsOf(centre);
    // Nine of the 26 directions point east (1 face, 4 edges, 4 corners); the other 17 lead to
    // local blocks.
    EXPECT_EQ(k.vector, 9);
    EXPECT_EQ(k.direct, 17);
    // one remote face; the first six connectors hold five local faces: 1 + (6 - 5)
    EXPECT_EQ(centre->getWeight(other()), 2);
    EXPECT_EQ(centre->getWeightSize(), 1);
}
