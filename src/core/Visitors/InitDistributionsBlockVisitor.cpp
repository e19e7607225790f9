/*
 * Turns four muParser expressions, for the velocity components and the density, into starting
 * distributions. The setters lead to setFunction, which tries an expression on a copy before it
 * replaces the stored parser, so a refused one leaves the former in place. visit binds the
 * variables of all four parsers to the members x1, x2 and x3, moves these members from node to
 * node, evaluates, and unbinds again whether it succeeds or throws. Parsers and members are shared
 * state, so one object cannot serve two threads at the same time.
 */
#include "Visitors/InitDistributionsBlockVisitor.h"

#include "BoundaryConditions/BCArray3D.h"
#include "BoundaryConditions/BCProcessor.h"
#include "Data/DataSet3D.h"
#include "Data/DistributionArray3D.h"
#include "Grid/Block3D.h"
#include "Grid/Grid3D.h"
#include "LBM/LBMKernel.h"
#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"

namespace
{
std::string parserErrorText(const mu::ParserError &e)
{
    return "function: " + e.GetExpr() + (std::string) "error: " + e.GetMsg() +
           (std::string) ", only x1,x2,x3 are allowed as variables";
}
} // namespace

InitDistributionsBlockVisitor::InitDistributionsBlockVisitor() : Block3DVisitor(0, Grid3D::MAXLEVEL)
{
    // visit evaluates all four parsers, so each needs a valid expression even if the caller sets
    // only some of them.
    setVx1(0.0);
    setVx2(0.0);
    setVx3(0.0);
    setRho(0.0);
}

InitDistributionsBlockVisitor::~InitDistributionsBlockVisitor() = default;

void InitDistributionsBlockVisitor::setVx1(const mu::Parser &parser) { setFunction(parserVx1, parser); }
void InitDistributionsBlockVisitor::setVx2(const mu::Parser &parser) { setFunction(parserVx2, parser); }
void InitDistributionsBlockVisitor::setVx3(const mu::Parser &parser) { setFunction(parserVx3, parser); }
void InitDistributionsBlockVisitor::setRho(const mu::Parser &parser) { setFunction(parserRho, parser); }

void InitDistributionsBlockVisitor::setVx1(const std::string &muParserString)
{
    setFunction(parserVx1, muParserString);
}
void InitDistributionsBlockVisitor::setVx2(const std::string &muParserString)
{
    setFunction(parserVx2, muParserString);
}
void InitDistributionsBlockVisitor::setVx3(const std::string &muParserString)
{
    setFunction(parserVx3, muParserString);
}
void InitDistributionsBlockVisitor::setRho(const std::string &muParserString)
{
    setFunction(parserRho, muParserString);
}

// Constants take the same path as expressions: they are printed and parsed again, so the stored
// value is only as exact as its printed text.
void InitDistributionsBlockVisitor::setVx1(LBMReal vx1) { setFunction(parserVx1, UbSystem::toString(vx1, 15)); }
void InitDistributionsBlockVisitor::setVx2(LBMReal vx2) { setFunction(parserVx2, UbSystem::toString(vx2, 15)); }
void InitDistributionsBlockVisitor::setVx3(LBMReal vx3) { setFunction(parserVx3, UbSystem::toString(vx3, 15)); }
void InitDistributionsBlockVisitor::setRho(LBMReal rho) { setFunction(parserRho, UbSystem::toString(rho, 15)); }

void InitDistributionsBlockVisitor::setFunction(mu::Parser &target, const mu::Parser &fct)
{
    // The check comes first, so that target is untouched when it throws.
    checkFunction(fct);
    target = fct;
}

void InitDistributionsBlockVisitor::setFunction(mu::Parser &target, const std::string &expression)
{
    mu::Parser fct;
    try {
        fct.SetExpr(expression);
    } catch (const mu::ParserError &e) {
        throw UbException(UB_EXARGS, "function: " + expression + (std::string) "error: " + e.GetMsg() +
                                         (std::string) ", only x1,x2,x3 are allowed as variables");
    }
    checkFunction(fct);
    target = fct;
}

// The by-value parameter matters: the variables are bound to locals that end with this call, and
// neither the caller's parser nor a stored one may keep their addresses. The result of Eval is
// ignored, so an expression that gives infinity or NaN at (1, 1, 1) without a parser error is
// accepted.
void InitDistributionsBlockVisitor::checkFunction(mu::Parser fct)
{
    double v1 = 1.0, v2 = 1.0, v3 = 1.0;
    try {
        fct.DefineVar("x1", &v1);
        fct.DefineVar("x2", &v2);
        fct.DefineVar("x3", &v3);
        fct.Eval();
        fct.ClearVar();
    } catch (const mu::ParserError &e) {
        throw UbException(UB_EXARGS, parserErrorText(e));
    }
}

