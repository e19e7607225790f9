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
#include "CoProcessors/MPIIOFile.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "Parallel/Communicator.h"
#include "Utilities/DirectoryLock.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "Visitors/MetisPartitioningGridVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileOutputASCII.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"

namespace
{
int worldRank()
{
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    return rank;
}

int worldSize()
{
    int size = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    return size;
}

//! A contiguous type committed for the lifetime of the guard.
class ContiguousType
{
public:
    ContiguousType(MPI_Datatype &member, int count, MPI_Datatype base) : type(member)
    {
        MPI_Type_contiguous(count, base, &type);
        MPI_Type_commit(&type);
    }
    ~ContiguousType()
    {
        MPI_Type_free(&type);
        type = MPI_DATATYPE_NULL;
    }
    ContiguousType(const ContiguousType &) = delete;
    ContiguousType &operator=(const ContiguousType &) = delete;

private:
    MPI_Datatype &type;
};

struct ArrayKind
{
    const char *file;
    const char *writer;
    const char *reader;
    const char *name;
};

const ArrayKind arrayKinds[6] = {
    { "/cpAverageDensityArray.bin", "writeAverageDensityArray", "readAverageDensityArray", "average density" },
    { "/cpAverageVelocityArray.bin", "writeAverageVelocityArray", "readAverageVelocityArray", "average velocity" },
    { "/cpAverageFluktuationsArray.bin", "writeAverageFluktuationsArray", "readAverageFluktuationsArray",
      "average fluctuations" },
    { "/cpAverageTripleArray.bin", "writeAverageTripleArray", "readAverageTripleArray", "average triple correlations" },
    { "/cpShearStressValArray.bin", "writeShearStressValArray", "readShearStressValArray", "shear stress values" },
    { "/cpRelaxationFactor.bin", "writeRelaxationFactor", "readRelaxationFactor", "relaxation factor" },
};

const int relaxationFactorArray = 5;

SPtr<AverageValuesArray3D> get4D(const DataSet3D &ds, int array)
{
    switch (array) {
        case 0: return ds.getAverageDensityArray();
        case 1: return ds.getAverageVelocityArray();
        case 2: return ds.getAverageFluktuationsArray();
        case 3: return ds.getAverageTripleArray();
        case 4: return ds.getShearStressValArray();
        default: return SPtr<AverageValuesArray3D>();
    }
}

//! Extents (d4 = 1 for the relaxation factor) and values of an array of the data set; null when absent.
std::vector<double> *arrayOf(const DataSet3D &ds, int array, long long extents[4])
{
    if (array == relaxationFactorArray) {
        SPtr<RelaxationFactorArray3D> a = ds.getRelaxationFactor();
        if (!a) return nullptr;
        extents[0] = (long long)a->getNX1();
        extents[1] = (long long)a->getNX2();
        extents[2] = (long long)a->getNX3();
        extents[3] = 1;
        return &a->getDataVector();
    }
    SPtr<AverageValuesArray3D> a = get4D(ds, array);
    if (!a) return nullptr;
    extents[0] = (long long)a->getNX1();
    extents[1] = (long long)a->getNX2();
    extents[2] = (long long)a->getNX3();
    extents[3] = (long long)a->getNX4();
    return &a->getDataVector();
}

//! Installs a new array adopting values (whose size is the product of the extents).
void setArray(DataSet3D &ds, int array, std::vector<double> &values, const std::int32_t d[4])
{
    if (array == relaxationFactorArray) {
        ds.setRelaxationFactor(std::make_shared<RelaxationFactorArray3D>(values, d[0], d[1], d[2]));
        return;
    }
    SPtr<AverageValuesArray3D> a = std::make_shared<AverageValuesArray3D>(values, d[0], d[1], d[2], d[3]);
    switch (array) {
        case 0: ds.setAverageDensityArray(a); break;
        case 1: ds.setAverageVelocityArray(a); break;
        case 2: ds.setAverageFluktuationsArray(a); break;
        case 3: ds.setAverageTripleArray(a); break;
        case 4: ds.setShearStressValArray(a); break;
        default: break;
    }
}

std::int32_t to32(long long value, const std::string &what)
{
    if (value < 0 || value > INT_MAX) throw UbException(UB_EXARGS, what + " " + std::to_string(value) + " doesn't fit the file format");
    return static_cast<std::int32_t>(value);
}

//! Collective: the values of the processes that own blocks must agree; the others take them over.
//! Returns whether any process owns blocks.
bool agreeOnValues(std::vector<int> &values, bool hasBlocks, const std::string &what)
{
    const int count = static_cast<int>(values.size()) + 1;
    std::vector<int> mine(1, hasBlocks ? 1 : 0);
    mine.insert(mine.end(), values.begin(), values.end());
    std::vector<int> all(static_cast<size_t>(count) * worldSize());
    MPI_Allgather(mine.data(), count, MPI_INT, all.data(), count, MPI_INT, MPI_COMM_WORLD);
    int first = -1;
    for (int p = 0; p < worldSize(); p++) {
        const int *v = &all[static_cast<size_t>(p) * count];
        if (!v[0]) continue;
        if (first < 0) {
            first = p;
            values.assign(v + 1, v + count);
        } else if (!std::equal(v + 1, v + count, values.begin()))
            throw UbException(UB_EXARGS, "the blocks of process " + std::to_string(first) + " and process " +
                                             std::to_string(p) + " differ in their " + what);
    }
    return first >= 0;
}

bool isEmptyRecord(const BoundaryConditionRecord &r)
{
    static const BoundaryConditionRecord zero{};
    return std::memcmp(&r, &zero, offsetof(BoundaryConditionRecord, algorithmType) + 1) == 0;
}

void syncPath(const std::string &name)
{
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) throw UbException(UB_EXARGS, "couldn't open " + name + " for syncing");
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0) throw UbException(UB_EXARGS, "couldn't sync " + name);
}
} // namespace

