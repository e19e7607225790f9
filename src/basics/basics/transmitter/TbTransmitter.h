#pragma once

#include <cstddef>
#include <string>

//! Carries one vector from the connector of one block to the connector of a neighbour.
//! Protocol: sendDataSize/receiveDataSize once; per exchange prepareForReceive,
//! prepareForSend, fill getData(), sendData, receiveData and read.
template <typename T>
class TbTransmitter
{
public:
    TbTransmitter()          = default;
    virtual ~TbTransmitter() = default;

    virtual bool isLocalTransmitter() const  = 0;
    virtual bool isRemoteTransmitter() const = 0;

    virtual void sendDataSize()    = 0;
    virtual void receiveDataSize() = 0;

    virtual void prepareForSend() {}
    virtual void sendData() = 0;

    virtual void prepareForReceive() {}
    virtual T &receiveData() = 0;

    //! The exchanges from now on move at most the first n elements of the data; the rest carries
    //! nothing. Both ends of a link declare the same n. Transmitters that share the data ignore it.
    virtual void setDataLengthOfExchange(std::size_t /*n*/) {}

    virtual int getSendToRank() const { return -1; }
    virtual int getSendToTag() const { return -1; }
    virtual int getRecvFromRank() const { return -1; }
    virtual int getRecvFromTag() const { return -1; }

    virtual std::string toString() const = 0;

    T &getData() { return data; }
    const T &getData() const { return data; }

protected:
    T data;
};
