// The object-based refinement driver on every process of the job, and the
// block renumbering by process.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Parallel/MPICommunicator.h"
#include "RefinementTestHelpers.h"
#include "Visitors/RefineCrossAndInsideGbObjectHelper.h"
#include "Visitors/RenumberBlockVisitor.h"
#include "Visitors/RenumberGridVisitor.h"
#include "basics/utilities/UbLogger.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbSphere3D.h"

using namespace refinement_test;

namespace
{
//! x1, x2, x3, level, global ID, CF and FC flags of every block, coarsest level first
std::vector<int> blockList(const SPtr<Grid3D> &grid)
{
    // Seven ints per block in one flat vector can be broadcast as they are. The blocks keep the
    // order of allBlocks, so two lists are equal only if their blocks also come in the same order.
    std::vector<int> list;
    for (const auto &b : allBlocks(grid)) {
        list.insert(list.end(), { b->getX1(), b->getX2(), b->getX3(), b->getLevel(), b->getGlobalID(),
                                  b->getCollectionOfInterpolationFlagCF(), b->getCollectionOfInterpolationFlagFC() });
    }
    return list;
}

//! INFO lines written while f runs
template <class F>
std::string logOf(F f)
{
    // Output2Stream is given a pointer to this local stream, so the normal and the throwing path
    // both set std::clog again before log is destroyed. Text logged before an exception is lost,
    // as the rethrow skips the return.
    std::ostringstream log;
    Output2Stream::setStream(&log, false);
    try {
        f();
    } catch (...) {
        Output2Stream::setStream(&std::clog, false);
        throw;
    }
    Output2Stream::setStream(&std::clog, false);
    return log.str();
}

int countOf(const std::string &text, const std::string &word)
{
    int n = 0;
    // Searching on from p + 1 counts overlapping matches too: "aa" occurs twice in "aaa". The
    // match is plain text, so "state = 1" would also be found in "state = 12".
    for (std::size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1)) n++;
    return n;
}

TEST(RefineCrossAndInsideGbObjectHelper, RefusesAnObjectLevelAboveTheMaximum)
{
    auto grid = makeGrid(4, 4, 4, false);
    RefineCrossAndInsideGbObjectHelper helper(grid, 2, MPICommunicator::getInstance());
    // Level 2 equals the maximum and must be accepted. The call stands outside the try block, so
    // an exception from it is not taken for the expected one.
    helper.addGbObject(std::make_shared<GbSphere3D>(1.3, 1.7, 2.1, 0.35), 2);
    try {
        helper.addGbObject(std::make_shared<GbSphere3D>(1.3, 1.7, 2.1, 0.35), 4);
        FAIL() << "no exception";
    } catch (const UbException &e) {
        EXPECT_NE(std::string(e.what()).find("refine level 4 of an object exceeds the maximum refine level 2"),
                  std::string::npos)
            << e.what();
    }
}

// The parameter says whether the grid wraps round, in all three directions at once.
class RefinementDriver : public ::testing::TestWithParam<bool>
{};

