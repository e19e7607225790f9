#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "Interactors/D3Q27Interactor.h"
#include "Interactors/D3Q27TriFaceMeshInteractor.h"
#include "Visitors/SetBcBlocksBlockVisitor.h"
#include "Visitors/SetSolidBlocksBlockVisitor.h"
#include "TriFaceMeshTestUtils.h"

using namespace D3Q27System;

namespace
{
//! a directory of the running test's own, as ctest may run the cases at the same time
std::string testDir()
{
    return std::string("TriFaceMeshInteractorTest/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

SPtr<BCAdapter> noSlip()
{
    auto adapter = std::make_shared<NoSlipBCAdapter>();
    adapter->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
    return adapter;
}

SPtr<D3Q27TriFaceMeshInteractor> meshInteractor(SPtr<GbTriFaceMesh3D> mesh, SPtr<Grid3D> grid,
                                                int type = Interactor3D::SOLID)
{
    auto interactor = std::make_shared<D3Q27TriFaceMeshInteractor>(mesh, grid, noSlip(), type);
    for (const SPtr<Block3D> &block : localBlocks(grid)) interactor->getBcBlocks().push_back(block); // all of them
    return interactor;
}

//! the analytic object: solid test and the fraction q of the link a + t v that enters it (-1: none)
struct Analytic {
    std::function<bool(const Vec3 &)> solid;
    std::function<double(const Vec3 &, const Vec3 &)> fraction;
};

Analytic analyticBox(const Vec3 lo, const Vec3 hi)
{
    Analytic a;
    a.solid = [=](const Vec3 &p) {
        for (int k = 0; k < 3; k++)
            if (p[k] <= lo[k] || p[k] >= hi[k]) return false;
        return true;
    };
    a.fraction = [=](const Vec3 &p, const Vec3 &v) {
        double tin = -1e300, tout = 1e300;
        for (int k = 0; k < 3; k++) {
            if (v[k] == 0.0) {
                if (p[k] <= lo[k] || p[k] >= hi[k]) return -1.0;
                continue;
            }
            double t1 = (lo[k] - p[k]) / v[k], t2 = (hi[k] - p[k]) / v[k];
            if (t1 > t2) std::swap(t1, t2);
            tin  = std::max(tin, t1);
            tout = std::min(tout, t2);
        }
        if (tin >= tout || tin <= 1e-11 || tin > 1.00000000001) return -1.0;
        return tin >= 0.99999999999 ? 1.0 : tin;
    };
    return a;
}

Analytic analyticSphere(const Vec3 c, double r)
{
    Analytic a;
    a.solid = [=](const Vec3 &p) {
        double d2 = 0;
        for (int k = 0; k < 3; k++) d2 += (p[k] - c[k]) * (p[k] - c[k]);
        return d2 < r * r;
    };
    a.fraction = [=](const Vec3 &p, const Vec3 &v) {
        double A = 0, B = 0, C = -r * r;
        for (int k = 0; k < 3; k++) {
            A += v[k] * v[k];
            B += 2.0 * v[k] * (p[k] - c[k]);
            C += (p[k] - c[k]) * (p[k] - c[k]);
        }
        const double disc = B * B - 4 * A * C;
        if (disc <= 0.0) return -1.0;
        const double t = (-B - std::sqrt(disc)) / (2 * A);
        if (t <= 1e-11 || t > 1.00000000001) return -1.0;
        return t >= 0.99999999999 ? 1.0 : t;
    };
    return a;
}

Vec3 nodePosition(SPtr<Grid3D> grid, const NodeKey &k)
{
    SPtr<Block3D> b = grid->getBlock(std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k));
    Vector3D p      = grid->getNodeCoordinates(b, std::get<4>(k), std::get<5>(k), std::get<6>(k));
    return Vec3{ p[0], p[1], p[2] };
}

Vec3 link(SPtr<Grid3D> grid, int d)
{
    const double dx = grid->getDeltaX(0);
    return Vec3{ DX1[d] * dx, DX2[d] * dx, DX3[d] * dx };
}

//! whether the link of a node ends inside the block's node array
bool innerLink(const SPtr<BCArray3D> &bca, int x1, int x2, int x3, int d)
{
    return bca->validIndices((size_t)(x1 + DX1[d]), (size_t)(x2 + DX2[d]), (size_t)(x3 + DX3[d]));
}

//! visit(node array, x1, x2, x3, key) for every node of every local block, ghost layers included
template <class Visit>
void forEachNode(SPtr<Grid3D> grid, Visit &&visit)
{
    for (const SPtr<Block3D> &block : localBlocks(grid)) {
        SPtr<BCArray3D> bca = bcArrayOf(block);
        for (int x3 = 0; x3 < (int)bca->getNX3(); x3++)
            for (int x2 = 0; x2 < (int)bca->getNX2(); x2++)
                for (int x1 = 0; x1 < (int)bca->getNX1(); x1++)
                    visit(*bca, x1, x2, x3,
                          NodeKey(block->getX1(), block->getX2(), block->getX3(), block->getLevel(), x1, x2, x3));
    }
}

//! every node of every block against the analytic box: solid nodes equal, and a wall distance exactly on
//! the links that enter the box, equal to the analytic fraction (with innerOnly, of the links that end
//! inside the node array; the others are left open)
void expectExactBox(SPtr<Grid3D> grid, const Analytic &box, size_t &links, bool innerOnly)
{
    std::map<NodeKey, NodeState> s = snapshot(grid);
    links                          = 0;
    for (const SPtr<Block3D> &block : localBlocks(grid)) {
        SPtr<BCArray3D> bca = bcArrayOf(block);
        for (int x3 = 0; x3 < (int)bca->getNX3(); x3++)
            for (int x2 = 0; x2 < (int)bca->getNX2(); x2++)
                for (int x1 = 0; x1 < (int)bca->getNX1(); x1++) {
                    const NodeKey key(block->getX1(), block->getX2(), block->getX3(), block->getLevel(), x1, x2, x3);
                    const Vec3 p        = nodePosition(grid, key);
                    const bool solid    = box.solid(p);
                    auto it             = s.find(key);
                    const bool gotSolid = it != s.end() && it->second.solid;
                    ASSERT_EQ(gotSolid, solid) << p[0] << " " << p[1] << " " << p[2];
                    if (solid) continue;
                    bool anyLink = false;
                    for (int d = 0; d < 26; d++) {
                        if (innerOnly && !innerLink(bca, x1, x2, x3, d)) continue;
                        const double q  = box.fraction(p, link(grid, d));
                        const float got = it == s.end() ? -1.0f : it->second.q[d];
                        if (q < 0.0) {
                            EXPECT_EQ(got, -1.0f)
                                << "no crossing at " << p[0] << " " << p[1] << " " << p[2] << " dir " << d;
                            continue;
                        }
                        anyLink = true;
                        links++;
                        EXPECT_NEAR(got, q, 1e-6) << p[0] << " " << p[1] << " " << p[2] << " dir " << d;
                    }
                    if (anyLink || !innerOnly) {
                        EXPECT_EQ(bca->hasBC(x1, x2, x3), anyLink);
                    }
                    if (anyLink) {
                        EXPECT_EQ(bca->getBC(x1, x2, x3)->getBcAlgorithmType(), NoSlipBCAlgorithm().getType());
                    }
                }
    }
}

// cube with float-exact faces between the nodes (node coordinates are odd multiples of 1/16); the faces'
// offsets from the node layers differ between the axes, so no link just touches an edge or a corner
const Vec3 cubeLo{ 0.4375 + 13.0 / 1024, 0.5625 + 41.0 / 1024, 0.5625 + 71.0 / 1024 };
const Vec3 cubeHi{ 1.3125 + 29.0 / 1024, 1.3125 + 53.0 / 1024, 1.4375 + 93.0 / 1024 };

const Vec3 sphereCentre{ 1.03, 0.97, 1.01 };
const double sphereRadius = 0.61;

std::vector<Tri> sphereMesh() { return icosphereTriangles(sphereCentre, sphereRadius, 3); }

//! largest radial gap between the icosphere and the sphere: the sphere radius minus the smallest
//! distance of a face plane from the centre (the faces' chord error)
double chordError(const std::vector<Tri> &tris)
{
    double dmin = 1e300;
    for (const Tri &t : tris) {
        const Vec3 e1{ t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2] };
        const Vec3 e2{ t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2] };
        Vec3 n{ e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0] };
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        double d       = 0;
        for (int k = 0; k < 3; k++) d += n[k] / l * (t[0][k] - sphereCentre[k]);
        EXPECT_GT(d, 0.0) << "fixture: faces must point outwards";
        dmin = std::min(dmin, d);
    }
    return sphereRadius - dmin;
}

