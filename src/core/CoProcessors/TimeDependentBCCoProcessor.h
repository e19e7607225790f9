#pragma once

#include <vector>

#include "CoProcessors/CoProcessor.h"

class Interactor3D;

//! At due steps lets every registered interactor update its boundary conditions for the step.
class TimeDependentBCCoProcessor final : public CoProcessor
{
public:
    TimeDependentBCCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s);
    ~TimeDependentBCCoProcessor() override;

    void process(double step) override;
    //! an interactor added twice is updated twice
    void addInteractor(SPtr<Interactor3D> interactor);

private:
    std::vector<SPtr<Interactor3D>> interactors;
};
