#pragma once

//! Node distributions from central moments: density deviation, velocity and the six
//! second-order central moments; first and third order 0, fourth and sixth order those of
//! the lattice equilibrium at drho (drho/9, drho/27). The values are stored as deviations
//! from the weights, as the distributions of the system are.
namespace D3Q27CentralMoments
{
void toDistributions(double *f, double drho, double vx1, double vx2, double vx3, double mxx, double myy, double mzz,
                     double mxy, double mxz, double myz);
} // namespace D3Q27CentralMoments