double radiusOf(const Vec3 &p)
{
    double d2 = 0;
    for (int k = 0; k < 3; k++) d2 += (p[k] - sphereCentre[k]) * (p[k] - sphereCentre[k]);
    return std::sqrt(d2);
}
} // namespace

//////////////////////////////////////////////////////////////////////////
TEST(MeshInteractor, CubeMeshAnalyticNodes)
{
    SPtr<GbTriFaceMesh3D> mesh = meshFromStl(testDir(), "cube", cubeTriangles(cubeLo, cubeHi));
    ASSERT_EQ(mesh->getTriangles()->size(), 12u);
    const Analytic box = analyticBox(cubeLo, cubeHi);

    for (int variant = 0; variant < 2; variant++) {
        SCOPED_TRACE(variant == 0 ? "initInteractor" : "initInteractor2");
        SPtr<Grid3D> grid = makeMeshGrid(2, 8, 0.125);
        setKernels(grid);
        auto interactor = meshInteractor(mesh, grid);
        if (variant == 0)
            interactor->initInteractor(0.0);
        else
            interactor->initInteractor2(0.0);
        // the combined pass searches 1.2 spacings around a triangle: links leaving the node array may be missed
        size_t links = 0;
        expectExactBox(grid, box, links, variant == 1);
        EXPECT_GT(links, 1000u);

        // the node maps list exactly the nodes with records and the solid nodes
        size_t bcNodes = 0, solidNodes = 0;
        for (const auto &entry : interactor->getBcNodeIndicesMap()) {
            SPtr<BCArray3D> bca = bcArrayOf(grid->getBlock(entry.first));
            for (const std::vector<int> &n : entry.second) EXPECT_TRUE(bca->hasBC(n[0], n[1], n[2]));
            bcNodes += entry.second.size();
        }
        for (const auto &entry : interactor->getSolidNodeIndicesMap()) solidNodes += entry.second.size();
        size_t withBC = 0, solid = 0;
        for (const auto &n : snapshot(grid)) (n.second.solid ? solid : withBC)++;
        EXPECT_EQ(bcNodes, withBC);
        EXPECT_EQ(solidNodes, solid);
    }
}

