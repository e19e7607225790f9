#pragma once

#include <string>

#include "Connectors/RemoteBlock3DConnector.h"
#include "PointerDefinitions.h"

class Block3D;
class Communicator;

//! Creates the MPI pool transmitters of one link between a block of this process and a
//! block of another process. Both processes derive the same pool keys, vector keys and
//! tags independently.
class CreateTransmittersHelper
{
public:
    //! Slot of the fine block in a link.
    enum IBlock { SameLevel = 0, FineSW = 1, FineNW = 2, FineNE = 3, FineSE = 4 };
    enum TransmitterType { MpiPool = 0 };

    CreateTransmittersHelper() = default;

    void createTransmitters(SPtr<Block3D> sblock, SPtr<Block3D> tblock, int dir, IBlock ib,
                            VectorTransmitterPtr &sender, VectorTransmitterPtr &receiver, SPtr<Communicator> comm,
                            TransmitterType tType);

    //! Source level#target level#source rank#target rank.
    static std::string generatePoolKey(int srcRank, int srcLevel, int tgtRank, int tgtLevel);
    //! x1#x2#x3#dir#slot.
    static std::string generateVectorKey(int x1, int x2, int x3, int dir, IBlock ib);
    //! Between levels the digits of level A + 1 followed by those of level B + 1; within one
    //! level the level, from level 10 on 30000 + level (apart from every level-pair tag).
    static int generateMPITag(int srcLevel, int tgtLevel);
};
