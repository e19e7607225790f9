#pragma once

#include <mpi.h>

#include <exception>
#include <string>

#include "basics/utilities/UbException.h"

//! A checkpoint file opened collectively on MPI_COMM_WORLD. Transfers are independent and
//! checked (return code and count); a failure is kept and, at close(), agreed over all
//! processes and thrown as UbException on every one of them.
class MPIIOFile final
{
public:
    //! Collective; throws "couldn't open file <name>" on every process when one open failed.
    MPIIOFile(const std::string &fileName, int amode);
    //! Closes a file still open (only reached when all processes throw together).
    ~MPIIOFile();
    MPIIOFile(const MPIIOFile &)            = delete;
    MPIIOFile &operator=(const MPIIOFile &) = delete;

    void writeAt(MPI_Offset offset, const void *buf, int count, MPI_Datatype type);
    void readAt(MPI_Offset offset, void *buf, int count, MPI_Datatype type);
    //! Size in bytes (0 after a failure).
    MPI_Offset getSize();
    //! Collective.
    void setSize(MPI_Offset size);
    //! Collective.
    void sync();
    //! Collective: closes the file, then throws on every process if one recorded a failure.
    void close();

    //! Records a failure (the first one is kept); later transfers are skipped.
    void fail(const std::string &message);
    bool failed() const { return !error.empty(); }
    const std::string &getFileName() const { return fileName; }

    //! Runs f and turns what it throws into a local error message (first one kept).
    template <class F>
    static void runLocal(std::string &localError, F &&f)
    {
        if (!localError.empty()) return;
        try {
            f();
        } catch (const UbException &e) {
            localError = e.getMessage();
        } catch (const std::exception &e) {
            localError = e.what();
        } catch (...) {
            localError = "unknown exception";
        }
    }

private:
    void check(int rc, const char *operation, MPI_Offset offset);

    std::string fileName;
    MPI_File fh{ MPI_FILE_NULL };
    bool isOpen{ false };
    std::string error;
};
