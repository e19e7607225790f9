/*
 * Builds a two-level channel flow, runs it and dumps its state in a form that can be compared byte
 * by byte. A Channel starts with an empty grid, which freshStart or a checkpoint restart must fill
 * before run or writeField is called. The fields and averages are written to directories, and
 * filesOf turns such a directory into a map, so that comparing two runs means comparing two maps.
 * Setup, writing and the partition visitor act on all processes together, so every process must
 * make the same calls in the same order.
 */
#pragma once

// A force-driven, disturbed channel between two walls, periodic in x1 and x2, with a refined
// patch of level 1 in its middle: the case of the per-process checkpoint tests.
#include <mpi.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "CoProcessors/MPIIORestartCoProcessor.h"
#include "CoProcessors/TimeAveragedValuesCoProcessor.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Grid/Grid3DVisitor.h"
#include "Interactors/D3Q27Interactor.h"
#include "Interactors/InteractorsHelper.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/D3Q27System.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/InitDistributionsBlockVisitor.h"
#include "Visitors/MetisPartitioningGridVisitor.h"
#include "Visitors/OverlapBlockVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/SetInterpolationDirsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "Visitors/SetUndefinedNodesBlockVisitor.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/writer/WbWriterVtkXmlBinary.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "support/FlowCase.h"

namespace refined_channel
{
const double nuLB  = 0.05;
const double H     = 12.0;
// The plane channel relation u = force * H * H / (8 * nuLB) solved for the force at a peak
// velocity of 0.01, about 2.8e-5 here.
const double force = 8.0 * nuLB * 0.01 / (H * H);

inline int rank()
{
    int r = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &r);
    return r;
}

inline int processes()
{
    int s = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &s);
    return s;
}

//! Deals the blocks of each level out to all processes but the last (all of them on one).
class SkipLastProcessVisitor final : public Grid3DVisitor
{
public:
    // On 4 processes the blocks of a level go to 0, 1, 2, 0, 1 and so on, and process 3 stays
    // empty, which exercises processes without blocks. The count restarts on each level. Ownership
    // follows from the position in the list alone, so all processes must see the blocks in the
    // same order.
    void visit(SPtr<Grid3D> grid) override
    {
        const int owners = processes() > 1 ? processes() - 1 : 1;
        for (int level = 0; level <= Grid3D::MAXLEVEL; level++) {
            std::vector<SPtr<Block3D>> blocks;
            grid->getBlocks(level, blocks);
            for (size_t i = 0; i < blocks.size(); i++) blocks[i]->setRank((int)i % owners);
        }
    }
};

struct Channel {
    SPtr<Communicator> comm                        = MPICommunicator::getInstance();
    SPtr<BCAdapter> noSlip                         = std::make_shared<NoSlipBCAdapter>();
    SPtr<BoundaryConditionsBlockVisitor> bcVisitor = std::make_shared<BoundaryConditionsBlockVisitor>();
    SPtr<Grid3D> grid                              = std::make_shared<Grid3D>(comm);
    SPtr<BCProcessor> bcProcessor                  = std::make_shared<BCProcessor>();
    SPtr<CompressibleCumulant4thOrderViscosityLBMKernel> kernel =
        std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    // Starts false for every Channel and is passed to flow_case::run with the grid, so each grid
    // has its own flag.
    bool connected = false;

    // Forcing in x1 drives the flow, since a channel periodic in x1 has no inflow. The kernel set
    // up here is the template for freshStart and for a restart through checkpoints.
    Channel()
    {
        noSlip->attachAlgorithm(std::make_shared<NoSlipBCAlgorithm>());
        bcVisitor->addBC(noSlip);
        kernel->setBulkViscosity(10.0 * nuLB);
        kernel->setWithForcing(true);
        kernel->setForcingX1(force);
        kernel->setBCProcessor(bcProcessor);
    }

    //! 4 x 2 x 3 blocks of 4^3 nodes, one block of the middle layer refined; METIS or the given partition.
    void freshStart(SPtr<Grid3DVisitor> partition = SPtr<Grid3DVisitor>())
    {
        // Spacing, block size and periodicity go first because the blocks are generated from them:
        // 16, 8 and 12 over 4 give 4 x 2 x 3 blocks.
        grid->setDeltaX(1.0);
        grid->setBlockNX(4, 4, 4);
        grid->setPeriodicX1(true);
        grid->setPeriodicX2(true);
        GenBlocksGridVisitor genBlocks(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 16.0, 8.0, H));
        grid->accept(genBlocks);
        // Block (1, 0, 1) spans x1 from 4 to 8, x2 from 0 to 4 and x3 from 4 to 8, so one coarse
        // layer remains between the patch and each wall.
        grid->expandBlock(1, 0, 1, 0);
        OverlapBlockVisitor overlap(1, false);
        grid->accept(overlap);
        std::vector<int> dirs;
        for (int d = D3Q27System::FSTARTDIR; d <= D3Q27System::FENDDIR; d++) dirs.push_back(d);
        SetInterpolationDirsBlockVisitor flags(dirs);
        grid->accept(flags);
        // The IDs are renumbered only after refinement and overlap have changed the set of blocks.
        grid->renumberBlockIDs();

