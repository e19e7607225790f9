#include <gtest/gtest.h>
#include <mpi.h>

#include <exception>

#include "Parallel/FailurePolicy.h"
#include "basics/transmitter/TbTransmitterMpiPool.h"

// Process 1 expects 3 values of the vector of which process 0 sends 2 in a packed message: the
// error there ends the whole job with its message, while the others wait in a barrier.
TEST(PoolMismatchAbort, RefusedPackedMessageEndsTheJob)
{
    using Pool = TbCbVectorMpiPool<double>;
    int rank   = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    const int tag = 17;
    if (rank == 0) {
        Pool::MpiPoolPtr pool = Pool::createTbCbVectorMpiPool("0#0#0#1", 1, tag, MPI_COMM_WORLD, 10);
        TbCbVectorSenderMpiPool<double> sender("v", pool.get());
        sender.getData().resize(6, 1.0);
        sender.sendDataSize();
        sender.setDataLengthOfExchange(2);
        sender.prepareForSend();
        sender.sendData();
        Pool::completeSends();
    } else if (rank == 1) {
        Pool::MpiPoolPtr pool = Pool::createTbCbVectorMpiPool("0#0#0#1", 0, tag, MPI_COMM_WORLD, 10);
        TbCbVectorReceiverMpiPool<double> receiver("v", pool.get());
        try {
            receiver.receiveDataSize();
            receiver.setDataLengthOfExchange(3);
            receiver.prepareForReceive();
            receiver.receiveData();
        } catch (...) {
            Parallel::abortOnFailure(std::current_exception());
        }
    }
    MPI_Barrier(MPI_COMM_WORLD);
    ADD_FAILURE() << "the exchange went on";
}
