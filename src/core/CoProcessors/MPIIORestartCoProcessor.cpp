/*
 * Saves and restores a run with one region per process: the distribution, averaged-array and
 * boundary files hold a table with an entry for each rank, followed by the regions of the
 * processes. This ties a checkpoint to its process count, which is stored in cpArrays.bin and
 * checked before a restart changes the grid. Writing goes from process through writeCheckpoint to
 * the blocks, the data set with its optional arrays, and the boundary conditions. Restart follows
 * the same order, because distributions need blocks with owners and boundary conditions need the
 * restored kernels. Local errors are gathered first and then agreed on through the communicator,
 * so that the processes stay in step in their collective calls.
 */
#include "CoProcessors/MPIIORestartCoProcessor.h"

#include <climits>
#include <cstring>
#include <filesystem>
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
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"

using namespace MPIIOCheckpoint;

namespace
{
const char *const title = "MPIIORestartCoProcessor::";

std::string blockName(const Block3D &b) { return nameOf<BlockIndexKey>(b); }
} // namespace

MPIIORestartCoProcessor::MPIIORestartCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s, const std::string &cpPath,
                                                 SPtr<Communicator> communicator)
    : MPIIOCoProcessor(g, s, cpPath, communicator, "MPIIORestartCoProcessor")
{
    // Must match between writing and reading, because it selects the record layout for the blocks
    // of this class.
    useAlignedBlockRecords();
    // Boundary records are written in groups of bcChunkRecords, so the count handed to MPI is a
    // number of chunks and stays far below the int limit even with very many records.
    MPI_Type_contiguous(bcChunkRecords, types.bc, &bcChunkType);
    MPI_Type_commit(&bcChunkType);
}

// MPI_Type_free is an MPI call, so the object has to be destroyed before MPI_Finalize.
MPIIORestartCoProcessor::~MPIIORestartCoProcessor() { MPI_Type_free(&bcChunkType); }

// The kernel serves as the pattern from which readDataSetIn makes the kernel of each restored
// block. It has to be set before a restart; writing does not use it.
void MPIIORestartCoProcessor::setLBMKernel(SPtr<LBMKernel> kernel) { lbmKernel = kernel; }

// Pattern for the processors built in readBoundaryCondsIn, which refuses to start without it.
// Writing does not use it.
void MPIIORestartCoProcessor::setBCProcessor(SPtr<BCProcessor> processor) { bcProcessor = processor; }

void MPIIORestartCoProcessor::setBCVisitor(SPtr<BoundaryConditionsBlockVisitor> visitor) { bcVisitor = visitor; }

//////////////////////////////////////////////////////////////////////////
// checkpoint and restart

void MPIIORestartCoProcessor::process(double step)
{
    // Only this entry asks the scheduler; calling writeCheckpoint directly saves at whatever step
    // it is given.
    if (scheduler->isDue(step)) writeCheckpoint(step);
}

void MPIIORestartCoProcessor::writeCheckpoint(double doubleStep)
{
    if (comm->isRoot()) {
        UBLOG(logINFO, "MPIIORestartCoProcessor save step: " << doubleStep);
        UBLOG(logINFO, "Save check point - start");
    }

    // The cast cuts off any fraction, so step 100.7 is saved as step 100. The lambda works only on
    // the directory it is handed and must not use getStepDirectory, or the files would bypass the
    // temporary directory.
    writeStepDirectory(static_cast<int>(doubleStep), [&](const std::string &tmpDir) {
        // a fresh directory: no file of an earlier attempt or of an absent array survives
        freshDirectory(comm->isRoot(), tmpDir);
        writeBlocksIn(tmpDir);
        writeDataSetIn(tmpDir);
        writeBoundaryCondsIn(tmpDir);
    });

    if (comm->isRoot()) UBLOG(logINFO, "Save check point - end");
}

