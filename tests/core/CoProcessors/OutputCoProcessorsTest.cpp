// Output co-processors on a small grid of two 4x4x4 blocks, with 1 and 3 processes
// (with 3, one process owns no block).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "CoProcessors/IntegrateValuesHelper.h"
#include "CoProcessors/NUPSCounterCoProcessor.h"
#include "CoProcessors/WriteBlocksCoProcessor.h"
#include "CoProcessors/WriteBoundaryConditionsCoProcessor.h"
#include "CoProcessors/WriteMacroscopicQuantitiesCoProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/D3Q27System.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"
#include "basics/writer/WbWriterVtkXmlBinary.h"
#include "numerics/geometry3d/GbCuboid3D.h"

#include "../../basics/writer/VtkRead.h"

namespace fs = std::filesystem;

namespace
{
SPtr<Communicator> comm() { return MPICommunicator::getInstance(); }

// Every process has to call this, because it ends in a barrier. The process count is part of the
// path, so runs with 1 and 3 processes keep separate output trees. The directory is only removed
// here, not created.
std::string outDir(const std::string &name)
{
    const std::string d =
        (fs::current_path() / ("coproc_out_np" + std::to_string(comm()->getNumberOfProcesses())) / name).string();
    // Only the root deletes, and the barrier that follows holds the others back until the old tree
    // is gone. Without it a late deletion could take away files just written, and leftovers of an
    // earlier run could satisfy the existence checks.
    if (comm()->isRoot()) fs::remove_all(d);
    comm()->barrier();
    return d;
}

// Reads the whole file unchanged, in binary mode. A file that cannot be opened gives an empty
// string, so the searches in it then fail.
std::string readFile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Two blocks side by side in x1; ranks given per block (clipped to the number of processes).
SPtr<Grid3D> makeGrid(int rank0, int rank1, bool compressible = true)
{
    // Highest valid rank. makeGrid(0, 2) puts both blocks on rank 0 with one process, and on ranks
    // 0 and 2 with three, which leaves rank 1 without a block.
    const int last    = comm()->getNumberOfProcesses() - 1;
    SPtr<Grid3D> grid = std::make_shared<Grid3D>(comm());
    grid->setDeltaX(1.0);
    grid->setBlockNX(4, 4, 4);
    GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 8.0, 4.0, 4.0));
    grid->accept(gen);
    grid->getBlock(0, 0, 0, 0)->setRank(std::min(rank0, last));
    grid->getBlock(1, 0, 0, 0)->setRank(std::min(rank1, last));

    auto kernel = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    kernel->setBCProcessor(std::make_shared<BCProcessor>());
    SetKernelBlockVisitor setKernel(kernel, 0.1, 1e12, 0.0);
    grid->accept(setKernel);
    // Both block objects exist on every process, but the kernel is touched only where the block's
    // rank is the own one.
    for (int b = 0; b < 2; ++b) {
        SPtr<Block3D> block = grid->getBlock(b, 0, 0, 0);
        if (block->getRank() == comm()->getProcessID()) block->getKernel()->setCompressible(compressible);
    }
    return grid;
}

// Every local node at the equilibrium of rho = 0.01 x1 at rest, with f set per node.
void fillLinearDensity(const SPtr<Grid3D> &grid)
{
    std::vector<SPtr<Block3D>> blocks;
    // Asks for the blocks of level 0 with the own rank. A process that owns none gets an empty
    // list and the loop below does nothing.
    grid->getBlocks(0, comm()->getProcessID(), blocks);
    for (const auto &block : blocks) {
        SPtr<DistributionArray3D> d = block->getKernel()->getDataSet()->getFdistributions();
        // The loops run over the full extent of the array, ghost layers included, because the
        // writers also output ghost nodes. Node 0 of the first block at x = -0.5 gets 0.01 * -0.5
        // = -0.005.
        for (std::size_t z = 0; z < d->getNX3(); ++z)
            for (std::size_t y = 0; y < d->getNX2(); ++y)
                for (std::size_t x = 0; x < d->getNX1(); ++x) {
                    const Vector3D c = grid->getNodeCoordinates(block, (int)x, (int)y, (int)z);
                    LBMReal f[27];
                    D3Q27System::calcCompFeq(f, 0.01 * c[0], 0.0, 0.0, 0.0);
                    d->setDistributionInv(f, x, y, z);
                }
    }
}

