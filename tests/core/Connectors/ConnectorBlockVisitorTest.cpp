// The factory-based connector visitor: which connectors go onto which blocks with which
// sub-links and transmitters, and flows through a refined octant set up with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Connectors/Block3DConnectorFactory.h"
#include "Connectors/CoarseToFineNodeSetBlock3DConnector.h"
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
#include "Parallel/MPICommunicator.h"
#include "Visitors/ConnectorBlockVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/RefineCrossAndInsideGbObjectHelper.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "Visitors/SetUndefinedNodesBlockVisitor.h"
#include "basics/transmitter/TbLocalTransmitter.h"
#include "basics/transmitter/TbTransmitterMpiPool.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "numerics/geometry3d/GbCuboid3D.h"

using namespace D3Q27System;

namespace
{
using FC = FineToCoarseBlock3DConnector;

const double nu = 0.01;

SPtr<Communicator> comm() { return MPICommunicator::getInstance(); }
int rank() { return comm()->getProcessID(); }
int processes() { return comm()->getNumberOfProcesses(); }

//! The fine blocks f1..f4 of an interface of the coarse block (X, Y, Z) = 2 (x1, x2, x3) as
//! offsets from (X, Y, Z); faces and edges, a corner has its one block on its own side.
const int fineOffsets[18][4][3] = {
    { { 1, 0, 0 }, { 1, 1, 0 }, { 1, 0, 1 }, { 1, 1, 1 } }, // E
    { { 0, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 0, 1, 1 } }, // W
    { { 0, 1, 0 }, { 1, 1, 0 }, { 0, 1, 1 }, { 1, 1, 1 } }, // N
    { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 1, 0, 1 } }, // S
    { { 0, 0, 1 }, { 1, 0, 1 }, { 0, 1, 1 }, { 1, 1, 1 } }, // T
    { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } }, // B
    { { 1, 1, 0 }, { 1, 1, 1 } },                           // NE
    { { 0, 0, 0 }, { 0, 0, 1 } },                           // SW
    { { 1, 0, 0 }, { 1, 0, 1 } },                           // SE
    { { 0, 1, 0 }, { 0, 1, 1 } },                           // NW
    { { 1, 0, 1 }, { 1, 1, 1 } },                           // TE
    { { 0, 0, 0 }, { 0, 1, 0 } },                           // BW
    { { 1, 0, 0 }, { 1, 1, 0 } },                           // BE
    { { 0, 0, 1 }, { 0, 1, 1 } },                           // TW
    { { 0, 1, 1 }, { 1, 1, 1 } },                           // TN
    { { 0, 0, 0 }, { 1, 0, 0 } },                           // BS
    { { 0, 1, 0 }, { 1, 1, 0 } },                           // BN
    { { 0, 0, 1 }, { 1, 0, 1 } },                           // TS
};
//! Sub-link (00, 01, 10, 11 = 0..3) of f1..f4, and the fine-to-coarse type is k for f(k+1).
const int subLinkOfFine[4] = { 0, 2, 1, 3 };

int fineCount(int dir) { return dir < 6 ? 4 : (dir < 18 ? 2 : 1); }

//! f(k+1) of the interface of c in dir; empty where the grid has no such block.
SPtr<Block3D> fineBlock(const Grid3D &grid, const Block3D &c, int dir, int k)
{
    int o[3];
    for (int a = 0; a < 3; ++a) o[a] = dir < 18 ? fineOffsets[dir][k][a] : 0;
    if (dir >= 18) o[0] = DX1[dir] > 0, o[1] = DX2[dir] > 0, o[2] = DX3[dir] > 0;
    return grid.getBlock(2 * c.getX1() + o[0], 2 * c.getX2() + o[1], 2 * c.getX3() + o[2], c.getLevel() + 1);
}

//! What the factory was asked for: block, direction, kind ('C' or 'F'), fine type, and per
//! sub-link (C) or for the one link (F) whether a transmitter pair came and whether it is remote.
struct Request {
    SPtr<Block3D> block;
    int dir;
    char kind;
    int type;
    int present; // bit s: sub-link s has sender and receiver
    int remote;  // bit s: its sender is a pool transmitter
    bool operator<(const Request &o) const
    {
        return std::make_tuple(block->getGlobalID(), dir, kind, type, present, remote) <
               std::make_tuple(o.block->getGlobalID(), o.dir, o.kind, o.type, o.present, o.remote);
    }
    bool operator==(const Request &o) const { return !(*this < o) && !(o < *this); }
};

std::string text(const Request &r)
{
    return std::string(1, r.kind) + " block " + std::to_string(r.block->getGlobalID()) + " dir " +
           std::to_string(r.dir) + " type " + std::to_string(r.type) + " present " + std::to_string(r.present) +
           " remote " + std::to_string(r.remote);
}

