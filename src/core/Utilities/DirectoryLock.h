#pragma once

#include <memory>
#include <string>

/// Exclusive use of a directory by one job: the holder keeps an exclusive flock on the lock file
/// "job.lock" in it, which holds the host name and process ID of the holder. A lock whose holder
/// has ended (or is a zombie) is taken over in one atomic step. The lock is released when the
/// object is destroyed.
class DirectoryLock
{
public:
    /// Creates the directory if needed and takes the lock; throws, naming the holder, when
    /// another living process holds it.
    explicit DirectoryLock(const std::string &directory);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock &)            = delete;
    DirectoryLock &operator=(const DirectoryLock &) = delete;

    const std::string &getFileName() const { return fileName; }

    /// The lock of directory for this process: shared by everything of the process that locks the
    /// directory this way; null when another lock object of this process holds it already. Throws,
    /// naming the holder, when another living process holds it.
    static std::shared_ptr<DirectoryLock> forThisProcess(const std::string &directory);

    /// "<host>-<pid>" of this process.
    static std::string processTag();
    /// False only when host is this host and no process pid runs there (none exists, or a zombie).
    static bool mayBeAlive(const std::string &host, long pid);
    static std::string hostName();

private:
    std::string fileName;
    int descriptor{ -1 };
};
