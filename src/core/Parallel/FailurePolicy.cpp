#include "Parallel/FailurePolicy.h"

#include <climits>
#include <mpi.h>
#include <vector>

#include "Parallel/Communicator.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

namespace
{
//! Processes of the MPI world, 1 before MPI is started or after it ended.
int worldSize()
{
    int started = 0, ended = 0;
    MPI_Initialized(&started);
    MPI_Finalized(&ended);
    if (!started || ended) return 1;
    int size = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    return size;
}

//! Lowest rank whose flag is set, -1 when none.
int firstFailingRank(Communicator &comm, bool failed)
{
    std::vector<int> local{ failed ? 1 : 0 }, all;
    comm.allGather(local, all);
    for (int rank = 0; rank < static_cast<int>(all.size()); ++rank)
        if (all[rank] != 0) return rank;
    return -1;
}

Parallel::FailureTextFunction &textFunction()
{
    static Parallel::FailureTextFunction text;
    return text;
}

//! The error the last agreement threw on this process, and its reporter.
struct Agreement {
    std::exception_ptr thrown;
    int reporter{ 0 };
};
Agreement &lastAgreement()
{
    static Agreement agreement;
    return agreement;
}

[[noreturn]] void throwAgreed(std::exception_ptr error, int reporter)
{
    lastAgreement() = Agreement{ error, reporter };
    std::rethrow_exception(error);
}
} // namespace

namespace Parallel
{
std::string failureText(std::exception_ptr error)
{
    const FailureTextFunction &text = textFunction();
    return text ? text(error) : whatText(error);
}

void setFailureText(FailureTextFunction text) { textFunction() = std::move(text); }

std::string whatText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (const std::string &s) {
        return s;
    } catch (...) {
        return "unknown exception";
    }
}

void abortOnFailure(std::exception_ptr error, const FailureReport &report, Communicator *comm, int status)
{
    SPtr<Communicator> instance;
    if (!comm) {
        try {
            instance = Communicator::getInstance();
        } catch (...) {}
        comm = instance.get();
    }
    // without a communicator object the world's processes may still wait for this one; making
    // the object here would be collective, so the world itself is aborted
    const int processes = comm ? comm->getNumberOfProcesses() : worldSize();
    if (processes > 1) {
        const std::string text = failureText(error);
        if (report)
            report(text);
        else
            UBLOG(logERROR, text);
        if (comm) comm->abort(status);
        MPI_Abort(MPI_COMM_WORLD, status);
    }
    std::rethrow_exception(error);
}

void agreeOnFailure(Communicator &comm, std::exception_ptr error, const std::string &what)
{
    const int first = firstFailingRank(comm, error != nullptr);
    if (first < 0) return;
    if (error) throwAgreed(error, first);
    throwAgreed(std::make_exception_ptr(UbException(UB_EXARGS, what + " failed on another process")), first);
}

void agreeOnFailure(Communicator &comm, const std::string &localError)
{
    const int first = firstFailingRank(comm, !localError.empty());
    if (first < 0) return;
    // the message of the first failing process, in characters only it contributes
    std::vector<int> mine, text;
    if (comm.getProcessID() == first) mine.assign(localError.begin(), localError.end());
    comm.allGather(mine, text);
    std::string message;
    for (int c : text) message += static_cast<char>(c);
    throwAgreed(std::make_exception_ptr(UbException(UB_EXARGS, message)), comm.getRoot());
}

bool isAgreedFailure(std::exception_ptr error, int &reporter)
{
    const Agreement &agreement = lastAgreement();
    if (!error || error != agreement.thrown) return false;
    reporter = agreement.reporter;
    return true;
}
} // namespace Parallel
