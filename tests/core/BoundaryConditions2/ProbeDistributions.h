/*
 * Stands in for the distribution storage of a boundary rule and records what the rule does to it.
 * A test fills pre and post, runs the rule and then inspects writes. Written values go to the log
 * only, not back into the arrays, so a rule reads the same input however often it is applied and
 * in whatever order it writes.
 */
#pragma once

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "Data/EsoTwist3D.h"

//! Storage for rule tests: per node the values getDistribution reads (pre) and those
//! getDistributionInv reads (post); reads are counted, single-value writes logged.
class ProbeDistributions final : public EsoTwist3D
{
public:
    enum Kind { FOR_DIRECTION, INV_FOR_DIRECTION };
    struct Write {
        size_t x1, x2, x3;
        int direction;
        LBMReal value;
        Kind kind;
    };

    // Both value sets start at zero, since the vectors value-initialise their arrays.
    ProbeDistributions(size_t nx1, size_t nx2, size_t nx3)
        : nx{ nx1, nx2, nx3 }, preValues(nx1 * nx2 * nx3), postValues(nx1 * nx2 * nx3)
    {
    }

    std::array<LBMReal, 27> &pre(size_t x1, size_t x2, size_t x3) { return preValues[index(x1, x2, x3)]; }
    std::array<LBMReal, 27> &post(size_t x1, size_t x2, size_t x3) { return postValues[index(x1, x2, x3)]; }

    size_t getNX1() const override { return nx[0]; }
    size_t getNX2() const override { return nx[1]; }
    size_t getNX3() const override { return nx[2]; }

    void getDistribution(LBMReal *const f, size_t x1, size_t x2, size_t x3) override
    {
        ++reads;
        const auto &p = pre(x1, x2, x3);
        for (int d = 0; d < 27; ++d)
            f[d] = p[d];
    }
    void getDistributionInv(LBMReal *const f, size_t x1, size_t x2, size_t x3) override
    {
        ++reads;
        const auto &p = post(x1, x2, x3);
        for (int d = 0; d < 27; ++d)
            f[d] = p[d];
    }
    //! one post-collision value, as the wall rules read it at the node behind
    LBMReal getDistributionInvForDirection(size_t x1, size_t x2, size_t x3, int direction) override
    {
        // Not added to reads, which counts whole-node reads only.
        return post(x1, x2, x3)[direction];
    }
    void setDistributionForDirection(LBMReal f, size_t x1, size_t x2, size_t x3, int direction) override
    {
        log(f, x1, x2, x3, direction, FOR_DIRECTION);
    }
    void setDistributionInvForDirection(LBMReal f, size_t x1, size_t x2, size_t x3,
                                        unsigned long int direction) override
    {
        log(f, x1, x2, x3, (int)direction, INV_FOR_DIRECTION);
    }

    // not used by the rules
    void setDistribution(const LBMReal *const, size_t, size_t, size_t) override { ADD_FAILURE(); }
    // ADD_FAILURE marks the test as failed but does not stop it, so the rule runs on to its end.
    void setDistributionInv(const LBMReal *const, size_t, size_t, size_t) override { ADD_FAILURE(); }
    void setDistributionForDirection(const LBMReal *const, size_t, size_t, size_t, unsigned long int) override
    {
        ADD_FAILURE();
    }
    void setDistributionInvForDirection(const LBMReal *const, size_t, size_t, size_t, unsigned long int) override
    {
        ADD_FAILURE();
    }
    LBMReal getDistributionForDirection(size_t, size_t, size_t, int) override
    {
        ADD_FAILURE();
        return 0;
    }
    void swap() override { ADD_FAILURE(); }

    int reads{ 0 };
    std::vector<Write> writes;

private:
    // x1 runs fastest: in a 3x3x3 storage, node (1, 1, 1) is 1 + 3 * (1 + 3 * 1) = 13. The
    // coordinates must lie inside the array, as nothing is checked here.
    size_t index(size_t x1, size_t x2, size_t x3) const { return x1 + nx[0] * (x2 + nx[1] * x3); }
    void log(LBMReal f, size_t x1, size_t x2, size_t x3, int direction, Kind kind)
    {
        // A coordinate of -1 arrives as a huge size_t, so the upper bounds catch it too. A failed
        // ASSERT returns from log, and the write is then missing from writes.
        ASSERT_TRUE(x1 < nx[0] && x2 < nx[1] && x3 < nx[2]) << "write outside the array";
        ASSERT_TRUE(direction >= 0 && direction <= 26);
        writes.push_back({ x1, x2, x3, direction, f, kind });
    }

    size_t nx[3];
    std::vector<std::array<LBMReal, 27>> preValues;
    std::vector<std::array<LBMReal, 27>> postValues;
};
