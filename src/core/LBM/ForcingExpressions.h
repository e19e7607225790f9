#pragma once

#include <muParser.h>

#include "LBM/EsoTwistSweep.h"

//! The three forcing expressions of a kernel during one call: the variables "x1", "x2", "x3"
//! (the node's index on its level), "dt" and "nu" (also "nue") bound once; an expression set that
//! depends on no node coordinate is evaluated once per call instead of once per node.
//! Parser failures become UbException with the parser's message.
class ForcingExpressions
{
public:
    //! how a kernel's loop applies the force: not at all, one value per call, one per node
    enum Mode { NONE, CONSTANT, PER_NODE };
    Mode mode(bool withForcing) const { return !withForcing ? NONE : (constant ? CONSTANT : PER_NODE); }

    //! binds the variables of the three expressions and evaluates them when they are constant
    void bind(mu::Parser &forcingX1, mu::Parser &forcingX2, mu::Parser &forcingX3, LBMReal deltaT, LBMReal nu);

    bool isConstant() const { return constant; }
    LBMReal constantX1() const { return value[0]; }
    LBMReal constantX2() const { return value[1]; }
    LBMReal constantX3() const { return value[2]; }

    //! force at the node with level index (x1, x2, x3)
    void evaluate(LBMReal x1, LBMReal x2, LBMReal x3, LBMReal &f1, LBMReal &f2, LBMReal &f3);

    //! force at Count nodes along x1 from level index (x1, x2, x3), one lane each
    template <class V, int Count>
    NAVREL_SWEEP_INLINE void evaluate(LBMReal x1, LBMReal x2, LBMReal x3, V &f1, V &f2, V &f3)
    {
        LBMReal a[Count], b[Count], c[Count];
        for (int j = 0; j < Count; ++j) evaluate(x1 + j, x2, x3, a[j], b[j], c[j]);
        f1 = EsoTwistSweep::Lane<V, Count>::load(a, 1);
        f2 = EsoTwistSweep::Lane<V, Count>::load(b, 1);
        f3 = EsoTwistSweep::Lane<V, Count>::load(c, 1);
    }

private:
    void evaluateAll(LBMReal &f1, LBMReal &f2, LBMReal &f3);

    mu::Parser *expression[3]{ nullptr, nullptr, nullptr };
    LBMReal varX1{ 0 }, varX2{ 0 }, varX3{ 0 }, varDt{ 0 }, varNu{ 0 };
    bool constant{ false };
    LBMReal value[3]{ 0, 0, 0 };
};
