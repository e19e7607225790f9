#include "CoProcessors/CoProcessor.h"

CoProcessor::CoProcessor() = default;

CoProcessor::CoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s) : grid(g), scheduler(s) {}

CoProcessor::~CoProcessor() = default;