void MPIIORestartCoProcessor::clearAllFiles(int step)
{
    const std::string dir = getStepDirectory(step);
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        if (!UbSystem::makeDirectory(dir, 3)) throw UbException(UB_EXARGS, "couldn't create directory " + dir);
    });
    // Every process has to know that the directory exists before the first open, which is
    // collective: a process that threw alone would leave the others waiting there.
    Parallel::agreeOnFailure(*comm, error);
    // MPI_MODE_CREATE lets this work on a directory that lacks the files, and setSize(0) drops the
    // content of those that exist. These files remain present but empty, whereas the optional
    // array files below are deleted.
    for (const char *name : { "/cpBlocks.bin", "/cpDataSet.bin", "/cpArrays.bin" }) {
        MPIIOFile file(dir + name, MPI_MODE_CREATE | MPI_MODE_WRONLY);
        file.setSize(0);
        file.close();
    }
    // The return code is ignored on purpose of the loop: every process issues the delete, and a
    // file that is absent or already gone merely yields an error code, as MPI file errors return
    // by default.
    for (const ArrayKind &kind : arrayKinds) MPI_File_delete((dir + kind.file).c_str(), MPI_INFO_NULL);
    MPIIOFile file(dir + "/cpBC.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
    file.setSize(0);
    file.close();
}

void MPIIORestartCoProcessor::writeCpTimeStep(int step)
{
    writeStepFile(comm->isRoot(), path + "/mpi_io_cp", step, ".tmp-" + jobTag);
}

int MPIIORestartCoProcessor::readCpTimeStep() { return readStepFile(path + "/mpi_io_cp"); }

void MPIIORestartCoProcessor::restart(int step)
{
    if (comm->isRoot()) {
        UBLOG(logINFO, "MPIIORestartCoProcessor restart step: " << step);
        UBLOG(logINFO, "Load check point - start");
    }
    const std::string dir = getStepDirectory(step);
    // These four files belong to every checkpoint. The array files are left out of the list
    // because their presence depends on the flags in cpArrays.bin.
    verifyStepDirectory(step, { "cpBlocks.bin", "cpDataSet.bin", "cpArrays.bin", "cpBC.bin" });

    // before the grid is touched: the checkpoint must be of this process count
    ArrayPresenceFlags flags{};
    readArrayFlags(dir, flags);

    readBlocksIn(dir);
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        std::vector<SPtr<Block3D>> blocks;
        // With no initialized level the coarsest level can be negative, and the test level >= 0
        // then ends the loop at once. All blocks known to the grid are gathered, not just those of
        // this process.
        for (int level = grid->getCoarsestInitializedLevel(); level >= 0 && level <= grid->getFinestInitializedLevel();
             level++)
            grid->getBlocks(level, blocks);
        // A block whose rank lies outside the run would belong to nobody and silently drop out of
        // the simulation. In a run of 8 processes the ranks 0 to 7 pass, while -1 and 8 are
        // rejected.
        for (const SPtr<Block3D> &b : blocks)
            if (b->getRank() < 0 || b->getRank() >= worldSize())
                throw UbException(UB_EXARGS, "the checkpoint gives " + blockName(*b) + " to process " +
                                                 std::to_string(b->getRank()) + " of a run of " +
                                                 std::to_string(worldSize()));
    });
    Parallel::agreeOnFailure(*comm, error);

    // The order is fixed: this call installs the kernels, the next one attaches boundary
    // processors to them, and only then are there boundary nodes to which algorithms can be given.
    readDataSetIn(dir);
    readBoundaryCondsIn(dir);
    reattachAlgorithms(grid, bcVisitor);

    // Set last, so the grid takes on the new step only after everything else has been restored.
    grid->setTimeStep(step);

    if (comm->isRoot()) UBLOG(logINFO, "Load check point - end");
}

void MPIIORestartCoProcessor::readArrayFlags(const std::string &dir, ArrayPresenceFlags &flags)
{
    std::int32_t processes = 0;
    MPIIOFile file(dir + "/cpArrays.bin", MPI_MODE_RDONLY);
    readPresenceFlags(file, types.flags, flags, &processes);
    // The count is compared only after a successful read, since processes would otherwise still
    // hold its initial 0 and produce a misleading message.
    if (!file.failed() && processes != worldSize())
        file.fail("the checkpoint in " + dir + " was written by " + std::to_string(processes) +
                  " processes and restarts only on as many, not on " + std::to_string(worldSize()) +
                  " (CheckpointConverter converts it for another count)");
    file.close();
}

