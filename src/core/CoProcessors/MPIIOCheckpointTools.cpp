/*
 * Supplies the parts from which checkpoints are written and read with MPI. On writing, the collect
 * functions flatten the blocks of a process into vectors and then compare shapes across processes;
 * on reading, the region readers fill such vectors, and the restoring functions check them and
 * turn them into kernels, arrays and boundary conditions. Kernels have to be restored first, since
 * arrays and boundary processors need them. Local errors are caught as text and then agreed on, so
 * that processes fail together instead of waiting for one another. Finished checkpoints are
 * swapped in by renaming a temporary directory.
 */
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
#include "CoProcessors/MPIIOLayouts.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "Parallel/Communicator.h"
#include "Parallel/FailurePolicy.h"
#include "Parallel/MPICommunicator.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbFileInputASCII.h"
#include "basics/utilities/UbFileOutputASCII.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbSystem.h"

namespace MPIIORecord
{
// Turns the runs of a record into a committed MPI type that the caller has to free. The runs must
// ascend, since the end of the last one is taken as the end of the data.
MPI_Datatype makeType(const std::vector<Run> &runs, std::size_t recordSize, std::size_t padTo)
{
    std::vector<int> counts;
    std::vector<MPI_Aint> offsets;
    std::vector<MPI_Datatype> types;
    std::size_t end = 0;
    for (const Run &r : runs) {
        counts.push_back(r.count);
        offsets.push_back((MPI_Aint)r.offset);
        types.push_back(r.type);
        end = r.offset + r.bytes;
    }
    // The tail up to padTo travels as plain bytes: runs that end at byte 52 with padTo 56 get 4
    // more chars at offset 52.
    if (padTo > end) {
        counts.push_back((int)(padTo - end));
        offsets.push_back((MPI_Aint)end);
        types.push_back(MPI_CHAR);
    }
    MPI_Datatype tmp, type;
    MPI_Type_create_struct((int)counts.size(), counts.data(), offsets.data(), types.data(), &tmp);
    // Sets the extent to the record's size in memory, so that a count above 1 steps from one array
    // element to the next, whatever the runs cover.
    MPI_Type_create_resized(tmp, 0, (MPI_Aint)recordSize, &type);
    MPI_Type_free(&tmp);
    MPI_Type_commit(&type);
    return type;
}

// Zeroes the bytes that no run covers, so padding, whose content the language leaves open, gets a
// fixed value. Runs must ascend without overlap, or the unsigned length r.offset - at would wrap
// round to a huge number.
void clearGaps(void *records, std::size_t count, std::size_t recordSize, const std::vector<Run> &runs)
{
    char *bytes = static_cast<char *>(records);
    for (std::size_t i = 0; i < count; i++, bytes += recordSize) {
        std::size_t at = 0;
        for (const Run &r : runs) {
            // Runs at 0..7 and 12..15 in a record of 24 bytes clear the bytes 8..11 here and
            // 16..23 after the loop.
            std::memset(bytes + at, 0, r.offset - at);
            at = r.offset + r.bytes;
        }
        std::memset(bytes + at, 0, recordSize - at);
    }
}
} // namespace MPIIORecord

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

// Takes down the block IDs of levels 0 to MAXLEVEL, whichever process owns the blocks, together
// with the grid's ID map, so that the IDs may be renumbered while this object lives.
KeptBlockIDs::KeptBlockIDs(Grid3D &g) : grid(g), idMap(g.getBlockIDs())
{
    for (int level = 0; level <= Grid3D::MAXLEVEL; level++) {
        std::vector<SPtr<Block3D>> blocks;
        grid.getBlocks(level, blocks);
        for (const SPtr<Block3D> &b : blocks) ids.emplace_back(b, b->getGlobalID());
    }
}

// Runs on an exception as well, so a failure also ends with the old numbering. Block IDs and map
// go back together; one alone would contradict the other.
KeptBlockIDs::~KeptBlockIDs()
{
    for (const auto &entry : ids) entry.first->setGlobalID(entry.second);
    grid.getBlockIDs() = idMap;
}

// Blocks come level by level, coarsest first. This order decides where a block's data stands in
// the vectors of the collect functions. A negative coarsest level gives an empty result.
std::vector<SPtr<Block3D>> collectOwnBlocks(const Grid3D &grid)
{
    std::vector<SPtr<Block3D>> blocks;
    const int rank     = worldRank();
    const int minLevel = grid.getCoarsestInitializedLevel();
    const int maxLevel = grid.getFinestInitializedLevel();
    for (int level = minLevel; level >= 0 && level <= maxLevel; level++) grid.getBlocks(level, rank, blocks);
    return blocks;
}

// Writes the handle into the caller's variable, which therefore has to be declared before this
// object and outlive it; the destructor frees the type through the same variable.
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

// The row number is the array number used by get4D, arrayOf, setArray and the presence flags. As
// the flags go by this number, reordering the rows would assign stored flags to other arrays.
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
MbPoolVector<double> *arrayOf(const DataSet3D &ds, int array, long long extents[4])
{
    // The relaxation factor is a three-dimensional array of another type. With a fourth extent of
    // 1 the product of the extents still gives its number of values.
    if (array == relaxationFactorArray) {
        SPtr<RelaxationFactorArray3D> a = ds.getRelaxationFactor();
        if (!a) return nullptr;
        extents[0] = (long long)a->getNX1();
        extents[1] = (long long)a->getNX2();
        extents[2] = (long long)a->getNX3();
        extents[3] = 1;
        // Points into the array that the data set owns, so the result is good only while the data
        // set keeps this array.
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
void setArray(DataSet3D &ds, int array, MbPoolVector<double> &values, const std::int32_t d[4])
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

// Narrows with a check: 2147483647 passes, 2147483648 and negative numbers throw. The text in what
// names the quantity in the message.
std::int32_t to32(long long value, const std::string &what)
{
    if (value < 0 || value > INT_MAX)
        throw UbException(UB_EXARGS, what + " " + std::to_string(value) + " doesn't fit the file format");
    return static_cast<std::int32_t>(value);
}

//! Collective: the values of the processes that own blocks must agree; the others take them over.
//! Returns whether any process owns blocks.
bool agreeOnValues(std::vector<int> &values, bool hasBlocks, const std::string &what)
{
    // One more int per process says whether it has blocks: 27 values make 28 ints, and process 2
    // starts at index 56. The length of values must be the same everywhere.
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
            // The first owner's numbers replace the local ones on every process. Later owners are
            // compared with them, and since the gathered data is the same everywhere, the
            // processes either all throw or all go on.
            values.assign(v + 1, v + count);
        } else if (!std::equal(v + 1, v + count, values.begin()))
            throw UbException(UB_EXARGS, "the blocks of process " + std::to_string(first) + " and process " +
                                             std::to_string(p) + " differ in their " + what);
    }
    return first >= 0;
}

