#pragma once

#include <array>
#include <functional>
#include <string>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"
#include "support/ThrownMessage.h"

//! One block's kernel, cloned from a configured prototype as the kernel visitor does, with the
//! periodic copy of the ghost layer that the connectors would do.
template <class Kernel>
struct KernelTestBlock {
    SPtr<Kernel> kernel;
    SPtr<D3Q27EsoTwist3DSplittedVector> f;
    SPtr<BCArray3D> bc;
    int NX1, NX2, NX3;

    KernelTestBlock(SPtr<LBMKernel> proto, std::array<int, 3> nx)
    {
        proto->setNX(nx);
        kernel = std::dynamic_pointer_cast<Kernel>(proto->clone());
        f      = std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(kernel->getDataSet()->getDistributionArray());
        bc     = kernel->getBCProcessor()->getBCArray();
        NX1    = nx[0] + 2;
        NX2    = nx[1] + 2;
        NX3    = nx[2] + 2;
    }

    bool isGhost(int x1, int x2, int x3) const
    {
        return x1 == 0 || x2 == 0 || x3 == 0 || x1 == NX1 - 1 || x2 == NX2 - 1 || x3 == NX3 - 1;
    }

    template <class F>
    void forAllNodes(F fn)
    {
        for (int x3 = 0; x3 < NX3; ++x3)
            for (int x2 = 0; x2 < NX2; ++x2)
                for (int x1 = 0; x1 < NX1; ++x1) fn(x1, x2, x3);
    }

    //! copies the node cells of the periodic images into the ghost layer
    void exchangePeriodic()
    {
        auto image = [](int x, int NX) { return x == 0 ? NX - 2 : (x == NX - 1 ? 1 : x); };
        LBMReal v[27];
        forAllNodes([&](int x1, int x2, int x3) {
            if (!isGhost(x1, x2, x3)) return;
            f->getDistribution(v, image(x1, NX1), image(x2, NX2), image(x3, NX3));
            f->setDistributionInv(v, x1, x2, x3);
        });
    }

    void step(int s)
    {
        kernel->calculate(s);
        exchangePeriodic();
        kernel->swapDistributions();
    }
};
