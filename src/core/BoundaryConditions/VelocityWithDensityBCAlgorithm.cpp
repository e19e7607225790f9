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
    for (int fdir = D3Q27System::FSTARTDIR; fdir <= D3Q27System::FENDDIR; ++fdir) {
        const std::size_t y1 = (std::size_t)(x1 + D3Q27System::DX1[fdir]);
        const std::size_t y2 = (std::size_t)(x2 + D3Q27System::DX2[fdir]);
        const std::size_t y3 = (std::size_t)(x3 + D3Q27System::DX3[fdir]);
        if (y1 >= nx1 || y2 >= nx2 || y3 >= nx3 || codes.getCode(y1, y2, y3) != BCArray3D::SOLID) continue;
        const int invDir       = D3Q27System::INVDIR[fdir];
        const LBMReal velocity = (LBMReal)bc.getBoundaryVelocity(fdir);
        *n.link[fdir]          = (f[fdir] + f[invDir] - velocity * rho) * 0.5 - drho * D3Q27System::WEIGTH[invDir];
    }
}