// Gives the block's distributions and fills in their shapes and the flags of the optional arrays.
// It throws on a block that can't be stored, so collectDataSet runs it inside runLocal, ahead of
// the collective steps.
SPtr<D3Q27EsoTwist3DSplittedVector> distributionsOf(const Block3D &block, ArrayShapeRecord shapes[3],
                                                    ArrayPresenceFlags &flags)
{
    const std::string where = "block " + std::to_string(block.getGlobalID());
    SPtr<LBMKernel> kernel  = block.getKernel();
    if (!kernel || !kernel->getDataSet()) throw UbException(UB_EXARGS, where + " has no kernel or data set");
    const DataSet3D &ds = *kernel->getDataSet();
    SPtr<D3Q27EsoTwist3DSplittedVector> fd =
        std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(ds.getFdistributions());
    if (!fd || !fd->getLocalDistributions() || !fd->getNonLocalDistributions() || !fd->getZeroDistributions())
        throw UbException(UB_EXARGS, where + " has no D3Q27EsoTwist3DSplittedVector distributions");

    const auto &local          = *fd->getLocalDistributions();
    const auto &nonLocal       = *fd->getNonLocalDistributions();
    const auto &zero           = *fd->getZeroDistributions();
    // The zero distributions have three indexes; a fourth extent of 1 lets the three parts share
    // one record type.
    const long long dims[3][4] = {
        { (long long)local.getNX1(), (long long)local.getNX2(), (long long)local.getNX3(), (long long)local.getNX4() },
        { (long long)nonLocal.getNX1(), (long long)nonLocal.getNX2(), (long long)nonLocal.getNX3(),
          (long long)nonLocal.getNX4() },
        { (long long)zero.getNX1(), (long long)zero.getNX2(), (long long)zero.getNX3(), 1 }
    };
    // The node counts are repeated in the three records; valuesPerBlock checks that they agree.
    for (int k = 0; k < 3; k++) {
        shapes[k].NX1 = to32((long long)fd->getNX1(), "node count");
        shapes[k].NX2 = to32((long long)fd->getNX2(), "node count");
        shapes[k].NX3 = to32((long long)fd->getNX3(), "node count");
        for (int d = 0; d < 4; d++) shapes[k].nx[d] = to32(dims[k][d], "array extent");
    }
    flags = ArrayPresenceFlags{};
    long long ext[4];
    for (int a = 0; a < 6; a++) flags.isPresent[a] = arrayOf(ds, a, ext) ? 1 : 0;
    return fd;
}

// The order local, non-local, zero must stay the same as in makeDistributions, which cuts the
// values apart again.
void appendDistributions(D3Q27EsoTwist3DSplittedVector &fd, std::vector<double> &values)
{
    for (const MbPoolVector<double> *v :
         { &fd.getLocalDistributions()->getDataVector(), &fd.getNonLocalDistributions()->getDataVector(),
           &fd.getZeroDistributions()->getDataVector() })
        values.insert(values.end(), v->begin(), v->end());
}

// Gives the number of doubles of one block, or -1 when the shapes can't be right.
// makeDistributions has no checks of its own, so shapes from a file have to pass here first.
long long valuesPerBlock(const ArrayShapeRecord shapes[3])
{
    long long n = 0;
    for (int k = 0; k < 3; k++) {
        const ArrayShapeRecord &s = shapes[k];
        if (s.NX1 != shapes[0].NX1 || s.NX2 != shapes[0].NX2 || s.NX3 != shapes[0].NX3 || s.NX1 < 0 || s.NX2 < 0 ||
            s.NX3 < 0)
            return -1;
        long long product = 1;
        for (int d = 0; d < 4; d++) {
            // Tests by division before multiplying: with product 1000000 and extent 3000 the limit
            // is 715827, so the shape is refused. An extent of 0 is allowed and skips the
            // division.
            if (s.nx[d] < 0 || (s.nx[d] > 0 && product > INT_MAX / s.nx[d])) return -1;
            product *= s.nx[d];
        }
        n += product;
    }
    // Keeps the size of a block in bytes within int: at most 268435455 doubles, or 2147483640
    // bytes.
    return n <= INT_MAX / 8 ? n : -1;
}

// Records of data-set arrays carry no node counts, so those have to be 0. Gives the number of
// values per block, or -1 for a record that doesn't fit the array.
long long arrayValueCount(const ArrayShapeRecord &s, int array)
{
    if (s.NX1 != 0 || s.NX2 != 0 || s.NX3 != 0 || (array == relaxationFactorArray && s.nx[3] != 1)) return -1;
    long long product = 1;
    for (int d = 0; d < 4; d++) {
        if (s.nx[d] < 0) return -1;
        product *= s.nx[d];
        // Checked after each factor, so product is at most 268435455 before the next one, and
        // times an int it stays far inside long long.
        if (product > INT_MAX / 8) return -1;
    }
    return product;
}

// Reads the three parts one behind the other from values, which has to hold as many doubles as
// valuesPerBlock gives for these shapes.
SPtr<D3Q27EsoTwist3DSplittedVector> makeDistributions(const ArrayShapeRecord shapes[3], const double *values)
{
    MbPoolVector<double> part[3];
    for (int k = 0; k < 3; k++) {
        const size_t c = (size_t)shapes[k].nx[0] * shapes[k].nx[1] * shapes[k].nx[2] * shapes[k].nx[3];
        part[k].assign(values, values + c);
        values += c;
    }
    SPtr<D3Q27EsoTwist3DSplittedVector> fd = std::make_shared<D3Q27EsoTwist3DSplittedVector>();
    fd->setLocalDistributions(std::make_shared<CbArray4D<LBMReal, IndexerX4X3X2X1>>(
        part[0], shapes[0].nx[0], shapes[0].nx[1], shapes[0].nx[2], shapes[0].nx[3]));
    fd->setNonLocalDistributions(std::make_shared<CbArray4D<LBMReal, IndexerX4X3X2X1>>(
        part[1], shapes[1].nx[0], shapes[1].nx[1], shapes[1].nx[2], shapes[1].nx[3]));
    fd->setZeroDistributions(std::make_shared<CbArray3D<LBMReal, IndexerX3X2X1>>(part[2], shapes[2].nx[0],
                                                                                 shapes[2].nx[1], shapes[2].nx[2]));
    fd->setNX1(shapes[0].NX1);
    fd->setNX2(shapes[0].NX2);
    fd->setNX3(shapes[0].NX3);
    return fd;
}

