/*
 * Saves a running simulation to a step directory and rebuilds it from there. Distributions and
 * averaged arrays lie in slots whose place follows from a block's global ID, while boundary data
 * vary in size and are found through an offset table indexed by the same ID. A reader therefore
 * needs nothing but the IDs of the blocks it owns, whichever process wrote them. On restart the
 * order is fixed: block structure, work per block, partition, kernels with their arrays, then
 * boundary conditions, which are attached to those kernels. Failures found locally are recorded in
 * the file object or an error string and then shared, so that processes don't go separate ways
 * between collective calls.
 */
#include "CoProcessors/MPIIOMigrationCoProcessor.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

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
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileOutputASCII.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"

using namespace MPIIOCheckpoint;

namespace
{
using DataSetLayout  = MPIIOLayout::DataSetByID;
using ArrayLayout    = MPIIOLayout::ArrayByID;
using BoundaryLayout = MPIIOLayout::BoundaryByID;

//! The node-code matrix shape at the start of cpBC.bin; one that doesn't fit the file fails it.
BCMatrixShape readMatrixShape(MPIIOFile &file, MPI_Datatype type, MPI_Offset dataStart, MPI_Offset fileSize)
{
    // The shape starts zeroed. The three extents must be non-negative and their product must equal
    // the stored count: 10 x 10 x 10 needs a count of 1000. The limit INT_MAX / 4 keeps M, and
    // four times M, within an int, which the later casts to int rely on. The file must also reach
    // at least to dataStart, the end of the offset table, before an entry of that table is read.
    BCMatrixShape shape{};
    file.readAt(0, &shape, 1, type);
    const long long M = shape.bcindexmatrixCount;
    if (!file.failed() &&
        (shape.bcindexmatrixSize[0] < 0 || shape.bcindexmatrixSize[1] < 0 || shape.bcindexmatrixSize[2] < 0 ||
         M != (long long)shape.bcindexmatrixSize[0] * shape.bcindexmatrixSize[1] * shape.bcindexmatrixSize[2] ||
         M > INT_MAX / 4 || fileSize < dataStart))
        file.fail("file " + file.getFileName() + " holds no valid node-code matrix size or offset table");
    return shape;
}

//! The offset o and the header h of the data of block id in cpBC.bin; false, with the file
//! failed, where they don't fit the file.
bool readBlockHeader(MPIIOFile &file, MPI_Datatype headerType, int id, int blocksCount, const BoundaryLayout &layout,
                     MPI_Offset fileSize, long long &o, BlockBCHeader &h)
{
    // The ID is checked first because it decides which table entry is read; an ID outside
    // 0..blocksCount-1 would address bytes that are no entry of the table.
    if (id < 0 || id >= blocksCount) {
        file.fail("block " + std::to_string(id) + " has no entry in the offset table of " + file.getFileName());
        return false;
    }
    file.readAt(BoundaryLayout::offsetEntry(id), &o, 1, MPI_LONG_LONG);
    // The offset comes from the file, so it is tested before use: the data may not begin inside
    // the offset table, and the header, which ends where the records start, must lie within the
    // file.
    if (!file.failed() && (o < BoundaryLayout::dataStart(blocksCount) || BoundaryLayout::records(o) > fileSize)) {
        file.fail("file " + file.getFileName() + " holds no data for block " + std::to_string(id) + " (truncated?)");
        return false;
    }
    file.readAt(o, &h, 1, headerType);
    if (file.failed()) return false;
    // The order of the tests matters: the counts are known to be non-negative before layout.size
    // turns them into a length. That length covers the header, records, node codes and index
    // container, so callers can read those parts after a true result without testing the file size
    // again. A negative count is reported with the same message as truncated data.
    if (h.key.globalID != id || h.bcCount < 0 || h.indexContainerCount < 0 ||
        o + layout.size(h.bcCount, h.indexContainerCount) > fileSize) {
        file.fail("the data of block " + std::to_string(id) + " in file " + file.getFileName() +
                  (h.key.globalID != id ? " belong to block " + std::to_string(h.key.globalID)
                                        : std::string(" are truncated")));
        return false;
    }
    return true;
}

//! Reads the slot of each block of a file of slots per global block ID: the head record (its
//! block's ID idOf(head)) and the n values. A slot beyond the end or of another block fails the file.
template <class Layout, class Head, class IdOf>
void readSlots(MPIIOFile &file, MPI_Offset fileSize, const std::vector<SPtr<Block3D>> &blocks, const Layout &layout,
               std::vector<Head> &heads, MPI_Datatype headType, std::vector<double> &values, int n,
               MPI_Datatype valuesType, IdOf &&idOf)
{
    // The allocation runs inside runLocal, so that a failure on one process becomes a failure of
    // the file instead of an exception that leaves this function while other processes go on. The
    // values of blocks[i] start at i * n: with n = 100, the third block fills elements 200 to 299.
    // The caller must pass heads with one element per block, as it isn't resized here.
    std::string error;
    if (!file.failed()) MPIIOFile::runLocal(error, [&] { values.assign(blocks.size() * (size_t)n, 0.0); });
    if (!error.empty()) file.fail(error);
    for (size_t i = 0; i < blocks.size() && !file.failed(); i++) {
        const int id = blocks[i]->getGlobalID();
        // The whole slot, not just its head, must lie inside the file. The negative ID is tested
        // first, since it would give a place in front of the slots.
        if (id < 0 || layout.end(id) > fileSize) {
            file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) +
                      " bytes holds no slot for block " + std::to_string(id) + " (truncated?)");
            break;
        }
        // Head and values go to position i of their arrays, so both keep the order of blocks and
        // not the order of IDs in the file. The ID in the head is then compared with the expected
        // one, which catches a slot holding another block's data even though its place and size
        // fit.
        file.readAt(layout.head(id), &heads[i], 1, headType);
        file.readAt(layout.values(id), values.data() + i * (size_t)n, 1, valuesType);
        if (!file.failed() && idOf(heads[i]) != id)
            file.fail("the slot of block " + std::to_string(id) + " in file " + file.getFileName() + " holds block " +
                      std::to_string(idOf(heads[i])));
    }
}
} // namespace

