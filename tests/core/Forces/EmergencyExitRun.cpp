// Runs the emergency exit, which ends every process with status 0 inside collectData.
// "due" and "notdue": a stop request ("true", or "1" for notdue) at step 10.7; the checkpoint
// of step 10 must be written whether its schedule is due there or not, and cp.txt names it;
// "word_<w>" and "unreadable" are requests too (a word that is no boolean, a file not readable).
// "interrupt": a shear flow stopped at step 7, where no checkpoint is due; "resume" (run after
// it) continues from that checkpoint to step 15 and compares the distributions bit for bit
// with an uninterrupted run to step 15.
#include <mpi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "BoundaryConditions/BCProcessor.h"
#include "CoProcessors/EmergencyExitCoProcessor.h"
#include "CoProcessors/MPIIOMigrationCoProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/D3Q27System.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/InitDistributionsBlockVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "numerics/geometry3d/GbCuboid3D.h"

namespace fs = std::filesystem;

namespace
{
const double nuLB  = 0.02;
const int stopStep = 7, endStep = 15;

std::string checkpointDir;
int expectedStep   = -1;
bool isRootProcess = false;

std::string readText(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// runs on exit(0): the checkpoint of the stop step must be there and named in cp.txt
void checkAtExit()
{
    if (!isRootProcess) return;
    const std::string step  = std::to_string(expectedStep);
    const bool there        = fs::exists(checkpointDir + "/mpi_io_cp/mpi_io_cp_" + step + "/cpBlocks.bin");
    const std::string named = readText(checkpointDir + "/mpi_io_cp/cp.txt");
    if (!there || named != step + " ") {
        std::fprintf(stderr, "FAILED: checkpoint of step %s %s, cp.txt holds \"%s\"\n", step.c_str(),
                     there ? "written" : "missing", named.c_str());
        _exit(1);
    }
    std::printf("PASSED: exited with the checkpoint of step %s\n", step.c_str());
}

//! three blocks of 4^3 nodes, periodic on every axis, spread over the processes
struct ShearFlow {
    SPtr<Communicator> comm       = MPICommunicator::getInstance();
    SPtr<Grid3D> grid             = std::make_shared<Grid3D>(comm);
    SPtr<BCProcessor> bcProcessor = std::make_shared<BCProcessor>();
    SPtr<CompressibleCumulant4thOrderViscosityLBMKernel> kernel =
        std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();

    ShearFlow() { kernel->setBCProcessor(bcProcessor); }

    void freshStart()
    {
        grid->setDeltaX(1.0);
        grid->setBlockNX(4, 4, 4);
        grid->setPeriodicX1(true);
        grid->setPeriodicX2(true);
        grid->setPeriodicX3(true);
        GenBlocksGridVisitor gen(std::make_shared<GbCuboid3D>(0.0, 0.0, 0.0, 12.0, 4.0, 4.0));
        grid->accept(gen);
        for (int i = 0; i < 3; ++i) grid->getBlock(i, 0, 0, 0)->setRank(i % comm->getNumberOfProcesses());
        SetKernelBlockVisitor kernels(kernel, nuLB, 1e12, 0.0);
        grid->accept(kernels);
        InitDistributionsBlockVisitor init;
        init.setVx1("0.02*sin(0.5*x2)+0.01*cos(0.3*x3)");
        init.setVx2("0.01*sin(0.5*x1)");
        grid->accept(init);
    }

    SPtr<MPIIOMigrationCoProcessor> checkpoints(const std::string &path)
    {
        // never due: only the emergency exit writes
        auto cp =
            std::make_shared<MPIIOMigrationCoProcessor>(grid, std::make_shared<UbScheduler>(1000, 1000), path, comm);
        cp->setLBMKernel(kernel);
        cp->setBCProcessor(bcProcessor);
        cp->setBCVisitor(std::make_shared<BoundaryConditionsBlockVisitor>());
        return cp;
    }

    void run(int lastStep, const std::vector<SPtr<CoProcessor>> &coProcessors)
    {
        auto iProcessor = std::make_shared<CompressibleOffsetMomentsInterpolationProcessor>();
        iProcessor->setBulkViscosity(nuLB, nuLB);
        SetConnectorsBlockVisitor connectors(comm, true, D3Q27System::FENDDIR + 1, nuLB, iProcessor);
        grid->accept(connectors);
        BasicCalculator calculator(grid, std::make_shared<UbScheduler>(1e9, 1e9), lastStep);
        for (const auto &c : coProcessors) calculator.addCoProcessor(c);
        calculator.calculate();
    }

    //! the distributions of this process's blocks by block index
    std::map<int, std::vector<double>> field()
    {
        std::map<int, std::vector<double>> f;
        std::vector<SPtr<Block3D>> blocks;
        grid->getBlocks(0, comm->getProcessID(), blocks);
        for (const auto &b : blocks) {
            SPtr<DistributionArray3D> d = b->getKernel()->getDataSet()->getFdistributions();
            std::vector<double> &v      = f[b->getX1()];
            for (size_t x3 = 1; x3 + 1 < d->getNX3(); x3++)
                for (size_t x2 = 1; x2 + 1 < d->getNX2(); x2++)
                    for (size_t x1 = 1; x1 + 1 < d->getNX1(); x1++) {
                        LBMReal values[27];
                        d->getDistribution(values, x1, x2, x3);
                        v.insert(v.end(), values, values + 27);
                    }
        }
        return f;
    }
};

//! writes the stop request at its step, before the emergency exit reads the file
class StopRequest final : public CoProcessor
{
public:
    StopRequest(SPtr<Grid3D> g, std::string file, SPtr<Communicator> c)
        : CoProcessor(g, std::make_shared<UbScheduler>(1, 0)), stopFile(std::move(file)), comm(std::move(c))
    {}
    void process(double step) override
    {
        if ((int)step == stopStep && comm->isRoot()) std::ofstream(stopFile, std::ios::trunc) << "true";
        comm->barrier();
    }

private:
    std::string stopFile;
    SPtr<Communicator> comm;
};

int fail(const std::string &what)
{
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    MPI_Abort(MPI_COMM_WORLD, 1);
    return 1;
}
} // namespace

int main(int argc, char **argv)
{
    MPI_Init(&argc, &argv);
    UbLog::reportingLevel() = logWARNING;
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const std::string mode  = argc > 1 ? argv[1] : "";
    isRootProcess           = comm->isRoot();
    const std::string np    = std::to_string(comm->getNumberOfProcesses());

    if (mode == "interrupt" || mode == "resume") {
        checkpointDir = (fs::current_path() / ("emergency_exit_flow_np" + np)).string();
        if (mode == "interrupt") {
            if (isRootProcess) fs::remove_all(checkpointDir);
            comm->barrier();
            ShearFlow flow;
            flow.freshStart();
            auto checkpoint = flow.checkpoints(checkpointDir);
            auto exitCp     = std::make_shared<EmergencyExitCoProcessor>(flow.grid, std::make_shared<UbScheduler>(1, 0),
                                                                     checkpointDir, checkpoint, comm);
            auto request    = std::make_shared<StopRequest>(flow.grid, checkpointDir + "/exit/stop.txt", comm);
            expectedStep    = stopStep;
            std::atexit(checkAtExit);
            flow.run(endStep, { checkpoint, request, exitCp });
            return fail("the run went on past the stop request");
        }

        // each process writes the field of its blocks, the root compares block by block: the
        // restart may place the blocks on other processes than the fresh start
        const std::string fields = checkpointDir + "/fields";
        auto save                = [&](ShearFlow &flow, const std::string &run) {
            for (const auto &entry : flow.field()) {
                std::ofstream out(fields + "/" + run + std::to_string(entry.first), std::ios::binary);
                out.write(reinterpret_cast<const char *>(entry.second.data()),
                                         (std::streamsize)(entry.second.size() * sizeof(double)));
            }
        };
        if (isRootProcess) fs::create_directories(fields);
        comm->barrier();
        {
            ShearFlow resumed;
            auto reader    = resumed.checkpoints(checkpointDir);
            const int step = reader->readCpTimeStep();
            if (step != stopStep) return fail("cp.txt names step " + std::to_string(step));
            reader->restart(step);
            resumed.run(endStep, { reader });
            save(resumed, "resumed");

            ShearFlow uninterrupted;
            uninterrupted.freshStart();
            uninterrupted.run(endStep, {});
            save(uninterrupted, "uninterrupted");
        }
        comm->barrier();
        if (isRootProcess) {
            for (int block = 0; block < 3; block++) {
                const std::string a = readText(fields + "/resumed" + std::to_string(block));
                const std::string b = readText(fields + "/uninterrupted" + std::to_string(block));
                if (a.empty() || a != b)
                    return fail("the resumed field of block " + std::to_string(block) + " at step " +
                                std::to_string(endStep) + " differs");
            }
            std::printf("PASSED: resumed field equals the uninterrupted one\n");
        }
        comm->barrier();
        MPI_Finalize();
        return 0;
    }

    // "word_<w>": a stop file holding w, no boolean; "unreadable": a stop file that can't be read.
    // Both are requests: the checkpoint of step 10 is written where it is not due.
    const bool due = mode == "due";
    checkpointDir  = (fs::current_path() / ("emergency_exit_np" + np + "_" + mode)).string();
    if (isRootProcess) fs::remove_all(checkpointDir);
    comm->barrier();

    ShearFlow flow;
    flow.freshStart();
    auto checkpoint = std::make_shared<MPIIOMigrationCoProcessor>(
        flow.grid, std::make_shared<UbScheduler>(10, due ? 10 : 20), checkpointDir, comm);
    EmergencyExitCoProcessor exitCp(flow.grid, std::make_shared<UbScheduler>(1, 0), checkpointDir, checkpoint, comm);
    if (isRootProcess) {
        const std::string stopFile = checkpointDir + "/exit/stop.txt";
        if (mode == "unreadable") {
            fs::remove(stopFile);
            fs::create_directories(stopFile);
        } else
            std::ofstream(stopFile, std::ios::trunc) << (due                ? "true"
                                                         : mode == "notdue" ? "1"
                                                                            : mode.substr(mode.find('_') + 1));
    }
    comm->barrier();

    expectedStep = 10;
    std::atexit(checkAtExit);
    exitCp.collectData(10.7);
    return fail("collectData returned on rank " + std::to_string(comm->getProcessID()));
}