//! Makes the system's connectors and records the interpolation requests.
class RecordingFactory final : public ConnectorFactory
{
public:
    SPtr<Block3DConnector> createSameLevelDirectConnector(SPtr<Block3D> from, SPtr<Block3D> to, int dir) override
    {
        return real.createSameLevelDirectConnector(from, to, dir);
    }
    SPtr<Block3DConnector> createSameLevelVectorConnector(SPtr<Block3D> block, VectorTransmitterPtr s,
                                                          VectorTransmitterPtr r, int dir) override
    {
        return real.createSameLevelVectorConnector(block, s, r, dir);
    }
    SPtr<Block3DConnector> createCoarseToFineConnector(SPtr<Block3D> block, VectorTransmitterPtr s00,
                                                       VectorTransmitterPtr r00, VectorTransmitterPtr s01,
                                                       VectorTransmitterPtr r01, VectorTransmitterPtr s10,
                                                       VectorTransmitterPtr r10, VectorTransmitterPtr s11,
                                                       VectorTransmitterPtr r11, int dir,
                                                       InterpolationProcessorPtr p) override
    {
        const VectorTransmitterPtr s[4] = { s00, s01, s10, s11 }, r[4] = { r00, r01, r10, r11 };
        Request q{ block, dir, 'C', -1, 0, 0 };
        for (int k = 0; k < 4; ++k) add(q, k, s[k], r[k]);
        requests.insert(q);
        processors.push_back(p);
        return real.createCoarseToFineConnector(block, s00, r00, s01, r01, s10, r10, s11, r11, dir, p);
    }
    SPtr<Block3DConnector> createFineToCoarseConnector(SPtr<Block3D> block, VectorTransmitterPtr s,
                                                       VectorTransmitterPtr r, int dir, InterpolationProcessorPtr p,
                                                       FC::CFconnectorType type) override
    {
        Request q{ block, dir, 'F', (int)type, 0, 0 };
        add(q, 0, s, r);
        requests.insert(q);
        processors.push_back(p);
        return real.createFineToCoarseConnector(block, s, r, dir, p, type);
    }

    std::set<Request> requests;
    std::vector<InterpolationProcessorPtr> processors;

private:
    static void add(Request &q, int bit, const VectorTransmitterPtr &s, const VectorTransmitterPtr &r)
    {
        EXPECT_EQ(!s, !r) << "a link has both transmitters or none";
        if (!s || !r) return;
        q.present |= 1 << bit;
        EXPECT_EQ(s->isRemoteTransmitter(), r->isRemoteTransmitter());
        if (s->isRemoteTransmitter()) q.remote |= 1 << bit;
    }
    Block3DConnectorFactory real;
};

//! The requests the offset table gives for the interfaces of c in the listed directions on
//! this process; inactive fine blocks take part in none.
void expectInterfaces(const Grid3D &grid, const SPtr<Block3D> &c, const std::vector<int> &dirs,
                      std::set<Request> &expected)
{
    if (!c->isActive()) return;
    for (int dir : dirs) {
        Request coarse{ c, dir, 'C', -1, 0, 0 };
        for (int k = 0; k < fineCount(dir); ++k) {
            SPtr<Block3D> f = fineBlock(grid, *c, dir, k);
            if (!f || !f->isActive()) continue;
            const int s = subLinkOfFine[k];
            coarse.present |= 1 << s;
            if (f->getRank() != c->getRank()) coarse.remote |= 1 << s;
            if (f->getRank() == rank())
                expected.insert(Request{ f, dir, 'F', k, 1, f->getRank() != c->getRank() ? 1 : 0 });
        }
        if (c->getRank() == rank()) expected.insert(coarse);
    }
}

void setKernels(const SPtr<Grid3D> &grid)
{
    SPtr<LBMKernel> prototype(new CompressibleCumulant4thOrderViscosityLBMKernel());
    prototype->setBCProcessor(SPtr<BCProcessor>(new BCProcessor()));
    SetKernelBlockVisitor kernels(prototype, nu, 1e12, 0.0);
    grid->accept(kernels);
}

enum class Layout { Octant, LShape, Corner };

const char *nameOf(Layout layout)
{
    return layout == Layout::Octant ? "octant" : (layout == Layout::LShape ? "L shape" : "inner corner");
}