void InitDistributionsBlockVisitor::defineVars()
{
    // muParser keeps the addresses of the variables, not their values. A new value in x1, x2 or x3
    // therefore takes effect at the next Eval without binding again, and the bindings hold only as
    // long as this object stays where it is.
    for (mu::Parser *p : { &parserVx1, &parserVx2, &parserVx3, &parserRho }) {
        p->DefineVar("x1", &x1);
        p->DefineVar("x2", &x2);
        p->DefineVar("x3", &x3);
    }
}

void InitDistributionsBlockVisitor::clearVars()
{
    for (mu::Parser *p : { &parserVx1, &parserVx2, &parserVx3, &parserRho }) p->ClearVar();
}

void InitDistributionsBlockVisitor::visit(SPtr<Grid3D> grid, SPtr<Block3D> block)
{
    using namespace D3Q27System;

    if (!block) throw UbException(UB_EXARGS, "block is not exist");

    const double dx = grid->getDeltaX(block);
    const double h  = dx / 2.0;

    try {
        // Stands inside the try block, so that a failure after some parsers are bound still
        // reaches clearVars.
        defineVars();

        if (block->getRank() == grid->getRank() && block->isActive()) {
            SPtr<LBMKernel> kernel = block->getKernel();
            if (!kernel)
                throw UbException(UB_EXARGS,
                                  "The LBM kernel isn't exist in block: " + block->toString() +
                                      ": call grid->accept(SetKernelBlockVisitor) before the initialisation");
            if (!kernel->getBCProcessor() || !kernel->getDataSet() || !kernel->getDataSet()->getFdistributions())
                throw UbException(UB_EXARGS, "The LBM kernel has no BC processor or no distributions in block: " +
                                                 block->toString());

            const bool compressible                 = kernel->getCompressible();
            SPtr<BCArray3D> bcArray                 = kernel->getBCProcessor()->getBCArray();
            SPtr<DistributionArray3D> distributions = kernel->getDataSet()->getFdistributions();
            const LBMReal o                         = kernel->getCollisionFactor();

            LBMReal f[27];

            // difference of an expression over one node spacing along one axis
            auto diff = [&](mu::Parser &p, double &var) {
                // The two points lie half a spacing to either side, so a - b is already the change
                // over one spacing, and no division by dx follows. For p = 3*x1, dx = 0.5 and x1 =
                // 2 it gives 6.75 - 5.25 = 1.5. The variable is put back before returning, because
                // the next difference starts from the same node.
                const double c = var;
                var            = c + h;
                const double a = p.Eval();
                var            = c - h;
                const double b = p.Eval();
                var            = c;
                return a - b;
            };

            // The boundary array supplies only the loop ranges here; solid nodes are initialised
            // like fluid ones.
            const int nx1 = (int)bcArray->getNX1();
            const int nx2 = (int)bcArray->getNX2();
            const int nx3 = (int)bcArray->getNX3();

            for (int ix3 = 0; ix3 < nx3; ix3++)
                for (int ix2 = 0; ix2 < nx2; ix2++)
                    for (int ix1 = 0; ix1 < nx1; ix1++) {
                        Vector3D coords = grid->getNodeCoordinates(block, ix1, ix2, ix3);
                        x1              = coords[0];
                        x2              = coords[1];
                        x3              = coords[2];

                        const LBMReal vx1 = parserVx1.Eval();
                        const LBMReal vx2 = parserVx2.Eval();
                        const LBMReal vx3 = parserVx3.Eval();
                        const LBMReal rho = parserRho.Eval();

                        // The last part of each name is the axis of the difference: vx2Sx1 is the
                        // change of vx2 along x1.
                        const LBMReal vx1Sx1 = diff(parserVx1, x1);
                        const LBMReal vx2Sx1 = diff(parserVx2, x1);
                        const LBMReal vx3Sx1 = diff(parserVx3, x1);
                        const LBMReal vx1Sx2 = diff(parserVx1, x2);
                        const LBMReal vx2Sx2 = diff(parserVx2, x2);
                        const LBMReal vx3Sx2 = diff(parserVx3, x2);
                        const LBMReal vx1Sx3 = diff(parserVx1, x3);
                        const LBMReal vx2Sx3 = diff(parserVx2, x3);
                        const LBMReal vx3Sx3 = diff(parserVx3, x3);

                        const LBMReal Q   = vx1Sx1;
                        const LBMReal V   = vx2Sx2;
                        const LBMReal Z   = vx3Sx3;
                        // Only the symmetric sums of the cross differences enter. A pure rotation,
                        // vx1 = -x2 and vx2 = x1, gives s12 = dx - dx = 0 and so no correction at
                        // all.
                        const LBMReal s12 = vx2Sx1 + vx1Sx2;
                        const LBMReal s13 = vx3Sx1 + vx1Sx3;
                        const LBMReal s23 = vx3Sx2 + vx2Sx3;
                        const LBMReal tr  = Q + V + Z;

                        // Has to run before the corrections, which are added to the values it
                        // writes into f.
                        if (compressible)
                            calcCompFeq(f, rho, vx1, vx2, vx3);
                        else
                            calcIncompFeq(f, rho, vx1, vx2, vx3);

                        // The shear parts scale with 1 / o, while otr carries a factor o that
                        // cancels the one in the divisor. The collision factor must therefore not
                        // be zero.
                        const LBMReal o54 = 54.0 * o;
                        const LBMReal o72 = 72.0 * o;
                        const LBMReal otr = 5.0 * o * tr;

                        // For o = 1, Q = 0.01, V = -0.01 and Z = 0 the trace vanishes: fE = (-0.08
                        // - 0.04) / 54 = -0.0022, fN = +0.0022 and fT = 0. Stretching along an
                        // axis lowers the pair of populations on that axis.
                        const LBMReal fE   = (otr - 8.0 * Q + 4.0 * V + 4.0 * Z) / o54;
                        const LBMReal fN   = (otr + 4.0 * Q - 8.0 * V + 4.0 * Z) / o54;
                        const LBMReal fT   = (otr + 4.0 * Q + 4.0 * V - 8.0 * Z) / o54;
                        const LBMReal fNE  = -(otr + Q + V - 2.0 * Z + 3.0 * s12) / o54;
                        const LBMReal fSE  = -(otr + Q + V - 2.0 * Z - 3.0 * s12) / o54;
                        const LBMReal fTE  = -(otr + Q - 2.0 * V + Z + 3.0 * s13) / o54;
                        const LBMReal fBE  = -(otr + Q - 2.0 * V + Z - 3.0 * s13) / o54;
                        const LBMReal fTN  = -(otr - 2.0 * Q + V + Z + 3.0 * s23) / o54;
                        const LBMReal fBN  = -(otr - 2.0 * Q + V + Z - 3.0 * s23) / o54;
                        const LBMReal fTNE = -(s12 + s13 + s23) / o72;
                        const LBMReal fTNW = (s12 + s13 - s23) / o72;
                        const LBMReal fTSE = (s12 - s13 + s23) / o72;
                        const LBMReal fTSW = (-s12 + s13 + s23) / o72;

                        // Opposite directions get the same amount, so the corrections add no
                        // momentum and the velocity of the equilibrium is kept.
                        f[E] += fE;
                        f[W] += fE;
                        f[N] += fN;
                        f[S] += fN;
                        f[T] += fT;
                        f[B] += fT;
                        f[NE] += fNE;
                        f[SW] += fNE;
                        f[SE] += fSE;
                        f[NW] += fSE;
                        f[TE] += fTE;
                        f[BW] += fTE;
                        f[BE] += fBE;
                        f[TW] += fBE;
                        f[TN] += fTN;
                        f[BS] += fTN;
                        f[BN] += fBN;
                        f[TS] += fBN;
                        f[TNE] += fTNE;
                        f[BSW] += fTNE;
                        f[TNW] += fTNW;
                        f[BSE] += fTNW;
                        f[TSE] += fTSE;
                        f[BNW] += fTSE;
                        f[TSW] += fTSW;
                        f[BNE] += fTSW;
                        // Balances the sum of the other corrections, so that the density stays as
                        // set: the axis directions add 6 otr / o54, the edge directions -12 otr /
                        // o54 and the corners 0, together -5 tr / 9.
                        f[ZERO] += 5.0 * tr / 9.0;

                        distributions->setDistributionInv(f, (size_t)ix1, (size_t)ix2, (size_t)ix3);
                    }
        }
        // Also reached for blocks that were skipped above, since the variables are bound before
        // the rank and activity test.
        clearVars();
    } catch (const mu::ParserError &e) {
        clearVars();
        throw UbException(UB_EXARGS, "Error: " + e.GetMsg() + " Formula: " + e.GetExpr() + " Token: " + e.GetToken() +
                                         " Position: " + UbSystem::toString(e.GetPos()) +
                                         " Errc: " + UbSystem::toString((int)e.GetCode()));
    } catch (...) {
        // The exceptions of the kernel checks arrive here; the parsers are unbound and the
        // exception goes on unchanged.
        clearVars();
        throw;
    }
}
