/*
 * Rewrites checkpoint files stored as one region per writer process into files addressed by global
 * block ID. The root walks the regions in writer order, each starting where the one before ended,
 * looks up every stored block key in the grid and writes the block's data to the place its ID
 * determines. The grid must therefore hold the checkpoint's blocks with their final IDs before any
 * data set, array or boundary file is converted. A problem found on the way is recorded on the
 * input file, and the loops test that state to stop.
 */
#include "Utilities/CheckpointConverter.h"

#include <climits>
#include <cstring>
#include <filesystem>

#include "CoProcessors/MPIIOCheckpointTools.h"
#include "CoProcessors/MPIIOCoProcessor.h"
#include "CoProcessors/MPIIOFile.h"
#include "CoProcessors/MPIIOLayouts.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Parallel/Communicator.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"

using namespace MPIIOCheckpoint;

namespace
{
//! The block file, which both layouts share.
class BlockFile final : public MPIIOCoProcessor
{
public:
    //! aligned: the block records of the per-process layout
    BlockFile(SPtr<Grid3D> g, const std::string &p, SPtr<Communicator> c, bool aligned)
        : MPIIOCoProcessor(g, std::make_shared<UbScheduler>(1e9, 1e9), p, c, "CheckpointConverter")
    {
        if (aligned) useAlignedBlockRecords();
    }
    // Empty because this class serves only for its file routines; it writes nothing on a schedule.
    void process(double) override {}
    void writeCheckpoint(double) override {}
    void read(const std::string &dir) { readBlocksIn(dir); }
    void write(const std::string &dir) { writeBlocksIn(dir); }
    //! Every file of the migration checkpoint, empty.
    void createAll(const std::string &dir) { clearAllFilesIn(dir); }
    //! The step directory through this job's temporary directory, with step file and checksums.
    void writeStep(int step, const std::function<void(const std::string &)> &write)
    {
        writeStepDirectory(step, write, false);
    }
};

// Common start of the failure messages; process is the rank that wrote the region, not a rank of
// the running job.
std::string where(const MPIIOFile &file, int process)
{
    return "the region of process " + std::to_string(process) + " in " + file.getFileName();
}

//! the stored key of a block and the record by global ID made from the stored one
const BlockIndexKey &storedKey(const BlockIndexKey &key) { return key; }
// Array regions store a bare key before the values, data set regions a kernel record containing
// the key; these overloads let writeSlots treat both alike.
const BlockIndexKey &storedKey(const BlockKernelRecordXYZ &r) { return r.key; }
GlobalIDKey withID(const BlockIndexKey &, int id) { return GlobalIDKey{ id }; }
BlockKernelRecord withID(const BlockKernelRecordXYZ &r, int id)
{
    return BlockKernelRecord{ r.collFactor,      r.deltaT,       GlobalIDKey{ id },
                              r.ghostLayerWidth, r.compressible, r.withForcing };
}

//! Writes the blocks of a region of the per-process layout into their slots by global ID
//! (idOf, negative with input failed when a key is refused): head record and n values.
template <class Head, class Layout, class IdOf>
void writeSlots(MPIIOFile &input, MPIIOFile &output, const std::vector<Head> &heads, const std::vector<double> &values,
                int n, const Layout &layout, MPI_Datatype headType, IdOf &&idOf)
{
    MPI_Datatype perBlock = MPI_DATATYPE_NULL;
    // Bundles the n doubles of a block into one datatype, so a block's values go out with a count
    // of 1.
    ContiguousType doubles(perBlock, n, MPI_DOUBLE);
    for (size_t i = 0; i < heads.size() && !input.failed(); i++) {
        const int id = idOf(storedKey(heads[i]));
        // idOf runs before the block's first write, so a refused block leaves nothing in the
        // output.
        if (id < 0) break;
        const auto head = withID(heads[i], id);
        output.writeAt(layout.head(id), &head, 1, headType);
        // Values lie block after block in input order: with n = 1000 the block at i = 2 starts at
        // value 2000. Its place in the file depends on the ID alone, so the order of the blocks
        // within a region doesn't matter.
        if (n > 0) output.writeAt(layout.values(id), values.data() + i * (size_t)n, 1, perBlock);
    }
}

//! Whether the region of process ending at end lies within the file; fails it where not.
bool fits(MPIIOFile &file, int process, MPI_Offset end, MPI_Offset fileSize)
{
    // An end equal to the file size passes, since the last region may finish exactly there.
    // Callers test this before they read the region, so a bad count isn't followed past the end of
    // the file.
    if (end <= fileSize) return true;
    file.fail(where(file, process) + " ends behind the file's " + std::to_string(fileSize) + " bytes (truncated?)");
    return false;
}

//! The shapes of the first writer with blocks; those of every later one must be the same.
bool sameAsFirst(bool &taken, void *first, const void *shape, size_t size)
{
    // The first call stores the shape and accepts it; later calls compare raw bytes, so size must
    // cover the whole of both objects. Callers ask only for writers with blocks, because the shape
    // of a writer without any doesn't count.
    if (!taken) {
        std::memcpy(first, shape, size);
        taken = true;
        return true;
    }
    return std::memcmp(first, shape, size) == 0;
}
} // namespace