//! A periodic box of level-0 blocks with a refined region, its overlap blocks and interpolation
//! flags; ranks round robin by ID, or all on this process. Octant: 2 x 2 x 2 blocks, block
//! (0, 0, 0) refined (faces only). LShape: 3 x 3 x 2 blocks, (0, 0, 0), (1, 0, 0) and (0, 1, 0)
//! refined, whose inner corner gives edge interfaces without their faces. Corner: 3 x 3 x 3
//! blocks, the eight of 0 and 1 but (1, 1, 1) refined: a corner interface without its faces
//! and edges.
SPtr<Grid3D> refinedBox(Layout layout, int bnx, bool dealt)
{
    const int n = layout == Layout::Octant ? 2 : 3;
    SPtr<Grid3D> grid(new Grid3D(comm(), bnx, bnx, bnx, n, n, layout == Layout::Corner ? 3 : 2));
    grid->setPeriodicX1(true);
    grid->setPeriodicX2(true);
    grid->setPeriodicX3(true);
    // cuboids inside the blocks to refine, in units of a level-0 block
    const double w = val<1>(grid->getBlockLengths(grid->getBlock(0, 0, 0, 0)));
    RefineCrossAndInsideGbObjectHelper refinement(grid, 1, comm());
    const double reach = layout == Layout::Octant ? 0.8 : 1.8;
    const double up    = layout == Layout::Corner ? 1.8 : 0.8;
    refinement.addGbObject(std::make_shared<GbCuboid3D>(0.2 * w, 0.2 * w, 0.2 * w, reach * w, 0.8 * w, up * w), 1);
    if (layout != Layout::Octant)
        refinement.addGbObject(std::make_shared<GbCuboid3D>(0.2 * w, 0.2 * w, 0.2 * w, 0.8 * w, reach * w, up * w), 1);
    if (layout == Layout::Corner)
        refinement.addGbObject(std::make_shared<GbCuboid3D>(0.2 * w, 0.2 * w, 0.2 * w, 1.8 * w, 1.8 * w, 0.8 * w), 1);
    const LogLevel level    = UbLog::reportingLevel();
    UbLog::reportingLevel() = logWARNING;
    refinement.refine();
    UbLog::reportingLevel() = level;
    grid->renumberBlockIDs();
    for (auto &entry : grid->getBlockIDs()) entry.second->setRank(dealt ? entry.first % processes() : rank());
    grid->setRank(rank());
    return grid;
}

void connectWithFactory(const SPtr<Grid3D> &grid, SPtr<ConnectorFactory> factory,
                        SPtr<InterpolationProcessor> prototype)
{
    ConnectorBlockVisitor visitor(comm(), nu, prototype, factory);
    grid->accept(visitor);
}

SPtr<InterpolationProcessor> processor()
{
    return SPtr<InterpolationProcessor>(new CompressibleOffsetMomentsInterpolationProcessor());
}

char kindOf(const SPtr<Block3DConnector> &c)
{
    if (std::dynamic_pointer_cast<D3Q27ETFullDirectConnector>(c)) return 'D';
    if (std::dynamic_pointer_cast<D3Q27ETFullVectorConnector>(c)) return 'V';
    if (std::dynamic_pointer_cast<CoarseToFineNodeSetBlock3DConnector>(c)) return 'C';
    if (std::dynamic_pointer_cast<FineToCoarseNodeSetBlock3DConnector>(c)) return 'F';
    return '?';
}

//! The connectors of a block as kind and direction, in list order.
std::vector<std::pair<char, int>> listOf(Block3D &b)
{
    std::vector<SPtr<Block3DConnector>> local, remote, cf, rcf, fc, rfc, all;
    b.pushBackLocalSameLevelConnectors(local);
    b.pushBackRemoteSameLevelConnectors(remote);
    b.pushBackLocalInterpolationConnectorsCF(cf);
    b.pushBackRemoteInterpolationConnectorsCF(rcf);
    b.pushBackLocalInterpolationConnectorsFC(fc);
    b.pushBackRemoteInterpolationConnectorsFC(rfc);
    std::vector<std::pair<char, int>> result;
    for (auto *v : { &fc, &rfc, &local, &remote, &cf, &rcf })
        for (const auto &c : *v) result.emplace_back(kindOf(c), c->getSendDir());
    std::sort(result.begin(), result.end());
    return result;
}
} // namespace

// The factory hands its arguments on unchanged and makes a new connector at every call.
TEST(Block3DConnectorFactory, MakesTheSystemsConnectorClasses)
{
    SPtr<Block3D> a(new Block3D(0, 0, 0, 0)), b(new Block3D(1, 0, 0, 0));
    Block3DConnectorFactory factory;
    SPtr<Block3DConnector> d1 = factory.createSameLevelDirectConnector(a, b, E);
    SPtr<Block3DConnector> d2 = factory.createSameLevelDirectConnector(a, b, E);
    EXPECT_NE(d1, d2);
    EXPECT_EQ(kindOf(d1), 'D');
    EXPECT_EQ(d1->getSendDir(), (int)E);
    VectorTransmitterPtr s(new TbLocalTransmitter<CbVector<double>>()), r(new TbLocalTransmitter<CbVector<double>>());
    SPtr<Block3DConnector> v = factory.createSameLevelVectorConnector(a, s, r, TNW);
    EXPECT_EQ(kindOf(v), 'V');
    EXPECT_EQ(v->getSendDir(), (int)TNW);
    SPtr<InterpolationProcessor> p = processor();
    SPtr<Block3DConnector> c =
        factory.createCoarseToFineConnector(a, nullptr, nullptr, s, r, nullptr, nullptr, nullptr, nullptr, BS, p);
    EXPECT_EQ(kindOf(c), 'C');
    EXPECT_EQ(c->getSendDir(), (int)BS);
    EXPECT_EQ(c->getInterpolationProcessor(), p);
    EXPECT_FALSE(c->isRemoteConnector());
    SPtr<Block3DConnector> f = factory.createFineToCoarseConnector(b, nullptr, nullptr, N, p, FC::OddOddNE);
    EXPECT_EQ(kindOf(f), 'F');
    EXPECT_EQ(f->getSendDir(), (int)N);
    EXPECT_TRUE(f->isInterpolationConnectorFC());
    EXPECT_THROW(
        factory.createCoarseToFineConnector(a, s, r, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 26, p),
        UbException);
}

