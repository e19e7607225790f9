// A body from an STL file standing on a floor: the links that cut both belong to the nearer one,
// and the force on the body counts its own links only, as for the same body given as a box.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "BoundaryConditions/DensityBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAdapter.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "CoProcessors/CalculateForcesCoProcessor.h"
#include "CoProcessors/ForceCalculator.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Interactors/D3Q27Interactor.h"
#include "Interactors/D3Q27TriFaceMeshInteractor.h"
#include "Interactors/InteractorsHelper.h"
#include "LBM/D3Q27System.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/MetisPartitioningGridVisitor.h"
#include "basics/utilities/UbScheduler.h"
#include "core/TriFaceMeshInteractor/TriFaceMeshTestUtils.h"
#include "numerics/geometry3d/GbCuboid3D.h"

namespace fs = std::filesystem;

namespace
{
SPtr<Communicator> comm() { return MPICommunicator::getInstance(); }

std::string runDir(const std::string &name)
{
    return (fs::current_path() / ("meshforces_out_np" + std::to_string(comm()->getNumberOfProcesses())) / name)
        .string();
}

// The floor below x2 = 1.3 and a box from x2 = 0.6 (inside the floor) to 4.15, nodes at 0.5, 1.5, ...
// The nodes of the row x2 = 1.5 beside the box have links down and towards the box that cut both:
// west of the box (x1 = 1.5, the box at 1.65) the box is nearer (0.15 against 0.2), east, north and
// south of it the floor is. The box ends below x2 = 4.5, the upper corner row of the lower blocks
// (ghost layers included), so no corner of theirs lies inside it.
const Vec3 boxLo{ 1.65, 0.6, 2.35 }, boxHi{ 5.7, 4.15, 5.6 };
// A low box, its top at 1.375 just above the floor and its west face at 1.8125: the nodes (1.5, 1.5,
// z) west of it reach it only along links down and east, which cut the floor nearer (0.2 against
// 0.3125). Its faces lie in single precision where they do in double (a link through an edge of the
// box finds the mesh as it finds the primitive).
const Vec3 lowBoxLo{ 1.8125, 0.625, 2.4375 }, lowBoxHi{ 5.6875, 1.375, 5.5625 };

//! the kind of wall the floor is
enum FloorKind { NO_SLIP_FLOOR, DENSITY_FLOOR, VELOCITY_FLOOR };

struct Scene {
    SPtr<Grid3D> grid;
    SPtr<D3Q27Interactor> floor, body;
    bool floorFirst{ true }, combined{ false };
};

//! the two objects set up on fresh node arrays in the scene's order, the mesh by the combined pass
//! where asked; the distributions filled with a pattern of the node positions
void initScene(Scene &s)
{
    setKernels(s.grid);
    for (const SPtr<D3Q27Interactor> &i : s.floorFirst ? std::vector<SPtr<D3Q27Interactor>>{ s.floor, s.body }
                                                       : std::vector<SPtr<D3Q27Interactor>>{ s.body, s.floor }) {
        auto *mesh = dynamic_cast<D3Q27TriFaceMeshInteractor *>(i.get());
        if (mesh && s.combined)
            mesh->initInteractor2(0.0);
        else
            i->initInteractor(0.0);
    }

    for (const SPtr<Block3D> &block : localBlocks(s.grid)) {
        SPtr<DistributionArray3D> f = block->getKernel()->getDataSet()->getFdistributions();
        for (int x3 = 0; x3 < (int)f->getNX3(); ++x3)
            for (int x2 = 0; x2 < (int)f->getNX2(); ++x2)
                for (int x1 = 0; x1 < (int)f->getNX1(); ++x1) {
                    const Vector3D p = s.grid->getNodeCoordinates(block, x1, x2, x3);
                    const int i1 = (int)std::floor(p[0]), i2 = (int)std::floor(p[1]), i3 = (int)std::floor(p[2]);
                    for (int d = 0; d < 27; ++d)
                        f->setDistributionInvForDirection(0.01 * (1 + (i1 * 7 + i2 * 13 + i3 * 17 + d * 3 + 50) % 23),
                                                          x1, x2, x3, d);
                }
    }
}

//! the floor and a box (from an STL file, keeping its wall distances where asked, or as a
//! primitive) on 2^3 blocks of 4^3 nodes over the processes, set up by initScene
Scene makeScene(bool meshBody, bool floorFirst, FloorKind floorKind, bool combined, const std::string &dir,
                bool keepStoredQs = false, const Vec3 &lo = boxLo, const Vec3 &hi = boxHi)
{
    Scene s;
    s.floorFirst = floorFirst;
    s.combined   = combined;
    s.grid       = makeMeshGrid(2, 4, 1.0, comm());
    auto noSlip  = std::make_shared<NoSlipBCAdapter>();
    noSlip->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
    SPtr<BCAdapter> floorBC = noSlip;
    if (floorKind == DENSITY_FLOOR) floorBC = std::make_shared<DensityBCAdapter>(0.0, 0.0, 1e9);
    if (floorKind == VELOCITY_FLOOR) {
        // a wall moving along x1
        floorBC = std::make_shared<VelocityBCAdapter>(0.01, 0.0, BCFunction::INFCONST, 0.0, 0.0, BCFunction::INFCONST,
                                                      0.0, 0.0, BCFunction::INFCONST);
        floorBC->attachAlgorithm(std::make_shared<VelocityBCAlgorithm>());
    }
    s.floor = std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(-1.0, -1.0, -1.0, 9.0, 1.3, 9.0), s.grid,
                                                floorBC, Interactor3D::SOLID);
    if (meshBody) {
        // every process reads its own copy of the file
        const std::string own = dir + "/rank" + std::to_string(comm()->getProcessID());
        auto mesh = std::make_shared<D3Q27TriFaceMeshInteractor>(meshFromStl(own, "box", cubeTriangles(lo, hi)), s.grid,
                                                                 noSlip, Interactor3D::SOLID);
        mesh->setKeepStoredQs(keepStoredQs);
        s.body = mesh;
    } else
        s.body =
            std::make_shared<D3Q27Interactor>(std::make_shared<GbCuboid3D>(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]),
                                              s.grid, noSlip, Interactor3D::SOLID);

    InteractorsHelper helper(
        s.grid, std::make_shared<MetisPartitioningGridVisitor>(comm(), MetisPartitioningGridVisitor::LevelBased,
                                                               D3Q27System::B, MetisPartitioner::KWAY));
    helper.addInteractor(floorFirst ? s.floor : s.body);
    helper.addInteractor(floorFirst ? s.body : s.floor);
    helper.selectBlocks();
    initScene(s);
    return s;
}

