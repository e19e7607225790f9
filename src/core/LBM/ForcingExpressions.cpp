/*
 * Evaluates three muParser formulas as the components of a force at a node. bind has to run first:
 * it gives the parsers the addresses of this object's variables, so evaluate only overwrites the
 * coordinates before the formulas run again. The parsers stay tied to this object, which must
 * outlive their use.
 */
#include "LBM/ForcingExpressions.h"

#include "basics/utilities/UbException.h"
#include "basics/utilities/UbSystem.h"

namespace
{
UbException parserFailure(const mu::ParserError &e)
{
    return UbException(UB_EXARGS, "forcing expression error: " + e.GetMsg() + ", formula: " + e.GetExpr() +
                                      ", token: " + e.GetToken() + ", position: " + UbSystem::toString(e.GetPos()) +
                                      ", errc: " + UbSystem::toString((int)e.GetCode()));
}
} // namespace

void ForcingExpressions::bind(mu::Parser &forcingX1, mu::Parser &forcingX2, mu::Parser &forcingX3, LBMReal deltaT,
                              LBMReal nu)
{
    expression[0] = &forcingX1;
    expression[1] = &forcingX2;
    expression[2] = &forcingX3;
    varDt         = deltaT;
    varNu         = nu;
    constant      = true;
    try {
        for (mu::Parser *p : expression) {
            p->DefineVar("x1", &varX1);
            p->DefineVar("x2", &varX2);
            p->DefineVar("x3", &varX3);
            p->DefineVar("dt", &varDt);
            p->DefineVar("nu", &varNu);
            p->DefineVar("nue", &varNu);
            // Collects the variables the formula refers to. One coordinate in one formula clears
            // the flag for all three: with "1", "x2*dt" and "0" the whole set is evaluated per
            // node.
            const mu::varmap_type used = p->GetUsedVar();
            constant                   = constant && !used.count("x1") && !used.count("x2") && !used.count("x3");
        }
        // dt and nu are already set here, and no formula reads a coordinate, so these values hold
        // for every node.
        if (constant) evaluateAll(value[0], value[1], value[2]);
    } catch (const mu::ParserError &e) {
        throw parserFailure(e);
    }
}

void ForcingExpressions::evaluate(LBMReal x1, LBMReal x2, LBMReal x3, LBMReal &f1, LBMReal &f2, LBMReal &f3)
{
    varX1 = x1;
    varX2 = x2;
    varX3 = x3;
    try {
        evaluateAll(f1, f2, f3);
    } catch (const mu::ParserError &e) {
        throw parserFailure(e);
    }
}

void ForcingExpressions::evaluateAll(LBMReal &f1, LBMReal &f2, LBMReal &f3)
{
    f1 = expression[0]->Eval();
    f2 = expression[1]->Eval();
    f3 = expression[2]->Eval();
}
