#pragma once

#include <cstdint>

#include "Data/EsoTwist3D.h"
#include "PointerDefinitions.h"
#include "basics/container/CbArray3D.h"

//! Esoteric-twist storage with one array per direction (structure of arrays). Direction d
//! is held at the node x + a(d), a_k = 1 where e_dk < 0, of its own array; swap() exchanges
//! the arrays of opposite directions, which completes the streaming.
class D3Q27EsoTwist3DSoA final : public EsoTwist3D
{
public:
    using Array = CbArray3D<LBMReal, IndexerX3X2X1>;
    //! the arrays in the direction order of D3Q27System, the rest array last
    struct Distributions {
        SPtr<Array> f[27];
    };

    D3Q27EsoTwist3DSoA() = default;
    //! nx1, nx2, nx3: node counts; every value set to value
    D3Q27EsoTwist3DSoA(size_t nx1, size_t nx2, size_t nx3, LBMReal value);

    size_t getNX1() const override { return nx1; }
    size_t getNX2() const override { return nx2; }
    size_t getNX3() const override { return nx3; }
    Distributions getDistributions() const { return d; }

    void getDistribution(LBMReal *const f, size_t x1, size_t x2, size_t x3) override;
    void setDistribution(const LBMReal *const f, size_t x1, size_t x2, size_t x3) override;
    void getDistributionInv(LBMReal *const f, size_t x1, size_t x2, size_t x3) override;
    void setDistributionInv(const LBMReal *const f, size_t x1, size_t x2, size_t x3) override;
    void setDistributionForDirection(const LBMReal *const f, size_t x1, size_t x2, size_t x3,
                                     unsigned long int direction) override;
    void setDistributionForDirection(LBMReal f, size_t x1, size_t x2, size_t x3, int direction) override;
    LBMReal getDistributionInvForDirection(size_t x1, size_t x2, size_t x3, int direction) override;
    void setDistributionInvForDirection(const LBMReal *const f, size_t x1, size_t x2, size_t x3,
                                        unsigned long int direction) override;
    void setDistributionInvForDirection(LBMReal f, size_t x1, size_t x2, size_t x3,
                                        unsigned long int direction) override;
    LBMReal getDistributionForDirection(size_t x1, size_t x2, size_t x3, int direction) override;
    void swap() override;

private:
    //! the slot of direction dir at node x (dir checked)
    inline LBMReal &slot(int dir, size_t x1, size_t x2, size_t x3);

    uint64_t nx1{ 0 }, nx2{ 0 }, nx3{ 0 };
    Distributions d;
};