Vector3D calculatorForce(const SPtr<D3Q27Interactor> &interactor)
{
    ForceCalculator calc(comm());
    calc.calculateForces({ interactor });
    std::vector<double> f{ calc.getGlobalForces()[0], calc.getGlobalForces()[1], calc.getGlobalForces()[2] };
    comm()->broadcast(f);
    return Vector3D(f[0], f[1], f[2]);
}

//! the force of the co-processor's file
Vector3D coProcessorForce(const Scene &s, const SPtr<D3Q27Interactor> &interactor, const std::string &file)
{
    if (comm()->isRoot()) fs::remove(file);
    comm()->barrier();
    {
        CalculateForcesCoProcessor cp(s.grid, std::make_shared<UbScheduler>(1, 0), file, comm(), 1.0, 1.0);
        cp.addInteractor(interactor);
        cp.collectData(1);
    }
    std::vector<double> f(3, 0.0);
    if (comm()->isRoot()) {
        std::ifstream in(file);
        std::string header, line;
        std::getline(in, header);
        std::getline(in, line);
        std::istringstream values(line);
        double step, cx, cy, cz;
        values >> step >> cx >> cy >> cz >> f[0] >> f[1] >> f[2];
    }
    comm()->broadcast(f);
    return Vector3D(f[0], f[1], f[2]);
}