// A refined octant and a refined L, on one process and dealt round robin over all: every
// block of this process carries the connectors of its neighbours and interfaces, and the
// coarse/fine requests have the sub-links, types and transmitter kinds of the offset table.
// The L's inner corner gives an edge interface (NE) whose faces are not interfaces.
TEST(ConnectorBlockVisitor, RefinedRegionsGetTheirConnectors)
{
    struct Coarse {
        int x1, x2;
        std::vector<int> dirs;
    };
    const std::vector<std::pair<Layout, std::vector<Coarse>>> cases = {
        { Layout::Octant, { { 0, 0, { E, W, N, S, T, B } } } },
        { Layout::LShape, { { 0, 0, { W, S, T, B, NE } }, { 1, 0, { E, N, S, T, B } }, { 0, 1, { E, W, N, T, B } } } },
    };
    for (const auto &layout : cases) {
        for (bool dealt : { false, true }) {
            SCOPED_TRACE(std::string(layout.first == Layout::Octant ? "octant" : "L") + (dealt ? ", dealt" : ""));
            SPtr<Grid3D> grid = refinedBox(layout.first, 4, dealt);
            SPtr<RecordingFactory> factory(new RecordingFactory());
            connectWithFactory(grid, factory, processor());
            EXPECT_EQ(grid->getRank(), rank());

            std::set<Request> expected;
            std::vector<std::pair<char, int>> coarseSide[3];
            for (size_t k = 0; k < layout.second.size(); ++k) {
                const Coarse &c = layout.second[k];
                expectInterfaces(*grid, grid->getBlock(c.x1, c.x2, 0, 0), c.dirs, expected);
                for (int d : c.dirs) coarseSide[k].emplace_back('C', d);
            }
            EXPECT_EQ(factory->requests.size(), expected.size());
            for (const Request &r : expected) EXPECT_EQ(factory->requests.count(r), 1u) << text(r);
            for (const Request &r : factory->requests) EXPECT_EQ(expected.count(r), 1u) << "unexpected " << text(r);

            for (int level = 0; level <= 1; ++level) {
                std::vector<SPtr<Block3D>> blocks;
                grid->getBlocks(level, blocks);
                for (const SPtr<Block3D> &b : blocks) {
                    std::vector<std::pair<char, int>> want;
                    if (b->getRank() == rank()) {
                        for (const Request &r : expected)
                            if (r.block == b && r.kind == 'F') want.emplace_back('F', r.dir);
                        for (int d = 0; d < 26; ++d) {
                            SPtr<Block3D> n = grid->getNeighborBlock(d, b);
                            if (n) want.emplace_back(n->getRank() == rank() ? 'D' : 'V', d);
                        }
                        for (size_t k = 0; k < layout.second.size(); ++k)
                            if (level == 0 && b->getX1() == layout.second[k].x1 && b->getX2() == layout.second[k].x2 &&
                                b->getX3() == 0)
                                want.insert(want.end(), coarseSide[k].begin(), coarseSide[k].end());
                    }
                    std::sort(want.begin(), want.end());
                    EXPECT_EQ(listOf(*b), want) << b->toString();
                    if (b->getRank() == rank()) {
                        EXPECT_EQ(b->getWeightSize(), 0);
                    }
                }
            }
        }
    }
    EXPECT_TRUE(TbCbVectorMpiPool<double>::poolMap.empty());
}

namespace
{
//! The rates given to a prototype and its clones, and the number of clones made.
struct RatesLog {
    std::vector<std::pair<double, double>> rates;
    int clones{ 0 };
};

//! Interpolates nothing; writes into the log it shares with its clones.
class LoggingProcessor final : public InterpolationProcessor
{
public:
    explicit LoggingProcessor(SPtr<RatesLog> l, bool isPrototype) : log(l), prototype(isPrototype) {}
    InterpolationProcessorPtr clone() override
    {
        ++log->clones;
        return std::make_shared<LoggingProcessor>(log, false);
    }
    //! only the prototype is given rates; its clones carry them
    void setOmegas(double c, double f) override
    {
        if (prototype)
            log->rates.emplace_back(c, f);
        else
            ADD_FAILURE() << "rates set on a clone";
    }
    void interpolateCoarseToFine(D3Q27ICell &, D3Q27ICell &) override {}
    void interpolateCoarseToFine(D3Q27ICell &, D3Q27ICell &, double, double, double) override {}
    void interpolateFineToCoarse(D3Q27ICell &, double *) override {}
    void interpolateFineToCoarse(D3Q27ICell &, double *, double, double, double) override {}

private:
    SPtr<RatesLog> log;
    bool prototype;
};

//! A level-0 block, alone in its grid, and its eight children; the flags as given.
SPtr<Grid3D> family(int coarseRank, int fineRank, const std::vector<int> &flags)
{
    SPtr<Grid3D> grid(new Grid3D(comm(), 4, 4, 4, 1, 1, 1));
    grid->getBlock(0, 0, 0, 0)->setRank(coarseRank);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                SPtr<Block3D> f(new Block3D(i, j, k, 1));
                f->setRank(fineRank);
                grid->addBlock(f);
            }
    for (int d : flags) grid->getBlock(0, 0, 0, 0)->setInterpolationFlagCF(d);
    return grid;
}
} // namespace

