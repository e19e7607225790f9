#include "Utilities/DirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbSystem.h"

std::string DirectoryLock::hostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0) return "unknown";
    return name;
}

std::string DirectoryLock::processTag() { return hostName() + "-" + std::to_string((long)::getpid()); }

bool DirectoryLock::mayBeAlive(const std::string &host, long pid)
{
    if (host != hostName() || pid <= 0) return true;
    if (::kill((pid_t)pid, 0) != 0 && errno == ESRCH) return false;
    // a zombie has ended: the state behind the command name in /proc/<pid>/stat
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t end = text.rfind(')');
    return !(end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'Z');
}

namespace
{
//! host and process ID of the lock file's text; empty host when it holds none
void readHolder(const std::string &fileName, std::string &host, long &pid)
{
    host.clear();
    pid = 0;
    std::ifstream in(fileName);
    in >> host >> pid;
    if (!in) host.clear();
}
} // namespace

DirectoryLock::DirectoryLock(const std::string &directory) : fileName(directory + "/job.lock")
{
    if (!UbSystem::makeDirectory(directory, 3))
        throw UbException(UB_EXARGS, "couldn't create the output directory " + directory);
    // The holder keeps an exclusive flock on the file for its lifetime: the kernel releases it when
    // the holder ends, however it ends, so that taking over a stale lock is the one atomic flock.
    // The text names the holder for the messages and for jobs of older builds, which create the
    // file exclusively.
    for (int attempt = 0; attempt < 100; attempt++) {
        const int fd = ::open(fileName.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        if (fd < 0)
            throw UbException(UB_EXARGS, "couldn't create the lock file " + fileName + ": " + std::strerror(errno));
        std::string host;
        long pid = 0;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == ENOSYS || error == EOPNOTSUPP || error == ENOLCK || error == EINVAL) {
                // a file system without file locks: the text alone names the holder, the takeover
                // of a stale lock is not atomic there
                UBLOG(logWARNING, "the file system of " << fileName << " has no file locks (" << std::strerror(error)
                                                        << "): the lock is its text alone");
            } else {
                ::close(fd);
                if (error != EWOULDBLOCK)
                    throw UbException(UB_EXARGS,
                                      "couldn't lock the lock file " + fileName + ": " + std::strerror(error));
                readHolder(fileName, host, pid);
                throw UbException(UB_EXARGS, "The output directory " + directory + " is in use by process " +
                                                 std::to_string(pid) + " on host " + (host.empty() ? "?" : host) +
                                                 " (lock file " + fileName + ")!");
            }
        }
        // the file may have been released and removed between open and flock: lock the one named
        struct stat opened {
        }, named{};
        if (::fstat(fd, &opened) != 0 || ::stat(fileName.c_str(), &named) != 0 || opened.st_ino != named.st_ino ||
            opened.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        readHolder(fileName, host, pid);
        // the text of this very process without its flock is stale too (a process ID used again)
        const bool self = host == hostName() && pid == (long)::getpid();
        if (!host.empty() && !self && mayBeAlive(host, pid)) {
            // the text of a living job of an older build, which holds no flock
            ::close(fd);
            throw UbException(UB_EXARGS, "The output directory " + directory + " is in use by process " +
                                             std::to_string(pid) + " on host " + host + " (lock file " + fileName +
                                             ")!");
        }
        const std::string text = hostName() + " " + std::to_string((long)::getpid()) + "\n";
        const bool written =
            ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) == (ssize_t)text.size();
        if (!written) {
            ::unlink(fileName.c_str());
            ::close(fd);
            throw UbException(UB_EXARGS, "couldn't write the lock file " + fileName);
        }
        descriptor = fd;
        return;
    }
    throw UbException(UB_EXARGS, "couldn't take the lock file " + fileName);
}

std::shared_ptr<DirectoryLock> DirectoryLock::forThisProcess(const std::string &directory)
{
    static std::map<std::string, std::weak_ptr<DirectoryLock>> held;
    std::error_code ec;
    std::string key = std::filesystem::weakly_canonical(directory, ec).string();
    if (ec) key = directory;
    if (std::shared_ptr<DirectoryLock> lock = held[key].lock()) return lock;
    try {
        auto lock = std::make_shared<DirectoryLock>(directory);
        held[key] = lock;
        return lock;
    } catch (...) {
        std::string host;
        long pid = 0;
        readHolder(directory + "/job.lock", host, pid);
        if (host == hostName() && pid == (long)::getpid()) return nullptr;
        throw;
    }
}

DirectoryLock::~DirectoryLock()
{
    // removed while still locked, so that no contender locks the file of a released lock
    ::unlink(fileName.c_str());
    ::close(descriptor);
}
