#include "Utilities/CheckpointConverter.h"

#include <climits>
#include <cstring>
#include <filesystem>

#include "CoProcessors/MPIIOCheckpointTools.h"
#include "CoProcessors/MPIIOCoProcessor.h"
#include "CoProcessors/MPIIOFile.h"
#include "CoProcessors/MPIIORestartRecords.h"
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

std::string where(const MPIIOFile &file, int process)
{
    return "the region of process " + std::to_string(process) + " in " + file.getFileName();
}

//! Product of the extents of a stored shape; -1 when invalid or too large.
long long extentProduct(const ArrayShapeRecord &s)
{
    long long product = 1;
    if (s.NX1 < 0 || s.NX2 < 0 || s.NX3 < 0) return -1;
    for (int d = 0; d < 4; d++) {
        if (s.nx[d] < 0) return -1;
        product *= s.nx[d];
        if (product > INT_MAX / 8) return -1;
    }
    return product;
}

//! The shapes of the first writer with blocks; those of every later one must be the same.
bool sameAsFirst(bool &taken, void *first, const void *shape, size_t size)
{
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

    MPI_Type_contiguous(7, MPI_INT, &arrayShapeType);
    MPI_Type_commit(&arrayShapeType);
    const int lengthsXYZ[3]     = { 2, 5, 4 }; // with the record's padding, as the per-process files hold it
    const int lengths[3]        = { 2, 2, 2 };
    const MPI_Datatype types[3] = { MPI_DOUBLE, MPI_INT, MPI_CHAR };
    kernelRecordXYZType         = makeRecordType(3, lengthsXYZ, types, sizeof(BlockKernelRecordXYZ));
    kernelRecordType            = makeRecordType(3, lengths, types, sizeof(BlockKernelRecord));
    bcRecordType                = makeBoundaryConditionType();
    bcAlignedRecordType         = makeAlignedBoundaryConditionType();
    MPI_Type_contiguous(bcChunkRecords, bcAlignedRecordType, &bcChunkType);
    MPI_Type_commit(&bcChunkType);
}

CheckpointConverter::~CheckpointConverter()
{
    for (MPI_Datatype *t : { &arrayShapeType, &kernelRecordXYZType, &kernelRecordType, &bcRecordType,
                             &bcAlignedRecordType, &bcChunkType })
        MPI_Type_free(t);
}

std::string CheckpointConverter::inputDirectory(int step) const
{
    return path + "/mpi_io_cp/mpi_io_cp_" + UbSystem::toString(step);
}

std::string CheckpointConverter::outputDirectory(int step) const
{
    return path + "/mig/mpi_io_cp/mpi_io_cp_" + UbSystem::toString(step);
}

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

void CheckpointConverter::convertBlocks(int step, int /*procCount*/)
{
    UbSystem::makeDirectory(outputDirectory(step), 3);
    convertBlocksIn(inputDirectory(step), outputDirectory(step));
}

void CheckpointConverter::convertDataSet(int step, int procCount)
{
    convertDataSetIn(inputDirectory(step), outputDirectory(step), procCount);
}

void CheckpointConverter::convertBC(int step, int procCount)
{
    convertBCIn(inputDirectory(step), outputDirectory(step), procCount);
}

int CheckpointConverter::globalID(MPIIOFile &file, int x1, int x2, int x3, int level, int process,
                                  std::vector<char> &seen) const
{
    if (file.failed()) return -1;
    SPtr<Block3D> block    = grid->getBlock(x1, x2, x3, level);
    const std::string name = "block (" + std::to_string(x1) + ", " + std::to_string(x2) + ", " + std::to_string(x3) +
                             ") of level " + std::to_string(level);
    if (!block || block->getRank() != process) {
        file.fail(where(file, process) + " holds " + name + ", which that process doesn't own");
        return -1;
    }
    const int id = block->getGlobalID();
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
    grid->renumberBlockIDs();
    BlockFile(grid, path, comm, false).write(out);
    UBLOG(logINFO, "UtilConvertor::convertBlocks time: " << MPI_Wtime() - start << " s");
}

