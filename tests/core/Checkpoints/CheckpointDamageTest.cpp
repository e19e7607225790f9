// Damage to a written checkpoint of each variant (and to the converter's output): bit flips,
// truncations, deletions, a file of another step and a directory renamed to another step are all
// refused on every process with a message that names the file. Interrupted and failed checkpoints
// leave the previous one in force.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

#include "CheckpointTestHelpers.h"
#include "CoProcessors/MPIIOMigrationBECoProcessor.h"
#include "CoProcessors/MPIIORestartCoProcessor.h"
#include "Utilities/CheckpointConverter.h"
#include "Utilities/DirectoryLock.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "basics/utilities/UbLogger.h"
#include "support/ThrownMessage.h"

namespace fs = std::filesystem;

namespace
{
const bool quiet = (UbLog::reportingLevel() = logERROR, true);

const double nuLB = 0.01;

enum class Variant { Migration, BlockExchange, PerProcess, Converted };

std::string variantName(Variant v)
{
    switch (v) {
        case Variant::Migration: return "migration";
        case Variant::BlockExchange: return "block_exchange";
        case Variant::PerProcess: return "per_process";
        default: return "converted";
    }
}

template <class T>
SPtr<T> withPrototypes(SPtr<T> cp)
{
    cp->setLBMKernel(prototypeKernel());
    cp->setBCProcessor(std::make_shared<BCProcessor>());
    cp->setBCVisitor(std::make_shared<BoundaryConditionsBlockVisitor>());
    return cp;
}

template <class T>
SPtr<T> coProcessor(SPtr<Grid3D> grid, const std::string &dir)
{
    return withPrototypes(
        std::make_shared<T>(grid, std::make_shared<UbScheduler>(10.0, 10.0), dir, MPICommunicator::getInstance()));
}

//! Six blocks spread over the processes; the state of step 20 differs from that of step 10 in
//! every distribution, array and boundary condition.
SPtr<Grid3D> stateOf(int step)
{
    SPtr<Grid3D> grid = makeGrid({ 0, 1, 2, 3, 4, 5 });
    assignRanks(grid, worldSize());
    fillState(grid, AvDensity | Relaxation);
    if (step == 10) return grid;
    for (const auto &b : MPIIOCheckpoint::collectOwnBlocks(*grid)) {
        auto fd =
            std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(b->getKernel()->getDataSet()->getFdistributions());
        for (double &v : fd->getLocalDistributions()->getDataVector()) v += 0.125;
        for (double &v : b->getKernel()->getDataSet()->getAverageDensityArray()->getDataVector()) v += 1.0;
        for (double &v : b->getKernel()->getDataSet()->getRelaxationFactor()->getDataVector()) v += 1.0;
        for (const auto &bc : b->getKernel()->getBCProcessor()->getBCArray()->bcvector)
            if (bc) bc->setBoundaryDensity(bc->getBoundaryDensity() + 1.0f);
    }
    return grid;
}

//! Writes the checkpoints of steps 10 and 20 of the variant in dir.
void writeSteps(Variant v, const std::string &dir)
{
    for (int step : { 10, 20 }) {
        SPtr<Grid3D> grid = stateOf(step);
        if (v == Variant::Migration) coProcessor<MPIIOMigrationCoProcessor>(grid, dir)->writeCheckpoint(step);
        if (v == Variant::BlockExchange) {
            auto cp = coProcessor<MPIIOMigrationBECoProcessor>(grid, dir);
            cp->setNu(nuLB);
            cp->writeCheckpoint(step);
        }
        if (v == Variant::PerProcess || v == Variant::Converted)
            coProcessor<MPIIORestartCoProcessor>(grid, dir)->writeCheckpoint(step);
        if (v == Variant::Converted) {
            SPtr<Grid3D> empty = std::make_shared<Grid3D>(MPICommunicator::getInstance());
            CheckpointConverter(empty, dir, MPICommunicator::getInstance()).convert(step, worldSize());
        }
    }
}

//! The directory whose step directories the restart of the variant reads.
std::string rootOf(Variant v, const std::string &dir) { return v == Variant::Converted ? dir + "/mig" : dir; }

//! The restart's message, empty when it succeeds.
std::string restartMessage(Variant v, const std::string &dir, int step)
{
    SPtr<Grid3D> grid = std::make_shared<Grid3D>(MPICommunicator::getInstance());
    return thrownMessage([&] {
        if (v == Variant::Migration || v == Variant::Converted)
            coProcessor<MPIIOMigrationCoProcessor>(grid, rootOf(v, dir))->restart(step);
        if (v == Variant::BlockExchange) {
            auto cp = coProcessor<MPIIOMigrationBECoProcessor>(grid, dir);
            cp->setNu(nuLB);
            cp->restart(step);
        }
        if (v == Variant::PerProcess) coProcessor<MPIIORestartCoProcessor>(grid, dir)->restart(step);
    });
}

struct Damage {
    //! what the counts of the variant group it under: flip, cut, deletion, other step, renamed
    std::string kind;
    std::string name;
    //! the file the message must name
    std::string file;
    //! changes the step directory 10 of the copy (root only); the step restarted
    std::function<void(const std::string &stepDir10, const std::string &stepDir20)> apply;
    int restartStep;
};

std::vector<std::string> filesOfStep(const std::string &sd)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(sd)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void flipBit(const std::string &file, std::uintmax_t bit)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg((std::streamoff)(bit / 8));
    char c = 0;
    f.read(&c, 1);
    c = (char)(c ^ (1 << (bit % 8)));
    f.seekp((std::streamoff)(bit / 8));
    f.write(&c, 1);
}

