#pragma once

#include "Connectors/RemoteBlock3DConnector.h"
#include "Grid/Block3DVisitor.h"
#include "Parallel/CreateTransmittersHelper.h"
#include "PointerDefinitions.h"

class Communicator;
class ConnectorFactory;
class InterpolationProcessor;

//! Gives the blocks of this process their connectors, all made by a ConnectorFactory: toward
//! the 26 same-level neighbours of every active local block a direct connector (neighbour on
//! this process) or a vector connector over MPI pool transmitters (neighbour elsewhere); at
//! every coarse/fine interface a coarse-to-fine connector on the coarse block, if local, and a
//! fine-to-coarse connector on each local fine block, each with its own clone of the prototype
//! interpolation processor. Every process runs it over the same grid: each decides its ends of
//! a link from ranks and active flags that all processes share. Inactive blocks take part in
//! no link, on either level.
class ConnectorBlockVisitor final : public Block3DVisitor
{
public:
    ConnectorBlockVisitor(SPtr<Communicator> comm, double nu, SPtr<InterpolationProcessor> iProcessor,
                          SPtr<ConnectorFactory> factory);
    ~ConnectorBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

    void setSameLevelConnectors(SPtr<Grid3D> grid, SPtr<Block3D> block);
    void setRemoteConnectors(SPtr<Block3D> block, SPtr<Block3D> neighbour, int dir);
    //! All interfaces of an active block with coarse-to-fine flags, as their coarse side.
    void setInterpolationConnectors(SPtr<Grid3D> grid, SPtr<Block3D> block);
    //! One interface in dir from cBlock to the fine blocks f1..f4 (empty where absent).
    void setInterpolationConnectors(SPtr<Block3D> f1, SPtr<Block3D> f2, SPtr<Block3D> f3, SPtr<Block3D> f4,
                                    SPtr<Block3D> cBlock, int dir);
    //! The transmitters of one coarse/fine link: two in-process ones shared crosswise when both
    //! blocks are local, MPI pool ends for the local side otherwise, none when neither is local.
    void createTransmitters(SPtr<Block3D> cBlock, SPtr<Block3D> fBlock, int dir, CreateTransmittersHelper::IBlock ib,
                            VectorTransmitterPtr &senderCF, VectorTransmitterPtr &receiverCF,
                            VectorTransmitterPtr &senderFC, VectorTransmitterPtr &receiverFC);

private:
    SPtr<Communicator> comm;
    int gridRank{ 0 };
    double nu;
    SPtr<InterpolationProcessor> iProcessor;
    SPtr<ConnectorFactory> factory;
};
