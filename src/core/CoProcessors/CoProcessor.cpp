/*
 * Holds the grid and schedule for derived classes and gives cautious defaults; without a schedule
 * dueAt returns false before any dereference.
 */
#include "CoProcessors/CoProcessor.h"

#include "basics/utilities/UbScheduler.h"

CoProcessor::CoProcessor() = default;

CoProcessor::CoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s) : grid(g), scheduler(s) {}

CoProcessor::~CoProcessor() = default;

bool CoProcessor::readsGhostLayersAt(double /*step*/) { return true; }

bool CoProcessor::dueAt(double step) const { return scheduler && scheduler->wouldBeDue(step); }
