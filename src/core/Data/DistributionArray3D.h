/*
 * Gives access to a block's distributions by node index, for a whole node or by direction. A
 * collision reads with getDistribution and writes with setDistribution; swap then turns the
 * written values into those the next collision reads. The Inv methods reach the opposite side of
 * this cycle.
 */
#pragma once

#include <cstddef>

#include "LBM/D3Q27System.h"

//! Interface of a block's distribution storage. f holds 27 values by direction.
class DistributionArray3D
{
public:
    DistributionArray3D()          = default;
    // Virtual so that deleting through a base pointer also runs the destructor of the derived
    // storage.
    virtual ~DistributionArray3D() = default;

    // In the split storage this is the plain node count, while its local and non-local arrays are
    // one node longer.
    virtual size_t getNX1() const = 0;
    virtual size_t getNX2() const = 0;
    virtual size_t getNX3() const = 0;
    //! pre-collision values streaming into the node
    virtual void getDistribution(LBMReal *const f, size_t x1, size_t x2, size_t x3) = 0;
    //! post-collision values, placed for streaming by swap
    virtual void setDistribution(const LBMReal *const f, size_t x1, size_t x2, size_t x3) = 0;
    //! reads what setDistribution wrote
    virtual void getDistributionInv(LBMReal *const f, size_t x1, size_t x2, size_t x3) = 0;
    //! writes what getDistribution returns
    virtual void setDistributionInv(const LBMReal *const f, size_t x1, size_t x2, size_t x3)            = 0;
    virtual void setDistributionForDirection(const LBMReal *const f, size_t x1, size_t x2, size_t x3,
                                             unsigned long int direction)                               = 0;
    // Here direction is an int, but unsigned long int in the single-value Inv setter; an override
    // must match each exactly.
    virtual void setDistributionForDirection(LBMReal f, size_t x1, size_t x2, size_t x3, int direction) = 0;
    virtual LBMReal getDistributionInvForDirection(size_t x1, size_t x2, size_t x3, int direction)      = 0;
    virtual void setDistributionInvForDirection(const LBMReal *const f, size_t x1, size_t x2, size_t x3,
                                                unsigned long int direction)                            = 0;
    virtual void setDistributionInvForDirection(LBMReal f, size_t x1, size_t x2, size_t x3,
                                                unsigned long int direction)                            = 0;
    virtual LBMReal getDistributionForDirection(size_t x1, size_t x2, size_t x3, int direction)         = 0;
    // Where this exchanges the two 13-slot arrays, a second call without a collision in between
    // undoes the first.
    virtual void swap()                                                                                 = 0;
};