void MPIIORestartCoProcessor::checkRegionEnd(MPIIOFile &file, MPI_Offset end, MPI_Offset fileSize) const
{
    // Catches a file cut short before the data are read. A region starting at byte 1000 with 500
    // bytes ends at 1500: a file of 1400 bytes fails, one of exactly 1500 passes, and so does a
    // longer one.
    if (!file.failed() && end > fileSize)
        file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) +
                  " bytes ends inside the region of process " + std::to_string(worldRank()) + " (truncated?)");
}

void MPIIORestartCoProcessor::checkOwnCount(MPIIOFile &file, long long count, size_t ownBlocks) const
{
    // The table entry was written by the process that had this rank, so it must equal the number
    // of blocks the grid now assigns to this process. A mismatch means that the file and the
    // current partition do not belong together.
    if (!file.failed() && count != (long long)ownBlocks)
        file.fail("process " + std::to_string(worldRank()) + " owns " + std::to_string(ownBlocks) +
                  " blocks, but its entry in " + file.getFileName() + " holds " + std::to_string(count));
}

//////////////////////////////////////////////////////////////////////////
// distributions

void MPIIORestartCoProcessor::writeDataSet(int step) { writeDataSetIn(getStepDirectory(step)); }

// Used on its own, this needs a grid whose blocks already have the owners they had when the file
// was written, as well as a kernel set by setLBMKernel.
void MPIIORestartCoProcessor::readDataSet(int step) { readDataSetIn(getStepDirectory(step)); }

