#include "Interactors/InteractorsHelper.h"

#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "Grid/Grid3DVisitor.h"
#include "Interactors/Interactor3D.h"
#include "Parallel/Communicator.h"
#include "Visitors/SetBcBlocksBlockVisitor.h"
#include "Visitors/SetSolidBlocksBlockVisitor.h"

InteractorsHelper::InteractorsHelper(SPtr<Grid3D> grid3D, SPtr<Grid3DVisitor> decomposition, bool deleteSolid)
    : grid(grid3D), visitor(decomposition), deleteBlocks(deleteSolid)
{
}

InteractorsHelper::~InteractorsHelper() = default;

void InteractorsHelper::addInteractor(SPtr<Interactor3D> interactor) { interactors.push_back(interactor); }

void InteractorsHelper::setBC()
{
    for (const SPtr<Interactor3D> &i : interactors) i->initInteractor(0.0);
}

void InteractorsHelper::selectBlocks()
{
    sendDomainDecompositionVisitor();
    deleteSolidBlocks();
    sendDomainDecompositionVisitor();
    setBcBlocks();
}

void InteractorsHelper::sendDomainDecompositionVisitor() const { grid->accept(visitor); }

void InteractorsHelper::deleteSolidBlocks()
{
    for (const SPtr<Interactor3D> &interactor : interactors) {
        SetSolidBlocksBlockVisitor v(interactor);
        grid->accept(v);
        if (deleteBlocks) {
            std::vector<SPtr<Block3D>> &sb = interactor->getSolidBlockSet();
            solidBlocks.insert(solidBlocks.end(), sb.begin(), sb.end());
            interactor->removeSolidBlocks();
        }
    }

    if (deleteBlocks) {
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
