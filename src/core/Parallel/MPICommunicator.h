/*
 * Implements the communicator interface with MPI calls on one world-wide communicator, treating
 * all processes as a single bundle with rank 0 as root. The typed virtual overloads forward to
 * member templates, which map the element type to an MPI type and run the collective call. Those
 * calls are collective, so every process has to reach them in the same order, with the same
 * element type. Traffic of the connector pools runs on a second communicator, so its tags cannot
 * match messages sent here.
 */
#pragma once

#include <mpi.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "Parallel/Communicator.h"
#include "basics/utilities/UbException.h"

//! Communicator over the MPI world communicator. MPI is initialised on creation
//! unless already initialised and finalised on destruction unless already finalised.
class MPICommunicator final : public Communicator
{
public:
    // Frees poolComm before MPI_Finalize, since no communicator may be freed afterwards; when MPI
    // has already ended, both steps are skipped.
    ~MPICommunicator() override;

    //! Creates the process-wide communicator on the first call.
    static SPtr<Communicator> getInstance();

    int getBundleID() override { return 0; }
    int getNumberOfBundles() override { return 1; }
    int getProcessID() override { return processID; }
    // Both arguments are ignored: the result is the rank of the calling process, not of the one
    // asked for.
    int getProcessID(int /*bundle*/, int /*rank*/) override { return processID; }
    int getNumberOfProcesses() override { return numberOfProcesses; }
    bool isRoot() override { return processID == root; }
    // The result points to the member itself, so it is valid only as long as this object; callers
    // cast it to MPI_Comm*.
    void *getNativeCommunicator() override { return &comm; }
    //! a duplicate of the world communicator, made at creation
    void *getNativePoolCommunicator() override { return &poolComm; }
    void sendSerializedObject(std::stringstream &ss, int target) override;
    void receiveSerializedObject(std::stringstream &ss, int source) override;
    int getRoot() override { return root; }
    int getBundleRoot() override { return 0; }
    int getProcessRoot() override { return 0; }
    int getNumberOfProcessesInBundle(int /*bundle*/) override { return numberOfProcesses; }
    void barrier() override;
    void abort(int errorcode) override;

    // Uses point-to-point messages, length first and then characters. Empty strings of other ranks
    // are dropped, so an index in the result need not be a rank.
    std::vector<std::string> gather(const std::string &str) override;
    // The explicit <int> selects the member template; a plain gather(values) would prefer this
    // non-template overload and call itself without end.
    std::vector<int> gather(std::vector<int> &values) override { return gather<int>(values); }
    std::vector<float> gather(std::vector<float> &values) override { return gather<float>(values); }
    std::vector<double> gather(std::vector<double> &values) override { return gather<double>(values); }
    std::vector<unsigned long long> gather(std::vector<unsigned long long> &values) override
    {
        return gather<unsigned long long>(values);
    }

    void allGather(std::vector<int> &svalues, std::vector<int> &rvalues) override { allGather<int>(svalues, rvalues); }
    void allGather(std::vector<float> &svalues, std::vector<float> &rvalues) override
    {
        allGather<float>(svalues, rvalues);
    }
    void allGather(std::vector<double> &svalues, std::vector<double> &rvalues) override
    {
        allGather<double>(svalues, rvalues);
    }
    void allGather(std::vector<unsigned long long> &svalues, std::vector<unsigned long long> &rvalues) override
    {
        allGather<unsigned long long>(svalues, rvalues);
    }

    void broadcast(int &value) override { broadcast<int>(value); }
    void broadcast(float &value) override { broadcast<float>(value); }
    void broadcast(double &value) override { broadcast<double>(value); }
    void broadcast(long &value) override { broadcast<long>(value); }

    // With T = int the scalar template takes an int&, which cannot bind to a vector, so the vector
    // template is chosen.
    void broadcast(std::vector<int> &values) override { broadcast<int>(values); }
    void broadcast(std::vector<float> &values) override { broadcast<float>(values); }
    void broadcast(std::vector<double> &values) override { broadcast<double>(values); }
    void broadcast(std::vector<long> &values) override { broadcast<long>(values); }

    template <class T>
    std::vector<T> gather(std::vector<T> &values);
    template <class T>
    void allGather(std::vector<T> &svalues, std::vector<T> &rvalues);
    template <class T>
    void broadcast(std::vector<T> &values);
    template <class T>
    void broadcast(T &value);