MPIIOMigrationCoProcessor::MPIIOMigrationCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s, const std::string &cpPath,
                                                     SPtr<Communicator> communicator)
    : MPIIOCoProcessor(g, s, cpPath, communicator)
{}

MPIIOMigrationCoProcessor::~MPIIOMigrationCoProcessor() = default;

// The kernel is a prototype: readDataSetIn hands it to restoredKernel for each own block. It has
// to be set before a restart, otherwise readDataSetIn stops before opening its file.
void MPIIOMigrationCoProcessor::setLBMKernel(SPtr<LBMKernel> kernel) { lbmKernel = kernel; }

// The prototype for restoredProcessor, needed by readBoundaryCondsIn in the same way as the kernel
// is by readDataSetIn.
void MPIIOMigrationCoProcessor::setBCProcessor(SPtr<BCProcessor> processor) { bcProcessor = processor; }

// Used at the end of restart by reattachAlgorithms; calling readBoundaryConds alone doesn't
// involve the visitor.
void MPIIOMigrationCoProcessor::setBCVisitor(SPtr<BoundaryConditionsBlockVisitor> visitor) { bcVisitor = visitor; }

std::vector<SPtr<Block3D>> MPIIOMigrationCoProcessor::collectOwnBlocks() const
{
    return MPIIOCheckpoint::collectOwnBlocks(*grid);
}

//////////////////////////////////////////////////////////////////////////
// checkpoint and restart

void MPIIOMigrationCoProcessor::process(double step)
{
    if (scheduler->isDue(step)) writeCheckpoint(step);
}