CheckpointConverter::CheckpointConverter(SPtr<Grid3D> g, const std::string &p, SPtr<Communicator> c)
    : path(p), comm(c), grid(g)
{
    UbSystem::makeDirectory(path + "/mpi_io_cp", 3);

    // Built from inTypes.bc, which is ready here because members are initialised before the
    // constructor body runs. The type must be committed before it is used to read boundary
    // records.
    MPI_Type_contiguous(bcChunkRecords, inTypes.bc, &bcChunkType);
    MPI_Type_commit(&bcChunkType);
}

// Frees an MPI datatype, so the converter has to be destroyed before MPI_Finalize.
CheckpointConverter::~CheckpointConverter() { MPI_Type_free(&bcChunkType); }

std::string CheckpointConverter::inputDirectory(int step) const
{
    return path + "/mpi_io_cp/mpi_io_cp_" + UbSystem::toString(step);
}

std::string CheckpointConverter::outputDirectory(int step) const
{
    return path + "/mig/mpi_io_cp/mpi_io_cp_" + UbSystem::toString(step);
}

// The order of the three conversions matters: convertBlocksIn fills the grid and renumbers its
// blocks, and the two after it take each block's rank and ID from that grid.
void CheckpointConverter::convert(int step, int procCount)
{
    UBLOG(logINFO, "UtilConvertor::convert start ");
    const std::string in = inputDirectory(step);
    // the input is checked whole before anything is converted
    BlockFile(grid, path, comm, true)
        .verifyStepDirectory(step, { "cpBlocks.bin", "cpDataSet.bin", "cpArrays.bin", "cpBC.bin" });
    BlockFile files(grid, path + "/mig", comm, false);
    files.writeStep(step, [&](const std::string &tmp) {
        // a fresh directory: nothing of an earlier output survives
        freshDirectory(comm->isRoot(), tmp);
        // the restart expects every file of the layout and their checksums
        files.createAll(tmp);
        convertBlocksIn(in, tmp);
        convertDataSetIn(in, tmp, procCount);
        convertBCIn(in, tmp, procCount);
    });
    UBLOG(logINFO, "UtilConvertor::convert finish ");
}

// Writes straight into the output directory, without the check of the input and the temporary
// directory that convert uses. Of the three single steps only this one creates the directory and
// fills the grid, so it goes first.
void CheckpointConverter::convertBlocks(int step, int /*procCount*/)
{
    UbSystem::makeDirectory(outputDirectory(step), 3);
    convertBlocksIn(inputDirectory(step), outputDirectory(step));
}

// Uses the grid as it stands; its blocks must already be read and renumbered, or the stored keys
// find no block or a wrong ID.
void CheckpointConverter::convertDataSet(int step, int procCount)
{
    convertDataSetIn(inputDirectory(step), outputDirectory(step), procCount);
}

void CheckpointConverter::convertBC(int step, int procCount)
{
    convertBCIn(inputDirectory(step), outputDirectory(step), procCount);
}

