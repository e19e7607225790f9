#pragma once

#include <string>

/// Exclusive use of a directory by one job: the lock file "job.lock" in it, created exclusively,
/// holds the host name and process ID of its holder. A lock whose holder is no living process of
/// this host is taken over. The lock is released when the object is destroyed.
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

    /// "<host>-<pid>" of this process.
    static std::string processTag();
    /// False only when host is this host and no process pid exists there.
    static bool mayBeAlive(const std::string &host, long pid);
    static std::string hostName();

private:
    std::string fileName;
};
