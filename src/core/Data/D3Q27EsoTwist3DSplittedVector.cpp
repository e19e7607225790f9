/*
 * Keeps the moving directions of a block in two arrays of 13 values per node and the rest
 * direction in a third, and streams by exchanging the first two. cells() turns a node into 27
 * addresses, and the accessors differ only in whether they use the address of a direction or of
 * its opposite. Collision results go to the opposite slots with setDistribution; once all nodes
 * are written, one swap() makes them readable by getDistribution at the nodes they stream to. The
 * rest value stays at its node throughout.
 */
#include "Data/D3Q27EsoTwist3DSplittedVector.h"

#include <cstddef>

#include "Data/EsoTwistD3Q27System.h"

using namespace D3Q27System;

D3Q27EsoTwist3DSplittedVector::D3Q27EsoTwist3DSplittedVector() = default;

D3Q27EsoTwist3DSplittedVector::D3Q27EsoTwist3DSplittedVector(size_t nx1, size_t nx2, size_t nx3, LBMReal value)
    : NX1(nx1), NX2(nx2), NX3(nx3)
{
    // The direction is the fastest index, so the 13 values of a node lie side by side. The
    // additional layer per axis takes values held at upper neighbours of the last nodes.
    localDistributions    = std::make_shared<CbArray4D<LBMReal, IndexerX4X3X2X1>>(13, nx1 + 1, nx2 + 1, nx3 + 1, value);
    nonLocalDistributions = std::make_shared<CbArray4D<LBMReal, IndexerX4X3X2X1>>(13, nx1 + 1, nx2 + 1, nx3 + 1, value);
    zeroDistributions     = std::make_shared<CbArray3D<LBMReal, IndexerX3X2X1>>(nx1, nx2, nx3, value);
}

D3Q27EsoTwist3DSplittedVector::~D3Q27EsoTwist3DSplittedVector() = default;

// Works on raw addresses without a range check. The strides come from NX1 and NX2, so whoever
// replaces an array or calls setNX1 or setNX2 must keep the sizes and the arrays in agreement.
inline void D3Q27EsoTwist3DSplittedVector::cells(size_t x1, size_t x2, size_t x3, LBMReal **c)
{
    using namespace EsoTwistD3Q27System;
    LBMReal *const l        = localDistributions->getDataVector().data();
    LBMReal *const nl       = nonLocalDistributions->getDataVector().data();
    const std::ptrdiff_t sx = 13;
    const std::ptrdiff_t sy = 13 * (std::ptrdiff_t)(NX1 + 1);
    const std::ptrdiff_t sz = sy * (std::ptrdiff_t)(NX2 + 1);
    // With NX1 = NX2 = 4 the strides are 13, 65 and 325, so node (1, 2, 3) starts at 13 + 130 +
    // 975 = 1118.
    const std::ptrdiff_t i  = sx * (std::ptrdiff_t)x1 + sy * (std::ptrdiff_t)x2 + sz * (std::ptrdiff_t)x3;
    for (int d = FSTARTDIR; d <= FENDDIR; ++d)
        c[d] = (etSLOT[d].array == etLOCAL ? l : nl) + i + etOffset(d, sx, sy, sz);
    // The rest array has no extra layer, hence NX1 and NX2 without + 1: the same node lies at 1 +
    // 4 * (2 + 4 * 3) = 57.
    c[ZERO] = zeroDistributions->getDataVector().data() + x1 + NX1 * (x2 + NX2 * x3);
}

inline LBMReal &D3Q27EsoTwist3DSplittedVector::cell(size_t x1, size_t x2, size_t x3, int direction)
{
    if (direction < 0 || direction > 26) throw UbException(UB_EXARGS, "Direction didn't find");
    LBMReal *c[27];
    // All 27 addresses are computed to use one, so code that handles several directions of a node
    // should call cells() once instead.
    cells(x1, x2, x3, c);
    return *c[direction];
}

void D3Q27EsoTwist3DSplittedVector::getDistribution(LBMReal *const f, size_t x1, size_t x2, size_t x3)
{
    LBMReal *c[27];
    cells(x1, x2, x3, c);
    for (int d = 0; d < 27; ++d) f[d] = *c[d];
}

void D3Q27EsoTwist3DSplittedVector::setDistribution(const LBMReal *const f, size_t x1, size_t x2, size_t x3)
{
    LBMReal *c[27];
    cells(x1, x2, x3, c);
    // Writes the slots that getDistributionInv reads, so the two are inverse to each other until
    // the next swap().
    for (int d = FSTARTDIR; d <= FENDDIR; ++d) *c[INVDIR[d]] = f[d];
    *c[ZERO] = f[ZERO];
}

void D3Q27EsoTwist3DSplittedVector::getDistributionInv(LBMReal *const f, size_t x1, size_t x2, size_t x3)
{
    LBMReal *c[27];
    cells(x1, x2, x3, c);
    for (int d = FSTARTDIR; d <= FENDDIR; ++d) f[d] = *c[INVDIR[d]];
    f[ZERO] = *c[ZERO];
}

