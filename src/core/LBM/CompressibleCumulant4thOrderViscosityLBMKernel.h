#pragma once

#include "LBM/ForcingExpressions.h"
#include "LBM/LBMKernel.h"
#include "PointerDefinitions.h"
#include "basics/utilities/UbTimer.h"

//! Compressible cumulant kernel with fourth-order viscosity and separately relaxed bulk viscosity,
//! on the esoteric-twist storage: the shared block loop and transforms of CumulantCollision with
//! its own relaxation (limited bulk and third-order rates, fourth order from the gradients).
class CompressibleCumulant4thOrderViscosityLBMKernel final : public LBMKernel
{
public:
    //! rates of one call, derived from the shear rate omega and the bulk rate bulkOmega
    struct Rates {
        LBMReal omega{ 0 }, bulkOmega{ 0 };
        LBMReal A{ 0 }, B{ 0 }, omega3{ 0 }, omega4{ 0 }, omega5{ 0 };
    };

    CompressibleCumulant4thOrderViscosityLBMKernel();
    ~CompressibleCumulant4thOrderViscosityLBMKernel() override;

    void calculate(int step) override;
    double getCalculationTime() override;
    SPtr<LBMKernel> clone() override;
    void initDataSet() override;

    //! clones derive their bulk rate from it and keep it
    void setBulkViscosity(LBMReal value) { bulkViscosity = value; }
    LBMReal getBulkViscosity() const { return bulkViscosity; }

    //! derived rates; throws when one of them is not finite
    static Rates calcRates(LBMReal omega, LBMReal bulkOmega);
    //! omega3, omega4 and omega5 of the level's rates
    bool thirdOrderRates(LBMReal omega, int level, double rates[3]) const override;
    //! the bulk rate of the level from the bulk viscosity (1 without)
    bool bulkRate(int level, double &rate) const override;
    //! whether the collision with these rates stays bounded
    static bool isStable(const Rates &rates);
    //! throws, naming the bulk viscosity to set on the given level, when the rates are not stable
    static void checkStable(const Rates &rates, int level);
    //! cumulant collision of one node: f and fPost hold 27 values by direction (f - w form)
    static void collide(const LBMReal *f, LBMReal *fPost, const Rates &rates);
    static void collide(const LBMReal *f, LBMReal *fPost, const Rates &rates, LBMReal forceX1, LBMReal forceX2,
                        LBMReal forceX3, LBMReal deltaT);
    //! whether calculate runs the loops compiled for AVX and FMA or AVX-512 (EsoTwistSweep::activePath)
    static bool usesFMA();
    //! test hook: true makes the sweeps run the baseline loops on every machine (EsoTwistSweep::pathLimit)
    static void forceBaseline(bool baseline);

private:
    //! bulk rate of a level from the bulk viscosity (1 without)
    LBMReal bulkOmegaOfLevel(int level) const;

    UbTimer timer;

    // bound at the top of each call: a constant force is evaluated once per call
    ForcingExpressions forcing;

    LBMReal bulkOmega{ 1.0 };
    LBMReal bulkViscosity{ 0.0 };
};