// Returns -1 after marking the file as failed. The caller keeps one seen vector for all regions of
// a file, so a block stored by two writers is caught just like one stored twice by the same
// writer.
int CheckpointConverter::globalID(MPIIOFile &file, const BlockIndexKey &key, int process, std::vector<char> &seen) const
{
    // On a file that has already failed, the key isn't examined and no second failure is added.
    if (file.failed()) return -1;
    SPtr<Block3D> block    = blockOf(*grid, key);
    const std::string name = nameOf(key);
    if (!block || block->getRank() != process) {
        file.fail(where(file, process) + " holds " + name + ", which that process doesn't own");
        return -1;
    }
    const int id = block->getGlobalID();
    // seen has one entry per block of the grid: with 8 blocks, IDs 0 to 7 pass once each, while 8
    // or a second 3 is refused.
    if (id < 0 || id >= (int)seen.size() || seen[(size_t)id]) {
        file.fail(where(file, process) + " holds " + name + " twice or with ID " + std::to_string(id));
        return -1;
    }
    seen[(size_t)id] = 1;
    return id;
}

void CheckpointConverter::convertBlocksIn(const std::string &in, const std::string &out)
{
    const double start = MPI_Wtime();
    BlockFile(grid, path, comm, true).read(in);
    // Must come between reading and writing: the block file then carries the same IDs that
    // globalID later returns for the other files.
    grid->renumberBlockIDs();
    BlockFile(grid, path, comm, false).write(out);
    UBLOG(logINFO, "UtilConvertor::convertBlocks time: " << MPI_Wtime() - start << " s");
}