// Makes a kernel for block that takes over fd. The prototype is changed on each call: it gets the
// block's size, index and pointer before cloning, so that the clone is made for this block.
// Attaching the kernel to the block is left to the caller.
SPtr<LBMKernel> cloneKernelFor(LBMKernel &prototype, const Grid3D &grid, const SPtr<Block3D> &block,
                               const SPtr<D3Q27EsoTwist3DSplittedVector> &fd)
{
    const UbTupleInt3 blockNX = grid.getBlockNX();
    prototype.setNX({ { val<1>(blockNX), val<2>(blockNX), val<3>(blockNX) } });
    prototype.setIndex(block->getX1(), block->getX2(), block->getX3());
    prototype.setBlock(block);
    SPtr<LBMKernel> kernel = prototype.clone();

    // The clone's own distributions serve only as a yardstick: stored ones with other node counts
    // or lengths throw instead of being put into the kernel.
    SPtr<D3Q27EsoTwist3DSplittedVector> fresh =
        std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(kernel->getDataSet()->getFdistributions());
    if (!fresh || fresh->getNX1() != fd->getNX1() || fresh->getNX2() != fd->getNX2() ||
        fresh->getNX3() != fd->getNX3() ||
        fresh->getLocalDistributions()->getDataVector().size() != fd->getLocalDistributions()->getDataVector().size() ||
        fresh->getNonLocalDistributions()->getDataVector().size() !=
            fd->getNonLocalDistributions()->getDataVector().size() ||
        fresh->getZeroDistributions()->getDataVector().size() != fd->getZeroDistributions()->getDataVector().size())
        throw UbException(UB_EXARGS, "the stored distributions of " + std::to_string(fd->getNX1()) + "x" +
                                         std::to_string(fd->getNX2()) + "x" + std::to_string(fd->getNX3()) +
                                         " nodes don't fit block " + std::to_string(block->getGlobalID()));

    // The new data set holds nothing but the distributions; restoreArray adds stored arrays
    // afterwards.
    SPtr<DataSet3D> dataSet = std::make_shared<DataSet3D>();
    dataSet->setFdistributions(fd);
    kernel->setDataSet(dataSet);
    return kernel;
}

// Gives a reference into the block's own array, valid while the processor keeps it. A negative
// blockCount turns the ID check off; with 8 blocks the IDs 0 to 7 pass.
BCArray3D &bcArrayOf(const Block3D &block, int blockCount)
{
    const int id            = block.getGlobalID();
    const std::string where = "block " + std::to_string(id);
    if (blockCount >= 0 && (id < 0 || id >= blockCount))
        throw UbException(UB_EXARGS, where + ": global ID outside 0.." + std::to_string(blockCount - 1));
    SPtr<LBMKernel> kernel = block.getKernel();
    if (!kernel || !kernel->getBCProcessor() || !kernel->getBCProcessor()->getBCArray())
        throw UbException(UB_EXARGS, where + " has no boundary-condition array");
    return *kernel->getBCProcessor()->getBCArray();
}

// Estimates the cost of a block: 1 per inner node that isn't solid and 1 more if one of its
// neighbours is. The outermost layer is only looked at as neighbour, which keeps the index within
// codes. With 3 nodes per side only the middle node counts, and the result is 0, 1 or 2.
int blockWorkOf(const int *codes, int n1, int n2, int n3)
{
    const auto at = [&](int i1, int i2, int i3) { return (size_t)i1 + (size_t)n1 * ((size_t)i2 + (size_t)n2 * i3); };
    int work      = 0;
    for (int i3 = 1; i3 < n3 - 1; i3++)
        for (int i2 = 1; i2 < n2 - 1; i2++)
            for (int i1 = 1; i1 < n1 - 1; i1++) {
                if (codes[at(i1, i2, i3)] == BCArray3D::SOLID) continue;
                work++;
                bool boundary = false;
                for (int d = D3Q27System::FSTARTDIR; d <= D3Q27System::FENDDIR && !boundary; d++)
                    boundary =
                        codes[at(i1 + D3Q27System::DX1[d], i2 + D3Q27System::DX2[d], i3 + D3Q27System::DX3[d])] ==
                        BCArray3D::SOLID;
                if (boundary) work++;
            }
    return work;
}

