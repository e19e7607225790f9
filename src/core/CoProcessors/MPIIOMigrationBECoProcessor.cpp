/*
 * Saves the state of a simulation by global block ID and restores it on a run that may have
 * another number of processes. For writing, the blocks of a process carry consecutive IDs, so its
 * values form one run in each file of fixed-size entries. For reading, each process takes an even
 * slice of the IDs, whoever owns the blocks, and exchange() passes the values on to the owners,
 * which rebuild kernels, arrays and boundary conditions from them. A restart has a fixed order:
 * blocks, partition, distributions, boundary conditions. Errors found locally are collected as
 * text and agreed on between the processes before the next shared step, so that one process
 * doesn't go on while another gives up.
 */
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
#include "CoProcessors/MPIIOLayouts.h"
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

// The text that marks a step directory as written by this class. writeVariantIn stores it with a
// line break and checkVariant compares it byte by byte, so a changed tag makes restart refuse the
// checkpoints that carry the former one.
const char *const MPIIOMigrationBECoProcessor::variantTag = "MPIIOMigrationBECoProcessor";

namespace
{
// The list serves two purposes: clearAllFilesIn clears these files before a step is written, and
// restart requires them before it replaces the grid. A data file added to the checkpoint has to be
// entered here to take part in both.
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
// Kept apart from ownFiles, so clearAllFilesIn doesn't pass it on. writeVariantIn empties it
// itself, and restart appends it to the required files by hand.
const char *const variantFile = "/cpVariant.txt";

//! values of one exchange message
const int exchangeUnit = 100000;
//! the files of this variant: cpDataSet.bin and the array files (shapes, then n values per
//! ID), cpKernels.bin (the stored kernel records by ID), cpBC1.bin (M, then M codes per ID) and
//! cpBC2.bin (the layout of cpBC.bin by ID without node codes)
MPIIOLayout::RunByID dataSetRuns(long long n) { return { 3 * MPIIOLayout::shapeBytes, 8 * n }; }
// With n = 4, a block's run has 32 bytes and ID 3 starts 96 bytes after the shape. at(N), for N
// blocks, is the offset just behind the last run and so the length of the whole file; the readers
// compare it with the real file size.
MPIIOLayout::RunByID arrayRuns(long long n) { return { MPIIOLayout::shapeBytes, 8 * n }; }
// The distance between records is their stored size, not sizeof as in the layouts by in-memory
// size. The offsets must agree with what types.kernel writes for several records in a row,
// otherwise a process reading a single record at its ID would hit the middle of another one.
MPIIOLayout::RunByID kernelRuns() { return { 0, (MPI_Offset)MPIIORecord::storedSize<BlockKernelRecord>() }; }
// The head of 4 bytes is the int M itself. For M = 1000 the codes of ID 2 begin at 4 + 2 * 4000 =
// 8004.
MPIIOLayout::RunByID codeRuns(long long m) { return { 4, 4 * m }; }
// With m = 0 the node codes take no room, so container() gives the offset right behind the
// condition records. The codes are in cpBC1.bin, where their fixed length per block allows reading
// them in slices.
const MPIIOLayout::BoundaryByID bc2{ 0 };

const std::string className = "MPIIOMigrationBECoProcessor::";

//! Throws unless the own blocks carry the IDs first, first + 1, ... in collection order.
int firstIDOf(const std::vector<SPtr<Block3D>> &blocks)
{
    // The 0 for a process without blocks is a placeholder; the writers test blocks.empty() before
    // they use the ID as an offset.
    if (blocks.empty()) return 0;
    const int first = blocks[0]->getGlobalID();
    // One write per process covers all its blocks, starting at the run of the first ID. IDs 7, 8,
    // 9 pass and give 7; with 7, 9 the values of block 9 would land in the run of block 8, hence
    // the exception.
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
    // The check runs in double, so a nonsensical count can't overflow an integer product. The
    // message may be longer than needed, because exchange() pads it: with n = 4 and two blocks, 1
    // + 2 * 5 = 11 values are needed and a message of 100000 passes. A negative count, which
    // exchange() sets for an empty message, is refused here too.
    if (c < 0 || c != std::floor(c) || 1 + c * (double)(n + 1) > (double)message.size())
        throw UbException(UB_EXARGS, "exchange message of " + std::to_string(message.size()) + " values can't hold " +
                                         std::to_string(c) + " blocks");
    const int rank = worldRank();
    for (long long k = 0; k < (long long)c; k++) {
        // The entries follow the count without gaps, each with an ID and n values: for n = 4 they
        // start at positions 1, 6 and 11.
        const size_t pos = 1 + (size_t)(k * (n + 1));
        const double id  = (double)message[pos];
        // The ID arrives as a value of the message type. It must be a whole number in the range of
        // int before the cast, since converting a double outside that range is undefined.
        SPtr<Block3D> block =
            id >= 0 && id <= INT_MAX && id == std::floor(id) ? grid.getBlock((int)id) : SPtr<Block3D>();
        if (!block || block->getRank() != rank)
            throw UbException(UB_EXARGS, "exchange message names block " + std::to_string(id) +
                                             ", which this process doesn't own");
        // The callback gets a pointer into the message, not a copy: it is valid as long as the
        // message is neither resized nor freed.
        f(block, message.data() + pos + 1);
    }
}

//! Own blocks that didn't come with the exchange are an error.
void checkAllRestored(const std::vector<SPtr<Block3D>> &own, const std::vector<char> &restored, const char *what)
{
    // restored runs parallel to own, entry by entry. The first block without a mark ends the
    // search with an exception.
    for (size_t i = 0; i < own.size(); i++)
        if (!restored[i])
            throw UbException(UB_EXARGS, "block " + std::to_string(own[i]->getGlobalID()) + " got no " + what);
}

// Finds the block by pointer, so own must come from the same grid as the block. The position
// returned is also the index into the records, kernels, marks and processors that the readers keep
// parallel to own. The search is linear, which makes a restore quadratic in the number of own
// blocks.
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
    // MPI counts are of type int. Counting in units of 100000 values lets a message hold far more
    // than INT_MAX values, at the price of padding the last unit. Sender and receiver must use the
    // same unit, as exchange() derives the length of a message from it.
    MPI_Type_contiguous(exchangeUnit, MPI_DOUBLE, &exchangeUnitDoubleType);
    MPI_Type_commit(&exchangeUnitDoubleType);
    MPI_Type_contiguous(exchangeUnit, MPI_INT, &exchangeUnitIntType);
    MPI_Type_commit(&exchangeUnitIntType);
}

