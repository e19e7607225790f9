#pragma once

#include <mpi.h>

#include <string>
#include <vector>

#include "CoProcessors/MPIIOCoProcessor.h"
#include "CoProcessors/MPIIODataStructures.h"
#include "PointerDefinitions.h"

class Block3D;
class BCProcessor;
class BoundaryConditionsBlockVisitor;
class Communicator;
class Grid3D;
class LBMKernel;
class UbScheduler;

//! Checkpoints indexed by global block ID, so that a run restarts on any number of processes:
//! block structure, kernel parameters and distributions, the optional data-set arrays and the
//! boundary conditions, in "<path>/mpi_io_cp/mpi_io_cp_<step>", and the last step in "cp.txt".
class MPIIOMigrationCoProcessor final : public MPIIOCoProcessor
{
public:
    MPIIOMigrationCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, const std::string &path, SPtr<Communicator> comm);
    ~MPIIOMigrationCoProcessor() override;

    //! At due steps: the whole checkpoint, written into "mpi_io_cp_<step>.tmp-<job>" and renamed
    //! when every process succeeded, then "cp.txt"; a failure throws on every process. Temporary
    //! directories left by jobs that died are removed first.
    void process(double step) override;
    void writeCheckpoint(double step) override;
    //! Rebuilds grid, partition, kernels, distributions and boundary conditions of step.
    void restart(int step);

    //! Renumbers the block IDs, then writes the block structure.
    void writeBlocks(int step);
    void writeDataSet(int step);
    void readDataSet(int step);
    void writeBoundaryConds(int step);
    void readBoundaryConds(int step);
    //! Collective: the work of every block of the checkpoint of step by global ID, from its node
    //! codes (MPIIOCheckpoint::blockWorkOf); each process reads an equal share of the blocks.
    std::vector<int> readBlockWorks(int step);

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

    //! Collective; the root replaces "cp.txt" (through a temporary file) by the step.
    void writeCpTimeStep(int step);
    //! The step in "cp.txt"; throws when there is none.
    int readCpTimeStep();

    void setLBMKernel(SPtr<LBMKernel> kernel);
    void setBCProcessor(SPtr<BCProcessor> bcProcessor);
    //! The visitor (with the adapters of the run) that gives the restored boundary nodes their
    //! algorithms again at the end of restart.
    void setBCVisitor(SPtr<BoundaryConditionsBlockVisitor> visitor);

private:
    //! own blocks, levels from coarsest to finest, each level in the grid's order
    std::vector<SPtr<Block3D>> collectOwnBlocks() const;

    void writeDataSetIn(const std::string &dir);
    void readDataSetIn(const std::string &dir);
    void writeArrayIn(const std::string &dir, int array);
    void readArrayIn(const std::string &dir, int array);
    void writeBoundaryCondsIn(const std::string &dir);
    void readBoundaryCondsIn(const std::string &dir);
    //! root: the finished temporary directory becomes the step directory
    void commitDirectory(const std::string &tmpDir, const std::string &stepDir);

    const MPIIORecord::Types<GlobalIDKey> types{ false };
    //! n doubles, or M ints, during one call
    MPI_Datatype dataSetDoubleType{ MPI_DATATYPE_NULL };
    MPI_Datatype bcindexmatrixType{ MPI_DATATYPE_NULL };

    BCMatrixShape boundCondParamStr{};
    SPtr<LBMKernel> lbmKernel;
    SPtr<BCProcessor> bcProcessor;
    SPtr<BoundaryConditionsBlockVisitor> bcVisitor;
};
