#include <mpi.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <muParser.h>

#include "BoundaryConditions/BCFunction.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/DensityBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAdapter.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/NonEqDensityBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAdapter.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "CoProcessors/MPIIOFile.h"
#include "CoProcessors/MPIIOMigrationCoProcessor.h"
#include "CoProcessors/NUPSCounterCoProcessor.h"
#include "CoProcessors/WriteBlocksCoProcessor.h"
#include "CoProcessors/WriteBoundaryConditionsCoProcessor.h"
#include "CoProcessors/WriteMacroscopicQuantitiesCoProcessor.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Interactors/D3Q27Interactor.h"
#include "Interactors/Interactor3D.h"
#include "Interactors/InteractorsHelper.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/CompressibleOffsetMomentsInterpolationProcessor.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "LBM/LBMUnitConverter.h"
#include "Parallel/MPICommunicator.h"
#include "Parallel/MetisPartitioner.h"
#include "Utilities/ConfigurationFile.h"
#include "Utilities/DirectoryLock.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "Visitors/GenBlocksGridVisitor.h"
#include "Visitors/InitDistributionsBlockVisitor.h"
#include "Visitors/MetisPartitioningGridVisitor.h"
#include "Visitors/SetConnectorsBlockVisitor.h"
#include "Visitors/SetKernelBlockVisitor.h"
#include "Visitors/SetUndefinedNodesBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"
#include "basics/writer/WbWriterVtkXmlBinary.h"
#include "basics/writer/registerWbWriters.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbCylinder3D.h"
#include "numerics/geometry3d/creator/registerGbObject3DCreators.h"