// Freeing a datatype is an MPI call, so the object has to be destroyed before MPI_Finalize.
MPIIOMigrationBECoProcessor::~MPIIOMigrationBECoProcessor()
{
    MPI_Type_free(&exchangeUnitDoubleType);
    MPI_Type_free(&exchangeUnitIntType);
}

// The kernel serves as the prototype from which readDataSetIn builds the kernel of each own block.
// It must be set before a restart, as checkPrototypes refuses one without it.
void MPIIOMigrationBECoProcessor::setLBMKernel(SPtr<LBMKernel> kernel) { lbmKernel = kernel; }

void MPIIOMigrationBECoProcessor::setBCProcessor(SPtr<BCProcessor> processor) { bcProcessor = processor; }

// This viscosity, and not the one of the checkpoint, fixes the collision factors after a restart;
// readDataSetIn logs a warning if the two differ.
void MPIIOMigrationBECoProcessor::setNu(double value) { nu = value; }

void MPIIOMigrationBECoProcessor::setBCVisitor(SPtr<BoundaryConditionsBlockVisitor> visitor) { bcVisitor = visitor; }

// Splits the IDs 0 to N - 1 evenly without regard to the owners, and the last process takes the
// remainder. With N = 10 and P = 4 the slices start at 0, 2, 4, 6 and hold 2, 2, 2, 4 blocks. With
// N = 3 and P = 4 the first three are empty and the last holds all 3, so callers must cope with
// count = 0.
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
    // The exact comparison is meant: this number stands for a viscosity that hasn't been set, and
    // it isn't the result of a calculation.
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

    // The cast drops a fraction: step 1000.7 is saved as 1000.
    const int s = static_cast<int>(step);
    writeStepDirectory(s, [&](const std::string &tmpDir) {
        clearAllFilesIn(tmpDir);
        // the files get one run of IDs per process; the running grid keeps its own, by which
        // interactors know their blocks
        KeptBlockIDs kept(*grid);
        // The renumbering has to come before the writers below. writeDataSetIn and
        // writeBoundaryCondsIn throw in firstIDOf if the own IDs have gaps, and the files of one
        // checkpoint fit together only if they were written under the same numbering.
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
    // Drops any earlier content first. The root writes just the length of its text, so the rest of
    // a longer old file would remain and checkVariant would refuse the directory.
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
        // The buffer is one byte longer than the expected text, so that a longer file is noticed:
        // the tag and line break make 28 characters, 29 are asked for, and any count other than 28
        // is refused. A file that can't be opened counts as 0 bytes read and ends in the same
        // exception.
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

    // The grid is replaced here. From now on its global IDs must be those of the checkpoint,
    // because they serve as offsets into the files and as indices into the block works.
    readBlocks(step);

    // the blocks weigh their work, as in a fresh start
    const std::vector<int> works = readBlockWorks(step);
    MetisPartitioningGridVisitor metis(comm, MetisPartitioningGridVisitor::LevelBased, 25, MetisPartitioner::KWAY,
                                       false, 0);
    // The works are indexed by global ID, and at() throws for an ID outside the checkpoint. The
    // lambda refers to the local vector, which therefore has to live until the grid has accepted
    // the visitor.
    metis.setBlockWeight([&works](const SPtr<Block3D> &block) { return works.at((size_t)block->getGlobalID()); });
    // The partition must stand before any data is read: exchange() sends each block to the rank it
    // finds in it, and the readers collect their own blocks by the same ranks.
    grid->accept(metis);

    // The order of these two reads is fixed. readDataSet gives the own blocks their kernels, and
    // readBoundaryConds hangs its processors onto those kernels.
    readDataSet(step);
    readBoundaryConds(step);
    reattachAlgorithms(grid, bcVisitor);

    grid->setTimeStep(step);

    if (comm->isRoot()) UBLOG(logINFO, "Load check point - end");
}

// Called on its own, this renumbers the running grid for good. writeCheckpoint instead keeps the
// grid's IDs aside and calls writeBlocksIn, so code that remembers blocks by ID is affected only
// by this way.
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

// Sends the blocks firstID to endID - 1 of slice to their owners; all processes must call it with
// the same n and tag. A message is the number of blocks, then ID and n values per block: IDs 4 and
// 5 with n = 2 give 2, 4, a, b, 5, c, d. On entry, received needs one vector per process holding a
// single 0, since the caller's own blocks skip MPI and are appended to received[rank], whose first
// value is the count.
template <class T>
void MPIIOMigrationBECoProcessor::exchange(int tag, int firstID, int endID, int n, std::vector<T> &slice,
                                           std::vector<std::vector<T>> &received, MPI_Datatype unitType,
                                           MPI_Datatype valueType)
{
    const int rank = worldRank();
    const int size = worldSize();
    // Each message starts with the count 0. A process with nothing for another one still sends it
    // a message, so the probe below finds exactly one from each rank.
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
            // The ID travels as a value of type T. A double represents every int exactly, so
            // nothing is lost on the way.
            target.push_back(T(id));
            // The position is computed in size_t, as the product of blocks and values per block
            // can exceed the range of int.
            const size_t k = (size_t)(id - firstID) * (size_t)n;
            target.insert(target.end(), slice.begin() + (long)k, slice.begin() + (long)(k + (size_t)n));
        }
        // The number of units has to fit into an int after rounding up. A quotient of INT_MAX - 1
        // with a remainder becomes INT_MAX units and still fits; from INT_MAX on, the message is
        // refused.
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
        // Rounds up to whole units: 100001 values become 2 units, and the vector is filled with
        // zeros to 200000. The receiver isn't misled by the padding, because the count in front
        // says where the blocks end.
        const size_t units = (v.size() + exchangeUnit - 1) / exchangeUnit;
        v.resize(units * exchangeUnit, T(0));
        requests.emplace_back();
        MPI_Isend(v.data(), (int)units, unitType, i, tag, MPI_COMM_WORLD, &requests.back());
    }
    for (int i = 0; i < size; i++) {
        if (i == rank) continue;
        MPI_Status status;
        // The probe tells the length before the receive buffer is sized. Going through the ranks
        // in a fixed order can't deadlock, since each process has already started all its sends
        // without blocking.
        MPI_Probe(i, tag, MPI_COMM_WORLD, &status);
        int units = 0;
        MPI_Get_count(&status, unitType, &units);
        if (units == MPI_UNDEFINED || units < 1) {
            // not whole units: take the values and let the caller's checks refuse the message
            MPI_Get_count(&status, valueType, &units);
            received[(size_t)i].assign(units > 0 ? (size_t)units : 1, T(0));
            // Marks an empty message with the count -1. Left at 0 it would pass for a valid
            // message without blocks, whereas forEachReceived refuses a negative count.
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
    // Until this returns, MPI may still read from send and write to received, so neither may be
    // resized or freed earlier.
    MPI_Waitall((int)requests.size(), requests.data(), MPI_STATUSES_IGNORE);
}

//////////////////////////////////////////////////////////////////////////
// distributions

void MPIIOMigrationBECoProcessor::writeDataSet(int step) { writeDataSetIn(getStepDirectory(step)); }

void MPIIOMigrationBECoProcessor::readDataSet(int step) { readDataSetIn(getStepDirectory(step)); }

// Spreads the state over separate files: distributions in cpDataSet.bin, kernel records in
// cpKernels.bin, the presence flags in cpArrays.bin, then a file per array that is present. All
// processes have to call it, also those without blocks, which take part in opening, syncing and
// closing and leave out the writes of block data.
void MPIIOMigrationBECoProcessor::writeDataSetIn(const std::string &dir)
{
    if (comm->isRoot()) std::cout << "size = " << worldSize() << std::endl;
    logPhase(className + "writeDataSet start collect data rank = ");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks(*grid);
    int firstID                             = 0;
    std::string error;
    MPIIOFile::runLocal(error, [&] { firstID = firstIDOf(blocks); });
    Parallel::agreeOnFailure(*comm, error);
    const DataSetPart<GlobalIDKey> part = collectDataSet<GlobalIDKey>(blocks, *comm);
    // The processes that own blocks write the same header to the same place. If no process has
    // any, the root writes it, so that the file still has its shapes and the length that the
    // reader expects for zero blocks.
    const bool writesHeader             = !blocks.empty() || (!part.anyBlocks && comm->isRoot());
    const int n                         = part.n;

    logPhase(className + "writeDataSet start MPI IO rank = ");
    const double start = MPI_Wtime();
    {
        // one type per block keeps the counts of the write at the number of blocks
        ContiguousType perBlock(blockValuesType, n > 0 ? n : 1, MPI_DOUBLE);
        MPIIOFile file(dir + "/cpDataSet.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        if (writesHeader) file.writeAt(0, part.shapes, 3, types.shape);
        if (!blocks.empty() && n > 0)
            file.writeAt(dataSetRuns(n).at(firstID), part.values.data(), (int)blocks.size(), blockValuesType);
        file.sync();
        file.close();
    }
    {
        MPIIOFile file(dir + "/cpKernels.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        if (!blocks.empty())
            file.writeAt(kernelRuns().at(firstID), part.records.data(), (int)blocks.size(), types.kernel);
        file.sync();
        file.close();
    }
    if (comm->isRoot()) UBLOG(logINFO, className << "writeDataSet time: " << MPI_Wtime() - start << " s");

    {
        MPIIOFile file(dir + "/cpArrays.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        if (writesHeader) file.writeAt(0, &part.flags, 1, types.flags);
        file.sync();
        file.close();
    }
    for (int a = 0; a < 6; a++)
        if (part.flags.isPresent[a]) writeArrayIn(dir, a);
}

// The distributions are read by slice and exchanged, but each owner fetches its kernel records
// directly, as they are small and can be found by ID. The kernels are built completely before any
// is attached. The arrays come last, once the own blocks have their kernels.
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
        file.readAt(0, shapes, 3, types.shape);
        n                = valuesPerBlock(shapes);
        const bool valid = n >= 0;
        if (!file.failed() && !valid) file.fail("file " + file.getFileName() + " holds no valid distribution extents");
        // The length must match exactly, which refuses a truncated file as well as one for another
        // number of blocks. For N = 100 and n = 27 the runs take 100 * 27 * 8 = 21600 bytes behind
        // the shapes. The test stands before the allocation, so extents that don't fit the file
        // can't request a huge slice.
        if (!file.failed() && fileSize != dataSetRuns(n).at(N))
            file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) + " bytes doesn't hold " +
                      std::to_string(N) + " blocks of " + std::to_string(n) + " values");
        if (!file.failed()) {
            // An allocation that fails on a single process is turned into a failure of the file.
            // That process still reaches file.close() with the others instead of leaving on its
            // own.
            std::string local;
            MPIIOFile::runLocal(local, [&] { slice.assign((size_t)count * (size_t)n, 0.0); });
            if (!local.empty()) file.fail(local);
        }
        // For n = 0 the type is built with one value and then not used, as the read below asks for
        // n > 0.
        ContiguousType perBlock(blockValuesType, n > 0 ? (int)n : 1, MPI_DOUBLE);
        if (count > 0 && n > 0) file.readAt(dataSetRuns(n).at(first), slice.data(), count, blockValuesType);
        file.close();
    }

    if (comm->isRoot()) UBLOG(logINFO, className << "readDataSet time: " << MPI_Wtime() - start << " s");
    logPhase(className + "readDataSet start of exchange of data, rank = ");

    std::vector<std::vector<double>> received((size_t)worldSize(), std::vector<double>(1, 0.0));
    blocksExchange(80, first, first + count, (int)n, slice, received);
    // Swapping with an empty temporary releases the memory, which clear() wouldn't. The slice
    // would otherwise stay allocated beside the messages and the new kernels.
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
        if (!file.failed() && fileSize != kernelRuns().at(N))
            file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) + " bytes doesn't hold " +
                      std::to_string(N) + " kernel records");
        // One read per block: after the partition, the IDs of the own blocks needn't be
        // consecutive. The record carries its own ID, and comparing it detects records that aren't
        // in the order of the IDs.
        for (size_t i = 0; i < own.size(); i++) {
            const int id = own[i]->getGlobalID();
            if (!file.failed() && (id < 0 || id >= N))
                file.fail("block " + std::to_string(id) + " outside the checkpoint");
            file.readAt(kernelRuns().at(id), &records[i], 1, types.kernel);
            if (!file.failed() && records[i].key.globalID != id)
                file.fail("file " + file.getFileName() + " holds block " + std::to_string(records[i].key.globalID) +
                          " in the place of block " + std::to_string(id));
        }
        file.close();
    }

    // A kernel is kept here until all processes have agreed that theirs are complete; only then
    // are they attached. A null entry also means that the block hasn't arrived yet, which the code
    // below uses to find blocks that came twice or not at all.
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
                // the parameters stored with the block, with the rate of the run's viscosity
                SPtr<LBMKernel> kernel = restoredKernel(*lbmKernel, *grid, block, shapes, v, records[i]);
                // The rate depends on the level, as each level halves the time step. At level 2
                // deltaT is 0.25, and nu = 0.001 gives omega = 1 / (0.012 + 0.5) = 1.953125.
                // Solved backwards for the warning: (0.512 - 0.5) * 0.25 / 3 = 0.001. The
                // tolerance is relative, so that rounding alone doesn't count as a changed
                // viscosity.
                const double deltaT    = 1.0 / (double)(1 << block->getLevel());
                const double omega     = 1.0 / (3.0 * nu / deltaT + 0.5);
                const double stored    = kernel->getCollisionFactor();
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
    // All processes must make both calls, whether or not they found a change. One without a change
    // contributes 0, so the maximum picks a viscosity from a process that found one; if these
    // differ, the log names the largest.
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
        readPresenceFlags(file, types.flags, flags);
        file.close();
    }
    for (int a = 0; a < 6; a++)
        if (flags.isPresent[a]) readArrayIn(dir, a);
}

