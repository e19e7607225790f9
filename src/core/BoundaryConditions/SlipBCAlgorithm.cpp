#include "BoundaryConditions/SlipBCAlgorithm.h"

#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DistributionArray3D.h"

namespace
{
// six times the lattice weight: faces, edges, corners
const double wallTermFactor[26] = { 4.0 / 9.0,  4.0 / 9.0,  4.0 / 9.0,  4.0 / 9.0,  4.0 / 9.0,  4.0 / 9.0,  1.0 / 9.0,
                                    1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,
                                    1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 9.0,  1.0 / 36.0, 1.0 / 36.0, 1.0 / 36.0,
                                    1.0 / 36.0, 1.0 / 36.0, 1.0 / 36.0, 1.0 / 36.0, 1.0 / 36.0 };
} // namespace

SlipBCAlgorithm::SlipBCAlgorithm()
{
    type         = 4;
    preCollision = false;
}

SlipBCAlgorithm::~SlipBCAlgorithm() = default;

SPtr<BCAlgorithm> SlipBCAlgorithm::clone() { return std::make_shared<SlipBCAlgorithm>(); }

void SlipBCAlgorithm::findSharedLinks(long long flags)
{
    sharedFor   = flags;
    sharedLinks = 0;
    if (!bcArray) return;
    for (int d = D3Q27System::FSTARTDIR; d <= D3Q27System::FENDDIR; ++d) {
        if (!BoundaryConditions::isFlagSet(flags, d)) continue;
        const int inv = D3Q27System::INVDIR[d];
        const int y1 = x1 + D3Q27System::DX1[inv], y2 = x2 + D3Q27System::DX2[inv], y3 = x3 + D3Q27System::DX3[inv];
        if (y1 < 0 || y2 < 0 || y3 < 0 || !bcArray->validIndices(y1, y2, y3) || !bcArray->hasBC(y1, y2, y3)) continue;
        SPtr<BoundaryConditions> other = bcArray->getBC(y1, y2, y3);
        if (other && other->hasSlipBoundaryFlag(inv)) sharedLinks |= 1LL << d;
    }
}

void SlipBCAlgorithm::applyBC()
{
    const BoundaryConditions &bc = *bcPtr;
    if (bc.slipFlags != sharedFor) findSharedLinks(bc.slipFlags);
    LBMReal vx1, vx2, vx3, rho;
    LBMReal deficit = 0.0, weightSum = 0.0;
    applyToFlaggedLinks(
        bc.slipFlags,
        [&](NodeSlots &n) {
            LBMReal drho;
            calcMacrosFct(n.f, drho, vx1, vx2, vx3);
            // tangential velocity (the record's normal is a float, not exactly of length 1)
            const double n1 = bc.normalX1, n2 = bc.normalX2, n3 = bc.normalX3;
            const double nn = n1 * n1 + n2 * n2 + n3 * n3;
            if (nn > 0.0) {
                const double a = (vx1 * n1 + vx2 * n2 + vx3 * n3) / nn;
                vx1 -= a * n1;
                vx2 -= a * n2;
                vx3 -= a * n3;
            }
            // The wall terms add rho sum_i k_i e_i . v to the node; where the flagged links are not
            // symmetric about the normal (near an edge, in a corner of walls) that sum m has a part
            // across the normal, along which the velocity is removed too, so that the terms cancel.
            double m[3] = { 0.0, 0.0, 0.0 };
            for (int k = 0; k < numFlaggedDirs; ++k) {
                const int d = flaggedDirs[k];
                if (isShared(d)) continue;
                m[0] += wallTermFactor[d] * D3Q27System::DX1[d];
                m[1] += wallTermFactor[d] * D3Q27System::DX2[d];
                m[2] += wallTermFactor[d] * D3Q27System::DX3[d];
            }
            const double mLength2 = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
            if (nn > 0.0) {
                const double mn = (m[0] * n1 + m[1] * n2 + m[2] * n3) / nn;
                m[0] -= mn * n1;
                m[1] -= mn * n2;
                m[2] -= mn * n3;
            }
            const double mm = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
            // below the threshold m lies along the normal up to the float rounding of the record
            if (mm > 1.E-8 * mLength2) {
                const double b = (vx1 * m[0] + vx2 * m[1] + vx3 * m[2]) / mm;
                vx1 -= b * m[0];
                vx2 -= b * m[1];
                vx3 -= b * m[2];
            }
            rho = 1.0 + drho * compressibleFactor;
        },
        [&](NodeSlots &n, int fdir, int invDir) {
            if (isShared(fdir)) return;
            const LBMReal q = (LBMReal)bc.q[invDir];
            const LBMReal wallTerm =
                rho * wallTermFactor[invDir] *
                (D3Q27System::DX1[invDir] * vx1 + D3Q27System::DX2[invDir] * vx2 + D3Q27System::DX3[invDir] * vx3);
            const LBMReal value = bounceBack(n, invDir, q, wallTerm);
            *n.link[invDir]     = value;
            deficit += n.f[invDir] - wallTerm - value;
            weightSum += D3Q27System::WEIGTH[invDir];
        },
        [&](NodeSlots &n) {
            // the interpolation of the links lets through what the node sends along the normal:
            // hand the deficit against plain bounce-back back by weight, so the node receives
            // what it sends (the wall terms cancel)
            if (weightSum == 0.0) return;
            for (int k = 0; k < numFlaggedDirs; ++k) {
                if (isShared(flaggedDirs[k])) continue;
                const int invDir = D3Q27System::INVDIR[flaggedDirs[k]];
                *n.link[invDir] += deficit * D3Q27System::WEIGTH[invDir] / weightSum;
            }
        });
}