TEST(MeshInteractor, SphereWithinChordError)
{
    const std::vector<Tri> tris = sphereMesh();
    const double delta          = chordError(tris);
    const double dx             = 0.125;
    // 1280 faces: the radial gap is well below a node spacing
    ASSERT_LT(delta, 0.05 * dx);
    SPtr<GbTriFaceMesh3D> mesh = meshFromStl(testDir(), "sphere", tris);
    const Analytic sphere      = analyticSphere(sphereCentre, sphereRadius);
    const double eps           = 1e-6; // single-precision vertices and q values

    SPtr<Grid3D> grid = makeMeshGrid(2, 8, dx);
    setKernels(grid);
    meshInteractor(mesh, grid)->initInteractor(0.0);
    std::map<NodeKey, NodeState> s = snapshot(grid);

    size_t solidNodes = 0, compared = 0, analyticLinks = 0, missed = 0;
    for (const SPtr<Block3D> &block : localBlocks(grid)) {
        SPtr<BCArray3D> bca = bcArrayOf(block);
        for (int x3 = 0; x3 < (int)bca->getNX3(); x3++)
            for (int x2 = 0; x2 < (int)bca->getNX2(); x2++)
                for (int x1 = 0; x1 < (int)bca->getNX1(); x1++) {
                    const NodeKey key(block->getX1(), block->getX2(), block->getX3(), block->getLevel(), x1, x2, x3);
                    const Vec3 p        = nodePosition(grid, key);
                    auto it             = s.find(key);
                    const bool gotSolid = it != s.end() && it->second.solid;
                    solidNodes += gotSolid ? 1 : 0;
                    // the mesh lies between the radii R - delta and R
                    if (gotSolid != sphere.solid(p)) {
                        EXPECT_GE(radiusOf(p), sphereRadius - delta - eps);
                        EXPECT_LE(radiusOf(p), sphereRadius + eps);
                    }
                    if (gotSolid) continue;
                    for (int d = 0; d < 26; d++) {
                        const Vec3 v    = link(grid, d);
                        const double l  = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                        const float qm  = it == s.end() ? -1.0f : it->second.q[d];
                        const double qa = sphere.fraction(p, v);
                        if (qm >= 0.0f) {
                            // the wall point lies on the mesh
                            const Vec3 w{ p[0] + qm * v[0], p[1] + qm * v[1], p[2] + qm * v[2] };
                            EXPECT_GE(radiusOf(w), sphereRadius - delta - eps) << "dir " << d;
                            EXPECT_LE(radiusOf(w), sphereRadius + eps) << "dir " << d;
                            // the mesh lies inside the sphere: from outside, the link enters the sphere too
                            if (!sphere.solid(p)) {
                                EXPECT_GE(qa, 0.0) << "dir " << d;
                            }
                        }
                        if (qa < 0.0) continue;
                        analyticLinks++;
                        if (qm < 0.0f) {
                            // a link that enters the sphere but not the mesh stays outside R - delta
                            missed++;
                            const Vec3 e{ p[0] + v[0], p[1] + v[1], p[2] + v[2] };
                            EXPECT_GE(radiusOf(e), sphereRadius - delta - eps) << "dir " << d;
                            continue;
                        }
                        // along the link the gap delta widens by 1 / cos of the angle to the normal
                        const Vec3 w{ p[0] + qa * v[0], p[1] + qa * v[1], p[2] + qa * v[2] };
                        double cosA = 0;
                        for (int k = 0; k < 3; k++) cosA -= v[k] / l * (w[k] - sphereCentre[k]) / sphereRadius;
                        if (cosA < 0.5) continue;
                        compared++;
                        EXPECT_NEAR(qm, qa, 1.2 * delta / (cosA * l) + eps) << "dir " << d;
                    }
                }
    }
    EXPECT_GT(solidNodes, 500u);
    EXPECT_GT(compared, 1000u);
    EXPECT_LT(missed, analyticLinks / 50);
}

TEST(MeshInteractor, CombinedInitEqualsPointTests)
{
    // 4^3 blocks of 4 nodes; the eight central blocks lie wholly inside the sphere
    const Vec3 c{ 1.0, 1.0, 1.0 };
    SPtr<GbTriFaceMesh3D> mesh = meshFromStl(testDir(), "bigsphere", icosphereTriangles(c, 0.99, 3));

    SPtr<Grid3D> gridA = makeMeshGrid(4, 4, 0.125);
    setKernels(gridA);
    meshInteractor(mesh, gridA)->initInteractor(0.0);

    SPtr<Grid3D> gridB = makeMeshGrid(4, 4, 0.125);
    setKernels(gridB);
    auto b = meshInteractor(mesh, gridB);
    b->initInteractor2(0.0);

    // the same solid nodes everywhere; the same q on every link that ends inside the node array, and
    // on the others the combined pass (1.2 spacings of search margin) finds no q the other one misses
    // the two passes take the plane from the stored normal or from the vertices, with n . v in single
    // precision: a rounding of 1e-7 grows by 1 / (cos * link length) on grazing links
    const double qTolerance         = 2e-4;
    std::map<NodeKey, NodeState> sa = snapshot(gridA), sb = snapshot(gridB);
    for (const auto &entry : sb) {
        const NodeKey &k = entry.first;
        EXPECT_TRUE(sa.count(k)) << std::get<0>(k) << std::get<1>(k) << std::get<2>(k) << " node " << std::get<4>(k)
                                 << " " << std::get<5>(k) << " " << std::get<6>(k) << " solid " << entry.second.solid
                                 << " q0 " << entry.second.q[0];
    }
    size_t solid = 0, compared = 0;
    for (const auto &entry : sa) {
        NodeState other;
        other.q.fill(-1.0f);
        auto it = sb.find(entry.first);
        if (it != sb.end()) other = it->second;
        ASSERT_EQ(other.solid, entry.second.solid);
        solid += entry.second.solid ? 1 : 0;
        SPtr<BCArray3D> bca = bcArrayOf(gridA->getBlock(std::get<0>(entry.first), std::get<1>(entry.first),
                                                        std::get<2>(entry.first), std::get<3>(entry.first)));
        for (int d = 0; d < 26; d++) {
            const int x1 = std::get<4>(entry.first), x2 = std::get<5>(entry.first), x3 = std::get<6>(entry.first);
            if (innerLink(bca, x1, x2, x3, d)) {
                EXPECT_NEAR(other.q[d], entry.second.q[d], qTolerance);
                compared += entry.second.q[d] >= 0.0f ? 1 : 0;
            } else if (other.q[d] >= 0.0f) {
                EXPECT_NEAR(other.q[d], entry.second.q[d], qTolerance);
            }
        }
    }
    EXPECT_GT(compared, 3000u);
    EXPECT_GT(solid, 8u * 216u);
    // the flood-fill blocks are the boundary blocks, the central ones are not among them
    EXPECT_EQ(b->getBcBlocks().size(), 56u);
}

TEST(MeshInteractor, StoredDistancesReplayed)
{
    SPtr<GbTriFaceMesh3D> mesh = meshFromStl(testDir(), "sphere", sphereMesh());
    SPtr<Grid3D> grid          = makeMeshGrid(2, 8, 0.125);
    setKernels(grid);
    auto interactor = meshInteractor(mesh, grid);
    interactor->setKeepStoredQs(true);
    interactor->initInteractor(0.0);
    std::map<NodeKey, NodeState> first = snapshot(grid);
    ASSERT_FALSE(interactor->getStoredQsMap().empty());
    for (const auto &block : interactor->getStoredQsMap())
        for (const auto &node : block.second) EXPECT_EQ(node.second.size(), 29u);

    setKernels(grid); // fresh node arrays, every node fluid
    EXPECT_TRUE(snapshot(grid).empty());
    interactor->setQs(0.0);
    EXPECT_EQ(snapshot(grid), first);
}

