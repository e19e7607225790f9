#pragma once

#include <mpi.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "PointerDefinitions.h"
#include "basics/container/CbVector.h"
#include "basics/container/CbVectorPool.h"
#include "basics/transmitter/TbTransmitter.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbSystem.h"

//! Vector pool whose whole buffer travels between two processes as one MPI message.
//! The layout (keys, start indexes, sizes) is sent once as the order message; then
//! every exchange sends or receives the buffer in place.
//! The transmitters of the pool's vectors call every operation once per vector and
//! exchange; the pool acts on the first or the last call of each cycle.
//! Where a vector moves fewer values than it holds (setExchangeLength), the message holds the
//! moving values of every vector packed one after the other in buffer order; the receiving pool
//! expects the same lengths and moves each vector's values back to its place before it is read.
template <typename T>
class TbCbVectorMpiPool : public CbVectorPool<T>
{
public:
    using value_type    = T;
    using size_type     = typename CbVectorPool<T>::size_type;
    using CbVectorKey   = std::string;
    using MpiPoolPtr    = SPtr<TbCbVectorMpiPool<T>>;
    using MpiPoolPtrMap = std::map<CbVectorKey, MpiPoolPtr>;

    //! All pools of this process by pool key; holds the owning reference of each pool.
    static inline MpiPoolPtrMap poolMap;

    static MpiPoolPtr createTbCbVectorMpiPool(const CbVectorKey &poolKey, int mpiRemoteRank, int mpiTag, MPI_Comm comm,
                                              size_type startPoolSize)
    {
        if (poolMap.find(poolKey) != poolMap.end())
            throw UbException(UB_EXARGS, "es ist bereits ein Pool mit dem key vorhanden!!!");
        MpiPoolPtr pool(new TbCbVectorMpiPool<T>(poolKey, mpiRemoteRank, mpiTag, comm, startPoolSize));
        poolMap.insert(std::make_pair(poolKey, pool));
        return pool;
    }

    static void deleteTbCbVectorMpiPool(const CbVectorKey &poolKey)
    {
        auto it = poolMap.find(poolKey);
        if (it == poolMap.end()) throw UbException(UB_EXARGS, "kein Pool mit dem key vorhanden");
        poolMap.erase(it);
    }

    ~TbCbVectorMpiPool() override
    {
        int finalized = 0;
        MPI_Finalized(&finalized);
        if (finalized) return;
        // messages still in flight must not outlive the buffers
        for (MPI_Request &request : orderRequests) cancelPending(request);
        // the partner expects the data message: it leaves before the buffer goes
        completeSend();
        cancelPending(receiveRequest);
    }

    //! Waits for the data messages in flight of every pool of this process; ends an exchange.
    static void completeSends()
    {
        for (auto &entry : poolMap) entry.second->completeSend();
    }

    const CbVectorKey &getPoolKey() const { return poolKey; }
    int getRemoteRank() const { return mpiRemoteRank; }
    int getRemoteTag() const { return mpiTag; }
    size_type getNofStoredVectorsOfOrder() const { return nofStoredVectors; }
    size_type getNumberOfVectors() const { return this->getNofStoredVectors(); }
    size_type getBufferSize() const { return this->nextStartIndex; }
    MPI_Comm getCommunicator() const { return comm; }
    bool isSending() const { return sendRequest != MPI_REQUEST_NULL; }
    //! values of the last data message sent
    size_type getLengthOfLastSend() const { return lengthOfLastSend; }
    std::vector<CbVectorKey> getVectorKeys() const
    {
        std::vector<CbVectorKey> keys;
        for (const auto &entry : this->vectorMap) keys.push_back(entry.first);
        return keys;
    }

    //! The exchanges from now on move only the first n values of vec (all of them where n is not
    //! smaller than its size); set between exchanges. The partner's pool declares the same length
    //! for its vector at the same exchange.
    void setExchangeLength(CbVector<T> &vec, size_type n)
    {
        auto it = exchangeLengths.find(this->keyOf(vec));
        if (it != exchangeLengths.end() && it->second == n) return;
        exchangeLengths[this->keyOf(vec)] = n;
        packingValid                      = false;
    }
    void forgetExchangeLength(const CbVectorKey &vectorKey)
    {
        exchangeLengths.erase(vectorKey);
        packingValid = false;
    }

