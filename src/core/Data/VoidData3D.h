/*
 * Implements the complete storage interface with constant answers, so loops over blocks need no
 * special case for one without values. Node indices and directions are ignored and not
 * range-checked. The order of calls does not matter, because the node counts are the only state
 * and no method here changes them.
 */
#pragma once

#include <cstdint>

#include "Data/EsoTwist3D.h"

//! Distribution storage of a block that computes nothing: it keeps its node counts and no
//! values; every read gives 0, every write is dropped.
class VoidData3D final : public EsoTwist3D
{
public:
    // Leaves all three counts at 0.
    VoidData3D() = default;
    VoidData3D(size_t nx1, size_t nx2, size_t nx3);

    size_t getNX1() const override { return nx1; }
    size_t getNX2() const override { return nx2; }
    size_t getNX3() const override { return nx3; }

    void getDistribution(LBMReal *const f, size_t x1, size_t x2, size_t x3) override;
    void setDistribution(const LBMReal *const, size_t, size_t, size_t) override {}
    void getDistributionInv(LBMReal *const f, size_t x1, size_t x2, size_t x3) override;
    void setDistributionInv(const LBMReal *const, size_t, size_t, size_t) override {}
    void setDistributionForDirection(const LBMReal *const, size_t, size_t, size_t, unsigned long int) override {}
    void setDistributionForDirection(LBMReal, size_t, size_t, size_t, int) override {}
    LBMReal getDistributionInvForDirection(size_t, size_t, size_t, int) override { return 0.0; }
    void setDistributionInvForDirection(const LBMReal *const, size_t, size_t, size_t, unsigned long int) override {}
    void setDistributionInvForDirection(LBMReal, size_t, size_t, size_t, unsigned long int) override {}
    LBMReal getDistributionForDirection(size_t, size_t, size_t, int) override { return 0.0; }
    // Reads give the same result before and after, so there is nothing to exchange.
    void swap() override {}

private:
    // The counts arrive and leave as size_t.
    uint64_t nx1{ 0 }, nx2{ 0 }, nx3{ 0 };
};
