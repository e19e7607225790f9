#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/D3Q27System.h"
#include "Visitors/BoundaryConditionsBlockVisitor.h"
#include "basics/utilities/UbScheduler.h"
#include "core/Grid/PeriodicGhostLayerConnector.h"

//! One block of a flow, periodic along the given directions through the ghost-layer helper, with
//! its kernel cloned from a prototype (by default the cumulant kernel); boundary records are
//! installed by the boundary-conditions visitor or by the test.
struct FlowBlock {
    struct Macro {
        double drho, vx1, vx2, vx3;
    };

    SPtr<Grid3D> grid   = std::make_shared<Grid3D>();
    SPtr<Block3D> block = std::make_shared<Block3D>(0, 0, 0, 0);
    SPtr<LBMKernel> kernel;
    SPtr<DistributionArray3D> f;
    SPtr<BCArray3D> bcArray;
    int nx[3];

    //! the cumulant kernel with the rate omega, the bulk viscosity and a force along x1
    FlowBlock(int nx1, int nx2, int nx3, double omega, double bulkViscosity, const std::vector<int> &periodicDirs,
              SPtr<BCProcessor> processor = std::make_shared<BCProcessor>(), double forceX1 = 0.0)
        : FlowBlock(nx1, nx2, nx3, cumulant(omega, bulkViscosity, processor, forceX1), periodicDirs)
    {}

    //! the kernel of a configured prototype; one without a boundary processor gets one of its own
    FlowBlock(int nx1, int nx2, int nx3, SPtr<LBMKernel> prototype, const std::vector<int> &periodicDirs)
        : nx{ nx1, nx2, nx3 }
    {
        grid->setNX1(1);
        grid->setNX2(1);
        grid->setNX3(1);
        grid->setBlockNX(nx1, nx2, nx3);
        grid->addBlock(block);

        prototype->setNX({ { nx1, nx2, nx3 } });
        if (!prototype->getBCProcessor()) prototype->setBCProcessor(std::make_shared<BCProcessor>());
        prototype->setBlock(block);
        kernel = prototype->clone();
        kernel->setBlock(block);
        block->setKernel(kernel);
        f       = kernel->getDataSet()->getFdistributions();
        bcArray = kernel->getBCProcessor()->getBCArray();

        for (int dir : periodicDirs) block->setConnector(std::make_shared<PeriodicGhostLayerConnector>(block, dir));
    }

    static SPtr<LBMKernel> cumulant(double omega, double bulkViscosity, SPtr<BCProcessor> processor, double forceX1)
    {
        auto prototype = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
        prototype->setCollisionFactor(omega);
        prototype->setBulkViscosity(bulkViscosity);
        prototype->setBCProcessor(processor);
        if (forceX1 != 0.0) {
            prototype->setWithForcing(true);
            prototype->setForcingX1(forceX1);
        }
        return prototype;
    }

    //! compressible equilibrium at every node, ghost layers included
    void setEquilibrium(const std::function<Macro(int, int, int)> &field)
    {
        for (int x3 = 0; x3 < (int)f->getNX3(); x3++)
            for (int x2 = 0; x2 < (int)f->getNX2(); x2++)
                for (int x1 = 0; x1 < (int)f->getNX1(); x1++) {
                    const Macro m = field(x1, x2, x3);
                    LBMReal feq[27];
                    D3Q27System::calcCompFeq(feq, m.drho, m.vx1, m.vx2, m.vx3);
                    f->setDistributionInv(feq, x1, x2, x3);
                }
    }

    //! a record at the node, filled by the caller
    SPtr<BoundaryConditions> addRecord(int x1, int x2, int x3, unsigned char algorithmType)
    {
        auto bc = std::make_shared<BoundaryConditions>();
        bc->setBcAlgorithmType(algorithmType);
        bcArray->setBC(x1, x2, x3, bc);
        return bc;
    }

    void installAlgorithms(BoundaryConditionsBlockVisitor &visitor) { visitor.visit(grid, block); }

    void run(int steps)
    {
        BasicCalculator calculator(grid, std::make_shared<UbScheduler>(1e9, 1e9), steps);
        calculator.calculate();
    }

    Macro macro(int x1, int x2, int x3)
    {
        LBMReal values[27];
        f->getDistribution(values, x1, x2, x3);
        Macro m;
        D3Q27System::calcCompMacroscopicValues(values, m.drho, m.vx1, m.vx2, m.vx3);
        return m;
    }

    //! sum of drho over the interior nodes
    double mass()
    {
        double sum = 0.0;
        for (int x3 = 1; x3 <= nx[2]; x3++)
            for (int x2 = 1; x2 <= nx[1]; x2++)
                for (int x1 = 1; x1 <= nx[0]; x1++) sum += macro(x1, x2, x3).drho;
        return sum;
    }
};
