// Shared main of the MPI tests: every rank runs all cases, output only on rank 0,
// and all ranks exit with the same status; a fatal failure on several processes ends the job.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cstdio>
#include <string>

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

// With several processes a fatal failure (a failed ASSERT or an exception out of the test body)
// ends the test on its process alone while the others go on into its collectives: the job ends
// there, after the failure is printed.
class FatalFailureAbort : public ::testing::EmptyTestEventListener
{
public:
    explicit FatalFailureAbort(int r) : rank(r) {}
    void OnTestStart(const ::testing::TestInfo &info) override
    {
        test = std::string(info.test_suite_name()) + "." + info.name();
    }
    void OnTestPartResult(const ::testing::TestPartResult &result) override
    {
        if (!result.fatally_failed()) return;
        std::fprintf(stderr, "[rank %d] fatal failure in %s: the job ends\n", rank, test.c_str());
        std::fflush(stdout);
        std::fflush(stderr);
        MPI_Abort(MPI_COMM_WORLD, 1);
    }

private:
    int rank;
    std::string test;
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
    int size = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    if (size > 1) ::testing::UnitTest::GetInstance()->listeners().Append(new FatalFailureAbort(rank));

    int local  = RUN_ALL_TESTS();
    int global = 0;
    MPI_Allreduce(&local, &global, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);

    int finalized = 0;
    MPI_Finalized(&finalized);
    if (!finalized) MPI_Finalize();
    return global;
}
