#pragma once

#include "Connectors/RemoteBlock3DConnector.h"
#include "Grid/Block3DVisitor.h"
#include "LBM/D3Q27System.h"
#include "Parallel/CreateTransmittersHelper.h"
#include "PointerDefinitions.h"

class Communicator;
class InterpolationProcessor;

//! Attaches to every active block of this process its connectors: a direct connector to a
//! neighbour of the same level and process, a vector connector over MPI transmitters to a
//! neighbour of the same level on another process; sets the communication weights.
class SetConnectorsBlockVisitor final : public Block3DVisitor
{
public:
    SetConnectorsBlockVisitor(SPtr<Communicator> comm, bool fullConnector, int dirs, LBMReal nue,
                              SPtr<InterpolationProcessor> iProcessor);
    ~SetConnectorsBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

    void setSameLevelConnectors(SPtr<Grid3D> grid, SPtr<Block3D> block);
    void setRemoteConnectors(SPtr<Block3D> sblock, SPtr<Block3D> tblock, int dir, bool fullConnector);
    //! Refinement interfaces need the coarse/fine connectors, which this visitor does not build
    //! yet: a local active block with a coarse-to-fine flag is refused.
    void setInterpolationConnectors(SPtr<Grid3D> grid, SPtr<Block3D> block);
    //! The four transmitters of one coarse/fine sub-link: local transmitters shared crosswise
    //! when both blocks are local, MPI transmitters for the local side otherwise.
    void createTransmitters(SPtr<Block3D> cBlock, SPtr<Block3D> fBlock, int dir, CreateTransmittersHelper::IBlock ib,
                            VectorTransmitterPtr &senderCF, VectorTransmitterPtr &receiverCF,
                            VectorTransmitterPtr &senderFC, VectorTransmitterPtr &receiverFC);

private:
    SPtr<Communicator> comm;
    bool fullConnector;
    int dirs;
    int gridRank{ 0 };
    LBMReal nue;
    SPtr<InterpolationProcessor> iProcessor;
};