void MPIIORestartCoProcessor::writeDataSetIn(const std::string &dir)
{
    logPhase(std::string(title) + "writeDataSet start collect data rank = ");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks(*grid);
    DataSetPart<BlockIndexKey> part         = collectDataSet<BlockIndexKey>(blocks, *comm);
    const int n                             = part.n;
    const int c                             = static_cast<int>(blocks.size());

    logPhase(std::string(title) + "writeDataSet start MPI IO rank = ");
    const MPIIOLayout::DataSetByProcess layout{ c, n };
    // The start of a region depends on the sizes of the regions of other processes, so regionStart
    // has to be called by all of them, including those without blocks.
    const MPI_Offset S = regionStart(layout.table(worldSize()), layout.size());
    const double start = MPI_Wtime();
    {
        // The type must live until the last write that uses it. The enclosing braces end it before
        // writeArrayIn below, which gives the same member dataSetDoubleType a new length for each
        // array.
        ContiguousType doubles(dataSetDoubleType, n, MPI_DOUBLE);
        MPIIOFile file(dir + "/cpDataSet.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        // Each rank fills its own 4-byte slot: rank 3 writes at byte 12, and with 4 processes the
        // counts take bytes 0 to 15.
        file.writeAt(4 * (MPI_Offset)worldRank(), &c, 1, MPI_INT);
        // Written even when c is 0, because a reader takes the shapes from the region directly
        // behind the table, and the process owning that region may have no blocks.
        file.writeAt(S, part.shapes, 3, types.shape);
        MPIIORecord::clearPadding(part.records);
        if (c > 0) file.writeAt(layout.records(S), part.records.data(), c, types.kernel);
        // The count is in blocks, not doubles. For example, 2000 blocks of 2,000,000 doubles make
        // 4,000,000,000 values, too many for an int, but are passed as a count of 2000.
        if (!part.values.empty()) file.writeAt(layout.values(S), part.values.data(), c, dataSetDoubleType);
        file.sync();
        file.close();
    }
    if (comm->isRoot()) UBLOG(logINFO, title << "writeDataSet time: " << MPI_Wtime() - start << " s");

    {
        // the agreed flags and the process count, written once
        MPIIOFile file(dir + "/cpArrays.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        const std::int32_t processes = worldSize();
        // Only the root writes, yet all processes open, sync and close the file, since those
        // operations are collective in MPI.
        if (comm->isRoot()) {
            file.writeAt(0, &part.flags, 1, types.flags);
            // The six presence flags fill bytes 0 to 5, so the process count lies at bytes 6 to 9.
            // readArrayFlags depends on this position.
            file.writeAt(6, &processes, 1, MPI_INT);
        }
        file.sync();
        file.close();
    }

    // The flags are agreed among the processes, so all of them enter the same writeArrayIn calls
    // in the same order, even a process that owns no blocks.
    for (int a = 0; a < 6; a++)
        if (part.flags.isPresent[a]) writeArrayIn(dir, a);
}

void MPIIORestartCoProcessor::readDataSetIn(const std::string &dir)
{
    logPhase(std::string(title) + "readDataSet start MPI IO rank = ");
    const double start = MPI_Wtime();

    // Checked jointly before the file is opened, so that a process without a kernel does not drop
    // out while others are already in collective calls.
    Parallel::agreeOnFailure(*comm, lbmKernel ? "" : "lbmKernel does not exist!");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks(*grid);
    std::vector<BlockKernelRecordXYZ> records;
    std::vector<double> values;
    ArrayShapeRecord shapes[3] = {};
    int n = 0, c = 0;
    {
        MPIIOFile file(dir + "/cpDataSet.bin", MPI_MODE_RDONLY);
        const MPI_Offset fileSize = file.getSize();
        const MPI_Offset first    = MPIIOLayout::DataSetByProcess::table(worldSize());
        file.readAt(4 * (MPI_Offset)worldRank(), &c, 1, MPI_INT);
        // All processes read the shapes at the same place, right behind the table, and not in
        // their own region. This relies on the shapes being equal on every process.
        file.readAt(first, shapes, 3, types.shape);
        checkOwnCount(file, c, blocks.size());

        const long long n64 = valuesPerBlock(shapes);
        if (!file.failed() && n64 < 0)
            file.fail("file " + file.getFileName() + " holds no valid distribution dimensions");
        // After a failure both c and n are 0, so no buffer is sized from bad numbers, and the
        // process still passes through the remaining calls together with the others.
        if (!file.failed())
            n = static_cast<int>(n64);
        else
            c = 0;

        const MPI_Offset size = MPIIOLayout::DataSetByProcess{ c, n }.size();
        // A failed process reports size 0 explicitly, since the layout of zero blocks still has
        // room for the shapes, but it must not skip the call.
        const MPI_Offset S    = regionStart(first, file.failed() ? 0 : size);
        checkRegionEnd(file, S + size, fileSize);
        readDataSetRegion(file, S, c, n, types, records, values);
        file.close();
    }

    if (comm->isRoot()) UBLOG(logINFO, title << "readDataSet time: " << MPI_Wtime() - start << " s");
    logPhase(std::string(title) + "readDataSet start of restore of data, rank = ");

    std::vector<SPtr<Block3D>> targets(records.size());
    std::vector<SPtr<LBMKernel>> kernels(records.size());
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        std::set<const Block3D *> seen;
        for (size_t i = 0; i < records.size(); i++) {
            // Blocks are found by their key, so the order of the records need not match the order
            // of the grid. The set carries the blocks already matched from one lookup to the next.
            targets[i] = ownBlockOf(*grid, records[i].key, seen);
            kernels[i] =
                restoredKernel(*lbmKernel, *grid, targets[i], shapes, values.data() + i * (size_t)n, records[i]);
        }
    });
    Parallel::agreeOnFailure(*comm, error);
    // Kernels are installed only after all processes have agreed that every one could be built. A
    // failure on one process therefore leaves the kernels in the grids of all of them unchanged.
    for (size_t i = 0; i < targets.size(); i++) targets[i]->setKernel(kernels[i]);
    // Swapping with an empty vector gives the memory back, which clear() need not do. The
    // distributions are usually large, and the arrays read below need buffers of their own.
    std::vector<double>().swap(values);

    logPhase(std::string(title) + "readDataSet end of restore of data, rank = ");

    ArrayPresenceFlags flags{};
    // Read again although restart has already done so, because readDataSet can be called alone;
    // this also repeats the check of the process count.
    readArrayFlags(dir, flags);
    for (int a = 0; a < 6; a++)
        if (flags.isPresent[a]) readArrayIn(dir, a);
}

//////////////////////////////////////////////////////////////////////////
// averaged arrays