// An edge is left to its flagged faces; flagged alone it links its two fine blocks through
// the sub-links 00 (at Z) and 10 (at Z + 1). Every interface makes five clones carrying the
// rates of its two levels.
TEST(ConnectorBlockVisitor, EdgesAreLeftToTheirFlaggedFaces)
{
    const int other = (rank() + 1) % processes();
    for (int fineRank : { rank(), other }) {
        for (bool withFaces : { true, false }) {
            SCOPED_TRACE(std::string(withFaces ? "E, N, NE" : "NE") + (fineRank == rank() ? "" : ", fine elsewhere"));
            SPtr<Grid3D> grid = withFaces ? family(rank(), fineRank, { E, N, NE }) : family(rank(), fineRank, { NE });
            SPtr<RecordingFactory> factory(new RecordingFactory());
            SPtr<RatesLog> log(new RatesLog());
            SPtr<InterpolationProcessor> prototype(new LoggingProcessor(log, true));
            connectWithFactory(grid, factory, prototype);
            std::set<Request> expected;
            SPtr<Block3D> c = grid->getBlock(0, 0, 0, 0);
            expectInterfaces(*grid, c, withFaces ? std::vector<int>{ E, N } : std::vector<int>{ NE }, expected);
            EXPECT_EQ(factory->requests, expected);
            if (!withFaces) {
                const bool remote = fineRank != rank();
                EXPECT_EQ(expected.count(Request{ c, NE, 'C', -1, 1 | 4, remote ? 1 | 4 : 0 }), 1u);
                if (!remote) {
                    EXPECT_EQ(expected.count(Request{ grid->getBlock(1, 1, 0, 1), NE, 'F', FC::EvenEvenSW, 1, 0 }), 1u);
                    EXPECT_EQ(expected.count(Request{ grid->getBlock(1, 1, 1, 1), NE, 'F', FC::OddEvenSE, 1, 0 }), 1u);
                }
            }
            // the rates of levels 0 and 1 set once per interface before its five clones
            const size_t interfaces = withFaces ? 2 : 1;
            EXPECT_EQ(log->clones, 5 * (int)interfaces);
            ASSERT_EQ(log->rates.size(), interfaces);
            for (const auto &r : log->rates) {
                EXPECT_DOUBLE_EQ(r.first, 1.0 / 0.53);
                EXPECT_DOUBLE_EQ(r.second, 1.0 / 0.56);
            }
            std::set<InterpolationProcessorPtr> distinct(factory->processors.begin(), factory->processors.end());
            EXPECT_EQ(distinct.size(), factory->processors.size()) << "every connector has its own clone";
            EXPECT_EQ(distinct.count(prototype), 0u);
        }
    }
    EXPECT_TRUE(TbCbVectorMpiPool<double>::poolMap.empty());
}

// An inactive fine block takes part in no link on either process: its sub-link stays empty
// and it gets no connector. An inactive coarse block gets nothing, and a coarse block of
// another process still gives this process's fine blocks their connectors.
TEST(ConnectorBlockVisitor, InactiveBlocksTakePartInNoLink)
{
    const int other = (rank() + 1) % processes();
    for (int coarseRank : { rank(), other }) {
        for (bool coarseActive : { true, false }) {
            SPtr<Grid3D> grid = family(coarseRank, rank(), { T });
            grid->getBlock(1, 0, 1, 1)->setActive(false); // f2 of the top face
            SPtr<Block3D> c = grid->getBlock(0, 0, 0, 0);
            c->setActive(coarseActive);
            SPtr<RecordingFactory> factory(new RecordingFactory());
            connectWithFactory(grid, factory, processor());
            std::set<Request> expected;
            expectInterfaces(*grid, c, { T }, expected);
            EXPECT_EQ(factory->requests, expected);
            if (coarseActive) {
                EXPECT_EQ(expected.size(), coarseRank == rank() ? 4u : 3u);
                for (const Request &r : expected)
                    if (r.kind == 'C') {
                        EXPECT_EQ(r.present, 1 | 2 | 8) << "sub-link 10 stays empty";
                    }
            } else {
                EXPECT_TRUE(expected.empty());
            }
            EXPECT_TRUE(listOf(*grid->getBlock(1, 0, 1, 1)).empty());
        }
    }
    EXPECT_TRUE(TbCbVectorMpiPool<double>::poolMap.empty());
}

