#include "BoundaryConditions/NonReflectingOutflowBCAlgorithm.h"

#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DistributionArray3D.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbMath.h"

using namespace D3Q27System;

namespace
{
// per face E, W, N, S, T, B: the nine directions pointing to its side
const int faceDirs[6][9] = { { E, NE, SE, TE, BE, TNE, TSE, BNE, BSE }, { W, NW, SW, TW, BW, TNW, TSW, BNW, BSW },
                             { N, NE, NW, TN, BN, TNE, TNW, BNE, BNW }, { S, SE, SW, TS, BS, TSE, TSW, BSE, BSW },
                             { T, TE, TW, TN, TS, TNE, TNW, TSE, TSW }, { B, BE, BW, BN, BS, BNE, BNW, BSE, BSW } };
} // namespace

NonReflectingOutflowBCAlgorithm::NonReflectingOutflowBCAlgorithm()
{
    type         = 8;
    preCollision = true;
}

NonReflectingOutflowBCAlgorithm::~NonReflectingOutflowBCAlgorithm() = default;

SPtr<BCAlgorithm> NonReflectingOutflowBCAlgorithm::clone()
{
    return std::make_shared<NonReflectingOutflowBCAlgorithm>();
}

void NonReflectingOutflowBCAlgorithm::applyBC()
{
    // first flagged face in the order E, W, N, S, T, B; faces are directions 0..5
    const long long flags = bcPtr->densityFlags;
    int face              = E;
    while (face <= B && !BoundaryConditions::isFlagSet(flags, face)) ++face;
    if (face > B) throw UbException(UB_EXARGS, "Danger...no orthogonal BC-Flag on density boundary...");

    const int y1 = x1 + DX1[face], y2 = x2 + DX2[face], y3 = x3 + DX3[face];

    LBMReal f[27];
    LBMReal g[27];
    DistributionArray3D &dist = *distributions;
    dist.getDistribution(f, x1, x2, x3);
    dist.getDistribution(g, y1, y2, y3);
    LBMReal drho, vx1, vx2, vx3;
    calcMacrosFct(f, drho, vx1, vx2, vx3);

    // velocity along the face's axis, signed by the face
    const LBMReal u  = DX1[face] * vx1 + DX2[face] * vx2 + DX3[face] * vx3;
    const LBMReal cs = UbMath::one_over_sqrt3;

    for (const int d : faceDirs[face]) {
        const int inv   = INVDIR[d];
        const LBMReal v = f[d] * (1.0 - cs - u) + g[d] * (cs + u);
        dist.setDistributionInvForDirection(v, x1 + DX1[inv], x2 + DX2[inv], x3 + DX3[inv], inv);
    }
}