void MPIIORestartCoProcessor::writeAverageDensityArray(int step) { writeArrayIn(getStepDirectory(step), 0); }
// The single-array calls work directly in the step directory and leave cpArrays.bin as it is. On a
// restart an array is read only if its flag is set there, whether or not its file exists.
void MPIIORestartCoProcessor::writeAverageVelocityArray(int step) { writeArrayIn(getStepDirectory(step), 1); }
void MPIIORestartCoProcessor::writeAverageFluktuationsArray(int step) { writeArrayIn(getStepDirectory(step), 2); }
void MPIIORestartCoProcessor::writeAverageTripleArray(int step) { writeArrayIn(getStepDirectory(step), 3); }
void MPIIORestartCoProcessor::writeShearStressValArray(int step) { writeArrayIn(getStepDirectory(step), 4); }
void MPIIORestartCoProcessor::writeRelaxationFactor(int step) { writeArrayIn(getStepDirectory(step), 5); }
void MPIIORestartCoProcessor::readAverageDensityArray(int step) { readArrayIn(getStepDirectory(step), 0); }
void MPIIORestartCoProcessor::readAverageVelocityArray(int step) { readArrayIn(getStepDirectory(step), 1); }
void MPIIORestartCoProcessor::readAverageFluktuationsArray(int step) { readArrayIn(getStepDirectory(step), 2); }
void MPIIORestartCoProcessor::readAverageTripleArray(int step) { readArrayIn(getStepDirectory(step), 3); }
void MPIIORestartCoProcessor::readShearStressValArray(int step) { readArrayIn(getStepDirectory(step), 4); }
void MPIIORestartCoProcessor::readRelaxationFactor(int step) { readArrayIn(getStepDirectory(step), 5); }

void MPIIORestartCoProcessor::writeArrayIn(const std::string &dir, int array)
{
    // The same index selects the file in arrayKinds, the flag in isPresent and the data in
    // collectArray and restoreArray, so the numbers 0 to 5 in the calls above must change together
    // with all of these.
    const ArrayKind &kind  = arrayKinds[array];
    const std::string name = std::string(title) + kind.writer;
    logPhase(name + " start collect data rank = ");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks(*grid);
    const ArrayPart<BlockIndexKey> part     = collectArray<BlockIndexKey>(blocks, array, *comm);
    const int n                             = part.n;
    const int c                             = static_cast<int>(blocks.size());

    // Declared before the file, so that it is destroyed after it and the type outlasts every
    // write.
    ContiguousType doubles(dataSetDoubleType, n, MPI_DOUBLE);
    logPhase(name + " start MPI IO rank = ");
    const MPIIOLayout::ArrayByProcess layout{ c, n };
    const MPI_Offset T = regionStart(layout.table(worldSize()), layout.size());
    const double start = MPI_Wtime();

    MPIIOFile file(dir + kind.file, MPI_MODE_CREATE | MPI_MODE_WRONLY);
    const ArrayShapeRecord shape = part.shape();
    file.writeAt(4 * (MPI_Offset)worldRank(), &c, 1, MPI_INT);
    file.writeAt(T, &shape, 1, types.shape);
    // Keys and values are stored in the same block order, which lets the reader find the values of
    // key i at offset i * n.
    if (c > 0) file.writeAt(layout.keys(T), part.keys.data(), c, types.key);
    if (!part.values.empty()) file.writeAt(layout.values(T), part.values.data(), c, dataSetDoubleType);
    file.sync();
    file.close();

    if (comm->isRoot()) UBLOG(logINFO, name << " time: " << MPI_Wtime() - start << " s");
}