// Gives the block on its owner and null on every other process, so the result must be tested
// before use. The index has to be 0 or 1, since the block is dereferenced to read its rank.
SPtr<Block3D> localBlock(const SPtr<Grid3D> &grid, int index)
{
    SPtr<Block3D> b = grid->getBlock(index, 0, 0, 0);
    return b->getRank() == comm()->getProcessID() ? b : nullptr;
}

TEST(WriteMacroscopicQuantitiesCoProcessor, PiecesParallelFileAndCollection)
{
    SPtr<Grid3D> grid = makeGrid(0, 2);
    fillLinearDensity(grid);
    // two solid nodes in the first block: one interior, one on the lower ghost layer
    if (auto b = localBlock(grid, 0)) {
        auto bc = b->getKernel()->getBCProcessor()->getBCArray();
        bc->setSolid(2, 2, 2);
        bc->setSolid(0, 3, 3);
    }
    const std::string path = outDir("mq");
    // Interval 10 starting at 10: step 5 must leave no trace, steps 10 and 20 must each give a
    // parallel file and an entry in the collection.
    auto schedule          = std::make_shared<UbScheduler>(10.0, 10.0);
    WriteMacroscopicQuantitiesCoProcessor mq(grid, schedule, path, WbWriterVtkXmlASCII::getInstance(), nullptr, comm());
    mq.process(5.0); // not due
    mq.process(10.0);
    mq.process(20.0);

    if (comm()->isRoot()) {
        // 5^3 nodes per block without the upper ghost layer; the solid nodes and their cells are gone
        const VtkRead r = vtkRead("pxml", path + "/mq/mq20.pvtu");
        ASSERT_TRUE(r.ok) << r.errors;
        EXPECT_EQ(r.points.size(), 2u * 125u - 2u);
        // Cells start at indices 0 to 3 in each direction. Node (2,2,2) is a corner of 2*2*2 = 8
        // of them. Node (0,3,3) has no cell below it in x1, so it touches only 1*2*2 = 4, and 128
        // - 12 = 116 cells stay.
        EXPECT_EQ(r.cells.size(), 2u * 64u - 8u - 4u); // 8 around the interior node, 4 at the ghost node
        for (const char *name : { "Rho", "Vx", "Vy", "Vz", "Level" }) {
            ASSERT_EQ(r.pointData.count(name), 1u) << name;
            EXPECT_EQ(r.pointData.at(name).values.size(), r.points.size());
        }
        // Compares each value with the position of its own point, so values that got out of step
        // with the points, inside a piece or between pieces, show up here.
        for (std::size_t i = 0; i < r.points.size(); ++i)
            EXPECT_NEAR(r.pointData.at("Rho").values[i], 0.01 * r.points[i][0], 1e-12);
        const std::string pvd = readFile(path + "/mq/mq_collection.pvd");
        EXPECT_NE(pvd.find("timestep=\"10\" group=\"0\" part=\"0\" file=\"mq10.pvtu\""), std::string::npos) << pvd;
        EXPECT_NE(pvd.find("timestep=\"20\" group=\"0\" part=\"0\" file=\"mq20.pvtu\""), std::string::npos) << pvd;
        EXPECT_FALSE(fs::exists(path + "/mq/mq5.pvtu"));
        // pieces in rank order, relative to the parallel file
        const std::string pvtu = readFile(path + "/mq/mq20.pvtu");
        std::size_t last       = 0;
        // Every rank must be listed, also the one without a block when three processes run. Each
        // search result has to lie at or behind the previous one, which fixes the order of the
        // pieces.
        for (int r2 = 0; r2 < comm()->getNumberOfProcesses(); ++r2) {
            const std::size_t pos = pvtu.find("Source=\"mq20/mq" + std::to_string(r2) + "_20.ascii.vtu\"");
            ASSERT_NE(pos, std::string::npos) << pvtu;
            EXPECT_GE(pos, last);
            last = pos;
        }
    }
}

