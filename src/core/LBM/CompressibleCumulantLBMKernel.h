#pragma once

#include "LBM/ForcingExpressions.h"
#include "LBM/LBMKernel.h"
#include "PointerDefinitions.h"
#include "basics/utilities/UbTimer.h"

//! Compressible cumulant kernel on the esoteric-twist storage: velocity j / rho, third order
//! relaxed with a selectable rate without limiter, a separate bulk rate, cumulants of orders 4 to 6
//! relaxed fully, optional body force, mass check per node.
class CompressibleCumulantLBMKernel final : public LBMKernel
{
public:
    //! how clone sets the third-order rate of the copy
    enum Parameter {
        RATE_ONE             = 0, //!< 1
        RATE_TWO_MINUS_OMEGA = 1  //!< 2 - omega
    };

    CompressibleCumulantLBMKernel();
    ~CompressibleCumulantLBMKernel() override;

    void calculate(int step) override;
    double getCalculationTime() override;
    SPtr<LBMKernel> clone() override;
    void initDataSet() override;

    void setRelaxationParameter(Parameter p) { relaxationParameter = p; }
    //! the sums relax fully, the differences and m_xyz with the third-order rate a clone would get
    bool thirdOrderRates(LBMReal omega, int level, double rates[3]) const override;
    //! clone gives the copy the bulk rate omega instead of 1
    void setBulkOmegaToOmega(bool value) { bulkOmegaToOmega = value; }

    LBMReal getThirdOrderRate() const { return thirdOrderRate; }
    LBMReal getBulkRate() const { return bulkRate; }

private:
    UbTimer calculationTimer;
    LBMReal thirdOrderRate{ 1.0 };
    Parameter relaxationParameter{ RATE_ONE };
    bool bulkOmegaToOmega{ false };
    LBMReal bulkRate{ 1.0 };
    ForcingExpressions forcing;
};