void MPIIOMigrationCoProcessor::writeCheckpoint(double step)
{
    if (comm->isRoot()) {
        UBLOG(logINFO, "MPIIOMigrationCoProcessor save step: " << step);
        UBLOG(logINFO, "Save check point - start");
    }

    // The cast drops a fractional part, so 1200.0 and 1200.7 both go to the directory of step
    // 1200.
    const int s = static_cast<int>(step);
    writeStepDirectory(s, [&](const std::string &tmpDir) {
        clearAllFilesIn(tmpDir);
        // the file gets IDs by level; the running grid keeps its own, by which interactors know blocks
        MPIIOCheckpoint::KeptBlockIDs kept(*grid);
        // The renumbering has to follow the construction of kept, which needs the old IDs, and to
        // precede the three writers. Structure, slots and offset table are all keyed by global ID,
        // so the numbering must not change between these calls, or the files of one checkpoint
        // would contradict each other.
        grid->renumberBlockIDs();
        writeBlocksIn(tmpDir);
        writeDataSetIn(tmpDir);
        writeBoundaryCondsIn(tmpDir);
    });

    if (comm->isRoot()) UBLOG(logINFO, "Save check point - end");
}

void MPIIOMigrationCoProcessor::commitDirectory(const std::string &tmpDir, const std::string &stepDir)
{
    MPIIOCheckpoint::commitDirectory(comm->isRoot(), tmpDir, stepDir);
}

void MPIIOMigrationCoProcessor::writeCpTimeStep(int step)
{
    // The temporary name contains jobTag, so jobs with different tags don't write to the same
    // temporary file.
    writeStepFile(comm->isRoot(), path + "/mpi_io_cp", step, ".tmp-" + jobTag);
}

int MPIIOMigrationCoProcessor::readCpTimeStep() { return readStepFile(path + "/mpi_io_cp"); }

// Each step builds on the one before. The directory is verified before readBlocks changes the
// grid, the block works are read once the number of blocks is known, and partitioning settles
// which blocks a process owns before their data are read. The kernels must be in place for
// readBoundaryConds, and the algorithms are attached again when the boundary conditions exist.
void MPIIOMigrationCoProcessor::restart(int step)
{
    if (comm->isRoot()) {
        UBLOG(logINFO, "MPIIOMigrationCoProcessor restart step: " << step);
        UBLOG(logINFO, "Load check point - start");
    }

    verifyStepDirectory(step, migrationFiles());
    readBlocks(step);

    // the blocks weigh their work, as in a fresh start
    const std::vector<int> works = readBlockWorks(step);
    MetisPartitioningGridVisitor metis(comm, MetisPartitioningGridVisitor::LevelBased, 25, MetisPartitioner::KWAY,
                                       false, 0);
    // The weights are looked up by global ID and must cover the whole grid, not just the local
    // blocks, because the partition is still to be made. An ID without an entry makes at() throw.
    // The lambda refers to works, which therefore has to outlive the accept call below.
    metis.setBlockWeight([&works](const SPtr<Block3D> &block) { return works.at((size_t)block->getGlobalID()); });
    grid->accept(metis);

    readDataSet(step);
    readBoundaryConds(step);

    reattachAlgorithms(grid, bcVisitor);

    grid->setTimeStep(step);

    if (comm->isRoot()) UBLOG(logINFO, "Load check point - end");
}

void MPIIOMigrationCoProcessor::writeBlocks(int step)
{
    // Unlike in writeCheckpoint, the grid keeps the new IDs here. Calls of writeDataSet and
    // writeBoundaryConds that follow for the same step thus place their data under the IDs that
    // the block file holds, so this call has to come first.
    grid->renumberBlockIDs();
    MPIIOCoProcessor::writeBlocks(step);
}

//////////////////////////////////////////////////////////////////////////
// distributions

void MPIIOMigrationCoProcessor::writeDataSet(int step) { writeDataSetIn(getStepDirectory(step)); }

void MPIIOMigrationCoProcessor::readDataSet(int step) { readDataSetIn(getStepDirectory(step)); }

