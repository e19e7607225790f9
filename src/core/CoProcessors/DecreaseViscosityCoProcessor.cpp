/*
 * Evaluates the viscosity expression at each due step and carries the result to everything on this
 * process that relaxes with it. setViscosity checks the value first, then walks the levels and
 * updates the kernels together with the interpolation processors of their connectors. Both have to
 * change in the same step, or the interfaces would rescale with outdated rates.
 */
#include "CoProcessors/DecreaseViscosityCoProcessor.h"

#include <cmath>
#include <vector>

#include "Connectors/Block3DConnector.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/InterpolationProcessor.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbLogger.h"
#include "basics/utilities/UbScheduler.h"
#include "basics/utilities/UbSystem.h"

DecreaseViscosityCoProcessor::DecreaseViscosityCoProcessor(SPtr<Grid3D> g, SPtr<UbScheduler> s, mu::Parser *nue,
                                                           SPtr<Communicator> c)
    : CoProcessor(g, s), comm(c), nueFunc(nue)
{}

DecreaseViscosityCoProcessor::~DecreaseViscosityCoProcessor() = default;

void DecreaseViscosityCoProcessor::process(double step)
{
    if (scheduler->isDue(step)) setViscosity(step);
}

void DecreaseViscosityCoProcessor::setViscosity(double step)
{
    UBLOG(logDEBUG3, "DecreaseViscosityCoProcessor::update:" << step);
    // The step is cut to a whole number. It lives in a member because the parser keeps the address
    // given to DefineVar and reads t through it in Eval.
    time = static_cast<double>(static_cast<int>(step));
    nueFunc->DefineVar("t", &time);
    const double nu = nueFunc->Eval();
    // The negated comparison also catches NaN, and the throw comes before any kernel has changed.
    if (!(nu > 0.0) || !std::isfinite(nu))
        throw UbException(UB_EXARGS, "DecreaseViscosityCoProcessor: the viscosity " + UbSystem::toString(nu) +
                                         " at t = " + UbSystem::toString(time) + " is not positive");
    // nu > 0 keeps every rate in (0, 2)
    auto omega = [nu](int level) { return 1.0 / (3.0 * nu * (double)(1 << level) + 0.5); };

    // With nu = 0.01 the rate is 1 / 0.53 = 1.887 on level 0 and 1 / 0.56 = 1.786 on level 1. A
    // negative coarsest level ends the loop at once.
    for (int level = grid->getCoarsestInitializedLevel(); level >= 0 && level <= grid->getFinestInitializedLevel();
         ++level) {
        std::vector<SPtr<Block3D>> blocks;
        grid->getBlocks(level, grid->getRank(), blocks);
        for (const SPtr<Block3D> &block : blocks) {
            SPtr<LBMKernel> kernel = block->getKernel();
            if (kernel) kernel->setCollisionFactor(omega(level));
            std::vector<SPtr<Block3DConnector>> cf, fc;
            block->pushBackLocalInterpolationConnectorsCF(cf);
            block->pushBackRemoteInterpolationConnectorsCF(cf);
            block->pushBackLocalInterpolationConnectorsFC(fc);
            block->pushBackRemoteInterpolationConnectorsFC(fc);
            // a coarse-to-fine connector sits on the coarse block, a fine-to-coarse one on the fine
            // block; the rates the kernel derives from the viscosity (third order, half-step force)
            // and its bulk rates follow
            auto update = [&](InterpolationProcessor &p, int coarseLevel) {
                p.setOmegas(omega(coarseLevel), omega(coarseLevel + 1));
                if (kernel) p.setLevelsFromKernel(*kernel, nu, coarseLevel);
            };
            for (const auto &c : cf)
                if (auto p = c->getInterpolationProcessor()) update(*p, level);
            // The fine block passes the level below its own, so both sides of an interface between
            // levels 0 and 1 get the same pair of rates.
            for (const auto &c : fc)
                if (auto p = c->getInterpolationProcessor()) update(*p, level - 1);
        }
    }
}
