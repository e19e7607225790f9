/*
 * Builds small grids whose contents follow from the block IDs, and gives the checkpoint tests the
 * means to read, compare and deliberately damage what is written. A test makes the grid, sets the
 * ranks of its blocks and only then calls fillState, which gives kernels to the blocks of the
 * calling process alone. Because the values are computed from ID, array and index, a restored
 * block can be checked against a freshly filled one without keeping the original. The file
 * functions work on whole files in memory, and FileSizeLimit makes writes fail for as long as it
 * lives.
 */
#pragma once

#include <mpi.h>
#include <sys/resource.h>
#include <zlib.h>

#include <csignal>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "CoProcessors/MPIIOCheckpointTools.h"
#include "CoProcessors/MPIIOMigrationCoProcessor.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "Parallel/MPICommunicator.h"
#include "basics/utilities/UbScheduler.h"
#include "numerics/geometry3d/CoordinateTransformation3D.h"

inline int worldRank()
{
    int r = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &r);
    return r;
}

inline int worldSize()
{
    int s = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &s);
    return s;
}

//! A fresh directory of this test and process count, below the working directory.
inline std::string freshDir(const std::string &name)
{
    // The process count in the path keeps runs of the same test on different counts from deleting
    // each other's files.
    const std::string dir = "checkpoints_np" + std::to_string(worldSize()) + "/" + name;
    if (worldRank() == 0) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    // Collective, so every process has to call freshDir; none goes on before the root has emptied
    // and created the directory.
    MPI_Barrier(MPI_COMM_WORLD);
    return dir;
}