//! The table of damages of the step directories of a pristine copy (on the root).
std::vector<Damage> damagesOf(const std::string &sd10, const std::string &sd20)
{
    std::vector<Damage> table;
    std::mt19937_64 random(53);
    for (const std::string &name : filesOfStep(sd10)) {
        const std::uintmax_t size = fs::file_size(sd10 + "/" + name);
        table.push_back({ "deletion", "delete " + name, name,
                          [name](const std::string &sd, const std::string &) { fs::remove(sd + "/" + name); }, 10 });
        if (size == 0) continue;
        for (int k = 0; k < 3; k++) {
            const std::uintmax_t bit = random() % (8 * size);
            table.push_back(
                { "flip", "flip bit " + std::to_string(bit) + " of " + name, name,
                  [name, bit](const std::string &sd, const std::string &) { flipBit(sd + "/" + name, bit); }, 10 });
        }
        const std::uintmax_t cut = 1 + random() % size;
        table.push_back({ "cut", "empty " + name, name,
                          [name](const std::string &sd, const std::string &) { fs::resize_file(sd + "/" + name, 0); },
                          10 });
        table.push_back({ "cut", "cut " + std::to_string(cut) + " bytes of " + name, name,
                          [name, cut](const std::string &sd, const std::string &) {
                              fs::resize_file(sd + "/" + name, fs::file_size(sd + "/" + name) - cut);
                          },
                          10 });
        if (fs::exists(sd20 + "/" + name) && readFile(sd10 + "/" + name) != readFile(sd20 + "/" + name))
            table.push_back({ "other step", name + " of another step", name,
                              [name](const std::string &sd, const std::string &other) {
                                  fs::copy_file(other + "/" + name, sd + "/" + name,
                                                fs::copy_options::overwrite_existing);
                              },
                              10 });
    }
    // the whole directory of step 10 under the name of step 30
    table.push_back(
        { "renamed", "directory renamed", "cpStep.txt",
          [](const std::string &sd, const std::string &) { fs::rename(sd, sd.substr(0, sd.size() - 2) + "30"); }, 30 });
    // and in place of the directory of step 20
    table.push_back({ "renamed", "directory renamed onto another step", "cpStep.txt",
                      [](const std::string &sd, const std::string &other) {
                          fs::remove_all(other);
                          fs::rename(sd, other);
                      },
                      20 });
    return table;
}

