/*
 * Lets a test check the order in which connectors are called, without moving any data. Connectors
 * that share a log append to the same vector, so its entries show how their calls interleave. The
 * kind flags are fixed at construction and decide how the calling code sees the connector.
 */
#pragma once

#include <string>
#include <vector>

#include "Connectors/Block3DConnector.h"

//! Connector double with fixed answers to the kind queries; records every
//! exchange call as "<name>.<operation>" into a shared log when one is given.
class TestConnector : public Block3DConnector
{
public:
    // The constants below fill the fields by position, so reordering them would change the meaning
    // of each constant: localCFKind sets local and cf.
    struct Kind {
        bool local;
        bool remote;
        bool cf;
        bool fc;
    };
    static constexpr Kind localKind{ true, false, false, false };
    static constexpr Kind remoteKind{ false, true, false, false };
    static constexpr Kind localCFKind{ true, false, true, false };
    static constexpr Kind remoteCFKind{ false, true, true, false };
    static constexpr Kind localFCKind{ true, false, false, true };
    static constexpr Kind remoteFCKind{ false, true, false, true };

    TestConnector(int dir, Kind k, std::string connectorName = "", std::vector<std::string> *callLog = nullptr)
        : Block3DConnector(dir), kind(k), name(std::move(connectorName)), log(callLog)
    {}

    void init() override { record("init"); }
    void sendTransmitterDataSize() override { record("sendSize"); }
    void receiveTransmitterDataSize() override { record("receiveSize"); }
    void prepareForSend() override { record("prepareSend"); }
    void fillSendVectors() override { record("fill"); }
    void sendVectors() override { record("send"); }
    void prepareForReceive() override { record("prepareReceive"); }
    void receiveVectors() override { record("receive"); }
    void distributeReceiveVectors() override { record("distribute"); }

    bool isLocalConnector() override { return kind.local; }
    bool isRemoteConnector() override { return kind.remote; }
    bool isInterpolationConnectorCF() override { return kind.cf; }
    bool isInterpolationConnectorFC() override { return kind.fc; }

private:
    void record(const char *operation)
    {
        if (log) log->push_back(name + "." + operation);
    }

    Kind kind;
    std::string name;
    // Not owned: the vector has to outlive the last recorded call. Null switches the recording
    // off.
    std::vector<std::string> *log;
};
