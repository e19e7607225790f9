/*
 * Keeps the configuration that the per-block kernels have in common and hands it on to clones.
 * Forcing and sponge expressions enter through setters that evaluate a copy once before storing
 * it, so a bad expression is reported when it is set and not during a calculation. The stored
 * forcing is later bound to a level's time step and viscosity to get its half-step velocity. The
 * block is held weakly and read through function pointers, with fallbacks when it is gone.
 */
#include "LBM/LBMKernel.h"

#include "LBM/ForcingExpressions.h"

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"

LBMKernel::LBMKernel() : dataSet(std::make_shared<DataSet3D>())
{
    // The forcing parsers start as a constant zero, so they hold a valid expression before anyone
    // sets a force.
    setForcingX1(0.0);
    setForcingX2(0.0);
    setForcingX3(0.0);
}

LBMKernel::~LBMKernel() = default;

void LBMKernel::swapDistributions() { dataSet->getDistributionArray()->swap(); }

bool LBMKernel::isInsideOfDomain(const int &x1, const int &x2, const int &x3) const
{
    // Needs a boundary-condition processor. With 12 nodes along an axis and a ghost layer of 1,
    // indices 1 to 10 are inside.
    SPtr<BCArray3D> bcArray = bcProcessor->getBCArray();
    const int g             = ghostLayerWidth;
    const int maxX1         = static_cast<int>(bcArray->getNX1()) - 1 - g;
    const int maxX2         = static_cast<int>(bcArray->getNX2()) - 1 - g;
    const int maxX3         = static_cast<int>(bcArray->getNX3()) - 1 - g;
    return x1 >= g && x1 <= maxX1 && x2 >= g && x2 <= maxX2 && x3 >= g && x3 <= maxX3;
}

void LBMKernel::setIndex(int x1, int x2, int x3)
{
    // The index shifts the forcing coordinate in levelNodeIndex: with ix1 = 2, 10 nodes per block
    // and ghost width 1, loop index 1 becomes node 20.
    ix1 = x1;
    ix2 = x2;
    ix3 = x3;
}

void LBMKernel::requireDataSetAndBCProcessor() const
{
    if (!dataSet) throw UbException(UB_EXARGS, "It is not possible to calculate in kernel! DataSet is not exist!");
    if (!bcProcessor)
        throw UbException(UB_EXARGS, "It is not possible to calculate in kernel! BCProcessor is not exist!");
}

void LBMKernel::configureClone(LBMKernel &kernel) const
{
    // The node counts must be set before initDataSet, which sizes the storage from them.
    kernel.setNX(nx);
    kernel.initDataSet();
    kernel.setCollisionFactor(collFactor);
    // shared_from_this needs the clone to be owned by a shared pointer already, so clone() must
    // create it that way before calling this.
    if (bcProcessor) kernel.setBCProcessor(bcProcessor->clone(kernel.shared_from_this()));
    kernel.setWithForcing(withForcing);
    kernel.muForcingX1 = muForcingX1;
    kernel.muForcingX2 = muForcingX2;
    kernel.muForcingX3 = muForcingX3;
    kernel.setIndex(ix1, ix2, ix3);
    kernel.setDeltaT(deltaT);
    shareBlock(kernel);
}

// The reference and its two reader functions belong together: with one missing, blockText and
// blockLevel fall back.
void LBMKernel::shareBlock(LBMKernel &kernel) const
{
    kernel.block        = block;
    kernel.blockTextOf  = blockTextOf;
    kernel.blockLevelOf = blockLevelOf;
}

std::string LBMKernel::blockText() const
{
    // The lock keeps the block alive until the text is built; an expired block counts as none.
    const SPtr<Block3D> b = block.lock();
    return b && blockTextOf ? blockTextOf(*b) : std::string("no block");
}

int LBMKernel::blockLevel() const
{
    const SPtr<Block3D> b = block.lock();
    // The result 0 stands both for the coarsest level and for no block, so callers cannot tell
    // these apart.
    return b && blockLevelOf ? blockLevelOf(*b) : 0;
}

