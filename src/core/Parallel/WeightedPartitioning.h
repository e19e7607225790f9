#pragma once

#include <functional>

#include "PointerDefinitions.h"

class Block3D;

//! A partitioning that weighs each block by its work, the weight of the block's vertex in the
//! graph; the set-up that knows the work (the interactors helper) sets it.
class WeightedPartitioning
{
public:
    //! Work of one block, the weight of its vertex (at least 1); called on the root only.
    using BlockWeight = std::function<int(const SPtr<Block3D> &)>;

    virtual ~WeightedPartitioning() = default;

    //! Without a weight every block weighs the same.
    virtual void setBlockWeight(BlockWeight weight) = 0;
};
