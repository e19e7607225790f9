/*
 * Takes a set of interactors through the grid setup: the blocks are partitioned, solid ones are
 * found and optionally deleted on all processes, the rest is partitioned again and the boundary
 * blocks are selected. Interactors must be added before selectBlocks, and setBC comes last because
 * it works on the boundary blocks selected there. The grid keeps a count of how many interactors
 * have passed each stage. blockWork supplies the weights of the second partition by testing nodes
 * against the interactors' objects.
 */
#include "Interactors/InteractorsHelper.h"

#include <vector>

#include "LBM/D3Q27System.h"
#include "basics/utilities/Vector3D.h"
#include "numerics/geometry3d/GbObject3D.h"

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Grid/Grid3DVisitor.h"
#include "Interactors/Interactor3D.h"
#include "Parallel/Communicator.h"
#include "Parallel/WeightedPartitioning.h"
#include "Visitors/SetBcBlocksBlockVisitor.h"
#include "Visitors/SetSolidBlocksBlockVisitor.h"

InteractorsHelper::InteractorsHelper(SPtr<Grid3D> grid3D, SPtr<Grid3DVisitor> decomposition, bool deleteSolid)
    : grid(grid3D), visitor(decomposition), deleteBlocks(deleteSolid)
{}

InteractorsHelper::~InteractorsHelper() = default;

void InteractorsHelper::addInteractor(SPtr<Interactor3D> interactor)
{
    interactors.push_back(interactor);
    grid->interactorStages().added++;
}

void InteractorsHelper::setBC()
{
    for (const SPtr<Interactor3D> &i : interactors) i->initInteractor(0.0);
    grid->interactorStages().recorded += (int)interactors.size();
}

void InteractorsHelper::selectBlocks()
{
    sendDomainDecompositionVisitor();
    deleteSolidBlocks();
    // each process gets an equal share of the work rather than of the blocks; kept solid blocks
    // stay where they were switched off
    SPtr<WeightedPartitioning> weighted =
        deleteBlocks ? std::dynamic_pointer_cast<WeightedPartitioning>(visitor) : nullptr;
    // The cast gives null for a visitor of another kind, and the second partition then runs
    // unweighted.
    if (weighted) weighted->setBlockWeight([this](const SPtr<Block3D> &block) { return blockWork(block); });
    sendDomainDecompositionVisitor();
    // The weight function captures this, while the visitor is shared and may outlive the helper;
    // clearing it leaves no call into a destroyed object behind.
    if (weighted) weighted->setBlockWeight(nullptr);
    setBcBlocks();
    grid->interactorStages().selected += (int)interactors.size();
}

