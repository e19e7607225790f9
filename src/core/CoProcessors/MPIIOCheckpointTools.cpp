#include "CoProcessors/MPIIOCheckpointTools.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "CoProcessors/MPIIOFile.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileOutputASCII.h"
#include "basics/utilities/UbSystem.h"

namespace MPIIOCheckpoint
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

std::vector<SPtr<Block3D>> collectOwnBlocks(const Grid3D &grid)
{
    std::vector<SPtr<Block3D>> blocks;
    const int rank     = worldRank();
    const int minLevel = grid.getCoarsestInitializedLevel();
    const int maxLevel = grid.getFinestInitializedLevel();
    for (int level = minLevel; level >= 0 && level <= maxLevel; level++) grid.getBlocks(level, rank, blocks);
    return blocks;
}

ContiguousType::ContiguousType(MPI_Datatype &member, int count, MPI_Datatype base) : type(member)
{
    MPI_Type_contiguous(count, base, &type);
    MPI_Type_commit(&type);
}

ContiguousType::~ContiguousType()
{
    MPI_Type_free(&type);
    type = MPI_DATATYPE_NULL;
}

const ArrayKind arrayKinds[6] = {
    { "/cpAverageDensityArray.bin", "writeAverageDensityArray", "readAverageDensityArray", "average density" },
    { "/cpAverageVelocityArray.bin", "writeAverageVelocityArray", "readAverageVelocityArray", "average velocity" },
    { "/cpAverageFluktuationsArray.bin", "writeAverageFluktuationsArray", "readAverageFluktuationsArray",
      "average fluctuations" },
    { "/cpAverageTripleArray.bin", "writeAverageTripleArray", "readAverageTripleArray", "average triple correlations" },
    { "/cpShearStressValArray.bin", "writeShearStressValArray", "readShearStressValArray", "shear stress values" },
    { "/cpRelaxationFactor.bin", "writeRelaxationFactor", "readRelaxationFactor", "relaxation factor" },
};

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

BoundaryConditionRecord toRecord(const BoundaryConditions *bc)
{
    BoundaryConditionRecord r{};
    if (!bc) return r;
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
    return r;
}

SPtr<BoundaryConditions> fromRecord(const BoundaryConditionRecord &r)
{
    if (isEmptyRecord(r)) return SPtr<BoundaryConditions>();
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
    return bc;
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

void commitDirectory(bool isRoot, const std::string &tmpDir, const std::string &stepDir)
{
    std::string error;
    if (isRoot) {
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

void writeStepFile(bool isRoot, const std::string &cpDir, int step)
{
    std::string error;
    if (isRoot) {
        MPIIOFile::runLocal(error, [&] {
            const std::string name = cpDir + "/cp.txt";
            const std::string tmp  = name + ".tmp";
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

int readStepFile(const std::string &cpDir)
{
    const std::string name = cpDir + "/cp.txt";
    UbFileInputASCII in(name);
    if (!in.isOpen()) throw UbException(UB_EXARGS, "couldn't open file " + name);
    const int step = in.readInteger();
    if (!in.isOpen()) throw UbException(UB_EXARGS, "file " + name + " holds no step");
    return step;
}

void reattachAlgorithms(SPtr<Grid3D> grid, SPtr<BoundaryConditionsBlockVisitor> visitor)
{
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        if (visitor) {
            grid->accept(*visitor);
            return;
        }
        for (const SPtr<Block3D> &block : collectOwnBlocks(*grid))
            for (const SPtr<BoundaryConditions> &bc : block->getKernel()->getBCProcessor()->getBCArray()->bcvector)
                if (bc && bc->getBcAlgorithmType() != BoundaryConditions::NO_ALGORITHM)
                    throw UbException(UB_EXARGS, "the restored boundary conditions need the boundary-conditions "
                                                 "visitor of the run (setBCVisitor)");
    });
    MPIIOFile::agree(error);
}
} // namespace MPIIOCheckpoint