namespace
{
struct Parameters
{
    std::string pathname;
    int numOfThreads;
    std::vector<int> blocknx;
    double uLB;
    double endTime;
    double outTime;
    double availMem;
    int refineLevel;
    double Re;
    double dx;
    std::vector<double> length;
    bool logToFile;
    double restartStep;
    double cpStart;
    double cpStep;
    bool newStart;
};

// Collective: the root reads the file and hands its text to every process, so that all of them
// run with the same parameters; a failure on the root is thrown on every process.
std::string readOnRoot(const std::string &filename, const std::string &failure)
{
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    std::string text;
    long long length = -1;
    if (rank == 0) {
        std::ifstream in(filename, std::ios::binary);
        if (in.good()) {
            std::ostringstream contents;
            contents << in.rdbuf();
            if (!in.bad()) {
                text   = contents.str();
                length = (long long)text.size();
            }
        }
    }
    MPI_Bcast(&length, 1, MPI_LONG_LONG, 0, MPI_COMM_WORLD);
    if (length < 0) throw UbException(UB_EXARGS, failure);
    if (length > INT_MAX) throw UbException(UB_EXARGS, "file " + filename + " is too large");
    text.resize((size_t)length);
    MPI_Bcast(&text[0], (int)length, MPI_CHAR, 0, MPI_COMM_WORLD);
    return text;
}

Parameters readParameters(const std::string &configname)
{
    ConfigurationFile config;
    config.loadText(readOnRoot(configname, "Cannot read configuration file " + configname + "!"));

    Parameters p;
    p.pathname     = config.getString("pathname");
    p.numOfThreads = config.getValue<int>("numOfThreads");
    p.blocknx      = config.getVector<int>("blocknx");
    p.uLB          = config.getValue<double>("uLB");
    p.endTime      = config.getValue<double>("endTime");
    p.outTime      = config.getValue<double>("outTime");
    p.availMem     = config.getValue<double>("availMem");
    p.refineLevel  = config.getValue<int>("refineLevel");
    p.Re           = config.getValue<double>("Re");
    p.dx           = config.getValue<double>("dx");
    p.length       = config.getVector<double>("length");
    p.logToFile    = config.getValue<bool>("logToFile");
    p.restartStep  = config.getValue<double>("restartStep");
    p.cpStart      = config.getValue<double>("cpStart");
    p.cpStep       = config.getValue<double>("cpStep");
    p.newStart     = config.getValue<bool>("newStart");
    return p;
}

void requirePositive(double value, const std::string &key)
{
    if (!(value > 0.0))
        throw UbException(UB_EXARGS, "The parameter \"" + key + "\" must be positive, it is " +
                                         UbSystem::toString(value) + "!");
}

template <class T>
void requireThreePositive(const std::vector<T> &values, const std::string &key)
{
    if (values.size() < 3)
        throw UbException(UB_EXARGS, "The parameter \"" + key + "\" needs three values, it has " +
                                         UbSystem::toString(values.size()) + "!");
    for (std::size_t i = 0; i < 3; ++i) requirePositive(static_cast<double>(values[i]), key);
}

void requireRange(double value, double low, double high, const std::string &key)
{
    if (!(value >= low && value <= high))
        throw UbException(UB_EXARGS, "The parameter \"" + key + "\" must lie between " + UbSystem::toString(low) +
                                         " and " + UbSystem::toString(high) + ", it is " +
                                         UbSystem::toString(value) + "!");
}

// A schedule that would never fire up to the last step.
void requireFires(double first, const std::string &key, double endTime, const std::string &what)
{
    if (first > endTime)
        throw UbException(UB_EXARGS, "The parameter \"" + key + "\" = " + UbSystem::toString(first) +
                                         " lies beyond endTime = " + UbSystem::toString(endTime) + ": no " + what +
                                         " would be written!");
}

// Settings that would make the set-up meaningless, or a run that writes nothing, are refused
// before anything is built.
void checkParameters(const Parameters &p)
{
    requireThreePositive(p.blocknx, "blocknx");
    requireThreePositive(p.length, "length");
    requirePositive(p.uLB, "uLB");
    requirePositive(p.Re, "Re");
    requirePositive(p.dx, "dx");
    requirePositive(p.numOfThreads, "numOfThreads");
    requireRange(p.refineLevel, 0, Grid3D::MAXLEVEL, "refineLevel");
    requireRange(p.endTime, 1, INT_MAX, "endTime");
    requirePositive(p.outTime, "outTime");
    requirePositive(p.cpStep, "cpStep");
    requireRange(p.cpStart, 0, INT_MAX, "cpStart");
    requireFires(p.outTime, "outTime", p.endTime, "output");
    requireFires(p.cpStart, "cpStart", p.endTime, "checkpoint");
    if (!p.newStart) {
        requireRange(p.restartStep, 0, INT_MAX, "restartStep");
        if (p.restartStep >= std::floor(p.endTime))
            throw UbException(UB_EXARGS, "The parameter \"restartStep\" = " + UbSystem::toString(p.restartStep) +
                                             " is not before endTime = " + UbSystem::toString(p.endTime) +
                                             ": the restart would run no step!");
    }
}

// Bytes per process for the blocks that cover the domain box, before solid blocks are removed.
double estimatedMemoryPerProcess(const Parameters &p, int numberOfProcesses)
{
    double blocks = 1.0;
    for (std::size_t i = 0; i < 3; ++i)
        blocks *= GenBlocksGridVisitor::blocksAlongAxis(p.length[i], p.blocknx[i] * p.dx, p.dx);
    const double nodesWithGhosts =
        (double)(p.blocknx[0] + 3) * (double)(p.blocknx[1] + 3) * (double)(p.blocknx[2] + 3);
    return blocks * nodesWithGhosts * 236.0 / (double)numberOfProcesses;
}

// The keys that fix the grid, as the fresh start took them; a restart must not change them.
void writeGridParameters(const Parameters &p, const std::string &filename)
{
    std::ostringstream text;
    text.precision(17);
    text << "blocknx = " << p.blocknx[0] << " " << p.blocknx[1] << " " << p.blocknx[2] << "\n";
    text << "length = " << p.length[0] << " " << p.length[1] << " " << p.length[2] << "\n";
    text << "dx = " << p.dx << "\n";
    std::ofstream out(filename, std::ios::binary | std::ios::trunc);
    out << text.str();
    out.close();
    if (!out) throw UbException(UB_EXARGS, "couldn't write file " + filename);
}

template <class T>
std::string listText(const std::vector<T> &values, std::size_t n)
{
    std::string text;
    for (std::size_t i = 0; i < values.size() && i < n; ++i) text += (i ? " " : "") + UbSystem::toString(values[i]);
    return text;
}

// The first n values (n = 3 for lists, 1 for a number).
template <class T>
void requireUnchanged(const std::vector<T> &stored, const std::vector<T> &now, const std::string &key,
                      std::size_t n = 3)
{
    if (stored.size() < n || !std::equal(now.begin(), now.begin() + n, stored.begin()))
        throw UbException(UB_EXARGS, "The restart changes \"" + key + "\" of the checkpoint from " +
                                         listText(stored, n) + " to " + listText(now, n) +
                                         ": a restart continues on the grid of its checkpoint!");
}

void checkGridParameters(const Parameters &p, const std::string &storedText)
{
    ConfigurationFile stored;
    stored.loadText(storedText);
    requireUnchanged(stored.getVector<int>("blocknx"), p.blocknx, "blocknx");
    requireUnchanged(stored.getVector<double>("length"), p.length, "length");
    requireUnchanged(std::vector<double>(1, stored.getValue<double>("dx")), std::vector<double>(1, p.dx), "dx", 1);
}

// The restored kernels keep the collision factor of the checkpoint while the bulk viscosity comes
// from the prototype: both are set from the viscosity of this run. A change (of Re or uLB) is
// reported.
void applyViscosity(Grid3D &grid, double nuLB, bool root)
{
    double storedNu = 0.0;
    int changed     = 0;
    std::vector<SPtr<Block3D>> blocks;
    for (int level = grid.getCoarsestInitializedLevel(); level >= 0 && level <= grid.getFinestInitializedLevel(); level++)
        grid.getBlocks(level, grid.getRank(), true, blocks);
    for (const SPtr<Block3D> &block : blocks) {
        SPtr<LBMKernel> kernel = block->getKernel();
        if (!kernel) continue;
        const double scale    = (double)(1 << block->getLevel());
        const double expected = 1.0 / (3.0 * nuLB * scale + 0.5);
        const double omega    = kernel->getCollisionFactor();
        if (std::fabs(omega - expected) > 1e-12 * expected) {
            changed  = 1;
            storedNu = (1.0 / omega - 0.5) / (3.0 * scale);
        }
        kernel->setCollisionFactor(expected);
    }
    int anyChanged = 0;
    MPI_Allreduce(&changed, &anyChanged, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    if (!anyChanged) return;
    double nu = 0.0;
    MPI_Allreduce(&storedNu, &nu, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    if (root)
        UBLOG(logWARNING, "The restart changes the viscosity nuLb of the checkpoint from "
                              << nu << " to " << nuLB << " (Re or uLB): shear and bulk rates take the new value");
}

void writeSurface(GbObject3D &object, const std::string &filename, WbWriter *writer)
{
    std::vector<UbTupleFloat3> nodes;
    std::vector<UbTupleInt3> triangles;
    object.addSurfaceTriangleSet(nodes, triangles);
    writer->writeTriangles(filename, nodes, triangles);
}

void setUpAndRun(const std::string &configname, SPtr<Communicator> &comm)
{
    comm             = MPICommunicator::getInstance();
    const int myid   = comm->getProcessID();
    const bool root  = myid == 0;

    const Parameters p = readParameters(configname);
    checkParameters(p);

    const double estimate = estimatedMemoryPerProcess(p, comm->getNumberOfProcesses());
    if (estimate > p.availMem)
        throw UbException(UB_EXARGS, "Estimated memory per process of " + UbSystem::toString(estimate) +
                                         " bytes exceeds availMem = " + UbSystem::toString(p.availMem) +
                                         " bytes!");

    const std::string &pathname = p.pathname;
    // one job per output directory: the root holds the lock until the run ends
    std::unique_ptr<DirectoryLock> lock;
    {
        std::string error;
        if (root) MPIIOFile::runLocal(error, [&] { lock = std::make_unique<DirectoryLock>(pathname); });
        MPIIOFile::agree(error);
    }

    if (root && p.logToFile) {
        UbSystem::makeDirectory(pathname);
        Output2Stream::setStream(pathname + "/logfile" + UbSystem::getTimeStamp() + ".txt");
    }

    SPtr<LBMUnitConverter> conv(new LBMUnitConverter());

    const double rhoLB = 0.0;
    SPtr<BCAdapter> noSlipBCAdapter(new NoSlipBCAdapter());
    noSlipBCAdapter->attachAlgorithm(SPtr<BCAlgorithm>(new NoSlipBCAlgorithm()));
    SPtr<BCAdapter> denBCAdapter(new DensityBCAdapter(rhoLB, 0.0, BCFunction::INFCONST));
    denBCAdapter->attachAlgorithm(SPtr<BCAlgorithm>(new NonEqDensityBCAlgorithm()));

    SPtr<BoundaryConditionsBlockVisitor> bcVisitor(new BoundaryConditionsBlockVisitor());
    bcVisitor->addBC(noSlipBCAdapter);
    bcVisitor->addBC(denBCAdapter);

    // constant inflow velocity in x1
    mu::Parser fct;
    fct.SetExpr("vx1");
    fct.DefineConst("vx1", p.uLB);
    SPtr<BCAdapter> velBCAdapter(new VelocityBCAdapter(true, false, false, fct, 0.0, BCFunction::INFCONST));
    velBCAdapter->attachAlgorithm(SPtr<BCAlgorithm>(new VelocityBCAlgorithm()));

    SPtr<Grid3D> grid(new Grid3D(comm));
    SPtr<BCProcessor> bcProc(new BCProcessor());
    SPtr<CompressibleCumulant4thOrderViscosityLBMKernel> kernel(new CompressibleCumulant4thOrderViscosityLBMKernel());

    const double dLB           = p.length[1] / p.dx;
    const double nuLB          = p.uLB * dLB / p.Re;
    const double bulkViscosity = 3700.0 * nuLB;
    kernel->setBulkViscosity(bulkViscosity);
    kernel->setBCProcessor(bcProc);

    SPtr<UbScheduler> mSch(new UbScheduler(p.cpStep, p.cpStart));
    SPtr<MPIIOMigrationCoProcessor> migCoProcessor(
        new MPIIOMigrationCoProcessor(grid, mSch, pathname + "/mig", comm));
    migCoProcessor->setLBMKernel(kernel);
    migCoProcessor->setBCProcessor(bcProc);

    const std::string gridFile = pathname + "/mig/grid.cfg";
    if (p.newStart) {
        std::string error;
        if (root) MPIIOFile::runLocal(error, [&] { writeGridParameters(p, gridFile); });
        MPIIOFile::agree(error);

        const double h1 = p.length[1] / 2.0;
        const double h2 = p.length[2] / 2.0;

        // the pipe's radius is half the domain height in world units
        SPtr<GbObject3D> cylinder(
            new GbCylinder3D(-2.0 * p.dx, 0.0, 0.0, p.length[0] + 2.0 * p.dx, 0.0, 0.0, p.length[1] / 2.0));
        SPtr<GbObject3D> gridCube(new GbCuboid3D(0.0, -h1, -h2, p.length[0], h1, h2));
        if (root) {
            writeSurface(*cylinder, pathname + "/geo/cylinder", WbWriterVtkXmlBinary::getInstance());
            writeSurface(*gridCube, pathname + "/geo/gridCube", WbWriterVtkXmlBinary::getInstance());
        }

        if (root) {
            UBLOG(logINFO, "uLb = " << p.uLB);
            UBLOG(logINFO, "rho = " << rhoLB);
            UBLOG(logINFO, "nuLb = " << nuLB);
            UBLOG(logINFO, "Re = " << p.Re);
            UBLOG(logINFO, "dx = " << p.dx);
            UBLOG(logINFO, "Preprocess - start");
        }

        grid->setDeltaX(p.dx);
        grid->setBlockNX(p.blocknx[0], p.blocknx[1], p.blocknx[2]);
        grid->setPeriodicX1(false);
        grid->setPeriodicX2(true);
        grid->setPeriodicX3(false);

        GenBlocksGridVisitor genBlocks(gridCube);
        grid->accept(genBlocks);

        const double blockLength = p.blocknx[0] * p.dx;
        SPtr<GbObject3D> geoInflow(
            new GbCuboid3D(-blockLength, -h1 - blockLength, -h2 - blockLength, 0.0, h1 + blockLength, h2 + blockLength));
        SPtr<GbObject3D> geoOutflow(new GbCuboid3D(p.length[0], -h1 - blockLength, -h2 - blockLength,
                                                   p.length[0] + blockLength, h1 + blockLength, h2 + blockLength));
        if (root) {
            writeSurface(*geoInflow, pathname + "/geo/geoInflow", WbWriterVtkXmlASCII::getInstance());
            writeSurface(*geoOutflow, pathname + "/geo/geoOutflow", WbWriterVtkXmlASCII::getInstance());
        }

        SPtr<CoProcessor> ppblocks(new WriteBlocksCoProcessor(grid, SPtr<UbScheduler>(new UbScheduler(1, 0)),
                                                              pathname, WbWriterVtkXmlBinary::getInstance(), comm));
        ppblocks->process(0);

        SPtr<D3Q27Interactor> cylinderInt(
            new D3Q27Interactor(cylinder, grid, noSlipBCAdapter, Interactor3D::INVERSESOLID));
        SPtr<D3Q27Interactor> inflowInt(new D3Q27Interactor(geoInflow, grid, velBCAdapter, Interactor3D::SOLID));
        SPtr<D3Q27Interactor> outflowInt(new D3Q27Interactor(geoOutflow, grid, denBCAdapter, Interactor3D::SOLID));

        {
            SPtr<Grid3DVisitor> metisVisitor(new MetisPartitioningGridVisitor(
                comm, MetisPartitioningGridVisitor::LevelBased, D3Q27System::B, MetisPartitioner::KWAY, false, 0));
            InteractorsHelper intHelper(grid, metisVisitor, true);
            intHelper.addInteractor(cylinderInt);
            intHelper.addInteractor(inflowInt);
            intHelper.addInteractor(outflowInt);
            intHelper.selectBlocks();

            ppblocks->process(0);
            ppblocks.reset();

            const unsigned long long numberOfBlocks = (unsigned long long)grid->getNumberOfBlocks();
            const unsigned long long nodesPerBlock =
                (unsigned long long)p.blocknx[0] * (unsigned long long)p.blocknx[1] * (unsigned long long)p.blocknx[2];
            const unsigned long long numberOfNodes = numberOfBlocks * nodesPerBlock;
            const unsigned long long numberOfNodesWithGhosts = numberOfBlocks *
                                                               (unsigned long long)(p.blocknx[0] + 3) *
                                                               (unsigned long long)(p.blocknx[1] + 3) *
                                                               (unsigned long long)(p.blocknx[2] + 3);
            const double needMemAll  = (double)(numberOfNodesWithGhosts * 236ULL);
            const double needMem     = needMemAll / (double)comm->getNumberOfProcesses();

            if (root) {
                UBLOG(logINFO, "Number of blocks = " << numberOfBlocks);
                UBLOG(logINFO, "Number of nodes  = " << numberOfNodes);
                const int minInitLevel = grid->getCoarsestInitializedLevel();
                const int maxInitLevel = grid->getFinestInitializedLevel();
                for (int level = minInitLevel; level <= maxInitLevel; level++) {
                    const int nobl = grid->getNumberOfBlocks(level);
                    UBLOG(logINFO, "Number of blocks for level " << level << " = " << nobl);
                    UBLOG(logINFO, "Number of nodes for level " << level << " = " << nobl * nodesPerBlock);
                }
                UBLOG(logINFO, "Necessary memory  = " << needMemAll << " bytes");
                UBLOG(logINFO, "Necessary memory per process = " << needMem << " bytes");
                UBLOG(logINFO, "Available memory per process = " << p.availMem << " bytes");
            }

            SetKernelBlockVisitor kernelVisitor(kernel, nuLB, p.availMem, needMem);
            grid->accept(kernelVisitor);

            if (p.refineLevel > 0) {
                SetUndefinedNodesBlockVisitor undefNodesVisitor(true);
                grid->accept(undefNodesVisitor);
            }

            intHelper.setBC();

            bcVisitor->addBC(velBCAdapter);
            grid->accept(*bcVisitor);

            InitDistributionsBlockVisitor initVisitor;
            grid->accept(initVisitor);
        }

        {
            WriteBoundaryConditionsCoProcessor ppgeo(grid, SPtr<UbScheduler>(new UbScheduler(1, 0)), pathname,
                                                     WbWriterVtkXmlBinary::getInstance(), comm);
            ppgeo.process(0);
        }

        if (root) UBLOG(logINFO, "Preprocess - end");
    } else {
        if (root) {
            UBLOG(logINFO, "Parameters:");
            UBLOG(logINFO, "uLb = " << p.uLB);
            UBLOG(logINFO, "rho = " << rhoLB);
            UBLOG(logINFO, "nuLb = " << nuLB);
            UBLOG(logINFO, "Re = " << p.Re);
            UBLOG(logINFO, "dx = " << p.dx);
            UBLOG(logINFO, "number of levels = " << p.refineLevel + 1);
            UBLOG(logINFO, "numOfThreads = " << p.numOfThreads);
            UBLOG(logINFO, "path = " << pathname);
        }

        // the restored boundary nodes get their algorithms from these adapters
        bcVisitor->addBC(velBCAdapter);
        migCoProcessor->setBCVisitor(bcVisitor);
        migCoProcessor->restart((int)p.restartStep);
        grid->setTimeStep(p.restartStep);
        checkGridParameters(p, readOnRoot(gridFile, "couldn't read the grid parameters " + gridFile +
                                                         " of the checkpoints"));
        applyViscosity(*grid, nuLB, root);

        if (root) UBLOG(logINFO, "Restart - end");
    }

    SPtr<CompressibleOffsetMomentsInterpolationProcessor> iProcessor(
        new CompressibleOffsetMomentsInterpolationProcessor());
    iProcessor->setBulkViscosity(nuLB, bulkViscosity);

    // no co-processor of the program reads an upper ghost node whole: on one level the
    // same-level connectors move only what crosses
    SetConnectorsBlockVisitor setConnsVisitor(comm, false, D3Q27System::FENDDIR + 1, nuLB, iProcessor);
    grid->accept(setConnsVisitor);

    SPtr<UbScheduler> visSch(new UbScheduler(p.outTime, 0));
    SPtr<CoProcessor> writeMQ(new WriteMacroscopicQuantitiesCoProcessor(
        grid, visSch, pathname, WbWriterVtkXmlASCII::getInstance(), conv, comm));

    SPtr<UbScheduler> nupsSch(new UbScheduler(100, 100, 100000000));
    SPtr<CoProcessor> nupsCoProcessor(new NUPSCounterCoProcessor(grid, nupsSch, p.numOfThreads, comm));

    SPtr<Calculator> calculator(new BasicCalculator(grid, visSch, (int)p.endTime));
    calculator->addCoProcessor(nupsCoProcessor);
    calculator->addCoProcessor(writeMQ);
    calculator->addCoProcessor(migCoProcessor);

    if (root) UBLOG(logINFO, "Simulation-start");
    calculator->calculate();
    if (root) UBLOG(logINFO, "Simulation-end");
}

// Sets up and runs the case; prints what escapes and returns the exit status. A failure on one
// of several processes ends the whole job, so that no other process waits for it.
int run(const std::string &configname)
{
    SPtr<Communicator> comm;
    int status = 0;
    try {
        setUpAndRun(configname, comm);
    } catch (const std::exception &e) {
        std::cerr << e.what() << std::endl;
        status = 1;
    } catch (const std::string &s) {
        std::cerr << s << std::endl;
        status = 1;
    } catch (...) {
        std::cerr << "unknown exception" << std::endl;
        status = 1;
    }
    if (status != 0 && comm && comm->getNumberOfProcesses() > 1) comm->abort(status);
    return status;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argv == nullptr) return 0;
    if (argc < 2 || argv[1] == nullptr) {
        std::cout << "Configuration file is missing!" << std::endl;
        return 1;
    }
    registerWbWriters();
    registerGbObject3DCreators();
    return run(argv[1]);
}
