// A periodic shear wave set up by the visitors decays as exp(-nu k^2 t), and the result is the
// same bit for bit on one block, on 16 blocks and on 16 blocks spread over the processes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/D3Q27System.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/InitDistributionsBlockVisitor.h"
#include "Visitors/MetisPartitioningGridVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"
#include "numerics/geometry3d/GbCuboid3D.h"

namespace
{
const int L1 = 32, L2 = 16, L3 = 16; // nodes, dx = 1
const double nu = 0.02;
// The expression given to setVx2 repeats this amplitude and the length L1 as literals, so they
// have to change together.
const double U  = 0.01;
const int steps = 300;
const double PI = 3.14159265358979323846;
const double k1 = 2.0 * PI / L1;

// OneBlock and SixteenBlocks are computed in full by each process; Distributed shares the 16
// blocks out.
enum Layout { OneBlock, SixteenBlocks, Distributed };

//! distributions of every node of the domain after the run, 27 values a node, x1 fastest
std::vector<double> run(Layout layout)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const int myRank        = comm->getProcessID();

    auto grid = std::make_shared<Grid3D>(comm);
    grid->setDeltaX(1.0);
    // The split gives blocks of 8 x 8 x 8 nodes, 4 * 2 * 2 = 16 of them.
    if (layout == OneBlock)
        grid->setBlockNX(L1, L2, L3);
    else
        grid->setBlockNX(L1 / 4, L2 / 2, L3 / 2);
    // Periodicity is set before the connectors are made, since they link blocks across the domain
    // faces.
    grid->setPeriodicX1(true);
    grid->setPeriodicX2(true);
    grid->setPeriodicX3(true);
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, L1, L2, L3));
    grid->accept(gen);
    grid->renumberBlockIDs();

    // These are shared pointers to the grid's own blocks, so the ranks assigned next are seen by
    // the later visitors and by the collection loop.
    std::vector<SPtr<Block3D>> blocks;
    grid->getBlocks(0, blocks);
    if (layout == Distributed) {
        MetisPartitioningGridVisitor metis(comm, MetisPartitioningGridVisitor::LevelBased, D3Q27System::B,
                                           MetisPartitioner::KWAY);
        grid->accept(metis);
    } else {
        // every process runs the whole domain by itself
        for (const SPtr<Block3D> &b : blocks) b->setRank(myRank);
    }

    // The order from here is fixed: kernels bring the storage, the initialization fills it, and
    // the connectors are in place before the calculator exchanges ghost layers.
    auto prototype = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    prototype->setBCProcessor(std::make_shared<BCProcessor>());
    prototype->setBulkViscosity(3700.0 * nu);
    SetKernelBlockVisitor kernels(prototype, nu, 1.0e12, 0.0);
    grid->accept(kernels);

    InitDistributionsBlockVisitor init;
    // The velocity points along x2 and varies along x1 only, one full wave over the periodic
    // length.
    init.setVx2("0.01*sin(2*_pi*x1/32)");
    grid->accept(init);

    // The grid has a single level, so no interpolation processor is supplied.
    SetConnectorsBlockVisitor connectors(comm, true, D3Q27System::FENDDIR + 1, nu, SPtr<InterpolationProcessor>());
    grid->accept(connectors);

    BasicCalculator calculator(grid, std::make_shared<UbScheduler>(1e9, 1e9), steps);
    calculator.calculate();

    // A record has 30 values: three coordinates and 27 distributions. Ghost layers are left out,
    // so each node is recorded once, by the block that owns it.
    std::vector<double> local;
    for (const SPtr<Block3D> &b : blocks) {
        if (b->getRank() != myRank) continue;
        SPtr<DistributionArray3D> f = b->getKernel()->getDataSet()->getFdistributions();
        UbTupleInt3 nx              = grid->getBlockNX();
        for (int x3 = 1; x3 <= val<3>(nx); x3++)
            for (int x2 = 1; x2 <= val<2>(nx); x2++)
                for (int x1 = 1; x1 <= val<1>(nx); x1++) {
                    Vector3D p = grid->getNodeCoordinates(b, x1, x2, x3);
                    local.push_back(p[0]);
                    local.push_back(p[1]);
                    local.push_back(p[2]);
                    LBMReal d[27];
                    f->getDistribution(d, x1, x2, x3);
                    local.insert(local.end(), d, d + 27);
                }
    }
    std::vector<double> records;
    // In the other layouts each process already has all nodes, and gathering would only repeat
    // them.
    if (layout == Distributed)
        comm->allGather(local, records);
    else
        records.swap(local);

    // The fill value marks nodes for which no record arrives.
    std::vector<double> field((size_t)L1 * L2 * L3 * 27, -999.0);
    for (size_t r = 0; r + 30 <= records.size(); r += 30) {
        // Records come in block and process order, so the place is computed from the coordinates.
        // Nodes sit at half-integer positions: (3.5, 1.5, 2.5) gives indices 3, 1, 2 and node ((2
        // * 16 + 1) * 32 + 3) = 1059.
        const int i1    = (int)std::floor(records[r]);
        const int i2    = (int)std::floor(records[r + 1]);
        const int i3    = (int)std::floor(records[r + 2]);
        const size_t at = (((size_t)i3 * L2 + i2) * L1 + i1) * 27;
        for (int d = 0; d < 27; d++) field[at + d] = records[r + 3 + d];
    }
    return field;
}

//! projection of vx2 on sin(k1 x1)
double amplitude(const std::vector<double> &field)
{
    double sum = 0.0;
    for (int i3 = 0; i3 < L3; i3++)
        for (int i2 = 0; i2 < L2; i2++)
            for (int i1 = 0; i1 < L1; i1++) {
                const double *f = &field[(((size_t)i3 * L2 + i2) * L1 + i1) * 27];
                LBMReal rho, vx1, vx2, vx3;
                D3Q27System::calcCompMacroscopicValues(f, rho, vx1, vx2, vx3);
                sum += vx2 * std::sin(k1 * (i1 + 0.5));
            }
    // The squared sine averages 1/2 over a full wave, hence the factor 2.
    return 2.0 * sum / (L1 * L2 * L3);
}
} // namespace

TEST(ShearWave, DecaysWithTheViscosityAndIsTheSameOnEveryLayout)
{
    // Distributed runs communicate, so all processes have to make these calls in the same order.
    std::vector<double> sixteen = run(SixteenBlocks);
    std::vector<double> one     = run(OneBlock);
    std::vector<double> spread  = run(Distributed);

    // The field of OneBlock needs no such check: a missing node there would differ from sixteen
    // below.
    for (double v : sixteen) ASSERT_NE(v, -999.0) << "node missing";
    for (double v : spread) ASSERT_NE(v, -999.0) << "node missing";

    // nu * k1^2 * steps is about 0.231, so roughly 79% of the amplitude remains.
    const double expected = U * std::exp(-nu * k1 * k1 * steps);
    const double measured = amplitude(sixteen);
    // Makes sure the wave has decayed clearly, so that the 1% tolerance tests the viscosity.
    EXPECT_LT(expected, 0.85 * U);
    EXPECT_NEAR(measured / expected, 1.0, 0.01) << "measured " << measured << " expected " << expected;

    // Differences are counted, so a mismatch gives one failure instead of up to 221184.
    size_t differOne = 0, differSpread = 0;
    for (size_t i = 0; i < sixteen.size(); i++) {
        differOne += sixteen[i] != one[i] ? 1 : 0;
        differSpread += sixteen[i] != spread[i] ? 1 : 0;
    }
    EXPECT_EQ(differOne, 0u);
    EXPECT_EQ(differSpread, 0u);
}