        // Each wall is a slab 4 thick, touching the flow at x3 = 0 or x3 = H. It reaches 4 past
        // the box in x1 and x2, so its side faces lie outside the flow.
        auto lower = std::make_shared<GbCuboid3D>(-4.0, -4.0, -4.0, 20.0, 12.0, 0.0);
        auto upper = std::make_shared<GbCuboid3D>(-4.0, -4.0, H, 20.0, 12.0, H + 4.0);
        if (!partition)
            partition = std::make_shared<MetisPartitioningGridVisitor>(
                comm, MetisPartitioningGridVisitor::LevelBased, D3Q27System::B, MetisPartitioner::KWAY, false, 0);
        InteractorsHelper helper(grid, partition, true);
        helper.addInteractor(std::make_shared<D3Q27Interactor>(lower, grid, noSlip, Interactor3D::SOLID));
        helper.addInteractor(std::make_shared<D3Q27Interactor>(upper, grid, noSlip, Interactor3D::SOLID));
        helper.selectBlocks();
        // Kernels have to be in place before helper.setBC, because the boundary conditions are
        // stored with each block's kernel. The boundary visitor then works on what setBC has
        // entered.
        SetKernelBlockVisitor kernelVisitor(kernel, nuLB, 1e12, 1e6);
        grid->accept(kernelVisitor);
        SetUndefinedNodesBlockVisitor undefined;
        grid->accept(undefined);
        helper.setBC();
        grid->accept(*bcVisitor);
        InitDistributionsBlockVisitor init;
        // The factors approximate 2 pi / 8 in x2 and pi / 12 in x3, so vx1 fits the periodic width
        // and nearly vanishes at both walls. Likewise 0.39 is close to 2 pi / 16, one wave along
        // x1.
        init.setVx1("0.01*sin(x2*0.785)*sin(x3*0.26)");
        init.setVx3("0.004*cos(x1*0.39)");
        grid->accept(init);
    }

    // The scheduler takes the interval before the first step, the reverse of the parameters here.
    // With the default interval a test run gets one checkpoint, at first.
    SPtr<MPIIORestartCoProcessor> checkpoints(const std::string &path, double first, double interval = 1e9)
    {
        auto cp =
            std::make_shared<MPIIORestartCoProcessor>(grid, std::make_shared<UbScheduler>(interval, first), path, comm);
        cp->setLBMKernel(kernel);
        cp->setBCProcessor(bcProcessor);
        cp->setBCVisitor(bcVisitor);
        return cp;
    }

    void run(int lastStep, const std::vector<SPtr<CoProcessor>> &coProcessors)
    {
        flow_case::run(grid, connected, nuLB, lastStep, coProcessors);
    }

    //! Every process writes the distributions and time-averaged sums of its blocks, one file per block named by its
    //! indexes and level, into dir.
    void writeField(const std::string &dir) const
    {
        // Only process 0 clears the directory. The barrier keeps the others from writing into it
        // before it has been recreated.
        if (rank() == 0) {
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
        }
        MPI_Barrier(MPI_COMM_WORLD);
        // Covers levels 0 and 1, the two that freshStart creates; a deeper refinement would need a
        // higher bound.
        for (int level = 0; level <= 1; level++) {
            std::vector<SPtr<Block3D>> blocks;
            grid->getBlocks(level, rank(), blocks);
            for (const auto &b : blocks) {
                // The kernel must keep its distributions in this class, as the three parts are
                // read straight from it.
                auto fd = std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(
                    b->getKernel()->getDataSet()->getFdistributions());
                // Block (1, 0, 2) of level 0 is written to 1_0_2_0. The name leaves out the
                // process, so runs with different partitions can still be compared.
                std::ofstream out(dir + "/" + std::to_string(b->getX1()) + "_" + std::to_string(b->getX2()) + "_" +
                                      std::to_string(b->getX3()) + "_" + std::to_string(b->getLevel()),
                                  std::ios::binary);
                const DataSet3D &ds = *b->getKernel()->getDataSet();
                // These are plain pointers into arrays that the data set owns, so the data set
                // must keep them until the writing below is done. Their fixed order matters
                // because the file has no header or separators.
                std::vector<const MbPoolVector<double> *> parts{ &fd->getLocalDistributions()->getDataVector(),
                                                                 &fd->getNonLocalDistributions()->getDataVector(),
                                                                 &fd->getZeroDistributions()->getDataVector() };
                // An average array that was never set is null and left out, which makes the file
                // shorter.
                for (const auto &a : { ds.getAverageDensityArray(), ds.getAverageVelocityArray(),
                                       ds.getAverageFluktuationsArray(), ds.getAverageTripleArray() })
                    if (a) parts.push_back(&a->getDataVector());
                for (const MbPoolVector<double> *v : parts)
                    out.write(reinterpret_cast<const char *>(v->data()), (std::streamsize)(v->size() * sizeof(double)));
            }
        }
        // After this barrier every process has closed its files, so process 0 may read the whole
        // directory.
        MPI_Barrier(MPI_COMM_WORLD);
    }
};

//! Time averages of the four kinds over a window from step 4 to 19 that crosses step 10.
inline SPtr<TimeAveragedValuesCoProcessor> averages(Channel &ch, const std::string &path)
{
    using TAV = TimeAveragedValuesCoProcessor;
    // Samples fall on steps 4, 7, 10, 13, 16 and 19. A restart from step 10 therefore has to carry
    // three samples over and add three more.
    return std::make_shared<TAV>(ch.grid, path, WbWriterVtkXmlBinary::getInstance(),
                                 std::make_shared<UbScheduler>(3.0, 4.0, 19.0), ch.comm,
                                 TAV::Density | TAV::Velocity | TAV::Fluctuations | TAV::Triplecorrelations);
}

//! The files of a directory and their contents.
inline std::map<std::string, std::string> filesOf(const std::string &dir)
{
    std::map<std::string, std::string> files;
    // A missing directory gives an empty map, and two empty maps compare equal, so a caller should
    // check that its reference is not empty.
    if (!std::filesystem::exists(dir)) return files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Keys are relative to dir, so files from two different directories match by name.
        files[std::filesystem::relative(entry.path(), dir).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}
} // namespace refined_channel
