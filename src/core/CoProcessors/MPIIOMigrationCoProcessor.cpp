#include "CoProcessors/MPIIOMigrationCoProcessor.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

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
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileOutputASCII.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"

using namespace MPIIOCheckpoint;

namespace
{
//! cpDataSet.bin: the shapes of the three distribution arrays (28 bytes each), then a slot per
//! global block ID: the block's kernel record (32 bytes) and its n distributions.
struct DataSetLayout {
    MPI_Offset n;
    static MPI_Offset shape(int k) { return 28 * (MPI_Offset)k; }
    MPI_Offset slot() const { return 32 + 8 * n; }
    MPI_Offset head(int id) const { return 84 + (MPI_Offset)id * slot(); }
    MPI_Offset values(int id) const { return head(id) + 32; }
    MPI_Offset end(int id) const { return head(id) + slot(); }
};

//! An averaged array's file: its extents (28 bytes), then a slot per global block ID: the ID
//! (4 bytes) and the block's n values.
struct ArrayLayout {
    MPI_Offset n;
    MPI_Offset stride() const { return 8 * n + 4; }
    MPI_Offset head(int block) const { return 28 + (MPI_Offset)block * stride(); }
    MPI_Offset values(int block) const { return 32 + (MPI_Offset)block * stride(); }
    MPI_Offset end(int block) const { return 28 + (MPI_Offset)(block + 1) * stride(); }
};

//! cpBC.bin: the node-code matrix shape (16 bytes), the offset of each global block ID's data
//! (8 bytes each), then the data of the blocks one after another: header (12 bytes), c boundary
//! records (200 bytes each), the m node codes and the k ints of the index container.
struct BoundaryLayout {
    MPI_Offset m;
    static MPI_Offset offsetEntry(int id) { return 16 + 8 * (MPI_Offset)id; }
    static MPI_Offset dataStart(int blocks) { return 16 + 8 * (MPI_Offset)blocks; }
    static MPI_Offset records(MPI_Offset o) { return o + 12; }
    static MPI_Offset codes(MPI_Offset o, MPI_Offset c) { return o + 12 + 200 * c; }
    MPI_Offset container(MPI_Offset o, MPI_Offset c) const { return o + 12 + 200 * c + 4 * m; }
    MPI_Offset size(MPI_Offset c, MPI_Offset k) const { return 12 + 200 * c + 4 * m + 4 * k; }
};

//! The node-code matrix shape at the start of cpBC.bin; one that doesn't fit the file fails it.
BCMatrixShape readMatrixShape(MPIIOFile &file, MPI_Datatype type, MPI_Offset dataStart, MPI_Offset fileSize)
{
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
    if (id < 0 || id >= blocksCount) {
        file.fail("block " + std::to_string(id) + " has no entry in the offset table of " + file.getFileName());
        return false;
    }
    file.readAt(BoundaryLayout::offsetEntry(id), &o, 1, MPI_LONG_LONG);
    if (!file.failed() && (o < BoundaryLayout::dataStart(blocksCount) || o + 12 > fileSize)) {
        file.fail("file " + file.getFileName() + " holds no data for block " + std::to_string(id) + " (truncated?)");
        return false;
    }
    file.readAt(o, &h, 1, headerType);
    if (file.failed()) return false;
    if (h.globalID != id || h.boundCondCount < 0 || h.indexContainerCount < 0 ||
        o + layout.size(h.boundCondCount, h.indexContainerCount) > fileSize) {
        file.fail(
            "the data of block " + std::to_string(id) + " in file " + file.getFileName() +
            (h.globalID != id ? " belong to block " + std::to_string(h.globalID) : std::string(" are truncated")));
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
    for (size_t i = 0; i < blocks.size() && !file.failed(); i++) {
        const int id = blocks[i]->getGlobalID();
        if (id < 0 || layout.end(id) > fileSize) {
            file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) +
                      " bytes holds no slot for block " + std::to_string(id) + " (truncated?)");
            break;
        }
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
{
    MPI_Type_contiguous(7, MPI_INT, &dataSetParamType);
    MPI_Type_commit(&dataSetParamType);

    const int blocksKernel[3]         = { 2, 2, 2 };
    const MPI_Datatype typesKernel[3] = { MPI_DOUBLE, MPI_INT, MPI_CHAR };
    dataSetType                       = makeRecordType(3, blocksKernel, typesKernel, sizeof(BlockKernelRecord));

    MPI_Type_contiguous(1, MPI_INT, &dataSetSmallType);
    MPI_Type_commit(&dataSetSmallType);

    MPI_Type_contiguous(4, MPI_INT, &boundCondParamType);
    MPI_Type_commit(&boundCondParamType);

    const int blocksBC[3]         = { 5, 38, 1 };
    const MPI_Datatype typesBC[3] = { MPI_LONG_LONG_INT, MPI_FLOAT, MPI_CHAR };
    boundCondType                 = makeRecordType(3, blocksBC, typesBC, sizeof(BoundaryConditionRecord));

    MPI_Type_contiguous(3, MPI_INT, &boundCondTypeAdd);
    MPI_Type_commit(&boundCondTypeAdd);

    MPI_Type_contiguous(6, MPI_CHAR, &arrayPresenceType);
    MPI_Type_commit(&arrayPresenceType);
}

MPIIOMigrationCoProcessor::~MPIIOMigrationCoProcessor()
{
    MPI_Type_free(&dataSetParamType);
    MPI_Type_free(&dataSetType);
    MPI_Type_free(&dataSetSmallType);
    MPI_Type_free(&boundCondParamType);
    MPI_Type_free(&boundCondType);
    MPI_Type_free(&boundCondTypeAdd);
    MPI_Type_free(&arrayPresenceType);
}

void MPIIOMigrationCoProcessor::setLBMKernel(SPtr<LBMKernel> kernel) { lbmKernel = kernel; }

void MPIIOMigrationCoProcessor::setBCProcessor(SPtr<BCProcessor> processor) { bcProcessor = processor; }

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

    const int s = static_cast<int>(step);
    writeStepDirectory(s, [&](const std::string &tmpDir) {
        clearAllFilesIn(tmpDir);
        // the file gets IDs by level; the running grid keeps its own, by which interactors know blocks
        MPIIOCheckpoint::KeptBlockIDs kept(*grid);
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
    writeStepFile(comm->isRoot(), path + "/mpi_io_cp", step, ".tmp-" + jobTag);
}

int MPIIOMigrationCoProcessor::readCpTimeStep() { return readStepFile(path + "/mpi_io_cp"); }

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
    std::vector<BlockKernelRecord> records(blocks.size());
    ArrayShapeRecord shapes[3] = {};
    ArrayPresenceFlags flags{};
    std::vector<double> values;

    std::string error;
    MPIIOFile::runLocal(error, [&] {
        for (size_t i = 0; i < blocks.size(); i++) {
            const Block3D &block    = *blocks[i];
            const std::string where = "block " + std::to_string(block.getGlobalID());
            ArrayShapeRecord s[3];
            ArrayPresenceFlags f;
            SPtr<D3Q27EsoTwist3DSplittedVector> fd = distributionsOf(block, s, f);
            records[i]                             = kernelRecordOf(*block.getKernel(), block.getGlobalID());

            if (i == 0) {
                std::memcpy(shapes, s, sizeof(shapes));
                flags = f;
            } else if (std::memcmp(shapes, s, sizeof(shapes)) != 0)
                throw UbException(UB_EXARGS, where + " has distributions of other dimensions than block " +
                                                 std::to_string(records[0].globalID));
            else if (std::memcmp(&flags, &f, sizeof(flags)) != 0)
                throw UbException(UB_EXARGS, where + " holds other data-set arrays than block " +
                                                 std::to_string(records[0].globalID));

            appendDistributions(*fd, values);
        }
    });
    Parallel::agreeOnFailure(*comm, error);

    // shapes and flags of all processes, also of those without blocks
    std::vector<int> agreed(27);
    std::memcpy(agreed.data(), shapes, sizeof(shapes));
    for (int a = 0; a < 6; a++) agreed[21 + a] = flags.isPresent[a];
    const bool anyBlocks = agreeOnValues(agreed, !blocks.empty(), "distribution dimensions or data-set arrays");
    std::memcpy(shapes, agreed.data(), sizeof(shapes));
    for (int a = 0; a < 6; a++) flags.isPresent[a] = static_cast<std::uint8_t>(agreed[21 + a]);
    const bool writesHeader = !blocks.empty() || (!anyBlocks && comm->isRoot());

    long long n64 = 0;
    for (const ArrayShapeRecord &s : shapes) n64 += (long long)s.nx[0] * s.nx[1] * s.nx[2] * s.nx[3];
    if (n64 > INT_MAX / 8) throw UbException(UB_EXARGS, "too many distributions per block: " + std::to_string(n64));
    const int n = static_cast<int>(n64);

    logPhase("MPIIOMigrationCoProcessor::writeDataSet start MPI IO rank = ");
    const double start = MPI_Wtime();

    {
        ContiguousType doubles(dataSetDoubleType, n, MPI_DOUBLE);
        MPIIOFile file(dir + "/cpDataSet.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        const DataSetLayout layout{ n };
        if (writesHeader)
            for (int k = 0; k < 3; k++) file.writeAt(DataSetLayout::shape(k), &shapes[k], 1, dataSetParamType);
        for (size_t i = 0; i < blocks.size(); i++) {
            const int id = records[i].globalID;
            if (id < 0) file.fail("block without global ID");
            file.writeAt(layout.head(id), &records[i], 1, dataSetType);
            file.writeAt(layout.values(id), values.data() + i * (size_t)n, 1, dataSetDoubleType);
        }
        file.sync();
        file.close();
    }
    if (comm->isRoot()) UBLOG(logINFO, "MPIIOMigrationCoProcessor::writeDataSet time: " << MPI_Wtime() - start << " s");

    {
        MPIIOFile file(dir + "/cpArrays.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        if (writesHeader) file.writeAt(0, &flags, 1, arrayPresenceType);
        file.sync();
        file.close();
    }

    for (int a = 0; a < 6; a++)
        if (flags.isPresent[a]) writeArrayIn(dir, a);
}

void MPIIOMigrationCoProcessor::readDataSetIn(const std::string &dir)
{
    logPhase("MPIIOMigrationCoProcessor::readDataSet start MPI IO rank = ");
    const double start = MPI_Wtime();

    Parallel::agreeOnFailure(*comm, lbmKernel ? "" : "lbmKernel does not exist!");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks();
    std::vector<BlockKernelRecord> records(blocks.size());
    std::vector<double> values;
    ArrayShapeRecord shapes[3] = {};
    int n                      = 0;
    {
        MPIIOFile file(dir + "/cpDataSet.bin", MPI_MODE_RDONLY);
        const MPI_Offset fileSize = file.getSize();
        for (int k = 0; k < 3; k++) file.readAt(DataSetLayout::shape(k), &shapes[k], 1, dataSetParamType);

        const long long n64 = valuesPerBlock(shapes);
        if (!file.failed() && (n64 < 0 || n64 > INT_MAX / 8))
            file.fail("file " + file.getFileName() + " holds no valid distribution dimensions");
        if (!file.failed()) {
            n = static_cast<int>(n64);
            std::string error;
            MPIIOFile::runLocal(error, [&] { values.assign(blocks.size() * (size_t)n, 0.0); });
            if (!error.empty()) file.fail(error);
        }

        ContiguousType doubles(dataSetDoubleType, n, MPI_DOUBLE);
        readSlots(file, fileSize, blocks, DataSetLayout{ n }, records, dataSetType, values, n, dataSetDoubleType,
                  [](const BlockKernelRecord &r) { return r.globalID; });
        file.close();
    }

    if (comm->isRoot()) UBLOG(logINFO, "MPIIOMigrationCoProcessor::readDataSet time: " << MPI_Wtime() - start << " s");
    logPhase("MPIIOMigrationCoProcessor::readDataSet start of restore of data, rank = ");

    std::vector<SPtr<LBMKernel>> kernels(blocks.size());
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        for (size_t i = 0; i < blocks.size(); i++) {
            const BlockKernelRecord &r = records[i];
            SPtr<Block3D> block        = grid->getBlock(r.globalID);
            if (block != blocks[i])
                throw UbException(UB_EXARGS, "block " + std::to_string(r.globalID) + " is not in the grid");
            SPtr<LBMKernel> kernel =
                cloneKernelFor(*lbmKernel, *grid, block, makeDistributions(shapes, values.data() + i * (size_t)n));
            applyKernelRecord(*kernel, r);
            kernels[i] = kernel;
        }
    });
    Parallel::agreeOnFailure(*comm, error);
    for (size_t i = 0; i < blocks.size(); i++) blocks[i]->setKernel(kernels[i]);
    std::vector<BlockKernelRecord>().swap(records);
    std::vector<double>().swap(values);

    logPhase("MPIIOMigrationCoProcessor::readDataSet end of restore of data, rank = ");

    ArrayPresenceFlags flags{};
    {
        MPIIOFile file(dir + "/cpArrays.bin", MPI_MODE_RDONLY);
        const MPI_Offset fileSize = file.getSize();
        if (fileSize != 6)
            file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) + " bytes holds no array flags");
        file.readAt(0, &flags, 1, arrayPresenceType);
        for (std::uint8_t f : flags.isPresent)
            if (!file.failed() && f > 1) file.fail("file " + file.getFileName() + " holds no array flags");
        file.close();
    }
    for (int a = 0; a < 6; a++)
        if (flags.isPresent[a]) readArrayIn(dir, a);
}

