/*
 * Checks the block class on its own and the direction names of the grid system, without a Grid3D
 * or a calculator. Each test builds its own blocks, so connectors, flags and weights are not
 * carried from one test to the next; block IDs are the exception, as they come from a running
 * count. Connectors are TestConnector doubles that supply only a direction and a kind. The two
 * share tests run tables of cases: each case gets a fresh block, its flags are set, and the share
 * of one node is compared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Grid/Block3D.h"
#include "Grid/Grid3DSystem.h"
#include "LBM/D3Q27System.h"
#include "TestConnector.h"

TEST(Block3D, indexedBlocksGetConsecutiveIds)
{
    Block3D a(0, 0, 0, 0);
    Block3D b(1, 0, 0, 0);
    // Built between b and c on purpose: c must still follow b directly, so a block without indexes
    // draws no ID and keeps -1. The IDs are compared relative to each other because blocks made
    // earlier move the count.
    Block3D d;
    Block3D c(2, 0, 0, 0);
    EXPECT_EQ(b.getGlobalID(), a.getGlobalID() + 1);
    EXPECT_EQ(c.getGlobalID(), b.getGlobalID() + 1);
    EXPECT_EQ(d.getGlobalID(), -1);
    EXPECT_EQ(d.getRank(), -1);
    EXPECT_EQ(d.getLevel(), -1);
    EXPECT_EQ(a.getRank(), 0);
    EXPECT_EQ(a.getBundle(), 0);
    EXPECT_EQ(a.getLocalRank(), -1);
    EXPECT_EQ(a.getPart(), 0);
    EXPECT_TRUE(a.isActive());
}

TEST(Block3D, equalityComparesIndexesOnly)
{
    Block3D a(1, 2, 3, 0);
    // Differs from a in level alone and must still compare equal.
    Block3D b(1, 2, 3, 1);
    Block3D c(1, 2, 4, 0);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != c);
}

TEST(Block3D, connectorLookupAndPickers)
{
    Block3D block(0, 0, 0, 0);
    EXPECT_FALSE(block.hasConnectors());
    Block3D withNull(0, 0, 0, 0);
    // Setting a null connector adds no entry, so the block still counts as having none.
    withNull.setConnector(nullptr);
    EXPECT_FALSE(withNull.hasConnectors());
    EXPECT_EQ(withNull.getConnector(0), nullptr);

    auto e1 = std::make_shared<TestConnector>(0, TestConnector::localKind);
    auto e2 = std::make_shared<TestConnector>(0, TestConnector::remoteKind);
    auto w  = std::make_shared<TestConnector>(1, TestConnector::remoteKind);
    auto cf = std::make_shared<TestConnector>(2, TestConnector::localCFKind);
    auto fc = std::make_shared<TestConnector>(3, TestConnector::remoteFCKind);
    // The order of this list matters below: it fixes the positions 0 to 4 and the order in which
    // the pickers return their matches.
    for (auto c : { e1, e2, w, cf, fc }) block.setConnector(c);

    // The lookup goes by direction: e1 and e2 share direction 0 and the one set first wins.
    // Direction 4 finds nothing although a fifth entry exists.
    EXPECT_EQ(block.getConnector(0), e1);
    EXPECT_EQ(block.getConnector(4), nullptr);
    EXPECT_EQ(block.getNumberOfLocalConnectorsForSurfaces(), 0); // fewer than six entries
    EXPECT_EQ(block.getNumberOfRemoteConnectorsForSurfaces(), 0);
    EXPECT_EQ(block.getNumberOfLocalConnectors(), 2);
    EXPECT_EQ(block.getNumberOfRemoteConnectors(), 3);

    std::vector<SPtr<Block3DConnector>> first, second, list;
    // Only local same-level connectors go to the first list; all others go to the second, even the
    // local interpolation connector cf.
    block.pushBackSameLevelConnectors(first, second);
    EXPECT_EQ(first, (std::vector<SPtr<Block3DConnector>>{ e1 }));
    EXPECT_EQ(second, (std::vector<SPtr<Block3DConnector>>{ e2, w, cf, fc }));

    block.pushBackRemoteSameLevelConnectors(list);
    EXPECT_EQ(list, (std::vector<SPtr<Block3DConnector>>{ e2, w }));
    list.clear();
    // The pickers append without clearing. The first call adds cf, the last adds fc, and the two
    // between find no match.
    block.pushBackLocalInterpolationConnectorsCF(list);
    block.pushBackRemoteInterpolationConnectorsCF(list);
    block.pushBackLocalInterpolationConnectorsFC(list);
    block.pushBackRemoteInterpolationConnectorsFC(list);
    EXPECT_EQ(list, (std::vector<SPtr<Block3DConnector>>{ cf, fc }));
    list.clear();
    // The second argument is the position in the connector list, not a direction. Position 0 is
    // e1; 1 is e2, which is not local; 2 is w, although its direction is 1; 4 is fc, which is no
    // same-level connector.
    block.pushBackLocalSameLevelConnectors(list, 0);
    block.pushBackLocalSameLevelConnectors(list, 1);
    block.pushBackRemoteSameLevelConnectors(list, 2);
    block.pushBackRemoteSameLevelConnectors(list, 4);
    EXPECT_EQ(list, (std::vector<SPtr<Block3DConnector>>{ e1, w }));

    auto extra = std::make_shared<TestConnector>(4, TestConnector::localKind);
    // The sixth entry makes the surface counts start: e1, cf and extra are local, e2, w and fc
    // remote.
    block.setConnector(extra);
    EXPECT_EQ(block.getNumberOfLocalConnectorsForSurfaces(), 3); // interpolation connectors count too
    EXPECT_EQ(block.getNumberOfRemoteConnectorsForSurfaces(), 3);

    block.deleteConnectors();
    EXPECT_FALSE(block.hasConnectors());
}

TEST(Block3D, interpolationFlags)
{
    Block3D block(0, 0, 0, 0);
    block.setInterpolationFlagFC(25);
    EXPECT_TRUE(block.hasInterpolationFlag(25));
    EXPECT_TRUE(block.hasInterpolationFlag());
    EXPECT_FALSE(block.hasInterpolationFlagCF());
    EXPECT_FALSE(block.hasInterpolationFlagCF(25));
    block.setInterpolationFlagCF(0);
    // One bit per direction: 1 << 0 plus 1 << 3 gives 9. The FC flags are kept apart, so bit 25
    // does not show up here.
    block.setInterpolationFlagCF(3);
    EXPECT_EQ(block.getCollectionOfInterpolationFlagCF(), 9);
    EXPECT_EQ(block.getCollectionOfInterpolationFlagFC(), 1 << 25);
    block.deleteInterpolationFlag();
    EXPECT_FALSE(block.hasInterpolationFlag());
    // Sets the whole bit set at once; 4 is 1 << 2, hence direction 2.
    block.setCollectionOfInterpolationFlagCF(4);
    EXPECT_TRUE(block.hasInterpolationFlagCF(2));
}

// Under a fine region the coarse cell parts that no fine node counts: the outer half of the
// first layer at each coarse-to-fine side, in eighths of the cell (10 nodes with ghosts).
TEST(Block3D, countedShareOfCellsUnderAFineRegion)
{
    using namespace D3Q27System;
    struct Case {
        std::vector<int> flags;
        int x1, x2, x3;
        double share;
    };
    // With 10 nodes the ghosts are 0 and 9, so the first layers are 1 and 8. Flags on two sides
    // form a union: E and S at (8, 1) give 1/2 + 1/2 - 1/4 = 0.75. An edge flag needs both
    // directions, so TN gives 1/4, and the corner BSW 1/8.
    const Case cases[] = {
        { {}, 1, 1, 1, 1.0 },        { {}, 5, 4, 3, 1.0 },       { { W }, 1, 4, 5, 0.5 },
        { { W }, 1, 1, 8, 0.5 },     { { W }, 2, 4, 5, 0.0 },    { { W }, 8, 4, 5, 0.0 },
        { { E, S }, 8, 1, 4, 0.75 }, { { E, S }, 8, 4, 4, 0.5 }, { { E, S }, 4, 1, 4, 0.5 },
        { { E, S }, 1, 8, 4, 0.0 },  { { TN }, 3, 8, 8, 0.25 },  { { TN }, 3, 7, 8, 0.0 },
        { { BSW }, 1, 1, 1, 0.125 }, { { BSW }, 1, 1, 2, 0.0 },
    };
    for (const Case &c : cases) {
        Block3D block(0, 0, 0, 0);
        for (int dir : c.flags) block.setInterpolationFlagCF(dir);
        // Exact comparison of doubles works since the shares are multiples of 1/8.
        EXPECT_EQ(block.countedShare(c.x1, c.x2, c.x3, 10, 10, 10), c.share)
            << c.flags.size() << " flags, node " << c.x1 << " " << c.x2 << " " << c.x3;
    }
}

// The wall forces leave out the fine layers 0 to 3 at each fine-to-coarse side (the connectors
// rewrite them after their last collision) and count the coarse cell parts over them instead:
// the coarse layer next to a coarse-to-fine side whole, the next one in its outer half.
TEST(Block3D, wallForceShareNearInterface)
{
    using namespace D3Q27System;
    struct Case {
        std::vector<int> flagsCF, flagsFC;
        int x1, x2, x3;
        double share;
    };
    // On the E side layers count from node 9: node 6 is layer 3 and drops out, node 5 is layer 4
    // and counts. An SW flag drops a node only if both x1 and x2 lie in layers 0 to 3. For CF, TN
    // at (7, 8) multiplies a half by a whole layer, giving 0.5, and at (7, 7) two halves, giving
    // 0.25.
    const Case cases[] = {
        { {}, {}, 1, 1, 1, 1.0 },        { {}, { W }, 2, 4, 5, 0.0 },    { {}, { W }, 3, 8, 1, 0.0 },
        { {}, { W }, 4, 4, 5, 1.0 },     { {}, { E }, 6, 4, 5, 0.0 },    { {}, { E }, 5, 4, 5, 1.0 },
        { {}, { SW }, 3, 3, 5, 0.0 },    { {}, { SW }, 3, 4, 5, 1.0 },   { {}, { SW }, 4, 2, 5, 1.0 },
        { { W }, {}, 1, 4, 5, 1.0 },     { { W }, {}, 2, 4, 5, 0.5 },    { { W }, {}, 3, 4, 5, 0.0 },
        { { E }, {}, 8, 4, 5, 1.0 },     { { E }, {}, 7, 4, 5, 0.5 },    { { E }, {}, 6, 4, 5, 0.0 },
        { { W, S }, {}, 2, 2, 5, 0.75 }, { { W, S }, {}, 3, 2, 5, 0.5 }, { { TN }, {}, 3, 7, 8, 0.5 },
        { { TN }, {}, 3, 7, 7, 0.25 },   { { BSW }, {}, 1, 1, 1, 1.0 },  { { BSW }, {}, 2, 1, 1, 0.5 },
        { { BSW }, {}, 2, 2, 2, 0.125 }, { { BSW }, {}, 3, 1, 1, 0.0 },  { { E }, { W }, 2, 4, 5, 0.0 },
        { { E }, { W }, 7, 4, 5, 0.5 },  { { E }, { W }, 5, 4, 5, 0.0 },
    };
    for (const Case &c : cases) {
        Block3D block(0, 0, 0, 0);
        for (int dir : c.flagsCF) block.setInterpolationFlagCF(dir);
        for (int dir : c.flagsFC) block.setInterpolationFlagFC(dir);
        EXPECT_EQ(block.wallForceShare(c.x1, c.x2, c.x3, 10, 10, 10), c.share)
            << c.flagsCF.size() << " CF and " << c.flagsFC.size() << " FC flags, node " << c.x1 << " " << c.x2 << " "
            << c.x3;
    }
    // the results count the fine layers 2, 3: there only the outer half of the first coarse layer
    Block3D block(0, 0, 0, 0);
    block.setInterpolationFlagCF(W);
    // The same node and flag give 1.0 in wallForceShare, and node 2 gives 0.5 there.
    EXPECT_EQ(block.countedShare(1, 4, 5, 10, 10, 10), 0.5);
    EXPECT_EQ(block.countedShare(2, 4, 5, 10, 10, 10), 0.0);
}

TEST(Block3D, weights)
{
    Block3D block(0, 0, 0, 0);
    EXPECT_EQ(block.getWeight(3), 0);
    // Raises existing entries only; with none, nothing is created. Reading the missing weight
    // before it added no entry either.
    block.addWeightForAll(5);
    EXPECT_EQ(block.getWeightSize(), 0);
    block.addWeight(3, 2);
    EXPECT_EQ(block.getWeight(3), 2);
    block.setWeight(1, 7);
    block.addWeightForAll(1);
    EXPECT_EQ(block.getWeight(1), 8);
    EXPECT_EQ(block.getWeight(3), 3);
    EXPECT_EQ(block.getWeightSize(), 2);
    block.clearWeight();
    EXPECT_EQ(block.getWeightSize(), 0);
}

TEST(Block3D, textForm)
{
    Block3D block(1, 2, 3, 0);
    // Replaces the running ID, which would make the expected text depend on earlier blocks.
    block.setGlobalID(5);
    block.setRank(2);
    block.setBundle(1);
    EXPECT_EQ(block.toString(),
              "Block3D[(x1,x2,x3,level), (1, 2, 3, 0), id=5, active=1, bundle=1, rank=2] connectors:");

    block.setActive(false);
    block.setConnector(std::make_shared<TestConnector>(0, TestConnector::localKind));
    // An interpolation connector is printed twice, first by its local or remote side, then by cf
    // or fc. Entries keep the order of setting, and each ends with a comma and a space.
    block.setConnector(std::make_shared<TestConnector>(19, TestConnector::remoteCFKind));
    block.setConnector(std::make_shared<TestConnector>(5, TestConnector::localFCKind));
    EXPECT_EQ(block.toString(), "Block3D[(x1,x2,x3,level), (1, 2, 3, 0), id=5, active=0, bundle=1, rank=2] "
                                "connectors:l.E, r.TNW, cf.TNW, l.B, fc.B, ");
}

TEST(Grid3DSystemTest, directionNames)
{
    EXPECT_EQ(Grid3DSystem::getDirectionString(0), "E");
    EXPECT_EQ(Grid3DSystem::getDirectionString(17), "TS");
    EXPECT_EQ(Grid3DSystem::getDirectionString(25), "BSW");
    // Values just outside 0 to 25 and one far off return a fixed text instead of throwing.
    for (int dir : { -1, 26, 100 })
        EXPECT_EQ(Grid3DSystem::getDirectionString(dir), "Cell3DSystem::getDrectionString(...) - unknown dir");
}
