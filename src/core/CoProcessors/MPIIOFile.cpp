#include "CoProcessors/MPIIOFile.h"

#include <climits>
#include <vector>

#include "basics/utilities/UbException.h"

namespace
{
std::string mpiErrorText(int rc)
{
    char text[MPI_MAX_ERROR_STRING];
    int len = 0;
    if (MPI_Error_string(rc, text, &len) != MPI_SUCCESS) return "MPI error " + std::to_string(rc);
    return std::string(text, static_cast<size_t>(len));
}

//! Lowest rank whose flag is set, -1 when none.
int firstFailingRank(bool failed)
{
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    int mine  = failed ? rank : INT_MAX;
    int first = INT_MAX;
    MPI_Allreduce(&mine, &first, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    return first == INT_MAX ? -1 : first;
}

[[noreturn]] void throwFrom(int source, const std::string &localError)
{
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    int len = rank == source ? static_cast<int>(localError.size()) : 0;
    MPI_Bcast(&len, 1, MPI_INT, source, MPI_COMM_WORLD);
    std::vector<char> text(static_cast<size_t>(len) + 1, '\0');
    if (rank == source) localError.copy(text.data(), static_cast<size_t>(len));
    MPI_Bcast(text.data(), len, MPI_CHAR, source, MPI_COMM_WORLD);
    throw UbException(UB_EXARGS, std::string(text.data(), static_cast<size_t>(len)));
}
} // namespace

MPIIOFile::MPIIOFile(const std::string &name, int amode) : fileName(name)
{
    const int rc = MPI_File_open(MPI_COMM_WORLD, fileName.c_str(), amode, MPI_INFO_NULL, &fh);
    isOpen       = rc == MPI_SUCCESS;
    const int first = firstFailingRank(!isOpen);
    if (first >= 0) {
        if (isOpen) MPI_File_close(&fh);
        isOpen = false;
        throwFrom(first, "couldn't open file " + fileName);
    }
}

MPIIOFile::~MPIIOFile()
{
    if (isOpen) MPI_File_close(&fh);
}

void MPIIOFile::check(int rc, const char *operation, MPI_Offset offset)
{
    if (rc != MPI_SUCCESS)
        fail(std::string(operation) + " of file " + fileName + " at offset " + std::to_string(offset) +
             " failed: " + mpiErrorText(rc));
}

void MPIIOFile::writeAt(MPI_Offset offset, const void *buf, int count, MPI_Datatype type)
{
    if (failed()) return;
    MPI_Status status;
    const int rc = MPI_File_write_at(fh, offset, buf, count, type, &status);
    check(rc, "writing", offset);
    if (failed()) return;
    int done = 0;
    MPI_Get_count(&status, type, &done);
    if (done != count)
        fail("short write of file " + fileName + " at offset " + std::to_string(offset) + " (disk full?)");
}

void MPIIOFile::readAt(MPI_Offset offset, void *buf, int count, MPI_Datatype type)
{
    if (failed()) return;
    MPI_Status status;
    const int rc = MPI_File_read_at(fh, offset, buf, count, type, &status);
    check(rc, "reading", offset);
    if (failed()) return;
    int done = 0;
    MPI_Get_count(&status, type, &done);
    if (done != count)
        fail("short read of file " + fileName + " at offset " + std::to_string(offset) + " (truncated file?)");
}

MPI_Offset MPIIOFile::getSize()
{
    MPI_Offset size = 0;
    if (failed()) return 0;
    check(MPI_File_get_size(fh, &size), "size query", 0);
    return failed() ? 0 : size;
}

void MPIIOFile::setSize(MPI_Offset size) { check(MPI_File_set_size(fh, size), "truncation", size); }

void MPIIOFile::sync() { check(MPI_File_sync(fh), "sync", 0); }

void MPIIOFile::close()
{
    if (isOpen) {
        isOpen = false;
        check(MPI_File_close(&fh), "closing", 0);
    }
    agree(error);
}

void MPIIOFile::fail(const std::string &message)
{
    if (error.empty()) error = message;
}

void MPIIOFile::agree(const std::string &localError)
{
    const int first = firstFailingRank(!localError.empty());
    if (first >= 0) throwFrom(first, localError);
}
