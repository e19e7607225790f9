/*
 * Sweeps a block with the compressible form of the shared cumulant collision. The setters only
 * record choices; clone turns them into the two rates that calculate hands to the sweep, so a
 * configured kernel takes effect through its clones.
 */
#include "LBM/CompressibleCumulantLBMKernel.h"

#include "BoundaryConditions/BCProcessor.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "LBM/CumulantCollision.h"

CompressibleCumulantLBMKernel::CompressibleCumulantLBMKernel() { compressible = true; }

CompressibleCumulantLBMKernel::~CompressibleCumulantLBMKernel() = default;

void CompressibleCumulantLBMKernel::initDataSet()
{
    dataSet->setDistributionArray(
        std::make_shared<D3Q27EsoTwist3DSplittedVector>(nx[0] + 2, nx[1] + 2, nx[2] + 2, -999.9));
}

SPtr<LBMKernel> CompressibleCumulantLBMKernel::clone()
{
    auto kernel = std::make_shared<CompressibleCumulantLBMKernel>();
    configureClone(*kernel);
    // Taken from the factor at cloning time: 1.8 gives 0.2, and a later change of the factor is
    // not followed.
    kernel->thirdOrderRate = relaxationParameter == RATE_TWO_MINUS_OMEGA ? 2.0 - collFactor : 1.0;
    kernel->bulkRate       = bulkOmegaToOmega ? collFactor : 1.0;
    return kernel;
}

bool CompressibleCumulantLBMKernel::thirdOrderRates(LBMReal omega, int /*level*/, double rates[3]) const
{
    // Derived from the omega passed in, not from the stored rate, so it can be asked for another
    // level.
    rates[0] = 1.0;
    rates[1] = rates[2] = relaxationParameter == RATE_TWO_MINUS_OMEGA ? 2.0 - omega : 1.0;
    return true;
}

double CompressibleCumulantLBMKernel::getCalculationTime() { return calculationTimer.getTotalTime(); }

void CompressibleCumulantLBMKernel::calculate(int step)
{
    requireDataSetAndBCProcessor();
    const EsoTwistSweep::Block b = EsoTwistSweep::view(*this);
    if (withForcing) forcing.bind(muForcingX1, muForcingX2, muForcingX3, deltaT, (1.0 / collFactor - 0.5) / 3.0);
    CumulantCollision::NodeData data = CumulantCollision::nodeData(*this, b, step);
    // Must follow nodeData, whose other rates stay as they are.
    data.rates.omega3                = thirdOrderRate;
    data.rates.bulkOmega             = bulkRate;
    data.forcing                     = &forcing;
    CumulantCollision::sweep<CumulantCollision::Form<true>, false>(b, data, forcing.mode(withForcing));
}
