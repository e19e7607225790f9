// The mesh interactor on blocks spread over the processes gives every node the same state as on one
// process, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "Interactors/D3Q27TriFaceMeshInteractor.h"
#include "Parallel/MPICommunicator.h"
#include "TriFaceMeshTestUtils.h"
#include "Visitors/MetisPartitioningGridVisitor.h"

namespace
{
using Row                 = std::vector<double>;
// One row is 34 doubles: 7 for the key, 1 for solid and 26 distances. It must match what rows()
// appends per node, or sortedRows cuts the data at the wrong places.
constexpr std::size_t ROW = 7 + 1 + 26;

//! one row per solid node or node with a record: block indexes and level, node indexes, solid, 26 q
std::vector<double> rows(SPtr<Grid3D> grid)
{
    // A flat vector of one type can be gathered over the processes. The indexes and the float
    // distances convert to double without rounding, so comparing bit for bit stays meaningful.
    std::vector<double> r;
    for (const auto &n : snapshot(grid)) {
        const NodeKey &k    = n.first;
        const double key[7] = { (double)std::get<0>(k), (double)std::get<1>(k), (double)std::get<2>(k),
                                (double)std::get<3>(k), (double)std::get<4>(k), (double)std::get<5>(k),
                                (double)std::get<6>(k) };
        r.insert(r.end(), key, key + 7);
        r.push_back(n.second.solid ? 1.0 : 0.0);
        for (float q : n.second.q) r.push_back((double)q);
    }
    return r;
}

std::vector<Row> sortedRows(const std::vector<double> &flat)
{
    std::vector<Row> out;
    for (std::size_t i = 0; i + ROW <= flat.size(); i += ROW)
        out.emplace_back(flat.begin() + i, flat.begin() + i + ROW);
    // Rows compare element by element, starting with the block and node key, so the order in which
    // the processes delivered them no longer matters.
    std::sort(out.begin(), out.end());
    return out;
}

SPtr<D3Q27TriFaceMeshInteractor> run(SPtr<GbTriFaceMesh3D> mesh, SPtr<Grid3D> grid, bool combined)
{
    auto adapter = std::make_shared<NoSlipBCAdapter>();
    adapter->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
    auto interactor = std::make_shared<D3Q27TriFaceMeshInteractor>(mesh, grid, adapter, Interactor3D::SOLID);
    // The boundary blocks are entered by hand, and only the local ones, so each process works on
    // its own share.
    for (const SPtr<Block3D> &b : localBlocks(grid)) interactor->getBcBlocks().push_back(b);
    if (combined)
        interactor->initInteractor2(0.0);
    else
        interactor->initInteractor(0.0);
    return interactor;
}
} // namespace

TEST(D3Q27TriFaceMeshInteractorMpi, SameNodesOnAnyNumberOfProcesses)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const int rank          = comm->getProcessID();
    const int nprocs        = comm->getNumberOfProcesses();

    // every process reads its own copy of the mesh file
    const std::string dir = "TriFaceMeshInteractorMpi/np" + std::to_string(nprocs) + "/rank" + std::to_string(rank);
    SPtr<GbTriFaceMesh3D> mesh = meshFromStl(dir, "sphere", icosphereTriangles(Vec3{ 1.03, 0.97, 1.01 }, 0.61, 3));

    for (bool combined : { false, true }) {
        SCOPED_TRACE(combined ? "initInteractor2" : "initInteractor");

        // 4^3 blocks of 4 nodes over the processes
        SPtr<Grid3D> grid = makeMeshGrid(4, 4, 0.125, comm);
        MetisPartitioningGridVisitor metis(comm, MetisPartitioningGridVisitor::LevelBased, D3Q27System::B,
                                           MetisPartitioner::KWAY);
        // The ranks must be set before run() asks for the local blocks.
        grid->accept(metis);
        setKernels(grid);
        run(mesh, grid, combined);

        std::vector<int> mine(1, (int)localBlocks(grid).size()), counts;
        comm->allGather(mine, counts);
        ASSERT_EQ((int)counts.size(), nprocs);
        // A process without blocks would add nothing to the comparison. With 64 blocks this check
        // cannot hold on more than 64 processes.
        for (int c : counts) EXPECT_GT(c, 0);

        std::vector<double> local = rows(grid), all;
        comm->allGather(local, all);
        std::vector<Row> distributed = sortedRows(all);

        // the same on one process, every block local
        SPtr<Grid3D> serial = makeMeshGrid(4, 4, 0.125);
        setKernels(serial);
        run(mesh, serial, combined);
        std::vector<Row> reference = sortedRows(rows(serial));

        // Two empty results would be equal too, so the reference must hold a good number of rows.
        EXPECT_GT(reference.size(), 1000u);
        // Comparing inside EXPECT_TRUE limits a failure message to the row counts instead of
        // printing the rows.
        EXPECT_TRUE(distributed == reference) << distributed.size() << " rows vs " << reference.size();
    }
}
