#pragma once

#include <muParser.h>

#include "CoProcessors/CoProcessor.h"

class Communicator;

/// Sets the viscosity nu(t) of a muparser expression of the step "t" at every due step: the
/// rate 1/(3 nu 2^L + 0.5) on the kernels of this process's blocks of level L, and the rates of
/// both levels on the interpolation processors of their coarse/fine connectors. The parser is
/// not owned; it must hold the same expression on every process.
class DecreaseViscosityCoProcessor final : public CoProcessor
{
public:
    DecreaseViscosityCoProcessor(SPtr<Grid3D> grid, SPtr<UbScheduler> s, mu::Parser *nueFunc, SPtr<Communicator> comm);
    ~DecreaseViscosityCoProcessor() override;

    void process(double step) override;

    /// Throws UbException when the expression gives a viscosity that is not positive and finite.
    void setViscosity(double step);

private:
    SPtr<Communicator> comm;
    double time{ 0.0 };
    mu::Parser *nueFunc{ nullptr };
};