//////////////////////////////////////////////////////////////////////////
// averaged arrays

void MPIIOMigrationCoProcessor::writeAverageDensityArray(int step) { writeArrayIn(getStepDirectory(step), 0); }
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
    std::vector<std::int32_t> ids;
    std::vector<double> values;
    std::vector<int> extents(4, 0);

    std::string error;
    MPIIOFile::runLocal(error, [&] {
        for (size_t i = 0; i < blocks.size(); i++) {
            const std::vector<double> &v = arrayValuesOf(*blocks[i], array, extents, i == 0, ids.empty() ? 0 : ids[0]);
            ids.push_back(blocks[i]->getGlobalID());
            values.insert(values.end(), v.begin(), v.end());
        }
    });
    Parallel::agreeOnFailure(*comm, error);
    const bool anyBlocks    = agreeOnValues(extents, !blocks.empty(), std::string(kind.name) + " array extents");
    const bool writesHeader = !blocks.empty() || (!anyBlocks && comm->isRoot());

    const long long n64 = (long long)extents[0] * extents[1] * extents[2] * extents[3];
    if (n64 > INT_MAX / 8)
        throw UbException(UB_EXARGS, std::string("too many values per block in the ") + kind.name + " array");
    const int n = static_cast<int>(n64);

    ContiguousType doubles(dataSetDoubleType, n, MPI_DOUBLE);
    logPhase(title + " start MPI IO rank = ");
    const double start = MPI_Wtime();

    MPIIOFile file(dir + kind.file, MPI_MODE_CREATE | MPI_MODE_WRONLY);
    ArrayShapeRecord header{ 0, 0, 0, { extents[0], extents[1], extents[2], extents[3] } };
    if (writesHeader) file.writeAt(0, &header, 1, dataSetParamType);
    const ArrayLayout layout{ n };
    for (size_t j = 0; j < ids.size(); j++) {
        file.writeAt(layout.head(ids[j]), &ids[j], 1, dataSetSmallType);
        file.writeAt(layout.values(ids[j]), values.data() + j * (size_t)n, 1, dataSetDoubleType);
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
    std::vector<std::int32_t> ids(blocks.size(), -1);
    std::vector<double> values;
    ArrayShapeRecord header{};
    int n = 0;
    {
        MPIIOFile file(dir + kind.file, MPI_MODE_RDONLY);
        const MPI_Offset fileSize = file.getSize();
        file.readAt(0, &header, 1, dataSetParamType);
        long long n64 = 1;
        bool valid    = header.NX1 == 0 && header.NX2 == 0 && header.NX3 == 0 &&
                     (array != relaxationFactorArray || header.nx[3] == 1);
        for (int d = 0; d < 4 && valid; d++) {
            valid = header.nx[d] >= 0;
            n64 *= header.nx[d];
            if (n64 > INT_MAX / 8) valid = false;
        }
        if (!file.failed() && !valid) file.fail("file " + file.getFileName() + " holds no valid array extents");
        if (!file.failed()) {
            n = static_cast<int>(n64);
            std::string error;
            MPIIOFile::runLocal(error, [&] { values.assign(blocks.size() * (size_t)n, 0.0); });
            if (!error.empty()) file.fail(error);
        }

        ContiguousType doubles(dataSetDoubleType, n, MPI_DOUBLE);
        readSlots(file, fileSize, blocks, ArrayLayout{ n }, ids, dataSetSmallType, values, n, dataSetDoubleType,
                  [](std::int32_t id) { return (int)id; });
        file.close();
    }

    if (comm->isRoot()) UBLOG(logINFO, title << " time: " << MPI_Wtime() - start << " s");
    logPhase(title + " start of restore of data, rank = ");

    std::string error;
    MPIIOFile::runLocal(error, [&] {
        for (size_t i = 0; i < blocks.size(); i++) {
            SPtr<LBMKernel> kernel = blocks[i]->getKernel();
            if (!kernel || !kernel->getDataSet())
                throw UbException(UB_EXARGS, "block " + std::to_string(ids[i]) + " has no kernel or data set");
            std::vector<double> v(values.begin() + i * (size_t)n, values.begin() + (i + 1) * (size_t)n);
            setArray(*kernel->getDataSet(), array, v, header.nx);
        }
    });
    Parallel::agreeOnFailure(*comm, error);

    logPhase(title + " end of restore of data, rank = ");
}