TEST(MeshInteractor, PlaneOnNodeLayerGivesOne)
{
    // one triangle covering the plane x1 = 9/16 (a node layer), normal towards -x1
    auto nodes = new std::vector<GbTriFaceMesh3D::Vertex>{ { 0.5625f, -1.0f, -1.0f },
                                                           { 0.5625f, -1.0f, 9.0f },
                                                           { 0.5625f, 9.0f, -1.0f } };
    auto tris  = new std::vector<GbTriFaceMesh3D::TriFace>{ { 0, 1, 2 } };
    auto plane = std::make_shared<GbTriFaceMesh3D>("plane", nodes, tris);
    ASSERT_FLOAT_EQ((*plane->getTriangles())[0].nx, -1.0f);

    for (bool positiveSideOnly : { true, false }) {
        SCOPED_TRACE(positiveSideOnly ? "positive side only" : "both sides");
        SPtr<Grid3D> grid = makeMeshGrid(2, 8, 0.125);
        setKernels(grid);
        auto interactor = meshInteractor(plane, grid);
        interactor->setPositiveSideOnly(positiveSideOnly);
        interactor->setQs(0.0);

        // the layer before the plane reaches it after one link in every direction with a +x1 part; the
        // nodes on the plane get none; behind it, the distance along the link counts as well
        size_t nodesWithQ = 0;
        for (const auto &n : snapshot(grid)) {
            const Vec3 p = nodePosition(grid, n.first);
            ASSERT_FALSE(n.second.solid);
            const bool expected = p[0] == 0.4375 || (!positiveSideOnly && p[0] == 0.6875);
            EXPECT_TRUE(expected) << p[0];
            for (int d = 0; d < 26; d++) EXPECT_EQ(n.second.q[d], DX1[d] == 1 ? 1.0f : -1.0f) << "dir " << d;
            nodesWithQ++;
        }
        // each layer: 10 x 10 nodes in each of the four blocks of x1 index 0
        EXPECT_EQ(nodesWithQ, (positiveSideOnly ? 1u : 2u) * 4u * 100u);
    }
}

TEST(MeshInteractor, CombinedInitSwitches)
{
    SPtr<GbTriFaceMesh3D> mesh = meshFromStl(testDir(), "cube", cubeTriangles(cubeLo, cubeHi));
    SPtr<Grid3D> grid          = makeMeshGrid(2, 8, 0.125);
    setKernels(grid);
    auto interactor = meshInteractor(mesh, grid);
    interactor->setKeepStoredQs(true);
    interactor->initInteractor2(0.0);
    std::map<NodeKey, NodeState> first = snapshot(grid);
    EXPECT_EQ(interactor->getBcBlocks().size(), 8u);

    // a second call replays the stored distances and solid nodes onto fresh blocks
    setKernels(grid);
    interactor->initInteractor2(0.0);
    EXPECT_EQ(snapshot(grid), first);

    // without the solid phase no node becomes solid and no block is recorded; a node that was solid
    // before the call stays solid although a link of it crosses the surface
    SPtr<Grid3D> g = makeMeshGrid(2, 8, 0.125);
    setKernels(g);
    auto qsOnly = meshInteractor(mesh, g);
    qsOnly->setRunSolidPhase(false);
    qsOnly->initInteractor2(0.0);
    EXPECT_TRUE(qsOnly->getBcBlocks().empty());
    size_t withQ = 0;
    for (const auto &n : snapshot(g)) {
        EXPECT_FALSE(n.second.solid);
        withQ++;
    }
    size_t expectedWithQ = 0;
    for (const auto &n : first) expectedWithQ += n.second.solid ? 0 : 1;
    EXPECT_EQ(withQ, expectedWithQ);

    SPtr<Grid3D> h = makeMeshGrid(2, 8, 0.125);
    setKernels(h);
    SPtr<Block3D> b = h->getBlock(0, 0, 0, 0);
    // node (4, 6, 6) lies at x1 = 0.4375, just before the face x1 = cubeLo[0]
    bcArrayOf(b)->setSolid(4, 6, 6);
    meshInteractor(mesh, h)->initInteractor2(0.0);
    EXPECT_TRUE(bcArrayOf(b)->isSolid(4, 6, 6));
    EXPECT_TRUE(first.at(NodeKey(0, 0, 0, 0, 4, 6, 6)).q[E] > 0.0f);
}

// nodes that other interactors made solid and undefined nodes keep their codes, whether the
// solid phase runs or not; around them the mesh gets its wall distances as usual
TEST(MeshInteractor, CombinedInitKeepsForeign)
{
    SPtr<GbTriFaceMesh3D> mesh = meshFromStl(testDir(), "cube", cubeTriangles(cubeLo, cubeHi));
    for (const bool solidPhase : { true, false }) {
        SCOPED_TRACE(solidPhase ? "solid phase" : "no solid phase");
        SPtr<Grid3D> g = makeMeshGrid(2, 8, 0.125);
        setKernels(g);
        SPtr<BCArray3D> bca = bcArrayOf(g->getBlock(0, 0, 0, 0));
        // a foreign solid block just before the face x1 = cubeLo[0] (x1 = 4 lies at 0.4375) and an
        // undefined layer x2 = 7 through the cube and its face
        for (int x3 = 6; x3 <= 8; x3++)
            for (int x2 = 5; x2 <= 6; x2++) bca->setSolid(4, x2, x3); // x2 = 6 lies within the face
        for (int x3 = 0; x3 < (int)bca->getNX3(); x3++)
            for (int x1 = 0; x1 < (int)bca->getNX1(); x1++) bca->setUndefined(x1, 7, x3);
        auto interactor = meshInteractor(mesh, g);
        interactor->setRunSolidPhase(solidPhase);
        interactor->initInteractor2(0.0);

        for (int x3 = 6; x3 <= 8; x3++)
            for (int x2 = 5; x2 <= 6; x2++) {
                EXPECT_TRUE(bca->isSolid(4, x2, x3)) << x2 << " " << x3;
                EXPECT_FALSE(bca->hasBC(4, x2, x3)) << x2 << " " << x3;
            }
        for (int x3 = 0; x3 < (int)bca->getNX3(); x3++)
            for (int x1 = 0; x1 < (int)bca->getNX1(); x1++) EXPECT_TRUE(bca->isUndefined(x1, 7, x3)) << x1 << " " << x3;
        // the fluid node before the foreign block still sees the face
        ASSERT_TRUE(bca->hasBC(4, 8, 6));
        EXPECT_GT(bca->getBC(4, 8, 6)->getQ(E), 0.0f);
    }
}

