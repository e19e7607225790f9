#pragma once

#include <mpi.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CoProcessors/MPIIODataStructures.h"
#include "PointerDefinitions.h"
#include "basics/memory/MbPoolAllocator.h"

class Block3D;
class BoundaryConditions;
class DataSet3D;
class BCArray3D;
class BCProcessor;
class BoundaryConditionsBlockVisitor;
class Communicator;
class D3Q27EsoTwist3DSplittedVector;
class LBMKernel;
class Grid3D;
class MPIIOFile;

//! Pieces shared by the checkpoint co-processors that index their files by global block ID.
namespace MPIIOCheckpoint
{
int worldRank();
int worldSize();

//! own blocks, levels from coarsest to finest, each level in the grid's order
std::vector<SPtr<Block3D>> collectOwnBlocks(const Grid3D &grid);

//! Restores the global IDs of the grid's blocks and its ID map when it goes out of scope: a
//! checkpoint renumbers the blocks for its files, the running job keeps its own IDs.
class KeptBlockIDs
{
public:
    explicit KeptBlockIDs(Grid3D &grid);
    ~KeptBlockIDs();
    KeptBlockIDs(const KeptBlockIDs &)            = delete;
    KeptBlockIDs &operator=(const KeptBlockIDs &) = delete;

private:
    Grid3D &grid;
    std::vector<std::pair<SPtr<Block3D>, int>> ids;
    std::map<int, SPtr<Block3D>> idMap;
};

//! A contiguous type committed for the lifetime of the guard.
class ContiguousType
{
public:
    ContiguousType(MPI_Datatype &member, int count, MPI_Datatype base);
    ~ContiguousType();
    ContiguousType(const ContiguousType &)            = delete;
    ContiguousType &operator=(const ContiguousType &) = delete;

private:
    MPI_Datatype &type;
};

//! The six optional arrays of a data set, in the order of their presence flags.
struct ArrayKind {
    const char *file;
    const char *writer;
    const char *reader;
    const char *name;
};
extern const ArrayKind arrayKinds[6];
const int relaxationFactorArray = 5;

//! Extents (d4 = 1 for the relaxation factor) and values of an array of the data set; null when absent.
MbPoolVector<double> *arrayOf(const DataSet3D &ds, int array, long long extents[4]);
//! Installs a new array adopting values (whose size is the product of the extents).
void setArray(DataSet3D &ds, int array, MbPoolVector<double> &values, const std::int32_t d[4]);

//! Throws when the value doesn't fit a non-negative int32 of the file format.
std::int32_t to32(long long value, const std::string &what);

//! Collective: the values of the processes that own blocks must agree; the others take them over.
//! Returns whether any process owns blocks.
bool agreeOnValues(std::vector<int> &values, bool hasBlocks, const std::string &what);

//! The distributions of the block's kernel with their shape records and the data set's array
//! flags; throws when the block has none.
SPtr<D3Q27EsoTwist3DSplittedVector> distributionsOf(const Block3D &block, ArrayShapeRecord shapes[3],
                                                    ArrayPresenceFlags &flags);
//! local, non-local and rest values in storage order
void appendDistributions(D3Q27EsoTwist3DSplittedVector &fd, std::vector<double> &values);
//! the number of values per block of the shape records, -1 when they don't describe one layout
long long valuesPerBlock(const ArrayShapeRecord shapes[3]);
//! the number of values of a stored averaged array's shape, -1 when it describes none
long long arrayValueCount(const ArrayShapeRecord &shape, int array);
//! distributions of the shapes adopting n values
SPtr<D3Q27EsoTwist3DSplittedVector> makeDistributions(const ArrayShapeRecord shapes[3], const double *values);
//! The prototype cloned for the block, as the kernel visitor does, with a data set holding fd;
//! throws when fd doesn't fit the block.
SPtr<LBMKernel> cloneKernelFor(LBMKernel &prototype, const Grid3D &grid, const SPtr<Block3D> &block,
                               const SPtr<D3Q27EsoTwist3DSplittedVector> &fd);

//! The key of a block in the files, its name in messages and the block of a stored key.
template <class Key>
Key keyOf(const Block3D &block);
std::string nameOf(const GlobalIDKey &key);
std::string nameOf(const BlockIndexKey &key);
template <class Key>
std::string nameOf(const Block3D &block)
{
    return nameOf(keyOf<Key>(block));
}
SPtr<Block3D> blockOf(const Grid3D &grid, const GlobalIDKey &key);
SPtr<Block3D> blockOf(const Grid3D &grid, const BlockIndexKey &key);
//! The own block of a stored key; throws when the grid gives it to another process or the key
//! repeats.
template <class Key>
SPtr<Block3D> ownBlockOf(const Grid3D &grid, const Key &key, std::set<const Block3D *> &seen);

template <class Key>
KernelRecord<Key> kernelRecordOf(const LBMKernel &kernel, const Key &key);
template <class Key>
void applyKernelRecord(LBMKernel &kernel, const KernelRecord<Key> &r);

//! What a process writes of the distributions: per own block its kernel record and n values.
template <class Key>
struct DataSetPart {
    std::vector<KernelRecord<Key>> records;
    ArrayShapeRecord shapes[3]{};
    ArrayPresenceFlags flags{};
    std::vector<double> values;
    int n{ 0 };
    //! whether any process owns blocks
    bool anyBlocks{ false };
};
//! Collective: the records and values of the blocks, the shapes and flags agreed over all
//! processes (also those without blocks); throws on every process where they differ.
template <class Key>
DataSetPart<Key> collectDataSet(const std::vector<SPtr<Block3D>> &blocks, Communicator &comm);
//! The kernel restored for the block from its record, the shapes and its values.
template <class Key>
SPtr<LBMKernel> restoredKernel(LBMKernel &prototype, const Grid3D &grid, const SPtr<Block3D> &block,
                               const ArrayShapeRecord shapes[3], const double *values, const KernelRecord<Key> &r);

//! What a process writes of an averaged array: per own block its key and n values.
template <class Key>
struct ArrayPart {
    std::vector<Key> keys;
    std::vector<int> extents = std::vector<int>(4, 0);
    std::vector<double> values;
    int n{ 0 };
    bool anyBlocks{ false };
    ArrayShapeRecord shape() const
    {
        return ArrayShapeRecord{ 0, 0, 0, { extents[0], extents[1], extents[2], extents[3] } };
    }
};
//! Collective: the keys and values of array of the blocks, the extents agreed over all processes.
template <class Key>
ArrayPart<Key> collectArray(const std::vector<SPtr<Block3D>> &blocks, int array, Communicator &comm);
//! Installs array of the block's data set from n values with the extents d.
void restoreArray(const Block3D &block, const std::string &where, int array, const double *values, size_t n,
                  const std::int32_t d[4]);

//! What a process writes of the boundary conditions: per own block its header, then the records,
//! node codes (M per block) and index containers of all of them one after another.
template <class Key>
struct BoundaryPart {
    std::vector<BCHeaderRecord<Key>> headers;
    std::vector<BoundaryConditionRecord> records;
    std::vector<int> codes;
    std::vector<int> containers;
    BCMatrixShape shape{};
    bool anyBlocks{ false };
};
//! Collective: the boundary data of the blocks, the matrix shape agreed over all processes.
//! blockCount >= 0: global IDs must lie within 0..blockCount-1.
template <class Key>
BoundaryPart<Key> collectBoundaryConds(const std::vector<SPtr<Block3D>> &blocks, int blockCount, Communicator &comm);
//! The prototype's clone for the block's kernel with the node array of the stored data, checked
//! for consistency.
SPtr<BCProcessor> restoredProcessor(BCProcessor &prototype, const Block3D &block, const std::string &where,
                                    const BoundaryConditionRecord *records, int count, const int *codes,
                                    const int *container, int containerCount, const BCMatrixShape &shape);

//! The presence flags of "cpArrays.bin" and, with processes, the process count behind them (the
//! per-process layout); fails the file where it holds no such.
void readPresenceFlags(MPIIOFile &file, MPI_Datatype flagsType, ArrayPresenceFlags &flags,
                       std::int32_t *processes = nullptr);

//! The regions of the per-process files, read by the per-process restart (its own) and by the
//! converter (every one): each reads the region at start and fails the file where its contents
//! don't fit together.
void readDataSetRegion(MPIIOFile &file, MPI_Offset start, int c, int n, const MPIIORecord::Types<BlockIndexKey> &types,
                       std::vector<BlockKernelRecordXYZ> &records, std::vector<double> &values);
void readArrayRegion(MPIIOFile &file, MPI_Offset start, int c, int n, const MPIIORecord::Types<BlockIndexKey> &types,
                     std::vector<BlockIndexKey> &keys, std::vector<double> &values);
//! whether a table entry of the per-process "cpBC.bin" describes a region
bool validEntry(const ProcessBCEntry &e);
struct BoundaryRegion {
    std::vector<BlockBCHeaderXYZ> headers;
    //! bcChunkRecords per chunk
    std::vector<BoundaryConditionRecord> records;
    std::vector<int> codes;
    std::vector<int> containers;
};
//! chunkType: bcChunkRecords records; the headers must add up to the entry of process
void readBoundaryRegion(MPIIOFile &file, MPI_Offset start, const ProcessBCEntry &e,
                        const MPIIORecord::Types<BlockIndexKey> &types, MPI_Datatype chunkType, int process,
                        BoundaryRegion &region);

//! The node array of the block's processor (global ID within 0..blockCount-1 unless blockCount
//! is negative); throws without one.
BCArray3D &bcArrayOf(const Block3D &block, int blockCount);
//! Work of a block from its node-code matrix (n1 x n2 x n3 nodes, x1 fastest, one ghost layer),
//! the weight of its vertex in the partition, as a fresh start weighs it
//! (InteractorsHelper::blockWork): its inner nodes that are not solid, counted once more where
//! one of their 26 neighbours is solid.
int blockWorkOf(const int *codes, int n1, int n2, int n3);
//! Collective: the works of all blocks by global ID, from those each process found (0 for the
//! others).
std::vector<int> allBlockWorks(const std::vector<int> &found);
//! The blocks of a process's share of 0..blockCount-1 when every process reads an equal share.
void shareOf(int blockCount, int &first, int &count);

BoundaryConditionRecord toRecord(const BoundaryConditions *bc);
//! null for the record of an empty slot
SPtr<BoundaryConditions> fromRecord(const BoundaryConditionRecord &r);
bool isEmptyRecord(const BoundaryConditionRecord &r);

//! The per-process regions that follow each other in rank order: receives the own start from
//! rank - 1 (rank 0 takes first), passes start + size on to rank + 1 (tag 5), returns the start.
MPI_Offset regionStart(MPI_Offset first, MPI_Offset size);
//! Collective: the root replaces dir by an empty directory; a failure throws on every process.
void freshDirectory(bool isRoot, const std::string &dir);

//! fsync of a file or directory; throws on failure
void syncPath(const std::string &name);

//! Where the step directory waits while the temporary directory takes its place, a temporary of
//! the same job: "<stepDir>.old<suffix of tmpDir>" (".old.tmp-<host>-<pid>").
std::string replacedDirectory(const std::string &tmpDir, const std::string &stepDir);
//! Replaces dir by newDir with two renames, where the file system can't exchange two directories
//! in one step: dir goes to oldDir, newDir takes its place and oldDir is removed. When newDir
//! can't take the place, dir is back and the error thrown.
void replaceByRenames(const std::string &newDir, const std::string &dir, const std::string &oldDir);
//! Collective: the root turns the finished temporary directory into the step directory,
//! replacing an older one in one step where the file system allows.
void commitDirectory(bool isRoot, const std::string &tmpDir, const std::string &stepDir);
//! Collective: write(dir) fills "<stepDir><tmpSuffix>", which then becomes the step directory; on
//! a failure (thrown on every process) the temporary directory goes.
void writeThroughTemporary(bool isRoot, const std::string &stepDir, const std::string &tmpSuffix,
                           const std::function<void(const std::string &)> &write);
inline void writeThroughTemporary(bool isRoot, const std::string &stepDir,
                                  const std::function<void(const std::string &)> &write)
{
    writeThroughTemporary(isRoot, stepDir, ".tmp", write);
}
//! Collective: the root replaces <cpDir>/cp.txt, through the temporary file "cp.txt<tmpSuffix>", by
//! the step.
void writeStepFile(bool isRoot, const std::string &cpDir, int step, const std::string &tmpSuffix = ".tmp");
//! The step in <cpDir>/cp.txt; throws when there is none.
int readStepFile(const std::string &cpDir);

//! Collective: the restored processors carry no algorithms; the visitor of the run attaches them
//! again. Without one, restored boundary nodes that need an algorithm are refused.
void reattachAlgorithms(SPtr<Grid3D> grid, SPtr<BoundaryConditionsBlockVisitor> visitor);
} // namespace MPIIOCheckpoint
