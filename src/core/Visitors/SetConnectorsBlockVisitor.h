#pragma once

#include "Connectors/D3Q27ETSameLevelCopy.h"
#include "Connectors/RemoteBlock3DConnector.h"
#include "Grid/Block3DVisitor.h"
#include "LBM/D3Q27System.h"
#include "Parallel/CreateTransmittersHelper.h"
#include "PointerDefinitions.h"

class Communicator;
class InterpolationProcessor;

//! Attaches to every active block of this process its connectors: a direct connector to a
//! neighbour of the same level and process, a vector connector over MPI transmitters to a
//! neighbour of the same level on another process, the coarse- and fine-side interpolation
//! connectors at refinement interfaces; sets the communication weights.
class SetConnectorsBlockVisitor final : public Block3DVisitor
{
public:
    //! fullConnector false: on a grid of one level the same-level connectors move only the
    //! populations that cross into the neighbour (D3Q27ETSameLevelCopy::CrossingPopulations), for
    //! runs whose co-processors and rules read no upper ghost node whole; else whole nodes.
    SetConnectorsBlockVisitor(SPtr<Communicator> comm, bool fullConnector, int dirs, LBMReal nue,
                              SPtr<InterpolationProcessor> iProcessor);
    ~SetConnectorsBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

    void setSameLevelConnectors(SPtr<Grid3D> grid, SPtr<Block3D> block);
    void setRemoteConnectors(SPtr<Block3D> sblock, SPtr<Block3D> tblock, int dir, bool fullConnector);
    //! At the coarse/fine interfaces of an active coarse block (its CF flags): one coarse-side
    //! connector on the coarse block, if local, and one fine-side connector on each local fine block.
    void setInterpolationConnectors(SPtr<Grid3D> grid, SPtr<Block3D> block);
    //! One interface link in dir from cBlock to up to four fine blocks (empty where absent).
    void setInterpolationConnectors(SPtr<Block3D> fBlock1, SPtr<Block3D> fBlock2, SPtr<Block3D> fBlock3,
                                    SPtr<Block3D> fBlock4, SPtr<Block3D> cBlock, int dir);
    //! The four transmitters of one coarse/fine sub-link: local transmitters shared crosswise
    //! when both blocks are local, MPI transmitters for the local side otherwise.
    void createTransmitters(SPtr<Block3D> cBlock, SPtr<Block3D> fBlock, int dir, CreateTransmittersHelper::IBlock ib,
                            VectorTransmitterPtr &senderCF, VectorTransmitterPtr &receiverCF,
                            VectorTransmitterPtr &senderFC, VectorTransmitterPtr &receiverFC);

private:
    SPtr<Communicator> comm;
    bool fullConnector;
    D3Q27ETSameLevelCopy::Values sameLevelValues{ D3Q27ETSameLevelCopy::WholeNodes };
    int dirs;
    int gridRank{ 0 };
    LBMReal nue;
    SPtr<InterpolationProcessor> iProcessor;
};
