#pragma once

#include <string>
#include <typeinfo>

#include "basics/transmitter/TbTransmitter.h"

//! Transmitter between two connectors of one process: the sender of one connector is the
//! receiver of the other, so the filled vector is the received one; nothing is copied.
template <typename T>
class TbLocalTransmitter final : public TbTransmitter<T>
{
public:
    TbLocalTransmitter()           = default;
    ~TbLocalTransmitter() override = default;

    bool isLocalTransmitter() const override { return true; }
    bool isRemoteTransmitter() const override { return !this->isLocalTransmitter(); }

    void sendDataSize() override {}
    void receiveDataSize() override {}
    void sendData() override {}
    T &receiveData() override { return this->data; }

    std::string toString() const override { return "TbLocalTransmitter" + std::string(typeid(T).name()); }
};