void MPIIOMigrationCoProcessor::writeDataSetIn(const std::string &dir)
{
    logPhase("MPIIOMigrationCoProcessor::writeDataSet start collect data rank = ");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks();
    const DataSetPart<GlobalIDKey> part     = collectDataSet<GlobalIDKey>(blocks, *comm);
    // Processes that own blocks write the header, all to the same bytes, so the shapes must agree
    // among them. If no process has a block, the root writes it, so that the file has a header
    // even for an empty grid.
    const bool writesHeader                 = !blocks.empty() || (!part.anyBlocks && comm->isRoot());
    const int n                             = part.n;

    logPhase("MPIIOMigrationCoProcessor::writeDataSet start MPI IO rank = ");
    const double start = MPI_Wtime();

    {
        // While doubles exists, dataSetDoubleType describes the n values of one block, so a block
        // is written with a count of 1 however large n is. The enclosing scope ends before
        // writeArrayIn sets the same member up for an array with a different n.
        ContiguousType doubles(dataSetDoubleType, n, MPI_DOUBLE);
        MPIIOFile file(dir + "/cpDataSet.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        const DataSetLayout layout{ n };
        if (writesHeader) file.writeAt(0, part.shapes, 3, types.shape);
        // Each slot's place depends on the ID and n alone, so processes write without exchanging
        // offsets, and the IDs of one process needn't be consecutive. The number of writes differs
        // between processes with different numbers of blocks.
        for (size_t i = 0; i < blocks.size(); i++) {
            const int id = part.records[i].key.globalID;
            if (id < 0) file.fail("block without global ID");
            file.writeAt(layout.head(id), &part.records[i], 1, types.kernel);
            file.writeAt(layout.values(id), part.values.data() + i * (size_t)n, 1, dataSetDoubleType);
        }
        file.sync();
        file.close();
    }
    if (comm->isRoot()) UBLOG(logINFO, "MPIIOMigrationCoProcessor::writeDataSet time: " << MPI_Wtime() - start << " s");

    {
        MPIIOFile file(dir + "/cpArrays.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        if (writesHeader) file.writeAt(0, &part.flags, 1, types.flags);
        file.sync();
        file.close();
    }

    // The index selects the same entry in the flags and in arrayKinds. writeArrayIn works
    // collectively, so the flags must be equal on all processes; one that skipped an array would
    // leave the others waiting.
    for (int a = 0; a < 6; a++)
        if (part.flags.isPresent[a]) writeArrayIn(dir, a);
}

void MPIIOMigrationCoProcessor::readDataSetIn(const std::string &dir)
{
    logPhase("MPIIOMigrationCoProcessor::readDataSet start MPI IO rank = ");
    const double start = MPI_Wtime();

    // The check is shared before the file is opened: an empty text means success, and a prototype
    // missing on one process stops the others too.
    Parallel::agreeOnFailure(*comm, lbmKernel ? "" : "lbmKernel does not exist!");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks();
    std::vector<BlockKernelRecord> records(blocks.size());
    std::vector<double> values;
    ArrayShapeRecord shapes[3] = {};
    int n                      = 0;
    {
        MPIIOFile file(dir + "/cpDataSet.bin", MPI_MODE_RDONLY);
        const MPI_Offset fileSize = file.getSize();
        file.readAt(0, shapes, 3, types.shape);

        // A negative result marks dimensions that can't be used. In that case, or after a failed
        // read, n stays 0, so that the datatype and the buffer below are still set up with a valid
        // size.
        const long long n64 = valuesPerBlock(shapes);
        if (!file.failed() && n64 < 0)
            file.fail("file " + file.getFileName() + " holds no valid distribution dimensions");
        if (!file.failed()) n = static_cast<int>(n64);

        ContiguousType doubles(dataSetDoubleType, n, MPI_DOUBLE);
        readSlots(file, fileSize, blocks, DataSetLayout{ n }, records, types.kernel, values, n, dataSetDoubleType,
                  [](const BlockKernelRecord &r) { return r.key.globalID; });
        file.close();
    }

    if (comm->isRoot()) UBLOG(logINFO, "MPIIOMigrationCoProcessor::readDataSet time: " << MPI_Wtime() - start << " s");
    logPhase("MPIIOMigrationCoProcessor::readDataSet start of restore of data, rank = ");

    // The kernels are first built into a local list and attached after all processes have agreed
    // that none failed. An error on one process therefore leaves the blocks of the others without
    // a half-finished set of new kernels.
    std::vector<SPtr<LBMKernel>> kernels(blocks.size());
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        std::set<const Block3D *> seen;
        for (size_t i = 0; i < blocks.size(); i++) {
            SPtr<Block3D> block = ownBlockOf(*grid, records[i].key, seen);
            kernels[i] = restoredKernel(*lbmKernel, *grid, block, shapes, values.data() + i * (size_t)n, records[i]);
        }
    });
    Parallel::agreeOnFailure(*comm, error);
    for (size_t i = 0; i < blocks.size(); i++) blocks[i]->setKernel(kernels[i]);
    // Swapping with an empty vector releases the memory, which clear() need not do. The buffers
    // hold the distributions of all own blocks and would otherwise remain while readArrayIn fills
    // buffers of its own.
    std::vector<BlockKernelRecord>().swap(records);
    std::vector<double>().swap(values);

    logPhase("MPIIOMigrationCoProcessor::readDataSet end of restore of data, rank = ");

    ArrayPresenceFlags flags{};
    {
        MPIIOFile file(dir + "/cpArrays.bin", MPI_MODE_RDONLY);
        readPresenceFlags(file, types.flags, flags);
        file.close();
    }
    // The arrays come after the loop with setKernel, since restoreArray is handed the block and
    // not a kernel. An array whose flag is unset is skipped, and its file isn't opened.
    for (int a = 0; a < 6; a++)
        if (flags.isPresent[a]) readArrayIn(dir, a);
}

