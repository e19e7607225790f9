// A fatal failure (a failed assertion or an exception out of the test body) on one process in
// front of a collective of the others: the shared main ends the job, never a hang. Each case is
// run on its own by a filter and must fail.
#include <gtest/gtest.h>
#include <mpi.h>

#include <stdexcept>

namespace
{
//! this process and the job's size
struct Place {
    int rank = 0, size = 0;
    Place()
    {
        MPI_Comm_rank(MPI_COMM_WORLD, &rank);
        MPI_Comm_size(MPI_COMM_WORLD, &size);
    }
};

void collectives()
{
    int one = 1, sum = 0;
    MPI_Barrier(MPI_COMM_WORLD);
    MPI_Allreduce(&one, &sum, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
}

TEST(FatalFailure, AssertionOnTheRoot)
{
    ASSERT_NE(Place().rank, 0) << "the root fails";
    collectives();
}

TEST(FatalFailure, ExceptionOnTheLast)
{
    const Place p;
    if (p.rank == p.size - 1) throw std::runtime_error("the last process fails");
    collectives();
}
} // namespace
