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

std::string blockName(int x1, int x2, int x3, int level)
{
    return "block (" + std::to_string(x1) + ", " + std::to_string(x2) + ", " + std::to_string(x3) + ") of level " +
           std::to_string(level);
}

std::string blockName(const Block3D &b) { return blockName(b.getX1(), b.getX2(), b.getX3(), b.getLevel()); }

//! The own block of a stored key; throws when the restored grid gives it to another process or
//! when the key repeats.
SPtr<Block3D> ownBlock(const Grid3D &grid, int x1, int x2, int x3, int level, std::set<Block3D *> &seen)
{
    SPtr<Block3D> block = grid.getBlock(x1, x2, x3, level);
    if (!block || block->getRank() != worldRank())
        throw UbException(UB_EXARGS, "the checkpoint gives " + blockName(x1, x2, x3, level) + " to process " +
                                         std::to_string(worldRank()) + ", which doesn't own it");
    if (!seen.insert(block.get()).second)
        throw UbException(UB_EXARGS, "the checkpoint holds " + blockName(x1, x2, x3, level) + " twice");
    return block;
}

//! Extents of a stored shape record and their product; false when invalid or too large.
bool validShape(const ArrayShapeRecord &s, long long &product)
{
    product = 1;
    if (s.NX1 < 0 || s.NX2 < 0 || s.NX3 < 0) return false;
    for (int d = 0; d < 4; d++) {
        if (s.nx[d] < 0) return false;
        product *= s.nx[d];
        if (product > INT_MAX / 8) return false;
    }
    return true;
}
} // namespace

MPIIORestartCoProcessor::MPIIORestartCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s, const std::string &cpPath,
                                                 SPtr<Communicator> communicator)
    : MPIIOCoProcessor(g, s, cpPath, communicator, "MPIIORestartCoProcessor")
{
    MPI_Type_contiguous(7, MPI_INT, &arrayShapeType);
    MPI_Type_commit(&arrayShapeType);

    // the records lie in the files at their aligned sizes, padding included
    useAlignedBlockRecords();
    const int lengths[3]        = { 2, 5, 4 };
    const MPI_Datatype types[3] = { MPI_DOUBLE, MPI_INT, MPI_CHAR };
    kernelRecordType            = makeRecordType(3, lengths, types, sizeof(BlockKernelRecordXYZ));

    MPI_Type_contiguous(4, MPI_INT, &blockKeyType);
    MPI_Type_commit(&blockKeyType);
    MPI_Type_contiguous(4, MPI_INT, &bcMatrixShapeType);
    MPI_Type_commit(&bcMatrixShapeType);
    bcRecordType = makeAlignedBoundaryConditionType();
    MPI_Type_contiguous(bcChunkRecords, bcRecordType, &bcChunkType);
    MPI_Type_commit(&bcChunkType);
    MPI_Type_contiguous(6, MPI_INT, &bcHeaderType);
    MPI_Type_commit(&bcHeaderType);
    MPI_Type_contiguous(6, MPI_CHAR, &arrayPresenceType);
    MPI_Type_commit(&arrayPresenceType);
}

MPIIORestartCoProcessor::~MPIIORestartCoProcessor()
{
    for (MPI_Datatype *t : { &arrayShapeType, &kernelRecordType, &blockKeyType, &bcMatrixShapeType, &bcRecordType,
                             &bcChunkType, &bcHeaderType, &arrayPresenceType })
        MPI_Type_free(t);
}

void MPIIORestartCoProcessor::setLBMKernel(SPtr<LBMKernel> kernel) { lbmKernel = kernel; }

void MPIIORestartCoProcessor::setBCProcessor(SPtr<BCProcessor> processor) { bcProcessor = processor; }

void MPIIORestartCoProcessor::setBCVisitor(SPtr<BoundaryConditionsBlockVisitor> visitor) { bcVisitor = visitor; }

//////////////////////////////////////////////////////////////////////////
// checkpoint and restart

void MPIIORestartCoProcessor::process(double step)
{
    if (scheduler->isDue(step)) writeCheckpoint(step);
}

