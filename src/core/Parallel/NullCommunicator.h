#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "Parallel/Communicator.h"

//! Partial communicator for a run without MPI: its rank and size queries answer 0 and its
//! object transfer does nothing. The collectives, barrier and abort stay abstract, so only a
//! derived class that defines them can be created.
class NullCommunicator : public Communicator
{
public:
    NullCommunicator() = default;
    ~NullCommunicator() override {}

    int getBundleID() override { return 0; }
    int getNumberOfBundles() override { return 0; }
    int getProcessID() override { return 0; }
    int getNumberOfProcesses() override { return 0; }
    void *getNativeCommunicator() override { return nullptr; }
    void sendSerializedObject(std::stringstream & /*ss*/, int /*target*/) override {}
    void receiveSerializedObject(std::stringstream & /*ss*/, int /*source*/) override {}
    int getRoot() override { return 0; }
    int getBundleRoot() override { return 0; }
    int getProcessRoot() override { return 0; }
    std::vector<std::string> gather(const std::string & /*str*/) override { return std::vector<std::string>(); }

    using Communicator::gather;

    std::vector<double> gatherDoubles(std::vector<double> & /*values*/) { return std::vector<double>(); }
    void allGatherInts(std::vector<int> & /*svalues*/, std::vector<int> & /*rvalues*/) {}
};
