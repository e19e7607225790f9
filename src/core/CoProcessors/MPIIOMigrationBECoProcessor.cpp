#include "CoProcessors/MPIIOMigrationBECoProcessor.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "CoProcessors/MPIIOCheckpointTools.h"
#include "CoProcessors/MPIIOFile.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "Parallel/Communicator.h"
#include "Parallel/FailurePolicy.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "Visitors/MetisPartitioningGridVisitor.h"
#include "Visitors/RenumberGridVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"

using namespace MPIIOCheckpoint;

const char *const MPIIOMigrationBECoProcessor::variantTag = "MPIIOMigrationBECoProcessor";

namespace
{
const char *const ownFiles[]  = { "/cpBlocks.bin",
                                  "/cpDataSet.bin",
                                  "/cpKernels.bin",
                                  "/cpArrays.bin",
                                  "/cpAverageDensityArray.bin",
                                  "/cpAverageVelocityArray.bin",
                                  "/cpAverageFluktuationsArray.bin",
                                  "/cpAverageTripleArray.bin",
                                  "/cpShearStressValArray.bin",
                                  "/cpRelaxationFactor.bin",
                                  "/cpBC1.bin",
                                  "/cpBC2.bin" };
const char *const variantFile = "/cpVariant.txt";

//! values of one exchange message
const int exchangeUnit = 100000;
//! in-file sizes of the packed records
const MPI_Offset kernelRecordBytes = 26;
const MPI_Offset bcRecordBytes     = 200; // reserved per record in cpBC2.bin
const MPI_Offset shapeRecordBytes  = 28;

const std::string className = "MPIIOMigrationBECoProcessor::";

//! Throws unless the own blocks carry the IDs first, first + 1, ... in collection order.
int firstIDOf(const std::vector<SPtr<Block3D>> &blocks)
{
    if (blocks.empty()) return 0;
    const int first = blocks[0]->getGlobalID();
    for (size_t i = 0; i < blocks.size(); i++)
        if (blocks[i]->getGlobalID() != first + (int)i)
            throw UbException(UB_EXARGS, "the blocks of process " + std::to_string(worldRank()) +
                                             " don't carry consecutive global IDs (renumber first)");
    return first;
}

//! Walks the blocks of one received message: count, then ID and n values per block. Checks
//! the count against the message length and every ID against the grid and the owner.
template <class T, class F>
void forEachReceived(const std::vector<T> &message, long long n, const Grid3D &grid, F &&f)
{
    if (message.empty()) throw UbException(UB_EXARGS, "empty exchange message");
    const double c = (double)message[0];
    if (c < 0 || c != std::floor(c) || 1 + c * (double)(n + 1) > (double)message.size())
        throw UbException(UB_EXARGS, "exchange message of " + std::to_string(message.size()) + " values can't hold " +
                                         std::to_string(c) + " blocks");
    const int rank = worldRank();
    for (long long k = 0; k < (long long)c; k++) {
        const size_t pos = 1 + (size_t)(k * (n + 1));
        const double id  = (double)message[pos];
        SPtr<Block3D> block =
            id >= 0 && id <= INT_MAX && id == std::floor(id) ? grid.getBlock((int)id) : SPtr<Block3D>();
        if (!block || block->getRank() != rank)
            throw UbException(UB_EXARGS, "exchange message names block " + std::to_string(id) +
                                             ", which this process doesn't own");
        f(block, message.data() + pos + 1);
    }
}

//! Own blocks that didn't come with the exchange are an error.
void checkAllRestored(const std::vector<SPtr<Block3D>> &own, const std::vector<char> &restored, const char *what)
{
    for (size_t i = 0; i < own.size(); i++)
        if (!restored[i])
            throw UbException(UB_EXARGS, "block " + std::to_string(own[i]->getGlobalID()) + " got no " + what);
}

size_t indexIn(const std::vector<SPtr<Block3D>> &own, const SPtr<Block3D> &block)
{
    for (size_t i = 0; i < own.size(); i++)
        if (own[i] == block) return i;
    throw UbException(UB_EXARGS, "block " + std::to_string(block->getGlobalID()) + " isn't owned here");
}
} // namespace

MPIIOMigrationBECoProcessor::MPIIOMigrationBECoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s, const std::string &cpPath,
                                                         SPtr<Communicator> communicator)
    : MPIIOCoProcessor(g, s, cpPath, communicator)
{
    const int blocksBC[3]         = { 5, 38, 1 };
    const MPI_Datatype typesBC[3] = { MPI_LONG_LONG, MPI_FLOAT, MPI_CHAR };
    bcRecordType                  = makeRecordType(3, blocksBC, typesBC, sizeof(BoundaryConditionRecord));

    MPI_Type_contiguous(7, MPI_INT, &arrayShapeType);
    MPI_Type_commit(&arrayShapeType);
    MPI_Type_contiguous(6, MPI_CHAR, &presenceFlagsType);
    MPI_Type_commit(&presenceFlagsType);

    const int blocksKernel[3]         = { 2, 2, 2 };
    const MPI_Datatype typesKernel[3] = { MPI_DOUBLE, MPI_INT, MPI_CHAR };
    kernelRecordType                  = makeRecordType(3, blocksKernel, typesKernel, sizeof(BlockKernelRecord));

    MPI_Type_contiguous(exchangeUnit, MPI_DOUBLE, &exchangeUnitDoubleType);
    MPI_Type_commit(&exchangeUnitDoubleType);
    MPI_Type_contiguous(exchangeUnit, MPI_INT, &exchangeUnitIntType);
    MPI_Type_commit(&exchangeUnitIntType);
}

MPIIOMigrationBECoProcessor::~MPIIOMigrationBECoProcessor()
{
    MPI_Type_free(&bcRecordType);
    MPI_Type_free(&arrayShapeType);
    MPI_Type_free(&presenceFlagsType);
    MPI_Type_free(&kernelRecordType);
    MPI_Type_free(&exchangeUnitDoubleType);
    MPI_Type_free(&exchangeUnitIntType);
}