//////////////////////////////////////////////////////////////////////////
// boundary conditions

void MPIIOMigrationCoProcessor::writeBoundaryConds(int step) { writeBoundaryCondsIn(getStepDirectory(step)); }

void MPIIOMigrationCoProcessor::readBoundaryConds(int step) { readBoundaryCondsIn(getStepDirectory(step)); }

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
        readMatrixShape(file, boundCondParamType, BoundaryLayout::dataStart(blocksCount), fileSize);
    const long long M = shape.bcindexmatrixCount;
    std::vector<int> codes;
    std::string local;
    if (!file.failed()) MPIIOFile::runLocal(local, [&] { codes.resize((size_t)M); });
    if (!local.empty()) file.fail(local);

    ContiguousType ints(bcindexmatrixType, file.failed() ? 0 : (int)M, MPI_INT);
    const BoundaryLayout layout{ M };
    for (int id = first; id < first + count && !file.failed(); id++) {
        long long o     = 0;
        BlockBCHeader h = {};
        if (!readBlockHeader(file, boundCondTypeAdd, id, blocksCount, layout, fileSize, o, h)) break;
        if (M > 0) file.readAt(BoundaryLayout::codes(o, h.boundCondCount), codes.data(), 1, bcindexmatrixType);
        if (!file.failed())
            found[(size_t)id] = blockWorkOf(codes.data(), shape.bcindexmatrixSize[0], shape.bcindexmatrixSize[1],
                                            shape.bcindexmatrixSize[2]);
    }
    file.close();
    return allBlockWorks(found);
}

