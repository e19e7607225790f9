/*
 * Checks that a communicator stub answers its queries with zero, null or empty results and leaves
 * the buffers and streams handed to it untouched, and that a blocks distributor holds one shared
 * reference each to grid and communicator. The stub is abstract, so the tests instantiate a small
 * subclass with trivial bodies for the missing operations. The last test uses that subclass merely
 * as an object whose references can be counted.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Grid/Grid3D.h"
#include "Parallel/BlocksDistributor.h"
#include "Parallel/NullCommunicator.h"

namespace
{
//! The operations the stub leaves abstract, defined for the test.
class Completed final : public NullCommunicator
{
public:
    // Returns -1 rather than 0, so that a zero seen by the tests cannot have come from this
    // overload.
    int getProcessID(int, int) override { return -1; }
    bool isRoot() override { return true; }
    int getNumberOfProcessesInBundle(int) override { return -1; }
    void barrier() override {}
    void abort(int) override {}
    std::vector<int> gather(std::vector<int> &v) override { return v; }
    std::vector<float> gather(std::vector<float> &v) override { return v; }
    std::vector<double> gather(std::vector<double> &v) override { return v; }
    std::vector<unsigned long long> gather(std::vector<unsigned long long> &v) override { return v; }
    void allGather(std::vector<int> &, std::vector<int> &) override {}
    void allGather(std::vector<float> &, std::vector<float> &) override {}
    void allGather(std::vector<double> &, std::vector<double> &) override {}
    void allGather(std::vector<unsigned long long> &, std::vector<unsigned long long> &) override {}
    void broadcast(int &) override {}
    void broadcast(float &) override {}
    void broadcast(double &) override {}
    void broadcast(long &) override {}
    void broadcast(std::vector<int> &) override {}
    void broadcast(std::vector<float> &) override {}
    void broadcast(std::vector<double> &) override {}
    void broadcast(std::vector<long> &) override {}
};
} // namespace

static_assert(std::is_abstract<NullCommunicator>::value, "the stub leaves collectives, barrier and abort abstract");

TEST(NullCommunicator, EveryDefinedQueryAnswersZero)
{
    Completed c;
    // The overrides in the subclass hide the base overloads of the same name, such as
    // getProcessID() and gather(std::string). Calling through a base reference makes them visible
    // again.
    NullCommunicator &stub = c;
    EXPECT_EQ(stub.getBundleID(), 0);
    EXPECT_EQ(stub.getNumberOfBundles(), 0);
    EXPECT_EQ(stub.getProcessID(), 0);
    EXPECT_EQ(stub.getNumberOfProcesses(), 0);
    EXPECT_EQ(stub.getRoot(), 0);
    EXPECT_EQ(stub.getBundleRoot(), 0);
    EXPECT_EQ(stub.getProcessRoot(), 0);
    EXPECT_EQ(stub.getNativeCommunicator(), nullptr);
    EXPECT_TRUE(stub.gather(std::string("text")).empty());
    std::vector<double> d{ 1.0, 2.0 };
    EXPECT_TRUE(stub.gatherDoubles(d).empty());
    // The receive buffer differs from the send buffer in size and content, so copying, resizing or
    // clearing would all be noticed.
    std::vector<int> s{ 1 }, r{ 5, 6 };
    stub.allGatherInts(s, r);
    EXPECT_EQ(r, (std::vector<int>{ 5, 6 }));
}

TEST(NullCommunicator, SerializingLeavesStream)
{
    Completed c;
    // A stringstream built from a string writes from position 0, so any output would overwrite the
    // beginning of the text.
    std::stringstream out("payload");
    c.sendSerializedObject(out, 1);
    std::stringstream in("kept");
    c.receiveSerializedObject(in, 1);
    EXPECT_EQ(out.str(), "payload");
    EXPECT_EQ(in.str(), "kept");
    EXPECT_TRUE(in.good());
}

TEST(BlocksDistributor, SharesGridAndCommunicator)
{
    SPtr<Grid3D> grid(new Grid3D());
    SPtr<Communicator> comm(new Completed());
    {
        // The inner scope destroys the distributor before the counts are read again: 2 while it
        // lives, back to 1 afterwards.
        BlocksDistributor distributor(grid, comm);
        EXPECT_EQ(grid.use_count(), 2);
        EXPECT_EQ(comm.use_count(), 2);
    }
    EXPECT_EQ(grid.use_count(), 1);
    EXPECT_EQ(comm.use_count(), 1);
}
