#pragma once

#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/D3Q27EsoTwist3DSplittedVector.h"
#include "Data/DataSet3D.h"
#include "Grid/Block3D.h"
#include "LBM/CompressibleCumulant4thOrderViscosityLBMKernel.h"
#include "LBM/D3Q27System.h"

//! One block of n^3 nodes with the cumulant kernel, initialised with a shear wave and
//! kept periodic by copying the images of its ghost nodes.
class PeriodicKernelBlock
{
public:
   //! bulk viscosity 3700 nu as in the program
   explicit PeriodicKernelBlock(int nodes, double omega = 1.7)
       : PeriodicKernelBlock(nodes, fourthOrderViscosityKernel(omega))
   {
   }

   //! the kernel cloned from a prototype with its collision factor set
   PeriodicKernelBlock(int nodes, SPtr<LBMKernel> proto) : n(nodes), block(std::make_shared<Block3D>(0, 0, 0, 0))
   {
      proto->setNX({ n, n, n });
      proto->setBlock(block);
      proto->setBCProcessor(std::make_shared<BCProcessor>());
      kernel = proto->clone();
      f      = std::dynamic_pointer_cast<D3Q27EsoTwist3DSplittedVector>(kernel->getDataSet()->getDistributionArray());
      const int NX = n + 2;
      LBMReal v[27];
      for (int x3 = 0; x3 < NX; ++x3)
         for (int x2 = 0; x2 < NX; ++x2)
            for (int x1 = 0; x1 < NX; ++x1) {
               D3Q27System::calcCompFeq(v, 0.0, 0.01 * std::sin(2.0 * M_PI * x2 / n), 0.0, 0.0);
               f->setDistributionInv(v, x1, x2, x3);
            }
      for (int x3 = 0; x3 < NX; ++x3)
         for (int x2 = 0; x2 < NX; ++x2)
            for (int x1 = 0; x1 < NX; ++x1)
               if (x1 == 0 || x2 == 0 || x3 == 0 || x1 == NX - 1 || x2 == NX - 1 || x3 == NX - 1)
                  ghosts.push_back({ { x1, x2, x3, image(x1), image(x2), image(x3) } });
   }

   //! collision of all inner nodes
   void calculate(int step) { kernel->calculate(step); }
   void swap() { kernel->swapDistributions(); }
   //! ghost nodes get the cells of their periodic images
   void exchange()
   {
      LBMReal v[27];
      for (const auto& g : ghosts) {
         f->getDistribution(v, g[3], g[4], g[5]);
         f->setDistributionInv(v, g[0], g[1], g[2]);
      }
   }

   double nodes() const { return (double)n * n * n; }

private:
   static SPtr<LBMKernel> fourthOrderViscosityKernel(double omega)
   {
      auto proto = std::make_shared<CompressibleCumulant4thOrderViscosityLBMKernel>();
      proto->setCollisionFactor(omega);
      proto->setBulkViscosity(3700.0 * (1.0 / omega - 0.5) / 3.0);
      return proto;
   }

   int image(int x) const { return x == 0 ? n : (x == n + 1 ? 1 : x); }

   int n;
   SPtr<Block3D> block;
   SPtr<LBMKernel> kernel;
   SPtr<D3Q27EsoTwist3DSplittedVector> f;
   std::vector<std::array<int, 6>> ghosts;
};

//! STREAM-style copy bandwidth in bytes per second (8 bytes read + 8 written per element)
inline double streamCopyBandwidth(std::vector<double>& a, std::vector<double>& b, int repetitions)
{
   double best = 0.0;
   for (int r = 0; r < repetitions; ++r) {
      const auto t0        = std::chrono::steady_clock::now();
      const size_t size    = a.size();
      const double* __restrict src = a.data();
      double* __restrict dst       = b.data();
      for (size_t i = 0; i < size; ++i)
         dst[i] = src[i];
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      best           = std::max(best, 16.0 * size / s);
      a[r % size] += b[(r * 7) % size]; // keeps the copies from being merged
   }
   return best;
}
