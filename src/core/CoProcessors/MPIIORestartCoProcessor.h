#pragma once

#include <mpi.h>

#include <string>
#include <vector>

#include "CoProcessors/MPIIOCoProcessor.h"
#include "CoProcessors/MPIIODataStructures.h"
#include "PointerDefinitions.h"

class Block3D;
class MPIIOFile;
class BCProcessor;
class BoundaryConditionsBlockVisitor;
class Communicator;
class Grid3D;
class LBMKernel;
class UbScheduler;

//! Checkpoints with one region per process in every file but the block file: every process
//! writes its own blocks, keyed by index triple and level. A restart therefore needs the same
//! process count and block distribution; CheckpointConverter turns such a checkpoint into the
//! layout by global ID for another count. The process count of the writing run is kept in "cpArrays.bin"
//! behind the six presence flags.
class MPIIORestartCoProcessor final : public MPIIOCoProcessor
{
public:
    MPIIORestartCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, const std::string &path, SPtr<Communicator> comm);
    ~MPIIORestartCoProcessor() override;

    //! At due steps: writeCheckpoint.
    void process(double step) override;
    //! The whole checkpoint of step (truncated to int) whatever the schedule, written into a
    //! temporary directory that replaces the step directory when every process succeeded, then
    //! "cp.txt".
    void writeCheckpoint(double step) override;
    //! Rebuilds grid, kernels, distributions, arrays and boundary conditions of step; refuses a
    //! checkpoint of another process count.
    void restart(int step);

    //! Collective: the step directory made ready for the writers (array files deleted).
    void clearAllFiles(int step);
    void writeDataSet(int step);
    void readDataSet(int step);
    void writeBoundaryConds(int step);
    void readBoundaryConds(int step);

    void writeAverageDensityArray(int step);
    void writeAverageVelocityArray(int step);
    void writeAverageFluktuationsArray(int step);
    void writeAverageTripleArray(int step);
    void writeShearStressValArray(int step);
    void writeRelaxationFactor(int step);
    void readAverageDensityArray(int step);
    void readAverageVelocityArray(int step);
    void readAverageFluktuationsArray(int step);
    void readAverageTripleArray(int step);
    void readShearStressValArray(int step);
    void readRelaxationFactor(int step);

    void writeCpTimeStep(int step);
    //! The step in "cp.txt"; throws when there is none.
    int readCpTimeStep();

    void setLBMKernel(SPtr<LBMKernel> kernel);
    void setBCProcessor(SPtr<BCProcessor> bcProcessor);
    //! The visitor (with the adapters of the run) that gives the restored boundary nodes their
    //! algorithms again at the end of restart.
    void setBCVisitor(SPtr<BoundaryConditionsBlockVisitor> visitor);

private:
    void writeDataSetIn(const std::string &dir);
    void readDataSetIn(const std::string &dir);
    void writeArrayIn(const std::string &dir, int array);
    void readArrayIn(const std::string &dir, int array);
    void writeBoundaryCondsIn(const std::string &dir);
    void readBoundaryCondsIn(const std::string &dir);
    //! Collective: the presence flags and process count of "cpArrays.bin"; throws on every
    //! process when the count is not this run's.
    void readArrayFlags(const std::string &dir, ArrayPresenceFlags &flags);
    //! Collective: c at 4 r of the tables holds the number of own blocks of the restored grid.
    void checkOwnCount(MPIIOFile &file, long long count, size_t ownBlocks) const;
    //! Fails the file when the own region ends behind its end.
    void checkRegionEnd(MPIIOFile &file, MPI_Offset end, MPI_Offset fileSize) const;

    //! the records at their in-memory sizes, padding included
    const MPIIORecord::Types<BlockIndexKey> types{ true };
    //! bcChunkRecords boundary-condition records
    MPI_Datatype bcChunkType;
    //! n doubles, or m ints, during one call
    MPI_Datatype dataSetDoubleType{ MPI_DATATYPE_NULL };
    MPI_Datatype bcindexmatrixType{ MPI_DATATYPE_NULL };

    BCMatrixShape bcMatrixShape{};
    SPtr<LBMKernel> lbmKernel;
    SPtr<BCProcessor> bcProcessor;
    SPtr<BoundaryConditionsBlockVisitor> bcVisitor;
};
