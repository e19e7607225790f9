#pragma once

#include <mpi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CoProcessors/CoProcessor.h"
#include "PointerDefinitions.h"

class Communicator;
class DirectoryLock;
class Grid3D;
class UbScheduler;

//! Base of the MPI-IO checkpoint co-processors: path, communicator, the block-structure
//! file "cpBlocks.bin" and the truncation of the files of a checkpoint directory. The root
//! holds the lock of the path ("job.lock") for the co-processor's lifetime: a second job on the
//! same checkpoints is refused.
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

    //! Collective: throws on every process, naming the file, when a file of the directory of step
    //! differs from its checksum, a required file has none, or the directory holds another step.
    //! A directory without the step file (written by an older build) is accepted with a warning.
    void verifyStepDirectory(int step, const std::vector<std::string> &required);

    //! Text stored with every checkpoint written from now on, in "cpGrid.cfg" under its checksum:
    //! the keys of the grid that a restart checks against its own.
    void setGridKeys(const std::string &text);
    //! Collective: the grid keys stored with the checkpoint of step, on every process. For a
    //! checkpoint without them (written by an older build) those of olderFile, with a warning;
    //! throws on every process, naming the files, when neither can be read.
    std::string readGridKeys(int step, const std::string &olderFile = std::string());

    //! Name of the file that holds the step of a step directory.
    static const char *const stepStampFile;
    //! Name of the file that holds the grid keys of a step directory.
    static const char *const gridKeysFile;
    //! Name of the file that holds the checksums of a step directory.
    static const char *const checksumsFile;

protected:
    void writeBlocksIn(const std::string &dir);
    void readBlocksIn(const std::string &dir);
    void clearAllFilesIn(const std::string &dir);
    //! Collective: the checkpoint of step through this job's temporary directory: the temporary
    //! directories of dead jobs go, write(tmpDir) fills it, the step file and the checksums of
    //! every file are added, then it becomes the step directory and (with nameStep) "cp.txt" names
    //! the step. On a failure (thrown on every process) the temporary directory goes.
    void writeStepDirectory(int step, const std::function<void(const std::string &)> &write, bool nameStep = true);
    //! Collective: writes "cpChecksums.txt" with the CRC-32 and size of every file of dir.
    void writeChecksumsIn(const std::string &dir);
    //! Collective: throws on every process, naming the file, when a file of dir differs from its
    //! checksum or one of required has none.
    void verifyChecksumsIn(const std::string &dir, const std::vector<std::string> &required);
    //! the ten files of the migration layout (with a leading '/')
    static std::vector<std::string> migrationFiles();
    //! root: removes the temporary directories and files of jobs that no longer run
    void removeLeftovers() const;
    //! collective: creates dir and empties the named files in it
    void clearFilesIn(const std::string &dir, const std::vector<std::string> &names);
    //! The block records of cpBlocks.bin at their aligned size (56 bytes, padding included)
    //! instead of their 53 bytes of fields.
    void useAlignedBlockRecords();
    //! the two log lines of a phase: the title with the rank, then the memory line
    void logPhase(const std::string &title) const;

    std::string path;
    //! the root's lock of path, shared within the job
    std::shared_ptr<DirectoryLock> lock;
    //! "<host>-<pid>" of the root, the same on every process: names this job's temporary files
    std::string jobTag;
    SPtr<Communicator> comm;
    std::string className;
    MPI_Datatype gridParamType;
    MPI_Datatype block3dType;
    //! the text of "cpGrid.cfg"; none is written when empty
    std::string gridKeys;
    //! bytes of a block record in cpBlocks.bin
    MPI_Offset blockRecordBytes{ 53 };
};
