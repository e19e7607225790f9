#include "Visitors/RefineCrossAndInsideGbObjectHelper.h"

#include "Grid/Grid3D.h"
#include "Parallel/Communicator.h"
#include "Visitors/CheckRatioBlockVisitor.h"
#include "Visitors/OverlapBlockVisitor.h"
#include "Visitors/RatioBlockVisitor.h"
#include "Visitors/RefineCrossAndInsideGbObjectBlockVisitor.h"
#include "Visitors/SetInterpolationDirsBlockVisitor.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"

#include <string>

RefineCrossAndInsideGbObjectHelper::RefineCrossAndInsideGbObjectHelper(SPtr<Grid3D> g, int maxLevel,
                                                                       SPtr<Communicator> c)
    : grid(g), maxRefineLevel(maxLevel), comm(c)
{}

RefineCrossAndInsideGbObjectHelper::~RefineCrossAndInsideGbObjectHelper() = default;

void RefineCrossAndInsideGbObjectHelper::addGbObject(SPtr<GbObject3D> object, int refineLevel)
{
    // the ratio and overlap passes work up to the maximum level only
    if (refineLevel > maxRefineLevel)
        throw UbException(UB_EXARGS, "refine level " + std::to_string(refineLevel) +
                                         " of an object exceeds the maximum refine level " +
                                         std::to_string(maxRefineLevel));
    objects.push_back(object);
    levels.push_back(refineLevel);
}

void RefineCrossAndInsideGbObjectHelper::refine()
{
    UBLOG(logDEBUG5, "RefineCrossAndInsideGbObjectHelper: refine - start");

    // the other processes wait in the broadcast below: they learn of a failure
    // on the root through a status sent first, and fail as well
    int failed = 0;
    if (comm->isRoot()) {
        try {
            for (std::size_t i = 0; i < objects.size(); i++) {
                RefineCrossAndInsideGbObjectBlockVisitor refVisitor(objects[i], levels[i]);
                grid->accept(refVisitor);
            }

            RatioBlockVisitor ratioVisitor(maxRefineLevel, false);
            CheckRatioBlockVisitor checkRatio(maxRefineLevel, true);
            int count = 0;
            do {
                const int blocksBefore = grid->getNumberOfBlocks();
                grid->accept(ratioVisitor);
                checkRatio.resetState();
                grid->accept(checkRatio);
                UBLOG(logINFO, "count = " << count << " state = " << (checkRatio.getState() ? 1 : 0));
                count++;
                // a pass that splits nothing is repeated unchanged for ever (a jump at an
                // inactive block, which the check counts and the ratio visitor does not)
                if (!checkRatio.getState() && grid->getNumberOfBlocks() == blocksBefore)
                    throw UbException(UB_EXARGS, "level ratio cannot be enforced at " + checkRatio.getStateString());
            } while (!checkRatio.getState());

            OverlapBlockVisitor overlapVisitor(maxRefineLevel, false);
            grid->accept(overlapVisitor);
        } catch (...) {
            failed = 1;
            comm->broadcast(failed);
            throw;
        }
    }

    comm->broadcast(failed);
    if (failed) throw UbException(UB_EXARGS, "refinement failed on the root process");

    grid->updateDistributedBlocks(comm);

    std::vector<int> dirs;
    for (int i = 0; i <= 25; i++) dirs.push_back(i);
    SetInterpolationDirsBlockVisitor interDirsVisitor(dirs);
    grid->accept(interDirsVisitor);

    UBLOG(logDEBUG5, "RefineCrossAndInsideGbObjectHelper: refine - end");
}
