#pragma once

#include <vector>

#include "Grid/Grid3DVisitor.h"
#include "LBM/D3Q27System.h"
#include "LBM/InterpolationProcessor.h"
#include "PointerDefinitions.h"
#include "basics/utilities/Vector3D.h"

class Grid3D;
class Block3D;
class BCArray3D;
class DistributionArray3D;
class D3Q27EsoTwist3DSplittedVector;

//! Gives the blocks of a new grid the distributions of an old grid over the same domain:
//! a block's partner in the old grid on its own level is copied, the coarser block that
//! contains it or the eight finer blocks inside it are interpolated. Pairs whose blocks lie
//! on two processes travel in blocking messages from the old owner to the new one.
//! Collective: every process visits its copy of the same new grid, and every process holds
//! the whole block structure of both grids, so each pair is decided alike everywhere.
class InitDistributionsWithInterpolationGridVisitor final : public Grid3DVisitor
{
public:
    InitDistributionsWithInterpolationGridVisitor(SPtr<Grid3D> oldGrid, InterpolationProcessorPtr iProcessor,
                                                  LBMReal nu);
    ~InitDistributionsWithInterpolationGridVisitor() override;

    void visit(SPtr<Grid3D> grid) override;

private:
    enum Kind { SameLevel, CoarseToFine, FineToCoarse };
    //! a new block with its old sources: one block, or the eight finer ones (x1 fastest)
    struct Pair {
        Kind kind;
        SPtr<Block3D> newBlock;
        std::vector<SPtr<Block3D>> oldBlocks;
    };

    //! the pairs that need work, in the common order; refuses on every process alike what
    //! cannot be exchanged consistently
    std::vector<Pair> findPairs() const;
    void checkPair(const Pair &pair) const;
    //! the old block of the level that contains the point, or none
    SPtr<Block3D> oldBlockAt(const Vector3D &point, int level) const;
    //! throws when an active new block without partner on its own or a neighbouring level has
    //! old blocks at the point two or more levels away: its distributions would stay unset
    void refuseFarPartner(const Block3D &newBlock, const Vector3D &point) const;
    bool isLocal(const SPtr<Block3D> &oldBlock, const SPtr<Block3D> &newBlock) const;

    void copyLocalBlock(SPtr<Block3D> oldBlock, SPtr<Block3D> newBlock);
    void copyRemoteBlock(SPtr<Block3D> oldBlock, SPtr<Block3D> newBlock);
    void interpolateLocalBlockCoarseToFine(SPtr<Block3D> oldBlock, SPtr<Block3D> newBlock);
    void interpolateRemoteBlockCoarseToFine(SPtr<Block3D> oldBlock, SPtr<Block3D> newBlock);
    //! the nodes of the new coarse block that lie in the octant of the old fine block
    void interpolateLocalBlockFineToCoarse(SPtr<Block3D> oldBlock, SPtr<Block3D> newBlock);
    void interpolateRemoteBlockFineToCoarse(SPtr<Block3D> oldBlock, SPtr<Block3D> newBlock);

    using Sweep = void (InitDistributionsWithInterpolationGridVisitor::*)(const Block3D &, SPtr<DistributionArray3D>,
                                                                          SPtr<BCArray3D>, const Block3D &,
                                                                          SPtr<DistributionArray3D>);
    //! rates of the two levels on the processor itself, then the sweep from the old block's own arrays
    void interpolateLocal(SPtr<Block3D> oldBlock, SPtr<Block3D> newBlock, Sweep sweep);
    //! sends on the old owner; on the new owner sets the rates, receives and sweeps
    void interpolateRemote(SPtr<Block3D> oldBlock, SPtr<Block3D> newBlock, Sweep sweep);
    void setOmegas(const Block3D &oldBlock, const Block3D &newBlock);

    //! the interpolating sweeps, from the old block's arrays (its own or received ones)
    void coarseToFine(const Block3D &oldBlock, SPtr<DistributionArray3D> oldF, SPtr<BCArray3D> oldBC,
                      const Block3D &newBlock, SPtr<DistributionArray3D> newF);
    void fineToCoarse(const Block3D &oldBlock, SPtr<DistributionArray3D> oldF, SPtr<BCArray3D> oldBC,
                      const Block3D &newBlock, SPtr<DistributionArray3D> newF);

    //! sends the old block's distributions (and, between levels, its node codes) to the new owner
    void sendOldBlock(SPtr<Block3D> oldBlock, SPtr<Block3D> newBlock, bool withNodeCodes);
    //! receives a block's arrays from the old owner into the given arrays
    void receiveArrays(D3Q27EsoTwist3DSplittedVector &f, BCArray3D *bc, int source);

    double omega(int level) const;

    SPtr<Grid3D> newGrid;
    SPtr<Grid3D> oldGrid;
    LBMReal nu;
    InterpolationProcessorPtr iProcessor;
};