// Collective. Summing merges the partial vectors, provided that a block's work stands in one
// process's vector and is 0 in the others. The vectors must have the same length everywhere.
std::vector<int> allBlockWorks(const std::vector<int> &found)
{
    std::vector<int> works(found.size(), 0);
    MPI_Allreduce(found.data(), works.data(), (int)found.size(), MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    return works;
}

// Splits the blocks into consecutive shares without gaps, as one share ends where the next begins.
// For 10 blocks on 4 processes the shares are 2, 3, 2 and 3, starting at 0, 2, 5 and 7. The
// product is formed in long long because blockCount times rank may exceed int.
void shareOf(int blockCount, int &first, int &count)
{
    const int size = worldSize(), rank = worldRank();
    first = (int)((long long)blockCount * rank / size);
    count = (int)((long long)blockCount * (rank + 1) / size) - first;
}

// Rebuilds the boundary conditions of one block, whose kernel must be in place. Codes and
// container are checked against the records first, because both are indexes into bcvector.
// Attaching the result to the kernel is left to the caller.
SPtr<BCProcessor> restoredProcessor(BCProcessor &prototype, const Block3D &block, const std::string &where,
                                    const BoundaryConditionRecord *records, int count, const int *codes,
                                    const int *container, int containerCount, const BCMatrixShape &shape)
{
    SPtr<LBMKernel> kernel = block.getKernel();
    if (!kernel) throw UbException(UB_EXARGS, where + " has no kernel");
    SPtr<BCArray3D> bcArray = std::make_shared<BCArray3D>();
    // Empty records become null entries instead of being left out, so that the stored indexes
    // still point to the right slots.
    for (int i = 0; i < count; i++) bcArray->bcvector.push_back(fromRecord(records[i]));
    const int m = shape.bcindexmatrixCount;
    for (int i = 0; i < m; i++) {
        const int code = codes[i];
        // Codes from 0 up are slots and need a filled one, so with 5 entries 4 is the highest;
        // codes below UNDEFINED are refused. The upper bound is tested before the slot is read.
        if (code < BCArray3D::UNDEFINED || code >= count || (code >= 0 && !bcArray->bcvector[(size_t)code]))
            throw UbException(UB_EXARGS, where + " holds the node code " + std::to_string(code) + " with " +
                                             std::to_string(count) + " entries");
    }
    for (int i = 0; i < containerCount; i++) {
        // The container lists free slots, so an entry it names has to exist and be null.
        const int slot = container[i];
        if (slot < 0 || slot >= count || bcArray->bcvector[(size_t)slot])
            throw UbException(UB_EXARGS,
                              where + " lists " + std::to_string(slot) + " as a free slot of " + std::to_string(count));
    }
    MbPoolVector<int> matrix(codes, codes + m);
    bcArray->bcindexmatrix = CbArray3D<int, IndexerX3X2X1>(matrix, shape.bcindexmatrixSize[0],
                                                           shape.bcindexmatrixSize[1], shape.bcindexmatrixSize[2]);
    bcArray->indexContainer.assign(container, container + containerCount);

    // If the clone for the block's kernel brings a node array, its size is the measure; the
    // restored array replaces it only if the sizes agree.
    SPtr<BCProcessor> processor = prototype.clone(kernel);
    SPtr<BCArray3D> initial     = processor->getBCArray();
    if (initial && (initial->getNX1() != bcArray->getNX1() || initial->getNX2() != bcArray->getNX2() ||
                    initial->getNX3() != bcArray->getNX3()))
        throw UbException(UB_EXARGS, "the stored node codes of " + std::to_string(bcArray->getNX1()) + "x" +
                                         std::to_string(bcArray->getNX2()) + "x" + std::to_string(bcArray->getNX3()) +
                                         " nodes don't fit " + where);
    processor->setBCArray(bcArray);
    return processor;
}

// Null gives the all-zero record, which fromRecord turns back into null, so empty slots survive
// the round trip. The order in values has to match there: 0..2 velocity, 3 density, 4..8 extra
// values, 9..11 normal.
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

// Has to mirror toRecord field by field. Of the algorithm only the type is stored;
// reattachAlgorithms deals with that after a restore.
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

// Compares up to and including the first byte of algorithmType, so bytes behind it have no say. As
// it goes by bytes, a value of -0.0 makes a record non-empty.
bool isEmptyRecord(const BoundaryConditionRecord &r)
{
    static const BoundaryConditionRecord zero{};
    return std::memcmp(&r, &zero, offsetof(BoundaryConditionRecord, algorithmType) + 1) == 0;
}

// Passes the running offset from rank to rank, so a process gets first plus the sizes before it.
// With first 16 and sizes 100, 40 and 60 the starts are 16, 116 and 156. The argument first
// matters only on rank 0, and all processes have to call this, or the next one waits forever.
MPI_Offset regionStart(MPI_Offset first, MPI_Offset size)
{
    const int rank = worldRank(), processes = worldSize();
    long long start = first;
    if (rank > 0) MPI_Recv(&start, 1, MPI_LONG_LONG_INT, rank - 1, 5, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    if (rank < processes - 1) {
        long long next = start + size;
        MPI_Send(&next, 1, MPI_LONG_LONG_INT, rank + 1, 5, MPI_COMM_WORLD);
    }
    return start;
}

// Only the root touches the file system. Its error reaches the others in agreeOnFailure, so nobody
// goes on to write into a directory that couldn't be made.
void freshDirectory(bool isRoot, const std::string &dir)
{
    std::string error;
    if (isRoot)
        MPIIOFile::runLocal(error, [&] {
            std::filesystem::remove_all(dir);
            if (!UbSystem::makeDirectory(dir, 3)) throw UbException(UB_EXARGS, "couldn't create directory " + dir);
        });
    Parallel::agreeOnFailure(*MPICommunicator::getInstance(), error);
}

// Works for files and directories, as Linux lets both be opened read-only and synced. Syncing a
// directory makes changes to its entries last, such as those of a rename.
void syncPath(const std::string &name)
{
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) throw UbException(UB_EXARGS, "couldn't open " + name + " for syncing");
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0) throw UbException(UB_EXARGS, "couldn't sync " + name);
}

// Puts .old between the name and the suffix: /cp/s100 and /cp/s100.tmp give /cp/s100.old.tmp. A
// tmpDir that doesn't begin with stepDir leads to the suffix .tmp.
std::string replacedDirectory(const std::string &tmpDir, const std::string &stepDir)
{
    const bool below = tmpDir.compare(0, stepDir.size(), stepDir) == 0;
    return stepDir + ".old" + (below ? tmpDir.substr(stepDir.size()) : std::string(".tmp"));
}

// Stands in where the two directories can't be exchanged in one step. Between the two renames
// nothing is found under dir, but the old content is still whole under oldDir.
void replaceByRenames(const std::string &newDir, const std::string &dir, const std::string &oldDir)
{
    namespace fs = std::filesystem;
    // A rename onto a directory that isn't empty fails, so a leftover under this name has to go
    // first.
    fs::remove_all(oldDir);
    fs::rename(dir, oldDir);
    std::error_code ec;
    fs::rename(newDir, dir, ec);
    // The second rename reports by error code, so that the old directory can be put back under its
    // name before the exception leaves.
    if (ec) {
        fs::rename(oldDir, dir);
        throw fs::filesystem_error("couldn't rename", newDir, dir, ec);
    }
    // the new directory is in place: an old one that stays goes with the leftovers of a later job
    fs::remove_all(oldDir, ec);
    if (ec) UBLOG(logWARNING, "couldn't remove " << oldDir << ": " << ec.message());
}