namespace
{
//! codes that other set-ups left on the grid before the mesh interactor runs
struct ForeignCodesCase {
    const char *name;
    std::function<void(SPtr<Grid3D>)> prepare;
};

//! an undefined layer x2 = 7 of block (0, 0, 0) through the cube and its faces
void undefinedLayer(SPtr<Grid3D> g)
{
    SPtr<BCArray3D> bca = bcArrayOf(g->getBlock(0, 0, 0, 0));
    for (int x3 = 0; x3 < (int)bca->getNX3(); x3++)
        for (int x1 = 0; x1 < (int)bca->getNX1(); x1++) bca->setUndefined(x1, 7, x3);
}

//! a floor x3 < 0.85 made solid by a cuboid interactor, the cube's lower part inside it
void solidFloor(SPtr<Grid3D> g)
{
    auto floor = std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 3.0, 3.0, 0.85), g,
                                                   noSlip(), Interactor3D::SOLID);
    SetBcBlocksBlockVisitor visitor(floor);
    g->accept(visitor);
    floor->initInteractor(0.0);
}

//! a foreign solid slab x1 = 4 across the face x1 = cubeLo[0] of block (0, 0, 0)
void solidSlabAtAFace(SPtr<Grid3D> g)
{
    SPtr<BCArray3D> bca = bcArrayOf(g->getBlock(0, 0, 0, 0));
    for (int x3 = 0; x3 < (int)bca->getNX3(); x3++)
        for (int x2 = 0; x2 < (int)bca->getNX2(); x2++) bca->setSolid(4, x2, x3);
}

class Combined : public ::testing::TestWithParam<ForeignCodesCase>
{};
} // namespace

// Whatever codes other set-ups left at the surface, the combined initialisation makes every node
// inside the mesh that was neither solid nor undefined solid, as the point tests do.
TEST_P(Combined, FillsInterior)
{
    SPtr<GbTriFaceMesh3D> mesh = meshFromStl(testDir(), "cube", cubeTriangles(cubeLo, cubeHi));
    const Analytic box         = analyticBox(cubeLo, cubeHi);
    std::map<NodeKey, bool> solid[2];
    size_t interior = 0, interiorFluid = 0;
    for (const bool combined : { false, true }) {
        SPtr<Grid3D> g = makeMeshGrid(2, 8, 0.125);
        setKernels(g);
        GetParam().prepare(g);
        std::set<NodeKey> foreign;
        for (const SPtr<Block3D> &block : localBlocks(g)) {
            SPtr<BCArray3D> bca = bcArrayOf(block);
            for (int x3 = 0; x3 < (int)bca->getNX3(); x3++)
                for (int x2 = 0; x2 < (int)bca->getNX2(); x2++)
                    for (int x1 = 0; x1 < (int)bca->getNX1(); x1++)
                        if (bca->isSolid(x1, x2, x3) || bca->isUndefined(x1, x2, x3))
                            foreign.insert(
                                NodeKey(block->getX1(), block->getX2(), block->getX3(), block->getLevel(), x1, x2, x3));
        }
        auto interactor = meshInteractor(mesh, g);
        if (combined)
            interactor->initInteractor2(0.0);
        else
            interactor->initInteractor(0.0);

        forEachNode(g, [&](BCArray3D &bca, int x1, int x2, int x3, const NodeKey &key) {
            solid[combined][key] = bca.isSolid(x1, x2, x3);
            const bool ghost     = x1 == 0 || x2 == 0 || x3 == 0 || x1 == (int)bca.getNX1() - 1 ||
                               x2 == (int)bca.getNX2() - 1 || x3 == (int)bca.getNX3() - 1;
            if (ghost || !box.solid(nodePosition(g, key)) || foreign.count(key)) return;
            if (combined) {
                interior++;
                interiorFluid += bca.isSolid(x1, x2, x3) ? 0 : 1;
            } else {
                EXPECT_TRUE(bca.isSolid(x1, x2, x3)) << "point tests, node " << x1 << " " << x2 << " " << x3;
            }
        });
    }
    ASSERT_GT(interior, 20u) << "fixture: the interior is not among the free nodes";
    EXPECT_EQ(interiorFluid, 0u) << "of " << interior << " interior nodes (ghost layers left out)";
    EXPECT_TRUE(solid[0] == solid[1]) << "the two initialisations give different solid nodes";
}

INSTANTIATE_TEST_SUITE_P(Cases, Combined,
                         ::testing::Values(ForeignCodesCase{ "UndefinedLayer", undefinedLayer },
                                           ForeignCodesCase{ "SolidFloor", solidFloor },
                                           ForeignCodesCase{ "SolidSlabAtAFace", solidSlabAtAFace }),
                         [](const ::testing::TestParamInfo<ForeignCodesCase> &c) { return c.param.name; });

namespace
{
//! a box of the mesh that crosses blocks without holding a corner of their boxes (ghost layers
//! included)
struct SmallBodyCase {
    const char *name;
    Vec3 lo, hi;
};

class SmallBody : public ::testing::TestWithParam<SmallBodyCase>
{};
} // namespace