void MPIIOMigrationCoProcessor::writeBoundaryCondsIn(const std::string &dir)
{
    logPhase("MPIIOMigrationCoProcessor::writeBoundaryConds start collect data rank = ");

    const int rank                          = worldRank();
    const int size                          = worldSize();
    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks();
    const int blocksCount                   = grid->getNumberOfBlocks();
    std::vector<BlockBCHeader> headers(blocks.size());
    std::vector<std::vector<BoundaryConditionRecord>> records(blocks.size());
    std::vector<std::vector<int>> codes(blocks.size());
    std::vector<std::vector<int>> containers(blocks.size());
    long long total = 0;
    std::vector<int> shape(4, 0);

    std::string error;
    MPIIOFile::runLocal(error, [&] {
        for (size_t i = 0; i < blocks.size(); i++) {
            const int id                = blocks[i]->getGlobalID();
            BCArray3D &bcArray          = bcArrayOf(*blocks[i], blocksCount);
            const std::vector<int> dims = matrixShapeOf(bcArray);
            if (i == 0)
                shape = dims;
            else if (dims != shape)
                throw UbException(UB_EXARGS, "block " + std::to_string(id) +
                                                 " has a node-code matrix of other size than block " +
                                                 std::to_string(headers[0].globalID));
            records[i]    = recordsOf(bcArray);
            codes[i]      = bcArray.bcindexmatrix.getDataVector();
            containers[i] = bcArray.indexContainer;
            headers[i]    = BlockBCHeader{ id, to32((long long)records[i].size(), "entry count"),
                                        to32((long long)containers[i].size(), "container length") };
            total += BoundaryLayout{ shape[3] }.size(headers[i].boundCondCount, headers[i].indexContainerCount);
        }
    });
    Parallel::agreeOnFailure(*comm, error);
    const bool anyBlocks    = agreeOnValues(shape, !blocks.empty(), "node-code matrix size");
    const bool writesHeader = !blocks.empty() || (!anyBlocks && comm->isRoot());
    boundCondParamStr       = BCMatrixShape{ { shape[0], shape[1], shape[2] }, shape[3] };

    ContiguousType ints(bcindexmatrixType, shape[3], MPI_INT);
    logPhase("MPIIOMigrationCoProcessor::writeBoundaryConds start MPI IO rank = ");
    const double start = MPI_Wtime();

    MPIIOFile file(dir + "/cpBC.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);

    // the data of the ranks follow each other: each rank learns its start from the previous one
    long long offset = BoundaryLayout::dataStart(blocksCount);
    if (size > 1) {
        if (rank > 0) MPI_Recv(&offset, 1, MPI_LONG_LONG, rank - 1, 5, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        if (rank < size - 1) {
            long long next = offset + total;
            MPI_Send(&next, 1, MPI_LONG_LONG, rank + 1, 5, MPI_COMM_WORLD);
        }
    }

    if (writesHeader) file.writeAt(0, &boundCondParamStr, 1, boundCondParamType);
    const BoundaryLayout layout{ shape[3] };
    for (size_t i = 0; i < blocks.size(); i++) {
        const MPI_Offset c = headers[i].boundCondCount;
        const MPI_Offset k = headers[i].indexContainerCount;
        file.writeAt(BoundaryLayout::offsetEntry(headers[i].globalID), &offset, 1, MPI_LONG_LONG);
        file.writeAt(offset, &headers[i], 1, boundCondTypeAdd);
        if (c > 0) file.writeAt(BoundaryLayout::records(offset), records[i].data(), (int)c, boundCondType);
        if (!codes[i].empty()) file.writeAt(BoundaryLayout::codes(offset, c), codes[i].data(), 1, bcindexmatrixType);
        if (k > 0) file.writeAt(layout.container(offset, c), containers[i].data(), (int)k, MPI_INT);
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
    std::vector<BlockBCHeader> headers(blocks.size());
    std::vector<std::vector<BoundaryConditionRecord>> records(blocks.size());
    std::vector<std::vector<int>> codes(blocks.size());
    std::vector<std::vector<int>> containers(blocks.size());

    if (comm->isRoot())
        UBLOG(logINFO, "MPIIOMigrationCoProcessor::readBoundaryConds time: " << MPI_Wtime() - start << " s");
    logPhase("MPIIOMigrationCoProcessor::readBoundaryConds start of restore of data, rank = ");

    const MPI_Offset fileSize = file.getSize();
    const int blocksCount     = grid->getNumberOfBlocks();
    boundCondParamStr = readMatrixShape(file, boundCondParamType, BoundaryLayout::dataStart(blocksCount), fileSize);
    const BCMatrixShape &shape = boundCondParamStr;
    const long long M          = shape.bcindexmatrixCount;

    ContiguousType ints(bcindexmatrixType, file.failed() ? 0 : (int)M, MPI_INT);
    const BoundaryLayout layout{ M };
    for (size_t i = 0; i < blocks.size() && !file.failed(); i++) {
        const int id     = blocks[i]->getGlobalID();
        long long o      = 0;
        BlockBCHeader &h = headers[i];
        if (!readBlockHeader(file, boundCondTypeAdd, id, blocksCount, layout, fileSize, o, h)) break;
        const MPI_Offset c = h.boundCondCount;
        std::string error;
        MPIIOFile::runLocal(error, [&] {
            records[i].resize((size_t)c);
            codes[i].resize((size_t)M);
            containers[i].resize((size_t)h.indexContainerCount);
        });
        if (!error.empty()) {
            file.fail(error);
            break;
        }
        if (c > 0) file.readAt(BoundaryLayout::records(o), records[i].data(), (int)c, boundCondType);
        if (M > 0) file.readAt(BoundaryLayout::codes(o, c), codes[i].data(), 1, bcindexmatrixType);
        if (h.indexContainerCount > 0)
            file.readAt(layout.container(o, c), containers[i].data(), h.indexContainerCount, MPI_INT);
    }
    file.close();

    std::vector<SPtr<BCProcessor>> processors(blocks.size());
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        for (size_t i = 0; i < blocks.size(); i++) {
            const int id            = headers[i].globalID;
            const std::string where = "block " + std::to_string(id);
            SPtr<Block3D> block     = grid->getBlock(id);
            SPtr<LBMKernel> kernel  = block ? block->getKernel() : SPtr<LBMKernel>();
            if (!kernel) throw UbException(UB_EXARGS, where + " has no kernel");

            SPtr<BCArray3D> bcArray = makeBCArray(records[i], codes[i], containers[i], shape, where);
            processors[i]           = processorFor(*bcProcessor, kernel, bcArray, where);
        }
    });
    Parallel::agreeOnFailure(*comm, error);
    for (size_t i = 0; i < blocks.size(); i++) blocks[i]->getKernel()->setBCProcessor(processors[i]);

    logPhase("MPIIOMigrationCoProcessor::readBoundaryConds end of restore of data, rank = ");
}
