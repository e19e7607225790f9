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

#include "BoundaryConditions/BCArray3D.h"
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
#include "Parallel/FailurePolicy.h"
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
struct Parameters {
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
        throw UbException(UB_EXARGS,
                          "The parameter \"" + key + "\" must be positive, it is " + UbSystem::toString(value) + "!");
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
                                         " and " + UbSystem::toString(high) + ", it is " + UbSystem::toString(value) +
                                         "!");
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
    const double nodesWithGhosts = (double)(p.blocknx[0] + 3) * (double)(p.blocknx[1] + 3) * (double)(p.blocknx[2] + 3);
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

// Nodes the kernels update, over all processes (on the root): the inner nodes of the active
// blocks that are neither solid nor undefined.
unsigned long long countFluidNodes(Grid3D &grid, Communicator &comm)
{
    std::vector<SPtr<Block3D>> blocks;
    for (int level = grid.getCoarsestInitializedLevel(); level >= 0 && level <= grid.getFinestInitializedLevel();
         level++)
        grid.getBlocks(level, grid.getRank(), true, blocks);
    std::vector<unsigned long long> mine{ 0 };
    for (const SPtr<Block3D> &block : blocks) {
        SPtr<LBMKernel> kernel = block->getKernel();
        if (!kernel || !kernel->getBCProcessor()) continue;
        SPtr<BCArray3D> codes = kernel->getBCProcessor()->getBCArray();
        for (size_t x3 = 1; x3 + 1 < codes->getNX3(); x3++)
            for (size_t x2 = 1; x2 + 1 < codes->getNX2(); x2++)
                for (size_t x1 = 1; x1 + 1 < codes->getNX1(); x1++)
                    if (!codes->isSolid(x1, x2, x3) && !codes->isUndefined(x1, x2, x3)) mine[0]++;
    }
    unsigned long long total = 0;
    for (unsigned long long n : comm.gather(mine)) total += n;
    return total;
}