void MPIIOMigrationBECoProcessor::setLBMKernel(SPtr<LBMKernel> kernel) { lbmKernel = kernel; }

void MPIIOMigrationBECoProcessor::setBCProcessor(SPtr<BCProcessor> processor) { bcProcessor = processor; }

void MPIIOMigrationBECoProcessor::setNu(double value) { nu = value; }

void MPIIOMigrationBECoProcessor::setBCVisitor(SPtr<BoundaryConditionsBlockVisitor> visitor) { bcVisitor = visitor; }

void MPIIOMigrationBECoProcessor::sliceOf(int &first, int &count) const
{
    const int N   = grid->getNumberOfBlocks();
    const int P   = worldSize();
    const int per = N / P;
    first         = worldRank() * per;
    count         = per + (worldRank() == P - 1 ? N % P : 0);
}

void MPIIOMigrationBECoProcessor::checkPrototypes() const
{
    if (!lbmKernel) throw UbException(UB_EXARGS, "lbmKernel does not exist!");
    if (!bcProcessor) throw UbException(UB_EXARGS, "bcProcessor does not exist!");
    if (nu == -999.999) throw UbException(UB_EXARGS, "nue is not initialised!");
}

//////////////////////////////////////////////////////////////////////////
// checkpoint and restart

void MPIIOMigrationBECoProcessor::process(double step)
{
    if (scheduler->isDue(step)) writeCheckpoint(step);
}

void MPIIOMigrationBECoProcessor::writeCheckpoint(double step)
{
    if (comm->isRoot()) {
        UBLOG(logINFO, "MPIIOMigrationBECoProcessor save step: " << step);
        UBLOG(logINFO, "Save check point - start");
    }

    const int s = static_cast<int>(step);
    writeStepDirectory(s, [&](const std::string &tmpDir) {
        clearAllFilesIn(tmpDir);
        // the files get one run of IDs per process; the running grid keeps its own, by which
        // interactors know their blocks
        KeptBlockIDs kept(*grid);
        grid->deleteBlockIDs();
        RenumberGridVisitor renumber(comm);
        grid->accept(renumber);
        writeBlocksIn(tmpDir);
        writeDataSetIn(tmpDir);
        writeBoundaryCondsIn(tmpDir);
        writeVariantIn(tmpDir);
    });

    if (comm->isRoot()) UBLOG(logINFO, "Save check point - end");
}

void MPIIOMigrationBECoProcessor::clearAllFiles(int step) { clearAllFilesIn(getStepDirectory(step)); }

void MPIIOMigrationBECoProcessor::clearAllFilesIn(const std::string &dir)
{
    clearFilesIn(dir, std::vector<std::string>(std::begin(ownFiles), std::end(ownFiles)));
}

void MPIIOMigrationBECoProcessor::writeVariantIn(const std::string &dir)
{
    MPIIOFile file(dir + variantFile, MPI_MODE_CREATE | MPI_MODE_WRONLY);
    file.setSize(0);
    const std::string text = std::string(variantTag) + "\n";
    if (comm->isRoot()) file.writeAt(0, text.data(), (int)text.size(), MPI_CHAR);
    file.sync();
    file.close();
}

void MPIIOMigrationBECoProcessor::checkVariant(const std::string &dir) const
{
    const std::string expected = std::string(variantTag) + "\n";
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        std::vector<char> text(expected.size() + 1, '\0');
        FILE *f          = std::fopen((dir + variantFile).c_str(), "rb");
        const size_t got = f ? std::fread(text.data(), 1, text.size(), f) : 0;
        if (f) std::fclose(f);
        if (got != expected.size() || expected.compare(0, got, text.data(), got) != 0)
            throw UbException(UB_EXARGS, "directory " + dir + " holds no checkpoint of " + variantTag + " (file " +
                                             dir + variantFile + ")");
    });
    Parallel::agreeOnFailure(*comm, error);
}

void MPIIOMigrationBECoProcessor::writeCpTimeStep(int step)
{
    writeStepFile(comm->isRoot(), path + "/mpi_io_cp", step, ".tmp-" + jobTag);
}

int MPIIOMigrationBECoProcessor::readCpTimeStep() { return readStepFile(path + "/mpi_io_cp"); }

void MPIIOMigrationBECoProcessor::restart(int step)
{
    if (comm->isRoot()) {
        UBLOG(logINFO, "MPIIOMigrationBECoProcessor restart step: " << step);
        UBLOG(logINFO, "Load check point - start");
    }

    // refusals come before the grid is replaced
    std::string error;
    MPIIOFile::runLocal(error, [&] { checkPrototypes(); });
    Parallel::agreeOnFailure(*comm, error);
    checkVariant(getStepDirectory(step));
    std::vector<std::string> required(std::begin(ownFiles), std::end(ownFiles));
    required.push_back(variantFile);
    verifyStepDirectory(step, required);

    readBlocks(step);

    // the blocks weigh their work, as in a fresh start
    const std::vector<int> works = readBlockWorks(step);
    MetisPartitioningGridVisitor metis(comm, MetisPartitioningGridVisitor::LevelBased, 25, MetisPartitioner::KWAY,
                                       false, 0);
    metis.setBlockWeight([&works](const SPtr<Block3D> &block) { return works.at((size_t)block->getGlobalID()); });
    grid->accept(metis);

    readDataSet(step);
    readBoundaryConds(step);
    reattachAlgorithms(grid, bcVisitor);

    grid->setTimeStep(step);

    if (comm->isRoot()) UBLOG(logINFO, "Load check point - end");
}

void MPIIOMigrationBECoProcessor::writeBlocks(int step)
{
    grid->deleteBlockIDs();
    RenumberGridVisitor renumber(comm);
    grid->accept(renumber);
    MPIIOCoProcessor::writeBlocks(step);
}