    //! Order exchange: the last call of the pool's senders sends the layout.
    void sendDataOrder()
    {
        counterSendDataOrder++;
        const size_type n = this->getNofStoredVectors();
        if (counterSendDataOrder != n) return;

        if (this->nextStartIndex != this->poolData.size())
            throw UbException(UB_EXARGS, "an dieser Stelle sollten nextStartIndex und pool.size() identisch sein!!!");

        sendOrder.assign(3 * n + 1, 0u);
        sendOrderKeys.clear();
        sendOrder[0] = static_cast<unsigned>(this->nextStartIndex);
        size_type i  = 0;
        for (auto &entry : this->vectorMap) {
            CbVector<T> &vec = *entry.second;
            if (this->keyOf(vec) != entry.first) throw UbException(UB_EXARGS, "key mismatch!");
            sendOrderKeys += entry.first;
            sendOrder[3 * i + 1] = static_cast<unsigned>(entry.first.size());
            sendOrder[3 * i + 2] = static_cast<unsigned>(this->startIndexInPoolOf(vec));
            sendOrder[3 * i + 3] = static_cast<unsigned>(vec.size());
            ++i;
        }
        sendOrderKeysLength = static_cast<unsigned>(sendOrderKeys.size());

        MPI_Isend(sendOrder.data(), static_cast<int>(sendOrder.size()), MPI_UNSIGNED, mpiRemoteRank, mpiTag, comm,
                  &orderRequests[0]);
        MPI_Isend(&sendOrderKeysLength, 1, MPI_UNSIGNED, mpiRemoteRank, mpiTag, comm, &orderRequests[1]);
        MPI_Isend(sendOrderKeys.data(), static_cast<int>(sendOrderKeysLength), MPI_CHAR, mpiRemoteRank, mpiTag, comm,
                  &orderRequests[2]);

        counterSendDataOrder = 0;
        nofStoredVectors     = n;
        orderedBufferSize    = this->nextStartIndex;
        packingValid         = false;
        UBLOG(logDEBUG5, "TbCbVectorMpiPool::sendDataOrder()"
                             << " mpiRemoteRank=" << mpiRemoteRank << " mpiTag=" << mpiTag);
    }

    //! Order exchange: the last call of the pool's receivers takes over the sender's layout.
    void receiveDataOrder()
    {
        counterReceiveDataOrder++;
        const size_type n = this->getNofStoredVectors();
        if (counterReceiveDataOrder != n) return;

        UBLOG(logDEBUG5, "TbCbVectorMpiPool::receiveDataOrder()"
                             << " mpiRemoteRank=" << mpiRemoteRank << " mpiTag=" << mpiTag);

        std::vector<unsigned> order(3 * n + 1, 0u);
        checkIncomingCount(MPI_UNSIGNED, order.size(), "order");
        MPI_Recv(order.data(), static_cast<int>(order.size()), MPI_UNSIGNED, mpiRemoteRank, mpiTag, comm,
                 MPI_STATUS_IGNORE);

        unsigned keysLength = 0;
        checkIncomingCount(MPI_UNSIGNED, 1, "key length");
        MPI_Recv(&keysLength, 1, MPI_UNSIGNED, mpiRemoteRank, mpiTag, comm, MPI_STATUS_IGNORE);

        std::string keys(keysLength, '\0');
        checkIncomingCount(MPI_CHAR, keysLength, "keys");
        MPI_Recv(keys.data(), static_cast<int>(keysLength), MPI_CHAR, mpiRemoteRank, mpiTag, comm, MPI_STATUS_IGNORE);

        checkOrder(order, keysLength);

        this->nextStartIndex = order[0];
        this->poolData.resize(order[0], value_type());
        this->poolStartAddress = this->poolData.empty() ? nullptr : this->poolData.data();

        size_type i         = 0;
        size_type keyOffset = 0;
        for (auto &entry : this->vectorMap) {
            const unsigned keyLength = order[3 * i + 1];
            const unsigned start     = order[3 * i + 2];
            const unsigned size      = order[3 * i + 3];
            std::string key          = keys.substr(keyOffset, keyLength);
            keyOffset += keyLength;
            if (key != entry.first)
                throw UbException(UB_EXARGS, "vectorKey = " + UbSystem::toString(key) +
                                                 " nicht vorhanden it->first =" + UbSystem::toString(entry.first));
            CbVector<T> &vec              = *entry.second;
            this->startIndexInPoolOf(vec) = size > 0 ? start : 0;
            this->keyOf(vec)              = key;
            this->dataSizeOf(vec)         = size;
            this->ptrDataOf(vec)          = size > 0 ? this->poolStartAddress + start : nullptr;
            ++i;
        }

        counterReceiveDataOrder = 0;
        nofStoredVectors        = n;
        orderedBufferSize       = this->nextStartIndex;
        packingValid            = false;
    }

