/*
 * Sets up the storage of a kernel that computes nothing, and copies that kernel through
 * configureClone.
 */
#include "LBM/VoidLBMKernel.h"

#include "Data/DataSet3D.h"
#include "Data/VoidData3D.h"

void VoidLBMKernel::initDataSet()
{
    dataSet->setDistributionArray(std::make_shared<VoidData3D>(nx[0] + 2, nx[1] + 2, nx[2] + 2));
}

SPtr<LBMKernel> VoidLBMKernel::clone()
{
    auto kernel = std::make_shared<VoidLBMKernel>();
    configureClone(*kernel);
    return kernel;
}
