// Time-dependent boundary-condition updates and the stop file of the emergency exit (the exit
// itself ends the process and is run by EmergencyExitRun.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "CoProcessors/EmergencyExitCoProcessor.h"
#include "CoProcessors/MPIIOMigrationCoProcessor.h"
#include "CoProcessors/TimeDependentBCCoProcessor.h"
#include "Grid/Grid3D.h"
#include "Interactors/Interactor3D.h"
#include "Parallel/MPICommunicator.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbScheduler.h"

namespace fs = std::filesystem;

namespace
{
SPtr<Communicator> comm() { return MPICommunicator::getInstance(); }

std::string outDir(const std::string &name)
{
    const std::string d =
        (fs::current_path() / ("runcontrol_out_np" + std::to_string(comm()->getNumberOfProcesses())) / name).string();
    if (comm()->isRoot()) fs::remove_all(d);
    comm()->barrier();
    return d;
}

std::string readFile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// after every process has read the file before
void writeStop(const std::string &dir, const std::string &text)
{
    comm()->barrier();
    if (comm()->isRoot()) std::ofstream(dir + "/exit/stop.txt", std::ios::trunc) << text;
    comm()->barrier();
}

//! records the steps of its updates into a shared log
class RecordingInteractor final : public Interactor3D
{
public:
    RecordingInteractor(int interactorId, std::vector<std::pair<int, double>> *updateLog, bool fail = false)
        : idOf(interactorId), log(updateLog), throws(fail)
    {}
    void updateInteractor(const double &timeStep) override
    {
        if (throws) throw UbException(UB_EXARGS, "update failed");
        log->push_back({ idOf, timeStep });
    }

private:
    int idOf;
    std::vector<std::pair<int, double>> *log;
    bool throws;
};
} // namespace

TEST(TimeDependentBC, UpdatesEveryInteractorAtDueStepsInOrder)
{
    std::vector<std::pair<int, double>> log;
    auto a = std::make_shared<RecordingInteractor>(1, &log);
    auto b = std::make_shared<RecordingInteractor>(2, &log);

    TimeDependentBCCoProcessor empty(SPtr<Grid3D>(), std::make_shared<UbScheduler>(10, 0));
    EXPECT_NO_THROW(empty.process(10));

    TimeDependentBCCoProcessor cp(SPtr<Grid3D>(), std::make_shared<UbScheduler>(10, 0));
    cp.addInteractor(a);
    cp.addInteractor(b);
    cp.addInteractor(a);
    cp.process(10);
    cp.process(15); // not due
    cp.process(20);
    const std::vector<std::pair<int, double>> expected = { { 1, 10.0 }, { 2, 10.0 }, { 1, 10.0 },
                                                           { 1, 20.0 }, { 2, 20.0 }, { 1, 20.0 } };
    EXPECT_EQ(log, expected);

    // a failing update passes to the caller; the interactors after it wait for the next step
    log.clear();
    TimeDependentBCCoProcessor failing(SPtr<Grid3D>(), std::make_shared<UbScheduler>(10, 0));
    failing.addInteractor(a);
    failing.addInteractor(std::make_shared<RecordingInteractor>(3, &log, true));
    failing.addInteractor(b);
    EXPECT_THROW(failing.process(10), UbException);
    EXPECT_EQ(log, (std::vector<std::pair<int, double>>{ { 1, 10.0 } }));
}

TEST(EmergencyExit, StopFileIsResetAndReadOnlyAtDueSteps)
{
    const std::string dir = outDir("stop");
    auto grid             = std::make_shared<Grid3D>(comm());
    auto checkpoint =
        std::make_shared<MPIIOMigrationCoProcessor>(grid, std::make_shared<UbScheduler>(1e9, 1e9), dir, comm());

    // a request left from an earlier run is cleared at start
    if (comm()->isRoot()) {
        fs::create_directories(dir + "/exit");
        std::ofstream(dir + "/exit/stop.txt") << "true";
    }
    comm()->barrier();
    EmergencyExitCoProcessor exitCp(grid, std::make_shared<UbScheduler>(10, 0), dir, checkpoint, comm());
    EXPECT_EQ(readFile(dir + "/exit/stop.txt"), "false ");
    EXPECT_FALSE(exitCp.readMetafile());

    EXPECT_NO_THROW(exitCp.process(10)); // false: the run goes on

    // an empty file is one being rewritten: the run goes on
    writeStop(dir, "");
    EXPECT_FALSE(exitCp.readMetafile());
    EXPECT_NO_THROW(exitCp.process(10));

    // a word that is no boolean, or a stop file that can't be read, is a request (whose
    // checkpoint and exit the run programs test); it is not read at steps that aren't due
    for (const char *word : { "maybe", "True", "yes", "stop" }) {
        writeStop(dir, word);
        EXPECT_TRUE(exitCp.readMetafile()) << word;
    }
    EXPECT_TRUE(exitCp.readMetafile());
    EXPECT_NO_THROW(exitCp.process(15));
    comm()->barrier();
    if (comm()->isRoot()) {
        fs::remove(dir + "/exit/stop.txt");
        fs::create_directories(dir + "/exit/stop.txt");
    }
    comm()->barrier();
    if (comm()->isRoot()) {
        EXPECT_TRUE(exitCp.readMetafile());
    }
    comm()->barrier();
    if (comm()->isRoot()) fs::remove(dir + "/exit/stop.txt");
    comm()->barrier();

    // no stop file: no request, the run goes on; the check writes false again
    EXPECT_FALSE(exitCp.readMetafile());
    EXPECT_NO_THROW(exitCp.process(20));
    EXPECT_NO_THROW(exitCp.process(30));
    comm()->barrier();
    if (comm()->isRoot()) exitCp.checkMetafile();
    comm()->barrier();
    EXPECT_EQ(readFile(dir + "/exit/stop.txt"), "false ");
}