    //! The last call of a cycle posts the receive of the whole buffer.
    void prepareForReceiveData()
    {
        counterPrepareForReceive++;
        if (counterPrepareForReceive != nofStoredVectors) return;
        counterPrepareForReceive = 0;

        UBLOG(logDEBUG5, "TbCbVectorMpiPool::prepareForReceiveData():start"
                             << " mpiRemoteRank=" << mpiRemoteRank << " mpiTag=" << mpiTag);
        MPI_Irecv(this->poolData.data(), static_cast<int>(this->nextStartIndex), mpiDataType, mpiRemoteRank, mpiTag,
                  comm, &receiveRequest);
        UBLOG(logDEBUG5, "TbCbVectorMpiPool::prepareForReceiveData():end"
                             << " mpiRemoteRank=" << mpiRemoteRank << " mpiTag=" << mpiTag);
    }

    //! The first call of a cycle completes the order sends and a data message still in flight,
    //! before the buffer is filled again.
    void prepareForSendData()
    {
        if (counterPrepareForSend == 0) {
            UBLOG(logDEBUG5, "TbCbVectorMpiPool::prepareForSendData():start"
                                 << " mpiRemoteRank=" << mpiRemoteRank << " mpiTag=" << mpiTag);
            if (orderRequests[2] != MPI_REQUEST_NULL) MPI_Waitall(3, orderRequests, MPI_STATUSES_IGNORE);
            completeSend();
            UBLOG(logDEBUG5, "TbCbVectorMpiPool::prepareForSendData():end"
                                 << " mpiRemoteRank=" << mpiRemoteRank << " mpiTag=" << mpiTag);
        }
        counterPrepareForSend++;
        if (counterPrepareForSend == nofStoredVectors) counterPrepareForSend = 0;
    }

    //! The last call of a cycle starts the send of the whole buffer, or of the packed values;
    //! completeSend (or the next cycle's prepareForSendData) waits for it.
    void sendData()
    {
        counterSend++;
        if (counterSend != nofStoredVectors) return;
        counterSend = 0;

        if (this->nextStartIndex != orderedBufferSize)
            throw UbException(UB_EXARGS, "pool " + poolKey + " holds " + UbSystem::toString(this->nextStartIndex) +
                                             " values but its order announced " +
                                             UbSystem::toString(orderedBufferSize));
        UBLOG(logDEBUG5, "TbCbVectorMpiPool::sendData():start"
                             << " mpiRemoteRank=" << mpiRemoteRank << " mpiTag=" << mpiTag);
        updatePacking();
        if (packed) pack();
        lengthOfLastSend = messageLength();
        MPI_Isend(this->poolData.data(), static_cast<int>(lengthOfLastSend), mpiDataType, mpiRemoteRank, mpiTag, comm,
                  &sendRequest);
        UBLOG(logDEBUG5, "TbCbVectorMpiPool::sendData():end"
                             << " mpiRemoteRank=" << mpiRemoteRank << " mpiTag=" << mpiTag);
    }

    //! Waits until the data message of the last sendData has left the buffer.
    void completeSend()
    {
        if (sendRequest != MPI_REQUEST_NULL) MPI_Wait(&sendRequest, MPI_STATUS_IGNORE);
    }