// Collective; the root puts the written directory in place of stepDir and shares the outcome. The
// temporary directory has to be complete, with the parts of all processes, before the call.
void commitDirectory(bool isRoot, const std::string &tmpDir, const std::string &stepDir)
{
    std::string error;
    if (isRoot) {
        MPIIOFile::runLocal(error, [&] {
            namespace fs = std::filesystem;
            syncPath(tmpDir);
            // After a successful exchange tmpDir names the old checkpoint, so removing it drops
            // the old and not the new one. If the exchange fails, for instance on a file system
            // without it, plain renames do the job.
            if (fs::exists(stepDir)) {
                // swap the complete new checkpoint with the old one in one step, then drop the old one
                if (::renameat2(AT_FDCWD, tmpDir.c_str(), AT_FDCWD, stepDir.c_str(), RENAME_EXCHANGE) != 0)
                    replaceByRenames(tmpDir, stepDir, replacedDirectory(tmpDir, stepDir));
                else
                    fs::remove_all(tmpDir);
            } else
                fs::rename(tmpDir, stepDir);
            // The renames changed the directory that contains stepDir, so that is the one to sync
            // for them to last.
            syncPath(UbSystem::getPathFromString(stepDir));
        });
        if (!error.empty()) error = "couldn't complete the checkpoint " + stepDir + ": " + error;
    }
    Parallel::agreeOnFailure(*MPICommunicator::getInstance(), error);
}

// Calls write with the temporary directory and gives it the final name only if write returned. The
// callback has to fail on all processes or on none, since commitDirectory is collective.
void writeThroughTemporary(bool isRoot, const std::string &stepDir, const std::string &tmpSuffix,
                           const std::function<void(const std::string &)> &write)
{
    const std::string tmpDir = stepDir + tmpSuffix;
    try {
        write(tmpDir);
        commitDirectory(isRoot, tmpDir, stepDir);
    } catch (...) {
        // what was written of this checkpoint goes
        if (isRoot) {
            // An error code here, because an exception from the clean-up would take the place of
            // the one being handled.
            std::error_code ec;
            std::filesystem::remove_all(tmpDir, ec);
            if (ec) UBLOG(logWARNING, "couldn't remove " << tmpDir << ": " << ec.message());
        }
        // a failure that every process throws may end the job on any of them at once (as the time
        // loop does): none goes on before the root has removed the temporary directory
        int reporter = 0;
        // The barrier is entered only for agreed failures; on a failure of a single process the
        // others wouldn't come and this one would hang.
        if (Parallel::isAgreedFailure(std::current_exception(), reporter)) MPI_Barrier(MPI_COMM_WORLD);
        throw;
    }
}

// Records step in cp.txt so that a reader finds either the old or the new number: the text goes to
// a temporary file, is checked and synced and then renamed over the old file.
void writeStepFile(bool isRoot, const std::string &cpDir, int step, const std::string &tmpSuffix)
{
    std::string error;
    if (isRoot) {
        MPIIOFile::runLocal(error, [&] {
            const std::string name = cpDir + "/cp.txt";
            const std::string tmp  = name + tmpSuffix;
            std::error_code ec;
            std::filesystem::remove(tmp, ec); // a stale temporary file of an earlier failure
            // the temporary file goes whatever fails behind this point
            struct RemoveOnFailure {
                const std::string &file;
                bool done;
                ~RemoveOnFailure()
                {
                    std::error_code e;
                    if (!done) std::filesystem::remove(file, e);
                }
            } guard{ tmp, false };
            {
                // The inner scope ends the stream, and with it its buffering, before the file is
                // read back.
                UbFileOutputASCII out(tmp, true, 15);
                out.writeInteger(step);
            }
            // the stream reports no write error: read the text back before it replaces the old file
            const std::string expected = std::to_string(step) + " ";
            // Holds more than an int and its blank need, so surplus characters show up in gcount:
            // for step 1200 exactly 5 characters have to be there.
            char text[32]              = {};
            std::ifstream check(tmp, std::ios::binary);
            check.read(text, sizeof(text));
            if (check.gcount() != (std::streamsize)expected.size() ||
                expected.compare(0, expected.size(), text, expected.size()) != 0)
                throw UbException(UB_EXARGS, "couldn't write file " + tmp);
            check.close();
            // Synced before the rename, or after a crash the final name might belong to a file
            // without its content.
            syncPath(tmp);
            std::filesystem::rename(tmp, name);
            guard.done = true;
            syncPath(UbSystem::getPathFromString(name));
        });
    }
    Parallel::agreeOnFailure(*MPICommunicator::getInstance(), error);
}

// Not collective: the calling process reads and throws for itself. The second isOpen check is what
// tells a file without a number from a good one.
int readStepFile(const std::string &cpDir)
{
    const std::string name = cpDir + "/cp.txt";
    UbFileInputASCII in(name);
    if (!in.isOpen()) throw UbException(UB_EXARGS, "couldn't open file " + name);
    const int step = in.readInteger();
    if (!in.isOpen()) throw UbException(UB_EXARGS, "file " + name + " holds no step");
    return step;
}

// Restored boundary conditions carry an algorithm type but no algorithm object, so the visitor has
// to go over the grid again. Without one, a single entry that needs an algorithm makes all
// processes fail. Kernels and processors have to be restored before.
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
    Parallel::agreeOnFailure(*MPICommunicator::getInstance(), error);
}
//////////////////////////////////////////////////////////////////////////
// block keys and the records of blocks

template <>
GlobalIDKey keyOf<GlobalIDKey>(const Block3D &block)
{
    return GlobalIDKey{ block.getGlobalID() };
}

// Position and level identify a block without its global ID, so this key outlasts a renumbering.
template <>
BlockIndexKey keyOf<BlockIndexKey>(const Block3D &block)
{
    return BlockIndexKey{ block.getX1(), block.getX2(), block.getX3(), block.getLevel() };
}

std::string nameOf(const GlobalIDKey &key) { return "block " + std::to_string(key.globalID); }

std::string nameOf(const BlockIndexKey &k)
{
    return "block (" + std::to_string(k.x1) + ", " + std::to_string(k.x2) + ", " + std::to_string(k.x3) +
           ") of level " + std::to_string(k.level);
}

SPtr<Block3D> blockOf(const Grid3D &grid, const GlobalIDKey &key) { return grid.getBlock(key.globalID); }

SPtr<Block3D> blockOf(const Grid3D &grid, const BlockIndexKey &k) { return grid.getBlock(k.x1, k.x2, k.x3, k.level); }

