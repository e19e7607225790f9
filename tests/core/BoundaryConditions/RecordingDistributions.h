/*
 * Keeps 27 values per node in a plain array behind the EsoTwist3D interface. The two
 * post-collision getters read that array, the single-value setter changes it and appends to a
 * public log, and the other read, write and swap calls fail the running test.
 */
#pragma once

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "Data/EsoTwist3D.h"

//! Post-collision values per node and direction, as getDistributionInv reads
//! them and setDistributionForDirection writes them; every write is logged.
class RecordingDistributions final : public EsoTwist3D
{
public:
    struct Write {
        size_t x1, x2, x3;
        int direction;
        LBMReal value;
    };

    RecordingDistributions(size_t nx1, size_t nx2, size_t nx3) : nx{ nx1, nx2, nx3 }, values(nx1 * nx2 * nx3) {}

    // x1 runs fastest: in a 3x3x3 array node (1, 2, 0) is entry 1 + 3 * 2 = 7. Indices must lie
    // inside the array, as nothing checks them here. Values set through the reference are not
    // logged.
    std::array<LBMReal, 27> &post(size_t x1, size_t x2, size_t x3) { return values[x1 + nx[0] * (x2 + nx[1] * x3)]; }

    size_t getNX1() const override { return nx[0]; }
    size_t getNX2() const override { return nx[1]; }
    size_t getNX3() const override { return nx[2]; }

    void getDistributionInv(LBMReal *const f, size_t x1, size_t x2, size_t x3) override
    {
        const auto &p = post(x1, x2, x3);
        for (int d = 0; d < 27; ++d)
            f[d] = p[d];
    }
    LBMReal getDistributionInvForDirection(size_t x1, size_t x2, size_t x3, int direction) override
    {
        return post(x1, x2, x3)[direction];
    }
    void setDistributionForDirection(LBMReal f, size_t x1, size_t x2, size_t x3, int direction) override
    {
        // A failed ASSERT leaves the function at once, so a write outside the array is neither
        // stored nor logged. A valid one also changes what later reads return.
        ASSERT_TRUE(x1 < nx[0] && x2 < nx[1] && x3 < nx[2]) << "write outside the array";
        post(x1, x2, x3)[direction] = f;
        writes.push_back({ x1, x2, x3, direction, f });
    }

    // not used by the algorithms
    void getDistribution(LBMReal *const, size_t, size_t, size_t) override { ADD_FAILURE(); }
    void setDistribution(const LBMReal *const, size_t, size_t, size_t) override { ADD_FAILURE(); }
    void setDistributionInv(const LBMReal *const, size_t, size_t, size_t) override { ADD_FAILURE(); }
    void setDistributionForDirection(const LBMReal *const, size_t, size_t, size_t, unsigned long int) override
    {
        ADD_FAILURE();
    }
    void setDistributionInvForDirection(const LBMReal *const, size_t, size_t, size_t, unsigned long int) override
    {
        ADD_FAILURE();
    }
    void setDistributionInvForDirection(LBMReal, size_t, size_t, size_t, unsigned long int) override { ADD_FAILURE(); }
    LBMReal getDistributionForDirection(size_t, size_t, size_t, int) override
    {
        ADD_FAILURE();
        // ADD_FAILURE does not leave the function, so a value must still be returned.
        return 0;
    }
    void swap() override { ADD_FAILURE(); }

    std::vector<Write> writes;

private:
    size_t nx[3];
    std::vector<std::array<LBMReal, 27>> values;
};
