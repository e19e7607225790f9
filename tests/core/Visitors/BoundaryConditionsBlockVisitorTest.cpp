/*
 * Checks which boundary algorithms BoundaryConditionsBlockVisitor puts into a block's processor
 * and what it sets on them. Fixture builds a grid of one block with a kernel and a readable
 * processor; a test then places boundary records in the block's array, registers tagged prototypes
 * through adapters and sends the visitor over the grid. The tags of the algorithms found in the
 * processor afterwards tell which prototype each was cloned from. Records are compared by pointer,
 * so the one returned by addNode identifies its node throughout a test.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BoundaryConditions/BCAdapter.h"
#include "BoundaryConditions/BCAlgorithm.h"
#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

namespace
{
//! algorithm that remembers which prototype it was cloned from and what the set-up gave it
class TaggedAlgorithm final : public BCAlgorithm
{
public:
    // The type and the pre-collision flag are inherited members, so they are assigned in the body
    // and not in the initialiser list.
    TaggedAlgorithm(unsigned char t, int tagValue, bool pre = false) : tag(tagValue)
    {
        type         = t;
        preCollision = pre;
    }
    void addDistributions(SPtr<DistributionArray3D> d) override { distributions = d; }
    // Copies just the type, tag and pre-collision flag. Node indices, record, distributions and
    // collision factor are not carried over, so the values a test reads from a clone come from the
    // visitor's set-up.
    SPtr<BCAlgorithm> clone() override { return std::make_shared<TaggedAlgorithm>(type, tag, preCollision); }
    void applyBC() override {}

    int tag;
    int nodeX1() const { return x1; }
    int nodeX2() const { return x2; }
    int nodeX3() const { return x3; }
    SPtr<BoundaryConditions> record() const { return bcPtr; }
    SPtr<DistributionArray3D> dists() const { return distributions; }
    double coll() const { return collFactor; }
    bool comp() const { return compressible; }
};

class TaggedAdapter final : public BCAdapter
{
public:
    // Hands the algorithm to the base class; the overrides below are empty because these tests
    // need the adapter just as a carrier of its algorithm.
    explicit TaggedAdapter(SPtr<BCAlgorithm> a) { attachAlgorithm(a); }
    void init(const D3Q27Interactor *const &, const double &) override {}
    void update(const D3Q27Interactor *const &, const double &) override {}
    void adaptBC(const D3Q27Interactor &, SPtr<BoundaryConditions>, const double &, const double &, const double &,
                 const double &) override
    {}
    void adaptBCForDirection(const D3Q27Interactor &, SPtr<BoundaryConditions>, const double &, const double &,
                             const double &, const double &, const int &, const double &) override
    {}
};

//! processor whose algorithm lists the test can read
class ListingBCProcessor final : public BCProcessor
{
public:
    ListingBCProcessor() = default;
    explicit ListingBCProcessor(SPtr<ILBMKernel> k) : BCProcessor(k) {}
    // Keeps the derived type when a processor is cloned for a kernel; a plain BCProcessor would
    // make the cast in Fixture::processor() throw std::bad_cast.
    SPtr<BCProcessor> clone(SPtr<ILBMKernel> k) override { return std::make_shared<ListingBCProcessor>(k); }
    // Pre-collision algorithms come first, then post-collision ones, each list in its own order;
    // the mixed-node test relies on this.
    std::vector<SPtr<BCAlgorithm>> all() const
    {
        std::vector<SPtr<BCAlgorithm>> v(preBC);
        v.insert(v.end(), postBC.begin(), postBC.end());
        return v;
    }
    size_t pre() const { return preBC.size(); }
};

struct Fixture {
    SPtr<Grid3D> grid   = std::make_shared<Grid3D>();
    SPtr<Block3D> block = std::make_shared<Block3D>(0, 0, 0, 0);

    // The block has to be in the grid before the kernel visitor runs, since accept works on the
    // blocks the grid holds. Without a kernel, bcArray() and processor() would dereference null.
    Fixture()
    {
        grid->setBlockNX(4, 4, 4);
        grid->addBlock(block);
        auto prototype = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
        prototype->setBCProcessor(std::make_shared<ListingBCProcessor>());
        SetKernelBlockVisitor kv(prototype, 0.05, 1.0, 0.0);
        grid->accept(kv);
    }
    SPtr<BCArray3D> bcArray() { return block->getKernel()->getBCProcessor()->getBCArray(); }
    ListingBCProcessor &processor()
    {
        return dynamic_cast<ListingBCProcessor &>(*block->getKernel()->getBCProcessor());
    }
    // Puts a record of the given algorithm type at a node. Indices may lie in the ghost layer:
    // with 4 nodes per axis, 0 and 5 are ghost nodes and 1 to 4 inner ones. The caller can still
    // set flags on the returned record before the visit.
    SPtr<BoundaryConditions> addNode(int x1, int x2, int x3, unsigned char type)
    {
        auto bc = std::make_shared<BoundaryConditions>();
        bc->setBcAlgorithmType(type);
        bcArray()->setBC(x1, x2, x3, bc);
        return bc;
    }
};
} // namespace

TEST(BCVisitor, OneCloneOfFirstPerNode)
{
    Fixture fx;
    SPtr<BoundaryConditions> a = fx.addNode(1, 2, 3, 7);
    SPtr<BoundaryConditions> b = fx.addNode(0, 5, 5, 7);
    SPtr<BoundaryConditions> c = fx.addNode(4, 4, 1, 9);
    // A solid node without a record must add no algorithm, so the expected count stays at three.
    fx.bcArray()->setSolid(2, 2, 2);

    auto first  = std::make_shared<TaggedAlgorithm>(7, 1);
    // Same type as the first but another tag: nodes of type 7 must get tag 1, the one registered
    // earlier.
    auto second = std::make_shared<TaggedAlgorithm>(7, 2);
    auto pre    = std::make_shared<TaggedAlgorithm>(9, 3, true);
    BoundaryConditionsBlockVisitor v;
    v.addBC(std::make_shared<TaggedAdapter>(first));
    v.addBC(std::make_shared<TaggedAdapter>(second));
    v.addBC(std::make_shared<TaggedAdapter>(pre));

    // The second visit must replace the algorithms of the first; if it appended, the count would
    // be 6 instead of 3.
    for (int visit = 0; visit < 2; visit++) {
        fx.grid->accept(v);
        std::vector<SPtr<BCAlgorithm>> algs = fx.processor().all();
        ASSERT_EQ(algs.size(), 3u) << "visit " << visit;
        EXPECT_EQ(fx.processor().pre(), 1u);

        std::map<SPtr<BoundaryConditions>, int> seen;
        for (const SPtr<BCAlgorithm> &alg : algs) {
            auto t = std::dynamic_pointer_cast<TaggedAlgorithm>(alg);
            ASSERT_TRUE(t);
            EXPECT_NE(alg, first);
            EXPECT_NE(alg, pre);
            // A record missing from the list would read as tag 0 below, which matches no
            // prototype.
            seen[t->record()] = t->tag;
            EXPECT_EQ(t->record(), fx.bcArray()->getBC(t->nodeX1(), t->nodeX2(), t->nodeX3()));
            EXPECT_EQ(t->dists(), fx.block->getKernel()->getDataSet()->getFdistributions());
            EXPECT_EQ(t->getBcArray(), fx.bcArray());
            EXPECT_DOUBLE_EQ(t->coll(), fx.block->getKernel()->getCollisionFactor());
            EXPECT_EQ(t->comp(), fx.block->getKernel()->getCompressible());
        }
        EXPECT_EQ(seen[a], 1);
        EXPECT_EQ(seen[b], 1);
        EXPECT_EQ(seen[c], 3);
    }
}

TEST(BCVisitor, UnregisteredTypeLeavesNodes)
{
    Fixture fx;
    fx.addNode(1, 1, 1, 5);
    fx.addNode(2, 1, 1, 5);

    std::ostringstream log;
    // The log is a local stream, so the output is pointed back to std::clog before the test leaves
    // this scope.
    Output2Stream::setStream(&log, false);
    BoundaryConditionsBlockVisitor v;
    fx.grid->accept(v);
    Output2Stream::setStream(&std::clog, false);
    EXPECT_TRUE(fx.processor().all().empty());
    EXPECT_NE(log.str().find("WARNING"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find(" 2 boundary nodes without algorithm"), std::string::npos) << log.str();

    // Registering the type later on the same visitor is enough: the next visit serves both nodes
    // left out before.
    v.addBC(std::make_shared<TaggedAdapter>(std::make_shared<TaggedAlgorithm>(5, 4)));
    fx.grid->accept(v);
    EXPECT_EQ(fx.processor().all().size(), 2u);
}

TEST(BCVisitor, ForeignUntouchedMissingRefused)
{
    Fixture fx;
    fx.addNode(1, 1, 1, 7);
    BoundaryConditionsBlockVisitor v;
    v.addBC(std::make_shared<TaggedAdapter>(std::make_shared<TaggedAlgorithm>(7, 1)));

    // The block now belongs to another rank than the grid's, so the visit must skip it and leave
    // the lists empty.
    fx.block->setRank(2);
    fx.grid->accept(v);
    EXPECT_TRUE(fx.processor().all().empty());
    fx.block->setRank(0);

    SPtr<LBMKernel> kernel = fx.block->getKernel();
    // Two separate refusals are checked in turn: first a kernel without a processor, then a block
    // without a kernel, whose message must name the block.
    kernel->setBCProcessor(SPtr<BCProcessor>());
    EXPECT_THROW(fx.grid->accept(v), UbException);
    fx.block->deleteKernel();
    try {
        fx.grid->accept(v);
        ADD_FAILURE();
    } catch (const UbException &e) {
        EXPECT_NE(std::string(e.what()).find("LBMKernel in Block3D["), std::string::npos) << e.what();
    }
}

// A node whose links cut boundaries of several kinds gets, beside the algorithm of its type, the
// first algorithm registered for each other kind whose flags it holds; an algorithm that does not
// work from one kind's flags stays alone.
TEST(BCVisitor, OneClonePerKindAtMixedNode)
{
    Fixture fx;
    // Holds flags of three kinds, so it expects three algorithms: its own type 3 and one for each
    // of the two other kinds.
    SPtr<BoundaryConditions> mixed = fx.addNode(1, 1, 1, 3);
    mixed->setNoSlipBoundaryFlag(D3Q27System::S);
    mixed->setVelocityBoundaryFlag(D3Q27System::W);
    mixed->setDensityBoundaryFlag(D3Q27System::B);
    SPtr<BoundaryConditions> plain = fx.addNode(2, 1, 1, 3);
    plain->setNoSlipBoundaryFlag(D3Q27System::S);
    // Type 7 stays alone although the node has no-slip and velocity flags.
    SPtr<BoundaryConditions> solidNeighbours = fx.addNode(3, 1, 1, 7);
    solidNeighbours->setNoSlipBoundaryFlag(D3Q27System::S);
    solidNeighbours->setVelocityBoundaryFlag(D3Q27System::W);

    BoundaryConditionsBlockVisitor v;
    v.addBC(std::make_shared<TaggedAdapter>(std::make_shared<TaggedAlgorithm>(3, 1)));
    v.addBC(std::make_shared<TaggedAdapter>(std::make_shared<TaggedAlgorithm>(0, 2)));
    v.addBC(std::make_shared<TaggedAdapter>(std::make_shared<TaggedAlgorithm>(8, 3, true)));
    // Tag 4 is expected at no node, even though the algorithm is registered like the others.
    v.addBC(std::make_shared<TaggedAdapter>(std::make_shared<TaggedAlgorithm>(2, 4)));
    v.addBC(std::make_shared<TaggedAdapter>(std::make_shared<TaggedAlgorithm>(7, 5)));

    for (int visit = 0; visit < 2; visit++) {
        // Declared inside the loop so that each visit is judged by itself; clones left over from
        // the first visit would lengthen the lists of the second.
        std::map<SPtr<BoundaryConditions>, std::vector<int>> tags;
        fx.grid->accept(v);
        for (const SPtr<BCAlgorithm> &alg : fx.processor().all()) {
            auto t = std::dynamic_pointer_cast<TaggedAlgorithm>(alg);
            ASSERT_TRUE(t);
            EXPECT_EQ(t->record(), fx.bcArray()->getBC(t->nodeX1(), t->nodeX2(), t->nodeX3()));
            tags[t->record()].push_back(t->tag);
        }
        // Of the three nodes, just the mixed one receives the pre-collision algorithm, tag 3. It
        // therefore leads that node's list, followed by the node's own tag 1 and then tag 2.
        EXPECT_EQ(fx.processor().pre(), 1u);
        EXPECT_EQ(tags[mixed], (std::vector<int>{ 3, 1, 2 })) << "the pre-collision list comes first";
        EXPECT_EQ(tags[plain], (std::vector<int>{ 1 }));
        EXPECT_EQ(tags[solidNeighbours], (std::vector<int>{ 5 }));
    }
}