// The solid and boundary blocks chosen as the set-up does: every node inside a solid mesh becomes
// solid and every node inside an inverse-solid one stays fluid, also in a block that the mesh
// crosses with none of the block's corners inside it. Nodes of a switched-off block count as solid.
TEST_P(SmallBody, NodesInAndOut)
{
    const SmallBodyCase &c     = GetParam();
    SPtr<GbTriFaceMesh3D> mesh = meshFromStl(testDir(), "box", cubeTriangles(c.lo, c.hi));
    const Analytic box         = analyticBox(c.lo, c.hi);
    for (const int run : { 0, 1, 2 }) {
        const bool combined = run == 1, inverse = run == 2;
        SCOPED_TRACE(inverse ? "inverse solid" : (combined ? "initInteractor2" : "initInteractor"));
        SPtr<Grid3D> g = makeMeshGrid(2, 4, 1.0);
        setKernels(g);
        auto interactor = std::make_shared<D3Q27TriFaceMeshInteractor>(
            mesh, g, noSlip(), inverse ? Interactor3D::INVERSESOLID : Interactor3D::SOLID);
        SetSolidBlocksBlockVisitor solidBlocks(interactor);
        g->accept(solidBlocks);
        SetBcBlocksBlockVisitor bcBlocks(interactor);
        g->accept(bcBlocks);
        if (combined)
            interactor->initInteractor2(0.0);
        else
            interactor->initInteractor(0.0);

        size_t inside = 0, wrong = 0;
        for (const SPtr<Block3D> &block : localBlocks(g)) {
            SPtr<BCArray3D> bca = bcArrayOf(block);
            for (int x3 = 0; x3 < (int)bca->getNX3(); x3++)
                for (int x2 = 0; x2 < (int)bca->getNX2(); x2++)
                    for (int x1 = 0; x1 < (int)bca->getNX1(); x1++) {
                        const NodeKey key(block->getX1(), block->getX2(), block->getX3(), block->getLevel(), x1, x2,
                                          x3);
                        const Vec3 p     = nodePosition(g, key);
                        const bool in    = box.solid(p);
                        const bool solid = !block->isActive() || bca->isSolid(x1, x2, x3);
                        inside += in ? 1 : 0;
                        if (solid == (in != inverse)) continue;
                        if (wrong++ < 5)
                            ADD_FAILURE()
                                << (solid ? "solid" : "fluid") << " node at " << p[0] << " " << p[1] << " " << p[2];
                    }
        }
        ASSERT_GT(inside, 0u) << "fixture: no node inside the mesh";
        EXPECT_EQ(wrong, 0u) << "nodes of the wrong kind, " << inside << " nodes inside the mesh";
    }
}

// blocks of 4 nodes with spacing 1 from the origin: block boxes with ghost layers from -0.5 to 4.5
// and from 3.5 to 8.5 per axis
INSTANTIATE_TEST_SUITE_P(Mesh, SmallBody,
                         ::testing::Values(SmallBodyCase{ "InOneBlock", { 1.2, 1.2, 1.2 }, { 2.8, 2.8, 2.8 } },
                                           SmallBodyCase{ "AcrossTwo", { 3.2, 1.2, 1.2 }, { 4.8, 2.8, 2.8 } },
                                           SmallBodyCase{ "ThinSlab", { 0.2, 1.2, 3.2 }, { 7.8, 2.8, 4.8 } }),
                         [](const ::testing::TestParamInfo<SmallBodyCase> &c) { return c.param.name; });

TEST(MeshInteractor, SetDifferencesInsideOnly)
{
    SPtr<GbTriFaceMesh3D> mesh = meshFromStl(testDir(), "cube", cubeTriangles(cubeLo, cubeHi));
    const Analytic box         = analyticBox(cubeLo, cubeHi);
    SPtr<Grid3D> grid          = makeMeshGrid(2, 8, 0.125);
    setKernels(grid);
    auto interactor = meshInteractor(mesh, grid);
    EXPECT_FALSE(interactor->setDifferencesToGbObject3D(SPtr<Block3D>()));

    SPtr<Block3D> block = grid->getBlock(0, 0, 0, 0);
    SPtr<BCArray3D> bca = bcArrayOf(block);
    // a record inside the mesh is freed, an undefined node keeps its code, a solid one is not recorded
    auto bc = std::make_shared<BoundaryConditions>();
    bca->setBC(8, 8, 8, bc);
    bca->setUndefined(7, 8, 8);
    bca->setSolid(8, 7, 8);
    EXPECT_FALSE(interactor->setDifferencesToGbObject3D(block));

    const auto &solidSet = interactor->getSolidNodeIndicesMap()[block->getGlobalID()];
    EXPECT_EQ(bca->getCode(7, 8, 8), BCArray3D::UNDEFINED);
    EXPECT_TRUE(bca->isSolid(8, 7, 8));
    EXPECT_EQ(solidSet.count(UbTupleInt3(8, 7, 8)), 0u);
    EXPECT_TRUE(bca->isSolid(8, 8, 8));
    EXPECT_EQ(solidSet.count(UbTupleInt3(8, 8, 8)), 1u);
    EXPECT_EQ(bca->getNumberOfBCEntries(), 0u);
    for (int x3 = 0; x3 < 10; x3++)
        for (int x2 = 0; x2 < 10; x2++)
            for (int x1 = 0; x1 < 10; x1++) {
                const bool in         = box.solid(nodePosition(grid, NodeKey(0, 0, 0, 0, x1, x2, x3)));
                const bool preset     = (x1 == 7 && x2 == 8 && x3 == 8) || (x1 == 8 && x2 == 7 && x3 == 8);
                const size_t expected = in && !preset ? 1u : 0u;
                EXPECT_EQ(solidSet.count(UbTupleInt3(x1, x2, x3)), expected) << x1 << " " << x2 << " " << x3;
            }
}

TEST(MeshInteractor, InverseSolidOutsideOrOn)
{
    // a cube face through a node layer: x1 = 9/16 holds nodes
    const Vec3 lo{ 9.0 / 16, 19.0 / 32, 21.0 / 32 };
    SPtr<GbTriFaceMesh3D> mesh = meshFromStl(testDir(), "cubeOnNodes", cubeTriangles(lo, cubeHi));
    SPtr<Grid3D> grid          = makeMeshGrid(2, 8, 0.125);
    setKernels(grid);
    auto interactor = meshInteractor(mesh, grid, Interactor3D::INVERSESOLID);
    for (const SPtr<Block3D> &block : localBlocks(grid)) interactor->setDifferencesToGbObject3D(block);
    for (const auto &n : snapshot(grid)) {
        const Vec3 p = nodePosition(grid, n.first);
        bool inside  = true;
        for (int k = 0; k < 3; k++) inside = inside && p[k] > lo[k] + 1e-9 && p[k] < cubeHi[k] - 1e-9;
        EXPECT_EQ(n.second.solid, !inside) << p[0] << " " << p[1] << " " << p[2];
    }
    // the combined initialisation refuses an inverse-solid mesh before touching a node
    EXPECT_THROW(
        {
            SPtr<Grid3D> g = makeMeshGrid(2, 8, 0.125);
            setKernels(g);
            try {
                meshInteractor(mesh, g, Interactor3D::INVERSESOLID)->initInteractor2(0.0);
            } catch (UbException &e) {
                EXPECT_NE(std::string(e.what()).find("only TYPE==SOLID is implemented"), std::string::npos);
                EXPECT_TRUE(snapshot(g).empty());
                throw;
            }
        },
        UbException);
}

