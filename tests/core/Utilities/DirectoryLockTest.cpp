// The lock of an output directory: one holder at a time, also when several processes take over
// a stale lock at once; a living holder's lock is left as it is.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Utilities/DirectoryLock.h"

namespace fs = std::filesystem;

namespace
{
std::string freshDirectory(const std::string &name)
{
    const std::string dir = "directory_lock/" + name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string textOf(const std::string &file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

//! A process that has ended but whose parent hasn't collected it.
pid_t zombie()
{
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    for (int i = 0; i < 1000; i++) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        if (text.find(") Z") != std::string::npos) break;
        ::usleep(1000);
    }
    return pid;
}

//! Forks contenders that all try to take the lock of dir at once and hold what they get until
//! every one has tried; returns how many held it.
int holdersAmong(int contenders, const std::string &dir)
{
    int start[2], results[2], release[2];
    if (::pipe(start) != 0 || ::pipe(results) != 0 || ::pipe(release) != 0) return -1;
    std::vector<pid_t> children;
    for (int c = 0; c < contenders; c++) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(start[1]);
            ::close(results[0]);
            ::close(release[1]);
            char go = 0;
            if (::read(start[0], &go, 1) != 1) ::_exit(2);
            {
                char held = 0;
                std::unique_ptr<DirectoryLock> lock;
                try {
                    lock = std::make_unique<DirectoryLock>(dir);
                    held = 1;
                } catch (...) {}
                if (::write(results[1], &held, 1) != 1) ::_exit(2);
                ::read(release[0], &go, 1); // until the parent closes it
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(results[1]);
    ::close(release[0]);
    const std::string go(contenders, 'g');
    if (::write(start[1], go.data(), go.size()) != (ssize_t)go.size()) return -1;
    int holders = 0;
    for (int c = 0; c < contenders; c++) {
        char held = 0;
        if (::read(results[0], &held, 1) != 1) return -1;
        holders += held;
    }
    ::close(release[1]);
    for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
    ::close(start[1]);
    ::close(results[0]);
    return holders;
}

class StaleLockRace : public ::testing::TestWithParam<int>
{};

TEST_P(StaleLockRace, NeverGivesTwoHolders)
{
    const int contenders  = GetParam();
    const std::string dir = freshDirectory("race" + std::to_string(contenders));
    const pid_t dead      = zombie();
    ::waitpid(dead, nullptr, 0); // gone
    int twice = 0, none = 0;
    const int trials = 200;
    for (int t = 0; t < trials; t++) {
        // the lock of a job that ended without releasing it
        std::ofstream(dir + "/job.lock") << DirectoryLock::hostName() << " " << dead << "\n";
        const int holders = holdersAmong(contenders, dir);
        ASSERT_GE(holders, 0);
        twice += holders > 1;
        none += holders == 0;
    }
    std::printf("%d contenders: %d of %d trials with two holders, %d with none\n", contenders, twice, trials, none);
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(none, 0);
}

INSTANTIATE_TEST_SUITE_P(Count, StaleLockRace, ::testing::Values(2, 4),
                         [](const ::testing::TestParamInfo<int> &p) { return std::to_string(p.param); });

TEST(DirectoryLock, ZombieHolderIsStale)
{
    const pid_t pid = zombie();
    EXPECT_FALSE(DirectoryLock::mayBeAlive(DirectoryLock::hostName(), pid));
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(DirectoryLock::mayBeAlive(DirectoryLock::hostName(), ::getpid()));
    EXPECT_TRUE(DirectoryLock::mayBeAlive("some.other.host", 1));
}

TEST(DirectoryLock, LivingHolderKeepsItsLock)
{
    const std::string dir  = freshDirectory("living");
    const std::string text = DirectoryLock::hostName() + " 1\n"; // the text of an older build's job
    std::ofstream(dir + "/job.lock") << text;
    EXPECT_THROW(DirectoryLock lock(dir), std::exception);
    EXPECT_EQ(textOf(dir + "/job.lock"), text);

    fs::remove(dir + "/job.lock");
    {
        DirectoryLock first(dir);
        EXPECT_EQ(textOf(dir + "/job.lock"), DirectoryLock::hostName() + " " + std::to_string(::getpid()) + "\n");
        EXPECT_THROW(DirectoryLock second(dir), std::exception);
        EXPECT_TRUE(fs::exists(dir + "/job.lock"));
    }
    EXPECT_FALSE(fs::exists(dir + "/job.lock"));
    DirectoryLock again(dir);
}
} // namespace

namespace
{
//! A lock file that names this process without its lock held is stale (its process ID was used
//! again); the locks of one process share its lock.
TEST(DirectoryLock, OwnIdWithoutLockIsStale)
{
    const std::string dir  = freshDirectory("own");
    const std::string mine = DirectoryLock::hostName() + " " + std::to_string(::getpid()) + "\n";
    std::ofstream(dir + "/job.lock") << mine;
    {
        std::shared_ptr<DirectoryLock> first = DirectoryLock::forThisProcess(dir);
        ASSERT_TRUE(first);
        EXPECT_EQ(DirectoryLock::forThisProcess(dir), first);
    }
    EXPECT_FALSE(fs::exists(dir + "/job.lock"));
    DirectoryLock direct(dir);
    EXPECT_EQ(DirectoryLock::forThisProcess(dir), nullptr) << "held by another lock of this process";
    EXPECT_EQ(textOf(dir + "/job.lock"), mine);
}
} // namespace