void MPIIORestartCoProcessor::writeCheckpoint(double doubleStep)
{
    if (comm->isRoot()) {
        UBLOG(logINFO, "MPIIORestartCoProcessor save step: " << doubleStep);
        UBLOG(logINFO, "Save check point - start");
    }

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
    Parallel::agreeOnFailure(*comm, error);
    for (const char *name : { "/cpBlocks.bin", "/cpDataSet.bin", "/cpArrays.bin" }) {
        MPIIOFile file(dir + name, MPI_MODE_CREATE | MPI_MODE_WRONLY);
        file.setSize(0);
        file.close();
    }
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
    verifyStepDirectory(step, { "cpBlocks.bin", "cpDataSet.bin", "cpArrays.bin", "cpBC.bin" });

    // before the grid is touched: the checkpoint must be of this process count
    std::uint8_t flags[6];
    readArrayFlags(dir, flags);

    readBlocksIn(dir);
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        std::vector<SPtr<Block3D>> blocks;
        for (int level = grid->getCoarsestInitializedLevel(); level >= 0 && level <= grid->getFinestInitializedLevel();
             level++)
            grid->getBlocks(level, blocks);
        for (const SPtr<Block3D> &b : blocks)
            if (b->getRank() < 0 || b->getRank() >= worldSize())
                throw UbException(UB_EXARGS, "the checkpoint gives " + blockName(*b) + " to process " +
                                                 std::to_string(b->getRank()) + " of a run of " +
                                                 std::to_string(worldSize()));
    });
    Parallel::agreeOnFailure(*comm, error);

    readDataSetIn(dir);
    readBoundaryCondsIn(dir);
    reattachAlgorithms(grid, bcVisitor);

    grid->setTimeStep(step);

    if (comm->isRoot()) UBLOG(logINFO, "Load check point - end");
}

void MPIIORestartCoProcessor::readArrayFlags(const std::string &dir, std::uint8_t flags[6])
{
    std::int32_t processes = 0;
    MPIIOFile file(dir + "/cpArrays.bin", MPI_MODE_RDONLY);
    const MPI_Offset fileSize = file.getSize();
    if (!file.failed() && fileSize != 10)
        file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) +
                  " bytes holds no array flags and process count");
    file.readAt(0, flags, 1, arrayPresenceType);
    file.readAt(6, &processes, 1, MPI_INT);
    for (int a = 0; a < 6 && !file.failed(); a++)
        if (flags[a] > 1) file.fail("file " + file.getFileName() + " holds no array flags");
    if (!file.failed() && processes != worldSize())
        file.fail("the checkpoint in " + dir + " was written by " + std::to_string(processes) +
                  " processes and restarts only on as many, not on " + std::to_string(worldSize()) +
                  " (CheckpointConverter converts it for another count)");
    file.close();
}

void MPIIORestartCoProcessor::checkOwnCount(MPIIOFile &file, long long count, size_t ownBlocks) const
{
    if (!file.failed() && count != (long long)ownBlocks)
        file.fail("process " + std::to_string(worldRank()) + " owns " + std::to_string(ownBlocks) +
                  " blocks, but its entry in " + file.getFileName() + " holds " + std::to_string(count));
}

//////////////////////////////////////////////////////////////////////////
// distributions

void MPIIORestartCoProcessor::writeDataSet(int step) { writeDataSetIn(getStepDirectory(step)); }

void MPIIORestartCoProcessor::readDataSet(int step) { readDataSetIn(getStepDirectory(step)); }