// A coarse block whose interface has no end on this process gives it no connector and no
// transmitter; only the prototype's rates change. An empty block is no visit at all.
TEST(ConnectorBlockVisitor, InterfacesWithoutLocalEndsMakeNothing)
{
    if (processes() > 1) {
        const int other   = (rank() + 1) % processes();
        SPtr<Grid3D> grid = family(other, other, { T, NE });
        SPtr<RecordingFactory> factory(new RecordingFactory());
        SPtr<RatesLog> log(new RatesLog());
        ConnectorBlockVisitor visitor(comm(), nu, std::make_shared<LoggingProcessor>(log, true), factory);
        grid->accept(visitor);
        EXPECT_TRUE(factory->requests.empty());
        EXPECT_TRUE(TbCbVectorMpiPool<double>::poolMap.empty()) << "no pool transmitter was made";
        EXPECT_EQ(log->rates.size(), 2u);
        for (int level = 0; level <= 1; ++level) {
            std::vector<SPtr<Block3D>> blocks;
            grid->getBlocks(level, blocks);
            for (const SPtr<Block3D> &b : blocks) EXPECT_TRUE(listOf(*b).empty());
        }
    }
    SPtr<Grid3D> grid = family(rank(), rank(), { T });
    grid->setRank(-5);
    ConnectorBlockVisitor visitor(comm(), nu, processor(), std::make_shared<Block3DConnectorFactory>());
    visitor.visit(grid, SPtr<Block3D>());
    EXPECT_EQ(grid->getRank(), -5);
}

