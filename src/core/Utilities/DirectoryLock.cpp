#include "Utilities/DirectoryLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "basics/utilities/UbException.h"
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
    return ::kill((pid_t)pid, 0) == 0 || errno != ESRCH;
}

DirectoryLock::DirectoryLock(const std::string &directory) : fileName(directory + "/job.lock")
{
    if (!UbSystem::makeDirectory(directory, 3))
        throw UbException(UB_EXARGS, "couldn't create the output directory " + directory);
    for (int attempt = 0; attempt < 2; attempt++) {
        const int fd = ::open(fileName.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        if (fd >= 0) {
            const std::string text = hostName() + " " + std::to_string((long)::getpid()) + "\n";
            const bool written     = ::write(fd, text.data(), text.size()) == (ssize_t)text.size();
            ::close(fd);
            if (!written) {
                ::unlink(fileName.c_str());
                throw UbException(UB_EXARGS, "couldn't write the lock file " + fileName);
            }
            return;
        }
        if (errno != EEXIST)
            throw UbException(UB_EXARGS, "couldn't create the lock file " + fileName + ": " + std::strerror(errno));

        std::string host;
        long pid = 0;
        std::ifstream in(fileName);
        in >> host >> pid;
        if (!in || mayBeAlive(host, pid)) {
            // a holder that is still writing its lock has no text yet: that is a living job too
            throw UbException(UB_EXARGS, "The output directory " + directory + " is in use by process " +
                                             std::to_string(pid) + " on host " + (host.empty() ? "?" : host) +
                                             " (lock file " + fileName + ")!");
        }
        // the holder died without releasing it
        ::unlink(fileName.c_str());
    }
    throw UbException(UB_EXARGS, "couldn't take the lock file " + fileName);
}

DirectoryLock::~DirectoryLock() { ::unlink(fileName.c_str()); }
