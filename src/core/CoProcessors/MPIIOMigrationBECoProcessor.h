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

//! Checkpoints whose files hold the blocks as one array by global ID without per-block headers.
//! Before writing, the blocks are renumbered so that each process owns one run of IDs and writes
//! every file in one piece. On restart each process reads an equal slice of every file and sends
//! each block to its owner in the new partition (block exchange), which rebuilds its kernel.
//! Files of a step: cpBlocks.bin, cpDataSet.bin, cpKernels.bin, cpArrays.bin and six array
//! files, cpBC1.bin (node codes), cpBC2.bin (records), and the tag file naming the variant.
class MPIIOMigrationBECoProcessor final : public MPIIOCoProcessor
{
public:
    MPIIOMigrationBECoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, const std::string &path,
                                SPtr<Communicator> comm);
    ~MPIIOMigrationBECoProcessor() override;

    //! At due steps: the whole checkpoint, written into "mpi_io_cp_<step>.tmp" and renamed when
    //! every process succeeded, then "cp.txt"; a failure throws on every process.
    void process(double step) override;
    //! The checkpoint of step whatever the schedule.
    void writeCheckpoint(double step) override;
    //! Rebuilds grid, partition, kernels, distributions, arrays and boundary conditions of step.
    //! Refuses before touching the grid when a prototype or the viscosity is missing or the
    //! directory holds no checkpoint of this variant.
    void restart(int step);

    //! Collective: creates the directory of step and empties its checkpoint files.
    void clearAllFiles(int step);
    //! Renumbers the blocks (each process one run of IDs), then writes the block structure.
    void writeBlocks(int step);
    void writeDataSet(int step);
    void readDataSet(int step);
    void writeBoundaryConds(int step);
    void readBoundaryConds(int step);
    //! Collective: the work of every block of the checkpoint of step by global ID, from its node
    //! codes (MPIIOCheckpoint::blockWorkOf); each process reads its slice of the blocks.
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

    //! Collective: sends the blocks firstID..endID-1 of the slice (valuesPerBlock values each) to
    //! their owners. received[s] gets the count, then ID and values per block from process s.
    //! A block missing from the grid throws on every process before any message is sent.
    void blocksExchange(int tag, int firstID, int endID, int valuesPerBlock, std::vector<double> &slice,
                        std::vector<std::vector<double>> &received);

    //! Collective; the root replaces "cp.txt" (through a temporary file) by the step.
    void writeCpTimeStep(int step);
    //! The step in "cp.txt"; throws when there is none.
    int readCpTimeStep();

    void setLBMKernel(SPtr<LBMKernel> kernel);
    void setBCProcessor(SPtr<BCProcessor> bcProcessor);
    //! The lattice viscosity from which restored blocks without stored parameters get their rate.
    void setNu(double nu);
    //! The visitor (with the adapters of the run) that gives the restored boundary nodes their
    //! algorithms again at the end of restart.
    void setBCVisitor(SPtr<BoundaryConditionsBlockVisitor> visitor);

    //! Content of the tag file "cpVariant.txt" of every step directory.
    static const char *const variantTag;

private:
    //! Collective: M, the nodes of a node-code matrix, and the matrices of the blocks
    //! first..first+count-1 from cpBC1.bin of dir
    void readCodeMatrices(const std::string &dir, int first, int count, int &M, std::vector<int> &codes);
    template <class T>
    void exchange(int tag, int firstID, int endID, int valuesPerBlock, std::vector<T> &slice,
                  std::vector<std::vector<T>> &received, MPI_Datatype unitType, MPI_Datatype valueType);

    //! The slice of global IDs this process reads: [first, first + count).
    void sliceOf(int &first, int &count) const;
    //! Throws unless the prototypes and the viscosity are set.
    void checkPrototypes() const;
    void checkVariant(const std::string &dir) const;

    void clearAllFilesIn(const std::string &dir);
    void writeDataSetIn(const std::string &dir);
    void readDataSetIn(const std::string &dir);
    void writeArrayIn(const std::string &dir, int array);
    void readArrayIn(const std::string &dir, int array);
    void writeBoundaryCondsIn(const std::string &dir);
    void readBoundaryCondsIn(const std::string &dir);
    void writeVariantIn(const std::string &dir);

    const MPIIORecord::Types<GlobalIDKey> types{ false };
    MPI_Datatype exchangeUnitDoubleType;
    MPI_Datatype exchangeUnitIntType;
    //! n doubles or M ints per block during one call
    MPI_Datatype blockValuesType{ MPI_DATATYPE_NULL };

    BCMatrixShape boundCondParamStr{};
    SPtr<LBMKernel> lbmKernel;
    SPtr<BCProcessor> bcProcessor;
    SPtr<BoundaryConditionsBlockVisitor> bcVisitor;
    double nu{ -999.999 };
};