void D3Q27EsoTwist3DSplittedVector::setDistributionInv(const LBMReal *const f, size_t x1, size_t x2, size_t x3)
{
    LBMReal *c[27];
    cells(x1, x2, x3, c);
    for (int d = 0; d < 27; ++d) *c[d] = f[d];
}

void D3Q27EsoTwist3DSplittedVector::setDistributionForDirection(const LBMReal *const f, size_t x1, size_t x2, size_t x3,
                                                                unsigned long int direction)
{
    LBMReal *c[27];
    cells(x1, x2, x3, c);
    // All bits of the direction's pattern must be set in the mask; directions that are not
    // selected keep their stored values.
    for (int d = FSTARTDIR; d <= FENDDIR; ++d)
        if ((direction & EsoTwistD3Q27System::etDIR[d]) == EsoTwistD3Q27System::etDIR[d]) *c[INVDIR[d]] = f[d];
    // The rest direction is handled apart because it has no opposite slot and the loop covers
    // moving directions only.
    if (direction & EsoTwistD3Q27System::etZERO) *c[ZERO] = f[ZERO];
}

void D3Q27EsoTwist3DSplittedVector::setDistributionForDirection(LBMReal f, size_t x1, size_t x2, size_t x3,
                                                                int direction)
{
    // Here direction is an index, not a mask as in the array overload.
    if (direction == ZERO)
        cell(x1, x2, x3, ZERO) = f;
    else if (direction >= FSTARTDIR && direction <= FENDDIR)
        cell(x1, x2, x3, INVDIR[direction]) = f;
    else
        throw UbException(UB_EXARGS, "Direction didn't find");
}

LBMReal D3Q27EsoTwist3DSplittedVector::getDistributionInvForDirection(size_t x1, size_t x2, size_t x3, int direction)
{
    if (direction == ZERO) return cell(x1, x2, x3, ZERO);
    if (direction >= FSTARTDIR && direction <= FENDDIR) return cell(x1, x2, x3, INVDIR[direction]);
    throw UbException(UB_EXARGS, "Direction didn't find");
}

void D3Q27EsoTwist3DSplittedVector::setDistributionInvForDirection(const LBMReal *const f, size_t x1, size_t x2,
                                                                   size_t x3, unsigned long int direction)
{
    LBMReal *c[27];
    cells(x1, x2, x3, c);
    for (int d = FSTARTDIR; d <= FENDDIR; ++d)
        if ((direction & EsoTwistD3Q27System::etDIR[d]) == EsoTwistD3Q27System::etDIR[d]) *c[d] = f[d];
    if (direction & EsoTwistD3Q27System::etZERO) *c[ZERO] = f[ZERO];
}

void D3Q27EsoTwist3DSplittedVector::setDistributionInvForDirection(LBMReal f, size_t x1, size_t x2, size_t x3,
                                                                   unsigned long int direction)
{
    // The index is compared while still unsigned, so a value too large for int cannot wrap into
    // the valid range.
    if (direction > 26ul) throw UbException(UB_EXARGS, "Direction didn't find");
    cell(x1, x2, x3, static_cast<int>(direction)) = f;
}

LBMReal D3Q27EsoTwist3DSplittedVector::getDistributionForDirection(size_t x1, size_t x2, size_t x3, int direction)
{
    return cell(x1, x2, x3, direction);
}

void D3Q27EsoTwist3DSplittedVector::nodeSlots(size_t x1, size_t x2, size_t x3, LBMReal **post, LBMReal **link)
{
    LBMReal *c[27];
    cells(x1, x2, x3, c);
    // cell(x + c_d, d) lies in the array of cell(x, d), shifted by c_d
    const std::ptrdiff_t sx = 13;
    const std::ptrdiff_t sy = 13 * (std::ptrdiff_t)(NX1 + 1);
    const std::ptrdiff_t sz = sy * (std::ptrdiff_t)(NX2 + 1);
    for (int d = FSTARTDIR; d <= FENDDIR; ++d) {
        // The slot that setDistribution fills with f[d] at this node.
        post[d] = c[INVDIR[d]];
        // Signed strides are needed as the shift can be negative: with NX1 = 4, a direction (1,
        // -1, 0) gives 13 - 65 = -52. The result is the slot into which setDistribution at the
        // neighbour x + c_d writes its value for INVDIR[d].
        link[d] = c[d] + (DX1[d] * sx + DX2[d] * sy + DX3[d] * sz);
    }
    post[ZERO] = c[ZERO];
    link[ZERO] = c[ZERO];
}

// Exchanges pointers only. Addresses obtained earlier from nodeSlots() still point to the same
// memory, but that memory now belongs to the other array, so they have to be fetched again.
void D3Q27EsoTwist3DSplittedVector::swap() { std::swap(localDistributions, nonLocalDistributions); }
