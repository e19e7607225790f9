#pragma once

#include <mpi.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CoProcessors/MPIIODataStructures.h"
#include "PointerDefinitions.h"

class Block3D;
class BoundaryConditions;
class DataSet3D;
class BCArray3D;
class BCProcessor;
class BoundaryConditionsBlockVisitor;
class D3Q27EsoTwist3DSplittedVector;
class LBMKernel;
class Grid3D;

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
std::vector<double> *arrayOf(const DataSet3D &ds, int array, long long extents[4]);
//! Installs a new array adopting values (whose size is the product of the extents).
void setArray(DataSet3D &ds, int array, std::vector<double> &values, const std::int32_t d[4]);

//! Throws when the value doesn't fit a non-negative int32 of the file format.
std::int32_t to32(long long value, const std::string &what);

//! Collective: the values of the processes that own blocks must agree; the others take them over.
//! Returns whether any process owns blocks.
bool agreeOnValues(std::vector<int> &values, bool hasBlocks, const std::string &what);

//! Struct type of the given field blocks, displacements from the fields' extents, resized to
//! the record's size in memory; committed.
MPI_Datatype makeRecordType(int count, const int *blocks, const MPI_Datatype *types, MPI_Aint recordSize);

//! The distributions of the block's kernel with their shape records and the data set's array
//! flags; throws when the block has none.
SPtr<D3Q27EsoTwist3DSplittedVector> distributionsOf(const Block3D &block, ArrayShapeRecord shapes[3],
                                                    ArrayPresenceFlags &flags);
//! local, non-local and rest values in storage order
void appendDistributions(D3Q27EsoTwist3DSplittedVector &fd, std::vector<double> &values);
//! the number of values per block of the shape records, -1 when they don't describe one layout
long long valuesPerBlock(const ArrayShapeRecord shapes[3]);
//! distributions of the shapes adopting n values
SPtr<D3Q27EsoTwist3DSplittedVector> makeDistributions(const ArrayShapeRecord shapes[3], const double *values);
//! The prototype cloned for the block, as the kernel visitor does, with a data set holding fd;
//! throws when fd doesn't fit the block.
SPtr<LBMKernel> cloneKernelFor(LBMKernel &prototype, const Grid3D &grid, const SPtr<Block3D> &block,
                               const SPtr<D3Q27EsoTwist3DSplittedVector> &fd);
BlockKernelRecord kernelRecordOf(const LBMKernel &kernel, int globalID);
void applyKernelRecord(LBMKernel &kernel, const BlockKernelRecord &r);

//! Values of array k of the block's data set; the first block's extents are taken, later
//! blocks must have the same.
const std::vector<double> &arrayValuesOf(const Block3D &block, int array, std::vector<int> &extents, bool first,
                                         int firstID);

//! The node array of the block's processor (global ID within 0..blockCount-1); throws without one.
BCArray3D &bcArrayOf(const Block3D &block, int blockCount);
//! nx1, nx2, nx3 and the element count of the node-code matrix
std::vector<int> matrixShapeOf(BCArray3D &bcArray);
std::vector<BoundaryConditionRecord> recordsOf(const BCArray3D &bcArray);
//! A node array from stored records, codes and free slots, checked for consistency.
SPtr<BCArray3D> makeBCArray(const std::vector<BoundaryConditionRecord> &records, std::vector<int> &codes,
                            const std::vector<int> &container, const BCMatrixShape &shape, const std::string &where);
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

//! The prototype's clone for the kernel holding bcArray; throws when the sizes don't fit.
SPtr<BCProcessor> processorFor(BCProcessor &prototype, const SPtr<LBMKernel> &kernel, const SPtr<BCArray3D> &bcArray,
                               const std::string &where);

BoundaryConditionRecord toRecord(const BoundaryConditions *bc);
//! null for the record of an empty slot
SPtr<BoundaryConditions> fromRecord(const BoundaryConditionRecord &r);
bool isEmptyRecord(const BoundaryConditionRecord &r);

//! The per-process regions that follow each other in rank order: receives the own start from
//! rank - 1 (rank 0 takes first), passes start + size on to rank + 1 (tag 5), returns the start.
MPI_Offset regionStart(MPI_Offset first, MPI_Offset size);
//! Committed type of a BoundaryConditionRecord: its 193 bytes of fields.
MPI_Datatype makeBoundaryConditionType();
//! Committed type of a BoundaryConditionRecord with its trailing padding: all 200 bytes.
MPI_Datatype makeAlignedBoundaryConditionType();

//! Zeroes the bytes of each record behind its first `used` bytes, which a type that moves the
//! whole record writes into the file.
template <class T>
void clearPadding(std::vector<T> &records, std::size_t used)
{
    for (T &r : records) std::memset(reinterpret_cast<char *>(&r) + used, 0, sizeof(T) - used);
}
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