// Finds the block of a stored key and makes sure that it belongs to this process and wasn't seen
// before. The set is the caller's and has to be kept across the keys of a read, otherwise
// duplicates go unnoticed.
template <class Key>
SPtr<Block3D> ownBlockOf(const Grid3D &grid, const Key &key, std::set<const Block3D *> &seen)
{
    SPtr<Block3D> block = blockOf(grid, key);
    if (!block || block->getRank() != worldRank())
        throw UbException(UB_EXARGS, "the checkpoint gives " + nameOf(key) + " to process " +
                                         std::to_string(worldRank()) + ", which doesn't own it");
    if (!seen.insert(block.get()).second)
        throw UbException(UB_EXARGS, "the checkpoint holds " + nameOf(key) + " twice");
    return block;
}

// The values go in by position, so their order has to follow the members of KernelRecord. The two
// switches become bytes of 0 or 1.
template <class Key>
KernelRecord<Key> kernelRecordOf(const LBMKernel &kernel, const Key &key)
{
    return KernelRecord<Key>{ kernel.getCollisionFactor(),
                              kernel.getDeltaT(),
                              key,
                              kernel.getGhostLayerWidth(),
                              static_cast<std::uint8_t>(kernel.getCompressible() ? 1 : 0),
                              static_cast<std::uint8_t>(kernel.getWithForcing() ? 1 : 0) };
}

template <class Key>
void applyKernelRecord(LBMKernel &kernel, const KernelRecord<Key> &r)
{
    kernel.setGhostLayerWidth(r.ghostLayerWidth);
    kernel.setCollisionFactor(r.collFactor);
    kernel.setDeltaT(r.deltaT);
    kernel.setCompressible(r.compressible != 0);
    kernel.setWithForcing(r.withForcing != 0);
}

// Collective. Gathers records and values of the own blocks, with the first block as the measure
// for the others, then agrees on failures and after that on shapes. The data of block i starts at
// i * n in values.
template <class Key>
DataSetPart<Key> collectDataSet(const std::vector<SPtr<Block3D>> &blocks, Communicator &comm)
{
    DataSetPart<Key> part;
    part.records.resize(blocks.size());
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        for (size_t i = 0; i < blocks.size(); i++) {
            const Block3D &block = *blocks[i];
            ArrayShapeRecord s[3];
            ArrayPresenceFlags f;
            SPtr<D3Q27EsoTwist3DSplittedVector> fd = distributionsOf(block, s, f);
            part.records[i]                        = kernelRecordOf(*block.getKernel(), keyOf<Key>(block));
            if (i == 0) {
                std::memcpy(part.shapes, s, sizeof(s));
                part.flags = f;
            } else if (std::memcmp(part.shapes, s, sizeof(s)) != 0)
                throw UbException(UB_EXARGS, nameOf<Key>(block) + " has distributions of other dimensions than " +
                                                 nameOf<Key>(*blocks[0]));
            else if (std::memcmp(&part.flags, &f, sizeof(f)) != 0)
                throw UbException(UB_EXARGS,
                                  nameOf<Key>(block) + " holds other data-set arrays than " + nameOf<Key>(*blocks[0]));
            appendDistributions(*fd, part.values);
        }
    });
    // Has to come before the next collective call: a process that failed would otherwise be
    // missing in it and the rest would wait.
    Parallel::agreeOnFailure(comm, error);

    // shapes and flags of all processes, also of those without blocks
    std::vector<int> agreed(27);
    // Three shapes of 7 ints fill the places 0..20 and the six flags 21..26. The copy relies on
    // the records being made up of these ints without gaps.
    std::memcpy(agreed.data(), part.shapes, sizeof(part.shapes));
    for (int a = 0; a < 6; a++) agreed[21 + a] = part.flags.isPresent[a];
    part.anyBlocks = agreeOnValues(agreed, !blocks.empty(), "distribution dimensions or data-set arrays");
    std::memcpy(part.shapes, agreed.data(), sizeof(part.shapes));
    for (int a = 0; a < 6; a++) part.flags.isPresent[a] = static_cast<std::uint8_t>(agreed[21 + a]);

    // Formed from the agreed shapes, so n, and a refusal as well, is the same on all processes.
    long long n = 0;
    for (const ArrayShapeRecord &s : part.shapes) n += (long long)s.nx[0] * s.nx[1] * s.nx[2] * s.nx[3];
    if (n > INT_MAX / 8) throw UbException(UB_EXARGS, "too many distributions per block: " + std::to_string(n));
    part.n = static_cast<int>(n);
    return part;
}

// The record is applied last, because the clone comes with the prototype's settings. The pointer
// values leads to the doubles of this one block, and the shapes have to be checked before.
template <class Key>
SPtr<LBMKernel> restoredKernel(LBMKernel &prototype, const Grid3D &grid, const SPtr<Block3D> &block,
                               const ArrayShapeRecord shapes[3], const double *values, const KernelRecord<Key> &r)
{
    SPtr<LBMKernel> kernel = cloneKernelFor(prototype, grid, block, makeDistributions(shapes, values));
    applyKernelRecord(*kernel, r);
    return kernel;
}

// Collective, built like collectDataSet for one of the six data-set arrays. A block that lacks the
// array is an error, so the caller should ask only for arrays that are flagged as present.
template <class Key>
ArrayPart<Key> collectArray(const std::vector<SPtr<Block3D>> &blocks, int array, Communicator &comm)
{
    const ArrayKind &kind = arrayKinds[array];
    ArrayPart<Key> part;
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        for (size_t i = 0; i < blocks.size(); i++) {
            const std::string where = nameOf<Key>(*blocks[i]);
            SPtr<LBMKernel> kernel  = blocks[i]->getKernel();
            if (!kernel || !kernel->getDataSet()) throw UbException(UB_EXARGS, where + " has no kernel or data set");
            long long ext[4];
            const MbPoolVector<double> *v = arrayOf(*kernel->getDataSet(), array, ext);
            if (!v) throw UbException(UB_EXARGS, where + " has no " + kind.name + " array");
            for (int d = 0; d < 4; d++) {
                if (i == 0)
                    part.extents[(size_t)d] = to32(ext[d], "array extent");
                else if (ext[d] != part.extents[(size_t)d])
                    throw UbException(UB_EXARGS, where + " has a " + kind.name + " array of other extents than " +
                                                     nameOf<Key>(*blocks[0]));
            }
            part.keys.push_back(keyOf<Key>(*blocks[i]));
            part.values.insert(part.values.end(), v->begin(), v->end());
        }
    });
    Parallel::agreeOnFailure(comm, error);
    part.anyBlocks = agreeOnValues(part.extents, !blocks.empty(), std::string(kind.name) + " array extents");

    const std::vector<int> &e = part.extents;
    const long long n         = (long long)e[0] * e[1] * e[2] * e[3];
    if (n > INT_MAX / 8)
        throw UbException(UB_EXARGS, std::string("too many values per block in the ") + kind.name + " array");
    part.n = static_cast<int>(n);
    return part;
}