//////////////////////////////////////////////////////////////////////////
// averaged arrays

void MPIIOMigrationCoProcessor::writeAverageDensityArray(int step) { writeArrayIn(getStepDirectory(step), 0); }
// The number is the index into arrayKinds and isPresent. The writer and the reader of an array
// must use the same one, as 1 here and in readAverageVelocityArray; otherwise they would address
// different files.
void MPIIOMigrationCoProcessor::writeAverageVelocityArray(int step) { writeArrayIn(getStepDirectory(step), 1); }
void MPIIOMigrationCoProcessor::writeAverageFluktuationsArray(int step) { writeArrayIn(getStepDirectory(step), 2); }
void MPIIOMigrationCoProcessor::writeAverageTripleArray(int step) { writeArrayIn(getStepDirectory(step), 3); }
void MPIIOMigrationCoProcessor::writeShearStressValArray(int step) { writeArrayIn(getStepDirectory(step), 4); }
void MPIIOMigrationCoProcessor::writeRelaxationFactor(int step) { writeArrayIn(getStepDirectory(step), 5); }
void MPIIOMigrationCoProcessor::readAverageDensityArray(int step) { readArrayIn(getStepDirectory(step), 0); }
void MPIIOMigrationCoProcessor::readAverageVelocityArray(int step) { readArrayIn(getStepDirectory(step), 1); }
void MPIIOMigrationCoProcessor::readAverageFluktuationsArray(int step) { readArrayIn(getStepDirectory(step), 2); }
void MPIIOMigrationCoProcessor::readAverageTripleArray(int step) { readArrayIn(getStepDirectory(step), 3); }
void MPIIOMigrationCoProcessor::readShearStressValArray(int step) { readArrayIn(getStepDirectory(step), 4); }
void MPIIOMigrationCoProcessor::readRelaxationFactor(int step) { readArrayIn(getStepDirectory(step), 5); }

void MPIIOMigrationCoProcessor::writeArrayIn(const std::string &dir, int array)
{
    const ArrayKind &kind   = arrayKinds[array];
    const std::string title = std::string("MPIIOMigrationCoProcessor::") + kind.writer;
    logPhase(title + " start collect data rank = ");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks();
    const ArrayPart<GlobalIDKey> part       = collectArray<GlobalIDKey>(blocks, array, *comm);
    const bool writesHeader                 = !blocks.empty() || (!part.anyBlocks && comm->isRoot());
    const int n                             = part.n;

    ContiguousType doubles(dataSetDoubleType, n, MPI_DOUBLE);
    logPhase(title + " start MPI IO rank = ");
    const double start = MPI_Wtime();

    // The name is appended to dir without a separator, so kind.file has to begin with its own
    // slash.
    MPIIOFile file(dir + kind.file, MPI_MODE_CREATE | MPI_MODE_WRONLY);
    const ArrayShapeRecord header = part.shape();
    if (writesHeader) file.writeAt(0, &header, 1, types.shape);
    const ArrayLayout layout{ n };
    // The keys and values were collected together: the values of key j start at j * n in memory,
    // while their place in the file follows from the ID.
    for (size_t j = 0; j < part.keys.size(); j++) {
        const int id = part.keys[j].globalID;
        file.writeAt(layout.head(id), &part.keys[j], 1, types.key);
        file.writeAt(layout.values(id), part.values.data() + j * (size_t)n, 1, dataSetDoubleType);
    }
    file.sync();
    file.close();

    if (comm->isRoot()) UBLOG(logINFO, title << " time: " << MPI_Wtime() - start << " s");
}