//! per node of the local blocks (global block ID and node indexes): solid, or per direction the
//! kinds of boundary set there (bit 0 no-slip, 1 velocity, 2 density, 3 slip) and their q, then
//! the algorithm type and the wall velocity
using Record = std::vector<double>;
std::map<std::vector<int>, Record> records(const Scene &s)
{
    std::map<std::vector<int>, Record> r;
    for (const SPtr<Block3D> &block : localBlocks(s.grid)) {
        SPtr<BCArray3D> bca = bcArrayOf(block);
        for (int x3 = 0; x3 < (int)bca->getNX3(); x3++)
            for (int x2 = 0; x2 < (int)bca->getNX2(); x2++)
                for (int x1 = 0; x1 < (int)bca->getNX1(); x1++) {
                    const std::vector<int> key{ block->getGlobalID(), x1, x2, x3 };
                    if (bca->isSolid(x1, x2, x3)) {
                        r[key] = Record{ -1.0 };
                        continue;
                    }
                    SPtr<BoundaryConditions> bc = bca->getBC(x1, x2, x3);
                    if (!bc) continue;
                    Record rec;
                    for (int d = 0; d < 26; ++d) {
                        const int inv = D3Q27System::INVDIR[d];
                        const int kinds =
                            (bc->hasNoSlipBoundaryFlag(inv) ? 1 : 0) | (bc->hasVelocityBoundaryFlag(inv) ? 2 : 0) |
                            (bc->hasDensityBoundaryFlag(inv) ? 4 : 0) | (bc->hasSlipBoundaryFlag(inv) ? 8 : 0);
                        rec.push_back(kinds);
                        rec.push_back(kinds ? bc->getQ(d) : -1.0);
                    }
                    rec.push_back(bc->getBcAlgorithmType());
                    rec.push_back(bc->getBoundaryVelocityX1());
                    rec.push_back(bc->getBoundaryVelocityX2());
                    rec.push_back(bc->getBoundaryVelocityX3());
                    r[key] = rec;
                }
    }
    return r;
}

//! on the local blocks, the links from nodes with a record that cut both objects: those nearer to
//! the body and those nearer to the floor
std::vector<int> sharedLinks(const Scene &s)
{
    std::vector<int> counts{ 0, 0 };
    for (const SPtr<Block3D> &block : localBlocks(s.grid)) {
        SPtr<BCArray3D> bca = bcArrayOf(block);
        for (int x3 = 1; x3 <= 4; x3++)
            for (int x2 = 1; x2 <= 4; x2++)
                for (int x1 = 1; x1 <= 4; x1++) {
                    if (bca->isSolid(x1, x2, x3) || !bca->getBC(x1, x2, x3)) continue;
                    const Vector3D p = s.grid->getNodeCoordinates(block, x1, x2, x3);
                    for (int d = 0; d < 26; ++d) {
                        const double c[3] = { (double)D3Q27System::DX1[d], (double)D3Q27System::DX2[d],
                                              (double)D3Q27System::DX3[d] };
                        const double l    = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
                        auto q            = [&](const SPtr<D3Q27Interactor> &i) {
                            const double t = i->getGbObject3D()->getIntersectionRaytraceFactor(
                                           p[0], p[1], p[2], c[0] / l, c[1] / l, c[2] / l);
                            return t > 0.0 && t <= l ? t / l : -1.0;
                        };
                        const double qBody = q(s.body), qFloor = q(s.floor);
                        if (qBody > 0.0 && qFloor > 0.0) counts[qBody < qFloor ? 0 : 1]++;
                    }
                }
    }
    return counts;
}

//! the records of b equal those of a, node by node
void expectSameRecords(const std::map<std::vector<int>, Record> &a, const std::map<std::vector<int>, Record> &b)
{
    ASSERT_EQ(b.size(), a.size());
    for (const auto &entry : a) {
        auto other = b.find(entry.first);
        ASSERT_NE(other, b.end());
        const Record &x = entry.second, &y = other->second;
        ASSERT_EQ(y.size(), x.size());
        for (size_t i = 0; i < x.size(); ++i) {
            EXPECT_NEAR(y[i], x[i], 1e-6) << "block " << entry.first[0] << " node " << entry.first[1] << " "
                                          << entry.first[2] << " " << entry.first[3] << " value " << i;
        }
    }
}

void expectSameForce(const Vector3D &a, const Vector3D &b, const std::string &what)
{
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(b[k], a[k], 1e-12) << what << ", component " << k;
    }
}

const char *const floorNames[] = { "NoSlip", "Density", "Velocity" };

//! (floor first, the kind of floor, the mesh by the combined pass)
using MeshOnFloorCase = std::tuple<bool, FloorKind, bool>;
class MeshOnFloor : public ::testing::TestWithParam<MeshOnFloorCase>
{};

std::string caseName(const ::testing::TestParamInfo<MeshOnFloorCase> &p)
{
    return std::string(std::get<0>(p.param) ? "FloorFirst" : "BodyFirst") + floorNames[std::get<1>(p.param)] +
           (std::get<2>(p.param) ? "Combined" : "");
}
} // namespace