TEST(MeshInteractor, InverseCubeHoldsFluid)
{
    SPtr<GbTriFaceMesh3D> mesh = meshFromStl(testDir(), "cube", cubeTriangles(cubeLo, cubeHi));
    const Analytic box         = analyticBox(cubeLo, cubeHi);
    SPtr<Grid3D> grid          = makeMeshGrid(2, 8, 0.125);
    setKernels(grid);
    auto interactor = meshInteractor(mesh, grid, Interactor3D::INVERSESOLID);
    interactor->initInteractor(0.0);
    // the mesh keeps its outward normals
    EXPECT_FLOAT_EQ((*mesh->getTriangles())[0].nz, -1.0f); // the first face is the bottom one

    std::map<NodeKey, NodeState> s = snapshot(grid);
    size_t links                   = 0;
    for (const SPtr<Block3D> &block : localBlocks(grid)) {
        SPtr<BCArray3D> bca = bcArrayOf(block);
        for (int x3 = 0; x3 < (int)bca->getNX3(); x3++)
            for (int x2 = 0; x2 < (int)bca->getNX2(); x2++)
                for (int x1 = 0; x1 < (int)bca->getNX1(); x1++) {
                    const NodeKey key(block->getX1(), block->getX2(), block->getX3(), block->getLevel(), x1, x2, x3);
                    const Vec3 p     = nodePosition(grid, key);
                    auto it          = s.find(key);
                    const bool fluid = box.solid(p);
                    ASSERT_EQ(it == s.end() || !it->second.solid, fluid);
                    if (!fluid) continue;
                    for (int d = 0; d < 26; d++) {
                        // the link leaves the cube where the first coordinate reaches a face
                        const Vec3 v = link(grid, d);
                        double tout  = 1e300;
                        for (int k = 0; k < 3; k++) {
                            if (v[k] > 0) tout = std::min(tout, (cubeHi[k] - p[k]) / v[k]);
                            if (v[k] < 0) tout = std::min(tout, (cubeLo[k] - p[k]) / v[k]);
                        }
                        const float got = it == s.end() ? -1.0f : it->second.q[d];
                        if (tout > 1.0) {
                            EXPECT_EQ(got, -1.0f);
                            continue;
                        }
                        links++;
                        EXPECT_NEAR(got, tout, 1e-6) << p[0] << " " << p[1] << " " << p[2] << " dir " << d;
                    }
                }
    }
    EXPECT_GT(links, 1000u);

    // a second run and a second interactor on the same mesh give the same records
    interactor->setQs(0.0);
    EXPECT_FLOAT_EQ((*mesh->getTriangles())[0].nz, -1.0f);
    EXPECT_TRUE(snapshot(grid) == s) << "second run";
    auto runOn = [](SPtr<GbTriFaceMesh3D> m, int type, bool combined) {
        SPtr<Grid3D> g = makeMeshGrid(2, 8, 0.125);
        setKernels(g);
        auto i = meshInteractor(m, g, type);
        if (combined)
            i->initInteractor2(0.0);
        else
            i->initInteractor(0.0);
        return snapshot(g);
    };
    EXPECT_TRUE(runOn(mesh, Interactor3D::INVERSESOLID, false) == s) << "second interactor";
    // and a solid interactor on it sees the mesh a fresh one would
    SPtr<GbTriFaceMesh3D> fresh = meshFromStl(testDir(), "cube_fresh", cubeTriangles(cubeLo, cubeHi));
    for (const bool combined : { false, true })
        EXPECT_TRUE(runOn(mesh, Interactor3D::SOLID, combined) == runOn(fresh, Interactor3D::SOLID, combined))
            << (combined ? "initInteractor2" : "initInteractor");
}

TEST(MeshInteractor, SmallOperationsAndErrors)
{
    SPtr<GbTriFaceMesh3D> mesh = meshFromStl(testDir(), "cube", cubeTriangles(cubeLo, cubeHi));
    SPtr<Grid3D> grid          = makeMeshGrid(1, 4, 0.5);
    D3Q27TriFaceMeshInteractor solid(mesh, grid, noSlip(), Interactor3D::SOLID);
    EXPECT_EQ(solid.toString(),
              "D3Q27TriFaceMeshInteractor[label=D3Q27TriFaceMeshInteractor, solid, AMR3DInteractor: " +
                  mesh->toString() + "]");
    D3Q27TriFaceMeshInteractor empty;
    EXPECT_EQ(empty.toString(), "D3Q27TriFaceMeshInteractor[label=D3Q27TriFaceMeshInteractor, solid]");
    EXPECT_TRUE(empty.getPositiveSideOnly());
    EXPECT_TRUE(empty.getRunSolidPhase());
    EXPECT_FALSE(empty.getKeepStoredQs());

    EXPECT_EQ(val<1>(solid.getForces()), 0.0);
    EXPECT_EQ(val<3>(solid.getForcesTriangle()), 0.0);
    try {
        solid.updateInteractor(0.0);
        ADD_FAILURE() << "no exception";
    } catch (UbException &e) {
        EXPECT_NE(std::string(e.what()).find("D3Q27TriFaceMeshInteractor::updateInteractor - toDo"), std::string::npos);
    }

    // the grid is gone
    SPtr<Grid3D> gone = makeMeshGrid(1, 4, 0.5);
    D3Q27TriFaceMeshInteractor orphan(mesh, gone, noSlip(), Interactor3D::SOLID);
    gone.reset();
    EXPECT_THROW(orphan.setQs(0.0), UbException);
    EXPECT_THROW(orphan.initInteractor2(0.0), UbException);
    EXPECT_THROW(orphan.refineBlockGridToLevel(1, 0.0, 0.0), UbException);
    EXPECT_THROW(solid.refineBlockGridToLevel(1, 0.1, 0.0), UbException);
    EXPECT_THROW(solid.refineBlockGridToLevel(1, 0.0, -0.1), UbException);

    // reinit with empty maps only switches off the solid blocks
    SPtr<Block3D> b = grid->getBlock(0, 0, 0, 0);
    solid.getSolidBlockSet().push_back(b);
    solid.reinitWithStoredQs(0.0);
    EXPECT_FALSE(b->isActive());
}