void MPIIORestartCoProcessor::writeDataSetIn(const std::string &dir)
{
    logPhase(std::string(title) + "writeDataSet start collect data rank = ");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks(*grid);
    std::vector<BlockKernelRecordXYZ> records(blocks.size());
    ArrayShapeRecord shapes[3] = {};
    std::uint8_t flags[6]      = {};
    std::vector<double> values;

    std::string error;
    MPIIOFile::runLocal(error, [&] {
        for (size_t i = 0; i < blocks.size(); i++) {
            const Block3D &block    = *blocks[i];
            const std::string where = blockName(block);
            ArrayShapeRecord s[3];
            ArrayPresenceFlags f{};
            SPtr<D3Q27EsoTwist3DSplittedVector> fd = distributionsOf(block, s, f);
            if (i == 0) {
                std::memcpy(shapes, s, sizeof(shapes));
                std::memcpy(flags, f.isPresent, sizeof(flags));
            } else if (std::memcmp(shapes, s, sizeof(shapes)) != 0)
                throw UbException(UB_EXARGS,
                                  where + " has distributions of other dimensions than " + blockName(*blocks[0]));
            else if (std::memcmp(flags, f.isPresent, sizeof(flags)) != 0)
                throw UbException(UB_EXARGS, where + " holds other data-set arrays than " + blockName(*blocks[0]));
            appendDistributions(*fd, values);
            const LBMKernel &kernel = *block.getKernel();
            BlockKernelRecordXYZ &r = records[i];
            r                       = BlockKernelRecordXYZ{};
            r.collFactor            = kernel.getCollisionFactor();
            r.deltaT                = kernel.getDeltaT();
            r.x1                    = block.getX1();
            r.x2                    = block.getX2();
            r.x3                    = block.getX3();
            r.level                 = block.getLevel();
            r.ghostLayerWidth       = kernel.getGhostLayerWidth();
            r.compressible          = kernel.getCompressible() ? 1 : 0;
            r.withForcing           = kernel.getWithForcing() ? 1 : 0;
        }
    });
    Parallel::agreeOnFailure(*comm, error);

    // shapes and flags of all processes, also of those without blocks
    std::vector<int> agreed(27);
    std::memcpy(agreed.data(), shapes, sizeof(shapes));
    for (int a = 0; a < 6; a++) agreed[21 + a] = flags[a];
    agreeOnValues(agreed, !blocks.empty(), "distribution dimensions or data-set arrays");
    std::memcpy(shapes, agreed.data(), sizeof(shapes));
    for (int a = 0; a < 6; a++) flags[a] = static_cast<std::uint8_t>(agreed[21 + a]);

    long long n64 = 0;
    for (const ArrayShapeRecord &s : shapes) n64 += (long long)s.nx[0] * s.nx[1] * s.nx[2] * s.nx[3];
    if (n64 > INT_MAX / 8) throw UbException(UB_EXARGS, "too many distributions per block: " + std::to_string(n64));
    const int n = static_cast<int>(n64);
    const int c = static_cast<int>(blocks.size());

    logPhase(std::string(title) + "writeDataSet start MPI IO rank = ");
    const MPI_Offset S = regionStart(4 * (MPI_Offset)worldSize(), 84 + (MPI_Offset)c * (40 + 8 * (MPI_Offset)n));
    const double start = MPI_Wtime();
    {
        ContiguousType doubles(dataSetDoubleType, n, MPI_DOUBLE);
        MPIIOFile file(dir + "/cpDataSet.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        file.writeAt(4 * (MPI_Offset)worldRank(), &c, 1, MPI_INT);
        for (int k = 0; k < 3; k++) file.writeAt(S + 28 * k, &shapes[k], 1, arrayShapeType);
        clearPadding(records, offsetof(BlockKernelRecordXYZ, withForcing) + 1);
        if (c > 0) file.writeAt(S + 84, records.data(), c, kernelRecordType);
        if (!values.empty()) file.writeAt(S + 84 + 40 * (MPI_Offset)c, values.data(), c, dataSetDoubleType);
        file.sync();
        file.close();
    }
    if (comm->isRoot()) UBLOG(logINFO, title << "writeDataSet time: " << MPI_Wtime() - start << " s");

    {
        // the agreed flags and the process count, written once
        MPIIOFile file(dir + "/cpArrays.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
        const std::int32_t processes = worldSize();
        if (comm->isRoot()) {
            file.writeAt(0, flags, 1, arrayPresenceType);
            file.writeAt(6, &processes, 1, MPI_INT);
        }
        file.sync();
        file.close();
    }

    for (int a = 0; a < 6; a++)
        if (flags[a]) writeArrayIn(dir, a);
}

void MPIIORestartCoProcessor::readDataSetIn(const std::string &dir)
{
    logPhase(std::string(title) + "readDataSet start MPI IO rank = ");
    const double start = MPI_Wtime();

    Parallel::agreeOnFailure(*comm, lbmKernel ? "" : "lbmKernel does not exist!");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks(*grid);
    std::vector<BlockKernelRecordXYZ> records;
    std::vector<double> values;
    ArrayShapeRecord shapes[3] = {};
    int n = 0, c = 0;
    {
        MPIIOFile file(dir + "/cpDataSet.bin", MPI_MODE_RDONLY);
        const MPI_Offset fileSize = file.getSize();
        const MPI_Offset first    = 4 * (MPI_Offset)worldSize();
        file.readAt(4 * (MPI_Offset)worldRank(), &c, 1, MPI_INT);
        for (int k = 0; k < 3; k++) file.readAt(first + 28 * k, &shapes[k], 1, arrayShapeType);
        checkOwnCount(file, c, blocks.size());

        long long n64 = 0;
        for (const ArrayShapeRecord &s : shapes) {
            long long product = 0;
            const bool valid =
                validShape(s, product) && s.NX1 == shapes[0].NX1 && s.NX2 == shapes[0].NX2 && s.NX3 == shapes[0].NX3;
            n64 += product;
            if (!file.failed() && (!valid || n64 > INT_MAX / 8))
                file.fail("file " + file.getFileName() + " holds no valid distribution dimensions");
        }
        if (!file.failed())
            n = static_cast<int>(n64);
        else
            c = 0;

        const MPI_Offset size = 84 + (MPI_Offset)c * (40 + 8 * (MPI_Offset)n);
        const MPI_Offset S    = regionStart(first, file.failed() ? 0 : size);
        if (!file.failed() && S + size > fileSize)
            file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) +
                      " bytes ends inside the region of process " + std::to_string(worldRank()) + " (truncated?)");
        if (!file.failed()) {
            std::string error;
            MPIIOFile::runLocal(error, [&] {
                records.resize((size_t)c);
                values.assign((size_t)c * (size_t)n, 0.0);
            });
            if (!error.empty()) file.fail(error);
        }

        ContiguousType doubles(dataSetDoubleType, n, MPI_DOUBLE);
        if (c > 0) file.readAt(S + 84, records.data(), c, kernelRecordType);
        if (c > 0 && n > 0) file.readAt(S + 84 + 40 * (MPI_Offset)c, values.data(), c, dataSetDoubleType);
        file.close();
    }

    if (comm->isRoot()) UBLOG(logINFO, title << "readDataSet time: " << MPI_Wtime() - start << " s");
    logPhase(std::string(title) + "readDataSet start of restore of data, rank = ");

    std::vector<SPtr<Block3D>> targets(records.size());
    std::vector<SPtr<LBMKernel>> kernels(records.size());
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        std::set<Block3D *> seen;
        for (size_t i = 0; i < records.size(); i++) {
            const BlockKernelRecordXYZ &r = records[i];
            targets[i]                    = ownBlock(*grid, r.x1, r.x2, r.x3, r.level, seen);
            kernels[i] =
                cloneKernelFor(*lbmKernel, *grid, targets[i], makeDistributions(shapes, values.data() + i * (size_t)n));
            applyKernelRecord(*kernels[i], BlockKernelRecord{ r.collFactor, r.deltaT, 0, r.ghostLayerWidth,
                                                              r.compressible, r.withForcing });
        }
    });
    Parallel::agreeOnFailure(*comm, error);
    for (size_t i = 0; i < targets.size(); i++) targets[i]->setKernel(kernels[i]);
    std::vector<double>().swap(values);

    logPhase(std::string(title) + "readDataSet end of restore of data, rank = ");

    std::uint8_t flags[6];
    readArrayFlags(dir, flags);
    for (int a = 0; a < 6; a++)
        if (flags[a]) readArrayIn(dir, a);
}

