#pragma once

#include "LBM/LBMKernel.h"

//! Kernel of a block that takes part in the grid without computing; it stores no distributions.
class VoidLBMKernel final : public LBMKernel
{
public:
    VoidLBMKernel() = default;

    void calculate(int /*step*/) override {}
    double getCalculationTime() override { return 0.0; }
    SPtr<LBMKernel> clone() override;
    //! an empty storage that reports NX + 2 nodes per axis
    void initDataSet() override;
};