namespace
{
//! Computed node (level, block indexes, node indexes) -> its 27 distributions.
using Field = std::map<std::vector<int>, std::vector<double>>;

enum class Start { Uniform, Wave };

const double u0[3] = { 0.02, -0.01, 0.005 };

void startValues(Start s, const Vector3D &x, const double length[3], double f[27])
{
    if (s == Start::Uniform) {
        // what the interpolation makes of eight nodes at the equilibrium of u0, the same at every node
        static const std::vector<double> uniform = [] {
            D3Q27ICell coarse, fine;
            double *nodes[8] = { coarse.TSW, coarse.TNW, coarse.TNE, coarse.TSE,
                                 coarse.BSW, coarse.BNW, coarse.BNE, coarse.BSE };
            for (double *node : nodes) calcCompFeq(node, 0.0, u0[0], u0[1], u0[2]);
            CompressibleOffsetMomentsInterpolationProcessor p(1.0 / (3.0 * nu + 0.5), 1.0 / (6.0 * nu + 0.5));
            p.interpolateCoarseToFine(coarse, fine, 0.0, 0.0, 0.0);
            return std::vector<double>(fine.TNE, fine.TNE + 27);
        }();
        std::copy(uniform.begin(), uniform.end(), f);
        return;
    }
    // one period over the box along each axis
    const double k[3] = { 2.0 * M_PI / length[0], 2.0 * M_PI / length[1], 2.0 * M_PI / length[2] };
    const double drho = 0.002 * std::sin(k[0] * x[0]) * std::cos(k[1] * x[1]);
    calcCompFeq(f, drho, 0.01 * std::sin(k[1] * x[1]) + 0.005, 0.008 * std::cos(k[2] * x[2] + k[0] * x[0]),
                0.006 * std::sin(k[0] * x[0] + k[1] * x[1]));
}

std::vector<SPtr<Block3D>> localBlocks(const Grid3D &grid)
{
    std::vector<SPtr<Block3D>> blocks;
    for (int level = 0; level <= 1; ++level) grid.getBlocks(level, rank(), true, blocks);
    return blocks;
}

//! The computed nodes of this process's blocks: not undefined, not under finer blocks.
Field computedNodes(const Grid3D &grid, int bnx)
{
    Field mine;
    for (const SPtr<Block3D> &b : localBlocks(grid)) {
        if (b->liesUnderFinerBlocks()) continue;
        SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
        SPtr<BCArray3D> bc          = b->getKernel()->getBCProcessor()->getBCArray();
        std::vector<double> values(27);
        for (int x3 = 1; x3 <= bnx; ++x3)
            for (int x2 = 1; x2 <= bnx; ++x2)
                for (int x1 = 1; x1 <= bnx; ++x1) {
                    if (bc->isUndefined(x1, x2, x3)) continue;
                    f->getDistribution(values.data(), x1, x2, x3);
                    mine[{ b->getLevel(), b->getX1(), b->getX2(), b->getX3(), x1, x2, x3 }] = values;
                }
    }
    // joined over the processes: 7 key entries and 27 values a node
    std::vector<double> flat, every;
    for (const auto &entry : mine) {
        flat.insert(flat.end(), entry.first.begin(), entry.first.end());
        flat.insert(flat.end(), entry.second.begin(), entry.second.end());
    }
    comm()->allGather(flat, every);
    Field all;
    for (size_t i = 0; i + 34 <= every.size(); i += 34)
        all[std::vector<int>(every.begin() + i, every.begin() + i + 7)] =
            std::vector<double>(every.begin() + i + 7, every.begin() + i + 34);
    return all;
}

enum class Visitor { Factory, SetConnectors };

//! A refined box set up with either connector visitor, started in the given state and run.
Field run(Layout layout, int bnx, bool dealt, Start start, int steps, Visitor visitor, bool wall = false)
{
    SPtr<Grid3D> grid      = refinedBox(layout, bnx, dealt);
    const double w         = val<1>(grid->getBlockLengths(grid->getBlock(1, 1, 1, 0)));
    const double length[3] = { w * grid->getNX1(), w * grid->getNX2(), w * grid->getNX3() };
    setKernels(grid);
    SetUndefinedNodesBlockVisitor undefined;
    grid->accept(undefined);
    for (const SPtr<Block3D> &b : localBlocks(*grid)) {
        SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
        if (wall) {
            // a wall across the box, through the refined region and its interfaces: the nodes
            // between 0.35 and 0.6 block lengths up
            SPtr<BCArray3D> bc = b->getKernel()->getBCProcessor()->getBCArray();
            for (int x3 = 0; x3 < bnx + 2; ++x3)
                for (int x2 = 0; x2 < bnx + 2; ++x2)
                    for (int x1 = 0; x1 < bnx + 2; ++x1) {
                        const double z = grid->getNodeCoordinates(b, x1, x2, x3)[2];
                        if (z > 0.35 * w && z < 0.6 * w) bc->setSolid(x1, x2, x3);
                    }
        }
        double values[27];
        for (int x3 = 0; x3 < bnx + 2; ++x3)
            for (int x2 = 0; x2 < bnx + 2; ++x2)
                for (int x1 = 0; x1 < bnx + 2; ++x1) {
                    startValues(start, grid->getNodeCoordinates(b, x1, x2, x3), length, values);
                    f->setDistributionInv(values, x1, x2, x3);
                }
    }
    if (visitor == Visitor::Factory) {
        connectWithFactory(grid, SPtr<ConnectorFactory>(new Block3DConnectorFactory()), processor());
    } else {
        SetConnectorsBlockVisitor setConnectors(comm(), true, 26, nu, processor());
        grid->accept(setConnectors);
    }
    {
        BasicCalculator calculator(grid, SPtr<UbScheduler>(new UbScheduler(1e9, 1e9)), steps);
        calculator.calculate();
    }
    return computedNodes(*grid, bnx);
}

size_t bitDifferences(const Field &a, const Field &b)
{
    size_t n = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (const auto &entry : a) {
        auto it = b.find(entry.first);
        n += it == b.end() || std::memcmp(entry.second.data(), it->second.data(), 27 * sizeof(double)) != 0;
    }
    return n;
}

struct Moments {
    double rho, u[3];
};
Moments momentsOf(const std::vector<double> &f)
{
    Moments m;
    calcCompMacroscopicValues(f.data(), m.rho, m.u[0], m.u[1], m.u[2]);
    return m;
}

//! Total mass of the computed nodes, a fine node an eighth of a coarse one.
double massOf(const Field &field)
{
    double m = 0.0;
    for (const auto &entry : field) m += (1.0 + momentsOf(entry.second).rho) / (entry.first[0] == 0 ? 1.0 : 8.0);
    return m;
}
} // namespace

// A perturbed flow through a refined region ends after 50 steps in the same bits when its
// blocks are dealt over all processes as when one process holds them all.
TEST(ConnectorBlockVisitor, RefinedRegionRunsAlikeOnOneAndOnAllProcesses)
{
    for (Layout layout : { Layout::Octant, Layout::LShape }) {
        SCOPED_TRACE(nameOf(layout));
        const Field one = run(layout, 8, false, Start::Wave, 50, Visitor::Factory);
        EXPECT_TRUE(TbCbVectorMpiPool<double>::poolMap.empty());
        EXPECT_GT(one.size(), (size_t)(7 * 512));
        size_t notFinite = 0;
        for (const auto &entry : one)
            for (double v : entry.second) notFinite += !std::isfinite(v);
        EXPECT_EQ(notFinite, 0u);
        if (processes() < 2) continue;
        const Field all = run(layout, 8, true, Start::Wave, 50, Visitor::Factory);
        EXPECT_TRUE(TbCbVectorMpiPool<double>::poolMap.empty());
        EXPECT_EQ(bitDifferences(one, all), 0u);
    }
}