//////////////////////////////////////////////////////////////////////////
// averaged and auxiliary arrays

void MPIIOMigrationBECoProcessor::writeAverageDensityArray(int step) { writeArrayIn(getStepDirectory(step), 0); }
// The number selects the entry of arrayKinds, the flag in isPresent and the message tag, so the
// writer and the reader of an array must pass the same one.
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

// Follows writeDataSetIn for a single array: the shape in front, then the values of the own blocks
// as one run. It has the same condition, consecutive IDs on each process, also when called through
// one of the public methods. With n = 0 the file holds just the shape.
void MPIIOMigrationBECoProcessor::writeArrayIn(const std::string &dir, int array)
{
    const ArrayKind &kind   = arrayKinds[array];
    const std::string title = className + kind.writer;
    logPhase(title + " start collect data rank = ");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks(*grid);
    int firstID                             = 0;
    std::string error;
    MPIIOFile::runLocal(error, [&] { firstID = firstIDOf(blocks); });
    Parallel::agreeOnFailure(*comm, error);
    const ArrayPart<GlobalIDKey> part = collectArray<GlobalIDKey>(blocks, array, *comm);
    const bool writesHeader           = !blocks.empty() || (!part.anyBlocks && comm->isRoot());
    const int n                       = part.n;

    logPhase(title + " start MPI IO rank = ");
    const double start = MPI_Wtime();

    ContiguousType perBlock(blockValuesType, n > 0 ? n : 1, MPI_DOUBLE);
    MPIIOFile file(dir + kind.file, MPI_MODE_CREATE | MPI_MODE_WRONLY);
    const ArrayShapeRecord header = part.shape();
    if (writesHeader) file.writeAt(0, &header, 1, types.shape);
    if (!blocks.empty() && n > 0)
        file.writeAt(arrayRuns(n).at(firstID), part.values.data(), (int)blocks.size(), blockValuesType);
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
        file.readAt(0, &header, 1, types.shape);
        n = arrayValueCount(header, array);
        if (!file.failed() && n < 0) file.fail("file " + file.getFileName() + " holds no valid array extents");
        // After a failure n is still used for the type and the comparisons below, so the negative
        // value that signals invalid extents is replaced by 0.
        n = n < 0 ? 0 : n;
        if (!file.failed() && fileSize != arrayRuns(n).at(N))
            file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) + " bytes doesn't hold " +
                      std::to_string(N) + " blocks of " + std::to_string(n) + " values");
        if (!file.failed()) {
            std::string local;
            MPIIOFile::runLocal(local, [&] { slice.assign((size_t)count * (size_t)n, 0.0); });
            if (!local.empty()) file.fail(local);
        }
        ContiguousType perBlock(blockValuesType, n > 0 ? (int)n : 1, MPI_DOUBLE);
        if (count > 0 && n > 0 && !file.failed())
            file.readAt(arrayRuns(n).at(first), slice.data(), count, blockValuesType);
        file.close();
    }

    if (comm->isRoot()) UBLOG(logINFO, title << " time: " << MPI_Wtime() - start << " s");
    logPhase(title + " start of exchange of data, rank = ");

    std::vector<std::vector<double>> received((size_t)worldSize(), std::vector<double>(1, 0.0));
    // The tags 81 to 86 belong to the arrays 0 to 5. They lie between 80 for the distributions and
    // 87 for the node codes, so each kind of exchange has its own tag.
    blocksExchange(81 + array, first, first + count, (int)n, slice, received);

    if (comm->isRoot()) {
        UBLOG(logINFO, title << " end of exchange of data, rank = " << worldRank());
        UBLOG(logINFO, title << " time: " << MPI_Wtime() - start << " s");
    }
    logPhase(title + " start of restore of data, rank = ");

    const std::vector<SPtr<Block3D>> own = collectOwnBlocks(*grid);
    // The arrays go straight into the blocks, with no new object whose absence could be tested.
    // These marks take that part: a set one reveals a block that came twice, and one still unset
    // at the end a block that never came.
    std::vector<char> restored(own.size(), 0);
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        for (std::vector<double> &message : received)
            forEachReceived(message, n, *grid, [&](const SPtr<Block3D> &block, const double *v) {
                const size_t i          = indexIn(own, block);
                const std::string where = nameOf<GlobalIDKey>(*block);
                if (restored[i]) throw UbException(UB_EXARGS, where + " came twice");
                restoreArray(*block, where, array, v, (size_t)n, header.nx);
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

// Codes of fixed length go to cpBC1.bin in one run per process. Records and container ints vary in
// number from block to block, so cpBC2.bin starts with a table that gives the offset of each ID's
// entry.
void MPIIOMigrationBECoProcessor::writeBoundaryCondsIn(const std::string &dir)
{
    logPhase(className + "writeBoundaryConds start collect data rank = ");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks(*grid);
    const int N                             = grid->getNumberOfBlocks();
    int firstID                             = 0;
    std::string error;
    MPIIOFile::runLocal(error, [&] { firstID = firstIDOf(blocks); });
    Parallel::agreeOnFailure(*comm, error);
    BoundaryPart<GlobalIDKey> part = collectBoundaryConds<GlobalIDKey>(blocks, N, *comm);
    const bool writesHeader        = !blocks.empty() || (!part.anyBlocks && comm->isRoot());
    boundCondParamStr              = part.shape;
    const int M                    = part.shape.bcindexmatrixCount;
    // The bytes of all own entries determine where the next rank may start: if the data begins at
    // 1000 and the ranks need 300, 200 and 500 bytes, they start at 1000, 1300 and 1500. The sum
    // has to use the same bc2.size() by which the loop below advances, otherwise entries of
    // neighbouring ranks would overlap.
    long long byteCount            = 0;
    for (const BlockBCHeader &h : part.headers) byteCount += bc2.size(h.bcCount, h.indexContainerCount);

    logPhase(className + "writeBoundaryConds start MPI IO rank = ");
    const double start = MPI_Wtime();

    {
        ContiguousType perBlock(blockValuesType, M > 0 ? M : 1, MPI_INT);
        MPIIOFile file(dir + "/cpBC1.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        if (writesHeader) file.writeAt(0, &M, 1, MPI_INT);
        if (!blocks.empty() && M > 0)
            file.writeAt(codeRuns(M).at(firstID), part.codes.data(), (int)blocks.size(), blockValuesType);
        file.sync();
        file.close();
    }
    std::vector<int>().swap(part.codes);

    MPIIOFile file(dir + "/cpBC2.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
    // the entries of the ranks follow each other
    long long offset = regionStart(bc2.dataStart(N), byteCount);
    if (writesHeader) file.writeAt(0, &part.shape, 1, types.matrixShape);
    // Records and container ints of all own blocks lie one after another in two vectors, in the
    // order of the headers. These positions move on by each header's counts: with 3, 0 and 2
    // records, the blocks start at 0, 3 and 3.
    size_t record = 0, index = 0;
    for (const BlockBCHeader &h : part.headers) {
        const MPI_Offset c = h.bcCount;
        const MPI_Offset k = h.indexContainerCount;
        file.writeAt(bc2.offsetEntry(h.key.globalID), &offset, 1, MPI_LONG_LONG);
        file.writeAt(offset, &h, 1, types.bcHeader);
        if (c > 0) file.writeAt(bc2.records(offset), part.records.data() + record, (int)c, types.bc);
        if (k > 0) file.writeAt(bc2.container(offset, c), part.containers.data() + index, (int)k, MPI_INT);
        offset += bc2.size(c, k);
        record += (size_t)c;
        index += (size_t)k;
    }
    // a last entry of packed records ends before its reserved room: the file holds it all
    long long end = offset;
    // All processes must set the same file size, hence the maximum of their ends. Without the
    // added room at the end, the reader would find the last entry reaching beyond the file and
    // refuse it as truncated.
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
BCMatrixShape readMatrixShape(MPIIOFile &file, MPI_Datatype type, int M, MPI_Offset dataStart)
{
    const MPI_Offset fileSize = file.getSize();
    BCMatrixShape shape{};
    file.readAt(0, &shape, 1, type);
    // M comes from cpBC1.bin, so this test also ties the two files together: extents of 12, 10 and
    // 8 require M = 960. The negative extents are sorted out first, as two of them would give a
    // positive product.
    if (!file.failed() && (shape.bcindexmatrixSize[0] < 0 || shape.bcindexmatrixSize[1] < 0 ||
                           shape.bcindexmatrixSize[2] < 0 || shape.bcindexmatrixCount != M ||
                           (long long)M != (long long)shape.bcindexmatrixSize[0] * shape.bcindexmatrixSize[1] *
                                               shape.bcindexmatrixSize[2] ||
                           fileSize < dataStart))
        file.fail("file " + file.getFileName() + " holds no valid node-code matrix size or offset table");
    return shape;
}
} // namespace

// Reads the node codes of the IDs first to first + count - 1 and returns M and count * M codes
// through the references. It needs no block owners, so it serves readBlockWorks before the
// partition as well as readBoundaryCondsIn after it.
void MPIIOMigrationBECoProcessor::readCodeMatrices(const std::string &dir, int first, int count, int &M,
                                                   std::vector<int> &codes)
{
    const int N = grid->getNumberOfBlocks();
    MPIIOFile file(dir + "/cpBC1.bin", MPI_MODE_RDONLY);
    const MPI_Offset fileSize = file.getSize();
    file.readAt(0, &M, 1, MPI_INT);
    if (!file.failed() && (M < 0 || fileSize != codeRuns(M).at(N)))
        file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) + " bytes doesn't hold " +
                  std::to_string(N) + " node-code matrices of " + std::to_string(M) + " nodes");
    if (!file.failed()) {
        std::string local;
        MPIIOFile::runLocal(local, [&] { codes.assign((size_t)count * (size_t)M, 0); });
        if (!local.empty()) file.fail(local);
    }
    ContiguousType perBlock(blockValuesType, M > 0 ? M : 1, MPI_INT);
    if (count > 0 && M > 0 && !file.failed()) file.readAt(codeRuns(M).at(first), codes.data(), count, blockValuesType);
    file.close();
}

// Weighs each block by its node codes, which are available before the blocks have owners. Every
// process works on its slice, and the combined result has one entry per global ID on each of them,
// as the partitioning looks up any block.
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
        shape = readMatrixShape(file, types.matrixShape, M, bc2.dataStart(N));
        file.close();
    }
    // Entries outside the slice stay 0. The slices cover each ID once, so a work is entered by a
    // single process: with 10 blocks on 4 processes, the second one fills the entries 2 and 3.
    std::vector<int> found((size_t)N, 0);
    for (int k = 0; k < count; k++)
        found[(size_t)(first + k)] = blockWorkOf(codes.data() + (size_t)k * (size_t)M, shape.bcindexmatrixSize[0],
                                                 shape.bcindexmatrixSize[1], shape.bcindexmatrixSize[2]);
    return allBlockWorks(found);
}

