#pragma once

//! Node distributions from central moments: density deviation, velocity, the six second-order
//! central moments and optionally the seven third-order ones (0 without); first order 0, fourth
//! and sixth order those of the lattice equilibrium at drho (drho/9, drho/27). The values are
//! stored as deviations from the weights, as the distributions of the system are.
namespace D3Q27CentralMoments
{
struct ThirdOrder {
    double xyy{ 0 }, xzz{ 0 }, xxy{ 0 }, yzz{ 0 }, xxz{ 0 }, yyz{ 0 }, xyz{ 0 };
};

void toDistributions(double *f, double drho, double vx1, double vx2, double vx3, double mxx, double myy, double mzz,
                     double mxy, double mxz, double myz, const ThirdOrder *third = nullptr);
} // namespace D3Q27CentralMoments