    //! The first call of a cycle waits for the whole buffer, or for the packed values, and
    //! moves these to their vectors.
    void receiveData()
    {
        if (counterReceive == 0) {
            UBLOG(logDEBUG5, "TbCbVectorMpiPool::receiveData():start"
                                 << " mpiRemoteRank=" << mpiRemoteRank << " mpiTag=" << mpiTag);
            const bool posted = receiveRequest != MPI_REQUEST_NULL;
            MPI_Status status;
            MPI_Wait(&receiveRequest, &status);
            if (posted) {
                updatePacking();
                int count = 0;
                MPI_Get_count(&status, mpiDataType, &count);
                if (count < 0 || static_cast<size_type>(count) != messageLength())
                    throw UbException(UB_EXARGS, "pool " + poolKey + " received " + UbSystem::toString(count) +
                                                     " values from rank " + UbSystem::toString(mpiRemoteRank) +
                                                     " but expects " + UbSystem::toString(messageLength()));
                if (packed) unpack();
            }
            UBLOG(logDEBUG5, "TbCbVectorMpiPool::receiveData():end"
                                 << " mpiRemoteRank=" << mpiRemoteRank << " mpiTag=" << mpiTag);
        }
        counterReceive++;
        if (counterReceive == nofStoredVectors) counterReceive = 0;
    }

protected:
    TbCbVectorMpiPool(const CbVectorKey &key, int remoteRank, int tag, MPI_Comm mpiComm, size_type startPoolSize)
        : CbVectorPool<T>(startPoolSize), poolKey(key), comm(mpiComm), mpiRemoteRank(remoteRank), mpiTag(tag)
    {
        if (typeid(T) == typeid(double))
            mpiDataType = MPI_DOUBLE;
        else if (typeid(T) == typeid(float))
            mpiDataType = MPI_FLOAT;
        else if (typeid(T) == typeid(int))
            mpiDataType = MPI_INT;
        else
            throw UbException(UB_EXARGS, "no MpiDataType for T" + std::string(typeid(T).name()));
    }

private:
    //! the values of a vector that travel, at its place in the buffer
    struct Run {
        size_type start, length;
    };

    //! Packed where any vector moves fewer values than it holds: the runs of the vectors that move
    //! values, in buffer order.
    void updatePacking()
    {
        if (packingValid) return;
        packedRuns.clear();
        packedLength = 0;
        packed       = false;
        for (auto &entry : this->vectorMap) {
            CbVector<T> &vec     = *entry.second;
            const size_type size = this->dataSizeOf(vec);
            auto it              = exchangeLengths.find(entry.first);
            const size_type n    = it == exchangeLengths.end() ? size : std::min(it->second, size);
            packed               = packed || n < size;
            packedLength += n;
            if (n > 0) packedRuns.push_back({ this->startIndexInPoolOf(vec), n });
        }
        std::sort(packedRuns.begin(), packedRuns.end(), [](const Run &a, const Run &b) { return a.start < b.start; });
        packingValid = true;
    }
    size_type messageLength() const { return packed ? packedLength : this->nextStartIndex; }

    //! each run to the end of the one before; a run never moves up, so none is overwritten unread
    void pack()
    {
        T *data      = this->poolData.data();
        size_type at = 0;
        for (const Run &run : packedRuns) {
            if (run.start != at) std::copy(data + run.start, data + run.start + run.length, data + at);
            at += run.length;
        }
    }
    //! the packed runs back to their places, the last first
    void unpack()
    {
        T *data      = this->poolData.data();
        size_type at = packedLength;
        for (auto run = packedRuns.rbegin(); run != packedRuns.rend(); ++run) {
            at -= run->length;
            if (run->start != at)
                std::copy_backward(data + at, data + at + run->length, data + run->start + run->length);
        }
    }

    static void cancelPending(MPI_Request &request)
    {
        if (request == MPI_REQUEST_NULL) return;
        int done = 0;
        MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (done) return;
        MPI_Cancel(&request);
        MPI_Wait(&request, MPI_STATUS_IGNORE);
    }