void CheckpointConverter::convertDataSetIn(const std::string &in, const std::string &out, int procCount)
{
    const double start = MPI_Wtime();
    const bool root    = comm->isRoot();
    const int blocks   = grid->getNumberOfBlocks();
    ArrayPresenceFlags flags{};
    {
        MPIIOFile input(in + "/cpArrays.bin", MPI_MODE_RDONLY);
        MPIIOFile output(out + "/cpArrays.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        // MPI_MODE_CREATE doesn't shorten an existing file, so old content is cut off here.
        output.setSize(0);
        std::int32_t processes = 0;
        // Read outside the root branch, because every process needs the flags for the loop over
        // the arrays at the end.
        readPresenceFlags(input, inTypes.flags, flags, &processes);
        // procCount determines where the first region starts and how many are read, so a wrong
        // count would misplace every offset below.
        if (!input.failed() && processes != procCount)
            input.fail("the checkpoint in " + in + " was written by " + std::to_string(processes) +
                       " processes, not by " + std::to_string(procCount));
        if (root && !input.failed()) output.writeAt(0, &flags, 1, outTypes.flags);
        input.close();
        output.sync();
        output.close();
    }

    MPIIOFile input(in + "/cpDataSet.bin", MPI_MODE_RDONLY);
    MPIIOFile output(out + "/cpDataSet.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
    output.setSize(0);
    if (root) {
        const MPI_Offset fileSize = input.getSize();
        std::vector<char> seen((size_t)blocks, 0);
        ArrayShapeRecord first[3] = {};
        bool taken                = false;
        MPI_Offset S              = MPIIOLayout::DataSetByProcess::table(procCount);
        std::vector<BlockKernelRecordXYZ> records;
        std::vector<double> values;
        for (int g = 0; g < procCount && !input.failed(); g++) {
            int c = 0;
            ArrayShapeRecord shapes[3];
            // The file starts with one 4-byte block count per writer; that of process 3 is at byte
            // 12.
            input.readAt(4 * (MPI_Offset)g, &c, 1, MPI_INT);
            input.readAt(S, shapes, 3, inTypes.shape);
            if (input.failed()) break;
            const long long size = valuesPerBlock(shapes);
            // No writer can own more blocks than the grid has; a negative size marks shapes that
            // can't be used.
            if (c < 0 || c > blocks || size < 0) {
                input.fail(where(input, g) + " holds no valid block count or shapes");
                break;
            }
            if (c > 0 && !sameAsFirst(taken, first, shapes, sizeof(shapes))) {
                input.fail(where(input, g) + " holds other distribution shapes than an earlier one");
                break;
            }
            // A writer without blocks contributes no values, whatever its shapes say.
            const int nb = c > 0 ? (int)size : 0;
            const MPIIOLayout::DataSetByProcess region{ c, nb };
            if (!fits(input, g, S + region.size(), fileSize)) break;
            readDataSetRegion(input, S, c, nb, inTypes, records, values);
            writeSlots(input, output, records, values, nb, MPIIOLayout::DataSetByID{ nb }, outTypes.kernel,
                       [&](const BlockIndexKey &key) { return globalID(input, key, g, seen); });
            // Regions follow each other without an index, so each size is needed to find the next
            // one: from S = 64, regions of 800 and 500 bytes put the third at 1364.
            S += region.size();
        }
        // globalID rules out duplicates and this loop rules out gaps, so together they ensure that
        // each block of the grid was converted exactly once.
        for (int id = 0; id < blocks && !input.failed(); id++)
            if (!seen[(size_t)id])
                input.fail("file " + input.getFileName() + " holds no data of block " + std::to_string(id));
        // The common shapes are written last, and only if all regions were converted. They stay
        // zero when no writer had blocks.
        if (!input.failed()) output.writeAt(0, first, 3, outTypes.shape);
    }
    // Closing and syncing are collective in MPI, so they stand outside the root branch and are
    // reached after a failure too.
    input.close();
    output.sync();
    output.close();

    // Every process must enter convertArray for the same arrays, since the files are opened and
    // closed there by all of them together.
    for (int a = 0; a < 6; a++)
        if (flags.isPresent[a]) convertArray(in, out, a, procCount);
    UBLOG(logINFO, "UtilConvertor::convertDataSet time: " << MPI_Wtime() - start << " s");
}

// Follows the same scheme as the data set, with one shape per region instead of three and a bare
// key before each block's values.
void CheckpointConverter::convertArray(const std::string &in, const std::string &out, int array, int procCount)
{
    const double start    = MPI_Wtime();
    // The index picks the file name here and the rule for counting values in arrayValueCount, so
    // both belong to the same array.
    const ArrayKind &kind = arrayKinds[array];
    const int blocks      = grid->getNumberOfBlocks();
    MPIIOFile input(in + kind.file, MPI_MODE_RDONLY);
    MPIIOFile output(out + kind.file, MPI_MODE_CREATE | MPI_MODE_WRONLY);
    output.setSize(0);
    if (comm->isRoot()) {
        const MPI_Offset fileSize = input.getSize();
        std::vector<char> seen((size_t)blocks, 0);
        ArrayShapeRecord first{};
        bool taken   = false;
        MPI_Offset T = MPIIOLayout::ArrayByProcess::table(procCount);
        std::vector<BlockIndexKey> keys;
        std::vector<double> values;
        for (int g = 0; g < procCount && !input.failed(); g++) {
            int c = 0;
            ArrayShapeRecord shape;
            input.readAt(4 * (MPI_Offset)g, &c, 1, MPI_INT);
            input.readAt(T, &shape, 1, inTypes.shape);
            if (input.failed()) break;
            const long long size = arrayValueCount(shape, array);
            if (c < 0 || c > blocks || size < 0) {
                input.fail(where(input, g) + " holds no valid block count or shape");
                break;
            }
            if (c > 0 && !sameAsFirst(taken, &first, &shape, sizeof(shape))) {
                input.fail(where(input, g) + " holds another array shape than an earlier one");
                break;
            }
            const int n = c > 0 ? (int)size : 0;
            const MPIIOLayout::ArrayByProcess region{ c, n };
            if (!fits(input, g, T + region.size(), fileSize)) break;
            readArrayRegion(input, T, c, n, inTypes, keys, values);
            writeSlots(input, output, keys, values, n, MPIIOLayout::ArrayByID{ n }, outTypes.key,
                       [&](const BlockIndexKey &key) { return globalID(input, key, g, seen); });
            T += region.size();
        }
        for (int id = 0; id < blocks && !input.failed(); id++)
            if (!seen[(size_t)id])
                input.fail("file " + input.getFileName() + " holds no data of block " + std::to_string(id));
        if (!input.failed()) output.writeAt(0, &first, 1, outTypes.shape);
    }
    input.close();
    output.sync();
    output.close();
    UBLOG(logINFO, "UtilConvertor::convert___Array time: " << MPI_Wtime() - start << " s");
}

// Boundary data differs in length from block to block, so there are no fixed slots: a table by
// global ID holds the offset of each block's data, and the data is packed behind it.
void CheckpointConverter::convertBCIn(const std::string &in, const std::string &out, int procCount)
{
    const double start = MPI_Wtime();
    const int blocks   = grid->getNumberOfBlocks();
    MPIIOFile input(in + "/cpBC.bin", MPI_MODE_RDONLY);
    MPIIOFile output(out + "/cpBC.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
    output.setSize(0);
    if (comm->isRoot()) {
        const MPI_Offset fileSize = input.getSize();
        std::vector<char> seen((size_t)blocks, 0);
        BCMatrixShape first{};
        bool taken   = false;
        // U is the read position, the start of the current writer's region; D is the write
        // position, the end of the data packed so far.
        MPI_Offset U = MPIIOLayout::BoundaryByProcess::table(procCount);
        MPI_Offset D = MPIIOLayout::BoundaryByID::dataStart(blocks);
        BoundaryRegion region;
        for (int g = 0; g < procCount && !input.failed(); g++) {
            ProcessBCEntry e{};
            input.readAt(MPIIOLayout::BoundaryByProcess::entry(g), &e, 1, inTypes.processEntry);
            if (input.failed()) break;
            // Checked before the counts are used, because the region's size and the reads below
            // are computed from them.
            if (!validEntry(e) || e.blockCount > blocks) {
                input.fail(where(input, g) + " has no valid table entry");
                break;
            }
            const BCMatrixShape &s = e.shape;
            const int m            = s.bcindexmatrixCount;
            if (e.blockCount > 0 && !sameAsFirst(taken, &first, &s, sizeof(s))) {
                input.fail(where(input, g) + " holds another node-code matrix size than an earlier one");
                break;
            }
            const MPIIOLayout::BoundaryByProcess regionLayout{ e.blockCount, e.chunkCount, m, e.indexContainerCount };
            if (!fits(input, g, U + regionLayout.size(), fileSize)) break;
            readBoundaryRegion(input, U, e, inTypes, bcChunkType, g, region);

            const MPIIOLayout::BoundaryByID layout{ m };
            MPI_Datatype perBlock = MPI_DATATYPE_NULL;
            ContiguousType ints(perBlock, m, MPI_INT);
            // Positions in region.records and region.containers, which run on across blocks as
            // each has its own counts: after blocks with 3 and 5 records the third starts at
            // record 8. Codes need no such position, since every block has m of them.
            size_t record = 0, index = 0;
            for (size_t i = 0; i < region.headers.size() && !input.failed(); i++) {
                const BlockBCHeaderXYZ &h = region.headers[i];
                const int G               = globalID(input, h.key, g, seen);
                if (G < 0) break;
                const BlockBCHeader header{ GlobalIDKey{ G }, h.bcCount, h.indexContainerCount };
                // The entry of block G points to D, so data can lie in the order it was read: if
                // block 7 comes first, its data sits at the very start of the data part.
                output.writeAt(layout.offsetEntry(G), &D, 1, MPI_LONG_LONG_INT);
                output.writeAt(D, &header, 1, outTypes.bcHeader);
                if (h.bcCount > 0)
                    output.writeAt(layout.records(D), region.records.data() + record, h.bcCount, outTypes.bc);
                if (m > 0) output.writeAt(layout.codes(D, h.bcCount), region.codes.data() + i * (size_t)m, 1, perBlock);
                if (h.indexContainerCount > 0)
                    output.writeAt(layout.container(D, h.bcCount), region.containers.data() + index,
                                   h.indexContainerCount, MPI_INT);
                // Advances by this block's own counts, the same ones stored in its header, so the
                // next block starts right behind it.
                D += layout.size(h.bcCount, h.indexContainerCount);
                record += (size_t)h.bcCount;
                index += (size_t)h.indexContainerCount;
            }
            U += regionLayout.size();
        }
        for (int id = 0; id < blocks && !input.failed(); id++)
            if (!seen[(size_t)id])
                input.fail("file " + input.getFileName() + " holds no data of block " + std::to_string(id));
        // Set on the root only; other processes keep the zero-initialised shape.
        boundCondParamStr = first;
        if (!input.failed()) output.writeAt(0, &first, 1, outTypes.matrixShape);
    }
    input.close();
    output.sync();
    output.close();
    UBLOG(logINFO, "UtilConvertor::convertBC time: " << MPI_Wtime() - start << " s");
}
