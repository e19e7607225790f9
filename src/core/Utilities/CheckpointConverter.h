#pragma once

#include <mpi.h>

#include <string>
#include <vector>

#include "CoProcessors/MPIIODataStructures.h"
#include "PointerDefinitions.h"

class Communicator;
class Grid3D;
class MPIIOFile;

//! Turns a checkpoint of MPIIORestartCoProcessor (one region per process) into the layout by
//! global block ID of MPIIOMigrationCoProcessor, so that a run restarts from it on any number of
//! processes: reads "<path>/mpi_io_cp/mpi_io_cp_<step>", writes "<path>/mig/mpi_io_cp/mpi_io_cp_<step>"
//! through a temporary directory that replaces it when everything is written. Collective over
//! MPI_COMM_WORLD: every process rebuilds the grid, the root converts the files.
class CheckpointConverter final
{
public:
    CheckpointConverter(SPtr<Grid3D> grid, const std::string &path, SPtr<Communicator> comm);
    ~CheckpointConverter();
    CheckpointConverter(const CheckpointConverter &)            = delete;
    CheckpointConverter &operator=(const CheckpointConverter &) = delete;

    //! procCount: the number of processes that wrote the checkpoint; a checkpoint of another
    //! count is refused.
    void convert(int step, int procCount);

    void convertBlocks(int step, int procCount);
    void convertDataSet(int step, int procCount);
    void convertBC(int step, int procCount);

private:
    void convertBlocksIn(const std::string &in, const std::string &out);
    void convertDataSetIn(const std::string &in, const std::string &out, int procCount);
    void convertArray(const std::string &in, const std::string &out, int array, int procCount);
    void convertBCIn(const std::string &in, const std::string &out, int procCount);
    //! the global ID of a stored block of writer process, checked to be new (seen counts them)
    int globalID(MPIIOFile &file, const BlockIndexKey &key, int process, std::vector<char> &seen) const;
    std::string inputDirectory(int step) const;
    std::string outputDirectory(int step) const;

    std::string path;
    SPtr<Communicator> comm;
    SPtr<Grid3D> grid;
    BCMatrixShape boundCondParamStr{};

    //! the records of the per-process layout, read, and of the layout by global ID, written
    const MPIIORecord::Types<BlockIndexKey> inTypes{ true };
    const MPIIORecord::Types<GlobalIDKey> outTypes{ false };
    //! bcChunkRecords records of the per-process layout
    MPI_Datatype bcChunkType;
};