// Needs the block's kernel restored first, as that brings the data set. The count n has to be the
// product of the extents, as arrayValueCount gives it.
void restoreArray(const Block3D &block, const std::string &where, int array, const double *values, size_t n,
                  const std::int32_t d[4])
{
    SPtr<LBMKernel> kernel = block.getKernel();
    if (!kernel || !kernel->getDataSet()) throw UbException(UB_EXARGS, where + " has no kernel or data set");
    MbPoolVector<double> v(values, values + n);
    setArray(*kernel->getDataSet(), array, v, d);
}

// Collective. Strings the boundary data of the own blocks together; the two counts in a header
// tell how many records and container entries belong to its block, while the number of codes is
// the same for the blocks.
template <class Key>
BoundaryPart<Key> collectBoundaryConds(const std::vector<SPtr<Block3D>> &blocks, int blockCount, Communicator &comm)
{
    BoundaryPart<Key> part;
    part.headers.resize(blocks.size());
    std::vector<int> shape(4, 0);
    std::string error;
    MPIIOFile::runLocal(error, [&] {
        for (size_t i = 0; i < blocks.size(); i++) {
            const Block3D &block            = *blocks[i];
            BCArray3D &bcArray              = bcArrayOf(block, blockCount);
            const MbPoolVector<int> &matrix = bcArray.getBcindexmatrixDataVector();
            const std::vector<int> dims     = { to32((long long)bcArray.getNX1(), "node count"),
                                                to32((long long)bcArray.getNX2(), "node count"),
                                                to32((long long)bcArray.getNX3(), "node count"),
                                                to32((long long)matrix.size(), "node count") };
            if (i == 0)
                shape = dims;
            else if (dims != shape)
                throw UbException(UB_EXARGS, nameOf<Key>(block) + " has a node-code matrix of other size than " +
                                                 nameOf<Key>(*blocks[0]));
            // Null entries are written too, as empty records, because node codes are positions in
            // bcvector.
            for (const SPtr<BoundaryConditions> &bc : bcArray.bcvector) part.records.push_back(toRecord(bc.get()));
            part.codes.insert(part.codes.end(), matrix.begin(), matrix.end());
            part.containers.insert(part.containers.end(), bcArray.indexContainer.begin(), bcArray.indexContainer.end());
            part.headers[i] =
                BCHeaderRecord<Key>{ keyOf<Key>(block), to32((long long)bcArray.bcvector.size(), "entry count"),
                                     to32((long long)bcArray.indexContainer.size(), "container length") };
        }
        // Called only for the check: the sums over the blocks may exceed int even where the counts
        // of single blocks fit.
        to32((long long)part.records.size(), "entry count of the process");
        to32((long long)part.containers.size(), "index-container length of the process");
    });
    Parallel::agreeOnFailure(comm, error);
    part.anyBlocks = agreeOnValues(shape, !blocks.empty(), "node-code matrix size");
    part.shape     = BCMatrixShape{ { shape[0], shape[1], shape[2] }, shape[3] };
    return part;
}

//////////////////////////////////////////////////////////////////////////
// regions of the per-process files

namespace
{
//! resizes by f, failing the file when memory runs out
template <class F>
bool allocate(MPIIOFile &file, F &&f)
{
    // After an earlier failure the allocation is left out. Running out of memory is recorded in
    // the file object instead of thrown, so this process can still take part in later collective
    // steps.
    if (file.failed()) return false;
    std::string error;
    MPIIOFile::runLocal(error, f);
    if (!error.empty()) file.fail(error);
    return error.empty();
}

//! c head records at headsAt and c n values at valuesAt
template <class Head>
void readHeadsAndValues(MPIIOFile &file, MPI_Offset headsAt, MPI_Offset valuesAt, int c, int n, MPI_Datatype headType,
                        std::vector<Head> &heads, std::vector<double> &values)
{
    if (!allocate(file, [&] {
            heads.assign((size_t)c, Head{});
            values.assign((size_t)c * (size_t)n, 0.0);
        }))
        return;
    // Declared ahead of doubles, which writes the type into it and frees it at the end of the
    // function.
    MPI_Datatype perBlock = MPI_DATATYPE_NULL;
    ContiguousType doubles(perBlock, n, MPI_DOUBLE);
    if (c > 0) file.readAt(headsAt, heads.data(), c, headType);
    // Counts blocks and not doubles: 1000 blocks of 5000000 values would be too many for an int
    // count, while 1000 is fine.
    if (c > 0 && n > 0) file.readAt(valuesAt, values.data(), c, perBlock);
}
} // namespace

// The region of one process begins at start; c and n have to be those it was written with, as the
// layout derives both positions from them.
void readDataSetRegion(MPIIOFile &file, MPI_Offset start, int c, int n, const MPIIORecord::Types<BlockIndexKey> &types,
                       std::vector<BlockKernelRecordXYZ> &records, std::vector<double> &values)
{
    const MPIIOLayout::DataSetByProcess layout{ c, n };
    readHeadsAndValues(file, layout.records(start), layout.values(start), c, n, types.kernel, records, values);
}

void readArrayRegion(MPIIOFile &file, MPI_Offset start, int c, int n, const MPIIORecord::Types<BlockIndexKey> &types,
                     std::vector<BlockIndexKey> &keys, std::vector<double> &values)
{
    const MPIIOLayout::ArrayByProcess layout{ c, n };
    readHeadsAndValues(file, layout.keys(start), layout.values(start), c, n, types.key, keys, values);
}