TEST(WriteMacroscopicQuantitiesCoProcessor, RootWithoutBlocksKeepsTheArrays)
{
    if (comm()->getNumberOfProcesses() < 2) GTEST_SKIP() << "needs a root without blocks";
    // With two processes both blocks go to rank 1, with three to ranks 1 and 2. The root is left
    // empty either way.
    SPtr<Grid3D> grid = makeGrid(1, 2);
    fillLinearDensity(grid);
    const std::string path = outDir("mq_noroot");
    WriteMacroscopicQuantitiesCoProcessor mq(grid, std::make_shared<UbScheduler>(1.0, 0.0), path,
                                             WbWriterVtkXmlBinary::getInstance(), nullptr, comm());
    mq.process(0.0);
    if (comm()->isRoot()) {
        const VtkRead r = vtkRead("pxml", path + "/mq/mq0.pvtu");
        ASSERT_TRUE(r.ok) << r.errors;
        EXPECT_EQ(r.points.size(), 250u);
        // Rho, Vx, Vy, Vz and Level. The root has no node to derive the arrays from, yet the
        // parallel file must still declare all five.
        EXPECT_EQ(r.pointData.size(), 5u);
        // The root's empty piece is still listed in the parallel file.
        EXPECT_NE(readFile(path + "/mq/mq0.pvtu").find("mq0/mq0_0.bin.vtu"), std::string::npos);
    }
}

// Density 0.5 and momentum (0.3, 0, 0) at every node: Vx 0.2 compressible, 0.3 incompressible.
TEST(WriteMacroscopicQuantitiesCoProcessor, CompressibleAndIncompressibleValues)
{
    for (bool compressible : { true, false }) {
        SCOPED_TRACE(compressible ? "compressible" : "incompressible");
        SPtr<Grid3D> grid = makeGrid(0, 1, compressible);
        std::vector<SPtr<Block3D>> blocks;
        grid->getBlocks(0, comm()->getProcessID(), blocks);
        for (const auto &block : blocks) {
            auto d               = block->getKernel()->getDataSet()->getFdistributions();
            LBMReal f[27]        = {};
            // Only the rest and the E entries are set. Their sum gives the density 0.2 + 0.3 =
            // 0.5, and E alone carries the momentum 0.3. The compressible velocity divides by 1 +
            // 0.5, so 0.3 / 1.5 = 0.2, while the incompressible one is the momentum itself.
            f[D3Q27System::E]    = 0.3;
            f[D3Q27System::ZERO] = 0.2;
            for (std::size_t z = 0; z < d->getNX3(); ++z)
                for (std::size_t y = 0; y < d->getNX2(); ++y)
                    for (std::size_t x = 0; x < d->getNX1(); ++x) d->setDistributionInv(f, x, y, z);
        }
        // Each pass gets its own directory, so the second cannot read the first one's mq0.pvtu.
        const std::string path = outDir(compressible ? "mq_comp" : "mq_incomp");
        WriteMacroscopicQuantitiesCoProcessor mq(grid, std::make_shared<UbScheduler>(1.0, 0.0), path,
                                                 WbWriterVtkXmlBinary::getInstance(), nullptr, comm());
        mq.process(0.0);
        if (comm()->isRoot()) {
            const VtkRead r = vtkRead("pxml", path + "/mq/mq0.pvtu");
            ASSERT_TRUE(r.ok) << r.errors;
            ASSERT_EQ(r.points.size(), 250u);
            for (double v : r.pointData.at("Vx").values) EXPECT_NEAR(v, compressible ? 0.2 : 0.3, 1e-15);
            for (double v : r.pointData.at("Rho").values) EXPECT_NEAR(v, 0.5, 1e-15);
        }
    }
}

// A NaN on one process ends the step with an error on every process instead of a hang.
TEST(WriteMacroscopicQuantitiesCoProcessor, NanOnOneProcessFailsEverywhere)
{
    SPtr<Grid3D> grid = makeGrid(0, 2);
    fillLinearDensity(grid);
    // With one process the root owns both blocks and only the owner's message is checked. With
    // three, rank 2 is the owner and ranks 0 and 1 must report the failure of another process.
    const bool owner = localBlock(grid, 1) != nullptr;
    if (owner) {
        auto d = localBlock(grid, 1)->getKernel()->getDataSet()->getFdistributions();
        LBMReal f[27];
        // Reads the valid distribution first and replaces a single entry, which is enough to make
        // the density sum NaN. The node needs indices from 0 to 4, since index 5 is the upper
        // ghost layer that this writer leaves out.
        d->getDistribution(f, 3, 4, 1);
        f[D3Q27System::N] = std::numeric_limits<double>::quiet_NaN();
        d->setDistributionInv(f, 3, 4, 1);
    }
    WriteMacroscopicQuantitiesCoProcessor mq(grid, std::make_shared<UbScheduler>(1.0, 0.0), outDir("mq_nan"),
                                             WbWriterVtkXmlASCII::getInstance(), nullptr, comm());
    try {
        mq.process(0.0);
        FAIL() << "no exception";
    } catch (const UbException &e) {
        const std::string what = e.what();
        if (owner) {
            EXPECT_NE(what.find("rho is not a number (nan or -1.#IND) or infinity number -1.#INF in block="),
                      std::string::npos)
                << what;
            EXPECT_NE(what.find(", node=3,4,1"), std::string::npos) << what;
        } else {
            EXPECT_NE(what.find("failed on another process"), std::string::npos) << what;
        }
    }
}