// The node codes arrive by exchange, while the owner reads the remaining entry of each block from
// cpBC2.bin through the offset table. The own blocks must have their kernels already, since the
// processors are attached to them at the end.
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
    std::vector<SPtr<BCProcessor>> processors(own.size());
    {
        MPIIOFile file(dir + "/cpBC2.bin", MPI_MODE_RDONLY);
        const MPI_Offset fileSize  = file.getSize();
        const MPI_Offset dataStart = bc2.dataStart(N);
        boundCondParamStr          = readMatrixShape(file, types.matrixShape, M, dataStart);
        const BCMatrixShape &shape = boundCondParamStr;

        std::string local;
        MPIIOFile::runLocal(local, [&] {
            for (std::vector<int> &message : received) {
                if (file.failed()) break;
                forEachReceived(message, M, *grid, [&](const SPtr<Block3D> &block, const int *v) {
                    // Returning from here ends just this block, not the loop in forEachReceived.
                    // After a failure the remaining blocks are therefore passed through without
                    // further reads.
                    if (file.failed()) return;
                    const int id   = block->getGlobalID();
                    const size_t i = indexIn(own, block);
                    if (processors[i]) throw UbException(UB_EXARGS, "block " + std::to_string(id) + " came twice");
                    long long o = 0;
                    file.readAt(bc2.offsetEntry(id), &o, 1, MPI_LONG_LONG);
                    // The offset is itself file content and is tested before use: it must lie
                    // behind the table and leave room for a whole header.
                    if (!file.failed() && (o < dataStart || bc2.records(o) > fileSize))
                        file.fail("file " + file.getFileName() + " holds no entry for block " + std::to_string(id));
                    BlockBCHeader h{};
                    file.readAt(o, &h, 1, types.bcHeader);
                    if (file.failed()) return;
                    const long long c = h.bcCount;
                    // The order of the conditions matters: the counts are known to be non-negative
                    // before the size is computed from them. The whole entry must end within the
                    // file before the vectors are allocated, so a wrong count can't ask for more
                    // than the file could hold.
                    if (h.key.globalID != id || c < 0 || h.indexContainerCount < 0 ||
                        o + bc2.size(c, h.indexContainerCount) > fileSize) {
                        file.fail("the entry of block " + std::to_string(id) + " in file " + file.getFileName() +
                                  (h.key.globalID != id ? " belongs to block " + std::to_string(h.key.globalID)
                                                        : std::string(" is truncated")));
                        return;
                    }
                    std::vector<BoundaryConditionRecord> records((size_t)c);
                    std::vector<int> container((size_t)h.indexContainerCount);
                    if (c > 0) file.readAt(bc2.records(o), records.data(), (int)c, types.bc);
                    if (h.indexContainerCount > 0)
                        file.readAt(bc2.container(o, c), container.data(), h.indexContainerCount, MPI_INT);
                    if (file.failed()) return;
                    processors[i] = restoredProcessor(*bcProcessor, *block, nameOf(h.key), records.data(), (int)c, v,
                                                      container.data(), h.indexContainerCount, shape);
                });
            }
        });
        // An exception caught above is handed to the file as its failure. The process thus still
        // reaches file.close() with the others, rather than leaving them behind.
        if (!local.empty()) file.fail(local);
        file.close();
    }

    MPIIOFile::runLocal(error, [&] {
        for (size_t i = 0; i < own.size(); i++)
            if (!processors[i])
                throw UbException(UB_EXARGS, nameOf<GlobalIDKey>(*own[i]) + " got no boundary conditions");
    });
    Parallel::agreeOnFailure(*comm, error);
    // Attaches the processors only after all processes have reported theirs complete, so a failed
    // read leaves the kernels without new boundary conditions. getKernel() must give a kernel
    // here, which is why restart calls readDataSet first.
    for (size_t i = 0; i < own.size(); i++) own[i]->getKernel()->setBCProcessor(processors[i]);

    logPhase(className + "readBoundaryConds end of restore of data, rank = ");
    if (comm->isRoot()) UBLOG(logINFO, className << "readBoundaryConds time: " << MPI_Wtime() - start << " s");
}