TEST_P(MeshOnFloor, OwnLinksAsPrimitive)
{
    const bool floorFirst = std::get<0>(GetParam()), combined = std::get<2>(GetParam());
    const FloorKind floorKind = std::get<1>(GetParam());
    const std::string dir =
        runDir(std::string(floorFirst ? "floor" : "body") + floorNames[floorKind] + (combined ? "_combined" : ""));
    if (comm()->isRoot()) fs::remove_all(dir);
    comm()->barrier();
    const Scene mesh = makeScene(true, floorFirst, floorKind, combined, dir);
    const Scene box  = makeScene(false, floorFirst, floorKind, combined, dir);

    // the same blocks on the same processes, the same records
    expectSameRecords(records(box), records(mesh));
    // the fixture has links that cut both objects, nearer to the box and nearer to the floor
    std::vector<int> mine = sharedLinks(box), all;
    comm()->allGather(mine, all);
    int boxNearer = 0, floorNearer = 0;
    for (size_t i = 0; i + 1 < all.size(); i += 2) {
        boxNearer += all[i];
        floorNearer += all[i + 1];
    }
    EXPECT_GT(boxNearer, 0);
    EXPECT_GT(floorNearer, 0);

    // the forces on each object by the calculator and by the co-processor
    const Vector3D boxForce = calculatorForce(box.body);
    ASSERT_GT(std::fabs(boxForce[0]) + std::fabs(boxForce[1]) + std::fabs(boxForce[2]), 1e-2);
    expectSameForce(boxForce, calculatorForce(mesh.body), "body");
    expectSameForce(calculatorForce(box.floor), calculatorForce(mesh.floor), "floor");
    const Vector3D boxFile = coProcessorForce(box, box.body, dir + "/box.txt");
    expectSameForce(boxForce, boxFile, "co-processor");
    expectSameForce(boxFile, coProcessorForce(mesh, mesh.body, dir + "/mesh.txt"), "co-processor, body");
}

INSTANTIATE_TEST_SUITE_P(MeshForces, MeshOnFloor,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(NO_SLIP_FLOOR, DENSITY_FLOOR, VELOCITY_FLOOR),
                                            ::testing::Bool()),
                         caseName);

// Nodes that the mesh reaches where the floor holds all their links keep the floor's kind of
// boundary, as with the box given as a primitive.
TEST(MeshOnFloor, FloorKeepsItsNodes)
{
    for (const FloorKind floorKind : { DENSITY_FLOOR, VELOCITY_FLOOR })
        for (const bool combined : { false, true }) {
            SCOPED_TRACE(std::string(floorNames[floorKind]) + (combined ? " combined" : ""));
            const std::string dir = runDir(std::string("low_") + floorNames[floorKind] + (combined ? "_combined" : ""));
            if (comm()->isRoot()) fs::remove_all(dir);
            comm()->barrier();
            const Scene mesh = makeScene(true, true, floorKind, combined, dir, false, lowBoxLo, lowBoxHi);
            const Scene box  = makeScene(false, true, floorKind, combined, dir, false, lowBoxLo, lowBoxHi);
            expectSameRecords(records(box), records(mesh));
        }
}

namespace
{
class MeshReinit : public ::testing::TestWithParam<MeshOnFloorCase>
{};
} // namespace

// A mesh that keeps its wall distances, set up again on fresh node arrays, gives the records and the
// forces of the first set-up.
TEST_P(MeshReinit, SameForce)
{
    const bool floorFirst = std::get<0>(GetParam()), combined = std::get<2>(GetParam());
    const FloorKind floorKind = std::get<1>(GetParam());
    const std::string dir = runDir(std::string("reinit_") + (floorFirst ? "floor" : "body") + floorNames[floorKind] +
                                   (combined ? "_combined" : ""));
    if (comm()->isRoot()) fs::remove_all(dir);
    comm()->barrier();
    Scene s                                         = makeScene(true, floorFirst, floorKind, combined, dir, true);
    const std::map<std::vector<int>, Record> before = records(s);
    const Vector3D bodyBefore = calculatorForce(s.body), floorBefore = calculatorForce(s.floor);
    ASSERT_GT(std::fabs(bodyBefore[0]) + std::fabs(bodyBefore[1]) + std::fabs(bodyBefore[2]), 1e-2);

    initScene(s);
    expectSameRecords(before, records(s));
    expectSameForce(bodyBefore, calculatorForce(s.body), "body");
    expectSameForce(floorBefore, calculatorForce(s.floor), "floor");
}

INSTANTIATE_TEST_SUITE_P(MeshForces, MeshReinit,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(NO_SLIP_FLOOR, DENSITY_FLOOR),
                                            ::testing::Bool()),
                         caseName);