// The parser is taken by value because the variables point to locals of this function; the
// caller's parser never sees those addresses. Evaluating with all variables at 1 finds syntax
// errors and unknown names, not bad values at other nodes.
void LBMKernel::checkFunction(mu::Parser fct)
{
    double x1 = 1.0, x2 = 1.0, x3 = 1.0, dt = 1.0, nu = 1.0;
    try {
        fct.DefineVar("x1", &x1);
        fct.DefineVar("x2", &x2);
        fct.DefineVar("x3", &x3);
        fct.DefineVar("dt", &dt);
        fct.DefineVar("nu", &nu);
        fct.DefineVar("nue", &nu);
        fct.Eval();
        fct.ClearVar();
    } catch (const mu::ParserError &e) {
        throw UbException(UB_EXARGS, "function: " + e.GetExpr() + (std::string) "error: " + e.GetMsg() +
                                         (std::string) ", only x1,x2,x3,dt,nu,nue are allowed as variables");
    }
}

void LBMKernel::setFunction(mu::Parser &target, const std::string &expression)
{
    mu::Parser fct;
    try {
        // SetExpr can throw by itself, before checkFunction and its handler are reached.
        fct.SetExpr(expression);
    } catch (const mu::ParserError &e) {
        throw UbException(UB_EXARGS, "function: " + expression + (std::string) "error: " + e.GetMsg() +
                                         (std::string) ", only x1,x2,x3,dt,nu,nue are allowed as variables");
    }
    checkFunction(fct);
    target = fct;
}

void LBMKernel::setFunction(mu::Parser &target, const mu::Parser &fct)
{
    checkFunction(fct);
    target = fct;
}

// A number goes through text like any expression, so it keeps the digits that toString writes.
void LBMKernel::setForcingX1(LBMReal fct) { setFunction(muForcingX1, UbSystem::toString(fct)); }
void LBMKernel::setForcingX2(LBMReal fct) { setFunction(muForcingX2, UbSystem::toString(fct)); }
void LBMKernel::setForcingX3(LBMReal fct) { setFunction(muForcingX3, UbSystem::toString(fct)); }
void LBMKernel::setForcingX1(const std::string &fct) { setFunction(muForcingX1, fct); }
void LBMKernel::setForcingX2(const std::string &fct) { setFunction(muForcingX2, fct); }
void LBMKernel::setForcingX3(const std::string &fct) { setFunction(muForcingX3, fct); }
void LBMKernel::setForcingX1(const mu::Parser &fct) { setFunction(muForcingX1, fct); }
void LBMKernel::setForcingX2(const mu::Parser &fct) { setFunction(muForcingX2, fct); }
void LBMKernel::setForcingX3(const mu::Parser &fct) { setFunction(muForcingX3, fct); }

bool LBMKernel::halfStepForce(LBMReal dt, LBMReal nu, double shift[3]) const
{
    // Cleared first, so the early returns leave zeros.
    shift[0] = shift[1] = shift[2] = 0.0;
    if (!withForcing) return true;
    // Binding works on copies, which leaves the stored expressions of this const kernel untouched.
    mu::Parser fx = muForcingX1, fy = muForcingX2, fz = muForcingX3;
    ForcingExpressions forcing;
    forcing.bind(fx, fy, fz, dt, nu);
    if (!forcing.isConstant()) return false;
    // A force of 0.001 with dt = 0.5 gives 0.00025.
    shift[0] = 0.5 * dt * forcing.constantX1();
    shift[1] = 0.5 * dt * forcing.constantX2();
    shift[2] = 0.5 * dt * forcing.constantX3();
    return true;
}

void LBMKernel::setSpongeLayer(LBMReal fct) { setFunction(muSpongeLayer, UbSystem::toString(fct)); }
void LBMKernel::setSpongeLayer(const std::string &fct) { setFunction(muSpongeLayer, fct); }
void LBMKernel::setSpongeLayer(const mu::Parser &fct) { setFunction(muSpongeLayer, fct); }
