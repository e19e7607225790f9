/*
 * Computes the total force on the walls of the given interactors by momentum exchange over their
 * no-slip and velocity links. calculateForces resets the members, sums the nodes of this process's
 * blocks and ends in gatherGlobalForces, after which getGlobalForces returns the total on the
 * root. All processes have to call calculateForces together, even those that own none of the
 * blocks, because of that gather.
 */
#include "CoProcessors/ForceCalculator.h"

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "BoundaryConditions/BoundaryConditions.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Interactors/D3Q27Interactor.h"
#include "LBM/D3Q27System.h"
#include "LBM/LBMKernel.h"
#include "Parallel/Communicator.h"

ForceCalculator::ForceCalculator(SPtr<Communicator> c) : comm(std::move(c)) {}

ForceCalculator::~ForceCalculator() = default;

Vector3D ForceCalculator::getForces(int x1, int x2, int x3, SPtr<DistributionArray3D> distributions,
                                    SPtr<BoundaryConditions> bc, const Vector3D &boundaryVelocity) const
{
    return getForces(x1, x2, x3, distributions, bc, boundaryVelocity, ~0u);
}

// On a velocity link the momenta are taken relative to the moving wall: f (c - u) - fnbr (-c - u)
// = c (f + fnbr) - u (f - fnbr), with c along invDir and u the boundary velocity. For f = 0.03,
// fnbr = 0.02, c = (1, 0, 0) and u = (0.1, 0, 0) this gives 0.05 - 0.001 = 0.049 in x1. A missing
// record gives a zero force.
Vector3D ForceCalculator::getForces(int x1, int x2, int x3, SPtr<DistributionArray3D> distributions,
                                    SPtr<BoundaryConditions> bc, const Vector3D &boundaryVelocity, unsigned links) const
{
    double fx1 = 0.0, fx2 = 0.0, fx3 = 0.0;
    if (!bc) return Vector3D(0.0, 0.0, 0.0);

    for (int fdir = D3Q27System::FSTARTDIR; fdir <= D3Q27System::FENDDIR; fdir++) {
        const bool velocity = bc->hasVelocityBoundaryFlag(fdir);
        if (!bc->hasNoSlipBoundaryFlag(fdir) && !velocity) continue;
        const int invDir = D3Q27System::INVDIR[fdir];
        if ((links & (1u << invDir)) == 0) continue;
        const double f    = distributions->getDistributionInvForDirection(x1, x2, x3, invDir);
        const double fnbr = distributions->getDistributionInvForDirection(
            x1 + D3Q27System::DX1[invDir], x2 + D3Q27System::DX2[invDir], x3 + D3Q27System::DX3[invDir], fdir);

        double c1 = 0.0, c2 = 0.0, c3 = 0.0;
        if (velocity) {
            c1 = (f - fnbr) * boundaryVelocity[0];
            c2 = (f - fnbr) * boundaryVelocity[1];
            c3 = (f - fnbr) * boundaryVelocity[2];
        }
        fx1 += (double)D3Q27System::DX1[invDir] * (f + fnbr) - c1;
        fx2 += (double)D3Q27System::DX2[invDir] * (f + fnbr) - c2;
        fx3 += (double)D3Q27System::DX3[invDir] * (f + fnbr) - c3;
    }
    return Vector3D(fx1, fx2, fx3);
}

void ForceCalculator::calculateForces(std::vector<SPtr<D3Q27Interactor>> interactors)
{
    forceX1 = forceX2 = forceX3 = 0.0;
    // With this velocity the correction term in getForces vanishes, so velocity links count here
    // like no-slip links.
    const Vector3D zero(0.0, 0.0, 0.0);

    for (const SPtr<D3Q27Interactor> &interactor : interactors) {
        // The grid comes from the interactor itself; when it has none, its blocks are skipped.
        SPtr<Grid3D> grid = interactor->getGrid3D();
        for (const auto &entry : interactor->getBcNodeIndicesMap()) {
            SPtr<Block3D> block = grid ? grid->getBlock(entry.first) : SPtr<Block3D>();
            if (!block) continue;
            SPtr<LBMKernel> kernel = block->getKernel();
            if (!kernel) continue; // a block of another process
            SPtr<BCArray3D> bcArray = kernel->getBCProcessor()->getBCArray();
            const int n1 = (int)bcArray->getNX1(), n2 = (int)bcArray->getNX2(), n3 = (int)bcArray->getNX3();
            SPtr<DistributionArray3D> distributions = kernel->getDataSet()->getFdistributions();

            BcNodeLinksCursor links(*interactor, entry.first);
            // The populations are read between the two swaps, so nothing in the node loop may
            // leave it without reaching the second one.
            distributions->swap();
            double sx1 = 0.0, sx2 = 0.0, sx3 = 0.0;
            for (const std::vector<int> &node : entry.second) {
                const int x1 = node[0], x2 = node[1], x3 = node[2];
                if (!kernel->isInsideOfDomain(x1, x2, x3)) continue;
                // next to a refinement interface only the links that no other level carries
                const double share = block->wallForceShare(x1, x2, x3, n1, n2, n3);
                if (share == 0.0) continue;
                const int code = bcArray->getCode(x1, x2, x3);
                // a node without record (solid, fluid, interface, undefined) adds nothing
                if (code < 0) continue;
                SPtr<BoundaryConditions> bc = bcArray->getBC(x1, x2, x3);
                if (!bc) continue;
                // the node's record also holds the links of the other walls it is next to
                const Vector3D f = getForces(x1, x2, x3, distributions, bc, zero, links.links(node, *bc));
                sx1 += share * f[0];
                sx2 += share * f[1];
                sx3 += share * f[2];
            }
            distributions->swap();

            // The weight is the face area of a cell relative to level 0: on level 2, h is 0.25 and
            // w is 0.0625, so 16 nodes weigh as much as one coarse node.
            const double h = 1.0 / (double)(1 << block->getLevel());
            const double w = h * h;
            forceX1 += w * sx1;
            forceX2 += w * sx2;
            forceX3 += w * sx3;
        }
    }
    gatherGlobalForces();
}

void ForceCalculator::gatherGlobalForces()
{
    std::vector<double> values{ forceX1, forceX2, forceX3 };
    std::vector<double> all = comm->gather(values);
    if (comm->isRoot()) {
        // The root's own part is among the gathered triples and would count twice without this
        // reset. The other processes keep their partial sums.
        forceX1 = forceX2 = forceX3 = 0.0;
        for (size_t i = 0; i + 2 < all.size(); i += 3) {
            forceX1 += all[i];
            forceX2 += all[i + 1];
            forceX3 += all[i + 2];
        }
    }
}

// The total only on the root and only after calculateForces; elsewhere it is the part of the
// calling process, and zero contributions are normal there.
Vector3D ForceCalculator::getGlobalForces() const { return Vector3D(forceX1, forceX2, forceX3); }