//////////////////////////////////////////////////////////////////////////
// block exchange

void MPIIOMigrationBECoProcessor::blocksExchange(int tag, int firstID, int endID, int valuesPerBlock,
                                                 std::vector<double> &slice, std::vector<std::vector<double>> &received)
{
    exchange(tag, firstID, endID, valuesPerBlock, slice, received, exchangeUnitDoubleType, MPI_DOUBLE);
}

template <class T>
void MPIIOMigrationBECoProcessor::exchange(int tag, int firstID, int endID, int n, std::vector<T> &slice,
                                           std::vector<std::vector<T>> &received, MPI_Datatype unitType,
                                           MPI_Datatype valueType)
{
    const int rank = worldRank();
    const int size = worldSize();
    std::vector<std::vector<T>> send(static_cast<size_t>(size), std::vector<T>(1, T(0)));

    // every lookup before any message, so that a missing block fails on all processes together
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        if ((int)received.size() != size) throw UbException(UB_EXARGS, "one receive vector per process expected");
        if (endID < firstID || (size_t)(endID - firstID) * (size_t)n != slice.size())
            throw UbException(UB_EXARGS, "slice of " + std::to_string(slice.size()) + " values doesn't hold blocks " +
                                             std::to_string(firstID) + " to " + std::to_string(endID - 1));
        for (int id = firstID; id < endID; id++) {
            SPtr<Block3D> block = grid->getBlock(id);
            if (!block)
                throw UbException(UB_EXARGS, "MPIIOMigrationBECoProcessor::blocksExchange -- null block pointer!!!");
            const int owner = block->getRank();
            if (owner < 0 || owner >= size)
                throw UbException(UB_EXARGS, "block " + std::to_string(id) + " has no owner among the processes");
            std::vector<T> &target = owner == rank ? received[(size_t)rank] : send[(size_t)owner];
            target[0] += T(1);
            target.push_back(T(id));
            const size_t k = (size_t)(id - firstID) * (size_t)n;
            target.insert(target.end(), slice.begin() + (long)k, slice.begin() + (long)(k + (size_t)n));
        }
        for (int i = 0; i < size; i++)
            if (i != rank && send[(size_t)i].size() / exchangeUnit >= (size_t)INT_MAX)
                throw UbException(UB_EXARGS, "exchange message too large");
    });
    Parallel::agreeOnFailure(*comm, error);

    std::vector<MPI_Request> requests;
    requests.reserve(2 * (size_t)size);
    for (int i = 0; i < size; i++) {
        if (i == rank) continue;
        std::vector<T> &v  = send[(size_t)i];
        const size_t units = (v.size() + exchangeUnit - 1) / exchangeUnit;
        v.resize(units * exchangeUnit, T(0));
        requests.emplace_back();
        MPI_Isend(v.data(), (int)units, unitType, i, tag, MPI_COMM_WORLD, &requests.back());
    }
    for (int i = 0; i < size; i++) {
        if (i == rank) continue;
        MPI_Status status;
        MPI_Probe(i, tag, MPI_COMM_WORLD, &status);
        int units = 0;
        MPI_Get_count(&status, unitType, &units);
        if (units == MPI_UNDEFINED || units < 1) {
            // not whole units: take the values and let the caller's checks refuse the message
            MPI_Get_count(&status, valueType, &units);
            received[(size_t)i].assign(units > 0 ? (size_t)units : 1, T(0));
            if (units <= 0) received[(size_t)i][0] = T(-1);
            requests.emplace_back();
            MPI_Irecv(received[(size_t)i].data(), units > 0 ? units : 0, valueType, i, tag, MPI_COMM_WORLD,
                      &requests.back());
            continue;
        }
        received[(size_t)i].resize((size_t)units * exchangeUnit);
        requests.emplace_back();
        MPI_Irecv(received[(size_t)i].data(), units, unitType, i, tag, MPI_COMM_WORLD, &requests.back());
    }
    MPI_Waitall((int)requests.size(), requests.data(), MPI_STATUSES_IGNORE);
}

//////////////////////////////////////////////////////////////////////////
// distributions

void MPIIOMigrationBECoProcessor::writeDataSet(int step) { writeDataSetIn(getStepDirectory(step)); }

void MPIIOMigrationBECoProcessor::readDataSet(int step) { readDataSetIn(getStepDirectory(step)); }

