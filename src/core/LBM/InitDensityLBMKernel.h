#pragma once

#include "LBM/LBMKernel.h"
#include "basics/container/CbArray3D.h"
#include "basics/container/CbArray4D.h"

//! Sets the distributions of every fluid node to the incompressible equilibrium of the
//! node's own density and a prescribed velocity (setVelocity, ghost layer included); the
//! collision factor is 1.
class InitDensityLBMKernel final : public LBMKernel
{
public:
    InitDensityLBMKernel();

    void calculate(int step) override;
    double getCalculationTime() override { return 0.0; }
    SPtr<LBMKernel> clone() override;
    //! split distributions of NX + 2 nodes per axis at -999.9, velocities 0
    void initDataSet() override;

    //! velocity of node (x1, x2, x3), indexes including the ghost layer
    void setVelocity(int x1, int x2, int x3, double vx1, double vx2, double vx3);

private:
    SPtr<CbArray4D<LBMReal, IndexerX4X3X2X1>> localDistributions;
    SPtr<CbArray4D<LBMReal, IndexerX4X3X2X1>> nonLocalDistributions;
    SPtr<CbArray3D<LBMReal, IndexerX3X2X1>> zeroDistributions;
    //! (component, x1, x2, x3), component fastest
    CbArray4D<LBMReal, IndexerX4X3X2X1> velocity;
};