void MPIIORestartCoProcessor::readArrayIn(const std::string &dir, int array)
{
    const ArrayKind &kind  = arrayKinds[array];
    const std::string name = std::string(title) + kind.reader;
    logPhase(name + " start MPI IO rank = ");
    const double start = MPI_Wtime();

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks(*grid);
    std::vector<BlockIndexKey> keys;
    std::vector<double> values;
    ArrayShapeRecord shape{};
    int n = 0, c = 0;
    {
        MPIIOFile file(dir + kind.file, MPI_MODE_RDONLY);
        const MPI_Offset fileSize = file.getSize();
        const MPI_Offset first    = MPIIOLayout::ArrayByProcess::table(worldSize());
        file.readAt(4 * (MPI_Offset)worldRank(), &c, 1, MPI_INT);
        // As with the distributions, the shape is taken from the region directly behind the table,
        // so it has to be the same on all processes.
        file.readAt(first, &shape, 1, types.shape);
        checkOwnCount(file, c, blocks.size());
        const long long n64 = arrayValueCount(shape, array);
        if (!file.failed() && n64 < 0) file.fail("file " + file.getFileName() + " holds no valid array extents");
        if (!file.failed())
            n = static_cast<int>(n64);
        else
            c = 0;

        const MPI_Offset size = MPIIOLayout::ArrayByProcess{ c, n }.size();
        const MPI_Offset T    = regionStart(first, file.failed() ? 0 : size);
        checkRegionEnd(file, T + size, fileSize);
        readArrayRegion(file, T, c, n, types, keys, values);
        file.close();
    }

    if (comm->isRoot()) UBLOG(logINFO, name << " time: " << MPI_Wtime() - start << " s");
    logPhase(name + " start of restore of data, rank = ");

    std::string error;
    MPIIOFile::runLocal(error, [&] {
        std::set<const Block3D *> seen;
        // Values go straight into the blocks, so the kernels must already be in place;
        // readDataSetIn calls this only after installing them.
        for (size_t i = 0; i < keys.size(); i++)
            restoreArray(*ownBlockOf(*grid, keys[i], seen), nameOf(keys[i]), array, values.data() + i * (size_t)n,
                         (size_t)n, shape.nx);
    });
    Parallel::agreeOnFailure(*comm, error);

    logPhase(name + " end of restore of data, rank = ");
}

//////////////////////////////////////////////////////////////////////////
// boundary conditions

void MPIIORestartCoProcessor::writeBoundaryConds(int step) { writeBoundaryCondsIn(getStepDirectory(step)); }

// Used on its own, this needs blocks that already have kernels, since the restored processors are
// attached to those.
void MPIIORestartCoProcessor::readBoundaryConds(int step) { readBoundaryCondsIn(getStepDirectory(step)); }