void MPIIOMigrationBECoProcessor::writeDataSetIn(const std::string &dir)
{
    if (comm->isRoot()) std::cout << "size = " << worldSize() << std::endl;
    logPhase(className + "writeDataSet start collect data rank = ");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks(*grid);
    std::vector<BlockKernelRecord> kernels(blocks.size());
    ArrayShapeRecord shapes[3] = {};
    ArrayPresenceFlags flags{};
    std::vector<double> values;
    int firstID = 0;

    std::string error;
    MPIIOFile::runLocal(error, [&] {
        firstID = firstIDOf(blocks);
        for (size_t i = 0; i < blocks.size(); i++) {
            ArrayShapeRecord s[3];
            ArrayPresenceFlags f;
            SPtr<D3Q27EsoTwist3DSplittedVector> fd = distributionsOf(*blocks[i], s, f);
            kernels[i]                             = kernelRecordOf(*blocks[i]->getKernel(), blocks[i]->getGlobalID());
            if (i == 0) {
                std::memcpy(shapes, s, sizeof(shapes));
                flags = f;
            } else if (std::memcmp(shapes, s, sizeof(shapes)) != 0 || std::memcmp(&flags, &f, sizeof(flags)) != 0)
                throw UbException(UB_EXARGS, "block " + std::to_string(blocks[i]->getGlobalID()) +
                                                 " has other distribution extents or data-set arrays than block " +
                                                 std::to_string(firstID));
            appendDistributions(*fd, values);
        }
    });
    Parallel::agreeOnFailure(*comm, error);

    // extents and flags of the processes with blocks, also for those without
    std::vector<int> agreed(27);
    std::memcpy(agreed.data(), shapes, sizeof(shapes));
    for (int a = 0; a < 6; a++) agreed[21 + a] = flags.isPresent[a];
    const bool anyBlocks = agreeOnValues(agreed, !blocks.empty(), "distribution extents or data-set arrays");
    std::memcpy(shapes, agreed.data(), sizeof(shapes));
    for (int a = 0; a < 6; a++) flags.isPresent[a] = static_cast<std::uint8_t>(agreed[21 + a]);
    const bool writesHeader = !blocks.empty() || (!anyBlocks && comm->isRoot());

    long long n64 = 0;
    for (const ArrayShapeRecord &s : shapes) n64 += (long long)s.nx[0] * s.nx[1] * s.nx[2] * s.nx[3];
    if (n64 > INT_MAX) throw UbException(UB_EXARGS, "too many distributions per block: " + std::to_string(n64));
    const int n = static_cast<int>(n64);

    logPhase(className + "writeDataSet start MPI IO rank = ");
    const double start = MPI_Wtime();
    {
        // one type per block keeps the counts of the write at the number of blocks
        ContiguousType perBlock(blockValuesType, n > 0 ? n : 1, MPI_DOUBLE);
        MPIIOFile file(dir + "/cpDataSet.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        if (writesHeader)
            for (int k = 0; k < 3; k++) file.writeAt(shapeRecordBytes * k, &shapes[k], 1, arrayShapeType);
        if (!blocks.empty() && n > 0)
            file.writeAt(84 + 8 * (MPI_Offset)firstID * n, values.data(), (int)blocks.size(), blockValuesType);
        file.sync();
        file.close();
    }
    {
        MPIIOFile file(dir + "/cpKernels.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        if (!blocks.empty())
            file.writeAt(kernelRecordBytes * firstID, kernels.data(), (int)blocks.size(), kernelRecordType);
        file.sync();
        file.close();
    }
    if (comm->isRoot()) UBLOG(logINFO, className << "writeDataSet time: " << MPI_Wtime() - start << " s");

    {
        MPIIOFile file(dir + "/cpArrays.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        if (writesHeader) file.writeAt(0, &flags, 1, presenceFlagsType);
        file.sync();
        file.close();
    }
    for (int a = 0; a < 6; a++)
        if (flags.isPresent[a]) writeArrayIn(dir, a);
}

void MPIIOMigrationBECoProcessor::readDataSetIn(const std::string &dir)
{
    std::string error;
    MPIIOFile::runLocal(error, [&] { checkPrototypes(); });
    Parallel::agreeOnFailure(*comm, error);

    logPhase(className + "readDataSet start MPI IO rank = ");
    if (comm->isRoot()) std::cout << "size = " << worldSize() << std::endl;
    const double start = MPI_Wtime();

    const int N = grid->getNumberOfBlocks();
    int first = 0, count = 0;
    sliceOf(first, count);

    ArrayShapeRecord shapes[3] = {};
    long long n                = 0;
    std::vector<double> slice;
    {
        MPIIOFile file(dir + "/cpDataSet.bin", MPI_MODE_RDONLY);
        const MPI_Offset fileSize = file.getSize();
        for (int k = 0; k < 3; k++) file.readAt(shapeRecordBytes * k, &shapes[k], 1, arrayShapeType);
        n                = valuesPerBlock(shapes);
        const bool valid = n >= 0;
        if (!file.failed() && !valid) file.fail("file " + file.getFileName() + " holds no valid distribution extents");
        if (!file.failed() && fileSize != 84 + 8 * (MPI_Offset)n * N)
            file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) + " bytes doesn't hold " +
                      std::to_string(N) + " blocks of " + std::to_string(n) + " values");
        if (!file.failed()) {
            std::string local;
            MPIIOFile::runLocal(local, [&] { slice.assign((size_t)count * (size_t)n, 0.0); });
            if (!local.empty()) file.fail(local);
        }
        ContiguousType perBlock(blockValuesType, n > 0 && n <= INT_MAX ? (int)n : 1, MPI_DOUBLE);
        if (count > 0 && n > 0) file.readAt(84 + 8 * (MPI_Offset)first * n, slice.data(), count, blockValuesType);
        file.close();
    }

    if (comm->isRoot()) UBLOG(logINFO, className << "readDataSet time: " << MPI_Wtime() - start << " s");
    logPhase(className + "readDataSet start of exchange of data, rank = ");

    std::vector<std::vector<double>> received((size_t)worldSize(), std::vector<double>(1, 0.0));
    blocksExchange(80, first, first + count, (int)n, slice, received);
    std::vector<double>().swap(slice);

    if (comm->isRoot()) {
        UBLOG(logINFO, className << "readDataSet end of exchange of data, rank = " << worldRank());
        UBLOG(logINFO, className << "readDataSet time: " << MPI_Wtime() - start << " s");
    }
    logPhase(className + "readDataSet start of restore of data, rank = ");

    // the stored kernel parameters of the own blocks
    const std::vector<SPtr<Block3D>> own = collectOwnBlocks(*grid);
    std::vector<BlockKernelRecord> records(own.size());
    {
        MPIIOFile file(dir + "/cpKernels.bin", MPI_MODE_RDONLY);
        const MPI_Offset fileSize = file.getSize();
        if (!file.failed() && fileSize != kernelRecordBytes * N)
            file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) + " bytes doesn't hold " +
                      std::to_string(N) + " kernel records");
        for (size_t i = 0; i < own.size(); i++) {
            const int id = own[i]->getGlobalID();
            if (!file.failed() && (id < 0 || id >= N))
                file.fail("block " + std::to_string(id) + " outside the checkpoint");
            file.readAt(kernelRecordBytes * id, &records[i], 1, kernelRecordType);
            if (!file.failed() && records[i].globalID != id)
                file.fail("file " + file.getFileName() + " holds block " + std::to_string(records[i].globalID) +
                          " in the place of block " + std::to_string(id));
        }
        file.close();
    }

    std::vector<SPtr<LBMKernel>> kernels(own.size());
    // a stored viscosity that differs from the run's
    double storedNu = 0.0;
    int changed     = 0;
    MPIIOFile::runLocal(error, [&] {
        for (std::vector<double> &message : received)
            forEachReceived(message, n, *grid, [&](const SPtr<Block3D> &block, const double *v) {
                const size_t i = indexIn(own, block);
                if (kernels[i])
                    throw UbException(UB_EXARGS, "block " + std::to_string(block->getGlobalID()) + " came twice");
                SPtr<LBMKernel> kernel = cloneKernelFor(*lbmKernel, *grid, block, makeDistributions(shapes, v));
                // the parameters stored with the block, with the rate of the run's viscosity
                const double deltaT = 1.0 / (double)(1 << block->getLevel());
                const double omega  = 1.0 / (3.0 * nu / deltaT + 0.5);
                kernel->setDeltaT(deltaT);
                applyKernelRecord(*kernel, records[i]);
                const double stored = kernel->getCollisionFactor();
                if (std::fabs(stored - omega) > 1e-12 * omega) {
                    changed  = 1;
                    storedNu = (1.0 / stored - 0.5) * deltaT / 3.0;
                }
                kernel->setCollisionFactor(omega);
                kernels[i] = kernel;
            });
        for (size_t i = 0; i < own.size(); i++)
            if (!kernels[i])
                throw UbException(UB_EXARGS,
                                  "block " + std::to_string(own[i]->getGlobalID()) + " got no distributions");
    });
    Parallel::agreeOnFailure(*comm, error);
    for (size_t i = 0; i < own.size(); i++) own[i]->setKernel(kernels[i]);
    received.clear();
    int anyChanged     = 0;
    double changedFrom = 0.0;
    MPI_Allreduce(&changed, &anyChanged, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    MPI_Allreduce(&storedNu, &changedFrom, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    if (anyChanged && comm->isRoot())
        UBLOG(logWARNING, "The restart changes the viscosity nuLb of the checkpoint from "
                              << changedFrom << " to " << nu << ": the collision rates take the new value");

    logPhase(className + "readDataSet end of restore of data, rank = ");

    // a complete checkpoint has the flags file: a missing one is refused, not read as "no arrays"
    ArrayPresenceFlags flags{};
    {
        MPIIOFile file(dir + "/cpArrays.bin", MPI_MODE_RDONLY);
        const MPI_Offset fileSize = file.getSize();
        if (!file.failed() && fileSize != 6)
            file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) + " bytes holds no array flags");
        file.readAt(0, &flags, 1, presenceFlagsType);
        for (std::uint8_t f : flags.isPresent)
            if (!file.failed() && f > 1) file.fail("file " + file.getFileName() + " holds no array flags");
        file.close();
    }
    for (int a = 0; a < 6; a++)
        if (flags.isPresent[a]) readArrayIn(dir, a);
}