//////////////////////////////////////////////////////////////////////////
namespace
{
using FlagField = D3Q27TriFaceMeshInteractor::FlagField;
using Fill      = void (*)(FlagField &, const short &, const short &, const short &,
                      const D3Q27TriFaceMeshInteractor::FLAGS &);

//! a 7^3 field with a closed shell of boundary entries around the centre (3, 3, 3), radius 2
FlagField shellField()
{
    FlagField f(7, 7, 7, D3Q27TriFaceMeshInteractor::UNDECIDED_NODE);
    for (int z = 0; z < 7; z++)
        for (int y = 0; y < 7; y++)
            for (int x = 0; x < 7; x++) {
                const int m = std::max(std::abs(x - 3), std::max(std::abs(y - 3), std::abs(z - 3)));
                if (m == 2) f(x, y, z) = D3Q27TriFaceMeshInteractor::BOUNDARY_NODE;
            }
    return f;
}
} // namespace

class MeshFill : public ::testing::TestWithParam<Fill>
{};

TEST_P(MeshFill, StopsAtBoundaries)
{
    using I         = D3Q27TriFaceMeshInteractor;
    const Fill fill = GetParam();

    FlagField f = shellField();
    fill(f, 3, 3, 3, I::SOLID_NODE);
    fill(f, 0, 6, 0, I::FLUID_NODE);
    for (int z = 0; z < 7; z++)
        for (int y = 0; y < 7; y++)
            for (int x = 0; x < 7; x++) {
                const int m             = std::max(std::abs(x - 3), std::max(std::abs(y - 3), std::abs(z - 3)));
                const I::FLAGS expected = m < 2 ? I::SOLID_NODE : (m == 2 ? I::BOUNDARY_NODE : I::FLUID_NODE);
                EXPECT_EQ(f(x, y, z), expected) << x << " " << y << " " << z;
            }

    // a seed on a decided entry changes nothing
    FlagField g = shellField();
    fill(g, 1, 3, 3, I::SOLID_NODE);
    EXPECT_EQ(g.getDataVector(), shellField().getDataVector());

    FlagField one(1, 1, 1, I::UNDECIDED_NODE);
    fill(one, 0, 0, 0, I::FLUID_NODE);
    EXPECT_EQ(one(0, 0, 0), I::FLUID_NODE);
}

INSTANTIATE_TEST_SUITE_P(Both, MeshFill,
                         ::testing::Values(&D3Q27TriFaceMeshInteractor::iterativeGridFill,
                                           &D3Q27TriFaceMeshInteractor::recursiveGridFill),
                         [](const auto &p) {
                             return p.param == &D3Q27TriFaceMeshInteractor::iterativeGridFill ? "iterative"
                                                                                              : "recursive";
                         });

TEST(MeshInteractor, RecursiveFillLargeRegions)
{
    // one region of 64^3 entries: far deeper than a call stack would allow
    FlagField f(64, 64, 64, D3Q27TriFaceMeshInteractor::UNDECIDED_NODE);
    D3Q27TriFaceMeshInteractor::recursiveGridFill(f, 5, 6, 7, D3Q27TriFaceMeshInteractor::SOLID_NODE);
    for (auto v : f.getDataVector()) ASSERT_EQ(v, D3Q27TriFaceMeshInteractor::SOLID_NODE);
}

//////////////////////////////////////////////////////////////////////////
TEST(MeshInteractor, RefinementSplitsSurfaceBlocks)
{
    // 4^3 blocks of length 0.5; the cube's faces lie inside blocks
    const Vec3 lo{ 0.3, 0.6, 0.7 }, hi{ 1.4, 1.2, 1.85 };
    SPtr<GbTriFaceMesh3D> mesh = meshFromStl(testDir(), "refineCube", cubeTriangles(lo, hi));

    auto meets = [&](int i, int j, int k) {
        const double bl[3] = { i * 0.5, j * 0.5, k * 0.5 };
        bool overlap = true, inside = true;
        for (int a = 0; a < 3; a++) {
            overlap = overlap && bl[a] <= hi[a] && bl[a] + 0.5 >= lo[a];
            inside  = inside && bl[a] > lo[a] && bl[a] + 0.5 < hi[a];
        }
        return overlap && !inside;
    };

    SPtr<Grid3D> grid = makeMeshGrid(4, 4, 0.125);
    D3Q27TriFaceMeshInteractor interactor(mesh, grid, noSlip(), Interactor3D::SOLID);
    interactor.refineBlockGridToLevel(0, 0.0, 0.0); // level <= coarsest: nothing
    EXPECT_EQ(grid->getNumberOfBlocks(), 64);

    interactor.refineBlockGridToLevel(1, 0.0, 0.0);
    int split = 0;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 4; k++) {
                const bool expected = meets(i, j, k);
                split += expected ? 1 : 0;
                EXPECT_EQ(!grid->getBlock(i, j, k, 0), expected) << i << " " << j << " " << k;
                EXPECT_EQ((bool)grid->getBlock(2 * i, 2 * j, 2 * k, 1), expected) << i << " " << j << " " << k;
            }
    EXPECT_GT(split, 0);
    EXPECT_EQ(grid->getNumberOfBlocks(), 64 + 7 * split);

    // a band of 0.3 outside reaches the blocks next to the cube as well, and level 2 refines again
    SPtr<Grid3D> wide = makeMeshGrid(4, 4, 0.125);
    D3Q27TriFaceMeshInteractor band(mesh, wide, noSlip(), Interactor3D::SOLID);
    band.refineBlockGridToLevel(2, 0.0, 0.3);
    EXPECT_FALSE(wide->getBlock(3, 1, 1, 0)); // [1.5, 2] is 0.1 from the face x1 = 1.4
    EXPECT_TRUE(wide->getBlock(6, 2, 2, 1) || wide->getBlock(12, 4, 4, 2));
    EXPECT_GT(wide->getNumberOfBlocks(1), grid->getNumberOfBlocks(1));
    EXPECT_GT(wide->getNumberOfBlocks(2), 0);
}