MPIIOMigrationCoProcessor::MPIIOMigrationCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s,
                                                     const std::string &cpPath, SPtr<Communicator> communicator)
    : MPIIOCoProcessor(g, s, cpPath, communicator)
{
    {
        std::string tag = DirectoryLock::processTag();
        int length      = static_cast<int>(tag.size());
        MPI_Bcast(&length, 1, MPI_INT, 0, MPI_COMM_WORLD);
        tag.resize(static_cast<size_t>(length));
        MPI_Bcast(&tag[0], length, MPI_CHAR, 0, MPI_COMM_WORLD);
        jobTag = tag;
    }
    MPI_Aint lb, doubleExtent, intExtent, longExtent, floatExtent;
    MPI_Type_get_extent(MPI_DOUBLE, &lb, &doubleExtent);
    MPI_Type_get_extent(MPI_INT, &lb, &intExtent);
    MPI_Type_get_extent(MPI_LONG_LONG_INT, &lb, &longExtent);
    MPI_Type_get_extent(MPI_FLOAT, &lb, &floatExtent);
    MPI_Datatype tmp;

    MPI_Type_contiguous(7, MPI_INT, &dataSetParamType);
    MPI_Type_commit(&dataSetParamType);

    int blocksKernel[3]         = { 2, 2, 2 };
    MPI_Aint offsetsKernel[3]   = { 0, 2 * doubleExtent, 2 * doubleExtent + 2 * intExtent };
    MPI_Datatype typesKernel[3] = { MPI_DOUBLE, MPI_INT, MPI_CHAR };
    MPI_Type_create_struct(3, blocksKernel, offsetsKernel, typesKernel, &tmp);
    MPI_Type_create_resized(tmp, 0, sizeof(BlockKernelRecord), &dataSetType);
    MPI_Type_free(&tmp);
    MPI_Type_commit(&dataSetType);

    MPI_Type_contiguous(1, MPI_INT, &dataSetSmallType);
    MPI_Type_commit(&dataSetSmallType);

    MPI_Type_contiguous(4, MPI_INT, &boundCondParamType);
    MPI_Type_commit(&boundCondParamType);

    int blocksBC[3]         = { 5, 38, 1 };
    MPI_Aint offsetsBC[3]   = { 0, 5 * longExtent, 5 * longExtent + 38 * floatExtent };
    MPI_Datatype typesBC[3] = { MPI_LONG_LONG_INT, MPI_FLOAT, MPI_CHAR };
    MPI_Type_create_struct(3, blocksBC, offsetsBC, typesBC, &tmp);
    MPI_Type_create_resized(tmp, 0, sizeof(BoundaryConditionRecord), &boundCondType);
    MPI_Type_free(&tmp);
    MPI_Type_commit(&boundCondType);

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
    std::vector<SPtr<Block3D>> blocks;
    const int rank     = worldRank();
    const int minLevel = grid->getCoarsestInitializedLevel();
    const int maxLevel = grid->getFinestInitializedLevel();
    for (int level = minLevel; level >= 0 && level <= maxLevel; level++) grid->getBlocks(level, rank, blocks);
    return blocks;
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

    const int s                = static_cast<int>(step);
    const std::string stepDir  = getStepDirectory(s);
    const std::string tmpDir   = stepDir + ".tmp-" + jobTag;

    if (comm->isRoot()) removeLeftovers();
    try {
        clearAllFilesIn(tmpDir);
        grid->renumberBlockIDs();
        writeBlocksIn(tmpDir);
        writeDataSetIn(tmpDir);
        writeBoundaryCondsIn(tmpDir);
        writeChecksumsIn(tmpDir);
        commitDirectory(tmpDir, stepDir);
    } catch (...) {
        // every process fails together; what was written of this checkpoint goes
        if (comm->isRoot()) {
            std::error_code ec;
            std::filesystem::remove_all(tmpDir, ec);
        }
        throw;
    }
    writeCpTimeStep(s);

    if (comm->isRoot()) UBLOG(logINFO, "Save check point - end");
}