// A 10 x 10 x 10 block without solid nodes weighs 1000. If the ghost plane i1 = 0 is solid, the
// 100 nodes at i1 = 1 count twice and the block weighs 1100; a wholly solid block weighs 0.
int InteractorsHelper::blockWork(const SPtr<Block3D> &block) const
{
    const UbTupleInt3 nx = grid->getBlockNX();
    const int nx1 = val<1>(nx), nx2 = val<2>(nx), nx3 = val<3>(nx);
    // node indexes of the block with its ghost layer, 0..nx + 1
    const int n1 = nx1 + 2, n2 = nx2 + 2, n3 = nx3 + 2;
    // The ghost layer is included so that the neighbour lookups below, one step from nodes 1..nx,
    // stay inside the array.
    std::vector<char> solid((size_t)n1 * n2 * n3, 0);
    // i1 runs fastest: with n1 = n2 = 12, node (1, 2, 3) is at 1 + 12 * (2 + 12 * 3) = 457.
    auto at = [&](int i1, int i2, int i3) { return (size_t)i1 + (size_t)n1 * ((size_t)i2 + (size_t)n2 * i3); };

    const double dx       = grid->getDeltaX(block);
    const Vector3D origin = grid->getNodeCoordinates(block, 0, 0, 0);
    for (const SPtr<Interactor3D> &interactor : interactors) {
        const bool inverse   = interactor->isInverseSolid();
        SPtr<GbObject3D> geo = interactor->getGbObject3D();
        if (!geo || !(inverse || interactor->isSolid())) continue;
        // a solid object beside the block makes none of its nodes solid
        if (!inverse && (origin[0] + (n1 - 1) * dx < geo->getX1Minimum() || origin[0] > geo->getX1Maximum() ||
                         origin[1] + (n2 - 1) * dx < geo->getX2Minimum() || origin[1] > geo->getX2Maximum() ||
                         origin[2] + (n3 - 1) * dx < geo->getX3Minimum() || origin[2] > geo->getX3Maximum()))
            continue;
        for (int i3 = 0; i3 < n3; i3++)
            for (int i2 = 0; i2 < n2; i2++)
                for (int i1 = 0; i1 < n1; i1++) {
                    char &s = solid[at(i1, i2, i3)];
                    // The solid regions are united: a node made solid by an earlier interactor
                    // stays so and needs no further point test.
                    if (s) continue;
                    bool onBoundary   = false;
                    const bool inside = geo->isPointInGbObject3D(origin[0] + i1 * dx, origin[1] + i2 * dx,
                                                                 origin[2] + i3 * dx, onBoundary);
                    // For an inverse solid a node exactly on the surface counts as solid too;
                    // otherwise the object's answer is taken as it is.
                    s                 = inverse ? (!inside || onBoundary) : inside;
                }
    }

    int work = 0;
    for (int i3 = 1; i3 <= nx3; i3++)
        for (int i2 = 1; i2 <= nx2; i2++)
            for (int i1 = 1; i1 <= nx1; i1++) {
                if (solid[at(i1, i2, i3)]) continue;
                work++;
                bool boundary = false;
                // Stops at the first solid neighbour, so a node adds at most 2 however many solid
                // neighbours it has.
                for (int d = D3Q27System::FSTARTDIR; d <= D3Q27System::FENDDIR && !boundary; d++)
                    boundary = solid[at(i1 + D3Q27System::DX1[d], i2 + D3Q27System::DX2[d], i3 + D3Q27System::DX3[d])];
                if (boundary) work++;
            }
    return work;
}

void InteractorsHelper::sendDomainDecompositionVisitor() const { grid->accept(visitor); }

void InteractorsHelper::deleteSolidBlocks()
{
    for (const SPtr<Interactor3D> &interactor : interactors) {
        SetSolidBlocksBlockVisitor v(interactor);
        grid->accept(v);
        // Without deletion the blocks stay in each interactor's own list, switched off but still
        // part of the grid.
        if (deleteBlocks) {
            std::vector<SPtr<Block3D>> &sb = interactor->getSolidBlockSet();
            solidBlocks.insert(solidBlocks.end(), sb.begin(), sb.end());
            interactor->removeSolidBlocks();
        }
    }

    if (deleteBlocks) {
        // Runs even if this process found no solid block, since all processes must join the
        // gather. It also has to precede the renumbering, because the gathered IDs refer to the
        // old numbers.
        updateGrid();
        // The final block list gets its consecutive IDs now: the node maps of the interactors are
        // keyed by them, and the renumbering of every checkpoint then leaves them unchanged.
        grid->renumberBlockIDs();
    }
}

void InteractorsHelper::setBcBlocks()
{
    for (const SPtr<Interactor3D> &interactor : interactors) {
        SetBcBlocksBlockVisitor v(interactor);
        grid->accept(v);
    }
}

void InteractorsHelper::updateGrid()
{
    std::vector<int> ids;
    for (const SPtr<Block3D> &block : solidBlocks) ids.push_back(block->getGlobalID());

    std::vector<int> rids;
    Communicator::getInstance()->allGather(ids, rids);
    grid->deleteBlocks(rids);
}
