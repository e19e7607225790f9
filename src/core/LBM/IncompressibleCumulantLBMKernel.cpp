/*
 * Prepares the incompressible cumulant collision of one block and hands the node loop to
 * CumulantCollision::sweep. The third-order rate is settled when a kernel is cloned, and calculate
 * only passes it on, while the forcing is bound again in each step that uses it.
 */
#include "LBM/IncompressibleCumulantLBMKernel.h"

#include "BoundaryConditions/BCProcessor.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "LBM/CumulantCollision.h"

IncompressibleCumulantLBMKernel::IncompressibleCumulantLBMKernel() { compressible = false; }

IncompressibleCumulantLBMKernel::~IncompressibleCumulantLBMKernel() = default;

void IncompressibleCumulantLBMKernel::initDataSet()
{
    dataSet->setDistributionArray(
        std::make_shared<D3Q27EsoTwist3DSplittedVector>(nx[0] + 2, nx[1] + 2, nx[2] + 2, -999.9));
}

void IncompressibleCumulantLBMKernel::configureIncompressibleClone(IncompressibleCumulantLBMKernel &kernel)
{
    configureClone(kernel);
    // Derived from this kernel's collFactor, not copied from its thirdOrderRate: with
    // RATE_TWO_MINUS_OMEGA and a collFactor of 1.7 the copy gets 0.3.
    kernel.thirdOrderRate = relaxationParameter == RATE_TWO_MINUS_OMEGA ? 2.0 - collFactor : 1.0;
}

SPtr<LBMKernel> IncompressibleCumulantLBMKernel::clone()
{
    auto kernel = std::make_shared<IncompressibleCumulantLBMKernel>();
    configureIncompressibleClone(*kernel);
    return kernel;
}

double IncompressibleCumulantLBMKernel::getCalculationTime() { return calculationTimer.getTotalTime(); }

void IncompressibleCumulantLBMKernel::calculate(int step)
{
    requireDataSetAndBCProcessor();
    const EsoTwistSweep::Block b = EsoTwistSweep::view(*this);
    // The last argument is the lattice viscosity (1 / omega - 1 / 2) / 3, so a collFactor of 1
    // passes 1 / 6.
    if (withForcing) forcing.bind(muForcingX1, muForcingX2, muForcingX3, deltaT, (1.0 / collFactor - 0.5) / 3.0);
    CumulantCollision::NodeData data = CumulantCollision::nodeData(*this, b, step);
    data.rates.omega3                = thirdOrderRate;
    data.rates.bulkOmega             = 1.0;
    data.forcing                     = &forcing;
    CumulantCollision::sweep<CumulantCollision::Form<false>, false>(b, data, forcing.mode(withForcing));
}