//////////////////////////////////////////////////////////////////////////
// averaged and auxiliary arrays

void MPIIOMigrationBECoProcessor::writeAverageDensityArray(int step) { writeArrayIn(getStepDirectory(step), 0); }
void MPIIOMigrationBECoProcessor::writeAverageVelocityArray(int step) { writeArrayIn(getStepDirectory(step), 1); }
void MPIIOMigrationBECoProcessor::writeAverageFluktuationsArray(int step) { writeArrayIn(getStepDirectory(step), 2); }
void MPIIOMigrationBECoProcessor::writeAverageTripleArray(int step) { writeArrayIn(getStepDirectory(step), 3); }
void MPIIOMigrationBECoProcessor::writeShearStressValArray(int step) { writeArrayIn(getStepDirectory(step), 4); }
void MPIIOMigrationBECoProcessor::writeRelaxationFactor(int step) { writeArrayIn(getStepDirectory(step), 5); }
void MPIIOMigrationBECoProcessor::readAverageDensityArray(int step) { readArrayIn(getStepDirectory(step), 0); }
void MPIIOMigrationBECoProcessor::readAverageVelocityArray(int step) { readArrayIn(getStepDirectory(step), 1); }
void MPIIOMigrationBECoProcessor::readAverageFluktuationsArray(int step) { readArrayIn(getStepDirectory(step), 2); }
void MPIIOMigrationBECoProcessor::readAverageTripleArray(int step) { readArrayIn(getStepDirectory(step), 3); }
void MPIIOMigrationBECoProcessor::readShearStressValArray(int step) { readArrayIn(getStepDirectory(step), 4); }
void MPIIOMigrationBECoProcessor::readRelaxationFactor(int step) { readArrayIn(getStepDirectory(step), 5); }

void MPIIOMigrationBECoProcessor::writeArrayIn(const std::string &dir, int array)
{
    const ArrayKind &kind   = arrayKinds[array];
    const std::string title = className + kind.writer;
    logPhase(title + " start collect data rank = ");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks(*grid);
    std::vector<double> values;
    std::vector<int> extents(4, 0);
    int firstID = 0;

    std::string error;
    MPIIOFile::runLocal(error, [&] {
        firstID = firstIDOf(blocks);
        for (size_t i = 0; i < blocks.size(); i++) {
            const std::vector<double> &v = arrayValuesOf(*blocks[i], array, extents, i == 0, firstID);
            values.insert(values.end(), v.begin(), v.end());
        }
    });
    Parallel::agreeOnFailure(*comm, error);
    const bool anyBlocks    = agreeOnValues(extents, !blocks.empty(), std::string(kind.name) + " array extents");
    const bool writesHeader = !blocks.empty() || (!anyBlocks && comm->isRoot());

    const long long n64 = (long long)extents[0] * extents[1] * extents[2] * extents[3];
    if (n64 > INT_MAX)
        throw UbException(UB_EXARGS, std::string("too many values per block in the ") + kind.name + " array");
    const int n = static_cast<int>(n64);

    logPhase(title + " start MPI IO rank = ");
    const double start = MPI_Wtime();

    ContiguousType perBlock(blockValuesType, n > 0 ? n : 1, MPI_DOUBLE);
    MPIIOFile file(dir + kind.file, MPI_MODE_CREATE | MPI_MODE_WRONLY);
    const ArrayShapeRecord header{ 0, 0, 0, { extents[0], extents[1], extents[2], extents[3] } };
    if (writesHeader) file.writeAt(0, &header, 1, arrayShapeType);
    if (!blocks.empty() && n > 0)
        file.writeAt(shapeRecordBytes + 8 * (MPI_Offset)firstID * n, values.data(), (int)blocks.size(),
                     blockValuesType);
    file.sync();
    file.close();

    if (comm->isRoot()) UBLOG(logINFO, title << " time: " << MPI_Wtime() - start << " s");
}

