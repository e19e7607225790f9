/*
 * Checks the wall distances an interactor finds on the links between lattice nodes against
 * distances computed here in closed form. The usual path is to build a grid with kernels, run the
 * interactor over it with a recording adapter, walk the node arrays to compare solid marks and
 * boundary records, and compare the logged links with the computed ones. Spheres, a cylinder and
 * boxes are used, as solids or as the hull of the flow, with ray tracing or line clipping. Further
 * tests cover the order of adapter calls, the validation output and its failures, and two walls
 * that compete for the same links.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "BoundaryConditions/DensityBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "Interactors/D3Q27Interactor.h"
#include "InteractorTestUtils.h"
#include "Visitors/SetBcBlocksBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbCylinder3D.h"
#include "numerics/geometry3d/GbLine3D.h"
#include "numerics/geometry3d/GbSphere3D.h"

using namespace D3Q27System;

namespace
{
using LinkKey = std::tuple<double, double, double, int>; // node position and direction

//! the object's geometry without ray tracing, so the interactor clips lines
class WithoutRaytracing final : public GbObject3D
{
public:
    // Shares the wrapped object instead of copying it. Geometry queries are passed on, while the
    // ray tracing queries of the base class are not overridden; that alone separates the two
    // methods of finding a distance.
    explicit WithoutRaytracing(SPtr<GbObject3D> o) : inner(o) {}
    std::string toString() override { return inner->toString(); }
    // The new wrapper refers to the same inner object, and the caller receives a raw pointer to
    // it.
    GbObject3D *clone() override { return new WithoutRaytracing(inner); }
    GbObject3DCreator *getCreator() override { return nullptr; }
    void finalize() override {}
    double getX1Centroid() override { return inner->getX1Centroid(); }
    double getX1Minimum() override { return inner->getX1Minimum(); }
    double getX1Maximum() override { return inner->getX1Maximum(); }
    double getX2Centroid() override { return inner->getX2Centroid(); }
    double getX2Minimum() override { return inner->getX2Minimum(); }
    double getX2Maximum() override { return inner->getX2Maximum(); }
    double getX3Centroid() override { return inner->getX3Centroid(); }
    double getX3Minimum() override { return inner->getX3Minimum(); }
    double getX3Maximum() override { return inner->getX3Maximum(); }
    void write(UbFileOutput *) override {}
    void read(UbFileInput *) override {}
    using GbObject3D::isPointInGbObject3D;
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3, bool &onBoundary) override
    {
        return inner->isPointInGbObject3D(x1, x2, x3, onBoundary);
    }
    bool isPointInGbObject3D(const double &x1, const double &x2, const double &x3) override
    {
        return inner->isPointInGbObject3D(x1, x2, x3);
    }
    bool isCellCuttingGbObject3D(const double &a1, const double &a2, const double &a3, const double &b1,
                                 const double &b2, const double &b3) override
    {
        return inner->isCellCuttingGbObject3D(a1, a2, a3, b1, b2, b3);
    }
    GbLine3D *createClippedLine3D(GbPoint3D &p1, GbPoint3D &p2) override { return inner->createClippedLine3D(p1, p2); }
    std::vector<GbTriangle3D *> getSurfaceTriangleSet() override { return {}; }

private:
    SPtr<GbObject3D> inner;
};

//! runs the interactor over every block of the grid
void setUpInteractor(SPtr<Grid3D> grid, SPtr<D3Q27Interactor> interactor)
{
    // Block selection has to come first: initInteractor works on the blocks the visitor has given
    // to the interactor. The grid needs its kernels by then, because the results are stored in
    // their node arrays.
    SetBcBlocksBlockVisitor bc(interactor);
    grid->accept(bc);
    interactor->initInteractor(0.0);
}

std::map<LinkKey, double> linksOf(const std::vector<AdapterCall> &log, int adapter = 0)
{
    // Neighbouring blocks hold copies of the same node in their ghost layers, and those copies
    // fall on one key here. The number of entries is therefore smaller than the number of calls,
    // which dirCalls counts. Comparing doubles exactly as keys works because both sides take the
    // positions from the same grid.
    std::map<LinkKey, double> links;
    for (const AdapterCall &c : log)
        if (c.what == "dir" && c.adapter == adapter) links[LinkKey(c.x1, c.x2, c.x3, c.dir)] = c.q;
    return links;
}

//! smallest root t in (1e-11, 1] of |a + t v - centre|^2 = r^2 over the components in use, or -1
double linkFraction(const double a[3], const double v[3], const double centre[3], double r, const bool use[3])
{
    // Coefficients of A t^2 + B t + C = 0 with d = a - centre. Example along one axis: d = -1, v =
    // 0.125, r = 0.9 give A = 0.015625, B = -0.25, C = 0.19, so s = 0.225 and the roots are 0.8
    // and 15.2. The result is 0.8, as -1 + 0.8 * 0.125 = -0.9 lies on the surface.
    double A = 0, B = 0, C = -r * r;
    for (int k = 0; k < 3; k++) {
        if (!use[k]) continue;
        const double d = a[k] - centre[k];
        A += v[k] * v[k];
        B += 2.0 * v[k] * d;
        C += d * d;
    }
    // The link has no component along the axes in use, such as a link parallel to a cylinder's
    // axis. It never meets the mantle, and the divisions below would be by zero.
    if (A == 0.0) return -1.0;
    const double disc = B * B - 4.0 * A * C;
    if (disc < 0.0) return -1.0;
    const double s  = std::sqrt(disc);
    const double t1 = (-B - s) / (2.0 * A);
    const double t2 = (-B + s) / (2.0 * A);
    // From outside, the smaller root is the entry point. From inside it is negative, and the
    // larger root is the exit point. A start point on the surface itself has a root near 0, which
    // the 1e-11 bound passes over.
    const double t  = t1 > 1e-11 ? t1 : t2;
    // Rounding can put a surface that is one full link away on either side of 1, so a narrow band
    // around 1 becomes exactly 1.
    if (t >= 0.99999999999 && t <= 1.00000000001) return 1.0;
    return (t > 1e-11 && t <= 1.00000000001) ? t : -1.0;
}

// The map merges the copies of a node in several blocks, the counter does not; the first is
// compared with linksOf, the second with dirCalls.
struct Expected {
    std::map<LinkKey, double> links;
    size_t count{ 0 }; // links over all blocks, ghost nodes included
};

//! analytic links of all fluid nodes of all blocks, and the node state check
template <class InsideFct, class FractionFct>
Expected checkNodesAndCollectLinks(SPtr<Grid3D> grid, InsideFct solidAt, FractionFct fraction)
{
    Expected e;
    const double dx = grid->getDeltaX(0);
    for (const SPtr<Block3D> &block : allBlocks(grid)) {
        SPtr<BCArray3D> bca = block->getKernel()->getBCProcessor()->getBCArray();
        // Runs over the whole array with its ghost layers, since the interactor classifies those
        // nodes and calls the adapter for them too.
        for (size_t x3 = 0; x3 < bca->getNX3(); x3++)
            for (size_t x2 = 0; x2 < bca->getNX2(); x2++)
                for (size_t x1 = 0; x1 < bca->getNX1(); x1++) {
                    Vector3D p        = grid->getNodeCoordinates(block, (int)x1, (int)x2, (int)x3);
                    const double a[3] = { p[0], p[1], p[2] };
                    const bool solid  = solidAt(a);
                    EXPECT_EQ(bca->isSolid(x1, x2, x3), solid) << p[0] << " " << p[1] << " " << p[2];
                    // Links start at fluid nodes, so a solid node is neither asked for distances
                    // nor checked for a record.
                    if (solid) continue;
                    bool anyLink = false;
                    for (int d = FSTARTDIR; d <= FENDDIR; d++) {
                        const double v[3] = { DX1[d] * dx, DX2[d] * dx, DX3[d] * dx };
                        const double q    = fraction(a, v);
                        // A negative fraction stands for a link that meets no surface within its
                        // length.
                        if (q < 0.0) continue;
                        e.links[LinkKey(p[0], p[1], p[2], d)] = q;
                        e.count++;
                        anyLink                     = true;
                        SPtr<BoundaryConditions> bc = bca->getBC(x1, x2, x3);
                        EXPECT_TRUE(bc);
                        // EXPECT_TRUE does not leave the function, so a null record has to be
                        // skipped before it is used below.
                        if (!bc) continue;
                        // The record keeps q as a float, hence the wide tolerance; the logged
                        // doubles are compared far more tightly in expectSameLinks.
                        EXPECT_NEAR(bc->getQ(d), q, 1e-6);
                        EXPECT_TRUE(bc->hasNoSlipBoundaryFlag(INVDIR[d]));
                    }
                    // Tests both ways: a fluid node with a cut link must have a record, and one
                    // without must have none.
                    EXPECT_EQ(bca->hasBC(x1, x2, x3), anyLink) << p[0] << " " << p[1] << " " << p[2];
                }
    }
    return e;
}

void expectSameLinks(const std::map<LinkKey, double> &expected, const std::map<LinkKey, double> &got, double tol)
{
    // Equal sizes together with the search below rule out surplus links: if each expected key is
    // found and the sizes match, nothing else can be in got.
    EXPECT_EQ(expected.size(), got.size());
    for (const auto &entry : expected) {
        auto it = got.find(entry.first);
        if (it == got.end()) {
            ADD_FAILURE() << "missing link at " << std::get<0>(entry.first) << " " << std::get<1>(entry.first) << " "
                          << std::get<2>(entry.first) << " dir " << std::get<3>(entry.first);
            continue;
        }
        EXPECT_NEAR(it->second, entry.second, tol) << "dir " << std::get<3>(entry.first);
    }
}

size_t dirCalls(const std::vector<AdapterCall> &log)
{
    // Calls for ghost copies count separately, unlike in the map of linksOf.
    size_t n = 0;
    for (const AdapterCall &c : log) n += c.what == "dir" ? 1 : 0;
    return n;
}

// The sphere spans about 0.36 to 1.64, so it stays inside the domain [0, 2] and reaches into the
// eight blocks that meet at (1, 1, 1). Its centre is shifted by a different amount on each axis,
// so that mirrored links have different distances and a mix-up of directions would show.
const double sphereCentre[3] = { 1.03, 0.97, 1.01 };
const double sphereRadius    = 0.61;
} // namespace

// 2 x 2 x 2 blocks of 8 nodes, dx = 1/8: domain [0, 2]^3 around the sphere
TEST(Interactor, SphereDistancesAreAnalytic)
{
    SPtr<Grid3D> grid = makeInteractorGrid(2, 2, 2, 8, 0.125, true);
    auto sphere       = std::make_shared<GbSphere3D>(sphereCentre[0], sphereCentre[1], sphereCentre[2], sphereRadius);
    std::vector<AdapterCall> log;
    auto interactor = std::make_shared<D3Q27Interactor>(sphere, grid, std::make_shared<RecordingAdapter>(0, &log),
                                                        Interactor3D::SOLID);
    setUpInteractor(grid, interactor);
    ASSERT_EQ(interactor->getBcBlocks().size(), 8u);

    const bool all[3] = { true, true, true };
    Expected e        = checkNodesAndCollectLinks(
               grid,
               [](const double a[3]) {
            double r2 = 0;
            for (int k = 0; k < 3; k++) r2 += (a[k] - sphereCentre[k]) * (a[k] - sphereCentre[k]);
            return r2 < sphereRadius * sphereRadius;
        },
               [&](const double a[3], const double v[3]) { return linkFraction(a, v, sphereCentre, sphereRadius, all); });
    EXPECT_GT(e.count, 1000u);
    // Compares with the count and not with the size of the map, so a ghost node that was left out
    // or visited twice is noticed although its key exists already.
    EXPECT_EQ(dirCalls(log), e.count);
    expectSameLinks(e.links, linksOf(log), 1e-12);

    // node maps keyed by block ID
    size_t bcNodes = 0;
    // The key must lead back to a block of the grid, and each listed node must carry a record in
    // that block's array.
    for (const auto &entry : interactor->getBcNodeIndicesMap()) {
        SPtr<Block3D> block = grid->getBlock(entry.first);
        ASSERT_TRUE(block);
        for (const std::vector<int> &n : entry.second)
            EXPECT_TRUE(block->getKernel()->getBCProcessor()->getBCArray()->hasBC(n[0], n[1], n[2]));
        bcNodes += entry.second.size();
    }
    EXPECT_GT(bcNodes, 0u);
    // One entry per block, as the sphere reaches into all eight.
    EXPECT_EQ(interactor->getSolidNodeIndicesMap().size(), 8u);
}

TEST(Interactor, ClippedLinesSameDistances)
{
    auto sphere = std::make_shared<GbSphere3D>(sphereCentre[0], sphereCentre[1], sphereCentre[2], sphereRadius);
    std::map<LinkKey, double> links[2];
    // Each pass builds its own grid and log, so no records of the first method remain when the
    // second one runs.
    for (int method = 0; method < 2; method++) {
        SPtr<Grid3D> grid = makeInteractorGrid(2, 2, 2, 8, 0.125, true);
        std::vector<AdapterCall> log;
        // Method 0 hands over the sphere itself, method 1 the wrapper that leaves only clipping.
        // The explicit pointer type gives both branches of the conditional a common type.
        SPtr<GbObject3D> object = method == 0 ? SPtr<GbObject3D>(sphere) : std::make_shared<WithoutRaytracing>(sphere);
        auto interactor = std::make_shared<D3Q27Interactor>(object, grid, std::make_shared<RecordingAdapter>(0, &log),
                                                            Interactor3D::SOLID);
        setUpInteractor(grid, interactor);
        links[method] = linksOf(log);
    }
    // Without this, two empty maps would compare as equal.
    EXPECT_GT(links[0].size(), 1000u);
    expectSameLinks(links[0], links[1], 1e-10);
}

// the pipe: flow inside a cylinder along x1 that is longer than the domain [0, 4] x [0, 2] x [0, 2]
TEST(Interactor, InversePipeMantleAndDistances)
{
    SPtr<Grid3D> grid   = makeInteractorGrid(4, 2, 2, 8, 0.125, true);
    const double c[3]   = { 0.0, 1.01, 0.98 };
    const double radius = 0.77;
    // The ends at -1 and 5 lie beyond the ghost nodes at -0.0625 and 4.0625, so no link can reach
    // an end face and the mantle alone decides the distances.
    auto cylinder       = std::make_shared<GbCylinder3D>(-1.0, c[1], c[2], 5.0, c[1], c[2], radius);
    std::vector<AdapterCall> log;
    auto interactor = std::make_shared<D3Q27Interactor>(cylinder, grid, std::make_shared<RecordingAdapter>(0, &log),
                                                        Interactor3D::INVERSESOLID);
    setUpInteractor(grid, interactor);

    // Leaves x1 out of the quadratic, so c[0] has no effect and links along x1 alone yield -1.
    const bool radial[3] = { false, true, true };
    Expected e           = checkNodesAndCollectLinks(
                  grid,
                  [&](const double a[3]) {
            const double r2 = (a[1] - c[1]) * (a[1] - c[1]) + (a[2] - c[2]) * (a[2] - c[2]);
            // With the flow inside, a node exactly on the surface counts as solid; the test with a
            // solid sphere uses a strict comparison instead.
            return r2 >= radius * radius;
        },
                  [&](const double a[3], const double v[3]) { return linkFraction(a, v, c, radius, radial); });
    EXPECT_GT(e.count, 1000u);
    EXPECT_EQ(dirCalls(log), e.count);
    expectSameLinks(e.links, linksOf(log), 1e-12);
}

// flow inside a box whose six walls lie between the nodes: clipped lines, since a box traces rays
// only from outside; every node outside the box is solid, also those far from its walls
TEST(Interactor, InverseCuboidSixWallDistances)
{
    // blocks is the number per axis. Both cases cover the domain [0, 2]^3 with the same spacing,
    // as 2 * 8 * 0.125 = 1 * 16 * 0.125 = 2, so only the division into blocks and the box differ.
    struct Case {
        const char *name;
        int blocks;
        double lo[3], hi[3];
    };
    // a box across eight blocks, and one well inside a single block of 16^3 nodes
    const Case cases[] = { { "eight blocks", 2, { 0.3, 0.2, 0.33 }, { 1.7, 1.81, 1.66 } },
                           { "inside one block", 1, { 0.61, 0.52, 0.7 }, { 1.32, 1.41, 1.27 } } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SPtr<Grid3D> grid =
            c.blocks == 2 ? makeInteractorGrid(2, 2, 2, 8, 0.125, true) : makeInteractorGrid(1, 1, 1, 16, 0.125, true);
        const double *lo = c.lo, *hi = c.hi;
        auto box = std::make_shared<GbCuboid3D>(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
        std::vector<AdapterCall> log;
        auto interactor = std::make_shared<D3Q27Interactor>(box, grid, std::make_shared<RecordingAdapter>(0, &log),
                                                            Interactor3D::INVERSESOLID);
        setUpInteractor(grid, interactor);

        // Strictly inside: a node on a wall counts as outside and hence as solid.
        auto insideBox = [&](const double a[3]) {
            for (int k = 0; k < 3; k++)
                if (a[k] <= lo[k] || a[k] >= hi[k]) return false;
            return true;
        };
        Expected e = checkNodesAndCollectLinks(
            grid, [&](const double a[3]) { return !insideBox(a); },
            [&](const double a[3], const double v[3]) {
                if (!insideBox(a)) return -1.0;
                // Starts beyond the length of a link and drops to the nearest wall plane ahead of
                // the node. Example: from 0.3125 towards the wall at 0.3 with v = -0.125, t =
                // -0.0125 / -0.125 = 0.1. If t stays above 1 the link ends inside the box and has
                // no entry.
                double t = 2.0;
                for (int k = 0; k < 3; k++) {
                    if (v[k] > 0) t = std::min(t, (hi[k] - a[k]) / v[k]);
                    if (v[k] < 0) t = std::min(t, (lo[k] - a[k]) / v[k]);
                }
                return (t > 1e-11 && t <= 1.00000000001) ? t : -1.0;
            });
        EXPECT_GT(e.count, 100u);
        EXPECT_EQ(dirCalls(log), e.count);
        std::map<LinkKey, double> got = linksOf(log);
        expectSameLinks(e.links, got, 1e-10);
        // One slot for each direction from E to B, used as the index. A slot is set once a link in
        // that direction has been logged, so a box wall that was missed altogether is reported by
        // its direction.
        bool wall[6] = {};
        for (const auto &entry : got)
            if (std::get<3>(entry.first) <= B) wall[std::get<3>(entry.first)] = true;
        for (int d = E; d <= B; d++) EXPECT_TRUE(wall[d]) << "no distance towards wall " << d;
    }
}

// flow inside a sphere well inside its blocks: every node outside it is solid, the links from
// inside to its surface carry the analytic distances
TEST(Interactor, InverseSphereSolidOutside)
{
    SPtr<Grid3D> grid   = makeInteractorGrid(2, 2, 2, 8, 0.125, true);
    const double c[3]   = { 1.02, 0.97, 1.01 };
    const double radius = 0.61;
    auto sphere         = std::make_shared<GbSphere3D>(c[0], c[1], c[2], radius);
    std::vector<AdapterCall> log;
    auto interactor = std::make_shared<D3Q27Interactor>(sphere, grid, std::make_shared<RecordingAdapter>(0, &log),
                                                        Interactor3D::INVERSESOLID);
    setUpInteractor(grid, interactor);

    const bool all[3] = { true, true, true };
    Expected e        = checkNodesAndCollectLinks(
               grid,
               [&](const double a[3]) {
            double r2 = 0.0;
            for (int k = 0; k < 3; k++) r2 += (a[k] - c[k]) * (a[k] - c[k]);
            // As for the pipe, the surface itself belongs to the solid side.
            return r2 >= radius * radius;
        },
               [&](const double a[3], const double v[3]) { return linkFraction(a, v, c, radius, all); });
    EXPECT_GT(e.count, 100u);
    EXPECT_EQ(dirCalls(log), e.count);
    expectSameLinks(e.links, linksOf(log), 1e-10);
}

TEST(Interactor, AdapterOrderAtSetUpAndUpdate)
{
    SPtr<Grid3D> grid = makeInteractorGrid(2, 2, 2, 8, 0.125, true);
    auto sphere       = std::make_shared<GbSphere3D>(sphereCentre[0], sphereCentre[1], sphereCentre[2], sphereRadius);
    std::vector<AdapterCall> log;
    auto interactor = std::make_shared<D3Q27Interactor>(sphere, grid, std::make_shared<RecordingAdapter>(0, &log),
                                                        Interactor3D::SOLID);
    // Both adapters write to the same log, which is what makes their order relative to each other
    // testable. The second one is the time dependent one, and that is enough for the interactor to
    // report time dependence.
    interactor->addBCAdapter(std::make_shared<RecordingAdapter>(1, &log, true));
    setUpInteractor(grid, interactor);
    EXPECT_TRUE(interactor->isTimeDependent());

    ASSERT_GT(log.size(), 6u);
    EXPECT_EQ(log[0].what + std::to_string(log[0].adapter), "init0");
    EXPECT_EQ(log[1].what + std::to_string(log[1].adapter), "init1");
    // After the two init calls the log is read in pairs. Set-up goes through the adapters from the
    // last added to the first, so adapter 0 writes to a record after adapter 1 and its values
    // stay.
    for (size_t k = 2; k < log.size(); k += 2) {
        // Stops at an entry without a partner before log[k + 1] is read.
        ASSERT_LT(k + 1, log.size());
        EXPECT_EQ(log[k].what, log[k + 1].what);
        EXPECT_EQ(log[k].adapter, 1) << k;
        EXPECT_EQ(log[k + 1].adapter, 0) << k;
        EXPECT_EQ(log[k].dir, log[k + 1].dir);
        EXPECT_EQ(log[k].time, 0.0);
    }

    // Drops the set-up calls, so the indices below count from the first call of the update.
    log.clear();
    interactor->updateInteractor(3.0);
    ASSERT_GT(log.size(), 4u);
    EXPECT_EQ(log[0].what + std::to_string(log[0].adapter), "update0");
    EXPECT_EQ(log[1].what + std::to_string(log[1].adapter), "update1");
    // The update runs in the order of adding, the reverse of set-up. It makes no "dir" calls: the
    // links found at set-up are kept, and the adapters get only "bc" with the new time.
    for (size_t k = 2; k < log.size(); k += 2) {
        EXPECT_EQ(log[k].what, "bc");
        EXPECT_EQ(log[k].adapter, 0);
        EXPECT_EQ(log[k + 1].adapter, 1);
        EXPECT_EQ(log[k].time, 3.0);
    }
}

TEST(Interactor, InactiveBlockAndEmptyAdapterList)
{
    SPtr<Grid3D> grid   = makeInteractorGrid(1, 1, 1, 8, 0.125, true);
    auto sphere         = std::make_shared<GbSphere3D>(0.5, 0.5, 0.5, 0.3);
    auto interactor     = std::make_shared<D3Q27Interactor>(sphere, grid, Interactor3D::SOLID);
    SPtr<Block3D> block = grid->getBlock(0, 0, 0, 0);
    block->setActive(false);
    // An inactive block is refused and leaves no entry in the node map.
    EXPECT_FALSE(interactor->setDifferencesToGbObject3D(block));
    EXPECT_TRUE(interactor->getBcNodeIndicesMap().empty());
    block->setActive(true);
    // no adapter: nodes are still classified and records created
    EXPECT_TRUE(interactor->setDifferencesToGbObject3D(block));
    SPtr<BCArray3D> bca = block->getKernel()->getBCProcessor()->getBCArray();
    EXPECT_GT(bca->getNumberOfSolidEntries(), 0u);
    // Dereferencing begin() needs at least one boundary node; the sphere around the middle of the
    // block provides them.
    const std::vector<int> &n   = *interactor->getBcNodeIndicesMap()[block->getGlobalID()].begin();
    SPtr<BoundaryConditions> bc = bca->getBC(n[0], n[1], n[2]);
    ASSERT_TRUE(bc);
    // 255 and, below, -999 are what a record holds while no adapter has written to it, so they
    // show that the record was created but not filled.
    EXPECT_EQ(bc->getBcAlgorithmType(), 255);
    for (int d = 0; d < 26; d++) EXPECT_EQ(bc->getQ(d), -999.0f);
    // undefined nodes are never classified
    bca->setUndefined(4, 4, 4);
    // Node (4, 4, 4) lies at 0.4375 on each axis, inside the sphere, so this second pass would
    // mark it solid if it did not pass over undefined nodes.
    interactor->setDifferencesToGbObject3D(block);
    EXPECT_TRUE(bca->isUndefined(4, 4, 4));
}

//////////////////////////////////////////////////////////////////////////
// validation output
namespace
{
// Puts one boundary record into a grid by hand, so the output tests have known distances without a
// set-up run. The members are initialised in the order of their declaration, which matters: the
// block comes from the grid, and the interactor takes the grid as well.
struct OneNode {
    SPtr<Grid3D> grid                = makeInteractorGrid(1, 1, 1, 4, 0.5, true);
    SPtr<Block3D> block              = grid->getBlock(0, 0, 0, 0);
    SPtr<D3Q27Interactor> interactor = std::make_shared<D3Q27Interactor>(
        std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 1.0, 1.0, 1.0), grid, Interactor3D::SOLID);
    OneNode()
    {
        // node (1, 2, 3) at (0.25, 0.75, 1.25): wall 0.5 dx towards E and 0.25 of the NE link
        auto bc = std::make_shared<BoundaryConditions>();
        bc->setNoSlipBoundaryFlag(W);
        bc->setQ(0.5f, E);
        bc->setNoSlipBoundaryFlag(SW);
        bc->setQ(0.25f, NE);
        block->getKernel()->getBCProcessor()->getBCArray()->setBC(1, 2, 3, bc);
        // The block list and the node map have to be filled together, because the output looks up
        // the nodes of each listed block in the map.
        interactor->getBcBlocks().push_back(block);
        interactor->getBcNodeIndicesMap()[block->getGlobalID()].insert(std::vector<int>{ 1, 2, 3 });
    }
};

// A file that can't be opened gives an empty string, so it shows up as a failed comparison in the
// caller.
std::string readFile(const std::string &name)
{
    std::ifstream in(name.c_str());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
} // namespace

TEST(Interactor, ValidationFileOfOneNode)
{
    UbSystem::makeDirectory("interactor_out");
    OneNode fx;
    fx.interactor->writeValidationAVSFile("interactor_out/one.inp");
    // Four points and two lines, numbered from 1, where each line has its own copy of the node as
    // its start. The E link ends at 0.25 + 0.5 * 0.5 = 0.5. The NE link ends at 0.25 + 0.25 * 0.5
    // = 0.375 and 0.75 + 0.125 = 0.875.
    EXPECT_EQ(readFile("interactor_out/one.inp"), "# UCD-File created by D3Q27Interactor\n"
                                                  "4 2 0 0 0 \n"
                                                  "1 0.25 0.75 1.25 \n"
                                                  "2 0.5 0.75 1.25 \n"
                                                  "3 0.25 0.75 1.25 \n"
                                                  "4 0.375 0.875 1.25 \n"
                                                  "1 2 line 1 2 \n"
                                                  "2 2 line 3 4 \n");

    // the AVS reader of VTK sees two line cells on four points
    FILE *pipe = popen("/usr/bin/python3 -c \"import vtk; r = vtk.vtkAVSucdReader(); "
                       "r.SetFileName('interactor_out/one.inp'); r.Update(); o = r.GetOutput(); "
                       "print(o.GetNumberOfPoints(), o.GetNumberOfCells(), o.GetCell(1).GetCellType(), "
                       "o.GetPoint(3))\"",
                       "r");
    // Covers only a failure to start the pipe. If the interpreter or the module is absent, the
    // output is empty and the comparison below fails.
    ASSERT_TRUE(pipe);
    char buffer[256] = {};
    const size_t n   = fread(buffer, 1, sizeof(buffer) - 1, pipe);
    pclose(pipe);
    // Cell type 3 is VTK's line. GetPoint counts from 0, so index 3 is the point that the file
    // numbers 4.
    EXPECT_EQ(std::string(buffer, n), "4 2 3 (0.375, 0.875, 1.25)\n");

    std::vector<UbTupleFloat3> nodes;
    std::vector<UbTupleInt2> lines;
    fx.interactor->addQsLineSet(nodes, lines);
    // The second call must append. Each call adds the node once, its two end points and two lines
    // that share the start, so the second set has nodes 3 to 5 and lines (3, 4) and (3, 5).
    fx.interactor->addQsLineSet(nodes, lines);
    ASSERT_EQ(nodes.size(), 6u);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(val<1>(lines[2]), 3);
    EXPECT_EQ(val<2>(lines[3]), 5);
    EXPECT_FLOAT_EQ(val<1>(nodes[5]), 0.375f);
    EXPECT_FLOAT_EQ(val<2>(nodes[5]), 0.875f);
}

TEST(Interactor, ValidationFileFailures)
{
    UbSystem::makeDirectory("interactor_out");
    SPtr<Grid3D> grid = makeInteractorGrid(1, 1, 1, 4, 0.5, true);
    D3Q27Interactor empty(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 1.0, 1.0, 1.0), grid, Interactor3D::SOLID);
    empty.writeValidationAVSFile("interactor_out/empty.inp");
    // No boundary blocks is a valid case: the file then holds its header and zero counts.
    EXPECT_EQ(readFile("interactor_out/empty.inp"), "# UCD-File created by D3Q27Interactor\n0 0 0 0 0 \n");

    try {
        empty.writeValidationAVSFile("interactor_out/no/such/dir/x.inp");
        // Reached only if no exception was thrown.
        ADD_FAILURE();
    } catch (const UbException &e) {
        EXPECT_NE(std::string(e.what()).find("couldn't open file interactor_out/no/such/dir/x.inp"), std::string::npos);
    }
    // a full disk
    std::filesystem::remove("interactor_out/full.inp");
    // Opening /dev/full succeeds but writing to it fails with "no space left", so this reaches the
    // write error and not the open error above. A link left by an earlier run has to be removed
    // first, because create_symlink throws if the name exists.
    std::filesystem::create_symlink("/dev/full", "interactor_out/full.inp");
    try {
        empty.writeValidationAVSFile("interactor_out/full.inp");
        ADD_FAILURE();
    } catch (const UbException &e) {
        EXPECT_NE(std::string(e.what()).find("couldn't write file interactor_out/full.inp"), std::string::npos);
    }

    // Creates a listed block without a node map entry, which must throw. This comes last because
    // the file checks above need an interactor without blocks.
    empty.getBcBlocks().push_back(grid->getBlock(0, 0, 0, 0));
    try {
        empty.getQsLineSet();
        ADD_FAILURE();
    } catch (const UbException &e) {
        EXPECT_NE(std::string(e.what()).find("block nicht in indizes map!!!"), std::string::npos);
    }
}

TEST(Interactor, DistanceNearOneSnapsToOne)
{
    // nodes at x1 = -0.0625 + i 0.125; the wall lies a hair short of one spacing past node i = 4
    SPtr<Grid3D> grid = makeInteractorGrid(1, 1, 1, 8, 0.125, true);
    const double node = -0.0625 + 4 * 0.125;
    // The fraction is 1 - 5e-12, which lies inside the band of 1e-11 around 1, so the distance
    // must come out as exactly 1.0 and is compared without a tolerance.
    const double wall = node + 0.125 * (1.0 - 5e-12);
    std::vector<AdapterCall> log;
    auto interactor =
        std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(wall, -1.0, -1.0, 5.0, 5.0, 5.0), grid,
                                          std::make_shared<RecordingAdapter>(0, &log), Interactor3D::SOLID);
    setUpInteractor(grid, interactor);
    std::map<LinkKey, double> links = linksOf(log);
    // The position is a sum of binary fractions and hence exact, so it can serve as a key.
    auto it                         = links.find(LinkKey(node, 0.0625 + 2 * 0.125, 0.0625 + 2 * 0.125, E));
    ASSERT_NE(it, links.end());
    EXPECT_EQ(it->second, 1.0);
    // the node next to the wall is solid, the node before it sees the wall beyond one link: no entry
    EXPECT_EQ(links.count(LinkKey(node - 0.125, 0.0625 + 2 * 0.125, 0.0625 + 2 * 0.125, E)), 0u);
}

//////////////////////////////////////////////////////////////////////////
// two objects cutting the same links
namespace
{
//! (the wall along x1 set up before the one along x2, the walls by ray tracing)
class SharedLinks : public ::testing::TestWithParam<std::tuple<bool, bool>>
{};
} // namespace

// Node (3, 3, 4) at (2.5, 2.5, 3.5) between a no-slip wall at x1 = 2.8 and a density boundary at
// x2 = 3.1: the links with c1 = 1 and c2 = 1 cut both, the no-slip wall at 0.3 of the link, the
// density boundary at 0.6. The nearer wall holds them in the record, alone, whatever the order of
// set-up; each object owns only the links it holds.
TEST_P(SharedLinks, NearerWins)
{
    const bool noSlipFirst = std::get<0>(GetParam()), raytracing = std::get<1>(GetParam());
    SPtr<Grid3D> grid = makeInteractorGrid(1, 1, 1, 8, 1.0, true);
    // Only builds the interactor. The set-up is left to the branches below, since its order is
    // what the parameter varies.
    auto wall         = [&](SPtr<GbObject3D> box, SPtr<BCAdapter> adapter) {
        if (!raytracing) box = std::make_shared<WithoutRaytracing>(box);
        return std::make_shared<D3Q27Interactor>(box, grid, adapter, Interactor3D::SOLID);
    };
    auto noSlip =
        wall(std::make_shared<GbCuboid3D>(2.8, -5.0, -5.0, 20.0, 20.0, 20.0), std::make_shared<NoSlipBCAdapter>());
    auto density = wall(std::make_shared<GbCuboid3D>(-5.0, 3.1, -5.0, 20.0, 20.0, 20.0),
                        std::make_shared<DensityBCAdapter>(0.0, 0.0, 1e9));
    if (noSlipFirst) {
        setUpInteractor(grid, noSlip);
        setUpInteractor(grid, density);
    } else {
        setUpInteractor(grid, density);
        setUpInteractor(grid, noSlip);
    }

    SPtr<Block3D> block         = grid->getBlock(0, 0, 0, 0);
    SPtr<BoundaryConditions> bc = block->getKernel()->getBCProcessor()->getBCArray()->getBC(3, 3, 4);
    ASSERT_TRUE(bc);
    const std::vector<int> node{ 3, 3, 4 };
    // The result is a bit mask in which bit d stands for direction d.
    const unsigned noSlipLinks  = BcNodeLinksCursor(*noSlip, block->getGlobalID()).links(node, *bc);
    const unsigned densityLinks = BcNodeLinksCursor(*density, block->getGlobalID()).links(node, *bc);
    for (int d = FSTARTDIR; d <= FENDDIR; d++) {
        const int inv = INVDIR[d];
        // Both names are joined if both flags are set, so a link held by two walls gives
        // "noslipdensity" and fails the comparison.
        std::string kind;
        if (bc->hasNoSlipBoundaryFlag(inv)) kind += "noslip";
        if (bc->hasDensityBoundaryFlag(inv)) kind += "density";
        const bool x1Wall = DX1[d] == 1, x2Wall = DX2[d] == 1;
        EXPECT_EQ(kind, x1Wall ? "noslip" : (x2Wall ? "density" : "")) << "direction " << d;
        if (x1Wall || x2Wall) {
            // With a spacing of 1 along each axis the fractions are 2.8 - 2.5 = 0.3 and 3.1 - 2.5
            // = 0.6. A diagonal link that cuts both walls must keep 0.3, also when the density
            // boundary is set up last.
            EXPECT_FLOAT_EQ(bc->getQ(d), x1Wall ? 0.3f : 0.6f) << "direction " << d;
        }
        EXPECT_EQ((noSlipLinks >> d) & 1u, x1Wall ? 1u : 0u) << "direction " << d;
        // The density boundary owns a link only if the link has no part towards the nearer wall,
        // so no direction is owned twice.
        EXPECT_EQ((densityLinks >> d) & 1u, x2Wall && !x1Wall ? 1u : 0u) << "direction " << d;
    }
}

// Two booleans give four runs. The names, such as NearFirstRays, have to be unique and free of
// special characters for GoogleTest.
INSTANTIATE_TEST_SUITE_P(Wall, SharedLinks, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>> &p) {
                             return std::string(std::get<0>(p.param) ? "NearFirst" : "NearLast") +
                                    (std::get<1>(p.param) ? "Rays" : "Clipped");
                         });
