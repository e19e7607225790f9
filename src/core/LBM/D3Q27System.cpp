/*
 * Defines cNorm and fills it by dividing the integer offset of each moving direction by its
 * length; a constant object does this during static initialisation, and until then the entries
 * read zero.
 */
#include "LBM/D3Q27System.h"

#include <cmath>

namespace D3Q27System
{
double cNorm[3][26];

namespace
{
struct CNormInit {
    CNormInit()
    {
        for (int d = FSTARTDIR; d <= FENDDIR; ++d) {
            const int n2 = DX1[d] * DX1[d] + DX2[d] * DX2[d] + DX3[d] * DX3[d];
            // exact double values of 1, 1/sqrt(2), 1/sqrt(3)
            const double inv = (n2 == 1) ? 1.0 : (n2 == 2 ? 0.7071067811865475 : 0.5773502691896258);
            cNorm[0][d]      = DX1[d] * inv;
            cNorm[1][d]      = DX2[d] * inv;
            cNorm[2][d]      = DX3[d] * inv;
        }
    }
};
const CNormInit cNormInit;
} // namespace
} // namespace D3Q27System