    //! The next message from the partner must hold exactly `expected` elements.
    void checkIncomingCount(MPI_Datatype type, size_type expected, const char *what)
    {
        MPI_Status status;
        MPI_Probe(mpiRemoteRank, mpiTag, comm, &status);
        int count = 0;
        MPI_Get_count(&status, type, &count);
        if (count < 0 || static_cast<size_type>(count) != expected)
            throw UbException(UB_EXARGS, "pool " + poolKey + ": " + what + " message from rank " +
                                             UbSystem::toString(mpiRemoteRank) + " holds " + UbSystem::toString(count) +
                                             " entries, expected " + UbSystem::toString(expected));
    }

    //! Runs of the received layout must lie inside the buffer without overlap and the
    //! key lengths must add up to the key text.
    void checkOrder(const std::vector<unsigned> &order, unsigned keysLength) const
    {
        const size_type n     = (order.size() - 1) / 3;
        const size_type total = order[0];
        size_type keySum      = 0;
        std::vector<std::pair<size_type, size_type>> runs;
        for (size_type i = 0; i < n; ++i) {
            keySum += order[3 * i + 1];
            const size_type start = order[3 * i + 2];
            const size_type size  = order[3 * i + 3];
            if (start + size > total)
                throw UbException(UB_EXARGS, "pool " + poolKey + ": received vector " + UbSystem::toString(i) + " [" +
                                                 UbSystem::toString(start) + ", " + UbSystem::toString(start + size) +
                                                 ") lies outside the buffer of " + UbSystem::toString(total) +
                                                 " values");
            if (size > 0) runs.emplace_back(start, size);
        }
        if (keySum != keysLength)
            throw UbException(UB_EXARGS, "pool " + poolKey + ": received key lengths do not match the key text");
        std::sort(runs.begin(), runs.end());
        size_type end = 0;
        for (const auto &run : runs) {
            if (run.first < end)
                throw UbException(UB_EXARGS, "pool " + poolKey + ": received vectors overlap in the buffer");
            end = run.first + run.second;
        }
    }

    CbVectorKey poolKey;
    size_type nofStoredVectors{ 0 };
    size_type counterSendDataOrder{ 0 };
    size_type counterReceiveDataOrder{ 0 };
    size_type counterPrepareForReceive{ 0 };
    size_type counterReceive{ 0 };
    size_type counterPrepareForSend{ 0 };
    size_type counterSend{ 0 };
    size_type orderedBufferSize{ 0 };
    size_type lengthOfLastSend{ 0 };

    // declared lengths by vector key; the runs they give, valid until a length or the layout changes
    std::map<CbVectorKey, size_type> exchangeLengths;
    std::vector<Run> packedRuns;
    size_type packedLength{ 0 };
    bool packed{ false };
    bool packingValid{ false };

    std::vector<unsigned> sendOrder;
    std::string sendOrderKeys;
    unsigned sendOrderKeysLength{ 0 };

    MPI_Comm comm;
    MPI_Request receiveRequest{ MPI_REQUEST_NULL };
    MPI_Request sendRequest{ MPI_REQUEST_NULL };
    MPI_Request orderRequests[3]{ MPI_REQUEST_NULL, MPI_REQUEST_NULL, MPI_REQUEST_NULL };
    MPI_Datatype mpiDataType{ MPI_DATATYPE_NULL };
    int mpiRemoteRank;
    int mpiTag;
};

//! Common part of the two pool transmitters: the vector lives in the pool under its key;
//! the last transmitter of a pool removes the pool.
template <typename T>
class TbCbVectorMpiPoolTransmitter : public TbTransmitter<CbVector<T>>
{
public:
    using MpiPool = TbCbVectorMpiPool<T>;

    TbCbVectorMpiPoolTransmitter(const std::string &key, MpiPool *pool) : mpiVectorPool(pool), vectorKey(key)
    {
        if (!pool) throw UbException(UB_EXARGS, "ptrVectorPool==NULL");
        poolKey = pool->getPoolKey();
        this->getData().setAllocator(new CbVectorAllocatorPool<T>(key, pool));
    }

