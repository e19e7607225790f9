#pragma once

#include <mpi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CoProcessors/MPIIODataStructures.h"
#include "PointerDefinitions.h"

class Block3D;
class BCProcessor;
class BoundaryConditions;
class BoundaryConditionsBlockVisitor;
class DataSet3D;
class Grid3D;
class LBMKernel;

//! Pieces that the MPI-IO checkpoint co-processors and the converter share: the optional
//! data-set arrays, the packing of boundary conditions into records, the MPI types of the
//! records, size checks and agreement across processes.
namespace MPIIOCheckpointTools
{
int worldRank();
int worldSize();

//! A contiguous type committed for the lifetime of the guard.
class ContiguousType
{
public:
    ContiguousType(MPI_Datatype &member, int count, MPI_Datatype base);
    ~ContiguousType();
    ContiguousType(const ContiguousType &) = delete;
    ContiguousType &operator=(const ContiguousType &) = delete;

private:
    MPI_Datatype &type;
};

//! The six optional arrays of a data set, in the order of the presence flags.
struct ArrayKind
{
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

//! The value as a file field; throws when it is negative or does not fit 32 bits.
std::int32_t to32(long long value, const std::string &what);

//! Collective: the values of the processes that own blocks must agree; the others take them over.
//! Returns whether any process owns blocks.
bool agreeOnValues(std::vector<int> &values, bool hasBlocks, const std::string &what);

//! The record of an entry; all zero for an empty one.
BoundaryConditionRecord toRecord(const SPtr<BoundaryConditions> &bc);
//! The entry of a record; null for an empty record.
SPtr<BoundaryConditions> fromRecord(const BoundaryConditionRecord &r);
//! Every field zero.
bool isEmptyRecord(const BoundaryConditionRecord &r);

//! Committed types of the shared records (the struct types resized to the records' sizes).
MPI_Datatype makeBoundaryConditionType();
MPI_Datatype makeStructType(int count, const int *lengths, const MPI_Datatype *types, MPI_Aint extent);

//! The blocks of this process, levels from coarsest to finest, each level in the grid's order.
std::vector<SPtr<Block3D>> ownBlocks(const Grid3D &grid);

//! The per-process regions that follow each other in rank order: receives the own start from
//! rank - 1 (rank 0 takes first), passes start + size on to rank + 1 (tag 5), returns the start.
MPI_Offset regionStart(MPI_Offset first, MPI_Offset size);

//! The kernel of block after checking its data set and distributions: at the first block the
//! shapes of its three distribution arrays and its array presence flags are taken, at any other
//! they must be the same (else it throws, naming firstName); its values are appended.
const LBMKernel &appendDistributions(const Block3D &block, const std::string &where, bool first,
                                     const std::string &firstName, ArrayShapeRecord shapes[3], std::uint8_t flags[6],
                                     std::vector<double> &values);

//! A kernel for block, cloned from the prototype, with distributions of the three shapes taken
//! from values and the stored parameters; throws when the shapes don't fit the block.
SPtr<LBMKernel> restoreKernel(LBMKernel &prototype, const SPtr<Block3D> &block, const Grid3D &grid,
                              const ArrayShapeRecord shapes[3], const double *values, double collFactor,
                              double deltaT, int ghostLayerWidth, bool compressible, bool withForcing,
                              const std::string &where);
//! A processor cloned from the prototype for kernel, holding the stored entries, node codes and
//! index container; throws on a node code outside the entries or a matrix that doesn't fit.
SPtr<BCProcessor> restoreBCProcessor(BCProcessor &prototype, const SPtr<LBMKernel> &kernel,
                                     const BoundaryConditionRecord *records, int count, std::vector<int> &codes,
                                     const BCMatrixShape &shape, std::vector<int> &container,
                                     const std::string &where);
//! Collective: the visitor gives the restored boundary nodes of blocks their algorithms; without
//! one, entries that need an algorithm are refused.
void attachBCAlgorithms(SPtr<Grid3D> grid, const SPtr<BoundaryConditionsBlockVisitor> &visitor,
                        const std::vector<SPtr<Block3D>> &blocks);

//! fsync of a file or directory.
void syncPath(const std::string &name);
//! Collective: the root replaces dir by an empty directory; a failure throws on every process.
void freshDirectory(bool isRoot, const std::string &dir);
//! Collective: the root makes the finished temporary directory the step directory, replacing an
//! older one; a failure throws on every process.
void commitDirectory(bool isRoot, const std::string &tmpDir, const std::string &stepDir);
//! Collective: the root replaces the step file (through a temporary file) by the step.
void writeStepFile(bool isRoot, const std::string &name, int step);
//! The step in the step file; throws when there is none.
int readStepFile(const std::string &name);
} // namespace MPIIOCheckpointTools
