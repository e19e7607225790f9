#pragma once

#include "Grid/Block3DVisitor.h"
#include "LBM/D3Q27System.h"
#include "PointerDefinitions.h"

class Grid3D;
class Block3D;
class LBMKernel;

//! Gives every block of this process a clone of the prototype kernel, tuned to
//! the block's level (relaxation rate and time step), index, block and size.
class SetKernelBlockVisitor final : public Block3DVisitor
{
public:
    enum Action { NewKernel, KeepDataSetAndBCProcessor, KeepBCProcessor };

    //! throws when needMem exceeds availMem (both in bytes)
    SetKernelBlockVisitor(SPtr<LBMKernel> kernel, LBMReal nue, double availMem, double needMem,
                          SetKernelBlockVisitor::Action action = SetKernelBlockVisitor::NewKernel);
    ~SetKernelBlockVisitor() override;

    void visit(SPtr<Grid3D> grid, SPtr<Block3D> block) override;

    void setNoDataSetFlag(bool flag);

private:
    SPtr<LBMKernel> kernel;
    LBMReal nue;
    Action action;
    bool dataSetFlag{ true };
};