TEST(WriteBoundaryConditionsCoProcessor, BoundaryClassesPerNode)
{
    SPtr<Grid3D> grid = makeGrid(0, 2);
    // One node at (x1, 1, 1) of the first block: the flags to set on it and the number expected in
    // the output.
    struct Row {
        int x1;
        std::function<void(BoundaryConditions &)> set;
        double expected;
    };
    // The first two rows carry two kinds of flags on one node and so fix the precedence: no-slip
    // (1) wins over velocity (2), and velocity wins over density (3). The last row has a boundary
    // object without any flag and must give 0.
    const std::vector<Row> rows{
        { 1,
          [](BoundaryConditions &bc) {
              bc.setNoSlipBoundaryFlag(D3Q27System::E);
              bc.setVelocityBoundaryFlag(D3Q27System::W);
          },
          1.0 },
        { 2,
          [](BoundaryConditions &bc) {
              bc.setVelocityBoundaryFlag(D3Q27System::E);
              bc.setDensityBoundaryFlag(D3Q27System::W);
          },
          2.0 },
        { 3, [](BoundaryConditions &bc) { bc.setDensityBoundaryFlag(D3Q27System::N); }, 3.0 },
        { 4, [](BoundaryConditions &bc) { bc.setSlipBoundaryFlag(D3Q27System::N); }, 4.0 },
        { 5, [](BoundaryConditions &) {}, 0.0 },
    };
    if (auto b = localBlock(grid, 0)) {
        auto bcArray = b->getKernel()->getBCProcessor()->getBCArray();
        for (const Row &row : rows) {
            auto bc = std::make_shared<BoundaryConditions>();
            row.set(*bc);
            bcArray->setBC(row.x1, 1, 1, bc);
        }
        bcArray->setSolid(1, 2, 1);
        // A corner node of the block's lattice belongs to exactly one cell, hence one node and one
        // cell less in the totals below.
        bcArray->setUndefined(5, 5, 5); // upper ghost corner: node and its cell left out
    }
    const std::string path = outDir("bc");
    WriteBoundaryConditionsCoProcessor bcOut(grid, std::make_shared<UbScheduler>(1.0, 0.0), path,
                                             WbWriterVtkXmlBinary::getInstance(), comm());
    bcOut.process(0.0);
    if (comm()->isRoot()) {
        const VtkRead r = vtkRead("pxml", path + "/bc/bc0.pvtu");
        ASSERT_TRUE(r.ok) << r.errors;
        // ghost layers on both sides are written: 6^3 nodes and 5^3 cells per block
        EXPECT_EQ(r.points.size(), 2u * 216u - 1u);
        EXPECT_EQ(r.cells.size(), 2u * 125u - 1u);
        // The array is looked up with the blank in its name in the encoded form %20.
        const auto &kinds = r.pointData.at("Boundary%20Conditions").values;
        const auto &geo   = r.pointData.at("Geometry").values;
        ASSERT_EQ(kinds.size(), r.points.size());
        // block 0 lies at x1 in [0, 4]; node (ix1, 1, 1) sits at x = ix1 - 0.5
        auto at = [&](double x, double y, double z) {
            // Returns the number of points when nothing matches, so callers must check the index
            // before using it. The first match counts: the blocks overlap by their ghost layers,
            // and x = 3.5 and x = 4.5 occur in both. The row with x1 = 4 sits at 3.5, so its value
            // 4 is found only if the first block's points come before the second's.
            for (std::size_t i = 0; i < r.points.size(); ++i)
                if (std::fabs(r.points[i][0] - x) < 1e-6 && std::fabs(r.points[i][1] - y) < 1e-6 &&
                    std::fabs(r.points[i][2] - z) < 1e-6)
                    return i;
            return r.points.size();
        };
        for (const Row &row : rows) {
            const std::size_t i = at(row.x1 - 0.5, 0.5, 0.5);
            ASSERT_LT(i, r.points.size());
            EXPECT_EQ(kinds[i], row.expected) << "x1=" << row.x1;
            EXPECT_EQ(geo[i], 0.0);
        }
        const std::size_t solid = at(0.5, 1.5, 0.5);
        ASSERT_LT(solid, r.points.size());
        // A solid node is marked in the geometry array and stays 0 in the array of boundary kinds.
        EXPECT_EQ(geo[solid], 1.0);
        EXPECT_EQ(kinds[solid], 0.0);
    }
}