void CheckpointConverter::convertDataSetIn(const std::string &in, const std::string &out, int procCount)
{
    const double start    = MPI_Wtime();
    const bool root       = comm->isRoot();
    const int blocks      = grid->getNumberOfBlocks();
    std::uint8_t flags[6] = {};
    {
        MPIIOFile input(in + "/cpArrays.bin", MPI_MODE_RDONLY);
        MPIIOFile output(out + "/cpArrays.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        output.setSize(0);
        if (root) {
            std::int32_t processes = 0;
            if (input.getSize() != 10)
                input.fail("file " + input.getFileName() + " holds no array flags and process count");
            input.readAt(0, flags, 6, MPI_CHAR);
            input.readAt(6, &processes, 1, MPI_INT);
            for (std::uint8_t f : flags)
                if (!input.failed() && f > 1) input.fail("file " + input.getFileName() + " holds no array flags");
            if (!input.failed() && processes != procCount)
                input.fail("the checkpoint in " + in + " was written by " + std::to_string(processes) +
                           " processes, not by " + std::to_string(procCount));
            if (!input.failed()) output.writeAt(0, flags, 6, MPI_CHAR);
        }
        input.close();
        output.sync();
        output.close();
    }
    MPI_Bcast(flags, 6, MPI_CHAR, comm->getRoot(), MPI_COMM_WORLD);

    MPIIOFile input(in + "/cpDataSet.bin", MPI_MODE_RDONLY);
    MPIIOFile output(out + "/cpDataSet.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
    output.setSize(0);
    if (root) {
        const MPI_Offset fileSize = input.getSize();
        std::vector<char> seen((size_t)blocks, 0);
        ArrayShapeRecord first[3] = {};
        bool taken                = false;
        MPI_Offset S              = 4 * (MPI_Offset)procCount;
        std::vector<BlockKernelRecordXYZ> records;
        std::vector<double> values;
        for (int g = 0; g < procCount && !input.failed(); g++) {
            int c = 0;
            ArrayShapeRecord shapes[3];
            input.readAt(4 * (MPI_Offset)g, &c, 1, MPI_INT);
            input.readAt(S, shapes, 3, arrayShapeType);
            if (input.failed()) break;
            long long size = 0;
            for (const ArrayShapeRecord &s : shapes)
                size = size < 0 || extentProduct(s) < 0 ? -1 : size + extentProduct(s);
            if (c < 0 || c > blocks || size < 0 || size > INT_MAX / 8) {
                input.fail(where(input, g) + " holds no valid block count or shapes");
                break;
            }
            if (c > 0 && !sameAsFirst(taken, first, shapes, sizeof(shapes))) {
                input.fail(where(input, g) + " holds other distribution shapes than an earlier one");
                break;
            }
            const long long nb = c > 0 ? size : 0;
            if (S + 84 + c * (40 + 8 * nb) > fileSize) {
                input.fail(where(input, g) + " ends behind the file's " + std::to_string(fileSize) +
                           " bytes (truncated?)");
                break;
            }
            records.assign((size_t)c, BlockKernelRecordXYZ{});
            values.assign((size_t)c * (size_t)nb, 0.0);
            if (c > 0) {
                input.readAt(S + 84, records.data(), c, kernelRecordXYZType);
                input.readAt(S + 84 + 40 * (MPI_Offset)c, values.data(), (int)(c * nb), MPI_DOUBLE);
            }
            const MPI_Offset slot = 32 + 8 * (MPI_Offset)nb;
            for (int i = 0; i < c && !input.failed(); i++) {
                const BlockKernelRecordXYZ &r = records[(size_t)i];
                const int G                   = globalID(input, r.x1, r.x2, r.x3, r.level, g, seen);
                if (G < 0) break;
                const BlockKernelRecord k{
                    r.collFactor, r.deltaT, G, r.ghostLayerWidth, r.compressible, r.withForcing
                };
                output.writeAt(84 + G * slot, &k, 1, kernelRecordType);
                output.writeAt(84 + G * slot + 32, values.data() + (size_t)i * (size_t)nb, (int)nb, MPI_DOUBLE);
            }
            S += 84 + c * (40 + 8 * nb);
        }
        for (int id = 0; id < blocks && !input.failed(); id++)
            if (!seen[(size_t)id])
                input.fail("file " + input.getFileName() + " holds no data of block " + std::to_string(id));
        if (!input.failed()) output.writeAt(0, first, 3, arrayShapeType);
    }
    input.close();
    output.sync();
    output.close();

    for (int a = 0; a < 6; a++)
        if (flags[a]) convertArray(in, out, a, procCount);
    UBLOG(logINFO, "UtilConvertor::convertDataSet time: " << MPI_Wtime() - start << " s");
}

void CheckpointConverter::convertArray(const std::string &in, const std::string &out, int array, int procCount)
{
    const double start    = MPI_Wtime();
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
        MPI_Offset T = 4 * (MPI_Offset)procCount;
        std::vector<BlockKeyXYZ> keys;
        std::vector<double> values;
        for (int g = 0; g < procCount && !input.failed(); g++) {
            int c = 0;
            ArrayShapeRecord shape;
            input.readAt(4 * (MPI_Offset)g, &c, 1, MPI_INT);
            input.readAt(T, &shape, 1, arrayShapeType);
            if (input.failed()) break;
            const long long size = extentProduct(shape);
            if (c < 0 || c > blocks || size < 0) {
                input.fail(where(input, g) + " holds no valid block count or shape");
                break;
            }
            if (c > 0 && !sameAsFirst(taken, &first, &shape, sizeof(shape))) {
                input.fail(where(input, g) + " holds another array shape than an earlier one");
                break;
            }
            const long long n = c > 0 ? size : 0;
            if (T + 28 + c * (16 + 8 * n) > fileSize) {
                input.fail(where(input, g) + " ends behind the file's " + std::to_string(fileSize) +
                           " bytes (truncated?)");
                break;
            }
            keys.assign((size_t)c, BlockKeyXYZ{});
            values.assign((size_t)c * (size_t)n, 0.0);
            if (c > 0) {
                input.readAt(T + 28, keys.data(), 4 * c, MPI_INT);
                if (n > 0) input.readAt(T + 28 + 16 * (MPI_Offset)c, values.data(), (int)(c * n), MPI_DOUBLE);
            }
            const MPI_Offset slot = 4 + 8 * (MPI_Offset)n;
            for (int i = 0; i < c && !input.failed(); i++) {
                const BlockKeyXYZ &k = keys[(size_t)i];
                const int G          = globalID(input, k.x1, k.x2, k.x3, k.level, g, seen);
                if (G < 0) break;
                output.writeAt(28 + G * slot, &G, 1, MPI_INT);
                if (n > 0) output.writeAt(32 + G * slot, values.data() + (size_t)i * (size_t)n, (int)n, MPI_DOUBLE);
            }
            T += 28 + c * (16 + 8 * n);
        }
        for (int id = 0; id < blocks && !input.failed(); id++)
            if (!seen[(size_t)id])
                input.fail("file " + input.getFileName() + " holds no data of block " + std::to_string(id));
        if (!input.failed()) output.writeAt(0, &first, 1, arrayShapeType);
    }
    input.close();
    output.sync();
    output.close();
    UBLOG(logINFO, "UtilConvertor::convert___Array time: " << MPI_Wtime() - start << " s");
}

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
        MPI_Offset U = 28 * (MPI_Offset)procCount;
        MPI_Offset D = 16 + 8 * (MPI_Offset)blocks;
        std::vector<BlockBCHeaderXYZ> headers;
        std::vector<BoundaryConditionRecord> records;
        std::vector<int> codes, containers;
        for (int g = 0; g < procCount && !input.failed(); g++) {
            ProcessBCEntry e{};
            input.readAt(28 * (MPI_Offset)g, &e, 7, MPI_INT);
            if (input.failed()) break;
            const BCMatrixShape &s = e.shape;
            const long long m      = s.bcindexmatrixCount;
            if (e.blockCount < 0 || e.blockCount > blocks || e.chunkCount < 0 || e.indexContainerCount < 0 ||
                s.bcindexmatrixSize[0] < 0 || s.bcindexmatrixSize[1] < 0 || s.bcindexmatrixSize[2] < 0 ||
                m != (long long)s.bcindexmatrixSize[0] * s.bcindexmatrixSize[1] * s.bcindexmatrixSize[2] ||
                m > INT_MAX / 4) {
                input.fail(where(input, g) + " has no valid table entry");
                break;
            }
            const long long b = e.blockCount, k = e.chunkCount, n = e.indexContainerCount;
            if (b > 0 && !sameAsFirst(taken, &first, &s, sizeof(s))) {
                input.fail(where(input, g) + " holds another node-code matrix size than an earlier one");
                break;
            }
            const MPI_Offset size = 24 * b + 204800 * k + 4 * (b * m + n);
            if (U + size > fileSize) {
                input.fail(where(input, g) + " ends behind the file's " + std::to_string(fileSize) +
                           " bytes (truncated?)");
                break;
            }
            headers.assign((size_t)b, BlockBCHeaderXYZ{});
            records.assign((size_t)(k * bcChunkRecords), BoundaryConditionRecord{});
            codes.assign((size_t)(b * m), 0);
            containers.assign((size_t)n, 0);
            if (b > 0) input.readAt(U, headers.data(), (int)(6 * b), MPI_INT);
            if (k > 0) input.readAt(U + 24 * b, records.data(), (int)k, bcChunkType);
            if (b > 0 && m > 0) input.readAt(U + 24 * b + 204800 * k, codes.data(), (int)(b * m), MPI_INT);
            if (n > 0) input.readAt(U + 24 * b + 204800 * k + 4 * b * m, containers.data(), (int)n, MPI_INT);

            long long record = 0, index = 0;
            for (long long i = 0; i < b && !input.failed(); i++) {
                const BlockBCHeaderXYZ &h = headers[(size_t)i];
                if (h.bcCount < 0 || h.indexContainerCount < 0 || record + h.bcCount > (long long)records.size() ||
                    index + h.indexContainerCount > n) {
                    input.fail(where(input, g) + " holds block headers beyond its table entry");
                    break;
                }
                const int G = globalID(input, h.x1, h.x2, h.x3, h.level, g, seen);
                if (G < 0) break;
                const BlockBCHeader header{ G, h.bcCount, h.indexContainerCount };
                output.writeAt(16 + 8 * (MPI_Offset)G, &D, 1, MPI_LONG_LONG_INT);
                output.writeAt(D, &header, 3, MPI_INT);
                if (h.bcCount > 0) output.writeAt(D + 12, records.data() + record, h.bcCount, bcRecordType);
                if (m > 0) output.writeAt(D + 12 + 200 * (MPI_Offset)h.bcCount, codes.data() + i * m, (int)m, MPI_INT);
                if (h.indexContainerCount > 0)
                    output.writeAt(D + 12 + 200 * (MPI_Offset)h.bcCount + 4 * m, containers.data() + index,
                                   h.indexContainerCount, MPI_INT);
                D += 12 + 200 * (MPI_Offset)h.bcCount + 4 * m + 4 * (MPI_Offset)h.indexContainerCount;
                record += h.bcCount;
                index += h.indexContainerCount;
            }
            if (!input.failed() && index != n)
                input.fail(where(input, g) + " holds block headers that don't match its table entry");
            U += size;
        }
        for (int id = 0; id < blocks && !input.failed(); id++)
            if (!seen[(size_t)id])
                input.fail("file " + input.getFileName() + " holds no data of block " + std::to_string(id));
        boundCondParamStr = first;
        if (!input.failed()) output.writeAt(0, &first, 4, MPI_INT);
    }
    input.close();
    output.sync();
    output.close();
    UBLOG(logINFO, "UtilConvertor::convertBC time: " << MPI_Wtime() - start << " s");
}