void MPIIOMigrationCoProcessor::removeLeftovers() const
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(path + "/mpi_io_cp", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t tmp  = name.find(".tmp");
        if (tmp == std::string::npos) continue;
        // "<name>.tmp" of an older job, or "<name>.tmp-<host>-<pid>"
        std::string owner = name.substr(tmp + 4);
        if (!owner.empty() && owner[0] == '-') owner.erase(0, 1);
        if (owner == jobTag) continue;
        const std::size_t dash = owner.rfind('-');
        if (!owner.empty() && dash != std::string::npos) {
            char *endOfPid = nullptr;
            const long pid = std::strtol(owner.c_str() + dash + 1, &endOfPid, 10);
            if (*endOfPid == '\0' && DirectoryLock::mayBeAlive(owner.substr(0, dash), pid)) continue;
        }
        std::error_code removeError;
        fs::remove_all(it->path(), removeError);
        UBLOG(logINFO, "removed the leftover " << it->path().string());
    }
}

void MPIIOMigrationCoProcessor::commitDirectory(const std::string &tmpDir, const std::string &stepDir)
{
    std::string error;
    if (comm->isRoot()) {
        MPIIOFile::runLocal(error, [&] {
            namespace fs = std::filesystem;
            syncPath(tmpDir);
            if (fs::exists(stepDir)) {
                // swap the complete new checkpoint with the old one in one step, then drop the old one
                if (::renameat2(AT_FDCWD, tmpDir.c_str(), AT_FDCWD, stepDir.c_str(), RENAME_EXCHANGE) != 0) {
                    const std::string oldDir = stepDir + ".old";
                    fs::remove_all(oldDir);
                    fs::rename(stepDir, oldDir);
                    std::error_code ec;
                    fs::rename(tmpDir, stepDir, ec);
                    if (ec) {
                        fs::rename(oldDir, stepDir);
                        throw fs::filesystem_error("couldn't rename", tmpDir, stepDir, ec);
                    }
                    fs::remove_all(oldDir);
                } else
                    fs::remove_all(tmpDir);
            } else
                fs::rename(tmpDir, stepDir);
            syncPath(UbSystem::getPathFromString(stepDir));
        });
        if (!error.empty()) error = "couldn't complete the checkpoint " + stepDir + ": " + error;
    }
    MPIIOFile::agree(error);
}

void MPIIOMigrationCoProcessor::writeCpTimeStep(int step)
{
    std::string error;
    if (comm->isRoot()) {
        MPIIOFile::runLocal(error, [&] {
            const std::string name = path + "/mpi_io_cp/cp.txt";
            const std::string tmp  = name + ".tmp-" + jobTag;
            std::error_code ec;
            std::filesystem::remove(tmp, ec); // a stale temporary file of an earlier failure
            {
                UbFileOutputASCII out(tmp, true, 15);
                out.writeInteger(step);
            }
            // the stream reports no write error: read the text back before it replaces the old file
            const std::string expected = std::to_string(step) + " ";
            char text[32]              = {};
            std::ifstream check(tmp, std::ios::binary);
            check.read(text, sizeof(text));
            if (check.gcount() != (std::streamsize)expected.size() || expected.compare(0, expected.size(), text, expected.size()) != 0)
                throw UbException(UB_EXARGS, "couldn't write file " + tmp);
            check.close();
            syncPath(tmp);
            std::filesystem::rename(tmp, name);
            syncPath(UbSystem::getPathFromString(name));
        });
    }
    MPIIOFile::agree(error);
}

int MPIIOMigrationCoProcessor::readCpTimeStep()
{
    const std::string name = path + "/mpi_io_cp/cp.txt";
    UbFileInputASCII in(name);
    if (!in.isOpen()) throw UbException(UB_EXARGS, "couldn't open file " + name);
    const int step = in.readInteger();
    if (!in.isOpen()) throw UbException(UB_EXARGS, "file " + name + " holds no step");
    return step;
}