TEST(WriteBlocksCoProcessor, RootWritesAllBlocksWithTheirRanks)
{
    SPtr<Grid3D> grid      = makeGrid(0, 2);
    const std::string path = outDir("blocks");
    WriteBlocksCoProcessor blocks(grid, std::make_shared<UbScheduler>(1.0, 0.0), path,
                                  WbWriterVtkXmlBinary::getInstance(), comm());
    blocks.process(0.0);
    blocks.process(1.0);
    // All processes have finished their steps when the root counts the files below, so a file
    // written by another process would be counted too.
    comm()->barrier();
    if (comm()->isRoot()) {
        const VtkRead r = vtkRead("xml", path + "/blocks/blocks_0_1.bin.vtu");
        ASSERT_TRUE(r.ok) << r.errors;
        ASSERT_EQ(r.cells.size(), 2u);
        const auto &rank = r.cellData.at("rank").values;
        EXPECT_EQ(rank[0], 0.0);
        // The second block was given rank 2, clipped as in makeGrid: 0 with one process, 2 with
        // three.
        EXPECT_EQ(rank[1], std::min(2, comm()->getNumberOfProcesses() - 1));
        // Point 6 of a VTK hexahedron is the corner opposite point 0. The first block spans x from
        // 0 to 4, so its upper end is 4.
        EXPECT_EQ(r.points[6][0], 4.0);
        const std::string pvd = readFile(path + "/blocks/blocks_collection.pvd");
        EXPECT_NE(pvd.find("file=\"blocks_0_0.bin.vtu\""), std::string::npos) << pvd;
        EXPECT_NE(pvd.find("file=\"blocks_0_1.bin.vtu\""), std::string::npos) << pvd;
        // one file per step, whatever the number of processes
        std::size_t files = 0;
        // The comparison adds 1 for a .vtu file and 0 for anything else, such as the collection
        // file.
        for (const auto &entry : fs::directory_iterator(path + "/blocks")) files += entry.path().extension() == ".vtu";
        EXPECT_EQ(files, 2u);
    }
}

// The root cannot write: every process gets the error, none runs on into the next collective.
TEST(WriteBlocksCoProcessor, RootFailureReachesEveryProcess)
{
    SPtr<Grid3D> grid      = makeGrid(0, 2);
    const std::string path = outDir("blocks_fail");
    if (comm()->isRoot()) {
        // The directory must be made here because outDir only removes it. A regular file then
        // takes the name that the output directory needs, so the root cannot open its file below
        // it.
        fs::create_directories(path);
        std::ofstream(path + "/blocks") << "a file where the directory should be";
    }
    comm()->barrier();
    WriteBlocksCoProcessor blocks(grid, std::make_shared<UbScheduler>(1.0, 0.0), path,
                                  WbWriterVtkXmlBinary::getInstance(), comm());
    try {
        blocks.process(0.0);
        FAIL() << "no exception";
    } catch (const UbException &e) {
        const std::string what = e.what();
        // The root reports its own cause, the others only learn that some process failed. With one
        // process only the root's text is checked.
        EXPECT_NE(what.find(comm()->isRoot() ? "couldn't open file" : "failed on another process"), std::string::npos)
            << what;
    }
}

