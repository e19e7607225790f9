#pragma once

#include <mpi.h>

#include <string>
#include <vector>

#include "CoProcessors/CoProcessor.h"
#include "PointerDefinitions.h"

class Communicator;
class Grid3D;
class UbScheduler;

//! Base of the MPI-IO checkpoint co-processors: path, communicator, the block-structure
//! file "cpBlocks.bin" and the truncation of the files of a checkpoint directory.
class MPIIOCoProcessor : public CoProcessor
{
public:
    //! className: the name in the log lines of the block file
    MPIIOCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, const std::string &path, SPtr<Communicator> comm,
                     const std::string &className = "MPIIOCoProcessor");
    ~MPIIOCoProcessor() override;

    void process(double step) override = 0;
    //! a checkpoint stores the ghost layers with the rest of the distributions
    bool readsGhostLayersAt(double step) override { return dueAt(step); }
    bool storesGhostLayersAt(double step) override { return dueAt(step); }
    //! Collective: writes the checkpoint of step whatever the schedule and names it in cp.txt.
    virtual void writeCheckpoint(double step) = 0;

    //! Collective: writes the block structure of the grid for step.
    void writeBlocks(int step);
    //! Collective: replaces the grid's blocks and parameters by those stored for step.
    void readBlocks(int step);
    //! Collective: creates the directory of step and empties its ten files.
    void clearAllFiles(int step);

    //! <path>/mpi_io_cp/mpi_io_cp_<step>
    std::string getStepDirectory(int step) const;

protected:
    void writeBlocksIn(const std::string &dir);
    void readBlocksIn(const std::string &dir);
    void clearAllFilesIn(const std::string &dir);
    //! Collective: writes "cpChecksums.txt" with the CRC-32 and size of every checkpoint file of dir.
    void writeChecksumsIn(const std::string &dir);
    //! Collective: throws on every process, naming the file, when a file of dir differs from its checksum.
    void verifyChecksumsIn(const std::string &dir);
    //! collective: creates dir and empties the named files in it
    void clearFilesIn(const std::string &dir, const std::vector<std::string> &names);
    //! the two log lines of a phase: the title with the rank, then the memory line
    void logPhase(const std::string &title) const;

    std::string path;
    SPtr<Communicator> comm;
    std::string className;
    MPI_Datatype gridParamType;
    MPI_Datatype block3dType;
};
