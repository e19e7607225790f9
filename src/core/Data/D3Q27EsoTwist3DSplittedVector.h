#pragma once

#include "Data/EsoTwist3D.h"
#include "PointerDefinitions.h"
#include "basics/container/CbArray3D.h"
#include "basics/container/CbArray4D.h"

//! Esoteric-twist storage: 13 directions at the node (local) and their opposites at the
//! upper neighbours (non-local), rest direction apart; swap() completes the streaming.
class D3Q27EsoTwist3DSplittedVector : public EsoTwist3D
{
public:
    D3Q27EsoTwist3DSplittedVector();
    //! nx1, nx2, nx3: node counts; every slot holds value
    D3Q27EsoTwist3DSplittedVector(size_t nx1, size_t nx2, size_t nx3, LBMReal value);
    ~D3Q27EsoTwist3DSplittedVector() override;

    size_t getNX1() const override { return NX1; }
    size_t getNX2() const override { return NX2; }
    size_t getNX3() const override { return NX3; }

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

    //! Slots of the node x for the boundary rules: post[d] holds what getDistributionInv reads as
    //! f[d]; link[d] the post-collision value of INVDIR[d] at x + c_d, the one streaming into x.
    void nodeSlots(size_t x1, size_t x2, size_t x3, LBMReal **post, LBMReal **link);

    SPtr<CbArray4D<LBMReal, IndexerX4X3X2X1>> getLocalDistributions() { return localDistributions; }
    SPtr<CbArray4D<LBMReal, IndexerX4X3X2X1>> getNonLocalDistributions() { return nonLocalDistributions; }
    SPtr<CbArray3D<LBMReal, IndexerX3X2X1>> getZeroDistributions() { return zeroDistributions; }
    //! the values of the three arrays, without taking shared ownership (for the per-exchange loops)
    MbPoolVector<LBMReal> &localValues() { return localDistributions->getDataVector(); }
    MbPoolVector<LBMReal> &nonLocalValues() { return nonLocalDistributions->getDataVector(); }
    MbPoolVector<LBMReal> &zeroValues() { return zeroDistributions->getDataVector(); }
    void setLocalDistributions(SPtr<CbArray4D<LBMReal, IndexerX4X3X2X1>> array) { localDistributions = array; }
    void setNonLocalDistributions(SPtr<CbArray4D<LBMReal, IndexerX4X3X2X1>> array) { nonLocalDistributions = array; }
    void setZeroDistributions(SPtr<CbArray3D<LBMReal, IndexerX3X2X1>> array) { zeroDistributions = array; }
    void setNX1(size_t newNX1) { NX1 = newNX1; }
    void setNX2(size_t newNX2) { NX2 = newNX2; }
    void setNX3(size_t newNX3) { NX3 = newNX3; }

private:
    //! addresses of cell(d) for the 27 directions at a node
    inline void cells(size_t x1, size_t x2, size_t x3, LBMReal **c);
    inline LBMReal &cell(size_t x1, size_t x2, size_t x3, int direction);

    SPtr<CbArray4D<LBMReal, IndexerX4X3X2X1>> localDistributions;
    SPtr<CbArray4D<LBMReal, IndexerX4X3X2X1>> nonLocalDistributions;
    SPtr<CbArray3D<LBMReal, IndexerX3X2X1>> zeroDistributions;
    size_t NX1{ 0 }, NX2{ 0 }, NX3{ 0 };
};