// 2 blocks of 4^3 on level 0 and 2 on level 1: 2*64 + 2*2*64 = 384 updates per coarse step.
TEST(NUPSCounterCoProcessor, ReportArithmetic)
{
    SPtr<Grid3D> grid = std::make_shared<Grid3D>(comm());
    grid->setBlockNX(4, 4, 4);
    grid->addBlock(std::make_shared<Block3D>(0, 0, 0, 0));
    grid->addBlock(std::make_shared<Block3D>(1, 0, 0, 0));
    grid->addBlock(std::make_shared<Block3D>(0, 0, 0, 1));
    grid->addBlock(std::make_shared<Block3D>(1, 0, 0, 1));
    // Must be set before the counter is built. The first report then covers the 10 steps from 100
    // to 110, not all 110.
    grid->setTimeStep(100.0); // restarted at step 100
    double now = 50.0;
    std::ostringstream log;
    // The log goes into a local stream, which has to be replaced by std::clog again before the
    // test ends and the stream is destroyed.
    Output2Stream::setStream(&log, false);
    // The counter reads time through the given function. It is built while now is 50, so moving
    // now to 54 afterwards makes exactly 4 seconds pass. The argument 2 is the number of threads
    // per process.
    NUPSCounterCoProcessor nups(grid, std::make_shared<UbScheduler>(10.0, 110.0), 2, comm(), [&] { return now; });
    now = 54.0;
    // Not due, since the schedule starts at 110. A report here would restart the interval and
    // spoil the numbers for step 110.
    nups.process(105.0);
    nups.process(110.0);
    Output2Stream::setStream(&std::clog, false);
    if (comm()->isRoot()) {
        const int np = comm()->getNumberOfProcesses();
        EXPECT_EQ(nups.getNodesPerGrid(), 384.0);
        EXPECT_EQ(nups.getNodesPerProcess(), 384.0 / np);
        const std::string t = log.str();
        EXPECT_NE(t.find("Calculation step = 110\n"), std::string::npos) << t;
        // 384 updates per step * 10 steps / 4 s = 960.
        EXPECT_NE(t.find("Total performance = 960 NUPS"), std::string::npos) << t;
        // Expected texts are built through a stream so that the numbers get default stream
        // formatting. With three processes they are 320 per process and 160 per thread.
        std::ostringstream perProcess, perThread;
        perProcess << "Performance per process = " << 960.0 / np << " NUPS";
        perThread << "Performance per thread = " << 960.0 / np / 2 << " NUPS";
        EXPECT_NE(t.find(perProcess.str()), std::string::npos) << t;
        EXPECT_NE(t.find(perThread.str()), std::string::npos) << t;
        EXPECT_NE(t.find("Time for 10 steps = 4 s"), std::string::npos) << t;
    } else {
        // Only the root reports.
        EXPECT_TRUE(log.str().empty());
    }
}

// Volume-weighted sums over a box equal the analytic sums whatever the partition.
TEST(IntegrateValuesHelper, RegionSumsOnAnyProcessCount)
{
    SPtr<Grid3D> grid = makeGrid(0, 2);
    fillLinearDensity(grid);
    if (auto b = localBlock(grid, 0)) b->getKernel()->getBCProcessor()->getBCArray()->setSolid(3, 2, 2);
    // nodes at x = 0.5 .. 7.5; the box takes x in [1.5, 6.5], y in [0.5, 1.5], z in [0.5, 3.5]
    IntegrateValuesHelper h(grid, comm(), 1.5, 0.5, 0.5, 6.5, 1.5, 3.5);
    h.calculateMQ();
    if (comm()->isRoot()) {
        double rho = 0.0;
        int nodes  = 0;
        // Rebuilds the sum from node positions: 6 * 2 * 4 = 48 nodes in the box, less the solid
        // one, gives 47. The box crosses the border between the blocks at x = 4. Nodes at 3.5 and
        // 4.5 also exist as ghost nodes of the neighbour, so counting those too would raise the
        // number above 47.
        for (int i = 1; i <= 6; ++i)
            for (int j = 0; j < 2; ++j)
                for (int k = 0; k < 4; ++k) {
                    if (i == 2 && j == 1 && k == 1) continue; // the solid node (3,2,2) at (2.5, 1.5, 1.5)
                    rho += 0.01 * (i + 0.5);
                    ++nodes;
                }
        EXPECT_EQ(h.getNumberOfFluidsNodes(), nodes);
        EXPECT_EQ(h.getNumberOfSolidNodes(), 1.0);
        EXPECT_NEAR(h.getRhoSum(), rho, 1e-13);
        // With a node distance of 1 each node stands for a volume of 1, so the volume equals the
        // number of fluid nodes.
        EXPECT_EQ(h.getVolumeSum(), nodes);
        EXPECT_NEAR(h.getVx1Sum(), 0.0, 1e-15);
    } else {
        // The totals arrive at the root only, the other processes keep 0.
        EXPECT_EQ(h.getNumberOfFluidsNodes(), 0.0);
    }
}
} // namespace
