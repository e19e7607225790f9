#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "PointerDefinitions.h"

//! Process-wide interface to the other processes. Created once by a concrete
//! communicator (MPICommunicator::getInstance()), fetched with getInstance().
class Communicator
{
public:
    virtual ~Communicator() = default;

    //! Throws UbException when no communicator has been created.
    static SPtr<Communicator> getInstance();

    virtual int getBundleID()                      = 0;
    virtual int getNumberOfBundles()               = 0;
    virtual int getProcessID()                     = 0;
    virtual int getProcessID(int bundle, int rank) = 0;
    virtual int getNumberOfProcesses()             = 0;
    virtual bool isRoot()                          = 0;
    virtual void *getNativeCommunicator()          = 0;
    //! The communicator of the connectors' MPI pools, whose tags then never meet those of the
    //! other messages; the native communicator itself unless a concrete communicator has its own.
    virtual void *getNativePoolCommunicator() { return getNativeCommunicator(); }
    virtual void sendSerializedObject(std::stringstream &ss, int target)    = 0;
    virtual void receiveSerializedObject(std::stringstream &ss, int source) = 0;
    virtual int getRoot()                                                   = 0;
    virtual int getBundleRoot()                                             = 0;
    virtual int getProcessRoot()                                            = 0;
    virtual int getNumberOfProcessesInBundle(int bundle)                    = 0;
    virtual void barrier()                                                  = 0;
    virtual void abort(int errorcode)                                       = 0;

    //! Root: own string first, then the non-empty strings of ranks 1..n-1; others: empty.
    virtual std::vector<std::string> gather(const std::string &str) = 0;
    //! Root: n*count values in rank order; others: one element 0.
    virtual std::vector<int> gather(std::vector<int> &values)                               = 0;
    virtual std::vector<float> gather(std::vector<float> &values)                           = 0;
    virtual std::vector<double> gather(std::vector<double> &values)                         = 0;
    virtual std::vector<unsigned long long> gather(std::vector<unsigned long long> &values) = 0;

    //! Every process receives all send vectors joined in rank order.
    virtual void allGather(std::vector<int> &svalues, std::vector<int> &rvalues)                               = 0;
    virtual void allGather(std::vector<float> &svalues, std::vector<float> &rvalues)                           = 0;
    virtual void allGather(std::vector<double> &svalues, std::vector<double> &rvalues)                         = 0;
    virtual void allGather(std::vector<unsigned long long> &svalues, std::vector<unsigned long long> &rvalues) = 0;

    virtual void broadcast(int &value)    = 0;
    virtual void broadcast(float &value)  = 0;
    virtual void broadcast(double &value) = 0;
    virtual void broadcast(long &value)   = 0;

    virtual void broadcast(std::vector<int> &values)    = 0;
    virtual void broadcast(std::vector<float> &values)  = 0;
    virtual void broadcast(std::vector<double> &values) = 0;
    virtual void broadcast(std::vector<long> &values)   = 0;

protected:
    Communicator() = default;

    static SPtr<Communicator> instance;
};
