/*
 * Forwards due steps of the scheduler to the registered interactors, one after another in the
 * order they were added. Steps that are not due change nothing, and with no interactor a due step
 * only logs.
 */
#include "CoProcessors/TimeDependentBCCoProcessor.h"

#include "Interactors/Interactor3D.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"

TimeDependentBCCoProcessor::TimeDependentBCCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s) : CoProcessor(g, s) {}

TimeDependentBCCoProcessor::~TimeDependentBCCoProcessor() = default;

void TimeDependentBCCoProcessor::process(double step)
{
    if (!scheduler->isDue(step)) return;
    for (const SPtr<Interactor3D> &interactor : interactors) interactor->updateInteractor(step);
    UBLOG(logDEBUG3, "TimeDependentBCCoProcessor::update:" << step);
}

void TimeDependentBCCoProcessor::addInteractor(SPtr<Interactor3D> interactor) { interactors.push_back(interactor); }