void MPIIOMigrationCoProcessor::restart(int step)
{
    if (comm->isRoot()) {
        UBLOG(logINFO, "MPIIOMigrationCoProcessor restart step: " << step);
        UBLOG(logINFO, "Load check point - start");
    }

    verifyChecksumsIn(getStepDirectory(step));
    readBlocks(step);

    std::string error;
    MetisPartitioningGridVisitor metis(comm, MetisPartitioningGridVisitor::LevelBased, 25, MetisPartitioner::KWAY,
                                       false, 0);
    grid->accept(metis);

    readDataSet(step);
    readBoundaryConds(step);

    // the restored processors carry no algorithms: the visitor attaches them again
    MPIIOFile::runLocal(error, [&] {
        if (bcVisitor) {
            grid->accept(*bcVisitor);
            return;
        }
        for (const SPtr<Block3D> &block : collectOwnBlocks())
            for (const SPtr<BoundaryConditions> &bc : block->getKernel()->getBCProcessor()->getBCArray()->bcvector)
                if (bc && bc->getBcAlgorithmType() != BoundaryConditions::NO_ALGORITHM)
                    throw UbException(UB_EXARGS, "the restored boundary conditions need the boundary-conditions "
                                                 "visitor of the run (setBCVisitor)");
    });
    MPIIOFile::agree(error);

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
            const Block3D &block = *blocks[i];
            const std::string where = "block " + std::to_string(block.getGlobalID());
            SPtr<LBMKernel> kernel  = block.getKernel();
            if (!kernel || !kernel->getDataSet()) throw UbException(UB_EXARGS, where + " has no kernel or data set");
            const DataSet3D &ds = *kernel->getDataSet();
            SPtr<D3Q27EsoTwist3DSplittedVector> fd =
                std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(ds.getFdistributions());
            if (!fd || !fd->getLocalDistributions() || !fd->getNonLocalDistributions() || !fd->getZeroDistributions())
                throw UbException(UB_EXARGS, where + " has no D3Q27EsoTwist3DSplittedVector distributions");

            BlockKernelRecord &r = records[i];
            r.collFactor         = kernel->getCollisionFactor();
            r.deltaT             = kernel->getDeltaT();
            r.globalID           = block.getGlobalID();
            r.ghostLayerWidth    = kernel->getGhostLayerWidth();
            r.compressible       = kernel->getCompressible() ? 1 : 0;
            r.withForcing        = kernel->getWithForcing() ? 1 : 0;

            const auto &local    = *fd->getLocalDistributions();
            const auto &nonLocal = *fd->getNonLocalDistributions();
            const auto &zero     = *fd->getZeroDistributions();
            ArrayShapeRecord s[3];
            for (ArrayShapeRecord &rec : s) {
                rec.NX1 = to32((long long)fd->getNX1(), "node count");
                rec.NX2 = to32((long long)fd->getNX2(), "node count");
                rec.NX3 = to32((long long)fd->getNX3(), "node count");
            }
            const long long dims[3][4] = {
                { (long long)local.getNX1(), (long long)local.getNX2(), (long long)local.getNX3(), (long long)local.getNX4() },
                { (long long)nonLocal.getNX1(), (long long)nonLocal.getNX2(), (long long)nonLocal.getNX3(),
                  (long long)nonLocal.getNX4() },
                { (long long)zero.getNX1(), (long long)zero.getNX2(), (long long)zero.getNX3(), 1 }
            };
            for (int k = 0; k < 3; k++)
                for (int d = 0; d < 4; d++) s[k].nx[d] = to32(dims[k][d], "array extent");

            ArrayPresenceFlags f{};
            long long ext[4];
            for (int a = 0; a < 6; a++) f.isPresent[a] = arrayOf(ds, a, ext) ? 1 : 0;

            if (i == 0) {
                std::memcpy(shapes, s, sizeof(shapes));
                flags = f;
            } else if (std::memcmp(shapes, s, sizeof(shapes)) != 0)
                throw UbException(UB_EXARGS, where + " has distributions of other dimensions than block " +
                                                 std::to_string(records[0].globalID));
            else if (std::memcmp(&flags, &f, sizeof(flags)) != 0)
                throw UbException(UB_EXARGS, where + " holds other data-set arrays than block " +
                                                 std::to_string(records[0].globalID));

            values.insert(values.end(), local.getDataVector().begin(), local.getDataVector().end());
            values.insert(values.end(), nonLocal.getDataVector().begin(), nonLocal.getDataVector().end());
            values.insert(values.end(), zero.getDataVector().begin(), zero.getDataVector().end());
        }
    });
    MPIIOFile::agree(error);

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
        if (writesHeader)
            for (int k = 0; k < 3; k++) file.writeAt(28 * k, &shapes[k], 1, dataSetParamType);
        const MPI_Offset slot = 32 + 8 * (MPI_Offset)n;
        for (size_t i = 0; i < blocks.size(); i++) {
            const MPI_Offset offset = 84 + (MPI_Offset)records[i].globalID * slot;
            if (records[i].globalID < 0) file.fail("block without global ID");
            file.writeAt(offset, &records[i], 1, dataSetType);
            file.writeAt(offset + 32, values.data() + i * (size_t)n, 1, dataSetDoubleType);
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

    MPIIOFile::agree(lbmKernel ? "" : "lbmKernel does not exist!");

    const std::vector<SPtr<Block3D>> blocks = collectOwnBlocks();
    std::vector<BlockKernelRecord> records(blocks.size());
    std::vector<double> values;
    ArrayShapeRecord shapes[3] = {};
    int n                      = 0;
    {
        MPIIOFile file(dir + "/cpDataSet.bin", MPI_MODE_RDONLY);
        const MPI_Offset fileSize = file.getSize();
        for (int k = 0; k < 3; k++) file.readAt(28 * k, &shapes[k], 1, dataSetParamType);

        long long n64 = 0;
        for (const ArrayShapeRecord &s : shapes) {
            bool valid = s.NX1 == shapes[0].NX1 && s.NX2 == shapes[0].NX2 && s.NX3 == shapes[0].NX3 && s.NX1 >= 0 &&
                         s.NX2 >= 0 && s.NX3 >= 0;
            long long product = 1;
            for (int d = 0; d < 4; d++) {
                valid   = valid && s.nx[d] >= 0;
                product = valid ? product * s.nx[d] : 0;
                if (product > INT_MAX) valid = false;
            }
            n64 += product;
            if (!valid || n64 > INT_MAX / 8) {
                file.fail("file " + file.getFileName() + " holds no valid distribution dimensions");
                break;
            }
        }
        if (!file.failed()) {
            n = static_cast<int>(n64);
            std::string error;
            MPIIOFile::runLocal(error, [&] { values.assign(blocks.size() * (size_t)n, 0.0); });
            if (!error.empty()) file.fail(error);
        }

        ContiguousType doubles(dataSetDoubleType, n, MPI_DOUBLE);
        const MPI_Offset slot = 32 + 8 * (MPI_Offset)n;
        for (size_t i = 0; i < blocks.size() && !file.failed(); i++) {
            const int id            = blocks[i]->getGlobalID();
            const MPI_Offset offset = 84 + (MPI_Offset)id * slot;
            if (id < 0 || offset + slot > fileSize) {
                file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) +
                          " bytes holds no slot for block " + std::to_string(id) + " (truncated?)");
                break;
            }
            file.readAt(offset, &records[i], 1, dataSetType);
            file.readAt(offset + 32, values.data() + i * (size_t)n, 1, dataSetDoubleType);
            if (!file.failed() && records[i].globalID != id)
                file.fail("the slot of block " + std::to_string(id) + " in file " + file.getFileName() +
                          " holds block " + std::to_string(records[i].globalID));
        }
        file.close();
    }

    if (comm->isRoot()) UBLOG(logINFO, "MPIIOMigrationCoProcessor::readDataSet time: " << MPI_Wtime() - start << " s");
    logPhase("MPIIOMigrationCoProcessor::readDataSet start of restore of data, rank = ");

    std::vector<SPtr<LBMKernel>> kernels(blocks.size());
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        const UbTupleInt3 blockNX = grid->getBlockNX();
        size_t pos                = 0;
        for (size_t i = 0; i < blocks.size(); i++) {
            const BlockKernelRecord &r = records[i];
            SPtr<Block3D> block        = grid->getBlock(r.globalID);
            if (block != blocks[i]) throw UbException(UB_EXARGS, "block " + std::to_string(r.globalID) + " is not in the grid");

            SPtr<D3Q27EsoTwist3DSplittedVector> fd = std::make_shared<D3Q27EsoTwist3DSplittedVector>();
            std::vector<double> part[3];
            for (int k = 0; k < 3; k++) {
                const size_t count =
                    (size_t)shapes[k].nx[0] * shapes[k].nx[1] * shapes[k].nx[2] * shapes[k].nx[3];
                part[k].assign(values.begin() + pos, values.begin() + pos + count);
                pos += count;
            }
            fd->setLocalDistributions(std::make_shared<CbArray4D<LBMReal, IndexerX4X3X2X1>>(
                part[0], shapes[0].nx[0], shapes[0].nx[1], shapes[0].nx[2], shapes[0].nx[3]));
            fd->setNonLocalDistributions(std::make_shared<CbArray4D<LBMReal, IndexerX4X3X2X1>>(
                part[1], shapes[1].nx[0], shapes[1].nx[1], shapes[1].nx[2], shapes[1].nx[3]));
            fd->setZeroDistributions(std::make_shared<CbArray3D<LBMReal, IndexerX3X2X1>>(
                part[2], shapes[2].nx[0], shapes[2].nx[1], shapes[2].nx[2]));
            fd->setNX1(shapes[0].NX1);
            fd->setNX2(shapes[0].NX2);
            fd->setNX3(shapes[0].NX3);

            // the prototype made for this block, as the kernel visitor does
            lbmKernel->setNX({ { val<1>(blockNX), val<2>(blockNX), val<3>(blockNX) } });
            lbmKernel->setIndex(block->getX1(), block->getX2(), block->getX3());
            lbmKernel->setBlock(block);
            SPtr<LBMKernel> kernel = lbmKernel->clone();

            SPtr<D3Q27EsoTwist3DSplittedVector> fresh =
                std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(kernel->getDataSet()->getFdistributions());
            if (!fresh || fresh->getNX1() != fd->getNX1() || fresh->getNX2() != fd->getNX2() ||
                fresh->getNX3() != fd->getNX3() ||
                fresh->getLocalDistributions()->getDataVector().size() != fd->getLocalDistributions()->getDataVector().size() ||
                fresh->getNonLocalDistributions()->getDataVector().size() !=
                    fd->getNonLocalDistributions()->getDataVector().size() ||
                fresh->getZeroDistributions()->getDataVector().size() != fd->getZeroDistributions()->getDataVector().size())
                throw UbException(UB_EXARGS, "the stored distributions of " + std::to_string(shapes[0].NX1) + "x" +
                                                 std::to_string(shapes[0].NX2) + "x" + std::to_string(shapes[0].NX3) +
                                                 " nodes don't fit block " + std::to_string(r.globalID));

            kernel->setGhostLayerWidth(r.ghostLayerWidth);
            kernel->setCollisionFactor(r.collFactor);
            kernel->setDeltaT(r.deltaT);
            kernel->setCompressible(r.compressible != 0);
            kernel->setWithForcing(r.withForcing != 0);

            SPtr<DataSet3D> dataSet = std::make_shared<DataSet3D>();
            dataSet->setFdistributions(fd);
            kernel->setDataSet(dataSet);
            kernels[i] = kernel;
        }
    });
    MPIIOFile::agree(error);
    for (size_t i = 0; i < blocks.size(); i++) blocks[i]->setKernel(kernels[i]);
    std::vector<BlockKernelRecord>().swap(records);
    std::vector<double>().swap(values);

    logPhase("MPIIOMigrationCoProcessor::readDataSet end of restore of data, rank = ");

    ArrayPresenceFlags flags{};
    {
        MPIIOFile file(dir + "/cpArrays.bin", MPI_MODE_RDONLY);
        const MPI_Offset fileSize = file.getSize();
        if (fileSize != 6) file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) + " bytes holds no array flags");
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
            const std::string where = "block " + std::to_string(blocks[i]->getGlobalID());
            SPtr<LBMKernel> kernel  = blocks[i]->getKernel();
            if (!kernel || !kernel->getDataSet()) throw UbException(UB_EXARGS, where + " has no kernel or data set");
            long long ext[4];
            const std::vector<double> *v = arrayOf(*kernel->getDataSet(), array, ext);
            if (!v) throw UbException(UB_EXARGS, where + " has no " + kind.name + " array");
            for (int d = 0; d < 4; d++) {
                if (i == 0)
                    extents[d] = to32(ext[d], "array extent");
                else if (ext[d] != extents[d])
                    throw UbException(UB_EXARGS, where + " has a " + kind.name + " array of other extents than block " +
                                                     std::to_string(ids[0]));
            }
            ids.push_back(blocks[i]->getGlobalID());
            values.insert(values.end(), v->begin(), v->end());
        }
    });
    MPIIOFile::agree(error);
    const bool anyBlocks    = agreeOnValues(extents, !blocks.empty(), std::string(kind.name) + " array extents");
    const bool writesHeader = !blocks.empty() || (!anyBlocks && comm->isRoot());

    const long long n64 = (long long)extents[0] * extents[1] * extents[2] * extents[3];
    if (n64 > INT_MAX / 8) throw UbException(UB_EXARGS, std::string("too many values per block in the ") + kind.name + " array");
    const int n = static_cast<int>(n64);

    ContiguousType doubles(dataSetDoubleType, n, MPI_DOUBLE);
    logPhase(title + " start MPI IO rank = ");
    const double start = MPI_Wtime();

    MPIIOFile file(dir + kind.file, MPI_MODE_CREATE | MPI_MODE_WRONLY);
    ArrayShapeRecord header{ 0, 0, 0, { extents[0], extents[1], extents[2], extents[3] } };
    if (writesHeader) file.writeAt(0, &header, 1, dataSetParamType);
    const MPI_Offset stride = 8 * (MPI_Offset)n + 4;
    for (size_t j = 0; j < ids.size(); j++) {
        file.writeAt(28 + ids[j] * stride, &ids[j], 1, dataSetSmallType);
        file.writeAt(32 + ids[j] * stride, values.data() + j * (size_t)n, 1, dataSetDoubleType);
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
        const MPI_Offset stride = 8 * (MPI_Offset)n + 4;
        for (size_t i = 0; i < blocks.size() && !file.failed(); i++) {
            const int id = blocks[i]->getGlobalID();
            if (id < 0 || 28 + (id + 1) * stride > fileSize) {
                file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) +
                          " bytes holds no slot for block " + std::to_string(id) + " (truncated?)");
                break;
            }
            file.readAt(28 + id * stride, &ids[i], 1, dataSetSmallType);
            file.readAt(32 + id * stride, values.data() + i * (size_t)n, 1, dataSetDoubleType);
            if (!file.failed() && ids[i] != id)
                file.fail("the slot of block " + std::to_string(id) + " in file " + file.getFileName() +
                          " holds block " + std::to_string(ids[i]));
        }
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
    MPIIOFile::agree(error);

    logPhase(title + " end of restore of data, rank = ");
}

