#include "LBM/D3Q27CentralMoments.h"

#include "LBM/D3Q27System.h"

using namespace D3Q27System;

namespace
{
constexpr double c1o3  = 1.0 / 3.0;
constexpr double c2o3  = 2.0 / 3.0;
constexpr double c1o9  = 1.0 / 9.0;
constexpr double c2o9  = 2.0 / 9.0;
constexpr double c4o9  = 4.0 / 9.0;
constexpr double c1o6  = 1.0 / 6.0;
constexpr double c1o18 = 1.0 / 18.0;
constexpr double c1o27 = 1.0 / 27.0;
constexpr double c1o36 = 1.0 / 36.0;

// direction of the lattice offset (i, j, k), indexed by offset + 1
constexpr int DIR_AT[3][3][3] = {
    { { BSW, SW, TSW }, { BW, W, TW }, { BNW, NW, TNW } },
    { { BS, S, TS }, { B, ZERO, T }, { BN, N, TN } },
    { { BSE, SE, TSE }, { BE, E, TE }, { BNE, NE, TNE } },
};

// weight sums of the lines of each backward pass (the part of the moments the deviations omit)
constexpr double K3[3][3] = { { 1.0, 0.0, c1o3 }, { 0.0, 0.0, 0.0 }, { c1o3, 0.0, c1o9 } };
constexpr double K2[3][3] = { { c1o6, c2o3, c1o6 }, { 0.0, 0.0, 0.0 }, { c1o18, c2o9, c1o18 } };
constexpr double K1[3][3] = { { c1o36, c1o9, c1o36 }, { c1o9, c4o9, c1o9 }, { c1o36, c1o9, c1o36 } };

// central moments of orders 0, 1, 2 along one axis to the values at -1, 0, +1 (in place)
inline void backward(double &v0, double &v1, double &v2, double K, double u)
{
    const double m0 = v0, m1 = v1, m2 = v2;
    const double uu = u * u;
    v0              = ((m0 + K) * (uu - u) + m1 * (2.0 * u - 1.0) + m2) * 0.5;
    v1              = m0 * (1.0 - uu) - 2.0 * u * m1 - m2 - K * uu;
    v2              = ((m0 + K) * (uu + u) + m1 * (2.0 * u + 1.0) + m2) * 0.5;
}
} // namespace

void D3Q27CentralMoments::toDistributions(double *f, double drho, double vx1, double vx2, double vx3, double mxx,
                                          double myy, double mzz, double mxy, double mxz, double myz,
                                          const ThirdOrder *third)
{
    // m[a][b][c]: orders a, b, c in x1, x2, x3
    double m[3][3][3] = {};
    m[0][0][0]        = drho;
    m[2][0][0]        = mxx;
    m[0][2][0]        = myy;
    m[0][0][2]        = mzz;
    m[1][1][0]        = mxy;
    m[1][0][1]        = mxz;
    m[0][1][1]        = myz;
    m[2][2][0] = m[2][0][2] = m[0][2][2] = drho * c1o9;
    m[2][2][2]                           = drho * c1o27;
    if (third) {
        m[1][2][0] = third->xyy;
        m[1][0][2] = third->xzz;
        m[2][1][0] = third->xxy;
        m[0][1][2] = third->yzz;
        m[2][0][1] = third->xxz;
        m[0][2][1] = third->yyz;
        m[1][1][1] = third->xyz;
    }

    // along x3, then x2, then x1; m then holds the values by position
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) backward(m[a][b][0], m[a][b][1], m[a][b][2], K3[a][b], vx3);
    for (int a = 0; a < 3; ++a)
        for (int k = 0; k < 3; ++k) backward(m[a][0][k], m[a][1][k], m[a][2][k], K2[a][k], vx2);
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) backward(m[0][j][k], m[1][j][k], m[2][j][k], K1[j][k], vx1);

    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) f[DIR_AT[i][j][k]] = m[i][j][k];
}
