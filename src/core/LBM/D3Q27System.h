/*
 * Gives the numbering, offsets and weights of the 27 lattice directions, and the inline formulas
 * that turn density deviation and velocity into equilibrium distributions and distributions back
 * into those values. The direction number is the shared key: it indexes the tables, cNorm and the
 * distribution arrays, so all of them must stay in step. Equilibria and macroscopic values come in
 * a compressible and an incompressible form that have to be paired, since one carries momentum as
 * rho times velocity and the other as velocity alone. The functions keep no state of their own.
 */
#pragma once

#include "basics/utilities/UbException.h"

// The weights and cNorm are declared double on their own, so switching this type to float would
// still compute the equilibrium terms in double and round them on return or storing.
typedef double LBMReal;

// D3Q27 lattice: directions, offsets, weights, inverse directions,
// equilibria and macroscopic values. Distributions are stored as f - w.
namespace D3Q27System
{
// A loop from FSTARTDIR to FENDDIR inclusive visits the 26 moving directions; the rest direction
// ZERO lies outside and has to be handled separately. cNorm has just these 26 columns, so ZERO
// must not index it.
static const int FSTARTDIR = 0;
static const int FENDDIR   = 25;

// E/W are the + and - offsets in x1, N/S in x2, T/B in x3. Numbers 0 to 5 have one nonzero
// component, 6 to 17 two and 18 to 25 three; WEIGTH is laid out by these blocks. The values also
// serve as case labels, so they must stay distinct compile-time constants.
static const int E    = 0;
static const int W    = 1;
static const int N    = 2;
static const int S    = 3;
static const int T    = 4;
static const int B    = 5;
static const int NE   = 6;
static const int SW   = 7;
static const int SE   = 8;
static const int NW   = 9;
static const int TE   = 10;
static const int BW   = 11;
static const int BE   = 12;
static const int TW   = 13;
static const int TN   = 14;
static const int BS   = 15;
static const int BN   = 16;
static const int TS   = 17;
// Up to 17, opposites are neighbours (NE 6, SW 7), but the corners are ordered differently: TNE 18
// is opposite BSW 25, and TNW 19 is opposite BSE 24. Look the opposite up in INVDIR instead of
// computing it from the number.
static const int TNE  = 18;
static const int TNW  = 19;
static const int TSE  = 20;
static const int TSW  = 21;
static const int BNE  = 22;
static const int BNW  = 23;
static const int BSE  = 24;
static const int BSW  = 25;
static const int ZERO = 26;

// Entry d of the three tables together is the offset of direction d: TSE is 20 and gives (1, -1,
// 1). The equilibria and momentum sums below write these signs out by hand instead of reading the
// tables, so a changed offset or number has to be carried into them too.
static constexpr int DX1[27] = { 1, -1, 0, 0, 0, 0,  1, -1, 1, -1, 1, -1, 1, -1,
                                 0, 0,  0, 0, 1, -1, 1, -1, 1, -1, 1, -1, 0 };
static constexpr int DX2[27] = { 0, 0,  1, -1, 0, 0, 1,  -1, -1, 1, 0,  0,  0, 0,
                                 1, -1, 1, -1, 1, 1, -1, -1, 1,  1, -1, -1, 0 };
static constexpr int DX3[27] = { 0, 0,  0,  0, 1, -1, 0, 0, 0,  0,  1,  -1, -1, 1,
                                 1, -1, -1, 1, 1, 1,  1, 1, -1, -1, -1, -1, 0 };

// For a moving direction, the entry is the direction with all three offsets negated: INVDIR[TNW]
// is BSE, (-1, 1, 1) against (1, -1, -1). The entries are names, but their positions follow the
// numbers above.
static constexpr int INVDIR[27] = { W,  E,  S,  N,  B,   T,   SW,  NE,  NW,  SE,  BW,  TE,  TW, BE,
                                    BS, TN, TS, BN, BSW, BSE, BNW, BNE, TSW, TSE, TNW, TNE, 0 };

// toDistributions in D3Q27CentralMoments.cpp imports this namespace and uses its own c1o9 and
// c1o27; constants of those names added here would make its uses ambiguous.
static const double c2o27  = 2.0 / 27.0;
static const double c1o54  = 1.0 / 54.0;
static const double c1o216 = 1.0 / 216.0;
static const double c8o27  = 8.0 / 27.0;

// The weights sum to 1: 6 * 2/27 + 12 * 1/54 + 8 * 1/216 + 8/27 = (12 + 6 + 1 + 8) / 27. That is
// why the sum of the stored f - w is the density minus 1. Opposite directions have equal weights,
// so these cancel in the differences that form the momentum.
static const double WEIGTH[27] = { c2o27,  c2o27,  c2o27,  c2o27,  c2o27,  c2o27,  c1o54,  c1o54,  c1o54,
                                   c1o54,  c1o54,  c1o54,  c1o54,  c1o54,  c1o54,  c1o54,  c1o54,  c1o54,
                                   c1o216, c1o216, c1o216, c1o216, c1o216, c1o216, c1o216, c1o216, c8o27 };

// unit vector of each moving direction, component first; filled at static initialisation
extern double cNorm[3][26];

//////////////////////////////////////////////////////////////////////////
inline LBMReal getCompFeqForDirection(const int &direction, const LBMReal &drho, const LBMReal &vx1, const LBMReal &vx2,
                                      const LBMReal &vx3)
{
    // With cv the dot product of offset and velocity, the second-order equilibrium is w * rho * (1
    // + 3 cv + 4.5 cv^2 - cu_sq). cu_sq does not depend on the direction.
    const LBMReal cu_sq = 1.5 * (vx1 * vx1 + vx2 * vx2 + vx3 * vx3);
    // Subtracting w from w * rho * (1 + x) leaves w * (drho + rho * x), the form used in each
    // case. Building the deviation directly keeps digits that would be lost by computing a value
    // close to w and subtracting w afterwards.
    const LBMReal rho   = 1.0 + drho;
    switch (direction) {
        // For drho = 0.02 and velocity (0.1, 0, 0), cu_sq is 0.015 and rho is 1.02. E gives 2/27 *
        // (0.02 + 1.02 * 0.33) = 0.02641 and W gives 2/27 * (0.02 - 1.02 * 0.27) = -0.01892.
        // Negative results are normal, because these are deviations and not full distributions.
        case E: return c2o27 * (drho + rho * (3.0 * vx1 + 4.5 * vx1 * vx1 - cu_sq));
        case W: return c2o27 * (drho + rho * (-3.0 * vx1 + 4.5 * vx1 * vx1 - cu_sq));
        case N: return c2o27 * (drho + rho * (3.0 * vx2 + 4.5 * vx2 * vx2 - cu_sq));
        case S: return c2o27 * (drho + rho * (-3.0 * vx2 + 4.5 * vx2 * vx2 - cu_sq));
        case T: return c2o27 * (drho + rho * (3.0 * vx3 + 4.5 * vx3 * vx3 - cu_sq));
        case B: return c2o27 * (drho + rho * (-3.0 * vx3 + 4.5 * vx3 * vx3 - cu_sq));
        // For the edge directions cv is a signed sum of two components. Velocity (0.1, 0.1, 0)
        // gives 0.2 for NE, -0.2 for SW and 0 for SE, where -cu_sq is the only velocity term left.
        case NE: return c1o54 * (drho + rho * (3.0 * (vx1 + vx2) + 4.5 * (vx1 + vx2) * (vx1 + vx2) - cu_sq));
        case SW: return c1o54 * (drho + rho * (3.0 * (-vx1 - vx2) + 4.5 * (-vx1 - vx2) * (-vx1 - vx2) - cu_sq));
        case SE: return c1o54 * (drho + rho * (3.0 * (vx1 - vx2) + 4.5 * (vx1 - vx2) * (vx1 - vx2) - cu_sq));
        case NW: return c1o54 * (drho + rho * (3.0 * (-vx1 + vx2) + 4.5 * (-vx1 + vx2) * (-vx1 + vx2) - cu_sq));
        case TE: return c1o54 * (drho + rho * (3.0 * (vx1 + vx3) + 4.5 * (vx1 + vx3) * (vx1 + vx3) - cu_sq));
        case BW: return c1o54 * (drho + rho * (3.0 * (-vx1 - vx3) + 4.5 * (-vx1 - vx3) * (-vx1 - vx3) - cu_sq));
        case BE: return c1o54 * (drho + rho * (3.0 * (vx1 - vx3) + 4.5 * (vx1 - vx3) * (vx1 - vx3) - cu_sq));
        case TW: return c1o54 * (drho + rho * (3.0 * (-vx1 + vx3) + 4.5 * (-vx1 + vx3) * (-vx1 + vx3) - cu_sq));
        case TN: return c1o54 * (drho + rho * (3.0 * (vx2 + vx3) + 4.5 * (vx2 + vx3) * (vx2 + vx3) - cu_sq));
        case BS: return c1o54 * (drho + rho * (3.0 * (-vx2 - vx3) + 4.5 * (-vx2 - vx3) * (-vx2 - vx3) - cu_sq));
        case BN: return c1o54 * (drho + rho * (3.0 * (vx2 - vx3) + 4.5 * (vx2 - vx3) * (vx2 - vx3) - cu_sq));
        case TS: return c1o54 * (drho + rho * (3.0 * (-vx2 + vx3) + 4.5 * (-vx2 + vx3) * (-vx2 + vx3) - cu_sq));
        // The corner cases are listed as opposite pairs, not in numeric order; the label alone
        // decides which signs apply.
        case TNE:
            return c1o216 *
                   (drho + rho * (3.0 * (vx1 + vx2 + vx3) + 4.5 * (vx1 + vx2 + vx3) * (vx1 + vx2 + vx3) - cu_sq));
        case BSW:
            return c1o216 *
                   (drho + rho * (3.0 * (-vx1 - vx2 - vx3) + 4.5 * (-vx1 - vx2 - vx3) * (-vx1 - vx2 - vx3) - cu_sq));
        case BNE:
            return c1o216 *
                   (drho + rho * (3.0 * (vx1 + vx2 - vx3) + 4.5 * (vx1 + vx2 - vx3) * (vx1 + vx2 - vx3) - cu_sq));
        case TSW:
            return c1o216 *
                   (drho + rho * (3.0 * (-vx1 - vx2 + vx3) + 4.5 * (-vx1 - vx2 + vx3) * (-vx1 - vx2 + vx3) - cu_sq));
        case TSE:
            return c1o216 *
                   (drho + rho * (3.0 * (vx1 - vx2 + vx3) + 4.5 * (vx1 - vx2 + vx3) * (vx1 - vx2 + vx3) - cu_sq));
        case BNW:
            return c1o216 *
                   (drho + rho * (3.0 * (-vx1 + vx2 - vx3) + 4.5 * (-vx1 + vx2 - vx3) * (-vx1 + vx2 - vx3) - cu_sq));
        case BSE:
            return c1o216 *
                   (drho + rho * (3.0 * (vx1 - vx2 - vx3) + 4.5 * (vx1 - vx2 - vx3) * (vx1 - vx2 - vx3) - cu_sq));
        case TNW:
            return c1o216 *
                   (drho + rho * (3.0 * (-vx1 + vx2 + vx3) + 4.5 * (-vx1 + vx2 + vx3) * (-vx1 + vx2 + vx3) - cu_sq));
        // At rest cv is 0, so only cu_sq remains: drho = 0.02 and velocity (0.1, 0, 0) give 8/27 *
        // (0.02 - 1.02 * 0.015) = 0.00139.
        case ZERO: return c8o27 * (drho - rho * cu_sq);
        // Reached for numbers outside 0 to 26. ZERO is valid here although it lies beyond FENDDIR.
        default: throw UbException(UB_EXARGS, "unknown dir");
    }
}
//////////////////////////////////////////////////////////////////////////
inline LBMReal getIncompFeqForDirection(const int &direction, const LBMReal &drho, const LBMReal &vx1,
                                        const LBMReal &vx2, const LBMReal &vx3)
{
    // Here the velocity terms are not multiplied by rho, which amounts to a reference density of
    // 1, and drho enters only as an added term. Both forms agree when drho is 0; otherwise they
    // differ by w * drho times the velocity terms.
    const LBMReal cu_sq = 1.5 * (vx1 * vx1 + vx2 * vx2 + vx3 * vx3);
    switch (direction) {
        // With drho = 0.02 and velocity (0.1, 0, 0) this is 2/27 * (0.02 + 0.33) = 0.02593,
        // against 0.02641 in the compressible form.
        case E: return c2o27 * (drho + 3.0 * vx1 + 4.5 * vx1 * vx1 - cu_sq);
        case W: return c2o27 * (drho - 3.0 * vx1 + 4.5 * vx1 * vx1 - cu_sq);
        case N: return c2o27 * (drho + 3.0 * vx2 + 4.5 * vx2 * vx2 - cu_sq);
        case S: return c2o27 * (drho - 3.0 * vx2 + 4.5 * vx2 * vx2 - cu_sq);
        case T: return c2o27 * (drho + 3.0 * vx3 + 4.5 * vx3 * vx3 - cu_sq);
        case B: return c2o27 * (drho - 3.0 * vx3 + 4.5 * vx3 * vx3 - cu_sq);
        case NE: return c1o54 * (drho + 3.0 * (vx1 + vx2) + 4.5 * (vx1 + vx2) * (vx1 + vx2) - cu_sq);
        case SW: return c1o54 * (drho + 3.0 * (-vx1 - vx2) + 4.5 * (-vx1 - vx2) * (-vx1 - vx2) - cu_sq);
        case SE: return c1o54 * (drho + 3.0 * (vx1 - vx2) + 4.5 * (vx1 - vx2) * (vx1 - vx2) - cu_sq);
        case NW: return c1o54 * (drho + 3.0 * (-vx1 + vx2) + 4.5 * (-vx1 + vx2) * (-vx1 + vx2) - cu_sq);
        case TE: return c1o54 * (drho + 3.0 * (vx1 + vx3) + 4.5 * (vx1 + vx3) * (vx1 + vx3) - cu_sq);
        case BW: return c1o54 * (drho + 3.0 * (-vx1 - vx3) + 4.5 * (-vx1 - vx3) * (-vx1 - vx3) - cu_sq);
        case BE: return c1o54 * (drho + 3.0 * (vx1 - vx3) + 4.5 * (vx1 - vx3) * (vx1 - vx3) - cu_sq);
        case TW: return c1o54 * (drho + 3.0 * (-vx1 + vx3) + 4.5 * (-vx1 + vx3) * (-vx1 + vx3) - cu_sq);
        case TN: return c1o54 * (drho + 3.0 * (vx2 + vx3) + 4.5 * (vx2 + vx3) * (vx2 + vx3) - cu_sq);
        case BS: return c1o54 * (drho + 3.0 * (-vx2 - vx3) + 4.5 * (-vx2 - vx3) * (-vx2 - vx3) - cu_sq);
        case BN: return c1o54 * (drho + 3.0 * (vx2 - vx3) + 4.5 * (vx2 - vx3) * (vx2 - vx3) - cu_sq);
        case TS: return c1o54 * (drho + 3.0 * (-vx2 + vx3) + 4.5 * (-vx2 + vx3) * (-vx2 + vx3) - cu_sq);
        case TNE:
            return c1o216 * (drho + 3.0 * (vx1 + vx2 + vx3) + 4.5 * (vx1 + vx2 + vx3) * (vx1 + vx2 + vx3) - cu_sq);
        case BSW:
            return c1o216 * (drho + 3.0 * (-vx1 - vx2 - vx3) + 4.5 * (-vx1 - vx2 - vx3) * (-vx1 - vx2 - vx3) - cu_sq);
        case BNE:
            return c1o216 * (drho + 3.0 * (vx1 + vx2 - vx3) + 4.5 * (vx1 + vx2 - vx3) * (vx1 + vx2 - vx3) - cu_sq);
        case TSW:
            return c1o216 * (drho + 3.0 * (-vx1 - vx2 + vx3) + 4.5 * (-vx1 - vx2 + vx3) * (-vx1 - vx2 + vx3) - cu_sq);
        case TSE:
            return c1o216 * (drho + 3.0 * (vx1 - vx2 + vx3) + 4.5 * (vx1 - vx2 + vx3) * (vx1 - vx2 + vx3) - cu_sq);
        case BNW:
            return c1o216 * (drho + 3.0 * (-vx1 + vx2 - vx3) + 4.5 * (-vx1 + vx2 - vx3) * (-vx1 + vx2 - vx3) - cu_sq);
        case BSE:
            return c1o216 * (drho + 3.0 * (vx1 - vx2 - vx3) + 4.5 * (vx1 - vx2 - vx3) * (vx1 - vx2 - vx3) - cu_sq);
        case TNW:
            return c1o216 * (drho + 3.0 * (-vx1 + vx2 + vx3) + 4.5 * (-vx1 + vx2 + vx3) * (-vx1 + vx2 + vx3) - cu_sq);
        case ZERO: return c8o27 * (drho - cu_sq);
        default: throw UbException(UB_EXARGS, "unknown dir");
    }
}
//////////////////////////////////////////////////////////////////////////
inline void calcCompFeq(LBMReal *const &feq, const LBMReal &drho, const LBMReal &vx1, const LBMReal &vx2,
                        const LBMReal &vx3)
{
    // Fills all 27 entries, so feq needs room for indices 0 to 26. The formulas repeat
    // getCompFeqForDirection without the switch; a change to one has to be made in the other, or
    // the two give different equilibria for the same state.
    const LBMReal cu_sq = 1.5 * (vx1 * vx1 + vx2 * vx2 + vx3 * vx3);
    const LBMReal rho   = 1.0 + drho;

    // drho and the velocities are references that are read again in each line below. They must not
    // refer to elements of feq, or a write here would change the input of later entries.
    feq[ZERO] = c8o27 * (drho - rho * cu_sq);
    feq[E]    = c2o27 * (drho + rho * (3.0 * vx1 + 4.5 * vx1 * vx1 - cu_sq));
    feq[W]    = c2o27 * (drho + rho * (-3.0 * vx1 + 4.5 * vx1 * vx1 - cu_sq));
    feq[N]    = c2o27 * (drho + rho * (3.0 * vx2 + 4.5 * vx2 * vx2 - cu_sq));
    feq[S]    = c2o27 * (drho + rho * (-3.0 * vx2 + 4.5 * vx2 * vx2 - cu_sq));
    feq[T]    = c2o27 * (drho + rho * (3.0 * vx3 + 4.5 * vx3 * vx3 - cu_sq));
    feq[B]    = c2o27 * (drho + rho * (-3.0 * vx3 + 4.5 * vx3 * vx3 - cu_sq));
    feq[NE]   = c1o54 * (drho + rho * (3.0 * (vx1 + vx2) + 4.5 * (vx1 + vx2) * (vx1 + vx2) - cu_sq));
    feq[SW]   = c1o54 * (drho + rho * (3.0 * (-vx1 - vx2) + 4.5 * (-vx1 - vx2) * (-vx1 - vx2) - cu_sq));
    feq[SE]   = c1o54 * (drho + rho * (3.0 * (vx1 - vx2) + 4.5 * (vx1 - vx2) * (vx1 - vx2) - cu_sq));
    feq[NW]   = c1o54 * (drho + rho * (3.0 * (-vx1 + vx2) + 4.5 * (-vx1 + vx2) * (-vx1 + vx2) - cu_sq));
    feq[TE]   = c1o54 * (drho + rho * (3.0 * (vx1 + vx3) + 4.5 * (vx1 + vx3) * (vx1 + vx3) - cu_sq));
    feq[BW]   = c1o54 * (drho + rho * (3.0 * (-vx1 - vx3) + 4.5 * (-vx1 - vx3) * (-vx1 - vx3) - cu_sq));
    feq[BE]   = c1o54 * (drho + rho * (3.0 * (vx1 - vx3) + 4.5 * (vx1 - vx3) * (vx1 - vx3) - cu_sq));
    feq[TW]   = c1o54 * (drho + rho * (3.0 * (-vx1 + vx3) + 4.5 * (-vx1 + vx3) * (-vx1 + vx3) - cu_sq));
    feq[TN]   = c1o54 * (drho + rho * (3.0 * (vx2 + vx3) + 4.5 * (vx2 + vx3) * (vx2 + vx3) - cu_sq));
    feq[BS]   = c1o54 * (drho + rho * (3.0 * (-vx2 - vx3) + 4.5 * (-vx2 - vx3) * (-vx2 - vx3) - cu_sq));
    feq[BN]   = c1o54 * (drho + rho * (3.0 * (vx2 - vx3) + 4.5 * (vx2 - vx3) * (vx2 - vx3) - cu_sq));
    feq[TS]   = c1o54 * (drho + rho * (3.0 * (-vx2 + vx3) + 4.5 * (-vx2 + vx3) * (-vx2 + vx3) - cu_sq));
    // For drho = 0 and velocity (0.1, 0.1, 0.1), cv is 0.3 and cu_sq is 0.045: TNE becomes (0.9 +
    // 0.405 - 0.045) / 216 = 0.00583 and its opposite BSW (-0.9 + 0.405 - 0.045) / 216 = -0.0025.
    feq[TNE]  = c1o216 * (drho + rho * (3.0 * (vx1 + vx2 + vx3) + 4.5 * (vx1 + vx2 + vx3) * (vx1 + vx2 + vx3) - cu_sq));
    feq[BSW] =
        c1o216 * (drho + rho * (3.0 * (-vx1 - vx2 - vx3) + 4.5 * (-vx1 - vx2 - vx3) * (-vx1 - vx2 - vx3) - cu_sq));
    feq[BNE] = c1o216 * (drho + rho * (3.0 * (vx1 + vx2 - vx3) + 4.5 * (vx1 + vx2 - vx3) * (vx1 + vx2 - vx3) - cu_sq));
    feq[TSW] =
        c1o216 * (drho + rho * (3.0 * (-vx1 - vx2 + vx3) + 4.5 * (-vx1 - vx2 + vx3) * (-vx1 - vx2 + vx3) - cu_sq));
    feq[TSE] = c1o216 * (drho + rho * (3.0 * (vx1 - vx2 + vx3) + 4.5 * (vx1 - vx2 + vx3) * (vx1 - vx2 + vx3) - cu_sq));
    feq[BNW] =
        c1o216 * (drho + rho * (3.0 * (-vx1 + vx2 - vx3) + 4.5 * (-vx1 + vx2 - vx3) * (-vx1 + vx2 - vx3) - cu_sq));
    feq[BSE] = c1o216 * (drho + rho * (3.0 * (vx1 - vx2 - vx3) + 4.5 * (vx1 - vx2 - vx3) * (vx1 - vx2 - vx3) - cu_sq));
    feq[TNW] =
        c1o216 * (drho + rho * (3.0 * (-vx1 + vx2 + vx3) + 4.5 * (-vx1 + vx2 + vx3) * (-vx1 + vx2 + vx3) - cu_sq));
}
//////////////////////////////////////////////////////////////////////////
inline void calcIncompFeq(LBMReal *const &feq, const LBMReal &drho, const LBMReal &vx1, const LBMReal &vx2,
                          const LBMReal &vx3)
{
    // Array counterpart of getIncompFeqForDirection, to be kept equal to it entry by entry. As in
    // calcCompFeq, the inputs must not refer to elements of feq.
    const LBMReal cu_sq = 1.5 * (vx1 * vx1 + vx2 * vx2 + vx3 * vx3);

    feq[ZERO] = c8o27 * (drho - cu_sq);
    feq[E]    = c2o27 * (drho + 3.0 * vx1 + 4.5 * vx1 * vx1 - cu_sq);
    feq[W]    = c2o27 * (drho - 3.0 * vx1 + 4.5 * vx1 * vx1 - cu_sq);
    feq[N]    = c2o27 * (drho + 3.0 * vx2 + 4.5 * vx2 * vx2 - cu_sq);
    feq[S]    = c2o27 * (drho - 3.0 * vx2 + 4.5 * vx2 * vx2 - cu_sq);
    feq[T]    = c2o27 * (drho + 3.0 * vx3 + 4.5 * vx3 * vx3 - cu_sq);
    feq[B]    = c2o27 * (drho - 3.0 * vx3 + 4.5 * vx3 * vx3 - cu_sq);
    // Opposite entries differ only in the sign of the linear term. NE + SW therefore holds just
    // drho and the quadratic terms, while NE - SW is 6 * c1o54 * (vx1 + vx2), the part that
    // carries momentum.
    feq[NE]   = c1o54 * (drho + 3.0 * (vx1 + vx2) + 4.5 * (vx1 + vx2) * (vx1 + vx2) - cu_sq);
    feq[SW]   = c1o54 * (drho + 3.0 * (-vx1 - vx2) + 4.5 * (-vx1 - vx2) * (-vx1 - vx2) - cu_sq);
    feq[SE]   = c1o54 * (drho + 3.0 * (vx1 - vx2) + 4.5 * (vx1 - vx2) * (vx1 - vx2) - cu_sq);
    feq[NW]   = c1o54 * (drho + 3.0 * (-vx1 + vx2) + 4.5 * (-vx1 + vx2) * (-vx1 + vx2) - cu_sq);
    feq[TE]   = c1o54 * (drho + 3.0 * (vx1 + vx3) + 4.5 * (vx1 + vx3) * (vx1 + vx3) - cu_sq);
    feq[BW]   = c1o54 * (drho + 3.0 * (-vx1 - vx3) + 4.5 * (-vx1 - vx3) * (-vx1 - vx3) - cu_sq);
    feq[BE]   = c1o54 * (drho + 3.0 * (vx1 - vx3) + 4.5 * (vx1 - vx3) * (vx1 - vx3) - cu_sq);
    feq[TW]   = c1o54 * (drho + 3.0 * (-vx1 + vx3) + 4.5 * (-vx1 + vx3) * (-vx1 + vx3) - cu_sq);
    feq[TN]   = c1o54 * (drho + 3.0 * (vx2 + vx3) + 4.5 * (vx2 + vx3) * (vx2 + vx3) - cu_sq);
    feq[BS]   = c1o54 * (drho + 3.0 * (-vx2 - vx3) + 4.5 * (-vx2 - vx3) * (-vx2 - vx3) - cu_sq);
    feq[BN]   = c1o54 * (drho + 3.0 * (vx2 - vx3) + 4.5 * (vx2 - vx3) * (vx2 - vx3) - cu_sq);
    feq[TS]   = c1o54 * (drho + 3.0 * (-vx2 + vx3) + 4.5 * (-vx2 + vx3) * (-vx2 + vx3) - cu_sq);
    feq[TNE]  = c1o216 * (drho + 3.0 * (vx1 + vx2 + vx3) + 4.5 * (vx1 + vx2 + vx3) * (vx1 + vx2 + vx3) - cu_sq);
    feq[BSW]  = c1o216 * (drho + 3.0 * (-vx1 - vx2 - vx3) + 4.5 * (-vx1 - vx2 - vx3) * (-vx1 - vx2 - vx3) - cu_sq);
    feq[BNE]  = c1o216 * (drho + 3.0 * (vx1 + vx2 - vx3) + 4.5 * (vx1 + vx2 - vx3) * (vx1 + vx2 - vx3) - cu_sq);
    feq[TSW]  = c1o216 * (drho + 3.0 * (-vx1 - vx2 + vx3) + 4.5 * (-vx1 - vx2 + vx3) * (-vx1 - vx2 + vx3) - cu_sq);
    feq[TSE]  = c1o216 * (drho + 3.0 * (vx1 - vx2 + vx3) + 4.5 * (vx1 - vx2 + vx3) * (vx1 - vx2 + vx3) - cu_sq);
    feq[BNW]  = c1o216 * (drho + 3.0 * (-vx1 + vx2 - vx3) + 4.5 * (-vx1 + vx2 - vx3) * (-vx1 + vx2 - vx3) - cu_sq);
    feq[BSE]  = c1o216 * (drho + 3.0 * (vx1 - vx2 - vx3) + 4.5 * (vx1 - vx2 - vx3) * (vx1 - vx2 - vx3) - cu_sq);
    feq[TNW]  = c1o216 * (drho + 3.0 * (-vx1 + vx2 + vx3) + 4.5 * (-vx1 + vx2 + vx3) * (-vx1 + vx2 + vx3) - cu_sq);
}
//////////////////////////////////////////////////////////////////////////
inline LBMReal getDensity(const LBMReal *const &f)
{
    // Returns drho, not rho, because the entries are stored without their weights. Opposite
    // directions are added first, then corners, edges, axes and rest are combined. Floating-point
    // addition is not associative, so regrouping the terms can change the last digits of the
    // result.
    return ((f[TNE] + f[BSW]) + (f[TSE] + f[BNW])) + ((f[BSE] + f[TNW]) + (f[TSW] + f[BNE])) +
           (((f[NE] + f[SW]) + (f[SE] + f[NW])) + ((f[TE] + f[BW]) + (f[BE] + f[TW])) +
            ((f[BN] + f[TS]) + (f[TN] + f[BS]))) +
           ((f[E] + f[W]) + (f[N] + f[S]) + (f[T] + f[B])) + f[ZERO];
}
inline LBMReal getMomentumX1(const LBMReal *const &f)
{
    // Sums DX1[d] * f[d] as nine differences of opposite directions; the nine directions with no
    // x1 offset do not appear. Since the weights cancel within each pair, the deviations give the
    // full momentum without correction.
    return ((((f[TNE] - f[BSW]) + (f[TSE] - f[BNW])) + ((f[BSE] - f[TNW]) + (f[BNE] - f[TSW]))) +
            (((f[BE] - f[TW]) + (f[TE] - f[BW])) + ((f[SE] - f[NW]) + (f[NE] - f[SW]))) + (f[E] - f[W]));
}
inline LBMReal getMomentumX2(const LBMReal *const &f)
{
    // Same scheme with the signs of DX2, so some pairs are turned round: TSE - BNW counts positive
    // in x1, but here it is BNW - TSE, as TSE points to negative x2.
    return ((((f[TNE] - f[BSW]) + (f[BNW] - f[TSE])) + ((f[TNW] - f[BSE]) + (f[BNE] - f[TSW]))) +
            (((f[BN] - f[TS]) + (f[TN] - f[BS])) + ((f[NW] - f[SE]) + (f[NE] - f[SW]))) + (f[N] - f[S]));
}
inline LBMReal getMomentumX3(const LBMReal *const &f)
{
    // Here the signs of DX3 decide: each T direction is added and its B opposite subtracted.
    return ((((f[TNE] - f[BSW]) + (f[TSW] - f[BNE])) + ((f[TSE] - f[BNW]) + (f[TNW] - f[BSE]))) +
            (((f[TS] - f[BN]) + (f[TN] - f[BS])) + ((f[TW] - f[BE]) + (f[TE] - f[BW]))) + (f[T] - f[B]));
}
//////////////////////////////////////////////////////////////////////////
inline void calcCompMacroscopicValues(const LBMReal *const &f, LBMReal &drho, LBMReal &vx1, LBMReal &vx2, LBMReal &vx3)
{
    // drho is written before the momenta are read, so the output references must not point into f.
    drho              = getDensity(f);
    // The momentum sums give rho * v for distributions from calcCompFeq, hence the division:
    // momentum 0.051 at drho = 0.02 gives velocity 0.05. A drho of -1 makes rho zero, and nothing
    // here checks for it.
    const LBMReal rho = 1.0 + drho;
    vx1               = getMomentumX1(f) / rho;
    vx2               = getMomentumX2(f) / rho;
    vx3               = getMomentumX3(f) / rho;
}
//////////////////////////////////////////////////////////////////////////
inline void calcIncompMacroscopicValues(const LBMReal *const &f, LBMReal &drho, LBMReal &vx1, LBMReal &vx2,
                                        LBMReal &vx3)
{
    // Inverse of calcIncompFeq: both return the same drho and velocity that went in, up to
    // rounding. The outputs must not point into f here either.
    drho = getDensity(f);
    // No division by rho, as the incompressible equilibrium carries the velocity itself as
    // momentum. Applied to distributions from calcCompFeq, this would return rho * v: 0.051
    // instead of 0.05 at drho = 0.02.
    vx1  = getMomentumX1(f);
    vx2  = getMomentumX2(f);
    vx3  = getMomentumX3(f);
}
} // namespace D3Q27System
