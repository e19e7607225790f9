#include "Parallel/MPICommunicator.h"

#include <cstdlib>

MPICommunicator::MPICommunicator()
{
    int mpiInitialized = 0;
    MPI_Initialized(&mpiInitialized);
    if (!mpiInitialized) {
        // Open MPI's shared-memory file pointer names its semaphore after the file's name alone: a
        // job killed while opening a checkpoint leaves it taken, and every later job opening a file
        // of that name, in any directory, waits for ever. The files are never used with shared file
        // pointers; the user's own choice is kept.
        setenv("OMPI_MCA_sharedfp", "^sm", 0);
        MPI_Init(nullptr, nullptr);
    }

    MPI_Comm_rank(MPI_COMM_WORLD, &processID);
    MPI_Comm_size(MPI_COMM_WORLD, &numberOfProcesses);
    comm = MPI_COMM_WORLD;
    MPI_Comm_dup(MPI_COMM_WORLD, &poolComm);
    root = 0;
}

MPICommunicator::~MPICommunicator()
{
    int mpiFinalized = 0;
    MPI_Finalized(&mpiFinalized);
    if (mpiFinalized) return;
    MPI_Comm_free(&poolComm);
    MPI_Finalize();
}

SPtr<Communicator> MPICommunicator::getInstance()
{
    if (!Communicator::instance) Communicator::instance = SPtr<Communicator>(new MPICommunicator());
    return Communicator::instance;
}

void MPICommunicator::barrier() { MPI_Barrier(comm); }

void MPICommunicator::abort(int errorcode) { MPI_Abort(comm, errorcode); }

std::vector<std::string> MPICommunicator::gather(const std::string &str)
{
    std::vector<std::string> parts;
    int length = static_cast<int>(str.size());

    if (processID != root) {
        MPI_Send(&length, 1, MPI_INT, root, 0, comm);
        MPI_Send(const_cast<char *>(str.data()), length, MPI_CHAR, root, 0, comm);
        return parts;
    }

    parts.push_back(str);
    std::vector<int> lengths(numberOfProcesses, 0);
    for (int i = 1; i < numberOfProcesses; ++i) MPI_Recv(&lengths[i], 1, MPI_INT, i, 0, comm, MPI_STATUS_IGNORE);
    for (int i = 1; i < numberOfProcesses; ++i) {
        std::string part(static_cast<size_t>(lengths[i]), '\0');
        MPI_Recv(part.data(), lengths[i], MPI_CHAR, i, 0, comm, MPI_STATUS_IGNORE);
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

void MPICommunicator::sendSerializedObject(std::stringstream &ss, int target)
{
    std::string text = ss.str();
    int length       = static_cast<int>(text.size());
    MPI_Send(&length, 1, MPI_INT, target, 0, comm);
    MPI_Send(text.data(), length, MPI_CHAR, target, 0, comm);
}

void MPICommunicator::receiveSerializedObject(std::stringstream &ss, int source)
{
    int length = 0;
    MPI_Recv(&length, 1, MPI_INT, source, 0, comm, MPI_STATUS_IGNORE);
    std::string text(static_cast<size_t>(length), '\0');
    MPI_Recv(text.data(), length, MPI_CHAR, source, 0, comm, MPI_STATUS_IGNORE);
    ss.str(text);
    ss.clear();
    ss.seekg(0);
}