//////////////////////////////////////////////////////////////////////////
// averaged arrays

void MPIIORestartCoProcessor::writeAverageDensityArray(int step) { writeArrayIn(getStepDirectory(step), 0); }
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
    const ArrayKind &kind  = arrayKinds[array];
    const std::string name = std::string(title) + kind.writer;
    logPhase(name + " start collect data rank = ");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks(*grid);
    std::vector<BlockKeyXYZ> keys;
    std::vector<double> values;
    std::vector<int> extents(4, 0);

    std::string error;
    MPIIOFile::runLocal(error, [&] {
        for (size_t i = 0; i < blocks.size(); i++) {
            const std::string where = blockName(*blocks[i]);
            SPtr<LBMKernel> kernel  = blocks[i]->getKernel();
            if (!kernel || !kernel->getDataSet()) throw UbException(UB_EXARGS, where + " has no kernel or data set");
            long long ext[4];
            const std::vector<double> *v = arrayOf(*kernel->getDataSet(), array, ext);
            if (!v) throw UbException(UB_EXARGS, where + " has no " + kind.name + " array");
            for (int d = 0; d < 4; d++) {
                if (i == 0)
                    extents[d] = to32(ext[d], "array extent");
                else if (ext[d] != extents[d])
                    throw UbException(UB_EXARGS, where + " has a " + kind.name + " array of other extents than " +
                                                     blockName(*blocks[0]));
            }
            keys.push_back(
                BlockKeyXYZ{ blocks[i]->getX1(), blocks[i]->getX2(), blocks[i]->getX3(), blocks[i]->getLevel() });
            values.insert(values.end(), v->begin(), v->end());
        }
    });
    Parallel::agreeOnFailure(*comm, error);
    agreeOnValues(extents, !blocks.empty(), std::string(kind.name) + " array extents");

    const long long n64 = (long long)extents[0] * extents[1] * extents[2] * extents[3];
    if (n64 > INT_MAX / 8)
        throw UbException(UB_EXARGS, std::string("too many values per block in the ") + kind.name + " array");
    const int n = static_cast<int>(n64);
    const int c = static_cast<int>(blocks.size());

    ContiguousType doubles(dataSetDoubleType, n, MPI_DOUBLE);
    logPhase(name + " start MPI IO rank = ");
    const MPI_Offset T = regionStart(4 * (MPI_Offset)worldSize(), 28 + (MPI_Offset)c * (16 + 8 * (MPI_Offset)n));
    const double start = MPI_Wtime();

    MPIIOFile file(dir + kind.file, MPI_MODE_CREATE | MPI_MODE_WRONLY);
    const ArrayShapeRecord shape{ 0, 0, 0, { extents[0], extents[1], extents[2], extents[3] } };
    file.writeAt(4 * (MPI_Offset)worldRank(), &c, 1, MPI_INT);
    file.writeAt(T, &shape, 1, arrayShapeType);
    if (c > 0) file.writeAt(T + 28, keys.data(), c, blockKeyType);
    if (!values.empty()) file.writeAt(T + 28 + 16 * (MPI_Offset)c, values.data(), c, dataSetDoubleType);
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
    std::vector<BlockKeyXYZ> keys;
    std::vector<double> values;
    ArrayShapeRecord shape{};
    int n = 0, c = 0;
    {
        MPIIOFile file(dir + kind.file, MPI_MODE_RDONLY);
        const MPI_Offset fileSize = file.getSize();
        const MPI_Offset first    = 4 * (MPI_Offset)worldSize();
        file.readAt(4 * (MPI_Offset)worldRank(), &c, 1, MPI_INT);
        file.readAt(first, &shape, 1, arrayShapeType);
        checkOwnCount(file, c, blocks.size());
        long long n64    = 0;
        const bool valid = validShape(shape, n64) && shape.NX1 == 0 && shape.NX2 == 0 && shape.NX3 == 0 &&
                           (array != relaxationFactorArray || shape.nx[3] == 1);
        if (!file.failed() && !valid) file.fail("file " + file.getFileName() + " holds no valid array extents");
        if (!file.failed())
            n = static_cast<int>(n64);
        else
            c = 0;

        const MPI_Offset size = 28 + (MPI_Offset)c * (16 + 8 * (MPI_Offset)n);
        const MPI_Offset T    = regionStart(first, file.failed() ? 0 : size);
        if (!file.failed() && T + size > fileSize)
            file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) +
                      " bytes ends inside the region of process " + std::to_string(worldRank()) + " (truncated?)");
        if (!file.failed()) {
            std::string error;
            MPIIOFile::runLocal(error, [&] {
                keys.resize((size_t)c);
                values.assign((size_t)c * (size_t)n, 0.0);
            });
            if (!error.empty()) file.fail(error);
        }

        ContiguousType doubles(dataSetDoubleType, n, MPI_DOUBLE);
        if (c > 0) file.readAt(T + 28, keys.data(), c, blockKeyType);
        if (c > 0 && n > 0) file.readAt(T + 28 + 16 * (MPI_Offset)c, values.data(), c, dataSetDoubleType);
        file.close();
    }

    if (comm->isRoot()) UBLOG(logINFO, name << " time: " << MPI_Wtime() - start << " s");
    logPhase(name + " start of restore of data, rank = ");

    std::string error;
    MPIIOFile::runLocal(error, [&] {
        std::set<Block3D *> seen;
        for (size_t i = 0; i < keys.size(); i++) {
            SPtr<Block3D> block    = ownBlock(*grid, keys[i].x1, keys[i].x2, keys[i].x3, keys[i].level, seen);
            SPtr<LBMKernel> kernel = block->getKernel();
            if (!kernel || !kernel->getDataSet())
                throw UbException(UB_EXARGS, blockName(*block) + " has no kernel or data set");
            std::vector<double> v(values.begin() + i * (size_t)n, values.begin() + (i + 1) * (size_t)n);
            setArray(*kernel->getDataSet(), array, v, shape.nx);
        }
    });
    Parallel::agreeOnFailure(*comm, error);

    logPhase(name + " end of restore of data, rank = ");
}

