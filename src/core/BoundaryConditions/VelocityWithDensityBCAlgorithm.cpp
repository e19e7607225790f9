#include "BoundaryConditions/VelocityWithDensityBCAlgorithm.h"

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DistributionArray3D.h"

VelocityWithDensityBCAlgorithm::VelocityWithDensityBCAlgorithm()
{
    type         = 7;
    preCollision = false;
}

VelocityWithDensityBCAlgorithm::~VelocityWithDensityBCAlgorithm() = default;

SPtr<BCAlgorithm> VelocityWithDensityBCAlgorithm::clone() { return std::make_shared<VelocityWithDensityBCAlgorithm>(); }

void VelocityWithDensityBCAlgorithm::applyBC()
{
    NodeSlots n;
    resolveNode(n);
    const LBMReal *const f = n.f;
    LBMReal drho, vx1, vx2, vx3;
    calcMacrosFct(f, drho, vx1, vx2, vx3);
    const LBMReal rho = 1.0 + drho * compressibleFactor;

    const BoundaryConditions &bc = *bcPtr;
    const BCArray3D &codes       = *bcArray;
    // unsigned compare also rejects the index -1
    const std::size_t nx1 = codes.getNX1(), nx2 = codes.getNX2(), nx3 = codes.getNX3();

    // Each solid neighbour sends the mean of the node's value towards it, bounced back with the wall
    // term, and the node's own value of the returning direction: at the equilibrium of the wall
    // velocity that is the node's own equilibrium value. The mean lets half the difference of the two
    // go, so the deficit against plain bounce-back is handed back in proportion to the weights: the
    // node receives what it sends, less the wall terms.
    int dirs[26];
    LBMReal values[26];
    int count         = 0;
    LBMReal deficit   = 0.0;
    LBMReal weightSum = 0.0;
    for (int fdir = D3Q27System::FSTARTDIR; fdir <= D3Q27System::FENDDIR; ++fdir) {
        const std::size_t y1 = (std::size_t)(x1 + D3Q27System::DX1[fdir]);
        const std::size_t y2 = (std::size_t)(x2 + D3Q27System::DX2[fdir]);
        const std::size_t y3 = (std::size_t)(x3 + D3Q27System::DX3[fdir]);
        if (y1 >= nx1 || y2 >= nx2 || y3 >= nx3 || codes.getCode(y1, y2, y3) != BCArray3D::SOLID) continue;
        const int invDir      = D3Q27System::INVDIR[fdir];
        const LBMReal bounced = f[fdir] - (LBMReal)bc.getBoundaryVelocity(fdir) * rho;
        const LBMReal mean    = (bounced + f[invDir]) * 0.5;
        dirs[count]           = fdir;
        values[count++]       = mean;
        deficit += bounced - mean;
        weightSum += D3Q27System::WEIGTH[invDir];
    }
    for (int k = 0; k < count; ++k)
        *n.link[dirs[k]] = values[k] + deficit * D3Q27System::WEIGTH[D3Q27System::INVDIR[dirs[k]]] / weightSum;
}