void MPIIOMigrationCoProcessor::readArrayIn(const std::string &dir, int array)
{
    const ArrayKind &kind   = arrayKinds[array];
    const std::string title = std::string("MPIIOMigrationCoProcessor::") + kind.reader;
    logPhase(title + " start MPI IO rank = ");
    const double start = MPI_Wtime();

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks();
    // The keys start at -1, which can't pass for a block, since readSlots rejects negative IDs.
    std::vector<GlobalIDKey> ids(blocks.size(), GlobalIDKey{ -1 });
    std::vector<double> values;
    ArrayShapeRecord header{};
    int n = 0;
    {
        MPIIOFile file(dir + kind.file, MPI_MODE_RDONLY);
        const MPI_Offset fileSize = file.getSize();
        file.readAt(0, &header, 1, types.shape);
        // The extents in the file's header determine n, and with it the place of each slot. If
        // they are invalid for this array, the file fails and n stays 0, as in readDataSetIn.
        const long long n64 = arrayValueCount(header, array);
        if (!file.failed() && n64 < 0) file.fail("file " + file.getFileName() + " holds no valid array extents");
        if (!file.failed()) n = static_cast<int>(n64);

        ContiguousType doubles(dataSetDoubleType, n, MPI_DOUBLE);
        readSlots(file, fileSize, blocks, ArrayLayout{ n }, ids, types.key, values, n, dataSetDoubleType,
                  [](const GlobalIDKey &key) { return key.globalID; });
        file.close();
    }

    if (comm->isRoot()) UBLOG(logINFO, title << " time: " << MPI_Wtime() - start << " s");
    logPhase(title + " start of restore of data, rank = ");

    std::string error;
    MPIIOFile::runLocal(error, [&] {
        for (size_t i = 0; i < blocks.size(); i++)
            restoreArray(*blocks[i], nameOf(ids[i]), array, values.data() + i * (size_t)n, (size_t)n, header.nx);
    });
    Parallel::agreeOnFailure(*comm, error);

    logPhase(title + " end of restore of data, rank = ");
}

//////////////////////////////////////////////////////////////////////////
// boundary conditions

void MPIIOMigrationCoProcessor::writeBoundaryConds(int step) { writeBoundaryCondsIn(getStepDirectory(step)); }

void MPIIOMigrationCoProcessor::readBoundaryConds(int step) { readBoundaryCondsIn(getStepDirectory(step)); }

