// A job killed while opening a file can leave the semaphore of Open MPI's shared-memory file
// pointer taken; it is named after the file's name alone. A later job opening a checkpoint of that
// name must not wait for it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mpi.h>
#include <semaphore.h>

#include <cstdio>
#include <string>

#include "CoProcessors/MPIIOFile.h"
#include "Parallel/MPICommunicator.h"

namespace
{
const char *const fileName = "stale_sem_checkpoint.bin";
const char *const semName  = "/OMPIO_stale_sem_checkpoint.bin";
} // namespace

TEST(StaleSem, OpenDoesNotWaitForKilledJob)
{
    SPtr<Communicator> comm = MPICommunicator::getInstance();
    const int rank          = comm->getProcessID();
    if (rank == 0) {
        sem_unlink(semName);
        sem_t *sem = sem_open(semName, O_CREAT, 0600, 0); // value 0: taken by the killed job
        ASSERT_NE(sem, SEM_FAILED);
        sem_close(sem);
    }
    comm->barrier();

    std::string error;
    MPIIOFile::runLocal(error, [&] {
        MPIIOFile file(fileName, MPI_MODE_CREATE | MPI_MODE_WRONLY);
        file.writeAt(rank * static_cast<MPI_Offset>(sizeof(int)), &rank, 1, MPI_INT);
        file.close();
    });
    comm->barrier();
    if (rank == 0) {
        sem_unlink(semName);
        std::remove(fileName);
    }
    EXPECT_EQ(error, "");
}

// MPI starts as in the programs, through the communicator.
int main(int argc, char **argv)
{
    MPICommunicator::getInstance();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
