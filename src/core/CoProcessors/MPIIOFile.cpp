/*
 * Performs independent, offset-based MPI-IO reads and writes between a collective open and a
 * collective close. Each MPI return code passes through one check that stores a message locally
 * instead of throwing, so a process with a bad transfer still reaches the collective calls the
 * others are waiting in. Only the constructor and close() compare results across processes, so
 * data counts as written only once close() has returned.
 */
#include "CoProcessors/MPIIOFile.h"

#include "Parallel/FailurePolicy.h"
#include "Parallel/MPICommunicator.h"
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
} // namespace

MPIIOFile::MPIIOFile(const std::string &name, int amode) : fileName(name)
{
    const int rc = MPI_File_open(MPI_COMM_WORLD, fileName.c_str(), amode, MPI_INFO_NULL, &fh);
    isOpen       = rc == MPI_SUCCESS;
    // The destructor does not run when a constructor throws, so the handle is closed here.
    try {
        Parallel::agreeOnFailure(*MPICommunicator::getInstance(), isOpen ? "" : "couldn't open file " + fileName);
    } catch (...) {
        if (isOpen) MPI_File_close(&fh);
        isOpen = false;
        throw;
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
    // A successful return code can still hide a partial transfer: 7 of 10 records gives done = 7,
    // and a broken record gives MPI_UNDEFINED.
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

// 0 also means an empty file, so callers need failed() to tell the two apart.
MPI_Offset MPIIOFile::getSize()
{
    MPI_Offset size = 0;
    if (failed()) return 0;
    check(MPI_File_get_size(fh, &size), "size query", 0);
    return failed() ? 0 : size;
}

// Not skipped after an earlier failure: the call is collective, and a missing process could block
// the rest.
void MPIIOFile::setSize(MPI_Offset size) { check(MPI_File_set_size(fh, size), "truncation", size); }

void MPIIOFile::sync() { check(MPI_File_sync(fh), "sync", 0); }

void MPIIOFile::close()
{
    if (isOpen) {
        // Cleared first so that the destructor does not close the handle again when the agreement
        // below throws.
        isOpen = false;
        check(MPI_File_close(&fh), "closing", 0);
    }
    Parallel::agreeOnFailure(*MPICommunicator::getInstance(), error);
}

void MPIIOFile::fail(const std::string &message)
{
    // An empty message would leave failed() false.
    if (error.empty()) error = message;
}