TEST_P(RefinementDriver, LeavesTheSameBlocksAndFlagsOnEveryProcess)
{
    const bool periodic     = GetParam();
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    auto grid               = makeGrid(4, 4, 4, periodic);
    auto sphere             = std::make_shared<GbSphere3D>(1.3, 1.7, 2.1, 0.35);
    auto cuboid             = std::make_shared<GbCuboid3D>(2.6, 0.2, 0.3, 3.9, 0.9, 1.4);

    RefineCrossAndInsideGbObjectHelper helper(grid, 3, comm);
    helper.addGbObject(sphere, 3);
    helper.addGbObject(cuboid, 2);
    const std::string log = logOf([&] { helper.refine(); });

    // The rounds are logged on the root alone. Its log must hold a round 0, and "state = 1" must
    // occur once, after the last "count = ", so the loop ends with the first round that reports
    // it.
    if (comm->isRoot()) {
        EXPECT_NE(log.find("count = 0 state = "), std::string::npos) << log;
        const std::size_t last = log.rfind("count = ");
        EXPECT_NE(log.find("state = 1", last), std::string::npos) << log;
        EXPECT_EQ(countOf(log, "state = 1"), 1) << log;
    } else {
        EXPECT_EQ(log.find("count = "), std::string::npos) << log;
    }

    const std::vector<int> mine = blockList(grid);
    std::vector<int> root       = mine;
    // The broadcast overwrites this copy with the root's list, so mine has to stay separate. On
    // the root itself the comparison is trivially true.
    comm->broadcast(root);
    EXPECT_EQ(mine, root) << "rank " << comm->getProcessID();
    for (const auto &b : allBlocks(grid)) EXPECT_EQ(grid->getBlock(b->getGlobalID()), b);

    // both objects are refined to their levels, the overlap blocks are there
    EXPECT_GT(grid->getNumberOfBlocks(3), 0);
    EXPECT_EQ(grid->getFinestInitializedLevel(), 3);
    const Blocks blocks = allBlocks(grid);
    for (const auto &b : blocks) {
        // A coarse block kept beneath finer ones may cut an object at a lower level than the
        // object asks for, so the level checks apply to leaf blocks.
        if (hasFinerBlocks(blocks, b)) continue; // an overlap block
        UbTupleDouble3 o = grid->getBlockWorldCoordinates(b);
        UbTupleDouble3 l = grid->getBlockLengths(b);
        const double x1a = val<1>(o), x2a = val<2>(o), x3a = val<3>(o);
        const double x1b = x1a + val<1>(l), x2b = x2a + val<2>(l), x3b = x3a + val<3>(l);
        // The sphere is tested first because a block that meets both objects needs the higher
        // level. Level 3 is also the maximum, hence the equality, while a block at the cuboid may
        // be finer than level 2.
        if (sphere->isCellInsideOrCuttingGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b)) {
            EXPECT_EQ(b->getLevel(), 3) << b->toString();
        } else if (cuboid->isCellInsideOrCuttingGbObject3D(x1a, x2a, x3a, x1b, x2b, x3b)) {
            EXPECT_GE(b->getLevel(), 2) << b->toString();
        }
    }

    // neighbours at most one level apart, across the periodic boundaries too
    const std::vector<std::string> jumps = levelJumps(leafGrid(grid));
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(jumps.empty()) << jumps.front();

    // every fine-to-coarse flag has its coarse-to-fine partner on the super block
    int flagged = 0;
    for (const auto &b : allBlocks(grid))
        for (int d = 0; d < 26; d++)
            if (b->hasInterpolationFlagFC(d)) {
                flagged++;
                SPtr<Block3D> super = grid->getSuperBlock(b);
                // ASSERT leaves the test body here, as the next lines dereference super. For a
                // level 3 block, super is the level 2 block over the same region.
                ASSERT_TRUE(super);
                EXPECT_EQ(super->getLevel(), b->getLevel() - 1);
                EXPECT_TRUE(super->hasInterpolationFlagCF(d)) << b->toString() << " dir " << d;
            }
    // Without a single flag the loop above would pass without having checked anything.
    EXPECT_GT(flagged, 0);
}

INSTANTIATE_TEST_SUITE_P(Wrap, RefinementDriver, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &p) { return p.param ? "Periodic" : "NotPeriodic"; });

// A plain TEST can share the fixture's name: it does not use the class, and the parameterised
// cases run under the suite name Wrap/RefinementDriver.
TEST(RefinementDriver, WithoutObjectsChecksOnceAndChangesNothing)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    auto grid               = makeGrid(3, 2, 2);
    const auto before       = positions(grid);
    RefineCrossAndInsideGbObjectHelper helper(grid, 2, comm);
    const std::string log = logOf([&] { helper.refine(); });
    if (comm->isRoot()) {
        EXPECT_EQ(countOf(log, "count = "), 1) << log;
        EXPECT_NE(log.find("count = 0 state = 1"), std::string::npos) << log;
    }
    EXPECT_EQ(positions(grid), before);
    for (const auto &b : allBlocks(grid)) EXPECT_FALSE(b->hasInterpolationFlag());
}

TEST(RefinementDriver, AnErrorOnTheRootFailsEveryProcess)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    auto grid               = makeGrid(2, 2, 2);
    RefineCrossAndInsideGbObjectHelper helper(grid, 2, comm);
    helper.addGbObject(std::make_shared<GbSphere3D>(1.0, 1.0, 1.0, 0.3), 0);
    // Each process catches its own exception here and keeps the text, so all of them reach the
    // broadcast below.
    const std::string message = thrownMessage([&] { helper.refine(); });
    if (comm->isRoot()) {
        EXPECT_NE(message.find("not valid level!"), std::string::npos) << message;
    } else {
        EXPECT_NE(message.find("refinement failed on the root process"), std::string::npos) << message;
    }
    // the job goes on: the processes still meet
    int value = comm->isRoot() ? 7 : 0;
    comm->broadcast(value);
    EXPECT_EQ(value, 7);
}

