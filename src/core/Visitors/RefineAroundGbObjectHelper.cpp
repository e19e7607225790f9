/*
 * Runs a fixed chain of passes in which each one works on the grid the previous one left. The
 * interpolation flags come last, once the refinement and overlap passes have settled which blocks
 * exist.
 */
#include "Visitors/RefineAroundGbObjectHelper.h"

#include <vector>

#include "Grid/Grid3D.h"
#include "Interactors/D3Q27TriFaceMeshInteractor.h"
#include "Visitors/OverlapBlockVisitor.h"
#include "Visitors/RatioBlockVisitor.h"
#include "Visitors/RatioSmoothBlockVisitor.h"
#include "Visitors/SetInterpolationDirsBlockVisitor.h"
#include "basics/utilities/UbLogger.h"

RefineAroundGbObjectHelper::RefineAroundGbObjectHelper(SPtr<Grid3D> g, int level,
                                                       SPtr<D3Q27TriFaceMeshInteractor> interactor, double start,
                                                       double stop, SPtr<Communicator> c)
    : grid(g), objectIter(interactor), refineLevel(level), startDistance(start), stopDistance(stop), comm(c)
{}

RefineAroundGbObjectHelper::~RefineAroundGbObjectHelper() = default;

void RefineAroundGbObjectHelper::refine()
{
    UBLOG(logDEBUG5, "RefineAroundGbObjectHelper: refine - start");

    // before partitioning every block lies on process 0, and the interactor
    // refines only the blocks of the grid's rank
    const int rank = grid->getRank();
    // The real rank, saved above, returns only after the last pass, so all passes in between see
    // rank 0 on every process.
    grid->setRank(0);

    objectIter->refineBlockGridToLevel(refineLevel, startDistance, stopDistance);

    RatioBlockVisitor ratioVisitor(refineLevel, false);
    grid->accept(ratioVisitor);

    RatioSmoothBlockVisitor ratioSmoothVisitor(refineLevel, false);
    grid->accept(ratioSmoothVisitor);

    // Has to follow the ratio passes, because this visitor throws on an active neighbour more than
    // one level finer.
    OverlapBlockVisitor overlapVisitor(refineLevel, false);
    grid->accept(overlapVisitor);

    // faces and edges only
    std::vector<int> dirs;
    // 0 to 17 are 18 directions: the 6 faces and 12 edges of a block.
    for (int i = 0; i <= 17; i++) dirs.push_back(i);
    SetInterpolationDirsBlockVisitor interDirsVisitor(dirs);
    grid->accept(interDirsVisitor);

    grid->setRank(rank);

    UBLOG(logDEBUG5, "RefineAroundGbObjectHelper: refine - end");
}