    ~TbCbVectorMpiPoolTransmitter() override
    {
        auto it = MpiPool::poolMap.find(poolKey);
        if (it == MpiPool::poolMap.end() || it->second.get() != mpiVectorPool) return;
        // removing the vector moves the others in the buffer, which a message may still be reading
        int finalized = 0;
        MPI_Finalized(&finalized);
        if (!finalized) mpiVectorPool->completeSend();
        mpiVectorPool->forgetExchangeLength(vectorKey);
        if (mpiVectorPool->getNumberOfVectors() == 1) {
            try {
                MpiPool::deleteTbCbVectorMpiPool(poolKey);
            } catch (const std::exception &e) {
                std::cerr << e.what() << std::endl;
                std::terminate();
            }
        }
    }

    bool isLocalTransmitter() const override { return false; }
    bool isRemoteTransmitter() const override { return !this->isLocalTransmitter(); }

    void setDataLengthOfExchange(std::size_t n) override { mpiVectorPool->setExchangeLength(this->getData(), n); }

    MpiPool *getPool() const { return mpiVectorPool; }

protected:
    MpiPool *mpiVectorPool;
    std::string poolKey;
    std::string vectorKey;
};

//! Sending transmitter of a vector in an MPI pool.
template <typename T>
class TbCbVectorSenderMpiPool final : public TbCbVectorMpiPoolTransmitter<T>
{
public:
    TbCbVectorSenderMpiPool(const std::string &key, TbCbVectorMpiPool<T> *pool)
        : TbCbVectorMpiPoolTransmitter<T>(key, pool)
    {}

    void sendDataSize() override { this->mpiVectorPool->sendDataOrder(); }
    void receiveDataSize() override { throw UbException(UB_EXARGS, "TbMpiPoolSender sends only"); }
    void prepareForSend() override { this->mpiVectorPool->prepareForSendData(); }
    void sendData() override { this->mpiVectorPool->sendData(); }
    CbVector<T> &receiveData() override { throw UbException(UB_EXARGS, "TbMpiPoolSender sends only"); }

    int getRecvFromRank() const override { throw UbException(UB_EXARGS, "TbCbVectorSenderMpiPool sends only"); }
    int getRecvFromTag() const override { throw UbException(UB_EXARGS, "TbCbVectorSenderMpiPool sends only"); }

    std::string toString() const override
    {
        return "TbCbVectorSenderMpiPool<" + std::string(typeid(T).name()) + " to rank (tag)" +
               UbSystem::toString(this->mpiVectorPool->getRemoteRank()) + "(" +
               UbSystem::toString(this->mpiVectorPool->getRemoteTag()) + ")";
    }
};

//! Receiving transmitter of a vector in an MPI pool.
template <typename T>
class TbCbVectorReceiverMpiPool final : public TbCbVectorMpiPoolTransmitter<T>
{
public:
    TbCbVectorReceiverMpiPool(const std::string &key, TbCbVectorMpiPool<T> *pool)
        : TbCbVectorMpiPoolTransmitter<T>(key, pool)
    {}

    void sendDataSize() override { throw UbException(UB_EXARGS, "TbCbVectorReceiverMpiPool receives only"); }
    void receiveDataSize() override { this->mpiVectorPool->receiveDataOrder(); }
    void sendData() override { throw UbException(UB_EXARGS, "TbCbVectorReceiverMpiPool receives only"); }
    void prepareForReceive() override { this->mpiVectorPool->prepareForReceiveData(); }
    CbVector<T> &receiveData() override
    {
        this->mpiVectorPool->receiveData();
        return this->getData();
    }

    int getRecvFromRank() const override { return this->mpiVectorPool->getRemoteRank(); }
    int getRecvFromTag() const override { return this->mpiVectorPool->getRemoteTag(); }

    std::string toString() const override
    {
        return "TbCbVectorReceiverMpiPool<" + std::string(typeid(T).name()) + " to rank (tag)" +
               UbSystem::toString(getRecvFromRank()) + "(" + UbSystem::toString(getRecvFromTag()) + ")";
    }
};
