#include <mpi.h>

#include <algorithm>
#include <cstdlib>
#include <climits>
#include <cmath>
#include <exception>
#include <iomanip>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <set>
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
#include "basics/writer/WbVtkXmlFiles.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"
#include "basics/writer/WbWriterVtkXmlBinary.h"
#include "basics/writer/registerWbWriters.h"
#include "numerics/geometry3d/GbCuboid3D.h"
#include "numerics/geometry3d/GbCylinder3D.h"
#include "numerics/geometry3d/creator/registerGbObject3DCreators.h"

namespace
{
// What the density check means for the case being run; set once the parameters are known.
std::string advice;

// A communicator of its own for the processes' meeting after an error: it cannot be mixed up
// with a collective that the set-up left open.
MPI_Comm failureComm = MPI_COMM_NULL;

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

// The keys the program reads, in the order it reads them.
const std::vector<std::string> &parameterKeys()
{
    static const std::vector<std::string> keys{ "pathname",    "numOfThreads", "blocknx",  "uLB",
                                                "endTime",     "outTime",      "availMem", "refineLevel",
                                                "Re",          "dx",           "length",   "logToFile",
                                                "restartStep", "cpStart",      "cpStep",   "newStart" };
    return keys;
}

// A key given twice, or one the program does not read (a misspelling, a setting of another
// program), would pass unnoticed: both are refused.
void checkKeys(const ConfigurationFile &config)
{
    for (const std::string &key : config.repeatedKeys())
        throw UbException(UB_EXARGS, "The parameter \"" + key + "\" is given more than once: keep one line of it!");
    const std::vector<std::string> &known = parameterKeys();
    for (const std::string &key : config.keys())
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            std::string list;
            for (const std::string &k : known) list += (list.empty() ? "" : ", ") + k;
            throw UbException(UB_EXARGS, "The parameter \"" + key + "\" is unknown: borvik reads " + list + "!");
        }
}

