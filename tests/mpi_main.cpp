// Shared main of the MPI tests: every rank runs all cases, output only on rank 0,
// and all ranks exit with the same status.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cstdio>

namespace
{
// On ranks above 0 only failures are printed, prefixed with the rank.
class FailurePrinter : public ::testing::EmptyTestEventListener
{
public:
    explicit FailurePrinter(int r) : rank(r) {}
    void OnTestPartResult(const ::testing::TestPartResult &result) override
    {
        if (!result.failed()) return;
        std::fprintf(stderr, "[rank %d] %s:%d: Failure\n%s\n", rank, result.file_name() ? result.file_name() : "?",
                     result.line_number(), result.summary());
    }
    void OnTestEnd(const ::testing::TestInfo &info) override
    {
        if (info.result()->Failed())
            std::fprintf(stderr, "[rank %d] FAILED %s.%s\n", rank, info.test_suite_name(), info.name());
    }

private:
    int rank;
};
} // namespace

int main(int argc, char **argv)
{
    int initialized = 0;
    MPI_Initialized(&initialized);
    if (!initialized) MPI_Init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);

    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    if (rank != 0) {
        auto &listeners = ::testing::UnitTest::GetInstance()->listeners();
        delete listeners.Release(listeners.default_result_printer());
        listeners.Append(new FailurePrinter(rank));
    }

    int local  = RUN_ALL_TESTS();
    int global = 0;
    MPI_Allreduce(&local, &global, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);

    int finalized = 0;
    MPI_Finalized(&finalized);
    if (!finalized) MPI_Finalize();
    return global;
}