// Runs before the partition exists, so the blocks are divided by ID and not by owner. With 10
// blocks, a process with first = 4 and count = 3 fills entries 4, 5 and 6 of found and leaves the
// others 0; allBlockWorks then combines the parts into the list for all blocks. Neither kernels
// nor the boundary prototype are needed.
std::vector<int> MPIIOMigrationCoProcessor::readBlockWorks(int step)
{
    const std::string dir = getStepDirectory(step);
    const int blocksCount = grid->getNumberOfBlocks();
    int first = 0, count = 0;
    shareOf(blocksCount, first, count);
    std::vector<int> found((size_t)blocksCount, 0);

    MPIIOFile file(dir + "/cpBC.bin", MPI_MODE_RDONLY);
    const MPI_Offset fileSize = file.getSize();
    const BCMatrixShape shape =
        readMatrixShape(file, types.matrixShape, BoundaryLayout::dataStart(blocksCount), fileSize);
    const long long M = shape.bcindexmatrixCount;
    std::vector<int> codes;
    std::string local;
    if (!file.failed()) MPIIOFile::runLocal(local, [&] { codes.resize((size_t)M); });
    if (!local.empty()) file.fail(local);

    // After a failure M may not have passed its checks, so the type is built with 0 integers
    // instead of a cast of an unchecked count.
    ContiguousType ints(bcindexmatrixType, file.failed() ? 0 : (int)M, MPI_INT);
    const BoundaryLayout layout{ M };
    for (int id = first; id < first + count && !file.failed(); id++) {
        long long o     = 0;
        BlockBCHeader h = {};
        if (!readBlockHeader(file, types.bcHeader, id, blocksCount, layout, fileSize, o, h)) break;
        // The node codes suffice for the work, so records and index container are passed over. The
        // record count from the header is still needed, because the codes lie behind the records.
        if (M > 0) file.readAt(BoundaryLayout::codes(o, h.bcCount), codes.data(), 1, bcindexmatrixType);
        if (!file.failed())
            found[(size_t)id] = blockWorkOf(codes.data(), shape.bcindexmatrixSize[0], shape.bcindexmatrixSize[1],
                                            shape.bcindexmatrixSize[2]);
    }
    // A break in the loop leads here too, so a process that found an error still takes part in
    // closing the file.
    file.close();
    return allBlockWorks(found);
}