void MPIIOMigrationBECoProcessor::readArrayIn(const std::string &dir, int array)
{
    const ArrayKind &kind   = arrayKinds[array];
    const std::string title = className + kind.reader;
    logPhase(title + " start MPI IO rank = ");
    const double start = MPI_Wtime();

    const int N = grid->getNumberOfBlocks();
    int first = 0, count = 0;
    sliceOf(first, count);

    ArrayShapeRecord header{};
    long long n = 0;
    std::vector<double> slice;
    {
        MPIIOFile file(dir + kind.file, MPI_MODE_RDONLY);
        const MPI_Offset fileSize = file.getSize();
        file.readAt(0, &header, 1, arrayShapeType);
        bool valid = header.NX1 == 0 && header.NX2 == 0 && header.NX3 == 0 &&
                     (array != relaxationFactorArray || header.nx[3] == 1);
        n = 1;
        for (int d = 0; d < 4 && valid; d++) {
            valid = header.nx[d] >= 0 && (header.nx[d] == 0 || n <= INT_MAX / header.nx[d]);
            n     = valid ? n * header.nx[d] : 0;
        }
        if (!file.failed() && !valid) file.fail("file " + file.getFileName() + " holds no valid array extents");
        if (!file.failed() && fileSize != shapeRecordBytes + 8 * (MPI_Offset)n * N)
            file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) + " bytes doesn't hold " +
                      std::to_string(N) + " blocks of " + std::to_string(n) + " values");
        if (!file.failed()) {
            std::string local;
            MPIIOFile::runLocal(local, [&] { slice.assign((size_t)count * (size_t)n, 0.0); });
            if (!local.empty()) file.fail(local);
        }
        ContiguousType perBlock(blockValuesType, n > 0 ? (int)n : 1, MPI_DOUBLE);
        if (count > 0 && n > 0 && !file.failed())
            file.readAt(shapeRecordBytes + 8 * (MPI_Offset)first * n, slice.data(), count, blockValuesType);
        file.close();
    }

    if (comm->isRoot()) UBLOG(logINFO, title << " time: " << MPI_Wtime() - start << " s");
    logPhase(title + " start of exchange of data, rank = ");

    std::vector<std::vector<double>> received((size_t)worldSize(), std::vector<double>(1, 0.0));
    blocksExchange(81 + array, first, first + count, (int)n, slice, received);

    if (comm->isRoot()) {
        UBLOG(logINFO, title << " end of exchange of data, rank = " << worldRank());
        UBLOG(logINFO, title << " time: " << MPI_Wtime() - start << " s");
    }
    logPhase(title + " start of restore of data, rank = ");

    const std::vector<SPtr<Block3D>> own = collectOwnBlocks(*grid);
    std::vector<char> restored(own.size(), 0);
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        for (std::vector<double> &message : received)
            forEachReceived(message, n, *grid, [&](const SPtr<Block3D> &block, const double *v) {
                const size_t i         = indexIn(own, block);
                SPtr<LBMKernel> kernel = block->getKernel();
                if (!kernel || !kernel->getDataSet() || restored[i])
                    throw UbException(UB_EXARGS,
                                      "block " + std::to_string(block->getGlobalID()) + " has no kernel or came twice");
                std::vector<double> values(v, v + n);
                setArray(*kernel->getDataSet(), array, values, header.nx);
                restored[i] = 1;
            });
        checkAllRestored(own, restored, kind.name);
    });
    Parallel::agreeOnFailure(*comm, error);

    logPhase(title + " end of restore of data, rank = ");
}

//////////////////////////////////////////////////////////////////////////
// boundary conditions

void MPIIOMigrationBECoProcessor::writeBoundaryConds(int step) { writeBoundaryCondsIn(getStepDirectory(step)); }

void MPIIOMigrationBECoProcessor::readBoundaryConds(int step) { readBoundaryCondsIn(getStepDirectory(step)); }