void MPIIORestartCoProcessor::writeBoundaryCondsIn(const std::string &dir)
{
    logPhase(std::string(title) + "writeBoundaryConds start collect data rank = ");

    const std::vector<SPtr<Block3D>> blocks       = collectOwnBlocks(*grid);
    BoundaryPart<BlockIndexKey> part              = collectBoundaryConds<BlockIndexKey>(blocks, -1, *comm);
    bcMatrixShape                                 = part.shape;
    std::vector<BoundaryConditionRecord> &records = part.records;

    const int c = static_cast<int>(blocks.size());
    // Rounds up to whole chunks. If a chunk held 1000 records, 2500 records would give h = 3 and
    // be extended to 3000 below, while no records give h = 0 and nothing is written.
    const int h = static_cast<int>((records.size() + bcChunkRecords - 1) / bcChunkRecords);
    const int g = static_cast<int>(part.containers.size());
    // Fills the last chunk with empty records, as MPI would otherwise read past the end of the
    // vector. The filler stands only at the end of the region; bcCount in the block headers tells
    // how many records are real.
    records.resize((size_t)h * bcChunkRecords, BoundaryConditionRecord{});
    const MPI_Offset m = bcMatrixShape.bcindexmatrixCount;

    ContiguousType ints(bcindexmatrixType, bcMatrixShape.bcindexmatrixCount, MPI_INT);
    logPhase(std::string(title) + "writeBoundaryConds start MPI IO rank = ");
    // The layout takes m before g, whereas ProcessBCEntry below takes g directly after h. All are
    // integers, so a swapped pair would compile without an error.
    const MPIIOLayout::BoundaryByProcess layout{ c, h, m, g };
    const MPI_Offset U = regionStart(layout.table(worldSize()), layout.size());
    const double start = MPI_Wtime();

    MPIIOFile file(dir + "/cpBC.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
    const ProcessBCEntry entry{ c, h, g, bcMatrixShape };
    file.writeAt(layout.entry(worldRank()), &entry, 1, types.processEntry);
    if (c > 0) file.writeAt(U, part.headers.data(), c, types.bcHeader);
    // Has to follow the resize, so that the filler records are covered too, and precede the write.
    MPIIORecord::clearPadding(records);
    if (h > 0) file.writeAt(layout.records(U), records.data(), h, bcChunkType);
    if (!part.codes.empty()) file.writeAt(layout.codes(U), part.codes.data(), c, bcindexmatrixType);
    if (g > 0) file.writeAt(layout.container(U), part.containers.data(), g, MPI_INT);
    file.sync();
    file.close();

    if (comm->isRoot()) UBLOG(logINFO, title << "writeBoundaryConds time: " << MPI_Wtime() - start << " s");
}

void MPIIORestartCoProcessor::readBoundaryCondsIn(const std::string &dir)
{
    logPhase(std::string(title) + "readBoundaryConds start MPI IO rank = ");
    const double start = MPI_Wtime();

    Parallel::agreeOnFailure(*comm, bcProcessor ? "" : "bcProcessor does not exist!");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks(*grid);
    BoundaryRegion region;
    {
        MPIIOFile file(dir + "/cpBC.bin", MPI_MODE_RDONLY);
        const MPI_Offset fileSize = file.getSize();
        ProcessBCEntry entry{};
        // Unlike the shapes of the distributions, the matrix shape comes from this process's own
        // entry, which also holds all counts needed to compute its region.
        file.readAt(MPIIOLayout::BoundaryByProcess::entry(worldRank()), &entry, 1, types.processEntry);
        checkOwnCount(file, entry.blockCount, blocks.size());
        if (!file.failed() && !validEntry(entry))
            file.fail("file " + file.getFileName() + " holds no valid table entry for process " +
                      std::to_string(worldRank()));
        // Zero counts keep a damaged entry from sizing buffers or offsets, while the process still
        // takes part in regionStart and the calls after it.
        if (file.failed()) entry = ProcessBCEntry{};
        const MPIIOLayout::BoundaryByProcess layout{ entry.blockCount, entry.chunkCount, entry.shape.bcindexmatrixCount,
                                                     entry.indexContainerCount };
        const MPI_Offset U = regionStart(layout.table(worldSize()), layout.size());
        checkRegionEnd(file, U + layout.size(), fileSize);
        bcMatrixShape = entry.shape;
        readBoundaryRegion(file, U, entry, types, bcChunkType, worldRank(), region);
        file.close();
    }

    if (comm->isRoot()) UBLOG(logINFO, title << "readBoundaryConds time: " << MPI_Wtime() - start << " s");
    logPhase(std::string(title) + "readBoundaryConds start of restore of data, rank = ");

    std::vector<SPtr<Block3D>> targets(region.headers.size());
    std::vector<SPtr<BCProcessor>> processors(region.headers.size());
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        std::set<const Block3D *> seen;
        const size_t m = (size_t)bcMatrixShape.bcindexmatrixCount;
        // Records and index containers are packed without gaps between blocks, so their offsets
        // are running sums; codes have a fixed length m per block. If the first two blocks have
        // bcCount 5 and 0, the second and third both start at record 5.
        size_t record = 0, index = 0;
        for (size_t i = 0; i < region.headers.size(); i++) {
            const BlockBCHeaderXYZ &hd = region.headers[i];
            targets[i]                 = ownBlockOf(*grid, hd.key, seen);
            processors[i] = restoredProcessor(*bcProcessor, *targets[i], nameOf(hd.key), region.records.data() + record,
                                              hd.bcCount, region.codes.data() + i * m, region.containers.data() + index,
                                              hd.indexContainerCount, bcMatrixShape);
            record += hd.bcCount;
            index += hd.indexContainerCount;
        }
    });
    Parallel::agreeOnFailure(*comm, error);
    // Attached only after all processes have succeeded, so a failed read leaves the earlier
    // processors in place. Each target must have a kernel by now, which is why the data set is
    // restored first.
    for (size_t i = 0; i < targets.size(); i++) targets[i]->getKernel()->setBCProcessor(processors[i]);

    logPhase(std::string(title) + "readBoundaryConds end of restore of data, rank = ");
}