Parameters readParameters(const std::string &configname)
{
    ConfigurationFile config;
    config.loadText(readOnRoot(configname, "Cannot read configuration file " + configname + "!"));
    checkKeys(config);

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

// The calculator asks a schedule at whole steps: an interval below one step is dropped by the
// scheduler or never reaches the next step.
void requireWholeStepInterval(double value, const std::string &key)
{
    requirePositive(value, key);
    if (value < 1.0)
        throw UbException(UB_EXARGS, "The parameter \"" + key + "\" = " + UbSystem::toString(value) +
                                         " is below one time step: it cannot be scheduled, give 1 or more!");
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
    requireWholeStepInterval(p.outTime, "outTime");
    requireWholeStepInterval(p.cpStep, "cpStep");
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

// The keys that fix the grid, as the fresh start took them; every checkpoint stores them, and a
// restart must not change them.
std::string gridParametersText(const Parameters &p)
{
    std::ostringstream text;
    text.precision(17);
    text << "blocknx = " << p.blocknx[0] << " " << p.blocknx[1] << " " << p.blocknx[2] << "\n";
    text << "length = " << p.length[0] << " " << p.length[1] << " " << p.length[2] << "\n";
    text << "dx = " << p.dx << "\n";
    return text.str();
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

// Relaxation time of level 0 and the Mach number of the inflow (speed of sound 1/sqrt(3)).
double relaxationTime(double nuLB) { return 3.0 * nuLB + 0.5; }
double machNumber(double uLB) { return uLB * std::sqrt(3.0); }

// What the kernel's density check means for this case.
std::string densityAdvice(double uLB, double nuLB)
{
    return "The density ran away with uLB = " + UbSystem::toString(uLB) +
           " and tau = " + UbSystem::toString(relaxationTime(nuLB)) +
           ": lower uLB or raise tau (tau = 3 uLB (length[1]/dx) / Re + 0.5: a lower Re or a smaller dx)";
}

void logCaseValues(const Case &c)
{
    UBLOG(logINFO, "uLb = " << c.p.uLB);
    UBLOG(logINFO, "rho = " << c.rhoLB);
    UBLOG(logINFO, "nuLb = " << c.nuLB);
    UBLOG(logINFO, "Re = " << c.p.Re);
    UBLOG(logINFO, "dx = " << c.p.dx);
    const double tau = relaxationTime(c.nuLB);
    UBLOG(logINFO, "tau = " << tau << " (omega = " << 1.0 / tau << ")");
    UBLOG(logINFO, "Ma = " << machNumber(c.p.uLB));
    // a step moves the inflow uLB nodes of dx: dt in the units of length for an inflow velocity of 1
    UBLOG(logINFO, "dt = " << c.p.uLB * c.p.dx << " (dx * uLb, for an inflow velocity of 1)");
    if (tau < 0.51)
        UBLOG(logWARNING, "tau = " << tau
                                   << " is below 0.51: the run is close to instability; raise tau with a "
                                      "larger uLB, a lower Re or a smaller dx");
    if (machNumber(c.p.uLB) > 0.1)
        UBLOG(logWARNING,
              "Ma = " << machNumber(c.p.uLB) << " is above 0.1: compressibility errors grow; lower uLB (below 0.0577)");
    if (c.p.refineLevel > 0)
        UBLOG(logWARNING, "refineLevel = " << c.p.refineLevel
                                           << ": borvik builds blocks of one level; the value only marks interface "
                                              "nodes of refined blocks, of which there are none");
    if (c.p.numOfThreads > 1)
        UBLOG(logWARNING, "numOfThreads = " << c.p.numOfThreads
                                            << ": every process runs one thread; the value only divides the logged "
                                               "performance per thread");
}

// A fresh start: blocks of the domain box, partitioned; the interactors set the walls, inflow and
// outflow; kernels, records and equilibrium distributions on every block.
void freshStart(Case &c, const Geometry &geo, Boundaries &bcs)
{
    const Parameters &p         = c.p;
    const std::string &pathname = p.pathname;
    c.checkpoints->setGridKeys(gridParametersText(p));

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
    // checkpoints of older builds hold no keys of their own: the file of their fresh start
    checkGridParameters(p, c.checkpoints->readGridKeys((int)p.restartStep, c.gridFile));
    c.checkpoints->setGridKeys(gridParametersText(p));
    applyViscosity(*c.grid, c.nuLB, c.root);

    if (c.root) UBLOG(logINFO, "Restart - end");
}

// The root's progress on the console every 5 % of the run: step, node updates per second since
// the previous line and the time left; also in the log when the log is a file.
class ProgressCoProcessor final : public CoProcessor
{
public:
    ProgressCoProcessor(SPtr<Grid3D> g, int last, double nodes, bool isRoot, bool toLog)
        : CoProcessor(g, SPtr<UbScheduler>()), firstStep((int)g->getTimeStep()), lastStep(last),
          interval(std::max(1, (last - firstStep) / 20)), nodesPerStep(nodes), root(isRoot), alsoToLog(toLog),
          start(MPI_Wtime()), previous(start), previousStep(firstStep)
    {}

    void process(double step) override
    {
        const int istep = (int)step;
        if (!root || ((istep - firstStep) % interval != 0 && istep != lastStep)) return;
        const double now  = MPI_Wtime();
        const double rate = nodesPerStep * (istep - previousStep) / std::max(now - previous, 1e-9);
        const double left = (now - start) / (istep - firstStep) * (lastStep - istep);
        std::ostringstream line;
        line.precision(3);
        line << "step " << istep << " of " << lastStep << " (" << (int)(100.0 * istep / lastStep) << " %), " << rate
             << " node updates/s, " << std::fixed << std::setprecision(1) << left << " s left";
        print(line.str());
        previous     = now;
        previousStep = istep;
    }

    bool readsGhostLayersAt(double /*step*/) override { return false; }

    // The last line: wall time of the loop, mean rate and where the output is.
    void finish(const std::string &outputDirectory)
    {
        if (!root) return;
        const double seconds = MPI_Wtime() - start;
        std::ostringstream line;
        line.precision(3);
        line << "done: " << lastStep - firstStep << " steps in " << std::fixed << std::setprecision(1) << seconds
             << " s, " << std::defaultfloat << std::setprecision(3)
             << nodesPerStep * (lastStep - firstStep) / std::max(seconds, 1e-9)
             << " node updates/s on average; output in " << outputDirectory;
        print(line.str());
    }

private:
    void print(const std::string &line)
    {
        std::cout << line << std::endl;
        if (alsoToLog) UBLOG(logINFO, line);
    }

    const int firstStep, lastStep, interval;
    const double nodesPerStep;
    const bool root, alsoToLog;
    const double start;
    double previous;
    int previousStep;
};

// The collection of density and velocity lists the steps of the runs into this directory: a
// fresh start begins it anew, a restart keeps what came before its first step.
void keepEarlierOutput(const Case &c)
{
    std::string error;
    if (c.root)
        MPIIOFile::runLocal(error, [&] {
            const double firstStep = c.p.newStart ? 0.0 : c.grid->getTimeStep() + 1.0;
            const int dropped      = WbVtkXmlFiles::keepCollectionBefore(c.p.pathname + "/mq/mq_collection", firstStep,
                                                                         WbWriterVtkXmlASCII::pvdEndTag);
            if (dropped > 0)
                UBLOG(logINFO, "mq_collection.pvd: " << dropped << " entries of step " << firstStep
                                                     << " and later, of an earlier run, removed");
        });
    Parallel::agreeOnFailure(*c.comm, error);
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
    SPtr<NUPSCounterCoProcessor> nupsCoProcessor(new NUPSCounterCoProcessor(c.grid, nupsSch, p.numOfThreads, c.comm));

    SPtr<Calculator> calculator(new BasicCalculator(c.grid, visSch, (int)p.endTime));
    calculator->addCoProcessor(nupsCoProcessor);
    calculator->addCoProcessor(writeMQ);
    calculator->addCoProcessor(c.checkpoints);

    keepEarlierOutput(c);

    const unsigned long long fluidNodes = countFluidNodes(*c.grid, *c.comm);
    if (c.root) UBLOG(logINFO, "Number of fluid nodes = " << fluidNodes);
    SPtr<ProgressCoProcessor> progress(
        new ProgressCoProcessor(c.grid, (int)p.endTime, nupsCoProcessor->getNodesPerGrid(), c.root, p.logToFile));
    calculator->addCoProcessor(progress);
    if (c.root) UBLOG(logINFO, "Simulation-start");
    calculator->calculate();
    if (c.root) UBLOG(logINFO, "Simulation-end");
    progress->finish(p.pathname);
}

void setUpAndRun(const std::string &configname, SPtr<Communicator> &comm)
{
    comm = MPICommunicator::getInstance();
    MPI_Comm_dup(MPI_COMM_WORLD, &failureComm);
    Case c;
    c.comm = comm;
    c.root = comm->getProcessID() == 0;
    // every process reads the root's text: all of them refuse a configuration together
    std::exception_ptr configurationError;
    try {
        c.p = readParameters(configname);
        checkParameters(c.p);
        const double estimate = estimatedMemoryPerProcess(c.p, comm->getNumberOfProcesses());
        if (estimate > c.p.availMem)
            throw UbException(UB_EXARGS, "Estimated memory per process of " + UbSystem::toString(estimate) +
                                             " bytes exceeds availMem = " + UbSystem::toString(c.p.availMem) +
                                             " bytes!");
    } catch (...) {
        configurationError = std::current_exception();
    }
    Parallel::agreeOnFailure(*comm, configurationError, "reading the configuration");
    const Parameters &p = c.p;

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
        Output2Stream::copyWarningsToConsole() = true;
    }

    c.rhoLB        = 0.0;
    Boundaries bcs = makeBoundaries(p, c.rhoLB);
    c.grid         = SPtr<Grid3D>(new Grid3D(comm));
    SPtr<BCProcessor> bcProc(new BCProcessor());
    const double dLB = p.length[1] / p.dx;
    c.nuLB           = p.uLB * dLB / p.Re;
    advice           = densityAdvice(p.uLB, c.nuLB);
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
    if (c.root && p.logToFile) Output2Stream::closeFile();
}

// The text of an error: its messages, without the source locations unless BORVIK_ERROR_SOURCE
// is set (then the full report); the density check adds what to change.
std::string errorText(std::exception_ptr error)
{
    const char *source = std::getenv("BORVIK_ERROR_SOURCE");
    std::string text;
    try {
        std::rethrow_exception(error);
    } catch (const UbException &e) {
        if (source && *source && std::string(source) != "0") {
            text = e.what();
        } else {
            // a message passed between processes carries its throw site as " (file:line)"
            static const std::regex site(R"( \([^()]+:[0-9]+\)$)");
            for (const std::string &message : e.getMessages())
                text += (text.empty() ? "" : "\n") + std::regex_replace(message, site, "");
        }
    } catch (...) {
        text = Parallel::whatText(error);
    }
    if (!advice.empty() && text.find("rho is not correct") != std::string::npos) text += "\n" + advice;
    return text;
}

// Whether every process reaches this meeting within `seconds`.
bool allMeet(double seconds)
{
    MPI_Request request;
    MPI_Ibarrier(failureComm, &request);
    const double deadline = MPI_Wtime() + seconds;
    int done              = 0;
    while (!done && MPI_Wtime() < deadline) MPI_Test(&request, &done, MPI_STATUS_IGNORE);
    return done != 0;
}

// An error of several processes: when all of them hold it (thrown by one agreement, or met by
// every process within a few seconds) one process prints it and all end with status 1; else
// this process prints its own error and ends the job.
int endFailure(std::exception_ptr error, Communicator &comm)
{
    int reporter = comm.getRoot();
    if (failureComm != MPI_COMM_NULL && (Parallel::isAgreedFailure(error, reporter) || allMeet(3.0))) {
        if (comm.getProcessID() == reporter) std::cerr << errorText(error) << std::endl;
        // the reporter has printed before any process ends
        if (!allMeet(60.0)) comm.abort(1);
        return 1;
    }
    std::cerr << errorText(error) << std::endl;
    comm.abort(1);
    return 1;
}

// Sets up and runs the case; prints what escapes and returns the exit status. A failure on one
// of several processes ends the whole job, so that no other process waits for it.
int run(const std::string &configname)
{
    Parallel::setFailureText(errorText);
    SPtr<Communicator> comm;
    const auto toStandardError = [](const std::string &text) { std::cerr << text << std::endl; };
    try {
        try {
            setUpAndRun(configname, comm);
        } catch (...) {
            if (comm && comm->getNumberOfProcesses() > 1) return endFailure(std::current_exception(), *comm);
            Parallel::abortOnFailure(std::current_exception(), toStandardError, comm.get());
        }
    } catch (...) {
        toStandardError(Parallel::failureText(std::current_exception()));
        return 1;
    }
    if (failureComm != MPI_COMM_NULL) MPI_Comm_free(&failureComm);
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