class CheckpointDamageTable : public ::testing::TestWithParam<Variant>
{};

TEST_P(CheckpointDamageTable, EveryDamageIsRefusedNamingTheFile)
{
    const Variant v        = GetParam();
    const std::string base = freshDir("damage_table_" + variantName(v));
    writeSteps(v, base);
    ASSERT_EQ(restartMessage(v, base, 10), "");

    const std::string sd10 = rootOf(v, base) + "/mpi_io_cp/mpi_io_cp_10";
    const std::string sd20 = rootOf(v, base) + "/mpi_io_cp/mpi_io_cp_20";
    std::vector<Damage> table;
    if (worldRank() == 0) table = damagesOf(sd10, sd20);
    int count = (int)table.size();
    MPI_Bcast(&count, 1, MPI_INT, 0, MPI_COMM_WORLD);
    ASSERT_GT(count, 40);

    std::map<std::string, std::pair<int, int>> byKind; // refused naming the file, cases
    for (int i = 0; i < count; i++) {
        const std::string dir = freshDir("damage_case_" + variantName(v));
        int restartStep       = 10;
        if (worldRank() == 0) {
            fs::copy(base, dir, fs::copy_options::recursive);
            table[i].apply(rootOf(v, dir) + "/mpi_io_cp/mpi_io_cp_10", rootOf(v, dir) + "/mpi_io_cp/mpi_io_cp_20");
            restartStep = table[i].restartStep;
        }
        MPI_Bcast(&restartStep, 1, MPI_INT, 0, MPI_COMM_WORLD);
        const std::string message = restartMessage(v, dir, restartStep);
        if (worldRank() != 0) continue;
        const Damage &d = table[i];
        // damage to the checksums themselves may show as a mismatch of the file they describe
        const bool named = message.find(d.file) != std::string::npos ||
                           (d.file == "cpChecksums.txt" && message.find("its checksum") != std::string::npos);
        EXPECT_TRUE(named) << d.name << ": " << (message.empty() ? "accepted" : message);
        byKind[d.kind].first += !message.empty() && named ? 1 : 0;
        byKind[d.kind].second++;
    }
    if (worldRank() == 0) {
        std::string counts;
        for (const auto &k : byKind)
            counts += ", " + k.first + " " + std::to_string(k.second.first) + " of " + std::to_string(k.second.second);
        std::printf("%s: refused naming the file%s\n", variantName(v).c_str(), counts.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, CheckpointDamageTable,
                         ::testing::Values(Variant::Migration, Variant::BlockExchange, Variant::PerProcess,
                                           Variant::Converted),
                         [](const ::testing::TestParamInfo<Variant> &p) { return variantName(p.param); });
} // namespace

namespace
{
//! Writes the checkpoint of step of the grid with the variant's co-processor.
void writeStep(Variant v, SPtr<Grid3D> grid, const std::string &dir, int step)
{
    if (v == Variant::Migration) coProcessor<MPIIOMigrationCoProcessor>(grid, dir)->writeCheckpoint(step);
    if (v == Variant::BlockExchange) {
        auto cp = coProcessor<MPIIOMigrationBECoProcessor>(grid, dir);
        cp->setNu(nuLB);
        cp->writeCheckpoint(step);
    }
    if (v == Variant::PerProcess) coProcessor<MPIIORestartCoProcessor>(grid, dir)->writeCheckpoint(step);
}

std::vector<std::string> entriesOf(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CheckpointTemporaries : public ::testing::TestWithParam<Variant>
{};

//! The temporary directories of a dead job go, those of a living one stay untouched, and the
//! step directory holds only this job's files.
TEST_P(CheckpointTemporaries, OfDeadJobsGoOfLivingJobsStay)
{
    const Variant v       = GetParam();
    const std::string dir = freshDir("temporaries_" + variantName(v));
    const std::string cp  = dir + "/mpi_io_cp";
    // a pid that no process has: beyond the kernel's largest
    const std::string dead   = cp + "/mpi_io_cp_10.tmp-" + DirectoryLock::hostName() + "-2147483000";
    const std::string living = cp + "/mpi_io_cp_10.tmp-" + DirectoryLock::hostName() + "-1";
    if (worldRank() == 0) {
        for (const std::string &d : { dead, living }) {
            fs::create_directories(d);
            std::ofstream(d + "/cpForeign.bin") << "another job's";
        }
        std::ofstream(cp + "/cp.txt.tmp") << "30"; // of an older build
    }
    MPI_Barrier(MPI_COMM_WORLD);
    writeStep(v, stateOf(10), dir, 10);
    if (worldRank() == 0) {
        EXPECT_FALSE(fs::exists(dead));
        EXPECT_FALSE(fs::exists(cp + "/cp.txt.tmp"));
        EXPECT_TRUE(fs::exists(living + "/cpForeign.bin"));
        EXPECT_FALSE(fs::exists(cp + "/mpi_io_cp_10/cpForeign.bin"));
        const std::vector<std::string> left = entriesOf(cp);
        EXPECT_EQ(left, (std::vector<std::string>{ "cp.txt", "mpi_io_cp_10", fs::path(living).filename().string() }));
    }
    EXPECT_EQ(restartMessage(v, dir, 10), "");
}

//! A checkpoint that fails after some of its files are written leaves no temporary directory, and
//! the previous checkpoint stays the one named.
TEST_P(CheckpointTemporaries, FailureLeavesNoTemporary)
{
    const Variant v       = GetParam();
    const std::string dir = freshDir("failure_" + variantName(v));
    writeStep(v, stateOf(10), dir, 10);
    SPtr<Grid3D> broken = stateOf(20);
    // the last own block of the root loses its kernel: the distributions can't be written
    if (worldRank() == 0) MPIIOCheckpoint::collectOwnBlocks(*broken).back()->setKernel(SPtr<LBMKernel>());
    EXPECT_NE(thrownMessage([&] { writeStep(v, broken, dir, 20); }), "");
    if (worldRank() == 0) {
        EXPECT_EQ(entriesOf(dir + "/mpi_io_cp"), (std::vector<std::string>{ "cp.txt", "mpi_io_cp_10" }));
        EXPECT_EQ(readFile(dir + "/mpi_io_cp/cp.txt"), (std::vector<std::uint8_t>{ '1', '0', ' ' }));
    }
    EXPECT_EQ(restartMessage(v, dir, 10), "");
}

//! A job killed while it replaced a step directory by two renames leaves the old one moved away:
//! the next checkpoint puts it back in place and removes the killed job's new one.
TEST_P(CheckpointTemporaries, ReplacedStepOfKilledJobReturns)
{
    const Variant v       = GetParam();
    const std::string dir = freshDir("replaced_" + variantName(v));
    writeStep(v, stateOf(10), dir, 10);
    const std::string killed = ".tmp-" + DirectoryLock::hostName() + "-2147483000";
    if (worldRank() == 0) {
        const std::string sd = stepDir(dir, 10);
        fs::rename(sd, MPIIOCheckpoint::replacedDirectory(sd + killed, sd));
        fs::create_directories(sd + killed);
        std::ofstream(sd + killed + "/cpDataSet.bin") << "the killed job's";
    }
    MPI_Barrier(MPI_COMM_WORLD);
    writeStep(v, stateOf(20), dir, 20);
    if (worldRank() == 0) {
        EXPECT_EQ(entriesOf(dir + "/mpi_io_cp"),
                  (std::vector<std::string>{ "cp.txt", "mpi_io_cp_10", "mpi_io_cp_20" }));
    }
    EXPECT_EQ(restartMessage(v, dir, 10), "");
}

INSTANTIATE_TEST_SUITE_P(Variants, CheckpointTemporaries,
                         ::testing::Values(Variant::Migration, Variant::BlockExchange, Variant::PerProcess),
                         [](const ::testing::TestParamInfo<Variant> &p) { return variantName(p.param); });
} // namespace

//! Where two directories can't be exchanged in one step, the replacement by two renames leaves
//! no old directory; when the new one can't take the place, the old one is back.
TEST(CheckpointReplace, ByRenamesLeavesNoOldDirectory)
{
    const std::string dir = freshDir("replace_by_renames");
    if (worldRank() == 0) {
        const std::string sd  = dir + "/mpi_io_cp_10";
        const std::string tmp = sd + ".tmp-" + DirectoryLock::processTag();
        const std::string old = MPIIOCheckpoint::replacedDirectory(tmp, sd);
        EXPECT_EQ(old, sd + ".old.tmp-" + DirectoryLock::processTag());
        fs::create_directories(sd);
        fs::create_directories(tmp);
        std::ofstream(sd + "/cpDataSet.bin") << "old";
        std::ofstream(tmp + "/cpDataSet.bin") << "new";
        MPIIOCheckpoint::replaceByRenames(tmp, sd, old);
        EXPECT_EQ(entriesOf(dir), (std::vector<std::string>{ "mpi_io_cp_10" }));
        EXPECT_EQ(readFile(sd + "/cpDataSet.bin"), (std::vector<std::uint8_t>{ 'n', 'e', 'w' }));

        // the new directory is gone: the old one stays in place
        EXPECT_THROW(MPIIOCheckpoint::replaceByRenames(tmp, sd, old), fs::filesystem_error);
        EXPECT_EQ(entriesOf(dir), (std::vector<std::string>{ "mpi_io_cp_10" }));
        EXPECT_EQ(readFile(sd + "/cpDataSet.bin"), (std::vector<std::uint8_t>{ 'n', 'e', 'w' }));
    }
    MPI_Barrier(MPI_COMM_WORLD);
}

namespace
{
class CheckpointGridKeys : public ::testing::TestWithParam<Variant>
{};

//! Each checkpoint keeps the grid keys of its own run: a later fresh start with other keys in
//! the same directory doesn't change what an older checkpoint is checked against.
TEST_P(CheckpointGridKeys, AreStoredPerStep)
{
    const Variant v       = GetParam();
    const std::string dir = freshDir("grid_keys_" + variantName(v));
    auto write            = [&](int step, const std::string &keys) {
        SPtr<Grid3D> grid = stateOf(step);
        if (v == Variant::Migration) {
            auto cp = coProcessor<MPIIOMigrationCoProcessor>(grid, dir);
            cp->setGridKeys(keys);
            cp->writeCheckpoint(step);
        } else {
            auto cp = coProcessor<MPIIOMigrationBECoProcessor>(grid, dir);
            cp->setNu(nuLB);
            cp->setGridKeys(keys);
            cp->writeCheckpoint(step);
        }
    };
    write(10, "blocknx = 4 4 4\n");
    write(20, "blocknx = 8 8 8\n");
    auto reader = coProcessor<MPIIOMigrationCoProcessor>(std::make_shared<Grid3D>(MPICommunicator::getInstance()), dir);
    EXPECT_EQ(reader->readGridKeys(10, dir + "/grid.cfg"), "blocknx = 4 4 4\n");
    EXPECT_EQ(reader->readGridKeys(20, dir + "/grid.cfg"), "blocknx = 8 8 8\n");
    EXPECT_EQ(restartMessage(v, dir, 10), "") << "the keys are under the checksums";

    // a checkpoint of an older build: the one file of the directory, with a warning
    if (worldRank() == 0) {
        fs::remove(stepDir(dir, 10) + "/cpGrid.cfg");
        resealChecksums(stepDir(dir, 10));
    }
    MPI_Barrier(MPI_COMM_WORLD);
    const std::string missing = thrownMessage([&] { reader->readGridKeys(10, dir + "/grid.cfg"); });
    EXPECT_NE(missing.find("cpGrid.cfg nor " + dir + "/grid.cfg"), std::string::npos) << missing;
    if (worldRank() == 0) std::ofstream(dir + "/grid.cfg") << "blocknx = 2 2 2\n";
    MPI_Barrier(MPI_COMM_WORLD);
    EXPECT_EQ(reader->readGridKeys(10, dir + "/grid.cfg"), "blocknx = 2 2 2\n");

    // damage to the keys is damage to the checkpoint
    if (worldRank() == 0) std::ofstream(stepDir(dir, 20) + "/cpGrid.cfg") << "blocknx = 4 4 4\n";
    MPI_Barrier(MPI_COMM_WORLD);
    const std::string damaged = restartMessage(v, dir, 20);
    EXPECT_NE(damaged.find("cpGrid.cfg doesn't match its checksum"), std::string::npos) << damaged;
}

INSTANTIATE_TEST_SUITE_P(Variants, CheckpointGridKeys, ::testing::Values(Variant::Migration, Variant::BlockExchange),
                         [](const ::testing::TestParamInfo<Variant> &p) { return variantName(p.param); });
} // namespace

namespace
{
class CheckpointSecondJob : public ::testing::TestWithParam<Variant>
{};

//! A checkpoint directory in use by another living job is refused on every process before
//! anything is written; one job's co-processors share its lock.
TEST_P(CheckpointSecondJob, IsRefused)
{
    const Variant v       = GetParam();
    const std::string dir = freshDir("second_job_" + variantName(v));
    // the lock of a living process of this host, as a job of this or an older build leaves it
    const std::string holder = DirectoryLock::hostName() + " 1\n";
    if (worldRank() == 0) std::ofstream(dir + "/job.lock") << holder;
    MPI_Barrier(MPI_COMM_WORLD);
    const std::string message = thrownMessage([&] { writeStep(v, stateOf(10), dir, 10); });
    EXPECT_NE(message.find("is in use by process 1 on host"), std::string::npos) << message;
    if (worldRank() == 0) {
        EXPECT_FALSE(fs::exists(dir + "/mpi_io_cp/mpi_io_cp_10"));
        const std::vector<std::uint8_t> text = readFile(dir + "/job.lock");
        EXPECT_EQ(std::string(text.begin(), text.end()), holder);
        fs::remove(dir + "/job.lock");
    }
    MPI_Barrier(MPI_COMM_WORLD);

    // within one job: writer and reader at once
    SPtr<Grid3D> grid = stateOf(10);
    auto first        = coProcessor<MPIIOMigrationCoProcessor>(grid, dir);
    writeStep(v, grid, dir, 10);
    EXPECT_EQ(restartMessage(v, dir, 10), "");
    first.reset();
    if (worldRank() == 0) {
        EXPECT_FALSE(fs::exists(dir + "/job.lock")) << "released with the last co-processor";
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, CheckpointSecondJob,
                         ::testing::Values(Variant::Migration, Variant::BlockExchange, Variant::PerProcess),
                         [](const ::testing::TestParamInfo<Variant> &p) { return variantName(p.param); });

//! Another process that holds the directory's lock: forked by the root, it holds it until the
//! object goes.
class ForeignHolder final
{
public:
    explicit ForeignHolder(const std::string &dir)
    {
        if (worldRank() != 0) return;
        int held[2];
        if (::pipe(held) != 0 || ::pipe(release) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(held[0]);
            ::close(release[1]);
            {
                DirectoryLock lock(dir);
                char go = 1;
                if (::write(held[1], &go, 1) != 1) ::_exit(2);
                ::read(release[0], &go, 1); // until the parent closes it
            }
            ::_exit(0);
        }
        ::close(held[1]);
        ::close(release[0]);
        char go = 0;
        if (::read(held[0], &go, 1) != 1) pid = -1;
        ::close(held[0]);
    }
    ~ForeignHolder()
    {
        if (worldRank() != 0 || pid <= 0) return;
        ::close(release[1]);
        ::waitpid(pid, nullptr, 0);
    }
    ForeignHolder(const ForeignHolder &)            = delete;
    ForeignHolder &operator=(const ForeignHolder &) = delete;
    //! on the root: the holder's process ID (-1 when it didn't start)
    pid_t pid{ -1 };

private:
    int release[2]{ -1, -1 };
};

class CheckpointOtherJob : public ::testing::TestWithParam<Variant>
{};

//! A second job on a checkpoint directory that a running job holds is refused on every process,
//! naming the holder, and writes nothing; once the holder has ended the directory is free.
TEST_P(CheckpointOtherJob, IsRefusedWhileItRuns)
{
    const Variant v       = GetParam();
    const std::string dir = freshDir("other_job_" + variantName(v));
    if (v == Variant::Converted) writeStep(Variant::PerProcess, stateOf(10), dir, 10);
    const auto write = [&] {
        if (v == Variant::Converted)
            CheckpointConverter(std::make_shared<Grid3D>(MPICommunicator::getInstance()), dir,
                                MPICommunicator::getInstance())
                .convert(10, worldSize());
        else
            writeStep(v, stateOf(10), dir, 10);
    };
    const std::string cp = rootOf(v, dir) + "/mpi_io_cp";
    {
        ForeignHolder holder(rootOf(v, dir));
        int pid = (int)holder.pid;
        MPI_Bcast(&pid, 1, MPI_INT, 0, MPI_COMM_WORLD);
        ASSERT_GT(pid, 0);
        const std::string message = thrownMessage(write);
        EXPECT_NE(message.find("is in use by process " + std::to_string(pid) + " on host"), std::string::npos)
            << message;
        if (worldRank() == 0) {
            EXPECT_FALSE(fs::exists(cp) && fs::exists(cp + "/mpi_io_cp_10"));
        }
    }
    MPI_Barrier(MPI_COMM_WORLD);
    EXPECT_EQ(thrownMessage(write), "");
    EXPECT_EQ(restartMessage(v, dir, 10), "");
}

INSTANTIATE_TEST_SUITE_P(Variants, CheckpointOtherJob,
                         ::testing::Values(Variant::Migration, Variant::BlockExchange, Variant::PerProcess,
                                           Variant::Converted),
                         [](const ::testing::TestParamInfo<Variant> &p) { return variantName(p.param); });
} // namespace

namespace
{
class CheckpointFullDisk : public ::testing::TestWithParam<Variant>
{};

//! A full disk under the distributions is reported on every process, naming the file; no
//! temporary stays and the previous checkpoint stays in force.
TEST_P(CheckpointFullDisk, IsReportedAndLeavesNoTemporary)
{
    const Variant v       = GetParam();
    const std::string dir = freshDir("full_disk_" + variantName(v));
    writeStep(v, stateOf(10), dir, 10);
    const std::string tmp = dir + "/mpi_io_cp/mpi_io_cp_20.tmp-" + DirectoryLock::processTag();
    if (worldRank() == 0) {
        fs::create_directories(tmp);
        fs::create_symlink("/dev/full", tmp + "/cpDataSet.bin");
    }
    MPI_Barrier(MPI_COMM_WORLD);
    const std::string message = thrownMessage([&] { writeStep(v, stateOf(20), dir, 20); });
    EXPECT_NE(message.find("cpDataSet.bin"), std::string::npos) << message;
    if (worldRank() == 0) {
        EXPECT_EQ(entriesOf(dir + "/mpi_io_cp"), (std::vector<std::string>{ "cp.txt", "mpi_io_cp_10" }));
    }
    EXPECT_EQ(restartMessage(v, dir, 10), "");
}

INSTANTIATE_TEST_SUITE_P(Variants, CheckpointFullDisk, ::testing::Values(Variant::Migration, Variant::BlockExchange),
                         [](const ::testing::TestParamInfo<Variant> &p) { return variantName(p.param); });
} // namespace

//! A checkpoint of an older build has checksums but no step file: it restarts (with a warning).
TEST(CheckpointOlderBuild, WithoutStepFileRestarts)
{
    const std::string dir = freshDir("older_build");
    writeStep(Variant::Migration, stateOf(10), dir, 10);
    if (worldRank() == 0) {
        fs::remove(stepDir(dir, 10) + "/cpStep.txt");
        resealChecksums(stepDir(dir, 10));
    }
    MPI_Barrier(MPI_COMM_WORLD);
    EXPECT_EQ(restartMessage(Variant::Migration, dir, 10), "");
    // but a step file that isn't under the checksums is damage
    if (worldRank() == 0) std::ofstream(stepDir(dir, 10) + "/cpStep.txt") << "10\n";
    MPI_Barrier(MPI_COMM_WORLD);
    const std::string message = restartMessage(Variant::Migration, dir, 10);
    EXPECT_NE(message.find("holds no checksum of cpStep.txt"), std::string::npos) << message;
}

namespace
{
class CheckpointFilledDisk : public ::testing::TestWithParam<Variant>
{};

//! A disk that fills up while the checkpoint of step 20 is written (files may grow to 8 KiB) is
//! reported on every process, naming the file; no temporary stays and the checkpoint of step 10
//! stays in force. The converter: its output of step 10 stays.
TEST_P(CheckpointFilledDisk, IsReportedAndLeavesNoTemporary)
{
    const Variant v       = GetParam();
    const std::string dir = freshDir("filled_disk_" + variantName(v));
    const Variant writer  = v == Variant::Converted ? Variant::PerProcess : v;
    writeStep(writer, stateOf(10), dir, 10);
    if (v == Variant::Converted) writeStep(writer, stateOf(20), dir, 20);
    SPtr<Grid3D> empty = std::make_shared<Grid3D>(MPICommunicator::getInstance());
    CheckpointConverter converter(empty, dir, MPICommunicator::getInstance());
    if (v == Variant::Converted) converter.convert(10, worldSize());

    std::string message;
    {
        SPtr<Grid3D> state = stateOf(20);
        FileSizeLimit limit(8192);
        message = thrownMessage([&] {
            if (v == Variant::Converted)
                converter.convert(20, worldSize());
            else
                writeStep(v, state, dir, 20);
        });
    }
    // a file of this job's temporary directory of step 20
    const std::size_t tmp = message.find("/mpi_io_cp_20.tmp-");
    EXPECT_TRUE(tmp != std::string::npos && message.find("/cp", tmp + 1) != std::string::npos) << message;
    if (worldRank() == 0) {
        const std::string cp                = rootOf(v, dir) + "/mpi_io_cp";
        const std::vector<std::string> kept = v == Variant::Converted
                                                  ? std::vector<std::string>{ "mpi_io_cp_10" }
                                                  : std::vector<std::string>{ "cp.txt", "mpi_io_cp_10" };
        EXPECT_EQ(entriesOf(cp), kept);
        if (v != Variant::Converted) {
            EXPECT_EQ(readFile(cp + "/cp.txt"), (std::vector<std::uint8_t>{ '1', '0', ' ' }));
        }
    }
    EXPECT_EQ(restartMessage(v, dir, 10), "");
}

INSTANTIATE_TEST_SUITE_P(Variants, CheckpointFilledDisk,
                         ::testing::Values(Variant::Migration, Variant::BlockExchange, Variant::PerProcess,
                                           Variant::Converted),
                         [](const ::testing::TestParamInfo<Variant> &p) { return variantName(p.param); });
} // namespace
