/*
 * Sums a distinct number from each process and checks the total on every rank.
 */
#include <gtest/gtest.h>
#include <mpi.h>

TEST(MpiSmoke, AllRanksTakePartInAReduction)
{
    int rank = 0, size = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    int sum = 0, one = rank + 1;
    MPI_Allreduce(&one, &sum, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    // With 4 processes, 1 + 2 + 3 + 4 = 10 = 4 * 5 / 2.
    EXPECT_EQ(sum, size * (size + 1) / 2);
}