//////////////////////////////////////////////////////////////////////////
// boundary conditions

void MPIIORestartCoProcessor::writeBoundaryConds(int step) { writeBoundaryCondsIn(getStepDirectory(step)); }

void MPIIORestartCoProcessor::readBoundaryConds(int step) { readBoundaryCondsIn(getStepDirectory(step)); }

void MPIIORestartCoProcessor::writeBoundaryCondsIn(const std::string &dir)
{
    logPhase(std::string(title) + "writeBoundaryConds start collect data rank = ");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks(*grid);
    std::vector<BlockBCHeaderXYZ> headers(blocks.size());
    std::vector<BoundaryConditionRecord> records;
    std::vector<int> codes, containers;
    std::vector<int> shape(4, 0);

    std::string error;
    MPIIOFile::runLocal(error, [&] {
        for (size_t i = 0; i < blocks.size(); i++) {
            const Block3D &block    = *blocks[i];
            const std::string where = blockName(block);
            SPtr<LBMKernel> kernel  = block.getKernel();
            if (!kernel || !kernel->getBCProcessor() || !kernel->getBCProcessor()->getBCArray())
                throw UbException(UB_EXARGS, where + " has no boundary-condition array");
            const BCArray3D &bcArray = *kernel->getBCProcessor()->getBCArray();
            const int dims[4]        = { to32((long long)bcArray.getNX1(), "node count"),
                                         to32((long long)bcArray.getNX2(), "node count"),
                                         to32((long long)bcArray.getNX3(), "node count"),
                                         to32((long long)bcArray.bcindexmatrix.getDataVector().size(), "node count") };
            if (i == 0)
                shape.assign(dims, dims + 4);
            else if (!std::equal(dims, dims + 4, shape.begin()))
                throw UbException(UB_EXARGS,
                                  where + " has a node-code matrix of other size than " + blockName(*blocks[0]));

            for (const SPtr<BoundaryConditions> &bc : bcArray.bcvector) records.push_back(toRecord(bc.get()));
            const auto &m = bcArray.bcindexmatrix.getDataVector();
            codes.insert(codes.end(), m.begin(), m.end());
            containers.insert(containers.end(), bcArray.indexContainer.begin(), bcArray.indexContainer.end());
            headers[i] = BlockBCHeaderXYZ{ block.getX1(),
                                           block.getX2(),
                                           block.getX3(),
                                           block.getLevel(),
                                           to32((long long)bcArray.bcvector.size(), "entry count"),
                                           to32((long long)bcArray.indexContainer.size(), "container length") };
        }
        to32((long long)records.size(), "entry count of the process");
        to32((long long)containers.size(), "index-container length of the process");
    });
    Parallel::agreeOnFailure(*comm, error);
    agreeOnValues(shape, !blocks.empty(), "node-code matrix size");
    bcMatrixShape = BCMatrixShape{ { shape[0], shape[1], shape[2] }, shape[3] };

    const int c = static_cast<int>(blocks.size());
    const int h = static_cast<int>((records.size() + bcChunkRecords - 1) / bcChunkRecords);
    const int g = static_cast<int>(containers.size());
    records.resize((size_t)h * bcChunkRecords, BoundaryConditionRecord{});
    const MPI_Offset m = shape[3];

    ContiguousType ints(bcindexmatrixType, shape[3], MPI_INT);
    logPhase(std::string(title) + "writeBoundaryConds start MPI IO rank = ");
    const MPI_Offset U = regionStart(28 * (MPI_Offset)worldSize(),
                                     204800 * (MPI_Offset)h + 24 * (MPI_Offset)c + 4 * ((MPI_Offset)c * m + g));
    const double start = MPI_Wtime();

    MPIIOFile file(dir + "/cpBC.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);
    const ProcessBCEntry entry{ c, h, g, bcMatrixShape };
    file.writeAt(28 * (MPI_Offset)worldRank(), &entry, 7, MPI_INT);
    if (c > 0) file.writeAt(U, headers.data(), c, bcHeaderType);
    clearPadding(records, offsetof(BoundaryConditionRecord, algorithmType) + 1);
    if (h > 0) file.writeAt(U + 24 * (MPI_Offset)c, records.data(), h, bcChunkType);
    if (!codes.empty())
        file.writeAt(U + 24 * (MPI_Offset)c + 204800 * (MPI_Offset)h, codes.data(), c, bcindexmatrixType);
    if (g > 0)
        file.writeAt(U + 24 * (MPI_Offset)c + 204800 * (MPI_Offset)h + 4 * (MPI_Offset)c * m, containers.data(), g,
                     MPI_INT);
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
    std::vector<BlockBCHeaderXYZ> headers;
    std::vector<BoundaryConditionRecord> records;
    std::vector<int> codes, containers;
    ProcessBCEntry entry{};
    {
        MPIIOFile file(dir + "/cpBC.bin", MPI_MODE_RDONLY);
        const MPI_Offset fileSize = file.getSize();
        file.readAt(28 * (MPI_Offset)worldRank(), &entry, 7, MPI_INT);
        checkOwnCount(file, entry.blockCount, blocks.size());
        const BCMatrixShape &s = entry.shape;
        const long long m      = s.bcindexmatrixCount;
        if (!file.failed() &&
            (entry.chunkCount < 0 || entry.indexContainerCount < 0 || s.bcindexmatrixSize[0] < 0 ||
             s.bcindexmatrixSize[1] < 0 || s.bcindexmatrixSize[2] < 0 ||
             m != (long long)s.bcindexmatrixSize[0] * s.bcindexmatrixSize[1] * s.bcindexmatrixSize[2] ||
             m > INT_MAX / 4))
            file.fail("file " + file.getFileName() + " holds no valid table entry for process " +
                      std::to_string(worldRank()));
        const int b = file.failed() ? 0 : entry.blockCount;
        const int k = file.failed() ? 0 : entry.chunkCount;
        const int g = file.failed() ? 0 : entry.indexContainerCount;

        const MPI_Offset size = 24 * (MPI_Offset)b + 204800 * (MPI_Offset)k + 4 * ((MPI_Offset)b * m + g);
        const MPI_Offset U    = regionStart(28 * (MPI_Offset)worldSize(), file.failed() ? 0 : size);
        if (!file.failed() && U + size > fileSize)
            file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) +
                      " bytes ends inside the region of process " + std::to_string(worldRank()) + " (truncated?)");
        if (!file.failed()) {
            std::string error;
            MPIIOFile::runLocal(error, [&] {
                headers.resize((size_t)b);
                records.resize((size_t)k * bcChunkRecords, BoundaryConditionRecord{});
                codes.resize((size_t)b * (size_t)m);
                containers.resize((size_t)g);
            });
            if (!error.empty()) file.fail(error);
        }
        bcMatrixShape = file.failed() ? BCMatrixShape{} : s;

        ContiguousType ints(bcindexmatrixType, file.failed() ? 0 : (int)m, MPI_INT);
        if (!headers.empty()) file.readAt(U, headers.data(), (int)headers.size(), bcHeaderType);
        if (k > 0) file.readAt(U + 24 * (MPI_Offset)b, records.data(), k, bcChunkType);
        if (b > 0 && m > 0)
            file.readAt(U + 24 * (MPI_Offset)b + 204800 * (MPI_Offset)k, codes.data(), b, bcindexmatrixType);
        if (g > 0)
            file.readAt(U + 24 * (MPI_Offset)b + 204800 * (MPI_Offset)k + 4 * (MPI_Offset)b * m, containers.data(), g,
                        MPI_INT);

        // the counts of the headers must add up to what the table entry announced
        long long entries = 0, indexes = 0;
        for (const BlockBCHeaderXYZ &hd : headers) {
            if (hd.bcCount < 0 || hd.indexContainerCount < 0) entries = -1;
            if (entries < 0) break;
            entries += hd.bcCount;
            indexes += hd.indexContainerCount;
        }
        if (!file.failed() && (entries < 0 || entries > (long long)records.size() ||
                               (entries + bcChunkRecords - 1) / bcChunkRecords != k || indexes != g))
            file.fail("the block headers of process " + std::to_string(worldRank()) + " in file " + file.getFileName() +
                      " don't match its table entry");
        file.close();
    }

    if (comm->isRoot()) UBLOG(logINFO, title << "readBoundaryConds time: " << MPI_Wtime() - start << " s");
    logPhase(std::string(title) + "readBoundaryConds start of restore of data, rank = ");

    std::vector<SPtr<Block3D>> targets(headers.size());
    std::vector<SPtr<BCProcessor>> processors(headers.size());
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        std::set<Block3D *> seen;
        const size_t m = (size_t)bcMatrixShape.bcindexmatrixCount;
        size_t record = 0, index = 0;
        for (size_t i = 0; i < headers.size(); i++) {
            const BlockBCHeaderXYZ &hd = headers[i];
            targets[i]                 = ownBlock(*grid, hd.x1, hd.x2, hd.x3, hd.level, seen);
            SPtr<LBMKernel> kernel     = targets[i]->getKernel();
            if (!kernel) throw UbException(UB_EXARGS, blockName(*targets[i]) + " has no kernel");
            std::vector<int> blockCodes(codes.begin() + i * m, codes.begin() + (i + 1) * m);
            std::vector<int> container(containers.begin() + index, containers.begin() + index + hd.indexContainerCount);
            const std::vector<BoundaryConditionRecord> entries(records.begin() + record,
                                                               records.begin() + record + hd.bcCount);
            processors[i] =
                processorFor(*bcProcessor, kernel,
                             makeBCArray(entries, blockCodes, container, bcMatrixShape, blockName(*targets[i])),
                             blockName(*targets[i]));
            record += hd.bcCount;
            index += hd.indexContainerCount;
        }
    });
    Parallel::agreeOnFailure(*comm, error);
    for (size_t i = 0; i < targets.size(); i++) targets[i]->getKernel()->setBCProcessor(processors[i]);

    logPhase(std::string(title) + "readBoundaryConds end of restore of data, rank = ");
}
