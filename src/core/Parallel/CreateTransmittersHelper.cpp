/*
 * Connects a pair of blocks to the MPI pools that carry its data. The two ranks and levels select
 * one pool per direction, looked up in poolMap and created when not found; block coordinates,
 * direction and slot name the vector within it. Both processes compute keys and tags on their own,
 * so any change to their format must reach both sides.
 */
#include "Parallel/CreateTransmittersHelper.h"

#include <mpi.h>

#include "Grid/Block3D.h"
#include "LBM/D3Q27System.h"
#include "Parallel/Communicator.h"
#include "basics/transmitter/TbTransmitterMpiPool.h"
#include "basics/utilities/UbSystem.h"

void CreateTransmittersHelper::createTransmitters(SPtr<Block3D> sblock, SPtr<Block3D> tblock, int dir, IBlock ib,
                                                  VectorTransmitterPtr &sender, VectorTransmitterPtr &receiver,
                                                  SPtr<Communicator> comm, TransmitterType tType)
{
    using Pool = TbCbVectorMpiPool<double>;

    const int srcLevel = sblock->getLevel();
    const int tgtLevel = tblock->getLevel();
    // Must equal the dir the peer passes for its own sender: on equal levels the peer sees the
    // link from the opposite side, across levels both use the same dir.
    const int recvDir  = srcLevel == tgtLevel ? D3Q27System::INVDIR[dir] : dir;

    if (tType != MpiPool) return;

    const int srcRank = sblock->getRank();
    const int tgtRank = tblock->getRank();

    const std::string sendPoolKey = generatePoolKey(srcRank, srcLevel, tgtRank, tgtLevel);
    const std::string recvPoolKey = generatePoolKey(tgtRank, tgtLevel, srcRank, srcLevel);

    // Level 0 pools use tag 0, as the string gather and sendSerializedObject of MPICommunicator
    // do; the separate communicator keeps those messages apart.
    MPI_Comm mpiComm = *static_cast<MPI_Comm *>(comm->getNativePoolCommunicator());

    Pool::MpiPoolPtr sendPool;
    auto it = Pool::poolMap.find(sendPoolKey);
    if (it != Pool::poolMap.end())
        sendPool = it->second;
    else
        sendPool =
            Pool::createTbCbVectorMpiPool(sendPoolKey, tgtRank, generateMPITag(srcLevel, tgtLevel), mpiComm, 20000);

    // The swapped key and tag are those of the peer's send pool, while the remote rank is tgtRank
    // for both pools.
    Pool::MpiPoolPtr recvPool;
    it = Pool::poolMap.find(recvPoolKey);
    if (it != Pool::poolMap.end())
        recvPool = it->second;
    else
        recvPool =
            Pool::createTbCbVectorMpiPool(recvPoolKey, tgtRank, generateMPITag(tgtLevel, srcLevel), mpiComm, 20000);

    const std::string sendVectorKey = generateVectorKey(sblock->getX1(), sblock->getX2(), sblock->getX3(), dir, ib);
    const std::string recvVectorKey = generateVectorKey(tblock->getX1(), tblock->getX2(), tblock->getX3(), recvDir, ib);

    sender   = VectorTransmitterPtr(new TbCbVectorSenderMpiPool<double>(sendVectorKey, sendPool.get()));
    receiver = VectorTransmitterPtr(new TbCbVectorReceiverMpiPool<double>(recvVectorKey, recvPool.get()));
}

std::string CreateTransmittersHelper::generatePoolKey(int srcRank, int srcLevel, int tgtRank, int tgtLevel)
{
    // Levels come before ranks, unlike in the parameters: rank 2, level 0 to rank 5, level 1 gives
    // 0#1#2#5.
    return UbSystem::toString(srcLevel) + "#" + UbSystem::toString(tgtLevel) + "#" + UbSystem::toString(srcRank) + "#" +
           UbSystem::toString(tgtRank);
}

std::string CreateTransmittersHelper::generateVectorKey(int x1, int x2, int x3, int dir, IBlock ib)
{
    return UbSystem::toString(x1) + "#" + UbSystem::toString(x2) + "#" + UbSystem::toString(x3) + "#" +
           UbSystem::toString(dir) + "#" + UbSystem::toString(static_cast<int>(ib));
}

int CreateTransmittersHelper::generateMPITag(int srcLevel, int tgtLevel)
{
    // level-pair tags are 12 and above (at most 2625 for the levels 0..25); same-level tags of
    // the levels 10 and above move past them, so no two kinds of pools share a tag
    if (srcLevel == tgtLevel) return srcLevel < 10 ? srcLevel : 30000 + srcLevel;
    // Adding 1 avoids a leading zero: levels 0 and 1 give 12, levels 1 and 0 give 21.
    return UbSystem::stringTo<int>(UbSystem::toString(srcLevel + 1) + UbSystem::toString(tgtLevel + 1));
}