    //! MPI type of the element types of gather and allGather.
    template <class T>
    static MPI_Datatype gatherDataType();
    //! MPI type of the element types of broadcast.
    template <class T>
    static MPI_Datatype broadcastDataType();

private:
    // Private, so that getInstance() is the way to create the object and a second one cannot
    // finalise MPI early.
    MPICommunicator();

    int numberOfProcesses;
    int processID;
    MPI_Comm comm;
    MPI_Comm poolComm;
    int root;
};

template <class T>
MPI_Datatype MPICommunicator::gatherDataType()
{
    // The branch is chosen at compile time, but an unlisted type still compiles and throws only
    // when called; long is accepted by broadcast and not here.
    if constexpr (std::is_same_v<T, int>)
        return MPI_INT;
    else if constexpr (std::is_same_v<T, float>)
        return MPI_FLOAT;
    else if constexpr (std::is_same_v<T, double>)
        return MPI_DOUBLE;
    else if constexpr (std::is_same_v<T, unsigned long long>)
        return MPI_UNSIGNED_LONG_LONG;
    else
        throw UbException(UB_EXARGS, "no MpiDataType for T" + std::string(typeid(T).name()));
}

template <class T>
MPI_Datatype MPICommunicator::broadcastDataType()
{
    if constexpr (std::is_same_v<T, int>)
        return MPI_INT;
    else if constexpr (std::is_same_v<T, float>)
        return MPI_FLOAT;
    else if constexpr (std::is_same_v<T, double>)
        return MPI_DOUBLE;
    else if constexpr (std::is_same_v<T, long>)
        return MPI_LONG;
    else
        throw UbException(UB_EXARGS, "no MpiDataType for T" + std::string(typeid(T).name()));
}

// Every process must pass the same number of values, because the root uses its own count for all
// ranks. With 3 processes and 2 values each, the root gets 6 values, those of rank 1 at indices 2
// and 3.
template <class T>
std::vector<T> MPICommunicator::gather(std::vector<T> &values)
{
    const MPI_Datatype type = gatherDataType<T>();
    const int count         = static_cast<int>(values.size());
    std::vector<T> rvalues(1, T(0));
    if (processID == root) rvalues.resize(static_cast<size_t>(numberOfProcesses) * count);
    MPI_Gather(values.data(), count, type, rvalues.data(), count, type, root, comm);
    return rvalues;
}

// Lengths may differ between processes, so the counts are exchanged first and give the offsets.
// Counts 2, 0 and 3 lead to displs 0, 2, 2 and a total of 5.
template <class T>
void MPICommunicator::allGather(std::vector<T> &svalues, std::vector<T> &rvalues)
{
    const MPI_Datatype type = gatherDataType<T>();
    int scount              = static_cast<int>(svalues.size());
    std::vector<int> rcounts(numberOfProcesses, 0);
    MPI_Allgather(&scount, 1, MPI_INT, rcounts.data(), 1, MPI_INT, comm);

    std::vector<int> displs(numberOfProcesses, 0);
    size_t total = 0;
    for (int i = 0; i < numberOfProcesses; ++i) {
        // MPI takes int offsets, so the joined length has to stay within the int range although
        // total is wider.
        displs[i] = static_cast<int>(total);
        total += static_cast<size_t>(rcounts[i]);
    }
    rvalues.resize(total);
    // Gives data() an element to point to. The filler is visible to callers: when all processes
    // send nothing, rvalues holds one -999, and an empty svalues comes back with one element. It
    // is never sent, since scount was taken before.
    if (rvalues.empty()) rvalues.push_back(static_cast<T>(-999));
    if (svalues.empty()) svalues.push_back(static_cast<T>(-999));

    MPI_Allgatherv(svalues.data(), scount, type, rvalues.data(), rcounts.data(), displs.data(), type, comm);
}

template <class T>
void MPICommunicator::broadcast(std::vector<T> &values)
{
    const MPI_Datatype type = broadcastDataType<T>();
    int size                = static_cast<int>(values.size());
    // The size goes first, so that the other ranks can make room before the data arrives; their
    // previous content is overwritten and their length becomes that of the root.
    MPI_Bcast(&size, 1, MPI_INT, root, comm);
    if (processID != root) values.resize(static_cast<size_t>(size));
    MPI_Bcast(values.data(), size, type, root, comm);
}

template <class T>
void MPICommunicator::broadcast(T &value)
{
    MPI_Bcast(&value, 1, broadcastDataType<T>(), root, comm);
}