// A file that can't be opened gives an empty vector, just as an empty file does, so callers that
// need the file check for empty() first.
inline std::vector<std::uint8_t> readFile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a T at a byte offset. It copies with memcpy because the offset need not be aligned for T.
// A read past the end yields T{}, which can't be told from a stored zero, so check the size where
// that matters.
template <class T>
T at(const std::vector<std::uint8_t> &bytes, size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// A range that runs past the end counts as not zero, so a truncated file fails the check; a range
// of length 0 within the bytes passes.
inline bool allZero(const std::vector<std::uint8_t> &bytes, size_t from, size_t count)
{
    if (from + count > bytes.size()) return false;
    for (size_t i = from; i < from + count; i++)
        if (bytes[i] != 0) return false;
    return true;
}

//! Grid of blocks at (i, 0, 0) of level 0 with the given global IDs, 2x2x2 nodes per block and
//! a rotated transformation (non-trivial derived coefficients).
inline SPtr<Grid3D> makeGrid(const std::vector<int> &ids)
{
    SPtr<Grid3D> grid = std::make_shared<Grid3D>(MPICommunicator::getInstance());
    grid->setCoordinateTransformator(
        std::make_shared<CoordinateTransformation3D>(0.5, -1.0, 2.0, 2.0, 2.0, 2.0, 10.0, 20.0, 30.0));
    grid->setDeltaX(0.25);
    grid->setBlockNX(2, 2, 2);
    // The position comes from the index and the ID from the list: with ids = { 9, 8, 7 } the block
    // at x1 = 0 has ID 9 and the one at x1 = 2 has ID 7. The order of positions and that of IDs
    // can thus be made to differ.
    grid->setNX1((int)ids.size());
    grid->setNX2(1);
    grid->setNX3(1);
    grid->setPeriodicX2(true);
    for (size_t i = 0; i < ids.size(); i++) {
        SPtr<Block3D> block = std::make_shared<Block3D>((int)i, 0, 0, 0);
        block->setGlobalID(ids[i]);
        grid->addBlock(block);
    }
    return grid;
}

// Spreads the blocks by ID, not by position: with 3 processes, IDs 0, 3 and 6 go to rank 0 and ID
// 4 to rank 1. Each process sets the ranks in its own copy of the grid, so all have to pass the
// same count.
inline void assignRanks(SPtr<Grid3D> grid, int processes)
{
    std::vector<SPtr<Block3D>> blocks;
    grid->getBlocks(0, blocks);
    for (const auto &b : blocks) b->setRank(b->getGlobalID() % processes);
}

inline SPtr<LBMKernel> prototypeKernel()
{
    SPtr<LBMKernel> kernel = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
    kernel->setBCProcessor(std::make_shared<BCProcessor>());
    // Has to match the block size set in makeGrid.
    kernel->setNX({ { 2, 2, 2 } });
    return kernel;
}

// Example: distValue(3, 1, 4) = 3000 + 100 + 2 = 3102 and arrayValue(3, 2, 4) = -3000 - 20 - 1 =
// -3021. The results are multiples of 0.5 and 0.25, which a double holds exactly, so tests can
// compare with ==.
inline double distValue(int id, int array, size_t j) { return 1000.0 * id + 100.0 * array + 0.5 * (double)j; }
inline double arrayValue(int id, int array, size_t j) { return -1000.0 * id - 10.0 * array - 0.25 * (double)j; }

// Single bits, to be combined with |: AvDensity | Relaxation is 33 and asks for these two arrays
// only.
enum ArrayFlag { AvDensity = 1, AvVelocity = 2, AvFluct = 4, AvTriple = 8, ShearStress = 16, Relaxation = 32 };

//! Gives the own blocks kernels with distinct parameters and values, the arrays of flags and
//! some boundary conditions with an empty slot.
inline void fillState(SPtr<Grid3D> grid, int flags)
{
    SPtr<LBMKernel> proto = prototypeKernel();
    std::vector<SPtr<Block3D>> blocks;
    // Only blocks whose rank is that of this process are filled, so the ranks have to be set
    // before; the others stay without a kernel.
    grid->getBlocks(0, worldRank(), blocks);
    for (const auto &b : blocks) {
        const int id = b->getGlobalID();
        proto->setBlock(b);
        SPtr<LBMKernel> k = proto->clone();
        // The parameters differ from block to block so that swapped blocks are noticed. ID 4 gets
        // 1.04, 4.5, ghost layer width 1, compressible and with forcing; ID 3 gets 1.03, 3.5,
        // width 2 and neither of the two.
        k->setCollisionFactor(1.0 + 0.01 * id);
        k->setDeltaT(0.5 + id);
        k->setGhostLayerWidth(1 + id % 2);
        k->setCompressible(id % 2 == 0);
        k->setWithForcing(id % 3 == 1);
        auto fd = std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(k->getDataSet()->getFdistributions());
        // The order here fixes the array number in distValue: 0 for the local, 1 for the non-local
        // and 2 for the zero distributions.
        MbPoolVector<double> *parts[3] = { &fd->getLocalDistributions()->getDataVector(),
                                           &fd->getNonLocalDistributions()->getDataVector(),
                                           &fd->getZeroDistributions()->getDataVector() };
        for (int a = 0; a < 3; a++)
            for (size_t j = 0; j < parts[a]->size(); j++) (*parts[a])[j] = distValue(id, a, j);

        DataSet3D &ds = *k->getDataSet();
        // The first extent grows with a, so the five arrays differ in shape as well: a = 0 has 2 *
        // 3 * 1 * 2 = 12 values, a = 4 has 36. Index 35 adds 8.75 at most, less than the 10
        // between two arrays, so values of different arrays don't coincide.
        auto array4   = [&](int a) {
            auto arr = std::make_shared<AverageValuesArray3D>(2 + a, 3, 1, 2);
            for (size_t j = 0; j < arr->getDataVector().size(); j++) arr->getDataVector()[j] = arrayValue(id, a, j);
            return arr;
        };
        if (flags & AvDensity) ds.setAverageDensityArray(array4(0));
        if (flags & AvVelocity) ds.setAverageVelocityArray(array4(1));
        if (flags & AvFluct) ds.setAverageFluktuationsArray(array4(2));
        if (flags & AvTriple) ds.setAverageTripleArray(array4(3));
        if (flags & ShearStress) ds.setShearStressValArray(array4(4));
        if (flags & Relaxation) {
            auto arr = std::make_shared<RelaxationFactorArray3D>(4, 3, 2);
            // Number 5 continues the numbering after the arrays 0 to 4 above.
            for (size_t j = 0; j < arr->getDataVector().size(); j++) arr->getDataVector()[j] = arrayValue(id, 5, j);
            ds.setRelaxationFactor(arr);
        }

        SPtr<BCArray3D> bcArray = k->getBCProcessor()->getBCArray();
        bcArray->setSolid(0, 0, 0);
        // Puts conditions at x1 = 1, 2 and 3, with fields that depend on n, on the ID or on both:
        // for ID 2 and n = 1 the distance in direction 1 is 0.5 + 2 = 2.5.
        for (int n = 0; n < 3; n++) {
            SPtr<BoundaryConditions> bc = std::make_shared<BoundaryConditions>();
            bc->setNoSlipBoundaryFlag(n);
            bc->setVelocityBoundaryFlag(n + 1, 1);
            bc->setQ(0.25f * (n + 1) + id, n);
            bc->setBoundaryVelocityX1(0.01f * id);
            bc->setBoundaryDensity(1.5f + n);
            bc->setExtraValue(2, 7.0f);
            bc->setNormal(0.f, 1.f, -1.f);
            bc->setBcAlgorithmType((unsigned char)(n + id));
            bcArray->setBC(1 + n, 1, 1, bc);
        }
        bcArray->deleteBC(2, 1, 1); // empty slot between two entries, one index in the container
        b->setKernel(k);
    }
}

inline SPtr<MPIIOMigrationCoProcessor> makeCoProcessor(SPtr<Grid3D> grid, const std::string &dir)
{
    return std::make_shared<MPIIOMigrationCoProcessor>(grid, std::make_shared<UbScheduler>(10.0, 10.0), dir,
                                                       MPICommunicator::getInstance());
}

// stepDir("a", 10) is "a/mpi_io_cp/mpi_io_cp_10".
inline std::string stepDir(const std::string &dir, int step)
{
    return dir + "/mpi_io_cp/mpi_io_cp_" + std::to_string(step);
}

//! node codes, records (as stored) and free slots of a block's boundary conditions
inline std::string bcSignature(const BCArray3D &a)
{
    std::string s;
    auto add             = [&s](const void *p, size_t n) { s.append(static_cast<const char *>(p), n); };
    const size_t dims[3] = { a.getNX1(), a.getNX2(), a.getNX3() };
    add(dims, sizeof(dims));
    // The getter isn't const, hence the cast; the codes are only read.
    const MbPoolVector<int> &codes = const_cast<BCArray3D &>(a).getBcindexmatrixDataVector();
    add(codes.data(), codes.size() * sizeof(int));
    // An empty slot adds a record too, so the position of the slots is part of the signature.
    for (const auto &bc : a.bcvector) {
        const BoundaryConditionRecord r = MPIIOCheckpoint::toRecord(bc.get());
        // Stops right after the first byte of algorithmType: padding behind it has no defined
        // content and could make equal conditions look different.
        add(&r, offsetof(BoundaryConditionRecord, algorithmType) + 1);
    }
    s += "|";
    // The free slots enter in their stored order, so the same slots in another order give another
    // signature.
    add(a.indexContainer.data(), a.indexContainer.size() * sizeof(int));
    return s;
}

//! Rewrites the checksums of the step directory sd after a deliberate damage, so that the checks
//! behind them are reached; a deleted file loses its line. Root only.
inline void resealChecksums(const std::string &sd)
{
    std::ifstream in(sd + "/cpChecksums.txt");
    std::ostringstream out;
    std::string crc, name;
    long long length = 0;
    // Each line holds checksum, length and name. The old checksum and length are read only to
    // reach the name; a file that isn't listed already doesn't get a line.
    while (in >> crc >> length >> name) {
        if (!std::filesystem::exists(sd + "/" + name)) continue;
        const std::vector<std::uint8_t> bytes = readFile(sd + "/" + name);
        char text[16];
        // Eight hexadecimal digits, padded with zeros.
        std::snprintf(text, sizeof(text), "%08lx",
                      crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.data()), (uInt)bytes.size()));
        out << text << " " << bytes.size() << " " << name << "\n";
    }
    // The new text is gathered in memory and the input closed first, because the next line
    // truncates the very file that was being read.
    in.close();
    std::ofstream(sd + "/cpChecksums.txt", std::ios::trunc) << out.str();
}

//! Lowers the size to which this process may grow a file for its lifetime: a write beyond it
//! fails partway, as on a disk that fills up (the signal of such a write is ignored meanwhile).
class FileSizeLimit final
{
public:
    // Ignoring SIGXFSZ comes before the lower limit: its default action would end the process,
    // whereas now the write returns an error that the code under test can handle. The limit covers
    // the whole process, so other files it writes meanwhile, such as a redirected log, are limited
    // as well.
    explicit FileSizeLimit(rlim_t bytes) : handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit lowered   = saved;
        // Only the soft limit goes down. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        // Reverse order of the constructor: the limit is lifted while the signal is still ignored,
        // so there is no moment at which a large write could end the process.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, handler);
    }
    // A copy would restore the limit when it dies, while the original is still meant to hold it
    // down.
    FileSizeLimit(const FileSizeLimit &)            = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved{};
    void (*handler)(int);
};