TEST(RefinementDriver, AJumpAtAnInactiveBlockFailsInsteadOfLoopingForEver)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    auto grid               = makeGrid(2, 1, 1);
    grid->getBlock(0, 0, 0, 0)->setActive(false);
    RefineCrossAndInsideGbObjectHelper helper(grid, 3, comm);
    // The cuboid lies in block 1, within the level 3 cell from 1 to 1.125 that touches block 0. A
    // level 3 block there next to a level 0 block breaks the ratio, and the inactive block 0
    // stands in the way of mending it.
    helper.addGbObject(std::make_shared<GbCuboid3D>(1.01, 0.1, 0.1, 1.05, 0.2, 0.2), 3);
    std::string message;
    logOf([&] { message = thrownMessage([&] { helper.refine(); }); });
    if (comm->isRoot()) {
        EXPECT_NE(message.find("level ratio cannot be enforced at Block3D[(x1,x2,x3,level), (0, 0, 0, 0)"),
                  std::string::npos)
            << message;
    } else {
        EXPECT_NE(message.find("refinement failed on the root process"), std::string::npos) << message;
    }
}

TEST(RenumberGridVisitor, NumbersByProcessThenLevel)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const int n             = comm->getNumberOfProcesses();
    auto grid               = makeGrid(2, 2, 2);
    // Splitting one block gives the grid two levels, so the order by level within a process is
    // tested as well.
    grid->expandBlock(1, 1, 1, 0);
    // ranks round-robin in map order; one block on a process that is not part of the job
    std::vector<SPtr<Block3D>> blocks = allBlocks(grid);
    for (std::size_t i = 0; i < blocks.size(); i++) blocks[i]->setRank(static_cast<int>(i) % n);
    // Valid ranks run from 0 to n - 1, so rank n belongs to no process. This block must get no new
    // number and must be absent from the ID map.
    blocks.back()->setRank(n);
    const int outsideId = blocks.back()->getGlobalID();

    RenumberGridVisitor renumber(comm);
    grid->accept(renumber);

    const int numbered = static_cast<int>(blocks.size()) - 1;
    EXPECT_EQ(static_cast<int>(grid->getBlockIDs().size()), numbered);
    EXPECT_EQ(blocks.back()->getGlobalID(), outsideId);
    // Rank 0 and level 0 are the lowest values, so the first block passes the order check whatever
    // it holds.
    int previousRank = 0, previousLevel = 0;
    for (int id = 0; id < numbered; id++) {
        SPtr<Block3D> b = grid->getBlock(id);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->getGlobalID(), id);
        // ascending by process, then by level
        EXPECT_TRUE(b->getRank() > previousRank || (b->getRank() == previousRank && b->getLevel() >= previousLevel))
            << b->toString();
        previousRank  = b->getRank();
        previousLevel = b->getLevel();
    }
}

TEST(RenumberBlockVisitor, CounterGrowsAcrossTraversals)
{
    auto grid       = makeGrid(2, 2, 2);
    // The counter is static and may already have been advanced by other tests in the same run, so
    // the IDs are compared relative to this start value.
    const int start = RenumberBlockVisitor::counter;
    RenumberBlockVisitor renumber;
    // The map must be empty before the first traversal, or entries of the old IDs would add to the
    // eight expected below.
    grid->deleteBlockIDs();
    grid->accept(renumber);
    std::vector<int> ids;
    for (const auto &b : allBlocks(grid)) ids.push_back(b->getGlobalID() - start);
    EXPECT_EQ(ids, (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ(grid->getBlockIDs().size(), 8u);
    for (const auto &b : allBlocks(grid)) EXPECT_EQ(grid->getBlock(b->getGlobalID()), b);

    // This second traversal runs without clearing the map: the blocks get start + 8 to start + 15,
    // and the map grows from 8 to 16 entries.
    grid->accept(renumber);
    EXPECT_EQ(allBlocks(grid).front()->getGlobalID() - start, 8);
    EXPECT_EQ(RenumberBlockVisitor::counter - start, 16);
    // the old entries stay in the map
    EXPECT_EQ(grid->getBlockIDs().size(), 16u);
}
} // namespace