// The restored kernels keep the collision factor of the checkpoint while the bulk viscosity comes
// from the prototype: both are set from the viscosity of this run. A change (of Re or uLB) is
// reported.
void applyViscosity(Grid3D &grid, double nuLB, bool root)
{
    double storedNu = 0.0;
    int changed     = 0;
    std::vector<SPtr<Block3D>> blocks;
    for (int level = grid.getCoarsestInitializedLevel(); level >= 0 && level <= grid.getFinestInitializedLevel();
         level++)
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

// The pipe in world units: the wall, the domain box, and the cuboids of inflow and outflow one
// block length deep before and behind it.
struct Geometry {
    SPtr<GbObject3D> cylinder, gridCube, inflow, outflow;
};

Geometry makeGeometry(const Parameters &p)
{
    const double h1          = p.length[1] / 2.0;
    const double h2          = p.length[2] / 2.0;
    const double blockLength = p.blocknx[0] * p.dx;
    Geometry g;
    // the pipe's radius is half the domain height in world units
    g.cylinder.reset(new GbCylinder3D(-2.0 * p.dx, 0.0, 0.0, p.length[0] + 2.0 * p.dx, 0.0, 0.0, p.length[1] / 2.0));
    g.gridCube.reset(new GbCuboid3D(0.0, -h1, -h2, p.length[0], h1, h2));
    g.inflow.reset(
        new GbCuboid3D(-blockLength, -h1 - blockLength, -h2 - blockLength, 0.0, h1 + blockLength, h2 + blockLength));
    g.outflow.reset(new GbCuboid3D(p.length[0], -h1 - blockLength, -h2 - blockLength, p.length[0] + blockLength,
                                   h1 + blockLength, h2 + blockLength));
    return g;
}

// Walls without slip, constant inflow velocity in x1, fixed density at the outflow; the visitor
// installs their algorithms (the velocity joins it once the interactors have set their records).
struct Boundaries {
    SPtr<BCAdapter> noSlip, density, velocity;
    SPtr<BoundaryConditionsBlockVisitor> visitor;
};

Boundaries makeBoundaries(const Parameters &p, double rhoLB)
{
    Boundaries b;
    b.noSlip.reset(new NoSlipBCAdapter());
    b.noSlip->attachAlgorithm(SPtr<BCAlgorithm>(new NoSlipBCAlgorithm()));
    b.density.reset(new DensityBCAdapter(rhoLB, 0.0, BCFunction::INFCONST));
    b.density->attachAlgorithm(SPtr<BCAlgorithm>(new NonEqDensityBCAlgorithm()));

    b.visitor.reset(new BoundaryConditionsBlockVisitor());
    b.visitor->addBC(b.noSlip);
    b.visitor->addBC(b.density);

    mu::Parser fct;
    fct.SetExpr("vx1");
    fct.DefineConst("vx1", p.uLB);
    b.velocity.reset(new VelocityBCAdapter(true, false, false, fct, 0.0, BCFunction::INFCONST));
    b.velocity->attachAlgorithm(SPtr<BCAlgorithm>(new VelocityBCAlgorithm()));
    return b;
}

// What the stages share: the parameters, the lattice values derived from them and the grid.
struct Case {
    Parameters p;
    SPtr<Communicator> comm;
    bool root;
    double rhoLB, nuLB, bulkViscosity;
    SPtr<Grid3D> grid;
    SPtr<CompressibleCumulant4thOrderViscosityLBMKernel> kernel;
    SPtr<MPIIOMigrationCoProcessor> checkpoints;
    std::string gridFile;
};

// The kernel prototype: the viscosity of Re, the program's bulk viscosity of 3700 times it.
SPtr<CompressibleCumulant4thOrderViscosityLBMKernel> makeKernel(double bulkViscosity, SPtr<BCProcessor> bcProc)
{
    SPtr<CompressibleCumulant4thOrderViscosityLBMKernel> kernel(new CompressibleCumulant4thOrderViscosityLBMKernel());
    kernel->setBulkViscosity(bulkViscosity);
    kernel->setBCProcessor(bcProc);
    return kernel;
}

void logCaseValues(const Case &c)
{
    UBLOG(logINFO, "uLb = " << c.p.uLB);
    UBLOG(logINFO, "rho = " << c.rhoLB);
    UBLOG(logINFO, "nuLb = " << c.nuLB);
    UBLOG(logINFO, "Re = " << c.p.Re);
    UBLOG(logINFO, "dx = " << c.p.dx);
}

// A fresh start: blocks of the domain box, partitioned; the interactors set the walls, inflow and
// outflow; kernels, records and equilibrium distributions on every block.
void freshStart(Case &c, const Geometry &geo, Boundaries &bcs)
{
    const Parameters &p         = c.p;
    const std::string &pathname = p.pathname;
    std::string error;
    if (c.root) MPIIOFile::runLocal(error, [&] { writeGridParameters(p, c.gridFile); });
    Parallel::agreeOnFailure(*c.comm, error);

    if (c.root) {
        writeSurface(*geo.cylinder, pathname + "/geo/cylinder", WbWriterVtkXmlBinary::getInstance());
        writeSurface(*geo.gridCube, pathname + "/geo/gridCube", WbWriterVtkXmlBinary::getInstance());
        logCaseValues(c);
        UBLOG(logINFO, "Preprocess - start");
    }

    SPtr<Grid3D> grid = c.grid;
    grid->setDeltaX(p.dx);
    grid->setBlockNX(p.blocknx[0], p.blocknx[1], p.blocknx[2]);
    grid->setPeriodicX1(false);
    grid->setPeriodicX2(true);
    grid->setPeriodicX3(false);

    GenBlocksGridVisitor genBlocks(geo.gridCube);
    grid->accept(genBlocks);

    if (c.root) {
        writeSurface(*geo.inflow, pathname + "/geo/geoInflow", WbWriterVtkXmlASCII::getInstance());
        writeSurface(*geo.outflow, pathname + "/geo/geoOutflow", WbWriterVtkXmlASCII::getInstance());
    }

    SPtr<CoProcessor> ppblocks(new WriteBlocksCoProcessor(grid, SPtr<UbScheduler>(new UbScheduler(1, 0)), pathname,
                                                          WbWriterVtkXmlBinary::getInstance(), c.comm));
    ppblocks->process(0);

    SPtr<D3Q27Interactor> cylinderInt(new D3Q27Interactor(geo.cylinder, grid, bcs.noSlip, Interactor3D::INVERSESOLID));
    SPtr<D3Q27Interactor> inflowInt(new D3Q27Interactor(geo.inflow, grid, bcs.velocity, Interactor3D::SOLID));
    SPtr<D3Q27Interactor> outflowInt(new D3Q27Interactor(geo.outflow, grid, bcs.density, Interactor3D::SOLID));

    {
        SPtr<Grid3DVisitor> metisVisitor(new MetisPartitioningGridVisitor(
            c.comm, MetisPartitioningGridVisitor::LevelBased, D3Q27System::B, MetisPartitioner::KWAY, false, 0));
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
        const unsigned long long numberOfNodes           = numberOfBlocks * nodesPerBlock;
        const unsigned long long numberOfNodesWithGhosts = numberOfBlocks * (unsigned long long)(p.blocknx[0] + 3) *
                                                           (unsigned long long)(p.blocknx[1] + 3) *
                                                           (unsigned long long)(p.blocknx[2] + 3);
        const double needMemAll = (double)(numberOfNodesWithGhosts * 236ULL);
        const double needMem    = needMemAll / (double)c.comm->getNumberOfProcesses();

        if (c.root) {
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

        SetKernelBlockVisitor kernelVisitor(c.kernel, c.nuLB, p.availMem, needMem);
        grid->accept(kernelVisitor);

        if (p.refineLevel > 0) {
            SetUndefinedNodesBlockVisitor undefNodesVisitor(true);
            grid->accept(undefNodesVisitor);
        }

        intHelper.setBC();

        bcs.visitor->addBC(bcs.velocity);
        grid->accept(*bcs.visitor);

        InitDistributionsBlockVisitor initVisitor;
        grid->accept(initVisitor);
    }

    {
        WriteBoundaryConditionsCoProcessor ppgeo(grid, SPtr<UbScheduler>(new UbScheduler(1, 0)), pathname,
                                                 WbWriterVtkXmlBinary::getInstance(), c.comm);
        ppgeo.process(0);
    }

    if (c.root) UBLOG(logINFO, "Preprocess - end");
}

// A restart: the grid, kernels, records and distributions of the checkpoint of restartStep, which
// must have the grid of this configuration; the rates follow this run's viscosity.
void restart(Case &c, Boundaries &bcs)
{
    const Parameters &p = c.p;
    if (c.root) {
        UBLOG(logINFO, "Parameters:");
        logCaseValues(c);
        UBLOG(logINFO, "number of levels = " << p.refineLevel + 1);
        UBLOG(logINFO, "numOfThreads = " << p.numOfThreads);
        UBLOG(logINFO, "path = " << p.pathname);
    }

    // the restored boundary nodes get their algorithms from these adapters
    bcs.visitor->addBC(bcs.velocity);
    c.checkpoints->setBCVisitor(bcs.visitor);
    c.checkpoints->restart((int)p.restartStep);
    c.grid->setTimeStep(p.restartStep);
    checkGridParameters(
        p, readOnRoot(c.gridFile, "couldn't read the grid parameters " + c.gridFile + " of the checkpoints"));
    applyViscosity(*c.grid, c.nuLB, c.root);

    if (c.root) UBLOG(logINFO, "Restart - end");
}

// Connectors, output of density and velocity every outTime steps, the rate counter and the
// checkpoints, then the time loop up to endTime.
void runSteps(Case &c)
{
    const Parameters &p = c.p;
    SPtr<CompressibleOffsetMomentsInterpolationProcessor> iProcessor(
        new CompressibleOffsetMomentsInterpolationProcessor());
    iProcessor->setBulkViscosity(c.nuLB, c.bulkViscosity);

    // the pipe is one level and its outputs read no upper ghost node whole: only what crosses is sent
    // (a build with BORVIK_FULL_EXCHANGE moves whole nodes, the reference of the tests)
#ifdef BORVIK_FULL_EXCHANGE
    const bool fullConnector = true;
#else
    const bool fullConnector = false;
#endif
    SetConnectorsBlockVisitor setConnsVisitor(c.comm, fullConnector, D3Q27System::FENDDIR + 1, c.nuLB, iProcessor);
    c.grid->accept(setConnsVisitor);

    SPtr<LBMUnitConverter> conv(new LBMUnitConverter());
    SPtr<UbScheduler> visSch(new UbScheduler(p.outTime, 0));
    SPtr<CoProcessor> writeMQ(new WriteMacroscopicQuantitiesCoProcessor(
        c.grid, visSch, p.pathname, WbWriterVtkXmlASCII::getInstance(), conv, c.comm));

    SPtr<UbScheduler> nupsSch(new UbScheduler(100, 100, 100000000));
    SPtr<CoProcessor> nupsCoProcessor(new NUPSCounterCoProcessor(c.grid, nupsSch, p.numOfThreads, c.comm));

    SPtr<Calculator> calculator(new BasicCalculator(c.grid, visSch, (int)p.endTime));
    calculator->addCoProcessor(nupsCoProcessor);
    calculator->addCoProcessor(writeMQ);
    calculator->addCoProcessor(c.checkpoints);

    const unsigned long long fluidNodes = countFluidNodes(*c.grid, *c.comm);
    if (c.root) UBLOG(logINFO, "Number of fluid nodes = " << fluidNodes);
    if (c.root) UBLOG(logINFO, "Simulation-start");
    calculator->calculate();
    if (c.root) UBLOG(logINFO, "Simulation-end");
}

void setUpAndRun(const std::string &configname, SPtr<Communicator> &comm)
{
    comm = MPICommunicator::getInstance();
    Case c;
    c.comm = comm;
    c.root = comm->getProcessID() == 0;
    c.p    = readParameters(configname);
    checkParameters(c.p);
    const Parameters &p = c.p;

    const double estimate = estimatedMemoryPerProcess(p, comm->getNumberOfProcesses());
    if (estimate > p.availMem)
        throw UbException(UB_EXARGS, "Estimated memory per process of " + UbSystem::toString(estimate) +
                                         " bytes exceeds availMem = " + UbSystem::toString(p.availMem) + " bytes!");

    // one job per output directory: the root holds the lock until the run ends
    std::unique_ptr<DirectoryLock> lock;
    {
        std::string error;
        if (c.root) MPIIOFile::runLocal(error, [&] { lock = std::make_unique<DirectoryLock>(p.pathname); });
        Parallel::agreeOnFailure(*comm, error);
    }

    if (c.root && p.logToFile) {
        UbSystem::makeDirectory(p.pathname);
        Output2Stream::setStream(p.pathname + "/logfile" + UbSystem::getTimeStamp() + ".txt");
    }

    c.rhoLB        = 0.0;
    Boundaries bcs = makeBoundaries(p, c.rhoLB);
    c.grid         = SPtr<Grid3D>(new Grid3D(comm));
    SPtr<BCProcessor> bcProc(new BCProcessor());
    const double dLB = p.length[1] / p.dx;
    c.nuLB           = p.uLB * dLB / p.Re;
    c.bulkViscosity  = 3700.0 * c.nuLB;
    c.kernel         = makeKernel(c.bulkViscosity, bcProc);

    SPtr<UbScheduler> mSch(new UbScheduler(p.cpStep, p.cpStart));
    c.checkpoints.reset(new MPIIOMigrationCoProcessor(c.grid, mSch, p.pathname + "/mig", comm));
    c.checkpoints->setLBMKernel(c.kernel);
    c.checkpoints->setBCProcessor(bcProc);
    c.gridFile = p.pathname + "/mig/grid.cfg";

    if (p.newStart)
        freshStart(c, makeGeometry(p), bcs);
    else
        restart(c, bcs);
    runSteps(c);
}

// Sets up and runs the case; prints what escapes and returns the exit status. A failure on one
// of several processes ends the whole job, so that no other process waits for it.
int run(const std::string &configname)
{
    SPtr<Communicator> comm;
    const auto toStandardError = [](const std::string &text) { std::cerr << text << std::endl; };
    try {
        try {
            setUpAndRun(configname, comm);
        } catch (...) {
            Parallel::abortOnFailure(std::current_exception(), toStandardError, comm.get());
        }
    } catch (...) {
        toStandardError(Parallel::failureText(std::current_exception()));
        return 1;
    }
    return 0;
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