// The size has to match exactly, so a file that also holds a process count is refused when
// processes is null, and one without it when processes is given.
void readPresenceFlags(MPIIOFile &file, MPI_Datatype flagsType, ArrayPresenceFlags &flags, std::int32_t *processes)
{
    const MPI_Offset fileSize = file.getSize();
    if (!file.failed() && fileSize != (MPI_Offset)sizeof(flags) + (processes ? 4 : 0))
        file.fail("file " + file.getFileName() + " of " + std::to_string(fileSize) + " bytes holds no array flags" +
                  (processes ? " and process count" : ""));
    file.readAt(0, &flags, 1, flagsType);
    if (processes) file.readAt(sizeof(flags), processes, 1, MPI_INT);
    for (std::uint8_t f : flags.isPresent)
        if (!file.failed() && f > 1) file.fail("file " + file.getFileName() + " holds no array flags");
}

// Checks a table entry before its counts are used as sizes. The limit keeps the codes of a block,
// 4 bytes each, within int: at most 536870911.
bool validEntry(const ProcessBCEntry &e)
{
    const BCMatrixShape &s = e.shape;
    const long long m      = s.bcindexmatrixCount;
    return e.blockCount >= 0 && e.chunkCount >= 0 && e.indexContainerCount >= 0 && s.bcindexmatrixSize[0] >= 0 &&
           s.bcindexmatrixSize[1] >= 0 && s.bcindexmatrixSize[2] >= 0 &&
           m == (long long)s.bcindexmatrixSize[0] * s.bcindexmatrixSize[1] * s.bcindexmatrixSize[2] && m <= INT_MAX / 4;
}

// Reads the boundary data of one process into region. The entry has to have passed validEntry,
// since its counts become sizes. Errors are noted in file and not thrown.
void readBoundaryRegion(MPIIOFile &file, MPI_Offset start, const ProcessBCEntry &e,
                        const MPIIORecord::Types<BlockIndexKey> &types, MPI_Datatype chunkType, int process,
                        BoundaryRegion &region)
{
    const bool sized = allocate(file, [&] {
        region.headers.assign((size_t)e.blockCount, BlockBCHeaderXYZ{});
        // Records are read in whole chunks, so the vector may end in unused ones; the headers tell
        // how many count.
        region.records.assign((size_t)e.chunkCount * bcChunkRecords, BoundaryConditionRecord{});
        region.codes.assign((size_t)e.blockCount * (size_t)e.shape.bcindexmatrixCount, 0);
        region.containers.assign((size_t)e.indexContainerCount, 0);
    });
    // After a failed allocation the counts become 0, so that no read goes into vectors that are
    // too small.
    const int b = sized ? e.blockCount : 0, k = sized ? e.chunkCount : 0, g = sized ? e.indexContainerCount : 0;
    const int m = sized ? e.shape.bcindexmatrixCount : 0;
    const MPIIOLayout::BoundaryByProcess layout{ b, k, m, g };
    MPI_Datatype perBlock = MPI_DATATYPE_NULL;
    ContiguousType ints(perBlock, m, MPI_INT);
    if (b > 0) file.readAt(start, region.headers.data(), b, types.bcHeader);
    if (k > 0) file.readAt(layout.records(start), region.records.data(), k, chunkType);
    if (b > 0 && m > 0) file.readAt(layout.codes(start), region.codes.data(), b, perBlock);
    if (g > 0) file.readAt(layout.container(start), region.containers.data(), g, MPI_INT);

    // the counts of the headers must add up to what the table entry announced
    long long entries = 0, indexes = 0;
    for (const BlockBCHeaderXYZ &h : region.headers) {
        if (h.bcCount < 0 || h.indexContainerCount < 0) entries = -1;
        if (entries < 0) break;
        entries += h.bcCount;
        indexes += h.indexContainerCount;
    }
    // The chunks have to be just enough for the entries, rounded up: if a chunk held 4 records, 9
    // entries would need (9 + 3) / 4 = 3 chunks, and a table entry with 2 or 4 would be refused.
    // An earlier failure keeps its own message.
    if (!file.failed() && (entries < 0 || entries > (long long)region.records.size() ||
                           (entries + bcChunkRecords - 1) / bcChunkRecords != k || indexes != g))
        file.fail("the block headers of process " + std::to_string(process) + " in file " + file.getFileName() +
                  " don't match its table entry");
}

// The template bodies stand in this source file, so other files can link only to the key types
// instantiated here. A new key type or template needs its lines in this list.
template GlobalIDKey keyOf<GlobalIDKey>(const Block3D &);
template BlockIndexKey keyOf<BlockIndexKey>(const Block3D &);
template SPtr<Block3D> ownBlockOf(const Grid3D &, const GlobalIDKey &, std::set<const Block3D *> &);
template SPtr<Block3D> ownBlockOf(const Grid3D &, const BlockIndexKey &, std::set<const Block3D *> &);
template KernelRecord<GlobalIDKey> kernelRecordOf(const LBMKernel &, const GlobalIDKey &);
template KernelRecord<BlockIndexKey> kernelRecordOf(const LBMKernel &, const BlockIndexKey &);
template void applyKernelRecord(LBMKernel &, const KernelRecord<GlobalIDKey> &);
template void applyKernelRecord(LBMKernel &, const KernelRecord<BlockIndexKey> &);
template DataSetPart<GlobalIDKey> collectDataSet(const std::vector<SPtr<Block3D>> &, Communicator &);
template DataSetPart<BlockIndexKey> collectDataSet(const std::vector<SPtr<Block3D>> &, Communicator &);
template SPtr<LBMKernel> restoredKernel(LBMKernel &, const Grid3D &, const SPtr<Block3D> &, const ArrayShapeRecord[3],
                                        const double *, const KernelRecord<GlobalIDKey> &);
template SPtr<LBMKernel> restoredKernel(LBMKernel &, const Grid3D &, const SPtr<Block3D> &, const ArrayShapeRecord[3],
                                        const double *, const KernelRecord<BlockIndexKey> &);
template ArrayPart<GlobalIDKey> collectArray(const std::vector<SPtr<Block3D>> &, int, Communicator &);
template ArrayPart<BlockIndexKey> collectArray(const std::vector<SPtr<Block3D>> &, int, Communicator &);
template BoundaryPart<GlobalIDKey> collectBoundaryConds(const std::vector<SPtr<Block3D>> &, int, Communicator &);
template BoundaryPart<BlockIndexKey> collectBoundaryConds(const std::vector<SPtr<Block3D>> &, int, Communicator &);
} // namespace MPIIOCheckpoint
