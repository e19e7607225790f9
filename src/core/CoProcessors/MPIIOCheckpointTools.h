#pragma once

#include <mpi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CoProcessors/MPIIODataStructures.h"
#include "PointerDefinitions.h"

class Block3D;
class BoundaryConditions;
class DataSet3D;
class BoundaryConditionsBlockVisitor;
class Grid3D;

//! Pieces shared by the checkpoint co-processors that index their files by global block ID.
namespace MPIIOCheckpoint
{
int worldRank();
int worldSize();

//! own blocks, levels from coarsest to finest, each level in the grid's order
std::vector<SPtr<Block3D>> collectOwnBlocks(const Grid3D &grid);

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

//! The six optional arrays of a data set, in the order of their presence flags.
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

//! Throws when the value doesn't fit a non-negative int32 of the file format.
std::int32_t to32(long long value, const std::string &what);

//! Collective: the values of the processes that own blocks must agree; the others take them over.
//! Returns whether any process owns blocks.
bool agreeOnValues(std::vector<int> &values, bool hasBlocks, const std::string &what);

BoundaryConditionRecord toRecord(const BoundaryConditions *bc);
//! null for the record of an empty slot
SPtr<BoundaryConditions> fromRecord(const BoundaryConditionRecord &r);
bool isEmptyRecord(const BoundaryConditionRecord &r);

//! fsync of a file or directory; throws on failure
void syncPath(const std::string &name);

//! Collective: the root turns the finished temporary directory into the step directory,
//! replacing an older one in one step where the file system allows.
void commitDirectory(bool isRoot, const std::string &tmpDir, const std::string &stepDir);
//! Collective: the root replaces <cpDir>/cp.txt, through a temporary file, by the step.
void writeStepFile(bool isRoot, const std::string &cpDir, int step);
//! The step in <cpDir>/cp.txt; throws when there is none.
int readStepFile(const std::string &cpDir);

//! Collective: the restored processors carry no algorithms; the visitor of the run attaches them
//! again. Without one, restored boundary nodes that need an algorithm are refused.
void reattachAlgorithms(SPtr<Grid3D> grid, SPtr<BoundaryConditionsBlockVisitor> visitor);
} // namespace MPIIOCheckpoint
