#pragma once

#include "LBM/ForcingExpressions.h"
#include "LBM/LBMKernel.h"
#include "PointerDefinitions.h"

//! Single-relaxation-time (BGK) kernel on the esoteric-twist storage: relaxation towards the
//! incompressible equilibrium, optional body force added after the collision as 3 w_d (e_d . F) dt,
//! mass check per node.
class BGKLBMKernel final : public LBMKernel
{
public:
    BGKLBMKernel();
    ~BGKLBMKernel() override;

    void calculate(int step) override;
    double getCalculationTime() override { return 0.0; }
    SPtr<LBMKernel> clone() override;
    void initDataSet() override;

private:
    ForcingExpressions forcing;
};
