#pragma once

#include <array>

#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "LBM/LBMKernel.h"

//! Kernel that only holds distributions, for connector tests.
class ConnectorTestKernel final : public LBMKernel
{
public:
    SPtr<LBMKernel> clone() override { return SPtr<LBMKernel>(new ConnectorTestKernel()); }
    void initDataSet() override
    {
        dataSet = SPtr<DataSet3D>(new DataSet3D());
        dataSet->setFdistributions(
            SPtr<DistributionArray3D>(new D3Q27EsoTwist3DSplittedVector(nx[0], nx[1], nx[2], 0.0)));
    }
    void calculate(int) override {}
    double getCalculationTime() override { return 0.0; }
};

//! Block at (x1, x2, x3) of level 0 on rank 0 with a kernel of n1 x n2 x n3 nodes.
inline SPtr<Block3D> blockWithKernel(int x1, int x2, int x3, int n1, int n2, int n3)
{
    SPtr<Block3D> block(new Block3D(x1, x2, x3, 0));
    block->setRank(0);
    SPtr<LBMKernel> kernel(new ConnectorTestKernel());
    kernel->setNX(std::array<int, 3>{ { n1, n2, n3 } });
    kernel->initDataSet();
    block->setKernel(kernel);
    return block;
}

inline D3Q27EsoTwist3DSplittedVector &distributionsOf(const SPtr<Block3D> &block)
{
    return *std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(
        block->getKernel()->getDataSet()->getFdistributions());
}