//////////////////////////////////////////////////////////////////////////
// boundary conditions

void MPIIOMigrationCoProcessor::writeBoundaryConds(int step) { writeBoundaryCondsIn(getStepDirectory(step)); }

void MPIIOMigrationCoProcessor::readBoundaryConds(int step) { readBoundaryCondsIn(getStepDirectory(step)); }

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
            const int id            = blocks[i]->getGlobalID();
            const std::string where = "block " + std::to_string(id);
            if (id < 0 || id >= blocksCount)
                throw UbException(UB_EXARGS, where + ": global ID outside 0.." + std::to_string(blocksCount - 1));
            SPtr<LBMKernel> kernel = blocks[i]->getKernel();
            if (!kernel || !kernel->getBCProcessor() || !kernel->getBCProcessor()->getBCArray())
                throw UbException(UB_EXARGS, where + " has no boundary-condition array");
            const BCArray3D &bcArray = *kernel->getBCProcessor()->getBCArray();

            const int dims[4] = { to32((long long)bcArray.getNX1(), "node count"),
                                  to32((long long)bcArray.getNX2(), "node count"),
                                  to32((long long)bcArray.getNX3(), "node count"),
                                  to32((long long)bcArray.bcindexmatrix.getDataVector().size(), "node count") };
            if (i == 0)
                shape.assign(dims, dims + 4);
            else if (!std::equal(dims, dims + 4, shape.begin()))
                throw UbException(UB_EXARGS, where + " has a node-code matrix of other size than block " +
                                                 std::to_string(headers[0].globalID));

            for (const SPtr<BoundaryConditions> &bc : bcArray.bcvector) {
                BoundaryConditionRecord r{};
                if (bc) {
                    r.noslipBoundaryFlags    = bc->noSlipFlags;
                    r.slipBoundaryFlags      = bc->slipFlags;
                    r.velocityBoundaryFlags  = bc->velocityFlags;
                    r.densityBoundaryFlags   = bc->densityFlags;
                    r.wallModelBoundaryFlags = bc->extraFlags;
                    r.values[0]              = bc->boundaryVelocityX1;
                    r.values[1]              = bc->boundaryVelocityX2;
                    r.values[2]              = bc->boundaryVelocityX3;
                    r.values[3]              = bc->boundaryDensity;
                    for (int e = 0; e < 5; e++) r.values[4 + e] = bc->extraValues[e];
                    r.values[9]  = bc->normalX1;
                    r.values[10] = bc->normalX2;
                    r.values[11] = bc->normalX3;
                    for (int d = 0; d < 26; d++) r.q[d] = bc->q[d];
                    r.algorithmType = bc->algorithmType;
                }
                records[i].push_back(r);
            }
            codes[i]      = bcArray.bcindexmatrix.getDataVector();
            containers[i] = bcArray.indexContainer;
            headers[i]    = BlockBCHeader{ id, to32((long long)records[i].size(), "entry count"),
                                        to32((long long)containers[i].size(), "container length") };
            total += 12 + 200 * (long long)headers[i].boundCondCount + 4 * (long long)shape[3] +
                     4 * (long long)headers[i].indexContainerCount;
        }
    });
    MPIIOFile::agree(error);
    const bool anyBlocks    = agreeOnValues(shape, !blocks.empty(), "node-code matrix size");
    const bool writesHeader = !blocks.empty() || (!anyBlocks && comm->isRoot());
    boundCondParamStr       = BCMatrixShape{ { shape[0], shape[1], shape[2] }, shape[3] };

    ContiguousType ints(bcindexmatrixType, shape[3], MPI_INT);
    logPhase("MPIIOMigrationCoProcessor::writeBoundaryConds start MPI IO rank = ");
    const double start = MPI_Wtime();

    MPIIOFile file(dir + "/cpBC.bin", MPI_MODE_CREATE | MPI_MODE_WRONLY);

    // the data of the ranks follow each other: each rank learns its start from the previous one
    long long offset = 16 + 8 * (long long)blocksCount;
    if (size > 1) {
        if (rank > 0) MPI_Recv(&offset, 1, MPI_LONG_LONG, rank - 1, 5, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        if (rank < size - 1) {
            long long next = offset + total;
            MPI_Send(&next, 1, MPI_LONG_LONG, rank + 1, 5, MPI_COMM_WORLD);
        }
    }

    if (writesHeader) file.writeAt(0, &boundCondParamStr, 1, boundCondParamType);
    const MPI_Offset M = shape[3];
    for (size_t i = 0; i < blocks.size(); i++) {
        const MPI_Offset c = headers[i].boundCondCount;
        const MPI_Offset k = headers[i].indexContainerCount;
        file.writeAt(16 + 8 * (MPI_Offset)headers[i].globalID, &offset, 1, MPI_LONG_LONG);
        file.writeAt(offset, &headers[i], 1, boundCondTypeAdd);
        if (c > 0) file.writeAt(offset + 12, records[i].data(), (int)c, boundCondType);
        if (!codes[i].empty()) file.writeAt(offset + 12 + 200 * c, codes[i].data(), 1, bcindexmatrixType);
        if (k > 0) file.writeAt(offset + 12 + 200 * c + 4 * M, containers[i].data(), (int)k, MPI_INT);
        offset += 12 + 200 * c + 4 * M + 4 * k;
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

    MPIIOFile::agree(bcProcessor ? "" : "bcProcessor does not exist!");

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
    const MPI_Offset dataStart = 16 + 8 * (MPI_Offset)blocksCount;
    boundCondParamStr          = BCMatrixShape{};
    file.readAt(0, &boundCondParamStr, 1, boundCondParamType);
    const BCMatrixShape &shape = boundCondParamStr;
    const long long M          = shape.bcindexmatrixCount;
    if (!file.failed() && (shape.bcindexmatrixSize[0] < 0 || shape.bcindexmatrixSize[1] < 0 ||
                           shape.bcindexmatrixSize[2] < 0 ||
                           M != (long long)shape.bcindexmatrixSize[0] * shape.bcindexmatrixSize[1] *
                                    shape.bcindexmatrixSize[2] ||
                           M > INT_MAX / 4 || fileSize < dataStart))
        file.fail("file " + file.getFileName() + " holds no valid node-code matrix size or offset table");

    ContiguousType ints(bcindexmatrixType, file.failed() ? 0 : (int)M, MPI_INT);
    for (size_t i = 0; i < blocks.size() && !file.failed(); i++) {
        const int id = blocks[i]->getGlobalID();
        long long o  = 0;
        if (id < 0 || id >= blocksCount) {
            file.fail("block " + std::to_string(id) + " has no entry in the offset table of " + file.getFileName());
            break;
        }
        file.readAt(16 + 8 * (MPI_Offset)id, &o, 1, MPI_LONG_LONG);
        if (!file.failed() && (o < dataStart || o + 12 > fileSize)) {
            file.fail("file " + file.getFileName() + " holds no data for block " + std::to_string(id) + " (truncated?)");
            break;
        }
        BlockBCHeader &h = headers[i];
        file.readAt(o, &h, 1, boundCondTypeAdd);
        if (file.failed()) break;
        if (h.globalID != id || h.boundCondCount < 0 || h.indexContainerCount < 0 ||
            o + 12 + 200 * (long long)h.boundCondCount + 4 * M + 4 * (long long)h.indexContainerCount > fileSize) {
            file.fail("the data of block " + std::to_string(id) + " in file " + file.getFileName() +
                      (h.globalID != id ? " belong to block " + std::to_string(h.globalID) : std::string(" are truncated")));
            break;
        }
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
        if (c > 0) file.readAt(o + 12, records[i].data(), (int)c, boundCondType);
        if (M > 0) file.readAt(o + 12 + 200 * c, codes[i].data(), 1, bcindexmatrixType);
        if (h.indexContainerCount > 0)
            file.readAt(o + 12 + 200 * c + 4 * M, containers[i].data(), h.indexContainerCount, MPI_INT);
    }
    file.close();

    std::vector<SPtr<BCProcessor>> processors(blocks.size());
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        for (size_t i = 0; i < blocks.size(); i++) {
            const int id                 = headers[i].globalID;
            const std::string where      = "block " + std::to_string(id);
            SPtr<Block3D> block          = grid->getBlock(id);
            SPtr<LBMKernel> kernel       = block ? block->getKernel() : SPtr<LBMKernel>();
            if (!kernel) throw UbException(UB_EXARGS, where + " has no kernel");

            SPtr<BCArray3D> bcArray = std::make_shared<BCArray3D>();
            for (const BoundaryConditionRecord &r : records[i]) {
                if (isEmptyRecord(r)) {
                    bcArray->bcvector.push_back(SPtr<BoundaryConditions>());
                    continue;
                }
                SPtr<BoundaryConditions> bc = std::make_shared<BoundaryConditions>();
                bc->noSlipFlags             = r.noslipBoundaryFlags;
                bc->slipFlags               = r.slipBoundaryFlags;
                bc->velocityFlags           = r.velocityBoundaryFlags;
                bc->densityFlags            = r.densityBoundaryFlags;
                bc->extraFlags              = r.wallModelBoundaryFlags;
                bc->boundaryVelocityX1      = r.values[0];
                bc->boundaryVelocityX2      = r.values[1];
                bc->boundaryVelocityX3      = r.values[2];
                bc->boundaryDensity         = r.values[3];
                for (int e = 0; e < 5; e++) bc->extraValues[e] = r.values[4 + e];
                bc->normalX1 = r.values[9];
                bc->normalX2 = r.values[10];
                bc->normalX3 = r.values[11];
                for (int d = 0; d < 26; d++) bc->q[d] = r.q[d];
                bc->algorithmType = r.algorithmType;
                bcArray->bcvector.push_back(bc);
            }
            const int entries = headers[i].boundCondCount;
            for (int code : codes[i])
                if (code < BCArray3D::UNDEFINED || code >= entries)
                    throw UbException(UB_EXARGS, where + " holds the node code " + std::to_string(code) + " with " +
                                                     std::to_string(entries) + " entries");
            bcArray->bcindexmatrix = CbArray3D<int, IndexerX3X2X1>(codes[i], shape.bcindexmatrixSize[0],
                                                                   shape.bcindexmatrixSize[1], shape.bcindexmatrixSize[2]);
            bcArray->indexContainer = containers[i];

            SPtr<BCProcessor> processor = bcProcessor->clone(kernel);
            SPtr<BCArray3D> initial     = processor->getBCArray();
            if (initial && (initial->getNX1() != bcArray->getNX1() || initial->getNX2() != bcArray->getNX2() ||
                            initial->getNX3() != bcArray->getNX3()))
                throw UbException(UB_EXARGS, "the stored node codes of " + std::to_string(shape.bcindexmatrixSize[0]) +
                                                 "x" + std::to_string(shape.bcindexmatrixSize[1]) + "x" +
                                                 std::to_string(shape.bcindexmatrixSize[2]) + " nodes don't fit " + where);
            processor->setBCArray(bcArray);
            processors[i] = processor;
        }
    });
    MPIIOFile::agree(error);
    for (size_t i = 0; i < blocks.size(); i++) blocks[i]->getKernel()->setBCProcessor(processors[i]);

    logPhase("MPIIOMigrationCoProcessor::readBoundaryConds end of restore of data, rank = ");
}