void MPIIOMigrationCoProcessor::writeBoundaryCondsIn(const std::string &dir)
{
    logPhase("MPIIOMigrationCoProcessor::writeBoundaryConds start collect data rank = ");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks();
    const int blocksCount                   = grid->getNumberOfBlocks();
    const BoundaryPart<GlobalIDKey> part    = collectBoundaryConds<GlobalIDKey>(blocks, blocksCount, *comm);
    const bool writesHeader                 = !blocks.empty() || (!part.anyBlocks && comm->isRoot());
    boundCondParamStr                       = part.shape;
    const BoundaryLayout layout{ part.shape.bcindexmatrixCount };
    // The size in bytes of this process's region. It must be summed with the same layout.size that
    // advances offset in the loop below, or neighbouring regions would overlap. If the first two
    // ranks have 300 and 500 bytes, their regions start at dataStart and 300 bytes later, and the
    // third rank's region 800 bytes after dataStart.
    long long total = 0;
    for (const BlockBCHeader &h : part.headers) total += layout.size(h.bcCount, h.indexContainerCount);

    ContiguousType ints(bcindexmatrixType, part.shape.bcindexmatrixCount, MPI_INT);
    logPhase("MPIIOMigrationCoProcessor::writeBoundaryConds start MPI IO rank = ");
    const double start = MPI_Wtime();

    MPIIOFile file(dir + "/cpBC.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);

    // the data of the ranks follow each other
    long long offset = regionStart(BoundaryLayout::dataStart(blocksCount), total);

    if (writesHeader) file.writeAt(0, &part.shape, 1, types.matrixShape);
    const size_t m = (size_t)part.shape.bcindexmatrixCount;
    // Records and index containers of all blocks are stored back to back with varying counts, so
    // running positions are needed: after blocks with 3 and 5 records, the next block's records
    // start at 8. The codes have the fixed length m per block and are found by i * m.
    size_t record = 0, index = 0;
    for (size_t i = 0; i < blocks.size(); i++) {
        const BlockBCHeader &h = part.headers[i];
        const MPI_Offset c     = h.bcCount;
        const MPI_Offset k     = h.indexContainerCount;
        // The table entry is placed by global ID, while the data follow the order of the blocks on
        // this process. This entry is what lets readBlockHeader find the data later, whatever the
        // order in the file.
        file.writeAt(BoundaryLayout::offsetEntry(h.key.globalID), &offset, 1, MPI_LONG_LONG);
        file.writeAt(offset, &h, 1, types.bcHeader);
        if (c > 0) file.writeAt(BoundaryLayout::records(offset), part.records.data() + record, (int)c, types.bc);
        if (m > 0) file.writeAt(BoundaryLayout::codes(offset, c), part.codes.data() + i * m, 1, bcindexmatrixType);
        if (k > 0) file.writeAt(layout.container(offset, c), part.containers.data() + index, (int)k, MPI_INT);
        record += (size_t)c;
        index += (size_t)k;
        offset += layout.size(c, k);
    }
    file.sync();
    file.close();

    if (comm->isRoot())
        UBLOG(logINFO, "MPIIOMigrationCoProcessor::writeBoundaryConds time: " << MPI_Wtime() - start << " s");
}

void MPIIOMigrationCoProcessor::readBoundaryCondsIn(const std::string &dir)
{
    logPhase("MPIIOMigrationCoProcessor::readBoundaryConds start MPI IO rank = ");
    const double start = MPI_Wtime();

    Parallel::agreeOnFailure(*comm, bcProcessor ? "" : "bcProcessor does not exist!");

    MPIIOFile file(dir + "/cpBC.bin", MPI_MODE_RDONLY);
    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks();
    // The sizes differ from block to block, so each block gets its own buffers, all in the order
    // of blocks.
    std::vector<BlockBCHeader> headers(blocks.size());
    std::vector<std::vector<BoundaryConditionRecord>> records(blocks.size());
    std::vector<std::vector<int>> codes(blocks.size());
    std::vector<std::vector<int>> containers(blocks.size());

    if (comm->isRoot())
        UBLOG(logINFO, "MPIIOMigrationCoProcessor::readBoundaryConds time: " << MPI_Wtime() - start << " s");
    logPhase("MPIIOMigrationCoProcessor::readBoundaryConds start of restore of data, rank = ");

    const MPI_Offset fileSize = file.getSize();
    const int blocksCount     = grid->getNumberOfBlocks();
    boundCondParamStr = readMatrixShape(file, types.matrixShape, BoundaryLayout::dataStart(blocksCount), fileSize);
    const BCMatrixShape &shape = boundCondParamStr;
    const long long M          = shape.bcindexmatrixCount;

    ContiguousType ints(bcindexmatrixType, file.failed() ? 0 : (int)M, MPI_INT);
    const BoundaryLayout layout{ M };
    for (size_t i = 0; i < blocks.size() && !file.failed(); i++) {
        const int id     = blocks[i]->getGlobalID();
        long long o      = 0;
        BlockBCHeader &h = headers[i];
        if (!readBlockHeader(file, types.bcHeader, id, blocksCount, layout, fileSize, o, h)) break;
        const MPI_Offset c = h.bcCount;
        std::string error;
        // The counts have already been checked against the file size by readBlockHeader, so the
        // sizes requested here are bounded by data that are present. A failed allocation is passed
        // on as a failure of the file, and the loop ends before the empty buffers are read into.
        MPIIOFile::runLocal(error, [&] {
            records[i].resize((size_t)c);
            codes[i].resize((size_t)M);
            containers[i].resize((size_t)h.indexContainerCount);
        });
        if (!error.empty()) {
            file.fail(error);
            break;
        }
        if (c > 0) file.readAt(BoundaryLayout::records(o), records[i].data(), (int)c, types.bc);
        if (M > 0) file.readAt(BoundaryLayout::codes(o, c), codes[i].data(), 1, bcindexmatrixType);
        if (h.indexContainerCount > 0)
            file.readAt(layout.container(o, c), containers[i].data(), h.indexContainerCount, MPI_INT);
    }
    file.close();

    // As with the kernels, the processors are built first and attached after the agreement, so a
    // failure on one process leaves the existing ones in place everywhere.
    std::vector<SPtr<BCProcessor>> processors(blocks.size());
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        for (size_t i = 0; i < blocks.size(); i++)
            processors[i] = restoredProcessor(*bcProcessor, *blocks[i], nameOf(headers[i].key), records[i].data(),
                                              headers[i].bcCount, codes[i].data(), containers[i].data(),
                                              headers[i].indexContainerCount, shape);
    });
    Parallel::agreeOnFailure(*comm, error);
    // Each own block must already have its kernel here, which is why readDataSet has to run before
    // readBoundaryConds.
    for (size_t i = 0; i < blocks.size(); i++) blocks[i]->getKernel()->setBCProcessor(processors[i]);

    logPhase("MPIIOMigrationCoProcessor::readBoundaryConds end of restore of data, rank = ");
}
