#pragma once

#include "LBM/ForcingExpressions.h"
#include "LBM/LBMKernel.h"
#include "PointerDefinitions.h"
#include "basics/utilities/UbTimer.h"

//! Incompressible cumulant kernel on the esoteric-twist storage: velocity j (no division by the
//! density), bulk rate 1, limited third-order rates, cumulants of orders 4 to 6 relaxed fully,
//! optional body force, mass check per node.
class IncompressibleCumulantLBMKernel : public LBMKernel
{
public:
    //! how clone sets the third-order rate of the copy
    enum Parameter {
        RATE_ONE             = 0, //!< 1
        RATE_TWO_MINUS_OMEGA = 1  //!< 2 - omega
    };

    IncompressibleCumulantLBMKernel();
    ~IncompressibleCumulantLBMKernel() override;

    void calculate(int step) override;
    double getCalculationTime() override;
    SPtr<LBMKernel> clone() override;
    void initDataSet() override;

    void setRelaxationParameter(Parameter p) { relaxationParameter = p; }
    LBMReal getThirdOrderRate() const { return thirdOrderRate; }

protected:
    //! the configuration that every clone of this kernel kind receives
    void configureIncompressibleClone(IncompressibleCumulantLBMKernel &kernel);

    UbTimer calculationTimer;
    LBMReal thirdOrderRate{ 1.0 };
    Parameter relaxationParameter{ RATE_ONE };
    ForcingExpressions forcing;
};
