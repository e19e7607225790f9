#pragma once

#include "Grid/Block3DVisitor.h"
#include "PointerDefinitions.h"
#include "basics/utilities/UbTuple.h"

class Grid3D;
class Block3D;
class GbCuboid3D;
class LBMKernel;

//! Gives every block of this process that lies wholly inside the cuboid a clone of the
//! prototype kernel (keeping the block's data set and boundary-condition processor) whose
//! rate falls linearly, block by block along dir (E, W, T or B), from the rate of nue
//! inside to 1 at the cuboid's end in that direction.
//! A nue that is not positive and finite is refused.
class SpongeLayerBlockVisitor final : public Block3DVisitor
{
public:
    SpongeLayerBlockVisitor(SPtr<GbCuboid3D> boundingBox, SPtr<LBMKernel> kernel, double nue, int dir);
    ~SpongeLayerBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

    //! rate of the k-th (1..n) of n blocks along dir with the plain rate omega0
    static double rampedRate(double omega0, int dir, int k, int n);

private:
    UbTupleInt2 insideBlocks(const Grid3D &grid, int level, int axis) const;

    SPtr<GbCuboid3D> boundingBox;
    SPtr<LBMKernel> kernel;
    double nue;
    int dir;
};