void MPIIOMigrationBECoProcessor::writeBoundaryCondsIn(const std::string &dir)
{
    logPhase(className + "writeBoundaryConds start collect data rank = ");

    const int rank                          = worldRank();
    const int size                          = worldSize();
    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks(*grid);
    const int N                             = grid->getNumberOfBlocks();
    std::vector<BlockBCHeader> headers(blocks.size());
    std::vector<std::vector<BoundaryConditionRecord>> records(blocks.size());
    std::vector<std::vector<int>> containers(blocks.size());
    std::vector<int> codes;
    long long byteCount = 0;
    std::vector<int> shape(4, 0);
    int firstID = 0;

    std::string error;
    MPIIOFile::runLocal(error, [&] {
        firstID = firstIDOf(blocks);
        for (size_t i = 0; i < blocks.size(); i++) {
            const int id                = blocks[i]->getGlobalID();
            BCArray3D &bcArray          = bcArrayOf(*blocks[i], N);
            const std::vector<int> dims = matrixShapeOf(bcArray);
            if (i == 0)
                shape = dims;
            else if (dims != shape)
                throw UbException(UB_EXARGS, "block " + std::to_string(id) +
                                                 " has a node-code matrix of other size than block " +
                                                 std::to_string(firstID));
            records[i]                     = recordsOf(bcArray);
            const std::vector<int> &matrix = bcArray.getBcindexmatrixDataVector();
            codes.insert(codes.end(), matrix.begin(), matrix.end());
            containers[i] = bcArray.indexContainer;
            headers[i]    = BlockBCHeader{ id, to32((long long)records[i].size(), "entry count"),
                                        to32((long long)containers[i].size(), "container length") };
            byteCount += 12 + bcRecordBytes * headers[i].boundCondCount + 4 * (long long)headers[i].indexContainerCount;
        }
    });
    Parallel::agreeOnFailure(*comm, error);
    const bool anyBlocks    = agreeOnValues(shape, !blocks.empty(), "node-code matrix size");
    const bool writesHeader = !blocks.empty() || (!anyBlocks && comm->isRoot());
    boundCondParamStr       = BCMatrixShape{ { shape[0], shape[1], shape[2] }, shape[3] };
    const int M             = shape[3];

    logPhase(className + "writeBoundaryConds start MPI IO rank = ");
    const double start = MPI_Wtime();

    {
        ContiguousType perBlock(blockValuesType, M > 0 ? M : 1, MPI_INT);
        MPIIOFile file(dir + "/cpBC1.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        if (writesHeader) file.writeAt(0, &M, 1, MPI_INT);
        if (!blocks.empty() && M > 0)
            file.writeAt(4 + 4 * (MPI_Offset)firstID * M, codes.data(), (int)blocks.size(), blockValuesType);
        file.sync();
        file.close();
    }
    std::vector<int>().swap(codes);

    MPIIOFile file(dir + "/cpBC2.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
    // the entries of the ranks follow each other: each rank learns its start from the previous one
    long long offset = 16 + 8 * (long long)N;
    if (size > 1) {
        if (rank > 0) MPI_Recv(&offset, 1, MPI_LONG_LONG, rank - 1, 5, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        if (rank < size - 1) {
            long long next = offset + byteCount;
            MPI_Send(&next, 1, MPI_LONG_LONG, rank + 1, 5, MPI_COMM_WORLD);
        }
    }
    if (writesHeader) file.writeAt(0, &boundCondParamStr, 4, MPI_INT);
    for (size_t i = 0; i < blocks.size(); i++) {
        const MPI_Offset c = headers[i].boundCondCount;
        const MPI_Offset k = headers[i].indexContainerCount;
        file.writeAt(16 + 8 * (MPI_Offset)headers[i].globalID, &offset, 1, MPI_LONG_LONG);
        file.writeAt(offset, &headers[i], 3, MPI_INT);
        if (c > 0) file.writeAt(offset + 12, records[i].data(), (int)c, bcRecordType);
        if (k > 0) file.writeAt(offset + 12 + bcRecordBytes * c, containers[i].data(), (int)k, MPI_INT);
        offset += 12 + bcRecordBytes * c + 4 * k;
    }
    // a last entry of packed records ends before its reserved room: the file holds it all
    long long end = offset;
    MPI_Allreduce(MPI_IN_PLACE, &end, 1, MPI_LONG_LONG, MPI_MAX, MPI_COMM_WORLD);
    file.setSize(end);
    file.sync();
    file.close();

    if (comm->isRoot()) UBLOG(logINFO, className << "writeBoundaryConds time: " << MPI_Wtime() - start << " s");
}

namespace
{
//! The node-code matrix shape at the start of cpBC2.bin; one of other than M nodes, or a file
//! shorter than its offset table (ending at dataStart), fails the file.
BCMatrixShape readMatrixShape(MPIIOFile &file, int M, MPI_Offset dataStart)
{
    const MPI_Offset fileSize = file.getSize();
    BCMatrixShape shape{};
    file.readAt(0, &shape, 4, MPI_INT);
    if (!file.failed() && (shape.bcindexmatrixSize[0] < 0 || shape.bcindexmatrixSize[1] < 0 ||
                           shape.bcindexmatrixSize[2] < 0 || shape.bcindexmatrixCount != M ||
                           (long long)M != (long long)shape.bcindexmatrixSize[0] * shape.bcindexmatrixSize[1] *
                                               shape.bcindexmatrixSize[2] ||
                           fileSize < dataStart))
        file.fail("file " + file.getFileName() + " holds no valid node-code matrix size or offset table");
    return shape;
}
} // namespace

void MPIIOMigrationBECoProcessor::readCodeMatrices(const std::string &dir, int first, int count, int &M,
                                                   std::vector<int> &codes)
{
    const int N = grid->getNumberOfBlocks();
    MPIIOFile file(dir + "/cpBC1.bin", MPI_MODE_RDONLY);
    const MPI_Offset fileSize = file.getSize();
    file.readAt(0, &M, 1, MPI_INT);
    if (!file.failed() && (M < 0 || fileSize != 4 + 4 * (MPI_Offset)M * N))
        file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) + " bytes doesn't hold " +
                  std::to_string(N) + " node-code matrices of " + std::to_string(M) + " nodes");
    if (!file.failed()) {
        std::string local;
        MPIIOFile::runLocal(local, [&] { codes.assign((size_t)count * (size_t)M, 0); });
        if (!local.empty()) file.fail(local);
    }
    ContiguousType perBlock(blockValuesType, M > 0 ? M : 1, MPI_INT);
    if (count > 0 && M > 0 && !file.failed())
        file.readAt(4 + 4 * (MPI_Offset)first * M, codes.data(), count, blockValuesType);
    file.close();
}

std::vector<int> MPIIOMigrationBECoProcessor::readBlockWorks(int step)
{
    const std::string dir = getStepDirectory(step);
    const int N           = grid->getNumberOfBlocks();
    int first = 0, count = 0;
    sliceOf(first, count);
    int M = 0;
    std::vector<int> codes;
    readCodeMatrices(dir, first, count, M, codes);

    // the matrix extents: those of cpBC2.bin, which must hold M nodes
    BCMatrixShape shape{};
    {
        MPIIOFile file(dir + "/cpBC2.bin", MPI_MODE_RDONLY);
        shape = readMatrixShape(file, M, 16 + 8 * (MPI_Offset)N);
        file.close();
    }
    std::vector<int> found((size_t)N, 0);
    for (int k = 0; k < count; k++)
        found[(size_t)(first + k)] = blockWorkOf(codes.data() + (size_t)k * (size_t)M, shape.bcindexmatrixSize[0],
                                                 shape.bcindexmatrixSize[1], shape.bcindexmatrixSize[2]);
    return allBlockWorks(found);
}

void MPIIOMigrationBECoProcessor::readBoundaryCondsIn(const std::string &dir)
{
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        if (!bcProcessor) throw UbException(UB_EXARGS, "bcProcessor does not exist!");
    });
    Parallel::agreeOnFailure(*comm, error);

    logPhase(className + "readBoundaryConds start MPI IO rank = ");
    const double start = MPI_Wtime();

    const int N = grid->getNumberOfBlocks();
    int first = 0, count = 0;
    sliceOf(first, count);

    int M = 0;
    std::vector<int> slice;
    readCodeMatrices(dir, first, count, M, slice);

    if (comm->isRoot()) UBLOG(logINFO, className << "readBoundaryConds time: " << MPI_Wtime() - start << " s");
    logPhase(className + "readBoundaryConds start of exchange of data, rank = ");

    std::vector<std::vector<int>> received((size_t)worldSize(), std::vector<int>(1, 0));
    exchange(87, first, first + count, M, slice, received, exchangeUnitIntType, MPI_INT);
    std::vector<int>().swap(slice);

    if (comm->isRoot()) {
        UBLOG(logINFO, className << "readBoundaryConds end of exchange of data, rank = " << worldRank());
        UBLOG(logINFO, className << "readBoundaryConds time: " << MPI_Wtime() - start << " s");
    }
    logPhase(className + "readBoundaryConds start of restore of data, rank = ");

    const std::vector<SPtr<Block3D>> own = collectOwnBlocks(*grid);
    std::vector<SPtr<BCArray3D>> arrays(own.size());
    {
        MPIIOFile file(dir + "/cpBC2.bin", MPI_MODE_RDONLY);
        const MPI_Offset fileSize  = file.getSize();
        const MPI_Offset dataStart = 16 + 8 * (MPI_Offset)N;
        boundCondParamStr          = readMatrixShape(file, M, dataStart);
        const BCMatrixShape &shape = boundCondParamStr;

        std::string local;
        MPIIOFile::runLocal(local, [&] {
            for (std::vector<int> &message : received) {
                if (file.failed()) break;
                forEachReceived(message, M, *grid, [&](const SPtr<Block3D> &block, const int *v) {
                    if (file.failed()) return;
                    const int id   = block->getGlobalID();
                    const size_t i = indexIn(own, block);
                    if (arrays[i]) throw UbException(UB_EXARGS, "block " + std::to_string(id) + " came twice");
                    long long o = 0;
                    file.readAt(16 + 8 * (MPI_Offset)id, &o, 1, MPI_LONG_LONG);
                    if (!file.failed() && (o < dataStart || o + 12 > fileSize))
                        file.fail("file " + file.getFileName() + " holds no entry for block " + std::to_string(id));
                    BlockBCHeader h{};
                    file.readAt(o, &h, 3, MPI_INT);
                    if (file.failed()) return;
                    const long long c = h.boundCondCount;
                    if (h.globalID != id || c < 0 || h.indexContainerCount < 0 ||
                        o + 12 + bcRecordBytes * c + 4 * (long long)h.indexContainerCount > fileSize) {
                        file.fail("the entry of block " + std::to_string(id) + " in file " + file.getFileName() +
                                  (h.globalID != id ? " belongs to block " + std::to_string(h.globalID)
                                                    : std::string(" is truncated")));
                        return;
                    }
                    std::vector<BoundaryConditionRecord> records((size_t)c);
                    std::vector<int> container((size_t)h.indexContainerCount);
                    if (c > 0) file.readAt(o + 12, records.data(), (int)c, bcRecordType);
                    if (h.indexContainerCount > 0)
                        file.readAt(o + 12 + bcRecordBytes * c, container.data(), h.indexContainerCount, MPI_INT);
                    if (file.failed()) return;

                    std::vector<int> matrix(v, v + M);
                    arrays[i] = makeBCArray(records, matrix, container, shape, "block " + std::to_string(id));
                });
            }
        });
        if (!local.empty()) file.fail(local);
        file.close();
    }

    std::vector<SPtr<BCProcessor>> processors(own.size());
    MPIIOFile::runLocal(error, [&] {
        for (size_t i = 0; i < own.size(); i++) {
            const std::string where = "block " + std::to_string(own[i]->getGlobalID());
            SPtr<LBMKernel> kernel  = own[i]->getKernel();
            if (!arrays[i]) throw UbException(UB_EXARGS, where + " got no boundary conditions");
            if (!kernel) throw UbException(UB_EXARGS, where + " has no kernel");
            processors[i] = processorFor(*bcProcessor, kernel, arrays[i], where);
        }
    });
    Parallel::agreeOnFailure(*comm, error);
    for (size_t i = 0; i < own.size(); i++) own[i]->getKernel()->setBCProcessor(processors[i]);

    logPhase(className + "readBoundaryConds end of restore of data, rank = ");
    if (comm->isRoot()) UBLOG(logINFO, className << "readBoundaryConds time: " << MPI_Wtime() - start << " s");
}
