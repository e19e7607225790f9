/*
 * Builds a small channel flow for tests, advances it and reads back one velocity per node row. The
 * constructor gives the kernel a boundary processor, creates the flow block, fills the
 * distributions and then attaches one boundary algorithm to each node along both walls. The
 * initial fill, the walls and the readout all work on the distribution array of the flow block.
 */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "BoundaryConditions/NoSlipBCAlgorithm.h"
#include "BoundaryConditions/VelocityBCAlgorithm.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/BasicCalculator.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "support/FlowBlock.h"

//! Channel of H nodes between walls half a spacing beyond the first and last node row in x2,
//! periodic in x1 and x3, on one flow block with the kernel cloned from a configured prototype
//! (collision factor, forcing); the upper wall may move along x1.
struct Channel {
    static const int H  = 16;
    static const int NX = 4;
    // flow has to stay declared before kernel and f: members are initialized in declaration order,
    // and both are taken from it.
    FlowBlock flow;
    SPtr<LBMKernel> kernel;
    SPtr<DistributionArray3D> f;

    Channel(SPtr<LBMKernel> prototype, double wallVelocityX1)
        : flow(NX, H, NX, withOwnProcessor(prototype),
               { D3Q27System::E, D3Q27System::W, D3Q27System::T, D3Q27System::B, D3Q27System::TE, D3Q27System::BW,
                 D3Q27System::BE, D3Q27System::TW }),
          kernel(flow.kernel), f(flow.f)
    {
        // Zero distributions give a density deviation of 0 and no velocity, a fluid at rest. The
        // loops cover the whole array, so nodes outside the range 1 to H, such as index 0, are
        // filled too.
        const LBMReal rest[27] = {};
        for (size_t x3 = 0; x3 < f->getNX3(); x3++)
            for (size_t x2 = 0; x2 < f->getNX2(); x2++)
                for (size_t x1 = 0; x1 < f->getNX1(); x1++) f->setDistributionInv(rest, x1, x2, x3);

        addWall(1, -1, 0.0);
        addWall(H, +1, wallVelocityX1);
    }

    static SPtr<LBMKernel> withOwnProcessor(SPtr<LBMKernel> prototype)
    {
        // This changes the caller's prototype in place. It runs in the initializer list, so the
        // processor is set when the flow block is built.
        prototype->setBCProcessor(std::make_shared<BCProcessor>());
        return prototype;
    }

    //! boundary conditions at every node of row x2 for the links that cross the wall on side dx2
    void addWall(int x2, int dx2, double velocityX1)
    {
        SPtr<BCProcessor> processor = kernel->getBCProcessor();
        SPtr<BCArray3D> bcArray     = processor->getBCArray();
        for (int x3 = 1; x3 <= NX; x3++)
            for (int x1 = 1; x1 <= NX; x1++) {
                auto bc = std::make_shared<BoundaryConditions>();
                for (int link = D3Q27System::FSTARTDIR; link <= D3Q27System::FENDDIR; link++) {
                    // Keeps the nine links whose x2 component points at the wall. q 0.5 is the
                    // wall distance as a fraction of the link, while the flag goes on the opposite
                    // direction, the one coming back from the wall.
                    if (D3Q27System::DX2[link] != dx2) continue;
                    bc->setQ(0.5f, link);
                    if (velocityX1 != 0.0)
                        bc->setVelocityBoundaryFlag(D3Q27System::INVDIR[link]);
                    else
                        bc->setNoSlipBoundaryFlag(D3Q27System::INVDIR[link]);
                }
                SPtr<BCAlgorithm> algorithm;
                if (velocityX1 != 0.0) {
                    bc->setBoundaryVelocityX1((float)velocityX1);
                    algorithm = std::make_shared<VelocityBCAlgorithm>();
                } else {
                    algorithm = std::make_shared<NoSlipBCAlgorithm>();
                }
                bcArray->setBC(x1, x2, x3, bc);
                algorithm->setNodeIndex(x1, x2, x3);
                algorithm->setBcPointer(bc);
                algorithm->addDistributions(f);
                // The factor is read from the kernel here, so the prototype needs its collision
                // factor before the channel is constructed.
                algorithm->setCollFactor(kernel->getCollisionFactor());
                algorithm->setCompressible(kernel->getCompressible());
                algorithm->setBcArray(bcArray);
                processor->addBC(algorithm);
            }
    }

    void run(int steps) { flow.run(steps); }

    //! x1 velocity of every node row (with half the body force), at every node of the row alike
    std::vector<double> velocityProfile(double forceX1)
    {
        std::vector<double> profile;
        for (int x2 = 1; x2 <= H; x2++) {
            double row = 0.0;
            for (int x3 = 1; x3 <= NX; x3++)
                for (int x1 = 1; x1 <= NX; x1++) {
                    LBMReal values[27];
                    f->getDistribution(values, x1, x2, x3);
                    LBMReal drho, vx1, vx2, vx3;
                    if (kernel->getCompressible())
                        D3Q27System::calcCompMacroscopicValues(values, drho, vx1, vx2, vx3);
                    else
                        D3Q27System::calcIncompMacroscopicValues(values, drho, vx1, vx2, vx3);
                    // forceX1 has to be the force set in the kernel; a different value shifts the
                    // whole profile by about half the difference.
                    const double u = vx1 + 0.5 * forceX1 / (kernel->getCompressible() ? 1.0 + drho : 1.0);
                    // Node (1, 1) is visited first and becomes the reference for the other 15
                    // nodes of its row.
                    if (x1 == 1 && x3 == 1) row = u;
                    EXPECT_NEAR(u, row, 1e-12) << "flow varies along a periodic axis";
                }
            profile.push_back(row);
        }
        return profile;
    }
};