// Uniform flow stays uniform across the interfaces to round-off and keeps its mass, with
// either connector visitor, also where an inner edge or corner meets the coarse level. Its
// discrete form is the state the interpolation rebuilds from a uniform cell. One process holds
// all blocks, several have them dealt (each holding all would repeat the run of one).
TEST(ConnectorBlockVisitor, UniformFlowStaysUniformAcrossTheInterfaces)
{
    for (Visitor visitor : { Visitor::Factory, Visitor::SetConnectors }) {
        for (Layout layout : { Layout::Octant, Layout::LShape, Layout::Corner }) {
            for (bool dealt : { false, true }) {
                if (dealt != (processes() > 1)) continue;
                SCOPED_TRACE(std::string(visitor == Visitor::Factory ? "factory, " : "main path, ") + nameOf(layout) +
                             (dealt ? ", dealt" : ""));
                const Field before = run(layout, 8, dealt, Start::Uniform, 0, visitor);
                const Field after  = run(layout, 8, dealt, Start::Uniform, 100, visitor);
                ASSERT_EQ(after.size(), before.size());
                double du = 0.0, drho = 0.0;
                for (const auto &entry : after) {
                    const Moments m = momentsOf(entry.second);
                    drho            = std::max(drho, std::fabs(m.rho));
                    for (int a = 0; a < 3; ++a) du = std::max(du, std::fabs(m.u[a] - u0[a]));
                }
                EXPECT_LT(du, 1e-15);
                EXPECT_LT(drho, 1e-15);
                EXPECT_LT(std::fabs(massOf(after) - massOf(before)) / massOf(before), 1e-12);
            }
        }
    }
}

// The three layouts set up with the main path's connector visitor, whose level-interface
// connectors are other classes with cells of their own: after 50 steps both give the same
// field, to the bit.
TEST(ConnectorBlockVisitor, AgreesWithTheMainPathsConnectorVisitor)
{
    for (Layout layout : { Layout::Octant, Layout::LShape, Layout::Corner }) {
        SCOPED_TRACE(nameOf(layout));
        const bool dealt     = processes() > 1;
        const int steps      = 50;
        const Field start    = run(layout, 8, dealt, Start::Wave, 0, Visitor::Factory);
        const Field factory  = run(layout, 8, dealt, Start::Wave, steps, Visitor::Factory);
        const Field mainPath = run(layout, 8, dealt, Start::Wave, steps, Visitor::SetConnectors);
        ASSERT_EQ(factory.size(), mainPath.size());
        double diffU[2] = { 0, 0 }, diffRho[2] = { 0, 0 }, change[2] = { 0, 0 };
        for (const auto &entry : factory) {
            const auto other = mainPath.find(entry.first);
            ASSERT_NE(other, mainPath.end());
            const Moments a = momentsOf(entry.second), b = momentsOf(other->second),
                          s = momentsOf(start.at(entry.first));
            const int level = entry.first[0];
            diffRho[level]  = std::max(diffRho[level], std::fabs(a.rho - b.rho));
            for (int i = 0; i < 3; ++i) {
                diffU[level]  = std::max(diffU[level], std::fabs(a.u[i] - b.u[i]));
                change[level] = std::max(change[level], std::fabs(a.u[i] - s.u[i]));
            }
        }
        for (int level = 0; level < 2; ++level) {
            if (rank() == 0)
                std::printf("level %d: max |du| %.3e, max |drho| %.3e beside the flow's own change "
                            "max |u - u(0)| %.3e\n",
                            level, diffU[level], diffRho[level], change[level]);
            EXPECT_GT(change[level], 1e-3) << "the flow crosses the interfaces";
            EXPECT_LT(diffU[level], 1e-12) << level;
            EXPECT_LT(diffRho[level], 1e-12) << level;
        }
        EXPECT_EQ(bitDifferences(factory, mainPath), 0u);
    }
}

// With a wall through the refined region and across its interfaces, the two visitors' runs
// still end in the same bits: neither writes received values into the wall's solid nodes, whose
// slots hold what the fluid nodes beside them sent into the wall.
TEST(ConnectorBlockVisitor, AgreesWithTheMainPathsConnectorVisitorWithAWallAcrossTheInterfaces)
{
    for (Layout layout : { Layout::Octant, Layout::LShape }) {
        SCOPED_TRACE(nameOf(layout));
        const bool dealt     = processes() > 1;
        const Field factory  = run(layout, 8, dealt, Start::Wave, 50, Visitor::Factory, true);
        const Field mainPath = run(layout, 8, dealt, Start::Wave, 50, Visitor::SetConnectors, true);
        ASSERT_EQ(factory.size(), mainPath.size());
        double diffU = 0.0;
        for (const auto &entry : factory) {
            const Moments a = momentsOf(entry.second), b = momentsOf(mainPath.at(entry.first));
            for (int i = 0; i < 3; ++i) diffU = std::max(diffU, std::fabs(a.u[i] - b.u[i]));
        }
        EXPECT_EQ(diffU, 0.0);
        EXPECT_EQ(bitDifferences(factory, mainPath), 0u);
    }
}
